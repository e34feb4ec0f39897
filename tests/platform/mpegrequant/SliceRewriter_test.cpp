// Slices written bit by bit through the rewriter at twice their quantiser
// scale: MPEG-1 escapes in their 8- and 16-bit forms, MPEG-2 12-bit escapes
// at the ends of their range, intra blocks of table one, the dead zone of
// non-intra blocks, the level a coded block keeps, concealment vectors and
// field prediction in frame pictures; at the same scale a slice comes out
// bit for bit.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "SliceRewriter.h"
#include "TestBitWriter.h"

namespace {

using mpegrequant::SliceContext;

struct Case {
    const char* name;
    bool mpeg1;
    int codingType;
    bool intraVlcFormat;
    const char* in;        // slice bits after the start code
    const char* expected;  // the same at the doubled scale
    bool concealment = false;
    int pictureStructure = 3;
    bool framePredFrameDct = true;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Blocks 1 to 5 of an intra macroblock with nothing but a DC of size 0.
#define EMPTY_INTRA_BLOCKS "100 10  100 10  100 10  00 10  00 10"
#define EMPTY_INTRA_BLOCKS_ONE "100 0110  100 0110  100 0110  00 0110  00 0110"

const Case kCases[] = {
    // quantiser 4, no extra bits; address 1, intra; DC size 0, then the
    // block's codes and end of block.
    {"Mpeg1EscapeOf16BitsHalvesTo8Bits", true, 1, false,
     "00100 0  1 1  100 000001 000000 00000000 11001000  0101 0  10 " EMPTY_INTRA_BLOCKS,
     "01000 0  1 1  100 000001 000000 01100100  10 " EMPTY_INTRA_BLOCKS},
    {"Mpeg1NegativeEscapeOf16BitsHalvesTo8Bits", true, 1, false,
     "00100 0  1 1  100 000001 000011 10000000 00000001  10 " EMPTY_INTRA_BLOCKS,  // run 3, level -255
     "01000 0  1 1  100 000001 000011 10000001  10 " EMPTY_INTRA_BLOCKS},          // -127
    {"Mpeg2EscapeAtTheEndsOfItsRange", false, 1, false,
     "00100 0  1 1  100 000001 000000 011111010000  000001 000001 100000000001  10 " EMPTY_INTRA_BLOCKS,
     "01000 0  1 1  100 000001 000000 001111101000  000001 000001 110000000001  10 " EMPTY_INTRA_BLOCKS},
    // Intra VLC format: table one, whose (0, 5) is "1110 1", (0, 2) "110"
    // and end of block "0110"; 5 halves to 2 (ties go down), -1 to 0.
    {"IntraTableOne", false, 1, true, "00100 0  1 1  100 11101 0  10 1  0110 " EMPTY_INTRA_BLOCKS_ONE,
     "01000 0  1 1  100 110 0  0110 " EMPTY_INTRA_BLOCKS_ONE},
    // P picture, coded pattern 32 (block 0): (0, 3) requantises to the
    // first coefficient's "1s"; (4, 1) falls into the dead zone.
    {"NonIntraDeadZone", false, 2, false, "00100 0  1 01 1010  00101 1  00110 0  10", "01000 0  1 01 1010  11 10"},
    // (0, 1) alone would vanish: the coded block keeps it at 1.
    {"CodedBlockKeepsOneLevel", false, 2, false, "00100 0  1 01 1010  10 10", "01000 0  1 01 1010  10 10"},
    // Concealment vectors of intra macroblocks pass as they came: (0, 1 with
    // its sign) and the marker; in a field picture after a field select.
    {"ConcealmentVectors", false, 1, false,
     "00100 0  1 1  1 01 0  1  100 000001 000000 011111010000  10 " EMPTY_INTRA_BLOCKS,
     "01000 0  1 1  1 01 0  1  100 000001 000000 001111101000  10 " EMPTY_INTRA_BLOCKS, true},
    {"FieldPictureConcealmentVectors", false, 1, false,
     "00100 0  1 1  1 1 1  1  100 000001 000000 011111010000  10 " EMPTY_INTRA_BLOCKS,
     "01000 0  1 1  1 1 1  1  100 000001 000000 001111101000  10 " EMPTY_INTRA_BLOCKS, true, 1},
    // A P frame picture with field prediction and field DCT: motion type
    // "01", dct_type, two vectors each after its field select, the pattern.
    {"FieldPredictionInAFramePicture", false, 2, false, "00100 0  1 1 01 1  0 1 1  1 01 1 1  1010  00101 0  10",
     "01000 0  1 1 01 1  0 1 1  1 01 1 1  1010  10 10", false, 3, false},
};

// The bits as bytes (zeros up to the last byte's end), after the start
// code of slice 1 when asked.
std::vector<uint8_t> Slice(const std::string& bits, bool withStartCode)
{
    mvxtest::BitWriter w;
    if (withStartCode)
        w.Bytes({0, 0, 1, 1});
    w.BitsText(bits.c_str());
    return w.Data();
}

SliceContext ContextOf(const Case& c)
{
    SliceContext ctx;
    ctx.mpeg1 = c.mpeg1;
    ctx.codingType = c.codingType;
    ctx.intraVlcFormat = c.intraVlcFormat;
    ctx.concealmentMotionVectors = c.concealment;
    ctx.pictureStructure = c.pictureStructure;
    ctx.framePredFrameDct = c.framePredFrameDct;
    return ctx;
}

class SliceRewriterCase : public ::testing::TestWithParam<Case> {};

TEST_P(SliceRewriterCase, AtTwiceTheScale)
{
    const Case& c = GetParam();
    const std::vector<uint8_t> in = Slice(c.in, false);
    uint8_t doubled[32], same[32];
    for (int k = 0; k < 32; ++k) {
        doubled[k] = (uint8_t)(2 * k > 31 ? 31 : 2 * k);
        same[k] = (uint8_t)k;
    }
    mpegrequant::SliceRewriter rewriter;
    ASSERT_TRUE(rewriter.Parse(ContextOf(c), 1, in.data(), in.size()));
    std::vector<uint8_t> out;
    rewriter.Write(0, doubled, 63, out);
    EXPECT_EQ(out, Slice(c.expected, true));
    EXPECT_EQ(rewriter.Measure(0, doubled, 63), out.size());
    out.clear();
    rewriter.Write(0, same, 63, out);
    EXPECT_EQ(out, Slice(c.in, true));
}

INSTANTIATE_TEST_SUITE_P(Slices, SliceRewriterCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(SliceRewriter, RefusesWhatDoesNotParse)
{
    std::string pastTheBlock = "00100 0  1 1  100 ";
    for (int k = 0; k < 64; ++k)
        pastTheBlock += "11 0 ";  // (0, 1): the 64th lands past the block
    const std::string broken[] = {
        "00000 0  1 1",                                                          // quantiser code 0
        "00100 0  1 1  100 000001 000000 000000000000  10 " EMPTY_INTRA_BLOCKS,  // MPEG-2 escape of level 0
        pastTheBlock,
        "00100 0  1 1  100 10 " EMPTY_INTRA_BLOCKS " 1",  // a macroblock address, then nothing valid
    };
    SliceContext mpeg2;
    for (const std::string& bits : broken) {
        const std::vector<uint8_t> in = Slice(bits, false);
        mpegrequant::SliceRewriter rewriter;
        EXPECT_FALSE(rewriter.Parse(mpeg2, 1, in.data(), in.size())) << bits;
        EXPECT_EQ(rewriter.SliceCount(), 0);
    }
}

}  // namespace
