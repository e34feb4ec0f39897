/*
 * Gives out consecutive windows of a stream from one block of memory. The window is start_ and
 * length_, and buffered bytes behind it run up to filled_. Each get begins where the current
 * window ends, so shrinking a window hands its tail to the next get, while extend grows it in
 * place. Both get and extend may move the bytes to the front, after which an earlier data pointer
 * no longer marks the window.
 */
#include "ReadAheadBuffer.h"

#include "Stream.h"

#include <cstring>

namespace qorv {

ReadAheadBuffer::ReadAheadBuffer(Stream* source, int capacity)
    : source_(source), buffer_(capacity > 0 ? new u8[size_t(capacity)] : nullptr), start_(buffer_), filled_(0),
      length_(0), capacity_(capacity > 0 ? capacity : 0), reserve_(capacity > 0 ? capacity / 10 : 0)
{}

ReadAheadBuffer::~ReadAheadBuffer()
{
    delete[] buffer_;
}

int ReadAheadBuffer::fill(int want)
{
    if (want > capacity_ - filled_)
        want = capacity_ - filled_;
    int got = 0;
    while (source_ && got < want) {
        // A source may deliver less than asked, so reading goes on until the request is met or the
        // source gives nothing.
        const int n = source_->read(buffer_ + filled_, want - got);
        if (n <= 0)
            break;
        filled_ += n;
        got += n;
    }
    return got;
}

int ReadAheadBuffer::get(const u8*& data, int n)
{
    if (!buffer_ || n < 0)
        n = 0;
    // After a get of 100 and a shrink of 30, the next window starts 70 bytes into the old one.
    const int consumed = int(start_ - buffer_) + length_;
    const int available = filled_ - consumed;
    if (available >= n) {
        start_ = buffer_ + consumed;
        length_ = n;
    } else {
        if (available > 0)
            std::memmove(buffer_, buffer_ + consumed, size_t(available));
        filled_ = available;
        start_ = buffer_;
        // The reserve leaves room for extend without a move: a capacity of 1000 is filled to 900,
        // unless the window itself needs more.
        int target = capacity_ - reserve_;
        if (target < n)
            target = n < capacity_ ? n : capacity_;
        fill(target - filled_);
        length_ = n < filled_ ? n : filled_;
    }
    data = start_;
    return length_;
}

int ReadAheadBuffer::extend(int n)
{
    if (!buffer_ || n <= 0)
        return length_;
    int offset = int(start_ - buffer_);
    int behind = filled_ - offset - length_;
    // With capacity 1000, offset 600, length 300 and 200 more wanted, the end would be 1100, so
    // the window moves.
    if (behind < n && offset + length_ + n > capacity_ && offset > 0) {
        // Not enough room behind the window: move the unconsumed bytes to
        // the front of the buffer first.
        std::memmove(buffer_, start_, size_t(filled_ - offset));
        filled_ -= offset;
        start_ = buffer_;
        offset = 0;
    }
    // The value of behind still holds after a move, because filled_ and offset fell by the same
    // amount.
    if (behind < n)
        fill(n - behind);
    const int most = filled_ - offset;
    length_ = length_ + n < most ? length_ + n : most;
    return length_;
}

void ReadAheadBuffer::shrink(int n)
{
    if (n <= 0)
        return;
    length_ = n < length_ ? length_ - n : 0;
}

bool ReadAheadBuffer::eof()
{
    if (!source_)
        return true;
    // The source is asked only when nothing is buffered behind the window.
    return int(start_ - buffer_) + length_ >= filled_ && source_->eof();
}

}  // namespace qorv
