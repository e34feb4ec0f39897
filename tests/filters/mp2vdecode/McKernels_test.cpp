// The motion-compensation families against the prediction formulas, every
// family exactly, and the destination rectangle.
#include <gtest/gtest.h>

#include "KernelTestSupport.h"

namespace {

int Avg2(int u, int v)
{
    return (u + v + 1) >> 1;
}

struct McKernel {
    int width, halfX, halfY;
    bool average;
};

std::vector<McKernel> AllKernels()
{
    std::vector<McKernel> k;
    for (int average = 0; average < 2; ++average)
        for (int width : {16, 8})
            for (int halfY = 0; halfY < 2; ++halfY)
                for (int halfX = 0; halfX < 2; ++halfX)
                    k.push_back({width, halfX, halfY, average != 0});
    return k;
}

std::string Describe(const McKernel& k)
{
    std::string s = k.average ? "avg " : "put ";
    s += k.halfX && k.halfY ? "xy" : k.halfX ? "x" : k.halfY ? "y" : "o";
    return s + std::to_string(k.width);
}

// The expected block, computed sample by sample into a copy of dest.
void ModelMc(const McKernel& k, uint8_t* dest, const uint8_t* ref, int32_t stride, int height)
{
    auto at = [&](int i, int j) { return (int)ref[i * stride + j]; };
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < k.width; ++j) {
            uint8_t& d = dest[i * stride + j];
            int p;
            if (k.halfX && k.halfY) {
                p = (at(i, j) + at(i, j + 1) + at(i + 1, j) + at(i + 1, j + 1) + 2) >> 2;
            } else if (k.halfX) {
                p = Avg2(at(i, j), at(i, j + 1));
            } else if (k.halfY) {
                p = Avg2(at(i, j), at(i + 1, j));
            } else {
                p = at(i, j);
            }
            d = (uint8_t)(k.average ? Avg2(p, d) : p);
        }
}

const int32_t kStride = 64;

class McFamilyTest : public ::testing::TestWithParam<McFamily> {
protected:
    void SetUp() override
    {
        if (!Supports(GetParam().needs))
            GTEST_SKIP() << "processor lacks " << GetParam().name;
    }

    // Runs one kernel on a picture of random bytes with the block at
    // (destRow, destColumn) and compares the whole picture, guard bytes
    // included, with the model.
    void Check(const McKernel& k, int height, int destColumn, const uint8_t* ref, TestRandom& random)
    {
        const McFamily& f = GetParam();
        const size_t size = (size_t)kStride * (height + 6);
        AlignedBuffer picture(size), expected(size);
        for (size_t i = 0; i < size; ++i)
            picture.data()[i] = random.Byte();
        memcpy(expected.data(), picture.data(), size);
        uint8_t* dest = picture.data() + 3 * kStride + destColumn;
        f.table[McIndex(k.average, k.width, k.halfX, k.halfY)](dest, ref, kStride, height);
        ClearMmxState();
        ModelMc(k, expected.data() + 3 * kStride + destColumn, ref, kStride, height);
        for (size_t i = 0; i < size; ++i) {
            const int row = (int)(i / kStride) - 3, column = (int)(i % kStride) - destColumn;
            const bool inside = row >= 0 && row < height && column >= 0 && column < k.width;
            ASSERT_EQ(expected.data()[i], picture.data()[i])
                << Describe(k) << " height " << height << (inside ? " sample " : " guard byte ") << row << ","
                << column;
        }
    }
};

std::string FamilyName(const ::testing::TestParamInfo<McFamily>& info)
{
    return info.param.name;
}

TEST_P(McFamilyTest, KernelsMatchTheFormulasAtEveryHeight)
{
    const McFamily& f = GetParam();
    TestRandom random(141);
    AlignedBuffer plane(kStride * 40);
    for (int i = 0; i < kStride * 40; ++i)
        plane.data()[i] = random.Byte();
    std::vector<int> heights = {4, 8, 16};
    if (!f.sse2Shapes)
        heights.insert(heights.end(), {1, 2, 3, 5});
    for (const McKernel& k : AllKernels())
        for (int height : heights)
            for (int trial = 0; trial < 20; ++trial) {
                const uint8_t* ref = plane.data() + random.Between(0, 16) * kStride + random.Between(0, 40);
                // The SSE2 16-wide kernels store aligned; the others take any column.
                const int column = (k.width == 16 && f.sse2Shapes) ? 16 : random.Between(1, 40);
                Check(k, height, column, ref, random);
                if (HasFatalFailure())
                    return;
            }
}

// Flat areas stay flat in every family.
TEST_P(McFamilyTest, EqualSamplesGiveTheirValue)
{
    const McFamily& f = GetParam();
    AlignedBuffer plane(kStride * 20), dest(kStride * 16);
    for (int v : {0, 1, 127, 254, 255}) {
        memset(plane.data(), v, kStride * 20);
        for (const McKernel& k : AllKernels()) {
            memset(dest.data(), v, kStride * 16);
            f.table[McIndex(k.average, k.width, k.halfX, k.halfY)](dest.data(), plane.data() + 1, kStride, 16);
            ClearMmxState();
            for (int i = 0; i < 16; ++i)
                for (int j = 0; j < k.width; ++j)
                    ASSERT_EQ(v, dest.data()[i * kStride + j]) << Describe(k);
        }
    }
}

// Averaging with the destination rounds up: 10 with a prediction of 11 is 11.
TEST_P(McFamilyTest, AverageRoundsUp)
{
    const McFamily& f = GetParam();
    AlignedBuffer plane(kStride * 20), dest(kStride * 16);
    memset(plane.data(), 11, kStride * 20);
    for (int width : {16, 8}) {
        memset(dest.data(), 10, kStride * 16);
        f.table[McIndex(true, width, 0, 0)](dest.data(), plane.data(), kStride, 8);
        ClearMmxState();
        EXPECT_EQ(11, dest.data()[0]);
        EXPECT_EQ(11, dest.data()[7 * kStride + width - 1]);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, McFamilyTest, ::testing::ValuesIn(McFamilies()), FamilyName);

// The diagonal case on every combination of the four samples' lowest two
// bits over a spread of values: where the average of two byte averages
// rounds up twice, the SSE2 kernels take the extra one back as the exact
// average does (a = 0, b = 1, c = d = 0 gives 0, not 1).
TEST(McKernels, Sse2DiagonalIsTheExactAverage)
{
    if (!Supports(CpuSse2))
        GTEST_SKIP();
    AlignedBuffer plane(kStride * 20), sse2(kStride * 16), plain(kStride * 16);
    TestRandom random(3);
    for (int trial = 0; trial < 256; ++trial) {
        for (int i = 0; i < kStride * 20; ++i)
            plane.data()[i] = (uint8_t)((random.Byte() & ~3) | ((trial >> (2 * (i & 3))) & 3));
        plane.data()[0] = 0, plane.data()[1] = 1, plane.data()[kStride] = plane.data()[kStride + 1] = 0;
        for (bool average : {false, true})
            for (int width : {16, 8}) {
                for (int i = 0; i < kStride * 16; ++i)
                    sse2.data()[i] = plain.data()[i] = random.Byte();
                McTableSse2[McIndex(average, width, 1, 1)](sse2.data(), plane.data(), kStride, 16);
                McTablePlain[McIndex(average, width, 1, 1)](plain.data(), plane.data(), kStride, 16);
                ASSERT_EQ(0, memcmp(sse2.data(), plain.data(), kStride * 16))
                    << trial << (average ? " avg" : " put") << width;
            }
    }
}

TEST(McKernels, TableIndexFollowsTheKernelOrder)
{
    EXPECT_EQ(0, McIndex(false, 16, 0, 0));
    EXPECT_EQ(3, McIndex(false, 16, 1, 1));
    EXPECT_EQ(5, McIndex(false, 8, 1, 0));
    EXPECT_EQ(6, McIndex(false, 8, 0, 1));
    EXPECT_EQ(8, McIndex(true, 16, 0, 0));
    EXPECT_EQ(15, McIndex(true, 8, 1, 1));
}

}  // namespace
