#include "FileWriter.h"

#include "FileHandle.h"

#include "mpegcore/OutputFile.h"

#include <windows.h>

namespace qorv {

FileWriter::FileWriter(const char* fileName, bool create) : handleCell_(new void*(INVALID_HANDLE_VALUE)), failed_(false)
{
    if (fileName && *fileName)
        *handleCell_ = create ? mpegcore::createEmptyFile(fileName, GENERIC_WRITE, FILE_SHARE_WRITE)
                              : CreateFileA(fileName, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!isOpen())
        failed_ = true;
}

FileWriter::~FileWriter()
{
    close();
    delete handleCell_;
}

bool FileWriter::isOpen() const
{
    return handleCell_ && *handleCell_ != INVALID_HANDLE_VALUE;
}

int FileWriter::write(const void* data, int count)
{
    if (!isOpen())
        return 0;
    if (count <= 0)
        return 0;
    DWORD written = 0;
    if (!WriteFile(*handleCell_, data, DWORD(count), &written, nullptr))
        written = 0;
    if (int(written) != count)
        failed_ = true;
    return int(written);
}

int FileWriter::close()
{
    if (isOpen()) {
        CloseHandle(*handleCell_);
        *handleCell_ = INVALID_HANDLE_VALUE;
    }
    return 1;
}

int FileWriter::flush()
{
    if (!isOpen())
        return 1;
    return FlushFileBuffers(*handleCell_);
}

s64 FileWriter::seek(s64 position)
{
    if (!isOpen())
        return 1;
    filehandle::seek(*handleCell_, position);
    return 0;
}

s64 FileWriter::tell()
{
    if (!isOpen())
        return 1;
    return filehandle::tell(*handleCell_);
}

bool FileWriter::eof()
{
    if (!isOpen())
        return true;
    return tell() >= size();
}

s64 FileWriter::size()
{
    if (!isOpen())
        return 0;
    return filehandle::size(*handleCell_);
}

}  // namespace qorv
