/*
 * Copies bytes into and out of a fixed circular array, splitting a copy in two where it crosses
 * the end; the filled count tells a full ring from an empty one.
 */
#include "AudioRingBuffer.h"

#include <string.h>

AudioRingBuffer::AudioRingBuffer(int capacity) : data_((size_t)capacity), capacity_(capacity) {}

void AudioRingBuffer::Write(const uint8_t* data, int n)
{
    const int toEnd = capacity_ - write_;
    if (n <= toEnd) {
        memcpy(&data_[write_], data, n);
    } else {
        memcpy(&data_[write_], data, toEnd);
        memcpy(&data_[0], data + toEnd, n - toEnd);
    }
    write_ += n;
    if (write_ >= capacity_)
        write_ -= capacity_;
    filled_ += n;
}

void AudioRingBuffer::Read(uint8_t* data, int n)
{
    const int toEnd = capacity_ - read_;
    if (n <= toEnd) {
        memcpy(data, &data_[read_], n);
    } else {
        memcpy(data, &data_[read_], toEnd);
        memcpy(data + toEnd, &data_[0], n - toEnd);
    }
    filled_ -= n;
    // With capacity 10, read_ 8 and n 5, read_ becomes 3.
    read_ = (read_ + n) % capacity_;
}

void AudioRingBuffer::Clear()
{
    read_ = write_ = filled_ = 0;
}
