/*
 * Reads a file through a C run-time descriptor, where -1 stands for no file and each method tests
 * for it first.
 */
#include "FileStream.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace qorv {

FileStream::FileStream(const char* fileName) : fd_(-1), bytesRead_(0)
{
    if (fileName)
        fd_ = _open(fileName, _O_RDONLY | _O_BINARY);
}

FileStream::~FileStream()
{
    if (fd_ >= 0)
        _close(fd_);
}

bool FileStream::eof()
{
    if (fd_ < 0)
        return true;
    u8 b;
    // Tries a real one-byte read, so a read error counts as the end too; the step back below
    // returns the byte to the next read.
    if (_read(fd_, &b, 1) < 1)
        return true;
    _lseek(fd_, -1, SEEK_CUR);
    return false;
}

int FileStream::read(u8* buffer, int count)
{
    if (fd_ < 0)
        return -1;
    if (count <= 0)
        return 0;
    const int n = _read(fd_, buffer, unsigned(count));
    if (n > 0)
        bytesRead_ += n;
    return n;
}

int FileStream::close()
{
    if (fd_ < 0)
        return -1;
    const int r = _close(fd_);
    // Keeps the destructor from closing the same descriptor twice.
    fd_ = -1;
    return r;
}

s64 FileStream::size()
{
    struct _stat64 st;
    if (fd_ < 0 || _fstat64(fd_, &st) != 0) {
        std::perror("fstat");
        return 0;
    }
    return s64(st.st_size);
}

}  // namespace qorv
