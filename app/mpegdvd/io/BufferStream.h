// A memory block read as a stream; the block must outlive it.
#pragma once

#include "Stream.h"

namespace qorv {

class BufferStream : public Stream {
public:
    BufferStream(const u8* data, int size) : data_(data), size_(size < 0 ? 0 : size), pos_(0) {}

    bool eof() override { return pos_ >= size_; }
    int read(u8* buffer, int count) override;
    int position() const { return pos_; }
    int size() const { return size_; }

private:
    const u8* data_;
    int size_;
    int pos_;
};

}  // namespace qorv
