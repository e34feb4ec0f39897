// The byte ring between Receive and the engine's reads. It checks nothing:
// writers wait for Free() space, readers for Filled() bytes, both under the
// filter's data lock.
#pragma once

#include <stdint.h>

#include <vector>

class AudioRingBuffer {
public:
    explicit AudioRingBuffer(int capacity);

    int Capacity() const { return capacity_; }
    int Filled() const { return filled_; }
    int Free() const { return capacity_ - filled_; }

    void Write(const uint8_t* data, int n);
    void Read(uint8_t* data, int n);
    void Clear();

private:
    std::vector<uint8_t> data_;
    int read_ = 0;
    int write_ = 0;
    int capacity_;
    int filled_ = 0;
};
