// The settings of both encoders: option block defaults and level presets,
// the descriptor rows, and what reaches the encoder's parameter set.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <H264EncoderProperties.h>
#include <MPEG4EncoderProperties.h>

namespace {

// Gives each byte of a block a known value, so a field the code under test leaves alone can be
// recognised: 0xEE reads as 0xEEEEEEEE in a 32-bit field. Works only for plain data blocks.
template <class Block> Block Filled(unsigned char byte)
{
    Block b;
    std::memset(&b, byte, sizeof b);
    return b;
}

// The second argument is a fallback: it comes back for the negative rate, whereas 12.5 gives class
// 0 in spite of a fallback of 5. The two functions are not inverses: 29.97 falls in class 3, and
// class 3 stands for 25.0. The quantiser average of 4, 5 and 7 is 16 / 3, given as 5.
TEST(FrameRateClass, RatesAndClasses)
{
    EXPECT_EQ(FrameRateClass(29.97, 0), 3);
    EXPECT_EQ(FrameRateClass(23.976, 0), 1);
    EXPECT_EQ(FrameRateClass(12.5, 5), 0);
    EXPECT_EQ(FrameRateClass(60, 0), 6);
    EXPECT_EQ(FrameRateClass(-1, 4), 4);
    EXPECT_EQ(FrameRateOfClass(3), 25.0);
    EXPECT_EQ(AverageQuantiser(4, 5, 7), 5);
}

TEST(Mpeg4Settings, DefaultOptionsForEveryProfileLevel)
{
    struct Row {
        int w, h, kbit, packet, pdist;
    };
    // The position in the table is the profile level, 0 to 13.
    const Row table[14] = {
        {176, 144, 64, 2048, 0},   {176, 144, 128, 2048, 0},   {352, 288, 128, 4096, 0}, {352, 288, 384, 8192, 0},
        {176, 144, 128, 2048, 2},  {176, 144, 128, 2048, 2},   {352, 288, 384, 4096, 2}, {352, 288, 768, 4096, 2},
        {352, 576, 3072, 8192, 2}, {720, 576, 8192, 16384, 2}, {176, 144, 64, 8192, 2},  {352, 288, 128, 16384, 2},
        {352, 288, 384, 16384, 2}, {352, 288, 2048, 16384, 2},
    };
    MPEG4EncoderProperties props;
    for (int i = 0; i < 14; ++i) {
        auto b = Filled<QORV4_Mpeg4EncoderParams>(0xEE);
        // Set after the fill, because GetDefaultOptions reads it to choose the preset.
        b.profileLevel = i;
        ASSERT_EQ(props.GetDefaultOptions(&b, 0), S_OK);
        EXPECT_EQ(b.profileLevel, i);
        EXPECT_EQ(b.width, table[i].w) << i;
        EXPECT_EQ(b.encodedHeight, table[i].h) << i;
        EXPECT_EQ(b.kbitrate, table[i].kbit) << i;
        // The bit rate is kept in two units that must agree: 64 in kbitrate is 65536 in bitrate.
        EXPECT_EQ(b.bitrate, table[i].kbit * 1024) << i;
        EXPECT_EQ(b.packetLength, table[i].packet) << i;
        EXPECT_EQ(b.pFrameDistance, table[i].pdist) << i;
        EXPECT_EQ(b.frameRate, 25.0);
        EXPECT_EQ(b.further396, 50);
        // Reserved ranges and the duration keep what they held.
        EXPECT_EQ(b.reserved84[3], int32_t(0xEEEEEEEE));
        EXPECT_EQ(b.reserved44, int32_t(0xEEEEEEEE));
    }
    QORV4_Mpeg4EncoderParams b = {};
    // A level past the last is lowered to 13 and written back, so the caller sees which preset it
    // got.
    b.profileLevel = 20;
    props.GetDefaultOptions(&b, 0);
    EXPECT_EQ(b.profileLevel, 13);
    EXPECT_EQ(props.GetDefaultOptions(nullptr, 0), E_POINTER);
}

// Unlike the MPEG-4 block, an unknown profile is not replaced: 99 stays in the block and the call
// returns E_FAIL, yet size, level and a rate of 2048 are still filled in.
TEST(H264Settings, DefaultOptionsKeepTheCallersProfile)
{
    H264EncoderProperties props;
    struct Case {
        int profile;
        HRESULT hr;
        int kbit;
    };
    for (const Case& c : {Case{66, S_OK, 192}, Case{77, S_OK, 192}, Case{100, S_OK, 240}, Case{110, S_OK, 576},
                          Case{122, S_OK, 768}, Case{99, E_FAIL, 2048}}) {
        auto b = Filled<QORV4_H264EncoderParams>(0xEE);
        // Only the profile is an input here. The level, still holding the fill pattern, is
        // overwritten with 12.
        b.profile_idc = c.profile;
        EXPECT_EQ(props.GetDefaultOptions(&b, 0), c.hr) << c.profile;
        EXPECT_EQ(b.profile_idc, c.profile);
        EXPECT_EQ(b.level, 12);
        EXPECT_EQ(b.width, 176) << c.profile;
        EXPECT_EQ(b.height, 144);
        EXPECT_EQ(b.frameRate, 25.0);
        EXPECT_EQ(b.kbitrate, c.kbit) << c.profile;
        EXPECT_EQ(b.reserved260, int32_t(0xEEEEEEEE));
        // Profile 66 is Baseline, which has no B slices. The fill pattern proves that these zeros
        // are written and were not there before.
        if (c.profile == 66) {
            EXPECT_EQ(b.pFrameDistance, 0);
            EXPECT_EQ(b.param192, 0);
            EXPECT_EQ(b.param193, 0);
        }
    }
}

TEST(H264Settings, LevelPresets)
{
    QORV4_H264EncoderParams b = {};
    // The level comes first and the profile second. Levels are written as ten times their name, so
    // 20 is level 2.0.
    EXPECT_EQ(H264EncoderProperties::ApplyLevelPresets(20, 122, &b), S_OK);
    EXPECT_EQ(b.kbitrate, 8092);
    EXPECT_EQ(b.width, 352);
    b = {};
    // A marker: 14 is not a level, and the refused call must leave the block as it was.
    b.width = 5;
    EXPECT_EQ(H264EncoderProperties::ApplyLevelPresets(14, 77, &b), E_FAIL);
    EXPECT_EQ(b.width, 5);
    for (int level : {13, 41, 42})
        EXPECT_EQ(H264EncoderProperties::ApplyLevelPresets(level, 100, &b), S_OK) << level;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failed
// call the null pointer is returned. Tests copy the row before editing it, so the change reaches
// the block only through SetProperty.
CodecPropertyDesc* RowOf(CBaseVideoEncoderProperties& p, int index)
{
    CodecPropertyDesc* row = nullptr;
    EXPECT_EQ(p.GetProperty(index, &row), S_OK);
    return row;
}

TEST(Mpeg4Settings, RowsReadAndWriteThePageValues)
{
    MPEG4EncoderProperties props;
    CodecPropertyDesc* row = RowOf(props, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->id, 100);
    // Profile level 9 is the starting choice, and its preset rate of 8192 appears in row 7 below.
    EXPECT_EQ(row->value, 9);
    EXPECT_STREQ(RowOf(props, 6)->label, "Quantizer Value (1-31):");
    EXPECT_EQ(RowOf(props, 7)->value, 8192);  // the level preset's bit rate

    // An address that is never dereferenced, used only to see whether GetProperty wrote to its
    // output. Index 10 is past the end and gives S_FALSE, a success code, so SUCCEEDED alone would
    // not tell it from a row that was found.
    CodecPropertyDesc* sentinel = reinterpret_cast<CodecPropertyDesc*>(1);
    CodecPropertyDesc* out = sentinel;
    EXPECT_EQ(props.GetProperty(10, &out), S_FALSE);
    EXPECT_EQ(out, sentinel);
    EXPECT_EQ(props.GetProperty(-1, &out), E_FAIL);
    EXPECT_EQ(props.GetProperty(0, nullptr), E_POINTER);

    // Choosing another profile@level applies its presets.
    CodecPropertyDesc edit = *RowOf(props, 0);
    // Profile level 2 is 352 x 288 at 128, the third row of the defaults table above.
    edit.value = 2;
    EXPECT_EQ(props.SetProperty(0, &edit), S_OK);
    EXPECT_EQ(RowOf(props, 1)->value, 352);
    EXPECT_EQ(RowOf(props, 7)->value, 128);
    edit.value = 99;  // clamped
    props.SetProperty(0, &edit);
    EXPECT_EQ(props.BlockData().profileLevel, 13);

    // The id decides, not the index; an unknown id changes nothing.
    CodecPropertyDesc q = *RowOf(props, 6);
    q.value = 11;
    EXPECT_EQ(props.SetProperty(0, &q), S_OK);
    EXPECT_EQ(props.BlockData().quantI, 11);
    EXPECT_EQ(props.BlockData().quantB, 11);
    // Has to be a copy, since BlockData gives a reference to the live block that the comparison
    // below reads again.
    const QORV4_Mpeg4EncoderParams before = props.BlockData();
    q.id = 150;
    EXPECT_EQ(props.SetProperty(6, &q), S_FALSE);
    EXPECT_EQ(std::memcmp(&before, &props.BlockData(), sizeof before), 0);
    EXPECT_EQ(props.SetProperty(0, nullptr), E_POINTER);
}

TEST(H264Settings, RowsChooseProfileAndLevel)
{
    H264EncoderProperties props;
    EXPECT_EQ(props.BlockData().profile_idc, 77);
    EXPECT_EQ(props.BlockData().level, 51);
    EXPECT_EQ(props.BlockData().kbitrate, 10240);
    CodecPropertyDesc profile = *RowOf(props, 0);
    // The profile and level rows hold positions in a list, not the codes themselves: 4 becomes
    // profile 110 and 6 becomes level 30.
    profile.value = 4;  // High10
    EXPECT_EQ(props.SetProperty(0, &profile), S_OK);
    CodecPropertyDesc level = *RowOf(props, 1);
    level.value = 6;  // 3.0
    EXPECT_EQ(props.SetProperty(1, &level), S_OK);
    EXPECT_EQ(props.BlockData().profile_idc, 110);
    EXPECT_EQ(props.BlockData().level, 30);
    EXPECT_EQ(RowOf(props, 2)->value, 720);
    EXPECT_EQ(RowOf(props, 3)->value, 576);
    // The rate depends on the profile as well as the level: at level 12 the defaults above give
    // 192 for profile 77 and 576 for 110.
    EXPECT_EQ(RowOf(props, 8)->value, 30720);

    // A caller's level the list cannot show survives edits of other rows.
    QORV4_H264EncoderParams b = props.BlockData();
    b.level = 13;
    props.SetOptions(&b, 0);
    EXPECT_EQ(RowOf(props, 1)->value, 2);  // shown as 1.2
    // An edit must write only its own field. If the level as shown were stored along with it, 13
    // would turn into 12.
    CodecPropertyDesc refs = *RowOf(props, 13);
    refs.value = 3;
    props.SetProperty(13, &refs);
    EXPECT_EQ(props.BlockData().level, 13);
    EXPECT_EQ(props.BlockData().refFrames, 3);
}

TEST(Mpeg4Settings, SetOptionsCopiesAllButTheReservedRanges)
{
    MPEG4EncoderProperties props;
    const QORV4_Mpeg4EncoderParams before = props.BlockData();
    // Read as a double, the repeated byte is a number vanishingly close to zero, so the rate and
    // the duration get real values.
    auto b = Filled<QORV4_Mpeg4EncoderParams>(0x11);
    b.frameRate = 30.0;
    b.duration = 2.5;
    ASSERT_EQ(props.SetOptions(&b, 0), S_OK);
    const QORV4_Mpeg4EncoderParams& now = props.BlockData();
    EXPECT_EQ(now.further72[1], 0x11111111);
    EXPECT_EQ(now.duration, 2.5);
    // Reserved ranges are compared with the block as it was before the call, not with the
    // caller's, whose bytes are all 0x11.
    EXPECT_EQ(std::memcmp(now.reserved84, before.reserved84, sizeof before.reserved84), 0);
    EXPECT_EQ(std::memcmp(now.reserved156, before.reserved156, sizeof before.reserved156), 0);
    EXPECT_EQ(now.reserved44, before.reserved44);
    EXPECT_EQ(now.reserved60, before.reserved60);
}

TEST(H264Settings, SetOptionsCopiesAllButTheReservedRanges)
{
    H264EncoderProperties props;
    const QORV4_H264EncoderParams before = props.BlockData();
    auto b = Filled<QORV4_H264EncoderParams>(0x22);
    b.frameRate = 30.0;
    ASSERT_EQ(props.SetOptions(&b, 0), S_OK);
    const QORV4_H264EncoderParams& now = props.BlockData();
    EXPECT_EQ(now.param104, 0x22222222);
    EXPECT_EQ(now.param232, 0x22);
    EXPECT_EQ(std::memcmp(now.reserved56, before.reserved56, sizeof before.reserved56), 0);
    EXPECT_EQ(std::memcmp(now.reserved80, before.reserved80, sizeof before.reserved80), 0);
    // These are byte offsets into the block, and one byte is compared at each; a byte taken from
    // the caller would read 0x22.
    for (size_t at : {44u, 52u, 76u, 141u, 185u, 195u, 209u, 217u, 233u, 260u})
        EXPECT_EQ(reinterpret_cast<const BYTE*>(&now)[at], reinterpret_cast<const BYTE*>(&before)[at]) << at;
}

TEST(EncoderSettings, WhatReachesTheEncoder)
{
    // Bits per second in whole units of 1024; the exact block rate.
    struct Case {
        double rate;
        int bitsPerSecond;
        int kbit;
    };
    // The bit rate is cut down to a multiple of 1024: 1000000 / 1024 is 976.56, so 976 * 1024 =
    // 999424 arrives, and 1000 becomes 0. The frame rate is passed on as it is, not rounded to its
    // class.
    for (const Case& c :
         {Case{30.0, 1000000, 976}, Case{29.97, 2097152, 2048}, Case{23.976, 1000, 0}, Case{10.0, 1024, 1}}) {
        MPEG4EncoderProperties props;
        QORV4_Mpeg4EncoderParams b = props.BlockData();
        b.frameRate = c.rate;
        // Only the bits field is changed while kbitrate keeps its preset, which shows that the
        // encoder's rate is taken from bitrate.
        b.bitrate = c.bitsPerSecond;
        props.SetOptions(&b, 0);
        UMC::MPEG4EncoderParams params;
        ASSERT_EQ(props.StoreToEncoderParams(&params), S_OK);
        EXPECT_EQ(params.info.framerate, c.rate);
        EXPECT_EQ(params.info.bitrate, c.kbit * 1024) << c.bitsPerSecond;
    }
    H264EncoderProperties h;
    QORV4_H264EncoderParams hb = h.BlockData();
    hb.frameRate = 29.97;
    hb.quantI = 10;
    hb.quantP = 20;
    hb.quantB = 31;
    h.SetOptions(&hb, 0);
    UMC::H264EncoderParams hp;
    h.StoreToEncoderParams(&hp);
    EXPECT_EQ(hp.info.framerate, 29.97);
    EXPECT_EQ(hp.quantI, 20);
    EXPECT_EQ(hp.quantB, 20);
    EXPECT_EQ(hp.level_idc, 51);
    EXPECT_EQ(h.StoreToEncoderParams(nullptr), E_POINTER);
}

}  // namespace
