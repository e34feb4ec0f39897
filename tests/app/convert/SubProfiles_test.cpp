/*
 * Checks the compression profiles of a conversion and the WMV profile generator: their defaults,
 * their stored XML, their copies and the limits they apply. Most tests set fields on a source
 * profile and follow them along two paths: StoreAndLoad into a second object, and the copy
 * constructor or assignment. Results are compared field by field, or as whole XML through
 * StoredXml and SameXml, while ChildNames gives the order of the stored elements. A target is
 * sometimes given its own value first, so that a field which is not stored can be told from one
 * that was loaded. The tests build their own objects and need no particular order among
 * themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "MPEGProfile.h"
#include "ProfileTestSupport.h"
#include "WmvProfileGenerator.h"
#include "dsuAVICompressProfile.h"
#include "dsuMPEG4CompressProfile.h"
#include "dsuRealVideoCompressProfile.h"
#include "dsuWMVCompressProfile.h"

namespace {

// The elements that close the stored XML of a profile with a bitrate record, in stored order. Both
// the order and the spelling count, because the lists are compared whole.
const std::vector<std::string> kBitrateKeys = {
    "canVideoBitrate",    "canAudioBitrate",         "range", "rangeStd", "cdnum", "bitrate", "bitrateStd",
    "AutoFitToMediaSize", "AllowNonStandardBitrates"};

// The last count names in their order. count must not exceed names.size(), or the start iterator
// would lie before begin().
std::vector<std::string> LastNames(const std::vector<std::string>& names, size_t count)
{
    return std::vector<std::string>(names.end() - static_cast<long>(count), names.end());
}

}  // namespace

TEST(MPEGProfile, DefaultsByFormat)
{
    // The wide range must enclose the standard one: for root 50 the standard range is only 1150000
    // to 1152400, inside 575000 to 1752000. Root 128 is named "Unknown?" and still gets a usable
    // bitrate, with both ranges the same.
    struct Case {
        int root;
        const char* name;
        int bitrate;
        BitrateRange range, rangeStd;
    } cases[] = {
        {50, "Video-CD Standard", 1150000, {575000, 1752000}, {1150000, 1152400}},
        {82, "SVCD Standard", 2500000, {1000000, 3750000}, {1600000, 2700000}},
        {83, "DVD Standard", 5500000, {2000000, 10800000}, {2000000, 9600000}},
        {128, "Unknown?", 4500000, {2000000, 9000000}, {2000000, 9000000}},
    };
    for (const Case& c : cases) {
        MPEGProfile p(true, c.root);
        EXPECT_STREQ(p.name, c.name);
        EXPECT_EQ(p.bitrate, c.bitrate);
        // A new profile starts at its standard rate, so one column of the table serves both
        // bitrate and bitrateStd.
        EXPECT_EQ(p.bitrateStd, c.bitrate);
        EXPECT_EQ(p.range.minimum, c.range.minimum);
        EXPECT_EQ(p.range.maximum, c.range.maximum);
        EXPECT_EQ(p.rangeStd.minimum, c.rangeStd.minimum);
        EXPECT_EQ(p.rangeStd.maximum, c.rangeStd.maximum);
        EXPECT_EQ(p.cdnum, 1);
        EXPECT_EQ(p.m_MPEGAudioBitrate, 8);
        EXPECT_EQ(p.m_ChannelMode, 3);
        EXPECT_EQ(p.EncodingFactor, 100);
    }
    MPEGProfile dvd(true, 83);
    // The maximum is excluded.
    EXPECT_FALSE(dvd.rangeStd.Contains(9600000));
    // The same 9600000 that ends the standard range lies inside the wide one, which runs on to
    // 10800000.
    EXPECT_TRUE(dvd.range.Contains(9600000));
    EXPECT_TRUE(dvd.rangeStd.Contains(2000000));
}

// The element list is a file format: m_QuantizationMatrix stands both fourth and nineteenth, and
// both places are pinned here. The value 7 must come back although the name occurs twice.
TEST(MPEGProfile, StoresQuantizationMatrixTwiceAndRoundTrips)
{
    MPEGProfile p(false, 82);
    p.m_QuantizationMatrix = 7;
    p.AllowDirectAudio = true;
    p.m_Preprocessing.m_TVStandard = 1;
    const std::string xml = StoredXml(p);
    std::vector<std::string> names = ChildNames(xml);
    // The first 19 elements are the profile's own; the twentieth, m_AspectRatio, is checked apart.
    std::vector<std::string> own(names.begin(), names.begin() + 19);
    EXPECT_EQ(own, (std::vector<std::string>{
                       "AllowNonStandardBitrates", "AutoFitToMediaSize", "AllowNonStandardResolutions",
                       "m_QuantizationMatrix", "m_MPEGAudioBitrate", "m_ChannelMode", "m_SamplingFrequency", "name",
                       "standard", "root", "bitrate", "bitrateStd", "range", "rangeStd", "AllowDirectVideo",
                       "AllowRequantVideo", "AllowDirectAudio", "EncodingFactor", "m_QuantizationMatrix"}));
    EXPECT_EQ(names[19], "m_AspectRatio");
    MPEGProfile loaded;
    StoreAndLoad(p, loaded);
    EXPECT_TRUE(SameXml(StoredXml(loaded), xml));
    EXPECT_EQ(loaded.m_QuantizationMatrix, 7);
    EXPECT_EQ(loaded.root, 82);
    // Copies carry the two-pass words too.
    p.m_SecondPassBitrate = 3000000;
    // These two are set after xml was taken. The copy must carry them, yet its XML must still
    // equal the earlier text, which shows that they are copied but not stored.
    p.m_bSecondPass = true;
    MPEGProfile copy(p);
    EXPECT_EQ(copy.m_SecondPassBitrate, 3000000);
    EXPECT_TRUE(copy.m_bSecondPass);
    EXPECT_TRUE(SameXml(StoredXml(copy), xml));
}

// Pins the stored bytes of the bitrate record and the one field, cdnumRange, that assignment
// carries and storing leaves out.
TEST(CBitrateCalculation, StoredBytesAndCopy)
{
    dsuAVICompressProfile avi;
    avi.range.Set(575000, 1752000);
    avi.cdnumRange.Set(2, 5);
    const std::string xml = StoredXml(avi);
    // Integers are stored as hexadecimal bytes, lowest first. The default bitrate 1000000 is
    // 0x000F4240 and so reads 40420F00.
    EXPECT_NE(xml.find("<bitrate Size=\"4\">40420F00</bitrate>"), std::string::npos);
    // A range is its minimum followed by its maximum, four bytes each: 575000 is 0x0008C618,
    // giving 18C60800, and 1752000 is 0x001ABBC0, giving C0BB1A00.
    EXPECT_NE(xml.find("<range Size=\"8\">18C60800C0BB1A00</range>"), std::string::npos);
    EXPECT_EQ(xml.find("cdnumRange"), std::string::npos);
    dsuAVICompressProfile loaded;
    // Differs from the source's 2 to 5, so that a loader which took over or reset the range would
    // be noticed.
    loaded.cdnumRange.Set(7, 9);
    StoreAndLoad(avi, loaded);
    EXPECT_EQ(loaded.range.maximum, 1752000);
    EXPECT_EQ(loaded.cdnumRange.minimum, 7);  // not stored: the loader's own stays
    dsuAVICompressProfile copy;
    copy = avi;
    EXPECT_EQ(copy.cdnumRange.minimum, 2);
    EXPECT_EQ(copy.cdnumRange.maximum, 5);
}

// The names are counted from the end because the profiles store different numbers of own elements
// before the common ones. The RealVideo profile is not in the list, as it stores no bitrate keys.
TEST(CBitrateCalculation, EveryStoringSubProfileEndsWithTheNineKeys)
{
    dsuAVICompressProfile avi;
    dsuWMVCompressProfile wmv;
    dsuM3GPCompressProfile mobile;
    dsuMPEG4CompressProfile mp4;
    iArchiveItem* items[] = {&avi, &wmv, &mobile, &mp4};
    for (iArchiveItem* item : items)
        EXPECT_EQ(LastNames(ChildNames(StoredXml(*item)), 9), kBitrateKeys);
}

TEST(SubProfiles, StoredElementsInOrder)
{
    dsuAVICompressProfile avi;
    std::vector<std::string> names = ChildNames(StoredXml(avi));
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 9),
              (std::vector<std::string>{"CompressVideo", "CompressAudio", "MasterStream", "standard", "m_AudioBitrate",
                                        "name", "vc", "ac", "m_AspectRatio"}));

    dsuWMVCompressProfile wmv;
    names = ChildNames(StoredXml(wmv));
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 13),
              (std::vector<std::string>{"CompressVideo", "CompressAudio", "MasterStream", "standard", "name",
                                        "WmvVersion", "WmvProfile", "AutoFitToMediaSize", "WmvProfileString",
                                        "m_Preprocessing", "m_WMVProfileGenerator", "vc", "ac"}));
    // AutoFitToMediaSize is written once among the WMV profile's own elements, as the eighth, and
    // once more among the nine closing keys.
    EXPECT_EQ(std::count(names.begin(), names.end(), "AutoFitToMediaSize"), 2);

    dsuRealVideoCompressProfile real("Real Standard", true);
    // The whole list is compared here, not just its beginning, so a bitrate key added to this
    // profile's storage would fail the test.
    EXPECT_EQ(ChildNames(StoredXml(real)), (std::vector<std::string>{"standard", "name", "m_Preprocessing"}));

    dsuMPEG4CompressProfile mp4;
    names = ChildNames(StoredXml(mp4));
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 7),
              (std::vector<std::string>{"name", "devicename", "standard", "m_VideoCodec", "m_currentAudioProfile",
                                        "muxType", "m_AspectRatio"}));
}

// The bitrate is not stored, so a load leaves the target's default of 1000000 in place, while an
// assignment takes over the source's 5.
TEST(SubProfiles, RealVideoKeepsItsBitrateRecordWhenLoaded)
{
    dsuRealVideoCompressProfile source("x", true);
    source.bitrate = 5;
    dsuRealVideoCompressProfile loaded;
    StoreAndLoad(source, loaded);
    EXPECT_STREQ(loaded.name, "x");
    EXPECT_TRUE(loaded.standard);
    EXPECT_EQ(loaded.bitrate, 1000000);
    dsuRealVideoCompressProfile copy;
    copy = source;
    EXPECT_EQ(copy.bitrate, 5);
    EXPECT_EQ(copy.BuildCompressSection("C:\\out.rm", nullptr, nullptr, 0, 0), 0);
}

TEST(SubProfiles, AviRunTimeFieldsAreNeitherStoredNorCopied)
{
    dsuAVICompressProfile source("mine");
    source.m_DesiredVideoSize = 123456;
    source.m_StatsFile = "C:\\stats.log";
    source.m_Pass = 2;
    source.MasterStream = 1;
    source.m_AudioBitrate = 128000;
    dsuAVICompressProfile copy;
    // Neither the source's 2 nor an untouched field: after the assignment a 1 proves that m_Pass
    // was left alone.
    copy.m_Pass = 1;
    copy = source;
    EXPECT_EQ(copy.m_DesiredVideoSize, 0);
    EXPECT_TRUE(copy.m_StatsFile.IsEmpty());
    EXPECT_EQ(copy.m_Pass, 1);
    EXPECT_EQ(copy.MasterStream, 1);
    EXPECT_EQ(copy.m_AudioBitrate, 128000);
    const std::string xml = StoredXml(source);
    EXPECT_EQ(xml.find("m_Pass"), std::string::npos);
    EXPECT_EQ(xml.find("m_StatsFile"), std::string::npos);
    EXPECT_EQ(xml.find("m_DesiredVideoSize"), std::string::npos);
    dsuAVICompressProfile loaded;
    // The source holds 2 as well, so this only shows that loading does not reset the pass; that it
    // is not stored follows from the searches in the XML above.
    loaded.m_Pass = 2;
    StoreAndLoad(source, loaded);
    EXPECT_EQ(loaded.m_Pass, 2);
    EXPECT_EQ(loaded.MasterStream, 1);
    EXPECT_TRUE(SameXml(StoredXml(loaded), xml));
    EXPECT_STREQ(source.GetText(0), "PROFILE");
    EXPECT_STREQ(source.GetText(2), "100%");
    EXPECT_STREQ(source.GetText(5), "");
}

TEST(SubProfiles, WmvDefaultsCopyAndRoundTrip)
{
    dsuWMVCompressProfile wmv("WMV DSL 512", true);
    EXPECT_TRUE(wmv.canVideoBitrate && wmv.canAudioBitrate);
    EXPECT_EQ(wmv.range.minimum, 18000);
    EXPECT_EQ(wmv.range.maximum, 7000000);
    EXPECT_TRUE(wmv.rangeStd.IsEmpty());
    EXPECT_EQ(wmv.bitrate, 3500000);
    EXPECT_TRUE(wmv.AllowNonStandardBitrates);
    EXPECT_EQ(wmv.WmvVersion, 9);
    // This is a global, not a member of the profile. It has to agree with WmvVersion: the 9 stands
    // in the high word.
    EXPECT_EQ(g_WmvSystemProfileVersion, 0x00090000);
    wmv.WmvProfileString = "WM9 - DSL 512";
    wmv.MasterStream = 1;
    wmv.AutoFitToMediaSize = true;
    // The generator is a nested object with its own stored element; a height set here shows that
    // copy and load reach into it.
    wmv.m_WMVProfileGenerator.SetHeight(288);
    dsuWMVCompressProfile copy;
    copy = wmv;
    const std::string xml = StoredXml(wmv);
    EXPECT_TRUE(SameXml(StoredXml(copy), xml));
    dsuWMVCompressProfile loaded;
    StoreAndLoad(wmv, loaded);
    EXPECT_TRUE(SameXml(StoredXml(loaded), xml));
    EXPECT_TRUE(loaded.AutoFitToMediaSize);
    EXPECT_EQ(loaded.m_WMVProfileGenerator.GetHeight(), 288);
}

// Choices outside the lists must fall back or be refused, never index past the tables.
TEST(SubProfiles, MobileAudioChoices)
{
    dsuMPEG4CompressProfile mp4;
    ASSERT_EQ(mp4.GetAudioProfileCount(), 90);
    EXPECT_STREQ(mp4.GetAudioProfile(0)->GetText(), "AAC-LC Audio @ 384 KBit, 48000 Hz, Stereo");
    EXPECT_STREQ(mp4.GetAudioProfile(37)->GetText(), "AAC-LC Audio @ 128 KBit, 44100 Hz, Stereo");
    EXPECT_STREQ(mp4.GetAudioProfile(89)->GetText(), "AAC-LC Audio @ 8 KBit, 32000 Hz, Mono");
    EXPECT_EQ(mp4.GetAudioProfile(89)->GetChannels(), 1);
    EXPECT_EQ(mp4.GetAudioProfile(0)->GetType(), iMP4AudioProfile::TypeAAC);
    EXPECT_EQ(mp4.GetMuxType(), 3);
    EXPECT_STREQ(mp4.GetMuxTypeName(), "Standard MP4");
    // 9 is refused and the earlier type stays, whereas 5 below is accepted.
    mp4.SetMuxType(9);
    EXPECT_EQ(mp4.GetMuxType(), 3);
    mp4.SetMuxType(5);
    EXPECT_STREQ(mp4.GetMuxTypeName(), "Sony Playstation Portable");
    // One past the last of the 90 choices, whose indices run from 0 to 89; the bitrate then falls
    // back to 12000.
    mp4.m_currentAudioProfile = 90;
    EXPECT_EQ(mp4.GetAudioBitrate(), 12000);

    dsuM3GPCompressProfile mobile;
    ASSERT_EQ(mobile.GetAudioProfileCount(), 8);
    EXPECT_STREQ(mobile.GetAudioProfile(0)->GetText(), "AMR-NB Audio @ 12200 bps");
    EXPECT_STREQ(mobile.GetAudioProfile(7)->GetText(), "AMR-NB Audio @ 4750 bps");
    EXPECT_EQ(mobile.GetAudioProfile(0)->GetSampleRate(), 8000);
    EXPECT_EQ(mobile.GetMuxType(), 2);
    // The MP4 profile accepts type 5, but the mobile profile refuses it and stays at 2.
    mobile.SetMuxType(5);
    EXPECT_EQ(mobile.muxType, 2);
    EXPECT_STREQ(mobile.GetMuxTypeName(), "3GP Mobile");
    EXPECT_STREQ(dsuMPEG4CompressProfile::GetCodecName(1), "AVC/H.264");
    EXPECT_EQ(dsuMPEG4CompressProfile::GetCodecName(2), nullptr);
    EXPECT_EQ(dsuMPEG4CompressProfile::GetContainerKindName(1), nullptr);
    // Constructor arguments outside the tables give 128000 bit/s and 48000 Hz instead of failing.
    AACAudioProfile odd(20, 9, 2);
    EXPECT_EQ(odd.GetBitrate(), 128000);
    EXPECT_EQ(odd.GetSampleRate(), 48000);
    // The mobile list holds eight modes, so 8 is one too many and yields 12200, the rate of the
    // first.
    AMRnbAudioProfile oddMode(8);
    EXPECT_EQ(oddMode.GetBitrate(), 12200);
}

// Result -11 stands for a bitrate out of limits and -12 for a picture that is too large. Rounding
// a size is no failure: 350x270 becomes 344x264, the next lower multiples of 8, with result 0, and
// 4x4 is raised to 8x8. The mobile limit has some tolerance: 515000 passes unchanged, but 600000
// is cut to 512000.
TEST(SubProfiles, ValidateLimitsBitrateAndPictureSize)
{
    struct Case {
        bool mobile;
        int bitrate, width, height;
        int result, expectBitrate, expectMode, expectWidth, expectHeight;
    } cases[] = {
        {true, 515000, 176, 144, 0, 515000, 1, 176, 144},
        {true, 600000, 176, 144, -11, 512000, 1, 176, 144},
        {true, 10, 176, 144, -11, 64, 1, 176, 144},
        {true, 64000, 400, 240, -12, 64000, 8, 352, 288},
        {false, 4000000, 320, 240, -11, 1500000, 1, 320, 240},
        {false, 1500000, 720, 576, -12, 1500000, 12, 640, 480},
        {false, 1500000, 350, 270, 0, 1500000, 1, 344, 264},
        {false, 1500000, 4, 4, 0, 1500000, 1, 8, 8},
    };
    for (const Case& c : cases) {
        dsuM3GPCompressProfile mobile;
        dsuMPEG4CompressProfile mp4;
        // A reference to the base class, so the mobile object is not sliced and its own limits
        // must apply through it.
        dsuMPEG4CompressProfile& p = c.mobile ? mobile : mp4;
        p.bitrate = c.bitrate;
        p.m_Preprocessing.m_Resolution.Set(CResolution::Custom, c.width, c.height);
        // Validate(false) only reports and has to run first, because Validate(true) corrects the
        // values that both calls are to judge.
        EXPECT_EQ(p.Validate(false), c.result) << c.bitrate << " " << c.width;
        EXPECT_EQ(p.bitrate, c.bitrate);
        EXPECT_EQ(p.Validate(true), c.result);
        EXPECT_EQ(p.bitrate, c.expectBitrate);
        EXPECT_EQ(p.m_Preprocessing.m_Resolution.mode, c.expectMode);
        EXPECT_EQ(p.m_Preprocessing.m_Resolution.width, c.expectWidth);
        EXPECT_EQ(p.m_Preprocessing.m_Resolution.height, c.expectHeight);
    }
}

TEST(SubProfiles, MobileCopyAndLoad)
{
    dsuMPEG4CompressProfile source;
    source.name = "iPod  AVC/H.264 320x240";
    source.devicename = "iPod";
    source.standard = true;
    source.bitrateStd = 768000;
    // Differs from bitrateStd, so that the loaded value shows which of the two was taken.
    source.bitrate = 700000;
    source.m_VideoCodec = 1;
    source.m_currentAudioProfile = 36;
    source.SetMuxType(4);
    // The device name is put before the profile name with a space, even when the name already
    // begins with it.
    EXPECT_STREQ(source.GetDisplayName(), "iPod iPod  AVC/H.264 320x240");
    dsuMPEG4CompressProfile loaded;
    StoreAndLoad(source, loaded);
    EXPECT_EQ(loaded.bitrate, 768000);  // a standard profile takes its standard rate
    EXPECT_EQ(loaded.m_currentAudioProfile, 36);
    EXPECT_EQ(loaded.GetMuxType(), 4);
    EXPECT_STREQ(loaded.devicename, "iPod");

    dsuM3GPCompressProfile mobileSource;
    mobileSource.devicename = "phone";
    mobileSource.bitrate = 600000;
    dsuM3GPCompressProfile mobile;
    mobile = mobileSource;
    EXPECT_TRUE(mobile.devicename.IsEmpty());
    EXPECT_EQ(mobile.bitrate, 512000);  // validated
    // Still eight after the assignment: copying must not append the source's audio list to the
    // target's own.
    EXPECT_EQ(mobile.GetAudioProfileCount(), 8);

    // A stored audio choice beyond the list falls back to the first.
    dsuM3GPCompressProfile odd;
    // 40 would be a valid choice among the MP4 profile's 90, but the mobile list ends at 7.
    odd.m_currentAudioProfile = 40;
    dsuM3GPCompressProfile fixed;
    StoreAndLoad(odd, fixed);
    EXPECT_EQ(fixed.m_currentAudioProfile, 0);
}

// Both ends of a range are accepted, 18000 and 7000000 for the video bitrate, unlike BitrateRange,
// which excludes its maximum. A refused value returns false and changes nothing.
TEST(WmvProfileGenerator, SettersKeepTheirRanges)
{
    struct Case {
        bool (WmvProfileGenerator::*set)(int);
        int (WmvProfileGenerator::*get)() const;
        int value;
        bool accepted;
    } cases[] = {
        {&WmvProfileGenerator::SetVideoBitrate, &WmvProfileGenerator::GetVideoBitrate, 17999, false},
        {&WmvProfileGenerator::SetVideoBitrate, &WmvProfileGenerator::GetVideoBitrate, 18000, true},
        {&WmvProfileGenerator::SetVideoBitrate, &WmvProfileGenerator::GetVideoBitrate, 7000000, true},
        {&WmvProfileGenerator::SetVideoBitrate, &WmvProfileGenerator::GetVideoBitrate, 7000001, false},
        {&WmvProfileGenerator::SetWidth, &WmvProfileGenerator::GetWidth, 720, true},
        {&WmvProfileGenerator::SetWidth, &WmvProfileGenerator::GetWidth, 721, false},
        {&WmvProfileGenerator::SetWidth, &WmvProfileGenerator::GetWidth, 63, false},
        {&WmvProfileGenerator::SetHeight, &WmvProfileGenerator::GetHeight, 576, true},
        {&WmvProfileGenerator::SetHeight, &WmvProfileGenerator::GetHeight, 577, false},
        {&WmvProfileGenerator::SetAudioBitrate, &WmvProfileGenerator::GetAudioBitrate, 6, true},
        {&WmvProfileGenerator::SetFps, &WmvProfileGenerator::GetFps, -1, true},
    };
    for (const Case& c : cases) {
        WmvProfileGenerator gen;
        // The parentheses are needed because a call binds more tightly than the member pointer
        // operator. The value is kept to compare with after a refusal.
        const int before = (gen.*c.get)();
        EXPECT_EQ((gen.*c.set)(c.value), c.accepted) << c.value;
        EXPECT_EQ((gen.*c.get)(), c.accepted ? c.value : before) << c.value;
    }
}

TEST(WmvProfileGenerator, FrameRateAndAudioValues)
{
    // Frame times are in units of 100 ns, cut to whole numbers: 10000000 / 24 gives 416666 and
    // 10000000 / 15 gives 666666. Several modes share a time, such as 3 and 5.
    struct Case {
        int framerateMode;
        const char* frameTime;
    } cases[] = {{0, "1000000"}, {1, "666666"}, {2, "500000"}, {3, "416666"}, {4, "400000"},
                 {5, "416666"},  {6, "333333"}, {7, "333333"}, {8, "400000"}};
    for (const Case& c : cases) {
        WmvProfileGenerator gen;
        gen.SetFps(WmvFpsFromFramerate(c.framerateMode));
        // The string takes its own copy within this statement, so the text does not depend on how
        // long the result of BuildProfile lives.
        std::string text = static_cast<const char*>(gen.BuildProfile());
        EXPECT_NE(text.find(std::string("avgtimeperframe=\"") + c.frameTime + "\""), std::string::npos)
            << c.framerateMode;
    }
    // Numbers outside the mode table pass through unchanged.
    EXPECT_EQ(WmvFpsFromFramerate(12), 12);
    EXPECT_EQ(WmvFpsFromFramerate(-1), -1);

    WmvProfileGenerator gen;
    gen.SetAudioBitrate(6);
    // This is the generator's own frame rate number, not a mode: mode 6 gave 333333 above, while 6
    // set directly has no frame time. The setters accept both sixes, and the XML then holds empty
    // attributes.
    gen.SetFps(6);
    std::string text = static_cast<const char*>(gen.BuildProfile());
    for (const char* attribute :
         {"nChannels=\"\"", "nSamplesPerSec=\"\"", "nAvgBytesPerSec=\"\"", "nBlockAlign=\"\"", "codecdata=\"\"",
          "streamname=\"Audio1\" inputname=\"\" bitrate=\"\"", "avgtimeperframe=\"\""})
        EXPECT_NE(text.find(attribute), std::string::npos) << attribute;
    EXPECT_STREQ(gen.GetAudioText(), "");
    EXPECT_EQ(gen.GetAudioKbps(), 0);
    gen.SetAudioBitrate(4);
    EXPECT_STREQ(gen.GetAudioText(), "64 kBits Stereo");
    EXPECT_EQ(gen.GetAudioKbps(), 64);
    text = static_cast<const char*>(gen.BuildProfile());
    // The label and GetAudioKbps give the rounded 64, but the profile must carry the exact rate of
    // 64024 bit/s.
    EXPECT_NE(text.find("bitrate=\"64024\""), std::string::npos);
    EXPECT_NE(text.find("codecdata=\"008800000F00752E0000\""), std::string::npos);
}
