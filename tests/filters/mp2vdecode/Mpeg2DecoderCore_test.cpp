// The engine's state machine and header tables on small built streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EngineDriver.h"
#include "StreamBuilder.h"
#include "TestRegistry.h"

namespace {

// One picture as the display callback saw it, cut down to what the tests compare. Each picture is
// built with a luma of its own, so a single sample is enough to tell which one was shown.
struct Shown {
    char type;
    int luma;  // the first sample
    uint32_t width, height;
};

// What Decode brings back from one run. Everything is copied, since the driver and its engine are
// gone by the time a test looks at it.
struct DecodeRun {
    std::vector<Shown> shown;
    EngineRunCounts counts;
    std::vector<SequenceInfo> sequences;  // at each StateSequence / StateSequenceRepeated
};

// Runs the stream through a fresh driver, so no state carries over between calls. The window goes
// to the driver as its option, and prepare, if given, gets the engine before the first byte of
// input.
DecodeRun Decode(const std::vector<uint8_t>& stream, size_t window = 0,
                 std::function<void(Mpeg2DecoderCore&)> prepare = nullptr)
{
    EngineDriverOptions options;
    options.window = window;
    EngineDriver driver(options);
    if (prepare)
        prepare(driver.engine());
    DecodeRun run;
    // Both callbacks capture run by reference and fire only inside driver.Decode below. The
    // sequence record is copied at the moment it is reported, because a repeated header can
    // replace its values later, such as the byte rate.
    driver.onState = [&](DecoderState s, Mpeg2DecoderCore& engine) {
        if ((s == StateSequence || s == StateSequenceRepeated) && engine.Info().sequence)
            run.sequences.push_back(*engine.Info().sequence);
    };
    run.counts = driver.Decode(stream.data(), stream.size(), [&](const DisplayedFrame& f) {
        run.shown.push_back({f.type, f.planes[0][0], f.width, f.height});
    });
    return run;
}

// The picture types in shown order as one string, for example "IBBPBBP", so a wrong order reads
// directly from the failure message.
std::string Types(const DecodeRun& r)
{
    std::string t;
    for (const Shown& s : r.shown)
        t += s.type;
    return t;
}

std::vector<int> Lumas(const DecodeRun& r)
{
    std::vector<int> v;
    for (const Shown& s : r.shown)
        v.push_back(s.luma);
    return v;
}

// How often the engine reported a state during the run, counted over the driver's log.
int Count(const DecodeRun& r, DecoderState s)
{
    return (int)std::count(r.counts.log.begin(), r.counts.log.end(), s);
}

// Type is the coding type of the picture header: 1 is I, 2 is P, 3 is B and 4 is D. The fields not
// set here keep their defaults.
PictureFields Pic(int type, int luma)
{
    PictureFields p;
    p.codingType = type;
    p.luma = luma;
    return p;
}

// I P B B P B B in coded order, shown as I B B P B B P.
std::vector<uint8_t> GopStream(const SequenceFields& s = SequenceFields())
{
    // The lumas rise in steps of ten in display order. Coded as 10, 40, 20, 30, 70, 50, 60 they
    // must come out sorted, so a picture that is lost, doubled or misplaced shows at once.
    StreamBuilder b;
    b.Sequence(s);
    b.Gop();
    b.Picture(Pic(1, 10));
    b.Picture(Pic(2, 40));
    b.Picture(Pic(3, 20));
    b.Picture(Pic(3, 30));
    b.Picture(Pic(2, 70));
    b.Picture(Pic(3, 50));
    b.Picture(Pic(3, 60));
    b.SequenceEnd();
    return b.bytes();
}

}  // namespace

// A coefficient beyond 12 bits is saturated before the inverse transform:
// the largest escape level at the largest linear scale, 2047 x 62 = 126914,
// is taken as 2047 (the left of the block bright, its right dark), not
// wrapped in 16 bits to -4158, which turns the block over.
TEST(Mpeg2DecoderCore, CoefficientsAreSaturatedTo12Bits)
{
    // Both signs are tried, as each has its own limit. With 128 as the mean, a first horizontal
    // coefficient of 2047 adds about 355 in column 0 and takes as much away in column 7, so the
    // samples clip at 255 and 0. The negative level mirrors this.
    for (const int level : {2047, -2047}) {
        StreamBuilder b;
        b.Sequence(SequenceFields());
        b.Gop();
        PictureFields p = Pic(1, 128);
        p.quantiserCode = 31;
        p.firstAcLevel = level;
        b.Picture(p);
        b.SequenceEnd();
        EngineDriver driver{EngineDriverOptions()};
        std::vector<int> left, right;
        // Takes the first and last column of the top left block. Rows are stepped by the stride,
        // which need not equal the width.
        driver.Decode(b.bytes().data(), b.bytes().size(), [&](const DisplayedFrame& f) {
            for (int y = 0; y < 8; ++y) {
                left.push_back(f.planes[0][y * f.strides[0]]);
                right.push_back(f.planes[0][y * f.strides[0] + 7]);
            }
        });
        // Exactly one picture must have been shown. This also guards the indexing in the loop
        // below.
        ASSERT_EQ(left.size(), 8u);
        for (int y = 0; y < 8; ++y) {
            EXPECT_EQ(left[y], level > 0 ? 255 : 0) << level << " row " << y;
            EXPECT_EQ(right[y], level > 0 ? 0 : 255) << level << " row " << y;
        }
    }
}

// The same pictures are run with MPEG-2 and with MPEG-1 headers. B pictures are coded after both
// of their references, so P 40 arrives before 20 and 30 but has to be shown after them.
TEST(Mpeg2DecoderCore, ShowsPicturesInDisplayOrder)
{
    for (bool mpeg2 : {true, false}) {
        SequenceFields s;
        s.mpeg2 = mpeg2;
        const DecodeRun r = Decode(GopStream(s));
        EXPECT_EQ(Types(r), "IBBPBBP") << mpeg2;
        EXPECT_EQ(Lumas(r), (std::vector<int>{10, 20, 30, 40, 50, 60, 70})) << mpeg2;
        EXPECT_EQ(Count(r, StateInvalid), 0);
        EXPECT_EQ(Count(r, StateEnd), 1);
        // Stops here if nothing was shown, since the next lines index the first picture.
        ASSERT_FALSE(r.shown.empty());
        // 64 x 48 is the size a default SequenceFields states: 4 by 3 macroblocks.
        EXPECT_EQ(r.shown[0].width, 64u);
        EXPECT_EQ(r.shown[0].height, 48u);
    }
}

// The result must not depend on how the input is cut. With windows of 1 and 3 bytes no four-byte
// start code arrives in one piece, so the engine has to carry a partly seen code from one buffer
// to the next.
TEST(Mpeg2DecoderCore, AnyWindowSizeGivesTheSamePictures)
{
    const std::vector<uint8_t> stream = GopStream();
    const std::vector<int> whole = Lumas(Decode(stream));
    for (size_t window : {1u, 3u, 7u, 64u, 1000u})
        EXPECT_EQ(Lumas(Decode(stream, window)), whole) << window;
}

// A low-delay stream has no B pictures, so coded order is already display order and the lumas come
// out as they were written.
TEST(Mpeg2DecoderCore, LowDelayShowsEveryPictureAtOnce)
{
    SequenceFields s;
    s.lowDelay = true;
    StreamBuilder b;
    b.Sequence(s);
    b.Gop();
    b.Picture(Pic(1, 10));
    b.Picture(Pic(2, 20));
    b.Picture(Pic(2, 30));
    b.SequenceEnd();
    const DecodeRun r = Decode(b.bytes());
    EXPECT_EQ(Lumas(r), (std::vector<int>{10, 20, 30}));
}

TEST(Mpeg2DecoderCore, FrameRateCodesGiveFramePeriods)
{
    // Frame periods in ticks of a 27 MHz clock, indexed by the header's code. Code 3 is 25 Hz,
    // 27000000 / 25 = 1080000, and code 4 is 30000/1001 Hz, which gives 900900. Code 0 and the
    // codes from 9 up name no rate and give 0.
    const uint32_t expected[16] = {0,      1126125, 1125000, 1080000, 900900, 900000, 540000, 450450,
                                   450000, 0,       0,       0,       0,      0,      0,      0};
    // A sequence header and a GOP header are enough for the record to be reported; no picture is
    // needed.
    for (int code = 0; code < 16; ++code) {
        SequenceFields s;
        s.frameRateCode = code;
        StreamBuilder b;
        b.Sequence(s);
        b.Gop();
        const DecodeRun r = Decode(b.bytes());
        ASSERT_EQ(r.sequences.size(), 1u) << code;
        EXPECT_EQ(r.sequences[0].framePeriod, expected[code]) << code;
    }
    // frame_rate_extension_n 1, d 0 doubles 29.97 Hz.
    SequenceFields s;
    // The extension multiplies the rate by (n + 1) / (d + 1), here 2 / 1, so the period of code 4
    // halves from 900900 to 450450.
    s.frameRateCode = 4;
    s.frameRateN = 1;
    s.frameRateD = 0;
    StreamBuilder b;
    b.Sequence(s);
    b.Gop();
    const DecodeRun r = Decode(b.bytes());
    ASSERT_EQ(r.sequences.size(), 1u);
    EXPECT_EQ(r.sequences[0].framePeriod, 450450u);
}

// MPEG-2 codes from 2 up state the shape of the whole display, so the pixel shape also depends on
// the picture size. MPEG-1 codes state the pixel shape directly. A code without a meaning gives 0
// by 0.
TEST(Mpeg2DecoderCore, AspectCodesGivePixelAspect)
{
    struct Case {
        bool mpeg2;
        int aspect;
        uint32_t x, y;
    } cases[] = {
        {true, 1, 1, 1},    {true, 2, 16, 15},  {true, 3, 64, 45}, {true, 4, 221, 125},
        {true, 5, 0, 0},    {false, 0, 0, 0},   {false, 1, 1, 1},  {false, 3, 64, 45},
        {false, 6, 32, 27}, {false, 8, 16, 15}, {false, 12, 8, 9}, {false, 15, 0, 0},
    };
    for (const Case& c : cases) {
        SequenceFields s;
        s.mpeg2 = c.mpeg2;
        // The size the MPEG-2 rows of the table are worked out for. Code 2 is a 4:3 display: (4 x
        // 576) / (3 x 720) = 16 / 15. Code 3 is 16:9: (16 x 576) / (9 x 720) = 64 / 45.
        s.width = 720;
        s.height = 576;
        s.aspect = c.aspect;
        StreamBuilder b;
        b.Sequence(s);
        b.Gop();
        const DecodeRun r = Decode(b.bytes());
        ASSERT_EQ(r.sequences.size(), 1u);
        EXPECT_EQ(r.sequences[0].pixelWidth, c.x) << c.mpeg2 << " " << c.aspect;
        EXPECT_EQ(r.sequences[0].pixelHeight, c.y) << c.mpeg2 << " " << c.aspect;
    }
}

TEST(Mpeg2DecoderCore, SequenceRecordHoldsTheStatedFields)
{
    // Width and height are no multiples of 16 and the display size differs from both, so the
    // coded, picture and display sizes cannot be mistaken for one another.
    SequenceFields s;
    s.width = 100;
    s.height = 50;
    s.progressive = false;
    // All 18 bits of the header's rate field are set. In MPEG-2 this still counts as a rate.
    s.bitRate = 0x3FFFF;
    s.displayExtension = true;
    s.displayWidth = 90;
    s.displayHeight = 40;
    StreamBuilder b;
    b.Sequence(s);
    b.Gop();
    const DecodeRun r = Decode(b.bytes());
    ASSERT_EQ(r.sequences.size(), 1u);
    const SequenceInfo& q = r.sequences[0];
    // 100 is rounded up to 7 macroblocks, 112 samples. The chroma planes have half the luma size
    // in both directions, 56 by 32.
    EXPECT_EQ(q.width, 112u);
    EXPECT_EQ(q.height, 64u);  // interlaced: a multiple of 32
    EXPECT_EQ(q.chromaWidth, 56u);
    EXPECT_EQ(q.chromaHeight, 32u);
    EXPECT_EQ(q.pictureWidth, 100u);
    EXPECT_EQ(q.pictureHeight, 50u);
    EXPECT_EQ(q.displayWidth, 90u);
    EXPECT_EQ(q.displayHeight, 40u);
    EXPECT_EQ(q.flags, 0xA1u);  // MPEG-2, not progressive
    // The header counts in units of 400 bits per second, which is 50 bytes.
    EXPECT_EQ(q.byteRate, 50u * 0x3FFFF);
    EXPECT_EQ(q.profileLevel, 0x48);
    // MPEG-1's variable-rate marker is no rate.
    s.mpeg2 = false;
    // The display extension belongs to MPEG-2 and has no place in an MPEG-1 stream.
    s.displayExtension = false;
    StreamBuilder m;
    m.Sequence(s);
    m.Gop();
    const DecodeRun r1 = Decode(m.bytes());
    ASSERT_EQ(r1.sequences.size(), 1u);
    EXPECT_EQ(r1.sequences[0].byteRate, 0u);
    EXPECT_EQ(r1.sequences[0].flags, 0xA4u);
}

// A second header that differs only in its bit rate does not start a new sequence. It is reported
// as repeated, the pictures before it are still shown, and the record takes the new rate: 2000 x
// 50 = 100000 bytes per second.
TEST(Mpeg2DecoderCore, RepeatedHeaderWithAnotherBitRateGoesOn)
{
    SequenceFields s;
    StreamBuilder b;
    b.Sequence(s);
    b.Gop();
    b.Picture(Pic(1, 10));
    b.Picture(Pic(2, 20));
    s.bitRate = 2000;
    b.Sequence(s);
    b.Gop();
    b.Picture(Pic(1, 30));
    b.SequenceEnd();
    const DecodeRun r = Decode(b.bytes());
    EXPECT_EQ(Count(r, StateSequence), 1);
    EXPECT_EQ(Count(r, StateSequenceRepeated), 1);
    EXPECT_EQ(Count(r, StateInvalid), 0);
    EXPECT_EQ(Lumas(r), (std::vector<int>{10, 20, 30}));
    ASSERT_EQ(r.sequences.size(), 2u);
    EXPECT_EQ(r.sequences[1].byteRate, 2000u * 50);
}

// The first header with another size only ends the running sequence, so pictures 20 and 30 have no
// sequence to belong to. The second one starts afresh. Picture 10, from before the break, is not
// shown either, which leaves 40 alone.
TEST(Mpeg2DecoderCore, SizeChangeWaitsForTheNextSequenceHeader)
{
    SequenceFields small, large;
    large.width = 96;
    large.height = 64;
    StreamBuilder b;
    b.Sequence(small);
    b.Gop();
    b.Picture(Pic(1, 10));
    b.Sequence(large);  // refused: the current sequence ends
    b.Gop();
    b.Picture(Pic(1, 20));
    b.Picture(Pic(2, 30));
    b.Sequence(large);  // accepted, with new frame stores
    b.Gop();
    b.Picture(Pic(1, 40));
    b.SequenceEnd();
    const DecodeRun r = Decode(b.bytes());
    EXPECT_GE(Count(r, StateInvalid), 1);
    ASSERT_EQ(r.shown.size(), 1u);
    EXPECT_EQ(r.shown[0].luma, 40);
    EXPECT_EQ(r.shown[0].width, 96u);
    EXPECT_EQ(r.shown[0].height, 64u);
}

// A luma of 99 occurs nowhere in the good stream, so it would stand out if the lead were decoded.
TEST(Mpeg2DecoderCore, SkipsEverythingBeforeTheFirstSequenceHeader)
{
    StreamBuilder lead;
    lead.Sequence(SequenceFields());
    lead.Gop();
    lead.Picture(Pic(1, 99));
    // The lead's own sequence header is cut off: pictures and noise come first.
    std::vector<uint8_t> stream(lead.bytes().begin() + 8, lead.bytes().end());
    // The zeros look like the beginning of a start code, but 0x47 follows where the 1 should be.
    stream.insert(stream.end(), {0x12, 0x00, 0x00, 0x00, 0x47, 0xFF});
    const std::vector<uint8_t> rest = GopStream();
    stream.insert(stream.end(), rest.begin(), rest.end());
    const DecodeRun r = Decode(stream);
    EXPECT_EQ(Lumas(r), (std::vector<int>{10, 20, 30, 40, 50, 60, 70}));
    ASSERT_FALSE(r.counts.log.empty());
    // Skipping is silent: the first state in the log is the good header, with no invalid state
    // ahead of it.
    EXPECT_EQ(r.counts.log[0], StateSequence);
}

TEST(Mpeg2DecoderCore, RefusesChromaFormatsOtherThan420)
{
    // Chroma format 2 is 4:2:2 and 3 is 4:4:4.
    for (int chroma : {2, 3}) {
        SequenceFields s;
        s.chromaFormat = chroma;
        StreamBuilder b;
        b.Sequence(s);
        b.Gop();
        b.Picture(Pic(1, 10));
        const std::vector<uint8_t> good = GopStream();
        b.Bytes(good);
        const DecodeRun r = Decode(b.bytes());
        // The refused picture has luma 10, like the first good one. If it were decoded, the list
        // below would begin with 10 twice.
        EXPECT_GE(Count(r, StateInvalid), 1) << chroma;
        // Nothing of the refused sequence is decoded; the next one is.
        EXPECT_EQ(Lumas(r), (std::vector<int>{10, 20, 30, 40, 50, 60, 70})) << chroma;
    }
}

TEST(Mpeg2DecoderCore, RefusedPictureIsLostAndDecodingGoesOn)
{
    // picture_structure 0, and a picture whose first slice is not slice 1.
    for (int damage = 0; damage < 2; ++damage) {
        StreamBuilder b;
        b.Sequence(SequenceFields());
        b.Gop();
        b.Picture(Pic(1, 10));
        PictureFields bad = Pic(2, 20);
        if (damage == 0)
            bad.structure = 0;
        else
            bad.firstSlice = 2;
        b.Picture(bad);
        b.Picture(Pic(2, 30));
        b.SequenceEnd();
        const DecodeRun r = Decode(b.bytes());
        EXPECT_GE(Count(r, StateInvalid), 1) << damage;
        EXPECT_EQ(Lumas(r), (std::vector<int>{10, 30})) << damage;
    }
}

// The padding lies between two pictures, and both must come through whole.
TEST(Mpeg2DecoderCore, PaddingIsReportedOnceAndDecodingGoesOn)
{
    StreamBuilder b;
    b.Sequence(SequenceFields());
    b.Gop();
    b.Picture(Pic(1, 10));
    b.Padding();
    b.Picture(Pic(2, 20));
    b.SequenceEnd();
    const DecodeRun r = Decode(b.bytes());
    EXPECT_EQ(Count(r, StatePadding), 1);
    EXPECT_EQ(Lumas(r), (std::vector<int>{10, 20}));
}

TEST(Mpeg2DecoderCore, DataBeyondTheChunkIsDroppedAndTheNextHeaderStillCounts)
{
    // More bytes without a start code than the chunk holds: once as user data
    // after a GOP header, once as an extra slice of a picture.
    const std::vector<uint8_t> junk(Mpeg2DecoderCore::ChunkCapacity + 1000, 0x5A);
    StreamBuilder b;
    b.Sequence(SequenceFields());
    b.Gop();
    b.Picture(Pic(1, 10));
    b.Picture(Pic(2, 40));
    b.Gop();
    b.Bytes({0, 0, 1, 0xB2});
    b.Bytes(junk);
    b.Picture(Pic(1, 70));
    // Slice 3 is the bottom macroblock row of a 48-line picture. The sample that Lumas compares
    // lies in the top row, which this slice does not touch.
    b.Bytes({0, 0, 1, 0x03});
    b.Bytes(junk);
    b.Picture(Pic(2, 90));
    b.SequenceEnd();
    // Once with the default window and once with the input cut into pieces, so the overrun is also
    // met across several buffers.
    for (size_t window : {0u, 4096u}) {
        const DecodeRun r = Decode(b.bytes(), window);
        EXPECT_GE(Count(r, StateInvalid), 1) << window;
        EXPECT_EQ(Lumas(r), (std::vector<int>{10, 40, 70, 90})) << window;
    }
}

// Picture 20 has a GOP header but no sequence header after the end code, so it is passed over. The
// state count matches the two end codes in the stream.
TEST(Mpeg2DecoderCore, NothingIsDecodedAfterASequenceEndUntilANewHeader)
{
    StreamBuilder b;
    b.Sequence(SequenceFields());
    b.Gop();
    b.Picture(Pic(1, 10));
    b.SequenceEnd();
    b.Gop();
    b.Picture(Pic(1, 20));
    b.Sequence(SequenceFields());
    b.Gop();
    b.Picture(Pic(1, 30));
    b.SequenceEnd();
    const DecodeRun r = Decode(b.bytes());
    EXPECT_EQ(Count(r, StateEnd), 2);
    EXPECT_EQ(Lumas(r), (std::vector<int>{10, 30}));
}

// D pictures exist only in MPEG-1, hence the switch. They are no references and wait for nothing,
// so they are shown in coded order.
TEST(Mpeg2DecoderCore, DPicturesDecodeTheirDcCoefficients)
{
    SequenceFields s;
    s.mpeg2 = false;
    StreamBuilder b;
    b.Sequence(s);
    b.Gop();
    b.Picture(Pic(4, 77));
    b.Picture(Pic(4, 33));
    b.SequenceEnd();
    const DecodeRun r = Decode(b.bytes());
    EXPECT_EQ(Types(r), "DD");
    EXPECT_EQ(Lumas(r), (std::vector<int>{77, 33}));
}

TEST(Mpeg2DecoderCore, SkippedPicturesAreMarkedAndReferencesStillTurn)
{
    std::vector<uint32_t> flags;
    EngineDriverOptions options;
    EngineDriver driver(options);
    // A sequence start decodes all slices again, so the skip is asked for
    // once the sequence is known.
    driver.onState = [&](DecoderState s, Mpeg2DecoderCore& e) {
        // Asks for the skip before the first picture header is reached, so it covers all seven
        // pictures.
        if (s == StateSequence)
            e.SkipPictures(true);
        if (s == StateSlice || s == StateSliceFirstField)
            flags.push_back(e.CurrentPicture()->flags);
    };
    const std::vector<uint8_t> stream = GopStream();
    int frames = 0;
    driver.Decode(stream.data(), stream.size(), [&](const DisplayedFrame&) { ++frames; });
    // Skipped pictures are still handed out. Only their slices are left undecoded, and the order
    // of display goes on as usual.
    EXPECT_EQ(frames, 7);
    ASSERT_FALSE(flags.empty());
    for (uint32_t f : flags)
        EXPECT_TRUE(f & PictureSkipped);
}

// The skip is switched on at the second picture's header and off again at the next request for
// input, while its slices are still arriving. The picture must stay marked as skipped, and the
// third, asked for in full, must decode correctly.
TEST(Mpeg2DecoderCore, DecodingSwitchedOnInsideASkippedPictureWaitsForTheNextPicture)
{
    StreamBuilder b;
    b.Sequence(SequenceFields());
    b.Gop();
    b.Picture(Pic(1, 10));
    b.Picture(Pic(2, 40));
    b.Picture(Pic(2, 70));
    b.SequenceEnd();
    EngineDriverOptions options;
    options.window = 8;  // the input runs out between the slices of a picture
    EngineDriver driver(options);
    int pictures = 0;
    bool skipping = false;
    uint32_t secondFlags = 0;
    driver.onState = [&](DecoderState s, Mpeg2DecoderCore& e) {
        // The count goes up inside the condition, after the state test, so only picture headers
        // are counted.
        if (s == StatePicture && ++pictures == 2) {
            e.SkipPictures(true);
            skipping = true;
        } else if (s == StateBuffer && skipping) {
            e.SkipPictures(false);
            skipping = false;
        } else if (s == StateSlice && pictures == 2) {
            secondFlags = e.CurrentPicture()->flags;
        }
    };
    std::vector<std::vector<uint8_t>> lumas;
    const std::vector<uint8_t>& stream = b.bytes();
    driver.Decode(stream.data(), stream.size(), [&](const DisplayedFrame& f) {
        // The whole luma plane is kept here, not one sample, because a stray slice could land in
        // any row. Copying row by row leaves out the bytes between the width and the stride.
        std::vector<uint8_t> y;
        for (uint32_t row = 0; row < f.height; ++row)
            y.insert(y.end(), f.planes[0] + row * f.strides[0], f.planes[0] + row * f.strides[0] + f.width);
        lumas.push_back(y);
    });
    EXPECT_TRUE(secondFlags & PictureSkipped);
    ASSERT_EQ(lumas.size(), 3u);
    // The rest of the skipped picture must not land in the picture before it.
    auto flat = [](const std::vector<uint8_t>& y, int v) {
        return std::all_of(y.begin(), y.end(), [v](uint8_t s) { return s == v; });
    };
    EXPECT_TRUE(flat(lumas[0], 10));
    EXPECT_TRUE(flat(lumas[2], 70));
}

TEST(Mpeg2DecoderCore, SequenceHeaderOfTheMediaTypeStartsDecodingAtTheFirstPicture)
{
    // The header comes alone (as from a format block); the stream itself
    // begins at a picture.
    StreamBuilder header;
    header.Sequence(SequenceFields());
    StreamBuilder body;
    body.Sequence(SequenceFields());
    // The body is built with a sequence header too. Its size is noted before the first picture, so
    // exactly that much can be cut off the front.
    const size_t headerSize = body.bytes().size();
    body.Picture(Pic(1, 10));
    body.Picture(Pic(2, 20));
    body.SequenceEnd();
    std::vector<uint8_t> pictures(body.bytes().begin() + headerSize, body.bytes().end());

    EngineDriverOptions options;
    options.appendEndCode = false;
    EngineDriver driver(options);
    Mpeg2DecoderCore& e = driver.engine();
    // The header is handed over first, as a begin and end pointer into the builder's bytes, so the
    // builder has to live on while the driver decodes.
    e.SetBuffer(header.bytes().data(), header.bytes().data() + header.bytes().size());
    std::vector<int> lumas;
    driver.Decode(pictures.data(), pictures.size(), [&](const DisplayedFrame& f) { lumas.push_back(f.planes[0][0]); });
    EXPECT_EQ(lumas, (std::vector<int>{10, 20}));
}

TEST(Mpeg2DecoderCore, RegionOfInterestPassesOverRowsOutside)
{
    StreamBuilder b;
    SequenceFields s;
    s.width = 64;
    s.height = 112;  // 7 macroblock rows, one slice each
    b.Sequence(s);
    b.Gop();
    b.Picture(Pic(1, 200));
    b.SequenceEnd();
    // Rows whose top lies in [32, 80) are decoded; the rest keep the black
    // the frame store starts with.
    struct Case {
        int32_t rect[4];
        std::vector<int> rows;  // luma of each macroblock row
    } cases[] = {
        {{0, 0, 0, 0}, {200, 200, 200, 200, 200, 200, 200}},
        {{0, 37, 100, 80}, {16, 16, 200, 200, 200, 16, 16}},
        {{16, 0, 64, 112}, {16, 16, 16, 16, 16, 16, 16}},  // every slice begins left of it
        {{0, 0, 10000, 10000}, {200, 200, 200, 200, 200, 200, 200}},
    };
    // A rectangle of four zeros means no region, so all seven rows are decoded. One larger than
    // the picture gives the same result by being cut to it.
    for (const Case& c : cases) {
        EngineDriverOptions options;
        options.roi = true;
        memcpy(options.roiRect, c.rect, sizeof(c.rect));
        EngineDriver driver(options);
        std::vector<int> rows;
        driver.Decode(b.bytes().data(), b.bytes().size(), [&](const DisplayedFrame& f) {
            // Takes one sample from the top line of each macroblock row. Column 40 lies between
            // the left and right edges of all the non-empty rectangles, so a black value there is
            // due to the row or slice being passed over, not to the column.
            for (int row = 0; row < 7; ++row)
                rows.push_back(f.planes[0][row * 16 * f.strides[0] + 40]);
        });
        EXPECT_EQ(rows, c.rows) << c.rect[0] << " " << c.rect[1];
    }
}

TEST(Mpeg2DecoderCore, RegionEdgesAreRoundedAndClampedToTheSequence)
{
    Mpeg2DecoderCore engine;
    engine.ApplyRoi(5, 37, 100, 80);
    // A reference, so each later call to the engine shows through it.
    const SliceRegion& r = engine.MainDecoder().region;
    EXPECT_TRUE(r.on);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 32);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.bottom, 80);
    engine.ApplyRoi(-3, -9, -1, -1);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 0);
    // Four zeros switch the region off, while the negative edges above were merely raised to 0.
    engine.ApplyRoi(0, 0, 0, 0);
    EXPECT_FALSE(r.on);

    // Rows: the enclosing rectangle; no rows at all leaves a right edge of 0.
    const int32_t lefts[3] = {40, 20, 0}, rights[3] = {64, 50, -4};
    // The top goes down from 19 to 16, and the left edges 40 and 20 to 32 and 16. The rectangle
    // takes the smallest left, 0, and the largest right, 64. The right edge of -4 is raised to 0.
    engine.ApplyRoiRows(19, 60, 0, lefts, rights, 3);
    EXPECT_TRUE(r.on);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 64);
    EXPECT_EQ(r.top, 16);
    EXPECT_EQ(r.bottom, 60);
    EXPECT_EQ(r.rowCount, 3);
    EXPECT_EQ(r.rowLeft[0], 32);
    EXPECT_EQ(r.rowRight[2], 0);
    // A height without rows is a region that is on and covers nothing. That differs from the
    // all-zero call below, which turns it off.
    engine.ApplyRoiRows(16, 32, 0, nullptr, nullptr, 0);
    EXPECT_TRUE(r.on);
    EXPECT_EQ(r.right, 0);
    engine.ApplyRoiRows(0, 0, 0, nullptr, nullptr, 0);
    EXPECT_FALSE(r.on);

    // A region beyond the picture is cut to it when the sequence is finished.
    StreamBuilder b;
    b.Sequence(SequenceFields());
    b.Gop();
    Mpeg2DecoderCore e2;
    // Set before the size of any sequence is known, so the edges can only be cut once the header
    // has been read.
    e2.ApplyRoi(0, 0, 5000, 5000);
    e2.SetBuffer(b.bytes().data(), b.bytes().data() + b.bytes().size());
    while (e2.Parse() != StateBuffer) {
    }
    EXPECT_EQ(e2.MainDecoder().region.right, 64);
    EXPECT_EQ(e2.MainDecoder().region.bottom, 48);
}

// Parallel decoding needs the switch and at least two threads; otherwise threads and steps both
// fall back to 1. Steps below 1 become 1. There is one worker fewer than threads, but 8 threads
// still give only 3, while ThreadCount keeps the 8.
TEST(Mpeg2DecoderCore, ParallelSettingsAndWorkerCounts)
{
    struct Case {
        bool enabled;
        int threads, steps;
        bool on;
        int threadsSet, stepsSet, workers;
    } cases[] = {
        {false, 4, 8, false, 1, 1, 0}, {true, 1, 8, false, 1, 1, 0}, {true, 0, 8, false, 1, 1, 0},
        {true, 2, 8, true, 2, 8, 1},   {true, 3, 0, true, 3, 1, 2},  {true, 4, -5, true, 4, 1, 3},
        {true, 8, 2, true, 8, 2, 3},
    };
    for (const Case& c : cases) {
        Mpeg2DecoderCore engine;
        EXPECT_EQ(engine.setup_par_params(c.enabled, c.threads, c.steps), 0);
        EXPECT_EQ(engine.ParallelEnabled(), c.on);
        EXPECT_EQ(engine.ThreadCount(), c.threadsSet);
        EXPECT_EQ(engine.StepCount(), c.stepsSet);
        EXPECT_EQ(engine.CreateWorkers(), c.workers) << c.threads;
        EXPECT_EQ(engine.Cleanup(), 0);
        EXPECT_EQ(engine.Cleanup(), 0);  // nothing left to end
    }
}

TEST(Mpeg2DecoderCore, WorkersAndRegionWriteTheirTraceLines)
{
    {
        TraceCapture trace(6);
        {
            // The inner block destroys the driver before the lines are counted, because the
            // engine's second cleanup runs only then. The capture has to outlive it.
            EngineDriverOptions options;
            options.parallel = true;
            options.threads = 4;
            options.steps = 2;
            EngineDriver driver(options);
            const std::vector<uint8_t> stream = GopStream();
            driver.Decode(stream.data(), stream.size(), [](const DisplayedFrame&) {});
        }
        // Lines that may recur during a run are checked with a lower bound, and those of starting
        // and ending the workers with exact counts. Four threads make three workers.
        EXPECT_GE(trace.Count("setup_par_params: 1 / 4 / 2"), 1);
        EXPECT_EQ(trace.Count("CreateWorkers 3"), 1);
        EXPECT_EQ(trace.Count("DecodeWorker Start"), 3);
        EXPECT_GE(trace.Count("StartWorkers 3"), 1);
        EXPECT_GE(trace.Count("WaitDoneWorkers 3"), 1);
        EXPECT_EQ(trace.Count("DecodeWorker Quit"), 3);
        EXPECT_EQ(trace.Count("Entering Cleanup"), 2);  // the driver's, then the engine's own
        EXPECT_EQ(trace.Count("Cleanup 1 1"), 1);
        EXPECT_EQ(trace.Count("EvCleanup   6"), 3);
        // The first cleanup ends the three workers and the second finds none left.
        EXPECT_EQ(trace.Count("Leaving Cleanup 3"), 1);
        EXPECT_EQ(trace.Count("Leaving Cleanup 0"), 1);
    }
    {
        TraceCapture trace(6);
        Mpeg2DecoderCore engine;
        // The trace line shows the settings after adjustment: with the switch off, 4 and 8 are
        // written as 1 and 1.
        engine.setup_par_params(false, 4, 8);
        EXPECT_EQ(engine.CreateWorkers(), 0);
        engine.ApplyRoi(5, 37, 100, 80);
        // Both edges are multiples of 16 already, so the rounding lines counted below come from
        // the call before.
        engine.ApplyRoi(0, 32, 100, 80);
        EXPECT_EQ(trace.Count("setup_par_params: 0 / 1 / 1"), 1);
        EXPECT_EQ(trace.Count("CreateWorkers 0"), 1);
        EXPECT_EQ(trace.Count("ROI: Rounded left border from 5 to 0 (nearest lower multiple of 16)"), 1);
        EXPECT_EQ(trace.Count("ROI: Rounded top border from 37 to 32 (nearest lower multiple of 16)"), 1);
    }
}
