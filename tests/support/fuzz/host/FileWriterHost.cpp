// The DVD library's output file on the host (damage targets built with
// libFuzzer): the same contract as the Win32 one, through stdio.
#include "FileWriter.h"

#include <cstdio>

namespace qorv {

FileWriter::FileWriter(const char* fileName, bool create) : handleCell_(new void*(nullptr)), failed_(false)
{
    // A null or empty name or a failed fopen leaves the cell null, which isOpen() tests. Creating
    // truncates an existing file, while r+b needs one to be there.
    if (fileName && *fileName)
        *handleCell_ = std::fopen(fileName, create ? "w+b" : "r+b");
}

FileWriter::~FileWriter()
{
    // Must precede the delete, since close() reads and clears the cell.
    close();
    delete handleCell_;
}

bool FileWriter::isOpen() const
{
    return handleCell_ && *handleCell_;
}

int FileWriter::write(const void* data, int count)
{
    if (!isOpen() || count <= 0)
        return 0;
    const int written = int(std::fwrite(data, 1, std::size_t(count), static_cast<FILE*>(*handleCell_)));
    // A short write marks the writer failed; later full writes don't reset it.
    if (written != count)
        failed_ = true;
    return written;
}

int FileWriter::close()
{
    if (!isOpen())
        return 1;
    const int failed = std::fclose(static_cast<FILE*>(*handleCell_));
    *handleCell_ = nullptr;
    return failed ? 0 : 1;
}

int FileWriter::flush()
{
    return isOpen() && std::fflush(static_cast<FILE*>(*handleCell_)) == 0;
}

s64 FileWriter::seek(s64 position)
{
    if (!isOpen())
        return 1;
    std::fseek(static_cast<FILE*>(*handleCell_), long(position), SEEK_SET);
    return 0;
}

s64 FileWriter::tell()
{
    return isOpen() ? std::ftell(static_cast<FILE*>(*handleCell_)) : -1;
}

// Compares positions instead of using feof: in a 10-byte file, position 10 is already the end.
bool FileWriter::eof()
{
    return !isOpen() || tell() >= size();
}

s64 FileWriter::size()
{
    if (!isOpen())
        return 0;
    FILE* f = static_cast<FILE*>(*handleCell_);
    const long at = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    const long end = std::ftell(f);
    // Puts the position back, or an eof() check between writes would move the next write to the
    // end.
    std::fseek(f, at, SEEK_SET);
    return end;
}

}  // namespace qorv
