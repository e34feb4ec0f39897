/*
 * Serves small sequential reads from a window in memory and passes large ones straight to the
 * caller's buffer. The platform handle runs ahead of the stream by the window's unread bytes, so
 * tell subtracts them from filePosition_. Each platform read and each move of the handle must
 * therefore update filePosition_ as well.
 */
#include "IFileStream.h"

#include "FileHandle.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace qorv {

IFileStream::IFileStream(const char* fileName, int /*mode*/)
    : handleCell_(new void*(INVALID_HANDLE_VALUE)), windowAt_(0), windowLength_(0), filePosition_(0), sequential_(true),
      size_(-1)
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
    // Unread window bytes settle the question without asking for the size.
    if (windowAt_ < windowLength_)
        return false;
    return tell() >= size();
}

int IFileStream::readFromFile(u8* buffer, int count)
{
    DWORD got = 0;
    if (!ReadFile(*handleCell_, buffer, DWORD(count), &got, nullptr))
        return 0;
    filePosition_ += got;
    return int(got);
}

int IFileStream::read(u8* buffer, int count)
{
    if (!isOpen() || count <= 0)
        return 0;
    int done = 0;
    while (done < count) {
        // One call can mix sources: with 1000 bytes left in the window, a read of 3000 copies
        // those, refills the window and copies 2000 more.
        if (windowAt_ < windowLength_) {
            const int n = std::min(count - done, windowLength_ - windowAt_);
            std::memcpy(buffer + done, window_.get() + windowAt_, size_t(n));
            windowAt_ += n;
            done += n;
            continue;
        }
        const int want = count - done;
        if (want >= kDirectRead || !sequential_) {
            // Only the first read after a distant seek goes direct; a small read that follows it
            // fills the window again.
            sequential_ = true;
            const int got = readFromFile(buffer + done, want);
            done += got;
            // A short platform read means the end of the file or a failure, so no further attempt
            // is made.
            if (got < want)
                break;
            continue;
        }
        if (!window_)
            window_.reset(new u8[kWindow]);
        windowAt_ = 0;
        // A failed read also gives 0, which leaves the window empty and ends the loop below.
        windowLength_ = readFromFile(window_.get(), kWindow);
        if (windowLength_ == 0)
            break;
    }
    return done;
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
    if (size_ < 0)
        size_ = filehandle::size(*handleCell_);
    return size_;
}

s64 IFileStream::tell()
{
    if (!isOpen())
        return -1;
    // With the handle at 262144 and 2048 bytes of a full window handed out, this gives 262144 -
    // 260096 = 2048.
    return filePosition_ - (windowLength_ - windowAt_);
}

s64 IFileStream::seek(s64 position)
{
    if (!isOpen())
        return 1;
    const s64 windowStart = filePosition_ - windowLength_;
    if (position >= windowStart && position <= filePosition_) {
        windowAt_ = int(position - windowStart);
        return 0;
    }
    windowAt_ = windowLength_ = 0;
    sequential_ = false;
    filehandle::seek(*handleCell_, position);
    // Taken from the handle rather than from the argument, so that a refused move leaves the count
    // in step with the real position.
    filePosition_ = filehandle::tell(*handleCell_);
    return 0;
}

}  // namespace qorv
