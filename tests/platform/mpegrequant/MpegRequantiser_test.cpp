// The requantiser engine over the fixture streams: damaged slices pass as
// they came while the rest is requantised, random damage and truncation
// never fault nor touch a unit outside slices, bytes around the stream
// pass, the quality can change between pictures, a reset starts afresh,
// and every output chunk names the input offset of its first unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "GuardedBuffer.h"
#include "MpegRequantiser.h"
#include "RequantStreams.h"

namespace {

using rqtest::LoadStream;
using rqtest::Requantise;

std::vector<uint8_t> Dvd()
{
    std::vector<uint8_t> s = LoadStream("mpegrequant/dvd.m2v");
    EXPECT_GT(s.size(), 1000000u) << "fixture missing";
    return s;
}

bool SameUnitsOutsideSlices(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    const auto ua = rqtest::UnitsOutsideSlices(a), ub = rqtest::UnitsOutsideSlices(b);
    if (ua.size() != ub.size())
        return false;
    for (size_t k = 0; k < ua.size(); ++k)
        if (ua[k].code != ub[k].code || ua[k].bytes != ub[k].bytes)
            return false;
    return true;
}

// Where the n-th slice of the stream begins (its 00 00 01), and its length.
std::pair<size_t, size_t> NthSlice(const std::vector<uint8_t>& s, int n)
{
    size_t offset = 0;
    for (const rqtest::Unit& u : rqtest::SplitUnits(s)) {
        if (rqtest::IsSlice(u.code) && n-- == 0)
            return {offset, u.bytes.size()};
        offset += u.bytes.size();
    }
    return {0, 0};
}

TEST(MpegRequantiser, DamagedSliceComesOutAsItWentInAndTheRestIsRequantised)
{
    std::vector<uint8_t> in = Dvd();
    ASSERT_FALSE(in.empty());
    // A run of ones in the middle of a slice of the third picture: every
    // table reads it as (0, 1) codes running past the block's end.
    const auto slice = NthSlice(in, 2 * 36 + 10);
    ASSERT_GT(slice.second, 200u);
    std::fill(in.begin() + slice.first + 100, in.begin() + slice.first + 140, 0xFF);
    const std::vector<uint8_t> damaged(in.begin() + slice.first, in.begin() + slice.first + slice.second);

    std::vector<uint8_t> out;
    mpegrequant::MpegRequantiser engine(
        [&out](const uint8_t* data, size_t size, uint64_t) { out.insert(out.end(), data, data + size); });
    engine.SetQuality(70);
    engine.Write(in.data(), in.size());
    engine.Finish();
    EXPECT_EQ(engine.DamagedSlices(), 1u);
    EXPECT_NE(std::search(out.begin(), out.end(), damaged.begin(), damaged.end()), out.end());
    EXPECT_LE(out.size(), in.size() * 70 / 100);
    EXPECT_TRUE(SameUnitsOutsideSlices(in, out));
}

// Bit flips in slices, then truncation, in a bounded loop: every run ends,
// and the units outside slices come out as they went in.
TEST(MpegRequantiser, RandomDamageAndTruncationNeverFault)
{
    const std::vector<uint8_t> dvd = Dvd();
    ASSERT_FALSE(dvd.empty());
    const std::vector<uint8_t> head(dvd.begin(), dvd.begin() + 600000);
    std::mt19937 random(33);
    for (int round = 0; round < 24; ++round) {
        std::vector<uint8_t> in = head;
        const int flips = 1 + (int)(random() % 40);
        for (int f = 0; f < flips; ++f) {
            const auto slice = NthSlice(in, (int)(random() % 400));
            if (slice.second < 8)
                continue;
            const size_t at = slice.first + 4 + random() % (slice.second - 4);
            in[at] ^= (uint8_t)(1u << (random() % 8));
        }
        if (round % 3 == 2)
            in.resize(random() % in.size());
        const int percent = round % 2 ? 60 : 90;
        mvxtest::GuardedBuffer guarded(in);
        std::vector<uint8_t> out;
        mpegrequant::MpegRequantiser engine(
            [&out](const uint8_t* data, size_t size, uint64_t) { out.insert(out.end(), data, data + size); });
        engine.SetQuality(percent);
        for (size_t pos = 0; pos < guarded.size();) {
            const size_t n = std::min<size_t>(1 + random() % 5000, guarded.size() - pos);
            mvxtest::GuardedBuffer piece(guarded.data() + pos, n);
            engine.Write(piece.data(), n);
            pos += n;
        }
        engine.Finish();
        EXPECT_TRUE(SameUnitsOutsideSlices(in, out)) << "round " << round;
        EXPECT_LE(out.size(), in.size()) << "round " << round;
    }
}

TEST(MpegRequantiser, BytesAroundTheStreamPassUnchanged)
{
    const std::vector<uint8_t> dvd = Dvd();
    ASSERT_FALSE(dvd.empty());
    const std::vector<uint8_t> before = {0x47, 0x11, 0x00, 0x00, 0x02, 0xFF}, after = {0x00, 0x00, 0x01, 0xB7, 0x55};
    std::vector<uint8_t> in = before;
    in.insert(in.end(), dvd.begin(), dvd.begin() + 400000);
    in.insert(in.end(), after.begin(), after.end());
    const std::vector<uint8_t> out = Requantise(in, 70, 3000);
    ASSERT_GT(out.size(), before.size() + after.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), out.begin()));
    EXPECT_TRUE(std::equal(after.rbegin(), after.rend(), out.rbegin()));
    EXPECT_LT(out.size(), in.size() * 70 / 100);
}

// A new quality takes effect at the next picture: from 100 on, the rest of
// the stream passes byte for byte.
TEST(MpegRequantiser, QualityChangesBetweenPictures)
{
    const std::vector<uint8_t> in = Dvd();
    ASSERT_FALSE(in.empty());
    std::vector<uint8_t> out;
    mpegrequant::MpegRequantiser engine(
        [&out](const uint8_t* data, size_t size, uint64_t) { out.insert(out.end(), data, data + size); });
    engine.SetQuality(60);
    const size_t half = in.size() / 2;
    engine.Write(in.data(), half);
    engine.SetQuality(100);
    engine.Write(in.data() + half, in.size() - half);
    engine.Finish();
    const size_t tail = in.size() - half - 200000;  // from well after the next picture
    EXPECT_TRUE(std::equal(in.end() - (ptrdiff_t)tail, in.end(), out.end() - (ptrdiff_t)tail));
    EXPECT_LT(out.size(), in.size() * 85 / 100);
}

TEST(MpegRequantiser, ResetStartsAfresh)
{
    const std::vector<uint8_t> in = Dvd();
    ASSERT_FALSE(in.empty());
    std::vector<uint8_t> out;
    mpegrequant::MpegRequantiser engine(
        [&out](const uint8_t* data, size_t size, uint64_t) { out.insert(out.end(), data, data + size); });
    engine.SetQuality(70);
    engine.Write(in.data(), 777777);  // stops inside a picture
    engine.Reset();
    out.clear();
    engine.Write(in.data(), in.size());
    engine.Finish();
    EXPECT_EQ(out, Requantise(in, 70));
    EXPECT_EQ(engine.BytesIn(), in.size());
    EXPECT_EQ(engine.BytesOut(), out.size());
}

TEST(MpegRequantiser, EveryChunkNamesTheInputOffsetOfItsFirstUnit)
{
    const std::vector<uint8_t> in = Dvd();
    ASSERT_FALSE(in.empty());
    struct Chunk {
        std::vector<uint8_t> head;
        uint64_t offset;
    };
    std::vector<Chunk> chunks;
    mpegrequant::MpegRequantiser engine([&chunks](const uint8_t* data, size_t size, uint64_t offset) {
        chunks.push_back(Chunk{std::vector<uint8_t>(data, data + std::min<size_t>(size, 4)), offset});
    });
    engine.SetQuality(70);
    for (size_t pos = 0; pos < in.size(); pos += 5000)
        engine.Write(in.data() + pos, std::min<size_t>(5000, in.size() - pos));
    engine.Finish();
    ASSERT_GT(chunks.size(), 100u);
    uint64_t previous = 0;
    for (const Chunk& c : chunks) {
        ASSERT_LT(c.offset + 4, in.size());
        EXPECT_TRUE(std::equal(c.head.begin(), c.head.end(), in.begin() + (ptrdiff_t)c.offset)) << c.offset;
        EXPECT_GE(c.offset, previous);
        previous = c.offset;
    }
}

}  // namespace
