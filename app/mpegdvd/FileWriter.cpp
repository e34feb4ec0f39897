/*
 * Writes a file through a Win32 handle kept in a heap cell, where INVALID_HANDLE_VALUE means
 * closed. The constructor opens, write appends at the current position and close may be repeated.
 * A failed open or short write sets failed_, which nothing here clears.
 */
#include "FileWriter.h"

#include <windows.h>

namespace qorv {

FileWriter::FileWriter(const char* fileName, bool create)
    : handleCell_(new void*(INVALID_HANDLE_VALUE)), failed_(false)
{
    // Without create an existing file keeps its contents and writing starts at offset 0, so its
    // beginning can be overwritten in place.
    if (fileName && *fileName)
        *handleCell_ = CreateFileA(fileName, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                   create ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    LONG high = LONG(position >> 32);
    SetFilePointer(*handleCell_, LONG(position & 0xFFFFFFFF), &high, FILE_BEGIN);
    return 0;
}

s64 FileWriter::tell()
{
    if (!isOpen())
        return 1;
    LONG high = 0;
    const DWORD low = SetFilePointer(*handleCell_, 0, &high, FILE_CURRENT);
    // The low half is unsigned and so cannot spill sign bits into the high half: high 1 and low
    // 0x80000000 give 0x180000000.
    return (s64(high) << 32) | low;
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
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(*handleCell_, &info))
        return -1;
    return (s64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

} // namespace qorv
