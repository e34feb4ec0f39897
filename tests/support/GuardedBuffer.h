// A test buffer whose last byte sits right before an inaccessible page, so
// that a parser reading even one byte past the length it was given faults
// at once (also under Wine). Use it to feed outside data to parsers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Fixtures are read whole and fed through a guarded buffer, so their
// readers come along.
#include "TestFiles.h"

namespace mvxtest {

class GuardedBuffer {
public:
    // size bytes, zero-filled; size 0 gives a pointer right at the guard page.
    explicit GuardedBuffer(std::size_t size);
    GuardedBuffer(const void* data, std::size_t size);
    explicit GuardedBuffer(const std::vector<std::uint8_t>& bytes);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    int length() const { return int(size_); }
    // The first inaccessible byte (data() + size()).
    const void* guard() const { return data_ + size_; }
    // Whether the guard page is really inaccessible (for the helper's own test).
    bool guardIsInaccessible() const;

private:
    void* base_;
    std::size_t reserved_;
    std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace mvxtest
