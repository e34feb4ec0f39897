/*
 * Checks how encoder options are initialised, repaired, loaded from the registry and mapped onto
 * the engine's parameter block. The setters write one process-wide block, so tests that read it
 * back store their own values first. Registry values go under a key made for the running test,
 * which has to exist before the code that reads it is called. Blocks are mostly compared word by
 * word, so a change to a field that should stay alone fails as well as a wrong value.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "EncoderTestKey.h"
#include "M2vOptions.h"
#include "M2vProcessOptions.h"

namespace {

// The whole block as words, for literal comparisons.
std::vector<int32_t> Words(const m2vOptions& o)
{
    std::vector<int32_t> w(M2V_OPTIONS_SIZE / 4);
    memcpy(w.data(), &o, M2V_OPTIONS_SIZE);
    return w;
}

// The expected vector has 52 words, so the comparison also fixes the block size at 208 bytes. An
// index is the byte offset divided by four: ntsc at word 21 lies at byte 84.
TEST(M2vOptions, InitGivesTheDefaultBlockWithTheForcedTvSystem)
{
    for (int tv : {0, 1}) {
        EncoderTestKey key;
        key.SetDword("TVStandard", tv);
        m2vOptions o;
        // A non-zero fill shows up any field that the initialiser leaves unwritten.
        memset(&o, 0x5A, sizeof o);
        EXPECT_EQ(0, qorvInitM2vOptions(&o));
        std::vector<int32_t> expected(52, 0);
        expected[0] = 2;        // version
        expected[1] = 2;        // codec
        expected[3] = 4000000;  // bitrate
        expected[6] = 12;       // N
        expected[7] = 3;        // M
        expected[21] = tv;      // ntsc
        expected[51] = 1;       // frame_rate_adjust
        EXPECT_EQ(expected, Words(o)) << "TVStandard " << tv;
    }
}

// One row: the input fields, the return value, then the fields expected in the process block.
// Result 1 means interlacing was dropped for MPEG-1, 2 that a bad N or M was replaced by N 1 and M
// 0; when both happen, 2 is returned. With ntsc 2 a given rate is kept and only rate 0 comes from
// the system, yet a resize still follows the system: resize_dvd_keep_rate stays at 25000 but
// becomes 704 x 480. A rate of 25 is read as frames per second and stored as 25000.
struct CheckCase {
    const char* name;
    int ntsc, frameRate, bitrate, codec, profile, interlaced, N, M, resize, width, height;
    HRESULT result;
    int wantRate, wantBitrate, wantInterlaced, wantN, wantM, wantWidth, wantHeight;
};

// The system's TV standard is forced to NTSC, so that a rate taken from it
// shows as 29970.
const CheckCase kCheckCases[] = {
    {"fps_given_per_second", 2, 25, 5000000, 2, 0, 0, 12, 3, 0, 720, 576, 0, 25000, 5000000, 0, 12, 3, 720, 576},
    {"rate_0_takes_the_system", 2, 0, 5000000, 2, 0, 0, 12, 3, 0, 720, 576, 0, 29970, 5000000, 0, 12, 3, 720, 576},
    {"pal_forces_25", 0, 29970, 5000000, 2, 0, 0, 12, 3, 0, 720, 576, 0, 25000, 5000000, 0, 12, 3, 720, 576},
    {"ntsc_forces_2997", 1, 25000, 5000000, 2, 0, 0, 12, 3, 0, 720, 576, 0, 29970, 5000000, 0, 12, 3, 720, 576},
    {"bitrate_9999", 2, 25000, 9999, 2, 0, 0, 12, 3, 0, 720, 576, 0, 25000, 4000000, 0, 12, 3, 720, 576},
    {"bitrate_10000_kept", 2, 25000, 10000, 2, 0, 0, 12, 3, 0, 720, 576, 0, 25000, 10000, 0, 12, 3, 720, 576},
    {"vcd_interlaced", 0, 25000, 1150000, 1, 1, 1, 12, 3, 0, 352, 288, 1, 25000, 1150000, 0, 12, 3, 352, 288},
    {"custom_mpeg1_interlaced", 0, 25000, 1150000, 1, 0, 1, 12, 3, 0, 352, 288, 1, 25000, 1150000, 0, 12, 3, 352, 288},
    {"mpeg2_interlaced_kept", 0, 25000, 5000000, 2, 3, 1, 12, 3, 0, 720, 576, 0, 25000, 5000000, 1, 12, 3, 720, 576},
    {"N_0", 0, 25000, 5000000, 2, 0, 0, 0, 3, 0, 720, 576, 2, 25000, 5000000, 0, 1, 0, 720, 576},
    {"M_negative", 0, 25000, 5000000, 2, 0, 0, 12, -1, 0, 720, 576, 2, 25000, 5000000, 0, 1, 0, 720, 576},
    {"gop_wins_over_interlace", 0, 25000, 1150000, 1, 1, 1, 0, 3, 0, 352, 288, 2, 25000, 1150000, 0, 1, 0, 352, 288},
    {"resize_dvd_keep_rate", 2, 25000, 5000000, 2, 3, 0, 12, 3, 1, 720, 576, 0, 25000, 5000000, 0, 12, 3, 704, 480},
    {"resize_vcd_pal", 0, 25000, 1150000, 1, 1, 0, 12, 3, 1, 720, 576, 0, 25000, 1150000, 0, 12, 3, 352, 288},
    {"resize_svcd_ntsc", 1, 25000, 2500000, 2, 2, 0, 12, 3, 1, 720, 576, 0, 29970, 2500000, 0, 12, 3, 480, 480},
    {"resize_other_profile_keeps_size",
     0,
     25000,
     8000000,
     2,
     5,
     0,
     12,
     3,
     1,
     640,
     360,
     0,
     25000,
     8000000,
     0,
     12,
     3,
     640,
     360},
};

class SetOptions2Check : public testing::TestWithParam<CheckCase> {};

// Starts from the default block and overwrites the eleven input fields, so the rest cannot
// influence a row. The repaired values are read from the process block, not from the block passed
// in.
TEST_P(SetOptions2Check, RepairsTheProcessBlock)
{
    const CheckCase& c = GetParam();
    EncoderTestKey key;
    key.SetDword("TVStandard", 1);
    m2vOptions o;
    qorvInitM2vOptions(&o);
    o.ntsc = c.ntsc;
    o.frame_rate = c.frameRate;
    o.bitrate = c.bitrate;
    o.codec = c.codec;
    o.profile = c.profile;
    o.interlaced = c.interlaced;
    o.N = c.N;
    o.M = c.M;
    o.resize = c.resize;
    o.width = c.width;
    o.height = c.height;
    EXPECT_EQ(c.result, M2vSetOptions2(&o));
    const m2vOptions& p = *M2vProcessOptions();
    EXPECT_EQ(c.wantRate, p.frame_rate);
    EXPECT_EQ(c.wantBitrate, p.bitrate);
    EXPECT_EQ(c.wantInterlaced, p.interlaced);
    EXPECT_EQ(c.wantN, p.N);
    EXPECT_EQ(c.wantM, p.M);
    EXPECT_EQ(c.wantWidth, p.width);
    EXPECT_EQ(c.wantHeight, p.height);
}

// The row name becomes part of the test name, and through it of the registry key, so names must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SetOptions2Check, testing::ValuesIn(kCheckCases),
                         [](const testing::TestParamInfo<CheckCase>& i) { return std::string(i.param.name); });

// A version 1 block may replace only its first 176 bytes. The first call therefore stores a
// version 2 block with pulldown 3 and frame_rate_adjust 2, and the old block carries 7 and 0
// there, which must not arrive, while its bitrate must.
TEST(M2vOptions, OldBlockKeepsTheVersion2FieldsAndANullBlockIsRefused)
{
    EncoderTestKey key;
    m2vOptions o;
    qorvInitM2vOptions(&o);
    // No TVStandard is stored in this key, so ntsc is set by hand instead of being left to what
    // the initialiser finds.
    o.ntsc = 0;
    o.pulldown = 3;
    o.frame_rate_adjust = 2;
    ASSERT_EQ(0, M2vSetOptions2(&o));
    m2vOptions old;
    qorvInitM2vOptions(&old);
    old.version = 1;
    old.ntsc = 0;
    old.bitrate = 3000000;
    old.pulldown = 7;  // beyond the 176 bytes of the old form
    old.frame_rate_adjust = 0;
    EXPECT_EQ(0, M2vSetOptions2(&old));
    EXPECT_EQ(3000000, M2vProcessOptions()->bitrate);
    EXPECT_EQ(3, M2vProcessOptions()->pulldown);
    EXPECT_EQ(2, M2vProcessOptions()->frame_rate_adjust);

    // A copy is needed, since the pointer leads to the live block and would compare equal to
    // itself.
    const m2vOptions before = *M2vProcessOptions();
    EXPECT_EQ(E_POINTER, M2vSetOptions2(nullptr));
    EXPECT_EQ(0, memcmp(&before, M2vProcessOptions(), sizeof before));
}

TEST(M2vOptions, SetOptionsStoresItsThirteenValuesInOrder)
{
    EncoderTestKey key;
    // The values are chosen to pass the repair unchanged: ntsc 2 keeps the rate of 30000, where 0
    // or 1 would force 25000 or 29970, and resize 0 keeps 320 x 240.
    EXPECT_EQ(0, M2vSetOptions(1, 16, 2000000, 9, 2, 5, 3, 30000, 0, 320, 240, 0, 2));
    const m2vOptions& p = *M2vProcessOptions();
    // Listed in the order of the arguments, so that a failing index names the argument.
    const int got[13] = {p.codec,      p.profile,    p.bitrate, p.N,      p.M,      p.speed, p.motion_estimation,
                         p.frame_rate, p.interlaced, p.width,   p.height, p.resize, p.ntsc};
    const int want[13] = {1, 16, 2000000, 9, 2, 5, 3, 30000, 0, 320, 240, 0, 2};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(want[i], got[i]) << "argument " << i;
    // And it is checked: MPEG-1 loses interlacing.
    EXPECT_EQ(1, M2vSetOptions(1, 0, 2000000, 9, 2, 5, 3, 25000, 1, 320, 240, 0, 0));
    EXPECT_EQ(0, M2vProcessOptions()->interlaced);
}

TEST(M2vOptions, TrailerIsStoredAndCountsDown)
{
    auto callback = [](uint16_t*, uint16_t*, uint16_t*) __attribute__((stdcall))->int
    {
        return 1;
    };
    EXPECT_EQ(S_OK, M2vSetTrailer(2, callback));
    EXPECT_EQ(2, M2vTrailerCount());
    EXPECT_EQ(static_cast<M2vTrailerCallback>(callback), M2vTrailerSource());
    M2vTrailerTaken();
    M2vTrailerTaken();
    // One call more than the count of 2: it goes 2, 1, 0 and must stay at 0 instead of turning
    // negative.
    M2vTrailerTaken();
    EXPECT_EQ(0, M2vTrailerCount());
}

// --- registry loader -------------------------------------------------------

TEST(M2vLoadOptionsFromRegistry, MissingKeyLeavesTheBlock)
{
    m2vOptions o, before;
    qorvInitM2vOptions(&o);
    before = o;
    EXPECT_EQ(1, m2vLoadOptionsFromRegistry(&o, "SOFTWARE\\MvxTest\\NoSuchKey_m2v", HKEY_CURRENT_USER));
    EXPECT_EQ(0, memcmp(&o, &before, sizeof o));
    // A null block gives the same result, 1, as a missing key.
    EXPECT_EQ(1, m2vLoadOptionsFromRegistry(nullptr, "SOFTWARE", HKEY_CURRENT_USER));
}

// Each row ties a value name to its field by a member pointer, so one table fills both the
// registry and the expected block. Comparing all words then shows that no other field moved.
TEST(M2vLoadOptionsFromRegistry, EachValueReplacesItsField)
{
    EncoderTestKey key;
    const struct {
        const char* name;
        int32_t m2vOptions::*field;
        DWORD value;
    } values[] = {
        {"N", &m2vOptions::N, 18},
        {"M", &m2vOptions::M, 1},
        {"EncodingBitrate", &m2vOptions::bitrate, 7000000},
        {"EncodingSpeed", &m2vOptions::speed, 0x13},
        {"MotionEstimation", &m2vOptions::motion_estimation, 3},
        {"SearchArea", &m2vOptions::search_area, 16},
        {"NTSC", &m2vOptions::ntsc, 1},
        {"Resize", &m2vOptions::resize, 1},
        {"Width", &m2vOptions::width, 704},
        {"Height", &m2vOptions::height, 480},
        {"Interlaced", &m2vOptions::interlaced, 1},
        {"Prefilter", &m2vOptions::prefilter, 1},
        {"FrameRateAdjust", &m2vOptions::frame_rate_adjust, 3},
    };
    for (const auto& v : values)
        key.SetDword(v.name, v.value);
    m2vOptions o;
    qorvInitM2vOptions(&o);
    m2vOptions expected = o;
    for (const auto& v : values)
        expected.*v.field = (int32_t)v.value;
    EXPECT_EQ(0, m2vLoadOptionsFromRegistry(&o, key.Path(), HKEY_CURRENT_USER));
    EXPECT_EQ(Words(expected), Words(o));
}

TEST(M2vLoadOptionsFromRegistry, ProfileOverrideAndValuesOfTheWrongSize)
{
    EncoderTestKey key;
    m2vOptions o;
    qorvInitM2vOptions(&o);
    o.profile = 3;
    key.SetDword("EncodingProfile", 3);
    // Two bytes are not the size of a DWORD, so N keeps its default of 12. The text "5" with its
    // terminator is two bytes as well, and M stays 3.
    const unsigned char two[2] = {7, 0};
    key.Set("N", REG_BINARY, two, sizeof two);
    key.SetText("M", "5");
    EXPECT_EQ(0, m2vLoadOptionsFromRegistry(&o, key.Path(), HKEY_CURRENT_USER));
    EXPECT_EQ(2, o.codec) << "an equal profile changes nothing";
    EXPECT_EQ(12, o.N);
    EXPECT_EQ(3, o.M);
    key.SetDword("EncodingProfile", 2);
    EXPECT_EQ(0, m2vLoadOptionsFromRegistry(&o, key.Path(), HKEY_CURRENT_USER));
    EXPECT_EQ(2, o.profile);
    // A profile that differs from the block's, here 2 after 3, is taken over and resets codec to
    // 0.
    EXPECT_EQ(0, o.codec);
}

// --- mapping onto the engine block ------------------------------------------

int __stdcall FakeGetVideo(m2vEncParams*, int, uint16_t**, uint16_t**, uint16_t**)
{
    return 1;
}
// Like FakeGetVideo, needed only for its address, which the test looks for in the engine block.
int __stdcall FakeWrite(void*, const void*, int size, int count)
{
    return size * count;
}

// The options that vary between cases; the test sets the others to fixed values.
struct EngineCase {
    const char* name;
    int motion, capture, interlaced, chroma422, aspect;
};

class InitVideoEncoderOptionsCase : public testing::TestWithParam<EngineCase> {};

// Builds the whole expected block from a snapshot taken before the call, then changes only the
// offsets the mapping should write. An offset not listed must keep its old value, be it 0, the
// state pointer or buffer_interface.
TEST_P(InitVideoEncoderOptionsCase, WritesExactlyTheMappedFields)
{
    const EngineCase& c = GetParam();
    m2vOptions o;
    qorvInitM2vOptions(&o);
    o.codec = 2;
    o.profile = 3;
    o.bitrate = 6000000;
    o.N = 15;
    o.M = 3;
    o.motion_estimation = c.motion;
    o.vbr = 1;
    o.speed = 0x21;
    o.capture_mode = c.capture;
    o.frame_rate = 25000;
    // Odd sizes show the rounding of the halves expected at 132 and 136: 721 gives 360 and 577
    // gives 288.
    o.width = 721;
    o.height = 577;
    o.interlaced = c.interlaced;
    o.top_field_first = 1;
    o.chroma422 = c.chroma422;
    o.aspect = c.aspect;

    std::vector<uint8_t> block(MPV2_PARAMS_SIZE, 0);
    mpv2SequenceHeader header = {};
    mpv2SequenceExtension extension = {};
    mpv2EngineState state = {};
    // The aspect and chroma format are written through these pointers, so they must be in place
    // before the call.
    state.sequenceHeader = &header;
    state.sequenceExtension = &extension;
    m2vEncParams* e = reinterpret_cast<m2vEncParams*>(block.data());
    e->state = &state;
    e->buffer_interface = 7;  // set later by the caller: left alone
    const std::vector<uint8_t> before = block;
    EXPECT_EQ(0, InitVideoEncoderOptions(FakeGetVideo, FakeWrite, &o, e));

    std::vector<int32_t> want(MPV2_PARAMS_SIZE / 4, 0);
    memcpy(want.data(), before.data(), MPV2_PARAMS_SIZE);
    // Takes a byte offset, which must be a multiple of 4: at(132) is word 33.
    auto at = [&](int offset) -> int32_t& { return want[offset / 4]; };
    at(32) = 2;
    at(36) = 3;
    at(40) = 6000000;
    at(52) = 15;
    at(56) = 3;
    // Offset 68 is set only for motion 0 and offset 76 only for motion 3, so motion 1 leaves both
    // at 0.
    at(68) = c.motion == 0;
    at(72) = c.capture ? 32 : 128;
    at(76) = c.motion == 3;
    at(84) = 1;
    at(88) = 1;
    at(96) = 0x21;
    at(100) = c.capture;
    at(108) = -1;
    at(120) = -1;
    at(124) = 721;
    at(128) = 577;
    at(132) = 360;
    at(136) = 288;
    at(164) = c.interlaced;
    // top_field_first is 1 in every case, but it is expected in the block only when the picture is
    // interlaced.
    if (c.interlaced)
        at(168) = 1;
    at(192) = 25000;
    if (c.chroma422 == 1)
        at(208) = 422;
    // An address fills one 32-bit word of the block, so this comparison relies on 4-byte pointers.
    at(364) = (int32_t)(intptr_t)&FakeGetVideo;
    at(376) = (int32_t)(intptr_t)&FakeWrite;
    std::vector<int32_t> got(MPV2_PARAMS_SIZE / 4);
    memcpy(got.data(), block.data(), MPV2_PARAMS_SIZE);
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(want[i], got[i]) << "offset " << i * 4;
    EXPECT_EQ(c.aspect, header.aspect_ratio_information);
    // In an MPEG-2 sequence extension 2 stands for 4:2:2, the same choice that the block holds as
    // 422.
    EXPECT_EQ(c.chroma422 == 1 ? 2 : 0, extension.chroma_format);
}

// The first two cases take opposite sides of each switch, for example 128 against 32 at offset 72;
// the third covers a motion value between the two special ones.
const EngineCase kEngineCases[] = {
    {"plain", 0, 0, 0, 0, 0},
    {"all_on", 3, 1, 1, 1, 3},
    {"motion_1_no_halfpel", 1, 0, 1, 0, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, InitVideoEncoderOptionsCase, testing::ValuesIn(kEngineCases),
                         [](const testing::TestParamInfo<EngineCase>& i) { return std::string(i.param.name); });

}  // namespace
