/*
 * Checks the encoder options against a registry key made for each test: defaults when the key
 * holds nothing, a save followed by a load, and the cutting of long texts. Constructing an options
 * object with a subkey also makes that subkey the current settings key for the process. A test
 * that builds a second object under another subkey therefore has to mind which key later calls
 * use.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "CpuHelpers.h"
#include "EncoderTestKey.h"
#include "TvStandardCheck.h"
#include "VexaPumpOptions.h"

namespace {

TEST(VexaPumpOptions, LoadingAnEmptyKeyGivesTheDefaults)
{
    EncoderTestKey key;
    vexaPumpOptions o("front", key.Subkey());
    EXPECT_EQ(0, o.logging);
    EXPECT_EQ(1, o.guilogging);
    // These three fields are moved off their defaults first, so the checks below show that
    // loadOptions itself writes the defaults back and does not merely leave the constructor's
    // values.
    o.Bitrate = 1;
    o.VITC_Stride = 1.0f;
    strcpy(o.OutputAudio, "x");
    // Other test processes of the prefix may change "ForceMMX" under the
    // module's key meanwhile: the level is the one before or after loading.
    const int levelBefore = CheckMMXTechnology();
    EXPECT_EQ(0, o.loadOptions());
    const int levelAfter = CheckMMXTechnology();
    EXPECT_TRUE(o.MMX_Mode == levelBefore || o.MMX_Mode == levelAfter)
        << o.MMX_Mode << " for levels " << levelBefore << " and " << levelAfter;
    // The table copies the fields as it is built, so it has to come after loadOptions.
    const struct {
        const char* name;
        int got, want;
    } ints[] = {
        {"mode", o.mode, 1},
        {"InputDevice", o.InputDevice, 1},
        {"Profile", o.Profile, 0},
        {"Bitrate", o.Bitrate, 10000000},
        {"bitrateIndex", o.bitrateIndex, 4},
        {"Frames", o.Frames, 250},
        {"N", o.N, 1},
        {"M", o.M, 0},
        {"Width", o.Width, 0},
        {"FrameRate", o.FrameRate, 25000},
        {"CodingSpeed", o.CodingSpeed, 1},
        {"Interlaced", o.Interlaced, 1},
        {"OutputPreview", o.OutputPreview, 1},
        {"PreviewX", o.PreviewX, 10},
        {"writeFile", o.writeFile, 1},
        {"Multiplex", o.Multiplex, 1},
        {"VITC_Line", o.VITC_Line, 29},
        {"VITC_Pos", o.VITC_Pos, 30},
        {"burninTimecode", o.burninTimecode, 1},
        {"logging", o.logging, 0},
        {"guilogging", o.guilogging, 1},
    };
    for (const auto& v : ints)
        EXPECT_EQ(v.want, v.got) << v.name;
    EXPECT_FLOAT_EQ(7.5f, o.VITC_Stride);
    EXPECT_STREQ("c:\\vexapump.wav", o.OutputAudio);
    EXPECT_STREQ("//./vp/u0s1c1q0", o.InputPath);
    EXPECT_STREQ("//./vp/u0s0c0q0", o.OutputEE);
    EXPECT_STREQ("front", o.name);
    char text[SMPTE_TIMECODE_TEXT_SIZE];
    EXPECT_STREQ("00:00:00:00", SmpteTimecodeToString(&o.StartTimecode, text));
}

// In mode 1, as constructed, saveOptions writes only the first group, such as Bitrate and
// OutputPath. Mode 2 adds the second group, such as StartTimeCode, TimeCode and Width.
TEST(VexaPumpOptions, SavesTheSecondGroupFromMode2AndLoadsItBack)
{
    EncoderTestKey key;
    vexaPumpOptions o("front", key.Subkey());
    o.saveOptions();
    EXPECT_EQ("10000000", key.Get("Bitrate"));
    EXPECT_EQ("c:\\vexapump.mpv", key.Get("OutputPath"));
    EXPECT_EQ("", key.Get("InputDevice"));
    EXPECT_EQ("", key.Get("StartTimeCode"));

    o.init("front", key.Subkey(), 2);
    o.TimeCode = 3;
    o.Width = 720;
    o.saveOptions();
    EXPECT_EQ("00:00:00:00", key.Get("StartTimeCode"));
    // The number is saved as text padded to two characters; the load further down turns it back
    // into 3.
    EXPECT_EQ(" 3", key.Get("TimeCode"));
    EXPECT_EQ("720", key.Get("Width"));

    // The stride is stored as a whole number of thousandths, so 7200 loads as 7.2.
    key.SetDword("VITC_Stride", 7200);
    // Registry value names ignore case, so this replaces the StartTimeCode saved above. The
    // semicolon is what sets dropFrame on loading.
    key.SetText("StartTimecode", "01:02:03;04");
    vexaPumpOptions back("front", key.Subkey());
    back.loadOptions();
    EXPECT_EQ(3, back.TimeCode);
    EXPECT_EQ(720, back.Width);
    EXPECT_FLOAT_EQ(7.2f, back.VITC_Stride);
    EXPECT_EQ(1, back.StartTimecode.hours);
    EXPECT_EQ(4, back.StartTimecode.frames);
    EXPECT_EQ(1, back.StartTimecode.dropFrame);
}

// Over-long texts are cut to their fields; the fields beside them keep
// their values.
TEST(VexaPumpOptions, LongSubkeyAndPathsAreCut)
{
    EncoderTestKey key;
    const std::string longSubkey = std::string(key.Subkey()) + std::string(300, 'k');
    vexaPumpOptions o(std::string(300, 'n').c_str(), longSubkey.c_str());
    // 300 characters are cut to 199, which leaves room for the terminating zero in a field of 200.
    EXPECT_EQ(199u, strlen(o.name));
    EXPECT_EQ(longSubkey.substr(0, 199), o.subkey);
    EXPECT_EQ(0, o.logging);
    EXPECT_EQ(1, o.guilogging);
    // Keeps the path of the cut subkey now, because the next call moves the settings key elsewhere
    // and the cleanup at the end still needs it.
    const std::string settingsKey = M2vSettingsKey();
    EXPECT_EQ("SOFTWARE\\Tervalis\\vexaPEG\\" + longSubkey.substr(0, 199), settingsKey);

    // Goes back to the fixture's key, where the values written below must be found.
    M2vSetSettingsSubkey(key.Subkey());
    vexaPumpOptions p("front", key.Subkey());
    const std::string longPath = "c:\\" + std::string(300, 'p');
    key.SetText("InputPath", longPath);
    key.SetText("OutputEE", longPath);
    // A nonzero phase shows that the values next to the cut paths still load, and OutputPath and
    // d10_v_phase must keep their defaults.
    key.SetDword("d10_h_phase", 5);
    p.loadOptions();
    EXPECT_EQ(longPath.substr(0, 199), p.InputPath);
    EXPECT_EQ(longPath.substr(0, 199), p.OutputEE);
    EXPECT_STREQ("c:\\vexapump.mpv", p.OutputPath);
    EXPECT_EQ(5, p.d10_h_phase);
    EXPECT_EQ(0, p.d10_v_phase);
    RegDeleteTreeA(HKEY_CURRENT_USER, settingsKey.c_str());
}

}  // namespace
