// The DVD library's input file on the host (damage targets built with
// libFuzzer): the same contract as the Win32 one, through stdio.
#include "IFileStream.h"

#include <cstdio>

namespace qorv {

// The mode is ignored: the file is opened for binary reading only.
IFileStream::IFileStream(const char* fileName, int /*mode*/) : handleCell_(new void*(nullptr))
{
    if (fileName && *fileName)
        *handleCell_ = std::fopen(fileName, "rb");
}

IFileStream::~IFileStream()
{
    close();
    delete handleCell_;
}

bool IFileStream::isOpen() const
{
    return handleCell_ && *handleCell_;
}

bool IFileStream::eof()
{
    if (!isOpen())
        return true;
    // True as soon as the last byte has been read, where feof would need a further read to hit the
    // end.
    return tell() >= size();
}

int IFileStream::read(u8* buffer, int count)
{
    if (!isOpen() || count <= 0)
        return 0;
    // Near the end the count comes back short: asking for 100 bytes with 30 left gives 30.
    return int(std::fread(buffer, 1, std::size_t(count), static_cast<FILE*>(*handleCell_)));
}

// Gives 1 for success and also when nothing is open, so the destructor can call it after an
// explicit close.
int IFileStream::close()
{
    if (!isOpen())
        return 1;
    const int failed = std::fclose(static_cast<FILE*>(*handleCell_));
    *handleCell_ = nullptr;
    return failed ? 0 : 1;
}

s64 IFileStream::size()
{
    if (!isOpen())
        return 0;
    FILE* f = static_cast<FILE*>(*handleCell_);
    const long at = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    const long end = std::ftell(f);
    // eof() calls this between reads, so the position has to be restored.
    std::fseek(f, at, SEEK_SET);
    return end;
}

s64 IFileStream::tell()
{
    if (!isOpen())
        return -1;
    return std::ftell(static_cast<FILE*>(*handleCell_));
}

s64 IFileStream::seek(s64 position)
{
    if (!isOpen())
        return 1;
    std::fseek(static_cast<FILE*>(*handleCell_), long(position), SEEK_SET);
    return 0;
}

}  // namespace qorv
