/*
 * Checks the crop, resolution, frame-rate and medium-size settings one type at a time, then the
 * CPreprocessing record that holds them. The table-driven tests build a fresh object for each row,
 * so rows don't depend on their order. The whole-record tests fill a record, copy, load or reset
 * it, and compare the XML it stores with that of a second record. A stored field therefore takes
 * part in the comparison without being named in the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CPreprocessing.h"
#include "ProfileTestSupport.h"

TEST(CPreprocessing, CropModesAndSetters)
{
    // The modes fall into four groups: 0 and 1 clear the size, 2 to 4 force a fixed size, 5 takes
    // the caller's size, and 6 leaves the stored size alone. In mode 5 a -1 means "keep": (-1,
    // 200) on a stored 100 x 50 gives 100 x 200. Zero is a real value there, so (0, -1) gives 0 x
    // 50.
    struct Case {
        int mode, width, height;        // the call
        int expectWidth, expectHeight;  // from a stored 100 x 50
    } cases[] = {
        {0, 7, 7, 0, 0},     {1, 7, 7, 0, 0},        {2, -1, -1, 160, 120}, {3, 1, 1, 240, 180},
        {4, 0, 0, 320, 240}, {5, -1, 200, 100, 200}, {5, 0, -1, 0, 50},     {6, 9, 9, 100, 50},
    };
    for (const Case& c : cases) {
        // The fields are written directly, not through Set, so that a kept 100 or 50 can be told
        // from a value Set wrote.
        CStandardCrop crop;
        crop.mode = 5;
        crop.width = 100;
        crop.height = 50;
        crop.Set(c.mode, c.width, c.height);
        EXPECT_EQ(crop.GetMode(), c.mode);
        EXPECT_EQ(crop.GetWidth(), c.expectWidth) << c.mode;
        EXPECT_EQ(crop.GetHeight(), c.expectHeight) << c.mode;
    }
    CStandardCrop crop;
    // Mode 2 fixes the size, so the setters have no effect and the width stays 160. After the
    // change to mode 5 the same call is taken.
    crop.Set(2);
    crop.SetWidth(10);
    crop.SetHeight(10);
    EXPECT_EQ(crop.GetWidth(), 160);
    crop.Set(5);
    crop.SetWidth(10);
    EXPECT_EQ(crop.GetWidth(), 10);
    EXPECT_STREQ(CStandardCrop::GetText(6), "pro Track");
    // One past the last mode gives an empty string, not null, so the text can be used without a
    // check.
    EXPECT_STREQ(CStandardCrop::GetText(7), "");
}

TEST(CPreprocessing, ResolutionModesAndSetters)
{
    // Here 0 means "keep" in Custom mode, unlike the crop, where -1 does: (0, 200) on a stored 640
    // x 360 gives 640 x 200. Modes 0 and 2 clear the size, and the unknown mode 18 leaves it as it
    // was.
    struct Case {
        int mode, width, height, expectWidth, expectHeight;
        const char* text;
    } cases[] = {
        {0, 9, 9, 0, 0, "Auto"},
        {1, 0, 0, 640, 360, "Custom"},
        {1, 0, 200, 640, 200, "Custom"},
        {2, 9, 9, 0, 0, "1:1"},
        {3, 0, 0, 128, 96, "128x96"},
        {8, 0, 0, 352, 288, "352x288 (VCD PAL)"},
        {12, 0, 0, 640, 480, "640x480"},
        {13, 0, 0, 480, 576, "480x576 (SVCD PAL)"},
        {17, 0, 0, 720, 576, "720x576 (DVD PAL)"},
        {18, 0, 0, 640, 360, ""},
    };
    for (const Case& c : cases) {
        CResolution size;
        size.Set(CResolution::Custom, 640, 360);
        size.Set(c.mode, c.width, c.height);
        EXPECT_EQ(size.GetWidth(), c.expectWidth) << c.mode;
        EXPECT_EQ(size.GetHeight(), c.expectHeight) << c.mode;
        EXPECT_STREQ(CResolution::GetText(c.mode), c.text);
    }
    CResolution size;
    // Without a Set to Custom first, the width is not taken and stays 0.
    size.SetWidth(100);
    EXPECT_EQ(size.GetWidth(), 0);
}

TEST(CPreprocessing, FrameRateModes)
{
    // Mode 8 (Auto) counts as a standard rate although its rate is 0, so IsStandardRate does not
    // promise a rate that can be divided by. The NTSC rates are the rounded decimals 23.97 and
    // 29.97, not 24000/1001 and 30000/1001. The unknown mode 9 gives empty text, rate 0 and false.
    struct Case {
        int mode;
        const char* text;
        double rate;
        int rate1000;
        bool standard;
    } cases[] = {
        {0, "10 Hz", 10, 10000, false},
        {1, "15 Hz", 15, 15000, false},
        {2, "20 Hz", 20, 20000, false},
        {3, "24 Hz (Pal)", 24, 24000, true},
        {4, "25 Hz (Pal)", 25, 25000, true},
        {5, "23.97 Hz (NTSC)", 23.97, 23970, true},
        {6, "29.97 Hz (NTSC)", 29.97, 29970, true},
        {7, "30 Hz (NTSC)", 30, 30000, true},
        {8, "Auto", 0, 0, true},
        {9, "", 0, 0, false},
    };
    for (const Case& c : cases) {
        CStandardFramerate rate;
        rate.Set(c.mode);
        EXPECT_STREQ(CStandardFramerate::GetText(c.mode), c.text);
        EXPECT_DOUBLE_EQ(rate.GetRate(), c.rate) << c.mode;
        EXPECT_EQ(rate.GetRate1000(), c.rate1000) << c.mode;
        EXPECT_EQ(rate.IsStandardRate(), c.standard) << c.mode;
    }
}

TEST(CPreprocessing, OptionTexts)
{
    EXPECT_STREQ(CPreprocessing::GetAspectText(2), "4:3 Letterbox/Pan&Scan");
    EXPECT_STREQ(CPreprocessing::GetAspectText(5), "16:9 Widescreen");
    EXPECT_STREQ(CPreprocessing::GetAspectText(6), "");
    EXPECT_STREQ(CPreprocessing::GetRotationText(3), "270");
    EXPECT_STREQ(CPreprocessing::GetMultipassText(2), "2 Pass");
    // Headings are looked up by format value, not by a running index; a value without a heading
    // gives an empty string.
    EXPECT_STREQ(CPreprocessing::GetFormatHeading(2048), "- 3GP Mobile -");
    EXPECT_STREQ(CPreprocessing::GetFormatHeading(1024), "- QUICKTIME -");
    EXPECT_STREQ(CPreprocessing::GetFormatHeading(7), "");
    EXPECT_STREQ(CMediaSize::GetModeText(12), "774 MB (85 min)");
    EXPECT_STREQ(CMediaSize::GetModeText(24), "Custom");
    EXPECT_STREQ(CMediaSize::GetModeText(25), "");
}

TEST(CPreprocessing, MediumCapacityOfEveryModeAndSectorKind)
{
    // Nominal n and unit u of modes 1..23: ((n*u*u)/2048 * sector) / 1.005,
    // less the 1 MiB reserve from 10 MiB on.
    const int64_t n[] = {0,   9,   44,  64,   88,   128,  185,  256,  512,  554,  650,  700,
                         747, 800, 870, 1000, 1300, 2600, 3900, 4100, 4500, 4700, 7950, 9000};
    for (int mode = 1; mode <= 23; ++mode) {
        // Modes from 17 up count in decimal megabytes, the lower ones in binary. The division by
        // 2048 comes before the sector size is applied, so a part sector is dropped: mode 17 has
        // 2600000000 / 2048 = 1269531 sectors, not 1269531.25.
        const int64_t u = mode >= 17 ? 1000 : 1024;
        for (int kind : {0, 1}) {
            CMediaSize medium;
            medium.Set(mode, kind);
            int64_t bytes =
                static_cast<int64_t>(static_cast<double>((n[mode] * u * u) / 2048 * (kind ? 2324 : 2048)) / 1.005);
            // The limit is tested after the division by 1.005. Mode 1 has 4608 sectors: with 2048
            // bytes each that gives 9390232, below 10 MiB, and nothing is taken off. With 2324
            // bytes each it gives 10655713, so the reserve goes and 9607137 remain.
            if (bytes >= 10485760)
                bytes -= 1048576;
            EXPECT_EQ(medium.GetMaxBytes(), bytes) << mode << "/" << kind;
        }
        // A sector kind other than 0 and 1 has no sector size, and these modes then report 0.
        // Modes 0 and 24 in the next table ignore the kind.
        CMediaSize other;
        other.Set(mode, 2);
        EXPECT_EQ(other.GetMaxBytes(), 0) << mode;
    }
    // Mode 0 is 2^31 - 1 less 1 MiB. Mode 24 takes customSize in MiB without the 1.005 factor but
    // with the same reserve from 10 MiB on, so 9 and 10 both give 9 MiB. A negative size, or one
    // whose byte count would overflow 64 bits, gives 0, as do modes outside 0 to 24.
    struct Case {
        int mode, kind;
        int64_t custom, bytes;
    } cases[] = {
        {0, 0, 0, 2146435071},
        {0, 1, 0, 2146435071},
        {0, 5, 0, 2146435071},
        {24, 0, 10, 9 * 1048576LL},
        {24, 5, 9, 9 * 1048576LL},
        {24, 0, 8000, 7999 * 1048576LL},
        {24, 0, -1, 0},
        {24, 0, INT64_MAX, 0},
        {25, 0, 0, 0},
        {-1, 0, 0, 0},
        // Mode 12 is computed with 747 MB, mode 22 with 7950 MB.
        {12, 0, 0, static_cast<int64_t>((747LL << 20) / 1.005) - 1048576},
        {22, 0, 0, static_cast<int64_t>(7950000000LL / 2048 * 2048 / 1.005) - 1048576},
    };
    for (const Case& c : cases) {
        CMediaSize medium;
        medium.Set(c.mode, c.kind);
        medium.customSize = c.custom;
        EXPECT_EQ(medium.GetMaxBytes(), c.bytes) << c.mode << "/" << c.custom;
    }
}

TEST(CPreprocessing, StoredFormOfANewRecord)
{
    CPreprocessing pre;
    const std::string xml = StoredXml(pre);
    // The vector comparison also fixes the order of the elements, not just their presence.
    EXPECT_EQ(ChildNames(xml), (std::vector<std::string>{"m_AspectRatio", "m_StandardCrop", "m_Resolution",
                                                         "m_StandardFramerates", "m_StandardRotation", "m_TVStandard",
                                                         "m_GeneralSettings", "m_AudioGain", "m_VDubs"}));
    // Binary fields are stored as hex in memory order, low byte first: 01000000 is the integer 1,
    // and the 08000000 of the frame rate is mode 8, Auto.
    EXPECT_NE(xml.find("<m_StandardCrop Size=\"12\">010000000000000000000000<"), std::string::npos);
    EXPECT_NE(xml.find("<m_StandardFramerates Size=\"4\">08000000<"), std::string::npos);
    EXPECT_NE(xml.find("<m_GeneralSettings><DeInterlace Size=\"4\">00000000</DeInterlace><VDubFilter"),
              std::string::npos);
    EXPECT_NE(xml.find("<m_MediaSize Size=\"16\">"), std::string::npos);
    EXPECT_NE(xml.find("<m_VDubs Count=\"0\""), std::string::npos);
}

TEST(CPreprocessing, CopyKeepsTheTargetsSectorKindAndCopiesFilterData)
{
    CPreprocessing source;
    source.m_AspectRatio = 3;
    source.m_StandardCrop.Set(5, 600, 400);
    source.m_Resolution.Set(1, 500, 300);
    source.m_StandardFramerates.Set(5);
    source.m_StandardRotation = 2;
    source.m_TVStandard = 1;
    source.m_AudioGain = 7;
    source.m_GeneralSettings.DeInterlace = 1;
    source.m_GeneralSettings.VDubFilter = 1;
    source.m_GeneralSettings.m_Multipass = 2;
    source.m_GeneralSettings.m_MediaSize.Set(24, 0);
    source.m_GeneralSettings.m_MediaSize.customSize = 123;
    source.m_GeneralSettings.m_OutputFormat = 83;
    source.m_VDubs.SetSize(2);
    uint8_t data[300];
    // 300 bytes with values that wrap at 256 (i = 37 gives 259, stored as 3), so a shortened or
    // shifted copy would fail the memcmp.
    for (int i = 0; i < 300; ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    source.m_VDubs[0].path = "C:\\vdub\\a.vdf";
    source.m_VDubs[0].SetData(data, 300);
    source.m_VDubs[1].path = "C:\\vdub\\b.vdf";

    CPreprocessing target;
    target.m_GeneralSettings.m_MediaSize.Set(11, 1);  // an SVCD profile's medium
    target.m_GeneralSettings.m_OutputFormat = 82;
    // Assignment takes mode and customSize from the source but leaves the target's sectorKind (1)
    // and m_OutputFormat (82), which belong to the target's own format.
    target = source;
    EXPECT_EQ(target.m_GeneralSettings.m_MediaSize.sectorKind, 1);
    EXPECT_EQ(target.m_GeneralSettings.m_OutputFormat, 82);
    EXPECT_EQ(target.m_GeneralSettings.m_MediaSize.mode, 24);
    EXPECT_EQ(target.m_GeneralSettings.m_MediaSize.customSize, 123);
    // The two fields that assignment leaves alone are made equal first; the XML comparison then
    // covers the rest of the record.
    source.m_GeneralSettings.m_MediaSize.sectorKind = 1;
    target.m_GeneralSettings.m_MediaSize.sectorKind = 1;
    target.m_GeneralSettings.m_OutputFormat = 83;
    EXPECT_TRUE(SameXml(StoredXml(target), StoredXml(source)));
    ASSERT_EQ(target.m_VDubs.GetSize(), 2);
    ASSERT_NE(target.m_VDubs[0].GetData(), nullptr);
    // The copy must have its own buffer with equal bytes. An entry that never had data, like the
    // second one, stays null.
    EXPECT_NE(target.m_VDubs[0].GetData(), source.m_VDubs[0].GetData());
    EXPECT_EQ(std::memcmp(target.m_VDubs[0].GetData(), data, 300), 0);
    EXPECT_TRUE(target.m_VDubs[0].serialized);
    EXPECT_EQ(target.m_VDubs[1].GetData(), nullptr);
}

TEST(CPreprocessing, LoadedFilterSettingsClaimNoData)
{
    CPreprocessing source;
    source.m_VDubs.SetSize(1);
    uint8_t data[300] = {1, 2, 3};
    source.m_VDubs[0].path = "C:\\vdub\\a.vdf";
    source.m_VDubs[0].SetData(data, 300);
    CPreprocessing loaded;
    StoreAndLoad(source, loaded);
    ASSERT_EQ(loaded.m_VDubs.GetSize(), 1);
    EXPECT_STREQ(loaded.m_VDubs[0].path, "C:\\vdub\\a.vdf");
    EXPECT_TRUE(loaded.m_VDubs[0].canConfigure);
    // Loading restores the path and the size but not the bytes, so size can be 300 while GetData
    // is null. Test the pointer or serialized, not the size, before reading.
    EXPECT_EQ(loaded.m_VDubs[0].size, 300);
    EXPECT_FALSE(loaded.m_VDubs[0].serialized);
    EXPECT_EQ(loaded.m_VDubs[0].GetData(), nullptr);
}

TEST(CPreprocessing, ResetKeepsTVStandardGainAndFilters)
{
    CPreprocessing pre;
    pre.m_AspectRatio = 4;
    pre.m_StandardCrop.Set(2);
    pre.m_Resolution.Set(12);
    pre.m_StandardFramerates.Set(1);
    pre.m_StandardRotation = 1;
    pre.m_TVStandard = 2;
    pre.m_AudioGain = 5;
    pre.m_GeneralSettings.DeInterlace = 1;
    pre.m_GeneralSettings.m_Multipass = 2;
    pre.m_GeneralSettings.m_MediaSize.Set(24, 1);
    pre.m_GeneralSettings.m_MediaSize.customSize = 99;
    pre.m_VDubs.SetSize(1);
    pre.Reset();
    // A new record with just the surviving values put in. Whatever Reset should clear must match a
    // new record, customSize and the crop included.
    CPreprocessing expected;
    expected.m_TVStandard = 2;
    expected.m_AudioGain = 5;
    expected.m_VDubs.SetSize(1);
    // The medium's sector kind survives Reset too, as it does assignment.
    expected.m_GeneralSettings.m_MediaSize.sectorKind = 1;
    EXPECT_TRUE(SameXml(StoredXml(pre), StoredXml(expected)));
}
