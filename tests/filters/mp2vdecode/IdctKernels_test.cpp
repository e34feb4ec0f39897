// The inverse-DCT families: IEEE 1180 accuracy, bit-exactness of the SIMD
// kernels against their models, the DC shortcut and the block contract.
#include <gtest/gtest.h>
#include <math.h>

#include "KernelTestSupport.h"
#include "ScanTables.h"

namespace {

// Runs a kernel and leaves the MMX state clean for the test's own code.
void Transform(const IdctFamily& f, int16_t* block)
{
    // The kernel works in place: the coefficients go in and the 64 results replace them, so
    // callers refill the block before every further use.
    f.transform(block);
    ClearMmxState();
}

// ---- IEEE 1180 ------------------------------------------------------------

// The test's own random source: a 32-bit linear congruential generator.
class Ieee1180Random {
public:
    // Returns a value in -low..high; low is a magnitude, not a signed bound. The quotient stays
    // below 1, so Next(256, 255) scales it to under 512, truncates to 0..511 and subtracts 256,
    // giving -256..255.
    int Next(int low, int high)
    {
        // Unsigned arithmetic makes the step wrap modulo 2^32; the same step in a signed type
        // would overflow.
        state_ = state_ * 1103515245u + 12345u;
        const double x = (double)(state_ & 0x7ffffffe) / (double)0x7fffffff * (low + high + 1);
        return (int)x - low;
    }

private:
    // Every RunIeee1180 call starts a new generator from this seed, so the run with sign -1 sees
    // the negated samples of the run with sign 1.
    uint32_t state_ = 1;
};

// The worst values are the maximum over the 64 sample positions, the overall values pool all
// positions. The errors are in units of one output step.
struct Ieee1180Result {
    int peakError = 0;
    double worstPixelMse = 0, overallMse = 0, worstPixelMean = 0, overallMean = 0;
    bool zeroStaysZero = true;
};

// Rounds to nearest with halves going up, then clamps: 2.5 becomes 3 and -2.5 becomes -2.
int ClipInt(double v, int low, int high)
{
    const int i = (int)floor(v + 0.5);
    return i < low ? low : i > high ? high : i;
}

// Takes random samples through the exact forward transform, then sends the same rounded
// coefficients through the double-precision inverse and the kernel, and gathers the differences
// per sample position. The caller must have checked that the processor runs this family.
Ieee1180Result RunIeee1180(const IdctFamily& f, int low, int high, int sign)
{
    const int kBlocks = 10000;
    Ieee1180Random random;
    AlignedBuffer buffer(128);
    int16_t* block = buffer.int16();
    long long sumError[64] = {}, sumSquares[64] = {};
    Ieee1180Result r;
    for (int n = 0; n < kBlocks; ++n) {
        int samples[64];
        for (int i = 0; i < 64; ++i)
            samples[i] = sign * random.Next(low, high);
        double dct[64], exact[64];
        ReferenceFdct(samples, dct);
        int16_t coefficients[64];
        // The coefficients are rounded before both inverse transforms read them, so the loss from
        // this rounding hits both sides alike and does not count as a kernel error.
        for (int i = 0; i < 64; ++i)
            coefficients[i] = (int16_t)ClipInt(dct[i], -2048, 2047);
        ReferenceIdct(coefficients, exact);
        // Only the input is permuted. Results come out in natural order for each layout, which is
        // why the comparison below uses the same index on both sides.
        ToLayout(f.layout, coefficients, block);
        Transform(f, block);
        for (int i = 0; i < 64; ++i) {
            // Both sides are limited to -256..255 before they are compared, so a difference that
            // lies wholly outside that range counts as no error: 258 against 256 gives 255 and
            // 255.
            const int reference = ClipInt(exact[i], -256, 255);
            const int tested = block[i] < -256 ? -256 : block[i] > 255 ? 255 : block[i];
            const int e = tested - reference;
            if (abs(e) > r.peakError)
                r.peakError = abs(e);
            // The signed sum shows a bias and the squares show the size of the errors: +1 and -1
            // at one position leave a mean of 0 but a mean square of 1.
            sumError[i] += e;
            sumSquares[i] += e * e;
        }
    }
    long long totalError = 0, totalSquares = 0;
    for (int i = 0; i < 64; ++i) {
        r.worstPixelMse = fmax(r.worstPixelMse, (double)sumSquares[i] / kBlocks);
        // The absolute value is taken per position, so a position that is biased downwards counts
        // as much as one biased upwards.
        r.worstPixelMean = fmax(r.worstPixelMean, fabs((double)sumError[i] / kBlocks));
        totalError += sumError[i];
        totalSquares += sumSquares[i];
    }
    r.overallMse = (double)totalSquares / (64.0 * kBlocks);
    // Here the signs are kept until after the summing, so opposite biases at different positions
    // cancel; the per-position maximum above is what catches those.
    r.overallMean = fabs((double)totalError / (64.0 * kBlocks));
    // An all-zero block must stay all zero, whatever rounding terms the kernel adds on the way.
    memset(block, 0, 128);
    Transform(f, block);
    for (int i = 0; i < 64; ++i)
        r.zeroStaysZero = r.zeroStaysZero && block[i] == 0;
    return r;
}

class IdctFamilyTest : public ::testing::TestWithParam<IdctFamily> {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no kernel executes
        // instructions the processor lacks.
        if (!Supports(GetParam().needs))
            GTEST_SKIP() << "processor lacks " << GetParam().name;
    }
};

// The name becomes the suffix of the test's name, so it must be unique among the families and
// contain nothing but letters, digits and underscores.
std::string FamilyName(const ::testing::TestParamInfo<IdctFamily>& info)
{
    return info.param.name;
}

TEST_P(IdctFamilyTest, MeetsIeee1180)
{
    struct Range {
        int low, high;
    };
    // The first number is the magnitude of the lower bound, so {5, 5} means -5..5. With sign -1
    // the first range turns into -255..256.
    for (const Range range : {Range{256, 255}, Range{5, 5}, Range{300, 300}}) {
        for (const int sign : {1, -1}) {
            SCOPED_TRACE(testing::Message() << "range -" << range.low << ".." << range.high << " sign " << sign);
            const Ieee1180Result r = RunIeee1180(GetParam(), range.low, range.high, sign);
            EXPECT_LE(r.peakError, 1);
            // Once the peak error is at most 1, the mean square is the share of samples that are
            // off by one: 0.06 allows 600 of the 10000 blocks at one position, and 0.02 allows
            // 12800 of all 640000 samples.
            EXPECT_LE(r.worstPixelMse, 0.06);
            EXPECT_LE(r.overallMse, 0.02);
            EXPECT_LE(r.worstPixelMean, 0.015);
            EXPECT_LE(r.overallMean, 0.0015);
            EXPECT_TRUE(r.zeroStaysZero);
        }
    }
}

// ---- the SIMD families against their models ------------------------------

// Blocks of every kind the decoder can hand over: typical, sparse, full
// 16-bit range and saturating extremes.
std::vector<std::vector<int16_t>> TestBlocks()
{
    std::vector<std::vector<int16_t>> blocks;
    // The seed is fixed, so each call returns the same 1605 blocks in the same order and a block
    // index from a failure message can be found again.
    TestRandom random(1180);
    auto add = [&](auto value) {
        std::vector<int16_t> b(64);
        for (int i = 0; i < 64; ++i)
            b[i] = (int16_t)value(i);
        blocks.push_back(b);
    };
    for (int n = 0; n < 400; ++n)
        add([&](int) { return random.Between(-256, 255); });
    for (int n = 0; n < 400; ++n)
        add([&](int) { return random.Between(-32768, 32767); });
    // Positions may repeat and a drawn value may be 0, so a sparse block has at most six nonzero
    // coefficients and may have fewer.
    for (int n = 0; n < 400; ++n) {
        std::vector<int16_t> b(64, 0);
        for (int k = random.Between(1, 6); k; --k)
            b[random.Between(0, 63)] = (int16_t)random.Between(-2048, 2047);
        blocks.push_back(b);
    }
    const int16_t extremes[] = {-32768, 32767, 0, -1, 1, 2047, -2048};
    for (int n = 0; n < 400; ++n)
        add([&](int) { return extremes[random.Between(0, 6)]; });
    add([](int) { return 32767; });
    add([](int) { return -32768; });
    // Odd columns get 32767 and even ones -32768, the same in every row, which makes vertical
    // stripes; the next pattern also flips from row to row and makes a checkerboard.
    add([](int i) { return (i & 1) ? 32767 : -32768; });
    add([](int i) { return ((i >> 3) + i) & 1 ? -32768 : 32767; });
    add([](int) { return 0; });
    return blocks;
}

// The SIMD families, which have a scalar model of their arithmetic.
class IdctSimdFamilyTest : public IdctFamilyTest {};

// Leaves out the families whose model is null, because the test below calls the model without
// checking it.
std::vector<IdctFamily> SimdFamilies()
{
    std::vector<IdctFamily> simd;
    for (const IdctFamily& f : IdctFamilies())
        if (f.model)
            simd.push_back(f);
    return simd;
}

TEST_P(IdctSimdFamilyTest, KernelsEqualTheirModelBitForBit)
{
    const IdctFamily& f = GetParam();
    AlignedBuffer blockBuffer(128);
    int16_t* block = blockBuffer.int16();
    TestRandom random(7);
    int index = 0;
    for (const auto& natural : TestBlocks()) {
        SCOPED_TRACE(testing::Message() << "block " << index++);
        int16_t expected[64];
        // The model reads and writes natural order, so its input is the unpermuted block and its
        // output compares directly with the kernel's.
        f.model(natural.data(), expected);

        ToLayout(f.layout, natural.data(), block);
        Transform(f, block);
        ASSERT_EQ(0, memcmp(block, expected, sizeof expected));

        // With a stride of 13 and a start at column 3, each row has three bytes to the left of the
        // block and two to the right. They hold random values and the whole array is compared, so
        // a write outside the 8x8 area fails the test. The rows also start at odd and even
        // addresses alike.
        uint8_t dest[8 * 13], want[8 * 13];
        for (auto& b : dest)
            b = random.Byte();
        memcpy(want, dest, sizeof dest);
        // The transform has overwritten the block, so the coefficients are laid out again before
        // each kernel call.
        ToLayout(f.layout, natural.data(), block);
        f.copy(block, dest + 3, 13);
        ClearMmxState();
        ModelCopy(expected, want + 3, 13);
        ASSERT_EQ(0, memcmp(dest, want, sizeof dest)) << "copy";
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(0, block[i]) << "copy leaves the block cleared";

        ToLayout(f.layout, natural.data(), block);
        // A `last` of 0 keeps the kernels that have a DC shortcut on the full transform. The
        // destination still holds the copied picture, so the add starts from those bytes, and
        // `want` carries the same state.
        f.add(0, block, dest + 3, 13);
        ClearMmxState();
        ModelAdd(expected, want + 3, 13);
        ASSERT_EQ(0, memcmp(dest, want, sizeof dest)) << "add";
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(0, block[i]) << "add leaves the block cleared";
    }
}

// Every family writes its own transform, clamped, and clears the block; a
// negative stride walks upwards.
TEST_P(IdctFamilyTest, CopyAndAddClampTheirTransformAndClearTheBlock)
{
    // The reference is the family's own transform rather than a model, so the families without a
    // model are covered as well.
    const IdctFamily& f = GetParam();
    AlignedBuffer blockBuffer(128);
    int16_t* block = blockBuffer.int16();
    TestRandom random(99);
    for (const auto& natural : TestBlocks()) {
        int16_t y[64];
        ToLayout(f.layout, natural.data(), block);
        Transform(f, block);
        memcpy(y, block, sizeof y);

        uint8_t dest[8 * 16], want[8 * 16];
        for (auto& b : dest)
            b = random.Byte();
        memcpy(want, dest, sizeof dest);
        ToLayout(f.layout, natural.data(), block);
        // Row 0 lands at bytes 116 to 123 and, 16 bytes lower each time, row 7 at bytes 4 to 11,
        // so all rows stay inside the 128 bytes.
        f.copy(block, dest + 7 * 16 + 4, -16);
        ClearMmxState();
        ModelCopy(y, want + 7 * 16 + 4, -16);
        ASSERT_EQ(0, memcmp(dest, want, sizeof dest));
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(0, block[i]);
        // The accurate family has a null add kernel and is done after the copy.
        if (!f.add)
            continue;
        ToLayout(f.layout, natural.data(), block);
        // The destination starts one byte into the array, so the add kernels must cope with
        // unaligned rows; `want` follows from the copied picture.
        f.add(1, block, dest + 1, 16);
        ClearMmxState();
        ModelAdd(y, want + 1, 16);
        ASSERT_EQ(0, memcmp(dest, want, sizeof dest));
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(0, block[i]);
    }
}

// A block with only a DC value d, d & 7 != 4, becomes (d + 4) >> 3
// everywhere in every family.
TEST_P(IdctFamilyTest, DcOnlyBlockIsFlat)
{
    const IdctFamily& f = GetParam();
    AlignedBuffer blockBuffer(128);
    int16_t* block = blockBuffer.int16();
    for (int d = -2048; d <= 2047; ++d) {
        // Here d / 8 lies exactly halfway between two integers, 12 / 8 = 1.5 for instance, and no
        // common result is claimed. Other values are fixed: 13 gives 17 >> 3 = 2 and -5 gives -1
        // >> 3 = -1.
        if ((d & 7) == 4)
            continue;
        memset(block, 0, 128);
        block[0] = (int16_t)d;
        Transform(f, block);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ((d + 4) >> 3, block[i]) << "d " << d << " sample " << i;
    }
}

// A test belongs to the fixture it names: those on IdctFamilyTest run for all five families, the
// bit-exact one for the three that have a model. Deriving the fixture shares SetUp but does not
// repeat the base tests.
INSTANTIATE_TEST_SUITE_P(Families, IdctFamilyTest, ::testing::ValuesIn(IdctFamilies()), FamilyName);
INSTANTIATE_TEST_SUITE_P(Families, IdctSimdFamilyTest, ::testing::ValuesIn(SimdFamilies()), FamilyName);

TEST(IdctKernels, MmxAndMmxExtGiveIdenticalBytes)
{
    if (!Supports(CpuMmx | CpuMmxExt))
        GTEST_SKIP();
    AlignedBuffer a(128), b(128);
    TestRandom random(5);
    for (const auto& natural : TestBlocks()) {
        // Both destinations start from the same random bytes. Each kernel needs its own block,
        // since a kernel clears the block it has used.
        uint8_t destA[64], destB[64];
        for (int i = 0; i < 64; ++i)
            destA[i] = destB[i] = random.Byte();
        ToLayout(IdctLayoutMmx, natural.data(), a.int16());
        ToLayout(IdctLayoutMmx, natural.data(), b.int16());
        IdctAddMmx(0, a.int16(), destA, 8);
        IdctAddMmxExt(0, b.int16(), destB, 8);
        ClearMmxState();
        ASSERT_EQ(0, memcmp(destA, destB, 64));
        ToLayout(IdctLayoutMmx, natural.data(), a.int16());
        ToLayout(IdctLayoutMmx, natural.data(), b.int16());
        IdctCopyMmx(a.int16(), destA, 8);
        IdctCopyMmxExt(b.int16(), destB, 8);
        ClearMmxState();
        ASSERT_EQ(0, memcmp(destA, destB, 64));
    }
}

// ---- the DC shortcut ------------------------------------------------------

struct DcCase {
    // A raw coefficient at index 0, which is the DC position in every layout.
    int16_t dc;
    int32_t last;
    uint8_t dest;
    bool shortcut;     // the kernel adds (dc + 4) >> 3 and clears 0 and 63 only
    // Not read when `shortcut` is false; the expected bytes then come from a second call with
    // `last` 0.
    uint8_t expected;  // every destination byte, when the shortcut applies
};

TEST(IdctKernels, DcShortcutOfThePlainAndMmxAddKernels)
{
    // The large values also test the width of the sum: 32767 + 4 = 32771 and 32771 >> 3 = 4096,
    // which clamps to 255, while a sum that wrapped at 16 bits would be negative and clamp to 0.
    const DcCase cases[] = {
        {13, 129, 100, true, 102},                                // 13 & 7 = 5
        {12, 129, 100, false, 0},                                 // 12 & 7 = 4: full transform
        {-5, 129, 100, true, 99},                                 // (-5 + 4) >> 3 = -1
        {-5, 129, 0, true, 0},                                    // clamps at 0
        {4000, 129, 10, true, 255},                               // clamps at 255
        {-4000, 129, 200, true, 0},  {13, 128, 100, false, 0},    // any other `last` transforms in full
        {13, 0, 100, false, 0},      {-32768, 129, 50, true, 0},  // -32768 & 7 = 0
        {32767, 129, 50, true, 255},
    };
    AlignedBuffer blockBuffer(128), fullBuffer(128);
    int16_t* block = blockBuffer.int16();
    for (const IdctFamily& f : IdctFamilies()) {
        if (!f.dcShortcut || !Supports(f.needs))
            continue;
        for (const DcCase& c : cases) {
            SCOPED_TRACE(testing::Message() << f.name << " dc " << c.dc << " last " << c.last);
            memset(block, 0, 128);
            block[0] = c.dc;
            // A nonzero last coefficient makes its clearing visible. It adds nothing to the
            // expected bytes: dc 13 on 100 gives 100 + 2 = 102 with or without it.
            block[63] = 7;
            // A coefficient the caller promised to be 0: the shortcut neither reads
            // nor clears it.
            block[1] = 5;
            uint8_t dest[64];
            memset(dest, c.dest, sizeof dest);
            f.add(c.last, block, dest, 8);
            ClearMmxState();
            if (c.shortcut) {
                for (int i = 0; i < 64; ++i)
                    ASSERT_EQ(c.expected, dest[i]);
                EXPECT_EQ(0, block[0]);
                EXPECT_EQ(0, block[63]);
                EXPECT_EQ(5, block[1]);
            } else {
                // The same coefficients go through the same kernel with `last` 0, so equal bytes
                // show that the case took the full transform, with the values at 1 and 63
                // included.
                int16_t* full = fullBuffer.int16();
                memset(full, 0, 128);
                full[0] = c.dc;
                full[63] = 7;
                full[1] = 5;
                uint8_t want[64];
                memset(want, c.dest, sizeof want);
                f.add(0, full, want, 8);
                ClearMmxState();
                EXPECT_EQ(0, memcmp(dest, want, 64));
                for (int i = 0; i < 64; ++i)
                    ASSERT_EQ(0, block[i]);
            }
        }
    }
}

TEST(IdctKernels, Sse2AddIgnoresLastAndTransformsInFull)
{
    if (!Supports(CpuSse2))
        GTEST_SKIP();
    AlignedBuffer a(128), b(128);
    // 129 is the value that triggers the shortcut in the plain and MMX add kernels; here it must
    // change nothing.
    for (int32_t last : {129, 0, 64}) {
        memset(a.int16(), 0, 128);
        memset(b.int16(), 0, 128);
        a.int16()[0] = b.int16()[0] = 13;
        a.int16()[1] = b.int16()[1] = 40;
        uint8_t destA[64], destB[64];
        memset(destA, 100, 64);
        memset(destB, 100, 64);
        IdctAddSse2(last, a.int16(), destA, 8);
        IdctAddSse2(1, b.int16(), destB, 8);
        EXPECT_EQ(0, memcmp(destA, destB, 64));
        // Coefficient 1 varies along the row: the exact transform adds about 8.6 at the left end
        // and -5.3 at the right. If it were dropped, the row would be flat and both bytes equal.
        EXPECT_NE(destA[0], destA[7]) << "the AC coefficient counts";
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(0, a.int16()[i]);
    }
}

// The SSE2 kernels' flat-block shortcut gives the full transform's bytes
// for every DC value, saturation included, and clears the block.
TEST(IdctKernels, Sse2DcOnlyBlocksEqualTheFullTransform)
{
    if (!Supports(CpuSse2))
        GTEST_SKIP();
    AlignedBuffer blockBuffer(128), modelBuffer(128);
    int16_t* block = blockBuffer.int16();
    int16_t* model = modelBuffer.int16();
    TestRandom random(11);
    // The counter is an int, since an int16_t could not pass 32767 to end the loop.
    for (int d = -32768; d <= 32767; ++d) {
        memset(model, 0, 128);
        model[0] = (int16_t)d;
        // The reference is the SSE2 transform itself, which KernelsEqualTheirModelBitForBit ties
        // to the scalar model; the clamping is done here in plain code.
        IdctTransformSse2(model);
        uint8_t dest[64], want[64];
        for (int i = 0; i < 64; ++i) {
            dest[i] = random.Byte();
            const int sum = dest[i] + model[i];
            want[i] = (uint8_t)(sum < 0 ? 0 : sum > 255 ? 255 : sum);
        }
        memset(block, 0, 128);
        block[0] = (int16_t)d;
        IdctAddSse2(IdctLastDcOnly, block, dest, 8);
        ASSERT_EQ(0, memcmp(dest, want, 64)) << "add, dc " << d;
        ASSERT_EQ(0, block[0]);
        // A copy replaces the destination, so the expectation now comes from the transform alone.
        for (int i = 0; i < 64; ++i)
            want[i] = (uint8_t)(model[i] < 0 ? 0 : model[i] > 255 ? 255 : model[i]);
        // Only the DC value is set again: the other 63 coefficients were zero before the add, and
        // the copy relies on their still being zero.
        block[0] = (int16_t)d;
        IdctCopySse2(block, dest, 8);
        ASSERT_EQ(0, memcmp(dest, want, 64)) << "copy, dc " << d;
        ASSERT_EQ(0, block[0]);
    }
}

// ---- layouts and scan tables ---------------------------------------------

TEST(IdctKernels, LayoutsPutEvenFrequenciesFirst)
{
    // Frequency c goes to slot p[c], so 0, 2, 4, 6 fill slots 0 to 3 and the odd ones slots 4 to
    // 7. The MMX layout permutes columns only, the plain one rows too: natural 10 (row 1, column
    // 2) goes to 9 and to 33.
    const int p[8] = {0, 4, 1, 5, 2, 6, 3, 7};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(8 * r + c, IdctPosition(IdctLayoutNatural, 8 * r + c));
            EXPECT_EQ(8 * r + p[c], IdctPosition(IdctLayoutMmx, 8 * r + c));
            EXPECT_EQ(8 * p[r] + p[c], IdctPosition(IdctLayoutPlain, 8 * r + c));
        }
    uint8_t table[64];
    // IdctPermuteScan rewrites the table it is given, so it works on a copy and the natural table
    // stays intact.
    memcpy(table, ZigzagScanNatural, 64);
    IdctPermuteScan(table, IdctLayoutPlain);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(IdctPosition(IdctLayoutPlain, ZigzagScanNatural[i]), table[i]);
}

TEST(IdctKernels, ScanTablesArePermutations)
{
    for (const uint8_t* table : {ZigzagScanNatural, AlternateScanNatural}) {
        bool seen[64] = {};
        for (int i = 0; i < 64; ++i) {
            // Must stop the test at once, because the entry is used as an index into `seen` next.
            // With 64 entries below 64 and no repeats, every position occurs exactly once.
            ASSERT_LT(table[i], 64);
            EXPECT_FALSE(seen[table[i]]);
            seen[table[i]] = true;
        }
    }
    // A few well-known entries: zigzag goes right then down-left; the
    // alternate scan goes down the first column first.
    EXPECT_EQ(1, ZigzagScanNatural[1]);
    EXPECT_EQ(8, ZigzagScanNatural[2]);
    EXPECT_EQ(16, ZigzagScanNatural[3]);
    EXPECT_EQ(8, AlternateScanNatural[1]);
    EXPECT_EQ(24, AlternateScanNatural[3]);
    EXPECT_EQ(63, ZigzagScanNatural[63]);
    EXPECT_EQ(63, AlternateScanNatural[63]);
}

}  // namespace
