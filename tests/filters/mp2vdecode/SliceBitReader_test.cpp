// The slice decoder's bit reader: every refill leaves the 17 bits of the
// longest coefficient code and its sign, from any fill, an empty window
// included, and the bits come in stream order across refills.
#include <gtest/gtest.h>

#include <vector>

#include "SliceBitReader.h"

namespace {

// Bit k of the data, most significant first.
int BitAt(const std::vector<uint8_t>& data, int k)
{
    return (data[k / 8] >> (7 - k % 8)) & 1;
}

TEST(SliceBitReader, EveryRefillHoldsACodeAndItsSign)
{
    std::vector<uint8_t> data(64);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 0x9D + 0x5B);
    data[6] |= 0x80;  // a one where the window, emptied, meets its second refill
    // From each fill of the window, 0 to 32 bits used (all it held): a
    // 16-bit code, then the sign without a refill, then the next bit after
    // a refill.
    for (int used = 0; used <= 32; ++used) {
        SliceBitReader bits;
        bits.Start(data.data(), data.data() + data.size());
        for (int n = used; n > 0; n -= 8)
            bits.Skip(n < 8 ? n : 8);
        bits.Refill();
        EXPECT_EQ(bits.Peek16(), bits.Peek(16));
        uint32_t code = bits.Peek16();
        for (int k = 0; k < 16; ++k)
            ASSERT_EQ((int)((code >> (15 - k)) & 1), BitAt(data, used + k)) << used << " " << k;
        bits.Skip(16);
        EXPECT_EQ((int)bits.TakeBit(), BitAt(data, used + 16)) << "the sign after " << used << " bits";
        EXPECT_EQ((int)bits.Get1(), BitAt(data, used + 17)) << used;
    }
}

}  // namespace
