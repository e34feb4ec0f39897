#include "IFileStream.h"

#include "FileHandle.h"

#include <windows.h>

namespace qorv {

IFileStream::IFileStream(const char* fileName, int /*mode*/) : handleCell_(new void*(INVALID_HANDLE_VALUE))
{
    if (fileName && *fileName)
        *handleCell_ = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

IFileStream::~IFileStream()
{
    close();
    delete handleCell_;
}

bool IFileStream::isOpen() const
{
    return handleCell_ && *handleCell_ != INVALID_HANDLE_VALUE;
}

bool IFileStream::eof()
{
    if (!isOpen())
        return true;
    return tell() >= size();
}

int IFileStream::read(u8* buffer, int count)
{
    if (!isOpen() || count <= 0)
        return 0;
    DWORD got = 0;
    if (!ReadFile(*handleCell_, buffer, DWORD(count), &got, nullptr))
        return 0;
    return int(got);
}

int IFileStream::close()
{
    if (!isOpen())
        return 1;
    const BOOL ok = CloseHandle(*handleCell_);
    *handleCell_ = INVALID_HANDLE_VALUE;
    return ok;
}

s64 IFileStream::size()
{
    if (!isOpen())
        return 0;
    return filehandle::size(*handleCell_);
}

s64 IFileStream::tell()
{
    if (!isOpen())
        return -1;
    return filehandle::tell(*handleCell_);
}

s64 IFileStream::seek(s64 position)
{
    if (!isOpen())
        return 1;
    filehandle::seek(*handleCell_, position);
    return 0;
}

} // namespace qorv
