#include "SampleNarrowing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every length around the vector width, each sample from a table that holds
// the edges of the byte range and of 16-bit signed and unsigned values: the
// fast path gives exactly min(v, 255), in the right place, writing nothing
// past the row.
TEST(SampleNarrowing, HoldsValuesAbove255AtEveryRowLength)
{
    const uint16_t kValues[] = {0, 1, 127, 128, 254, 255, 256, 257, 511, 1023, 32767, 32768, 65534, 65535};
    const int kCount = sizeof kValues / sizeof kValues[0];
    for (int n : {0, 1, 7, 15, 16, 17, 31, 32, 33, 720}) {
        std::vector<uint16_t> src(n);
        for (int i = 0; i < n; ++i)
            src[i] = kValues[(i * 5 + n) % kCount];
        std::vector<uint8_t> fast(n + 16, 0xA5), plain(n + 16, 0xA5);
        mpv2::NarrowSamples(src.data(), fast.data(), n);
        mpv2::NarrowSamplesPlain(src.data(), plain.data(), n);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(src[i] > 255 ? 255 : src[i], fast[i]) << "length " << n << " at " << i;
            ASSERT_EQ(fast[i], plain[i]) << "length " << n << " at " << i;
        }
        for (int i = n; i < n + 16; ++i)
            ASSERT_EQ(0xA5, fast[i]) << "length " << n << ": written past the row at " << i;
    }
}

}  // namespace
