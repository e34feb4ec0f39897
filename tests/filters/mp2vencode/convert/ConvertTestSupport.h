// Pictures and planes for the converter tests: buffers at a chosen distance
// from 16-byte alignment, random contents, and plane sets to compare.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <random>
#include <vector>

#include "PlanarYuvConverters.h"

namespace convtest {

// count elements of T starting offsetBytes past a 16-byte boundary.
template <typename T> class Aligned {
public:
    explicit Aligned(size_t count, size_t offsetBytes = 0, uint8_t fill = 0)
        : storage_(count * sizeof(T) + 32 + offsetBytes, fill), count_(count)
    {
        uintptr_t p = (uintptr_t)storage_.data();
        p = (p + 15) & ~(uintptr_t)15;
        data_ = reinterpret_cast<T*>(p + offsetBytes);
    }
    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return count_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    std::vector<T> copy() const { return std::vector<T>(data_, data_ + count_); }
    void fill(T value)
    {
        for (size_t i = 0; i < count_; ++i)
            data_[i] = value;
    }

private:
    std::vector<uint8_t> storage_;
    size_t count_;
    T* data_;
};

// Three destination planes of a width x height picture with chroma rows
// of chromaRows, filled with a marker so that unwritten samples show.
struct Planes {
    Planes(int width, int height, bool chroma422 = false, size_t offsetBytes = 0, MvxWord marker = 0xBEEF)
        : width(width), height(height), y((size_t)width * height, offsetBytes),
          u((size_t)(width / 2) * (chroma422 ? height : height / 2), offsetBytes),
          v((size_t)(width / 2) * (chroma422 ? height : height / 2), offsetBytes)
    {
        y.fill(marker), u.fill(marker), v.fill(marker);
    }
    int width, height;
    Aligned<MvxWord> y, u, v;
    MvxWord Y(int r, int c) const { return y[(size_t)r * width + c]; }
    MvxWord U(int r, int c) const { return u[(size_t)r * (width / 2) + c]; }
    MvxWord V(int r, int c) const { return v[(size_t)r * (width / 2) + c]; }
};

inline void ExpectSamePlanes(const Planes& want, const Planes& got, const char* what)
{
    EXPECT_EQ(want.y.copy(), got.y.copy()) << what << ": Y";
    EXPECT_EQ(want.u.copy(), got.u.copy()) << what << ": U";
    EXPECT_EQ(want.v.copy(), got.v.copy()) << what << ": V";
}

inline void RandomBytes(uint8_t* p, size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    for (size_t i = 0; i < n; ++i)
        p[i] = (uint8_t)rng();
}

}  // namespace convtest
