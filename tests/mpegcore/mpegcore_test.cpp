// The primitives against fields laid out bit by bit, field by field, as the
// systems and video syntax writes them.
#include "mpegcore/AudioRates.h"
#include "mpegcore/StartCodes.h"
#include "mpegcore/Timestamps.h"
#include "mpegcore/VideoSequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// MSB-first bit packer.
class Bits {
public:
    Bits& put(uint64_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            if (bit_ % 8 == 0)
                bytes_.push_back(0);
            if ((v >> i) & 1)
                bytes_.back() |= uint8_t(0x80 >> (bit_ % 8));
            ++bit_;
        }
        return *this;
    }
    const uint8_t* data() const { return bytes_.data(); }

private:
    std::vector<uint8_t> bytes_;
    int bit_ = 0;
};

Bits ptsField(unsigned prefix, uint64_t v, int marker = 1)
{
    Bits b;
    b.put(prefix, 4).put(v >> 30, 3).put(1, 1).put(v >> 15, 15).put(marker, 1).put(v, 15).put(1, 1);
    return b;
}

const uint64_t kStamps[] = {0,
                            1,
                            0x7FFF,
                            0x8000,
                            0x3FFFFFFF,
                            0x40000000,
                            0xFFFFFFFF,
                            0x100000000ull,
                            0x1FFFFFFFFull,
                            0x123456789ull,
                            0x0AAAAAAAAull};

}  // namespace

TEST(MpegCoreTimestamps, PtsFieldsDecodeAndEncodeBitExactly)
{
    for (uint64_t v : kStamps) {
        const Bits f = ptsField(0x3, v);
        EXPECT_EQ(mpegcore::decodePts(f.data()), v) << std::hex << v;
        EXPECT_TRUE(mpegcore::ptsMarkersSet(f.data()));
        uint8_t out[5];
        mpegcore::encodePts(out, v, 0x30);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 5), std::vector<uint8_t>(f.data(), f.data() + 5)) << std::hex << v;
    }
    EXPECT_FALSE(mpegcore::ptsMarkersSet(ptsField(0x2, 12345, 0).data())) << "the middle marker";
    uint8_t out[5];
    mpegcore::encodePts(out, 0x200000005ull, 0x20);
    EXPECT_EQ(mpegcore::decodePts(out), 5u) << "bit 33 and above are not written";
}

TEST(MpegCoreTimestamps, Mpeg2ScrBaseAndExtensionDecodeAndEncodeBitExactly)
{
    for (uint64_t v : kStamps) {
        for (unsigned ext : {0u, 1u, 299u, 0x1FFu}) {
            Bits f;
            f.put(1, 2).put(v >> 30, 3).put(1, 1).put(v >> 15, 15).put(1, 1).put(v, 15).put(1, 1).put(ext, 9).put(1, 1);
            EXPECT_EQ(mpegcore::decodeScrBase(f.data()), v) << std::hex << v;
            EXPECT_EQ(mpegcore::decodeScrExtension(f.data()), ext);
            uint8_t out[6];
            mpegcore::encodeScr(out, v, ext);
            EXPECT_EQ(std::vector<uint8_t>(out, out + 6), std::vector<uint8_t>(f.data(), f.data() + 6));
        }
    }
}

TEST(MpegCoreStartCodes, ScannerFindsPrefixesAcrossBlocks)
{
    // 00 00 01 B3 | 00 00 00 01 | B8 ... 00 00 | 01 00, and a lone 00 01 that is none.
    const uint8_t a[] = {0xFF, 0, 0, 1, 0xB3, 0, 0, 0, 1};
    const uint8_t b[] = {0xB8, 0x12, 0, 1, 0x55, 0, 0};
    const uint8_t c[] = {1, 0x00, 0x42};
    mpegcore::StartCodeScanner s;
    std::vector<uint8_t> codes;
    for (auto block : {std::vector<uint8_t>(a, a + sizeof a), std::vector<uint8_t>(b, b + sizeof b),
                       std::vector<uint8_t>(c, c + sizeof c)}) {
        int pos = 0;
        for (int v; (v = s.next(block.data(), int(block.size()), pos)) < int(block.size());)
            codes.push_back(block[v]);
    }
    EXPECT_EQ(codes, (std::vector<uint8_t>{0xB3, 0xB8, 0x00}));
}

namespace {

// The same numbers on every run: a failing round can be replayed.
struct LinearRandom {
    uint32_t seed;
    uint32_t operator()()
    {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    }
};

}  // namespace

// The scanner against pushing byte by byte, on streams dense in zeros and
// prefixes cut into blocks of every size: the same start codes at the same
// places, also where a prefix or a run of zeros spans blocks.
TEST(MpegCoreStartCodes, ScannerFindsWhatPushingByteByByteFinds)
{
    LinearRandom next{777};
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> stream(size_t(next() % 400));
        for (uint8_t& b : stream) {
            const unsigned r = next() % 16;
            b = r < 5 ? 0 : r < 7 ? 1 : uint8_t(next());
        }
        // The start code byte itself is no zero of the next prefix.
        std::vector<size_t> model, found;
        mpegcore::StartCodeScanner bytes;
        bool code = false;
        for (size_t i = 0; i < stream.size(); ++i) {
            if (code)
                model.push_back(i);
            code = !code && bytes.push(stream[i]);
        }
        mpegcore::StartCodeScanner s;
        for (size_t at = 0; at < stream.size();) {
            const size_t size = std::min(stream.size() - at, size_t(1 + next() % 70));
            int pos = 0;
            for (int v; (v = s.next(stream.data() + at, int(size), pos)) < int(size);)
                found.push_back(at + size_t(v));
            at += size;
        }
        ASSERT_EQ(found, model) << round;
    }
}

// The prefix search against a byte-by-byte model on blocks whose zeros come
// alone, in pairs and as prefixes, at every distance from the ends of the
// 32-byte runs the search passes over.
TEST(MpegCoreStartCodes, ResumeAtPrefixAndFindPrefixFindTheFirstPrefix)
{
    LinearRandom next{12345};
    for (int round = 0; round < 20000; ++round) {
        const int length = int(next() % 200);
        std::vector<uint8_t> block(size_t(length) + 1);
        for (int i = 0; i < length; ++i) {
            const unsigned r = next() % 64;
            block[size_t(i)] = r == 0 ? 0 : r == 1 ? 1 : uint8_t(2 + next() % 254);
        }
        // Pairs of zeros, and now and then a prefix.
        for (int k = int(next() % 4); k > 0 && length >= 3; --k) {
            const int at = int(next() % unsigned(length - 1));
            block[size_t(at)] = block[size_t(at) + 1] = 0;
            if (next() % 3 == 0 && at + 2 < length)
                block[size_t(at) + 2] = 1;
        }
        const int from = length ? int(next() % unsigned(length)) : 0;
        int want = -1;
        for (int q = from; q + 2 < length && want < 0; ++q)
            if (mpegcore::isStartCodePrefix(block.data() + q))
                want = q;
        const int got = mpegcore::resumeAtPrefix(block.data(), from, length);
        SCOPED_TRACE(testing::Message() << "round " << round << " length " << length << " from " << from);
        ASSERT_EQ(want >= 0 ? want : length, mpegcore::findPrefix(block.data(), from, length));
        if (want >= 0) {
            ASSERT_EQ(want, got);
        } else {
            // No prefix: where the search stopped, early enough that zeros at
            // the end still count with the next block.
            ASSERT_GE(got, from);
            ASSERT_GE(got, length - 4);
            ASSERT_LE(got, std::max(from, length - 2));
        }
    }
}

TEST(MpegCoreVideo, FrameRatesAndSequenceFields)
{
    // 27 MHz periods are whole numbers for every code; reserved codes have none.
    const uint32_t periods[16] = {0, 1126125, 1125000, 1080000, 900900, 900000, 540000, 450450, 450000};
    for (unsigned code = 0; code < 16; ++code) {
        EXPECT_EQ(mpegcore::framePeriod27MHz(code), periods[code]) << code;
        EXPECT_EQ(mpegcore::frameRate(code) == 0.0, periods[code] == 0) << code;
    }
    EXPECT_EQ(mpegcore::frameRate(4), 30000.0 / 1001.0);

    Bits f;
    f.put(720, 12)
        .put(576, 12)
        .put(3, 4)
        .put(3, 4)
        .put(0x3FFFF, 18)
        .put(1, 1)
        .put(112, 10)
        .put(0, 1)
        .put(1, 1)
        .put(0, 1);
    namespace seq = mpegcore::seq;
    EXPECT_EQ(seq::horizontalSize(f.data()), 720u);
    EXPECT_EQ(seq::verticalSize(f.data()), 576u);
    EXPECT_EQ(seq::aspectRatio(f.data()), 3u);
    EXPECT_EQ(seq::frameRateCode(f.data()), 3u);
    EXPECT_EQ(seq::bitRateValue(f.data()), 0x3FFFFu);
    EXPECT_EQ(seq::marker(f.data()), 1u);
    EXPECT_EQ(seq::vbvBufferSize(f.data()), 112u);
    EXPECT_EQ(seq::constrained(f.data()), 0u);
    EXPECT_EQ(seq::loadIntraMatrix(f.data()), 1u);
    EXPECT_EQ(seq::lastBit(f.data()), 0u);
}

TEST(MpegCoreAudio, RateTablesGiveTheKnownFrames)
{
    // Frame sizes that follow from the tables: 128 kbit/s Layer II at 48 kHz
    // is 384 bytes, 64 kbit/s Layer III LSF at 22.05 kHz is 208, and AC-3 at
    // 448 kbit/s and 44.1 kHz alternates 1950 and 1952 bytes.
    const int l2 = mpegcore::kMpegAudioBitRates[mpegcore::mpegAudioBitRateColumn(true, 2)][8];
    EXPECT_EQ(144 * l2 * 1000 / mpegcore::kMpegAudioSampleRates[mpegcore::kMpeg1Audio][1], 384);
    const int l3 = mpegcore::kMpegAudioBitRates[mpegcore::mpegAudioBitRateColumn(false, 3)][8];
    EXPECT_EQ(72 * l3 * 1000 / mpegcore::kMpegAudioSampleRates[mpegcore::kMpeg2Audio][0], 208);
    EXPECT_EQ(mpegcore::ac3FrameWords(1, 30) * 2, 1950);
    EXPECT_EQ(mpegcore::ac3FrameWords(1, 31) * 2, 1952);
    EXPECT_EQ(mpegcore::ac3FrameWords(0, 30) * 2, 1792);
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(mpegcore::kMpegAudioBitRates[column][15], 0) << "the forbidden index";
}
