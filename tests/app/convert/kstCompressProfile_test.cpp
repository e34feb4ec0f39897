/*
 * Checks the profile that keeps a list of settings for each output format: its presets, its XML
 * form, copying, and the bit rates and picture sizes worked out from it. A test usually creates
 * the host, then a profile, picks a format and an entry index, and calls
 * UpdateCurrentPreprocessing so that m_pCurrentPreprocessing points into the chosen entry. Format
 * and index are separate values and both have to be set. Expected numbers are written out in
 * tables, so changing a preset or a formula means changing its row here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProfileTestSupport.h"
#include "PreviewSource.h"
#include "kstCompressProfile.h"

namespace {

// Copies the names into strings, so that a whole list can be compared in one step and a failure
// prints both lists.
std::vector<std::string> Names(const nArray<MPEGProfile*>& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.GetSize(); ++i)
        names.push_back(static_cast<const char*>(list[i]->name));
    return names;
}

// The index is not checked here, so it must lie inside the list.
template <class T> std::string NameAt(const nArray<T*>& list, int index)
{
    return static_cast<const char*>(list[index]->name);
}

// Media times are counted in units of 100 ns, of which a second has ten million.
const int64_t kSecond = 10000000;

}  // namespace

// The order matters as much as the content: other tests, and the stored indices, address entries
// by position.
TEST(kstCompressProfile, NewProfileHoldsTheStandardsThenThePresets)
{
    // The host is made before the profile because the profile's constructor already depends on it,
    // as the German test shows, and being declared first it also outlives the profile.
    ScriptedHost host;
    kstCompressProfile profile;
    // 50 is the code for VCD, the format a new profile starts with.
    EXPECT_EQ(profile.GetVideoFormat(), 50);
    EXPECT_EQ(Names(profile.MPEGProfiles),
              (std::vector<std::string>{"Video-CD Standard", "SVCD Standard", "DVD Standard", "VideoCD user defined",
                                        "SVCD user defined", "DVD user defined", "DVD PAL 720x576 25Hz",
                                        "DVD NTSC 720x480 29.97Hz", "MPEG1/2"}));
    // For the standards, root holds the format code itself: 50 for VCD, 82 for SVCD and 83 for
    // DVD.
    const int roots[] = {50, 82, 83};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(profile.MPEGProfiles[i]->standard);
        EXPECT_EQ(profile.MPEGProfiles[i]->root, roots[i]);
    }
    ASSERT_EQ(profile.AVIProfiles.GetSize(), 1);
    EXPECT_EQ(NameAt(profile.AVIProfiles, 0), "AVI Standard");
    ASSERT_EQ(profile.RealProfiles.GetSize(), 1);
    EXPECT_EQ(NameAt(profile.RealProfiles, 0), "Real Standard");
    ASSERT_EQ(profile.WMVProfiles.GetSize(), 13);
    EXPECT_EQ(NameAt(profile.WMVProfiles, 0), "WMV Standard");
    ASSERT_EQ(profile.M3GPProfiles.GetSize(), 9);
    EXPECT_EQ(NameAt(profile.M3GPProfiles, 0), "3GP  MPEG-4 128x96 (V4/5)");
    dsuM3GPCompressProfile* mobile = profile.M3GPProfiles[0];
    EXPECT_TRUE(mobile->standard);
    EXPECT_EQ(mobile->m_Preprocessing.m_Resolution.mode, 3);
    EXPECT_EQ(mobile->m_Preprocessing.m_StandardFramerates.mode, 1);
    EXPECT_EQ(mobile->bitrate, 64000);
    EXPECT_EQ(mobile->bitrateStd, 64000);
    EXPECT_EQ(profile.MPEG4Profiles.GetSize(), 11);
    // The pointer is usable straight after construction and refers to the first MPEG entry, in
    // line with the starting format.
    EXPECT_EQ(profile.m_pCurrentPreprocessing, &profile.MPEGProfiles[0]->m_Preprocessing);
    // The CD medium, with VCD's 2324-byte sectors.
    EXPECT_EQ(profile.m_pCurrentPreprocessing->m_GeneralSettings.m_MediaSize.mode, 11);
    EXPECT_EQ(profile.m_pCurrentPreprocessing->m_GeneralSettings.m_MediaSize.sectorKind, 1);
}

// Compares the presets with their tables row by row. SCOPED_TRACE puts the preset's name into a
// failure, as the line number alone would not tell which row it was.
TEST(kstCompressProfile, PresetsMatchTheirTables)
{
    ScriptedHost host;
    kstCompressProfile profile;

    // The framerate column is a mode number, not a rate, and audio is the generator's own setting,
    // not bits per second. The modem row is the one whose bitrateStd differs from its bitrate.
    struct Wmv {
        const char* name;
        int width, height, framerate, bitrate, bitrateStd, audio;
    } wmv[] = {
        {"WMV Modem", 176, 144, 0, 18600, 3500000, 0},    {"WMV ISDN", 176, 144, 1, 40800, 40800, 2},
        {"WMV ISDN2", 360, 288, 4, 101600, 101600, 2},    {"WMV DSL 256", 360, 288, 4, 203200, 203200, 3},
        {"WMV DSL 384", 360, 288, 4, 324800, 324800, 3},  {"WMV DSL 512", 360, 288, 4, 422400, 422400, 4},
        {"WMV DSL 1M", 720, 576, 4, 844800, 844800, 5},   {"WMV Smartphone", 208, 176, 1, 79000, 79000, 1},
        {"WMV PocketPC", 320, 240, 4, 126500, 126500, 1}, {"WMV Tungsten T3", 480, 320, 4, 221500, 221500, 1},
        {"WMV E800", 640, 480, 4, 269000, 269000, 1},     {"WMV Archos", 640, 480, 4, 269000, 269000, 1},
    };
    // Entry 0 is "WMV Standard", so the 12 rows match entries 1 to 12.
    for (int i = 0; i < 12; ++i) {
        const dsuWMVCompressProfile& p = *profile.WMVProfiles[i + 1];
        SCOPED_TRACE(wmv[i].name);
        EXPECT_STREQ(p.name, wmv[i].name);
        EXPECT_TRUE(p.standard);
        EXPECT_EQ(p.m_Preprocessing.m_Resolution.mode, CResolution::Custom);
        EXPECT_EQ(p.m_Preprocessing.m_Resolution.width, wmv[i].width);
        EXPECT_EQ(p.m_Preprocessing.m_Resolution.height, wmv[i].height);
        EXPECT_EQ(p.m_Preprocessing.m_StandardFramerates.mode, wmv[i].framerate);
        EXPECT_EQ(p.bitrate, wmv[i].bitrate);
        EXPECT_EQ(p.bitrateStd, wmv[i].bitrateStd);
        EXPECT_EQ(p.m_WMVProfileGenerator.GetAudioBitrate(), wmv[i].audio);
    }

    // The tv column is 0 for PAL and 1 for NTSC. The 720x480 row has 1, together with its own
    // resolution and frame rate modes.
    struct Mpeg {
        int root, resolution, framerate, tv;
    } mpeg[] = {{50, 0, 8, 0}, {82, 0, 8, 0}, {83, 0, 8, 0}, {83, 17, 4, 0}, {83, 15, 6, 1}, {83, 0, 8, 0}};
    // The first three entries are the standards, so the rows match entries 3 to 8, and none of
    // those may be marked as standard.
    for (int i = 0; i < 6; ++i) {
        const MPEGProfile& p = *profile.MPEGProfiles[i + 3];
        SCOPED_TRACE(static_cast<const char*>(p.name));
        EXPECT_FALSE(p.standard);
        EXPECT_EQ(p.root, mpeg[i].root);
        EXPECT_EQ(p.m_Preprocessing.m_Resolution.mode, mpeg[i].resolution);
        EXPECT_EQ(p.m_Preprocessing.m_StandardFramerates.mode, mpeg[i].framerate);
        EXPECT_EQ(p.m_Preprocessing.m_TVStandard, mpeg[i].tv);
    }

    // Rows for two lists in one table: the first 8 are the 3GP presets after entry 0, the other 11
    // are the whole MP4 list. A new row has to go into the right part, and the limits in the loop
    // must follow.
    struct Mobile {
        const char* name;
        int codec;
        bool standard;
        int width, height, bitrate, container;
    } mobile[] = {
        {"3GP  MPEG-4 160x120 (V4/5)", 0, true, 160, 120, 96000, 2},
        {"3GP  MPEG-4 176x144 (V4/5)", 0, true, 176, 144, 128000, 2},
        {"3GP  MPEG-4 320x240 (V4/5)", 0, true, 320, 240, 256000, 2},
        {"3GP  AVC/H.264 128x96 (V6)", 1, true, 128, 96, 64000, 2},
        {"3GP  AVC/H.264 160x120 (V6)", 1, true, 160, 120, 96000, 2},
        {"3GP  AVC/H.264 176x144 (V6)", 1, true, 176, 144, 128000, 2},
        {"3GP  AVC/H.264 320x240 (V6)", 1, true, 320, 240, 256000, 2},
        {"3GP user defined", 0, false, 128, 96, 64000, 2},
        {"iPod  MPEG-4 320x240", 0, true, 320, 240, 768000, 4},
        {"iPod  MPEG-4 640x480", 0, true, 640, 480, 1500000, 4},
        {"iPod  AVC/H.264 320x240", 1, true, 320, 240, 768000, 4},
        {"iPod  AVC/H.264 640x480", 1, true, 640, 480, 1500000, 4},
        {"iPhone  MPEG-4 320x240", 0, true, 320, 240, 768000, 4},
        {"iPhone  MPEG-4 640x480", 0, true, 640, 480, 1500000, 4},
        {"iPhone  AVC/H.264 320x240", 1, true, 320, 240, 768000, 4},
        {"iPhone  AVC/H.264 640x480", 1, true, 640, 480, 1500000, 4},
        {"Sony PSP  MPEG-4 320x240", 0, true, 320, 240, 512000, 5},
        {"Sony PSP  AVC/H.264 320x240", 1, true, 320, 240, 512000, 5},
        {"MP4 user defined", 0, false, 320, 240, 512000, 3},
    };
    for (int i = 0; i < 19; ++i) {
        // Row 0 is M3GPProfiles[1], row 7 is M3GPProfiles[8], row 8 is MPEG4Profiles[0] and row 18
        // is MPEG4Profiles[10]. The cast gives both branches the same pointer type.
        dsuMPEG4CompressProfile* p =
            i < 8 ? static_cast<dsuMPEG4CompressProfile*>(profile.M3GPProfiles[i + 1]) : profile.MPEG4Profiles[i - 8];
        SCOPED_TRACE(mobile[i].name);
        EXPECT_STREQ(p->name, mobile[i].name);
        EXPECT_EQ(p->m_VideoCodec, mobile[i].codec);
        EXPECT_EQ(p->standard, mobile[i].standard);
        EXPECT_EQ(p->m_Preprocessing.m_Resolution.width, mobile[i].width);
        EXPECT_EQ(p->m_Preprocessing.m_Resolution.height, mobile[i].height);
        EXPECT_EQ(p->bitrate, mobile[i].bitrate);
        // Both fields are compared with the same column, because these presets start at their
        // standard bit rate.
        EXPECT_EQ(p->bitrateStd, mobile[i].bitrate);
        EXPECT_EQ(p->GetMuxType(), mobile[i].container);
        // These two values depend on the list alone: mode 1 and audio profile 0 for 3GP, mode 8
        // and audio profile 36 for MP4.
        EXPECT_EQ(p->m_Preprocessing.m_StandardFramerates.mode, i < 8 ? 1 : 8);
        EXPECT_EQ(p->m_currentAudioProfile, i < 8 ? 0 : 36);
        EXPECT_TRUE(p->devicename.IsEmpty());
    }
}

TEST(kstCompressProfile, GermanInterfaceNamesTheUserPresetsInGerman)
{
    ScriptedHost host;
    // Must come before the profile is made, since the names are put together during construction.
    host.language = kstProfileHost::GermanLanguage;
    kstCompressProfile profile;
    // One byte, E4, stands for the umlaut in memory. The escape ends at the n because that is not
    // a hex digit.
    const std::string suffix = "\xE4nderbar";
    EXPECT_EQ(NameAt(profile.MPEGProfiles, 3), "VideoCD " + suffix);
    EXPECT_EQ(NameAt(profile.MPEGProfiles, 4), "SVCD " + suffix);
    EXPECT_EQ(NameAt(profile.MPEGProfiles, 5), "DVD " + suffix);
    EXPECT_EQ(NameAt(profile.M3GPProfiles, 8), "3GP " + suffix);
    EXPECT_EQ(NameAt(profile.MPEG4Profiles, 10), "MP4 " + suffix);
    // Stored as UTF-8 and read back as it was.
    std::string xml = StoredXml(*profile.MPEGProfiles[3]);
    // In the XML the single byte E4 has become the pair C3 A4.
    EXPECT_NE(xml.find("VideoCD \xC3\xA4nderbar"), std::string::npos);
    MPEGProfile loaded;
    ASSERT_TRUE(LoadXml(loaded, xml));
    // Loading has to turn the pair back into one byte; otherwise the name would change each time
    // it is saved.
    EXPECT_EQ(std::string(loaded.name), "VideoCD " + suffix);
}

// Fixes the names and order of the 23 top elements. The pointer to the current preprocessing is
// not among them, so it has to be found again from the format and index after loading.
TEST(kstCompressProfile, StoresSeventeenValuesThenTheSixLists)
{
    ScriptedHost host;
    kstCompressProfile profile;
    std::vector<std::string> names = ChildNames(StoredXml(profile));
    EXPECT_EQ(names, (std::vector<std::string>{"VideoFormat",          "DVDImageWidth",
                                               "DVDHalfHeight",        "MpegQuality",
                                               "NumberOfMedia",        "AutoCalcBitrate",
                                               "Interlaced",           "Prefilter",
                                               "AudioVideoOffset",     "RvProfile",
                                               "m_CurrentMPEGProfile", "m_CurrentAVIProfile",
                                               "m_CurrentWMVProfile",  "m_CurrentRealProfile",
                                               "m_CurrentM3GPProfile", "m_CurrentMPEG4Profile",
                                               "TotalMediaTime",       "MPEGProfiles",
                                               "AVIProfiles",          "WMVProfiles",
                                               "RealProfiles",         "M3GPProfiles",
                                               "MPEG4Profiles"}));
}

TEST(kstCompressProfile, StoredFormLoadsIntoANewProfileAndStoresTheSame)
{
    ScriptedHost host;
    kstCompressProfile profile;
    // 256 is WMV. The changes below touch plain values, an entry's own fields, a nested list and
    // the WMV generator, so that a value lost at any of these depths shows in the comparison.
    profile.SelectVideoFormat(256);
    profile.m_CurrentWMVProfile = 5;
    profile.MpegQuality = 3;
    profile.TotalMediaTime = 5400 * kSecond;
    profile.MPEGProfiles[4]->bitrate = 2222000;
    // The nested list is empty in a preset, so it needs its element before a path can be assigned.
    profile.MPEGProfiles[4]->m_Preprocessing.m_VDubs.SetSize(1);
    profile.MPEGProfiles[4]->m_Preprocessing.m_VDubs[0].path = "C:\\vdub\\smooth.vdf";
    profile.WMVProfiles[2]->m_WMVProfileGenerator.SetWidth(320);
    profile.MPEG4Profiles[1]->m_currentAudioProfile = 12;
    profile.UpdateCurrentPreprocessing();
    const std::string stored = StoredXml(profile);

    kstCompressProfile loaded;
    ASSERT_TRUE(LoadXml(loaded, stored));
    // Storing the loaded profile again and comparing covers fields that the test does not name.
    EXPECT_TRUE(SameXml(StoredXml(loaded), stored));
    EXPECT_EQ(loaded.GetVideoFormat(), 256);
    // Compares addresses: after loading, the pointer must lead into the loaded profile's own list,
    // at the stored index 5.
    EXPECT_EQ(loaded.m_pCurrentPreprocessing, &loaded.WMVProfiles[5]->m_Preprocessing);
}

// Loading merges by position: stored entries overwrite those with the same index, the profile's
// further entries stay, and missing ones are added.
TEST(kstCompressProfile, LoadingFewerEntriesKeepsTheRest)
{
    ScriptedHost host;
    kstCompressProfile stored;
    // The list holds plain pointers, so entries 2 to 8 are deleted before SetSize(2) drops them.
    for (int i = 0; i < 7; ++i)
        delete stored.MPEGProfiles[2 + i];
    stored.MPEGProfiles.SetSize(2);
    stored.MPEGProfiles[1]->bitrate = 2000000;

    kstCompressProfile profile;
    // A value that no preset has, placed just behind the last stored entry, shows whether loading
    // went too far.
    profile.MPEGProfiles[2]->bitrate = 7777000;
    ASSERT_TRUE(LoadXml(profile, StoredXml(stored)));
    ASSERT_EQ(profile.MPEGProfiles.GetSize(), 9);
    EXPECT_EQ(profile.MPEGProfiles[1]->bitrate, 2000000);
    EXPECT_EQ(profile.MPEGProfiles[2]->bitrate, 7777000);

    // A list longer than the profile's gains default entries first.
    kstCompressProfile longer;
    // With the standard entry already there this makes four, while the target starts with one.
    for (int i = 0; i < 3; ++i)
        longer.AVIProfiles.Add(new dsuAVICompressProfile("more"));
    kstCompressProfile target;
    ASSERT_TRUE(LoadXml(target, StoredXml(longer)));
    ASSERT_EQ(target.AVIProfiles.GetSize(), 4);
    EXPECT_EQ(NameAt(target.AVIProfiles, 3), "more");
}

// Stored indices may be damaged, so each one is loaded with a value outside its list and must come
// back as 0, with the profile still usable.
TEST(kstCompressProfile, IndicesOutsideTheirListsComeBackToTheFirstEntry)
{
    ScriptedHost host;
    // The values cover both sides and the nearest miss: 13, 1 and 11 are exactly the sizes of the
    // WMV, Real and MP4 lists, so each is one past the end.
    struct Case {
        int format;
        const char* key;
        int32_t value;
    } cases[] = {
        {50, "m_CurrentMPEGProfile", 99},           {128, "m_CurrentAVIProfile", -3},
        {256, "m_CurrentWMVProfile", 13},           {512, "m_CurrentRealProfile", 1},
        {2048, "m_CurrentM3GPProfile", 0x7FFFFFFF}, {4096, "m_CurrentMPEG4Profile", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        kstCompressProfile source;
        // The format is chosen to match the index under test, so that the calls after loading
        // really go through the damaged value.
        source.SelectVideoFormat(c.format);
        std::string xml = StoredXml(source);
        // Patch the stored index.
        TiXmlDocument document;
        document.Parse(xml.c_str());
        char hex[9];
        // Numbers are stored as hex digits of their bytes in memory order, low byte first: 99
        // becomes 63000000 and -3 becomes FDFFFFFF. The buffer holds these 8 digits and the
        // terminator.
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&c.value);
        std::snprintf(hex, sizeof(hex), "%02X%02X%02X%02X", b[0], b[1], b[2], b[3]);
        TiXmlElement* element = document.RootElement()->FirstChildElement(c.key);
        ASSERT_NE(element, nullptr);
        element->Clear();
        // The element takes over the new text node and deletes it with the document.
        element->LinkEndChild(new TiXmlText(hex));
        TiXmlPrinter printer;
        // Prints without line breaks and indentation, so no extra white space gets into the
        // values.
        printer.SetStreamPrinting();
        document.RootElement()->Accept(&printer);

        kstCompressProfile profile;
        ASSERT_TRUE(LoadXml(profile, printer.CStr()));
        // A null check alone would not find a pointer to a wrong place, so the bit rate, the
        // calculation and the text are also run on the loaded profile.
        ASSERT_NE(profile.m_pCurrentPreprocessing, nullptr);
        ASSERT_NE(profile.GetCurrentBitrateCalculation(), nullptr);
        EXPECT_EQ(profile.GetBitrate(false) >= 0, true);
        profile.CalcBitrate();
        EXPECT_TRUE(std::string(profile.GetText(0)).size() > 0);
        std::string again = StoredXml(profile);
        // Stores once more, to see that the index itself was put right and not just worked around
        // when read.
        EXPECT_NE(again.find(std::string("<") + c.key + " Size=\"4\">00000000<"), std::string::npos)
            << again.substr(0, 800);
    }
}

TEST(kstCompressProfile, CopyMakesItsOwnEntriesOfEveryList)
{
    ScriptedHost host;
    kstCompressProfile source;
    // The MP4 format with index 2 makes the current entry differ from the starting one, so a
    // pointer left at its first value would be noticed below. One entry in each of the six lists
    // is changed as well.
    source.SelectVideoFormat(4096);
    source.m_CurrentMPEG4Profile = 2;
    source.MPEGProfiles[0]->name = "mine";
    source.AVIProfiles[0]->m_AudioBitrate = 128000;
    source.WMVProfiles[3]->m_WMVProfileGenerator.SetFps(5);
    source.RealProfiles[0]->name = "real";
    source.M3GPProfiles[1]->bitrate = 100000;
    source.MPEG4Profiles[2]->SetMuxType(5);
    source.UpdateCurrentPreprocessing();

    kstCompressProfile copy;
    copy = source;
    EXPECT_TRUE(SameXml(StoredXml(copy), StoredXml(source)));
    // Different addresses show that the entries were duplicated. With shared entries both profiles
    // would edit, and in the end delete, the same objects.
    EXPECT_NE(copy.MPEGProfiles[0], source.MPEGProfiles[0]);
    EXPECT_NE(copy.M3GPProfiles[1], source.M3GPProfiles[1]);
    // The pointer has to be worked out again for the copy. Taken over as it is, it would lead into
    // the source and dangle once that is gone.
    EXPECT_EQ(copy.m_pCurrentPreprocessing, &copy.MPEG4Profiles[2]->m_Preprocessing);
    // Changes the source after the copy was made, to show that the copy keeps its own value.
    source.MPEGProfiles[0]->name = "changed";
    EXPECT_STREQ(copy.MPEGProfiles[0]->name, "mine");
}

TEST(kstCompressProfile, FormatTextsExtensionsAndSelection)
{
    ScriptedHost host;
    kstCompressProfile profile;
    // Text and name are separate strings: 1024 has "QT" as its text but "QUICKTIME" as its name. A
    // null extension marks the code 1, for which the profile has no file type.
    struct Case {
        int code;
        const char* text;
        const char* extension;
        const char* name;
    } cases[] = {
        {50, "VCD", "mpg", "VCD"},        {82, "SVCD", "mpg", "SVCD"}, {83, "DVD", "mpg", "DVD"},
        {128, "AVI", "avi", "AVI"},       {256, "WMV", "wmv", "WMV"},  {512, "REAL", "rm", "REAL"},
        {1024, "QT", "mov", "QUICKTIME"}, {2048, "3GP", "3gp", "3GP"}, {4096, "MP4", "mp4", "MP4"},
        {1, "Custom", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // False means that the code was taken as given. Even 1, which has no extension and an
        // empty name, is accepted.
        EXPECT_FALSE(profile.SelectVideoFormat(c.code));
        EXPECT_STREQ(kstCompressProfile::GetFormatText(c.code), c.text);
        EXPECT_STREQ(profile.GetVideoFormatName(), c.name);
        if (c.extension) {
            EXPECT_STREQ(profile.GetFormatFileExtension(false), c.extension);
            EXPECT_EQ(std::string(profile.GetFormatFileExtension(true)), std::string(".") + c.extension);
        } else {
            EXPECT_STREQ(profile.GetFormatFileExtension(false), "unknown");
            // The word for an unknown type gets no dot, even when one is asked for.
            EXPECT_STREQ(profile.GetFormatFileExtension(true), "unknown");
        }
    }
    // True reports that the code was replaced: 0 and negative ones become 83, DVD.
    EXPECT_TRUE(profile.SelectVideoFormat(0));
    EXPECT_EQ(profile.GetVideoFormat(), 83);
    EXPECT_TRUE(profile.SelectVideoFormat(-5));
    EXPECT_EQ(profile.GetVideoFormat(), 83);
    // Falling back to DVD does not move the index. It is still 0, so the calculation is that of
    // the first MPEG entry.
    EXPECT_EQ(profile.GetCurrentBitrateCalculation(), profile.MPEGProfiles[0]);
    profile.SelectVideoFormat(1024);
    // 1024 has no list of profiles behind it, so there is no entry to return and callers must
    // allow for null.
    EXPECT_EQ(profile.GetCurrentBitrateCalculation(), nullptr);
    profile.SelectVideoFormat(2048);
    profile.m_CurrentM3GPProfile = 2;
    EXPECT_EQ(profile.GetCurrentBitrateCalculation(), profile.M3GPProfiles[2]);
}

TEST(kstCompressProfile, TextShowsFormatWithTVStandardOrAVIProfile)
{
    ScriptedHost host;
    kstCompressProfile profile;
    profile.SelectVideoFormat(83);
    // Selecting DVD does not select its entry; index 2 is "DVD Standard".
    profile.m_CurrentMPEGProfile = 2;
    profile.UpdateCurrentPreprocessing();
    struct Case {
        int tv;
        const char* text;
    } cases[] = {{0, "DVD / PAL"}, {1, "DVD / NTSC"}, {2, "DVD / Custom"}};
    // The name after the slash follows the TV standard of the current preprocessing: 0, 1 and 2
    // give PAL, NTSC and Custom.
    for (const Case& c : cases) {
        profile.m_pCurrentPreprocessing->m_TVStandard = c.tv;
        EXPECT_STREQ(profile.GetText(0), c.text);
    }
    profile.SelectVideoFormat(128);
    // Moves the pointer on to the AVI entry, as it still leads to the DVD one after the format
    // change.
    profile.UpdateCurrentPreprocessing();
    EXPECT_STREQ(profile.GetText(3), "AVI / ");  // no video compressor chosen
    profile.AVIProfiles[0]->m_VideoCompressor.m_FriendlyName = "Xvid MPEG-4 Codec";
    EXPECT_STREQ(profile.GetText(0), "AVI / Xvid MPEG-4 Codec");
}

TEST(kstCompressProfile, PictureSizeFrameRateAndOutputSize)
{
    // PAL and NTSC fix the height whatever the source has: a VCD for NTSC gets 240 lines from a
    // source of 576. With standard 2 the source decides, so 576 gives 288 and 480 gives 240. The
    // DVD width matters in the rows for format 83 alone; VCD stays at 352 and SVCD at 480.
    struct Case {
        int format, tv, sourceHeight, dvdWidth, width, height;
    } cases[] = {
        {50, 2, 576, 704, 352, 288}, {50, 2, 480, 704, 352, 240}, {50, 1, 576, 704, 352, 240},
        {82, 0, 480, 704, 480, 576}, {82, 2, 240, 704, 480, 480}, {83, 1, 0, 720, 720, 480},
        {83, 0, 0, 704, 704, 576},   {128, 0, 576, 704, -1, -1},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows in the last row that a format other than the MPEG ones leaves both
        // values untouched.
        int width = -1, height = -1;
        kstCompressProfile::GetMpegPictureSize(c.format, c.tv, c.sourceHeight, width, height, c.dvdWidth);
        EXPECT_EQ(width, c.width) << c.format << "/" << c.tv;
        EXPECT_EQ(height, c.height) << c.format << "/" << c.tv;
    }

    ScriptedHost host;
    kstCompressProfile profile;
    // Not the width used in most rows above, so that it can be seen to reach GetOutputSize.
    profile.DVDImageWidth = 720;
    profile.SelectVideoFormat(83);
    profile.m_CurrentMPEGProfile = 2;
    profile.UpdateCurrentPreprocessing();
    profile.m_pCurrentPreprocessing->m_TVStandard = 1;
    EXPECT_DOUBLE_EQ(profile.GetFrameRate(), 29.97);
    EXPECT_EQ(profile.GetOutputSize().cx, 720);
    EXPECT_EQ(profile.GetOutputSize().cy, 480);
    // The custom standard settles rate and height separately: 29.97 fps is expected together with
    // 576 lines, a pair that neither PAL nor NTSC has.
    profile.m_pCurrentPreprocessing->m_TVStandard = 2;
    EXPECT_DOUBLE_EQ(profile.GetFrameRate(), 29.97);
    EXPECT_EQ(profile.GetOutputSize().cy, 576);
    profile.m_pCurrentPreprocessing->m_TVStandard = 0;
    EXPECT_DOUBLE_EQ(profile.GetFrameRate(), 25.0);
    // These formats have no size laid down by a standard, which is reported as 0 x 0.
    for (int format : {128, 256, 512, 2048, 4096}) {
        profile.SelectVideoFormat(format);
        EXPECT_EQ(profile.GetOutputSize().cx, 0) << format;
        EXPECT_EQ(profile.GetOutputSize().cy, 0) << format;
    }
}

TEST(kstCompressProfile, AudioAndVideoBitratesOfTheCurrentEntry)
{
    ScriptedHost host;
    kstCompressProfile profile;
    // Values are in bits per second. A format without a known rate gives 0 for both: AVI with no
    // compressor chosen, Real, and 1024, which has no profiles.
    struct Case {
        int format;
        int video, audio;
    } cases[] = {
        {50, 1150000, 224000}, {82, 2500000, 224000}, {83, 5500000, 384000},  {128, 0, 0},  {256, 3500000, 8000},
        {512, 0, 0},           {2048, 64000, 12200},  {4096, 768000, 128000}, {1024, 0, 0},
    };
    for (const Case& c : cases) {
        profile.SelectVideoFormat(c.format);
        // The three MPEG formats share one list, so the index has to follow the format: 0 for VCD,
        // 1 for SVCD, 2 for DVD. For the others it plays no part.
        profile.m_CurrentMPEGProfile = c.format == 82 ? 1 : c.format == 83 ? 2 : 0;
        EXPECT_EQ(profile.GetBitrate(false), c.video) << c.format;
        EXPECT_EQ(profile.GetBitrate(true), c.audio) << c.format;
    }
    profile.SelectVideoFormat(83);
    profile.m_CurrentMPEGProfile = 2;
    // The field is a position in a table of rates, not a rate: 3 stands for 192000 bit/s.
    profile.MPEGProfiles[2]->m_MPEGAudioBitrate = 3;
    EXPECT_EQ(profile.GetBitrate(true), 192000);
}

TEST(kstCompressProfile, CalcBitrateFitsMpegToItsMedia)
{
    ScriptedHost host;
    // In expectFewest, -1 leaves the range of disc counts unchecked. Both modes are covered: with
    // a fixed bit rate the number of discs follows from the length, with auto-fit the bit rate
    // follows from the discs. At 1150000 + 224000 bit/s an hour takes about 618 MB and two hours
    // about 1237 MB, hence one and two CDs.
    struct Case {
        const char* what;
        int format, profileIndex, medium;
        int64_t seconds;
        bool autoFit;
        int cdnum;
        int expectBitrate, expectCdnum, expectFewest, expectMost;
        bool expectNonStandard;
    } cases[] = {
        // An hour of VCD fits one 700 MB CD; two hours need two.
        {"VCD fixed", 50, 0, 11, 3600, false, 1, 1150000, 1, -1, -1, false},
        {"VCD fixed, two CDs", 50, 0, 11, 7200, false, 1, 1150000, 2, -1, -1, false},
        // Auto-fit: the bit rate that fills one CD, clamped into the range.
        {"VCD auto one CD", 50, 0, 11, 4800, true, 1, 1050498, 1, 1, 1, true},
        {"VCD auto short", 50, 0, 11, 600, true, 1, 1752000, 1, 1, 1, true},
        {"DVD auto", 83, 2, 21, 5400, true, 1, 5947968, 1, 1, 1, true},
        // A list shorter than a second changes nothing.
        {"DVD short", 83, 2, 21, 0, true, 3, 5500000, 3, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kstCompressProfile profile;
        profile.SelectVideoFormat(c.format);
        profile.m_CurrentMPEGProfile = c.profileIndex;
        profile.UpdateCurrentPreprocessing();
        // Comes after UpdateCurrentPreprocessing, so that the medium is set in the entry under
        // test.
        profile.SetMediaSize(c.medium);
        // The row with 0 seconds stands for half a second, 5000000 units, so it tests a list that
        // is short but not empty.
        profile.TotalMediaTime = c.seconds * kSecond + (c.seconds == 0 ? kSecond / 2 : 0);
        MPEGProfile& mpeg = *profile.MPEGProfiles[c.profileIndex];
        mpeg.AutoFitToMediaSize = c.autoFit;
        mpeg.cdnum = c.cdnum;
        // The result tells whether the format has a calculation, not whether a value changed, so
        // it is true for the half second as well.
        EXPECT_TRUE(profile.CalcBitrate());
        EXPECT_EQ(mpeg.bitrate, c.expectBitrate);
        EXPECT_EQ(mpeg.cdnum, c.expectCdnum);
        // In the short row the range is expected to be still 0 to 0, as it was before the call.
        if (c.expectFewest >= 0) {
            EXPECT_EQ(mpeg.cdnumRange.minimum, c.expectFewest);
            EXPECT_EQ(mpeg.cdnumRange.maximum, c.expectMost);
        }
        // Auto-fit gives rates off the standard, such as 1050498, so the entry has to permit them
        // from then on. The short row does not get that far, and the flag stays false.
        EXPECT_EQ(mpeg.AllowNonStandardBitrates, c.expectNonStandard);
    }
}

TEST(kstCompressProfile, CalcBitrateForAviAndWmv)
{
    ScriptedHost host;
    kstCompressProfile profile;
    // AVI: a 700 MB CD, an hour, 128 kbit/s MP3 audio, XviD-like range.
    profile.SelectVideoFormat(128);
    profile.UpdateCurrentPreprocessing();
    profile.SetMediaSize(11);
    profile.TotalMediaTime = 3600 * kSecond;
    dsuAVICompressProfile& avi = *profile.AVIProfiles[0];
    // The calculation is set up as for codecs whose bit rates can be chosen. The range then gives
    // the limits for the video, and its lower end, 1000000, is the expected rate before auto-fit.
    avi.canVideoBitrate = avi.canAudioBitrate = true;
    avi.m_AudioBitrate = 128000;
    avi.range.Set(1000000, 8000000);
    avi.cdnum = 4;
    // Without auto-fit nothing changes, but the format has a calculation.
    EXPECT_TRUE(profile.CalcBitrate());
    EXPECT_EQ(avi.bitrate, 1000000);
    EXPECT_EQ(avi.cdnum, 4);
    avi.AutoFitToMediaSize = true;
    EXPECT_TRUE(profile.CalcBitrate());
    const int64_t media = avi.m_Preprocessing.m_GeneralSettings.m_MediaSize.GetMaxBytes();
    // An hour at 128000 bit/s is 57600000 bytes, which are taken off the medium before the video
    // gets its share.
    const int64_t audio = 128000LL * 3600 / 8;
    // The wanted size is in KB and leaves 24 bytes a picture for the container: 90000 pictures at
    // 25 fps take 2160000 bytes, or 2109 KB. Each term is divided by itself, as the rounding has
    // to match.
    EXPECT_EQ(avi.m_DesiredVideoSize, (media - audio) / 1024 - (3600LL * 25) * 24 / 1024);
    // The bit rate, unlike the wanted size, does not subtract the overhead for each picture.
    EXPECT_EQ(avi.bitrate, static_cast<int>((media - audio) / 3600.0 * 8));
    // The count of 4 set above is replaced, since the calculation fills a single CD.
    EXPECT_EQ(avi.cdnum, 1);
    EXPECT_EQ(avi.cdnumRange.minimum, 1);
    // Frame rate of the preprocessing counts in the per-frame overhead.
    avi.m_Preprocessing.m_StandardFramerates.Set(6);
    profile.CalcBitrate();
    EXPECT_EQ(avi.m_DesiredVideoSize, (media - audio) / 1024 - static_cast<int64_t>(3600 * 29.97) * 24 / 1024);

    // WMV: the same budget divided by 1.01, clamped into 18,000..7,000,000.
    profile.SelectVideoFormat(256);
    // Index 0 is "WMV Standard", whose audio runs at 8000 bit/s, or 3600000 bytes an hour.
    profile.m_CurrentWMVProfile = 0;
    profile.UpdateCurrentPreprocessing();
    profile.SetMediaSize(11);
    dsuWMVCompressProfile& wmv = *profile.WMVProfiles[0];
    wmv.AutoFitToMediaSize = true;
    EXPECT_TRUE(profile.CalcBitrate());
    const int64_t wmvMedia = wmv.m_Preprocessing.m_GeneralSettings.m_MediaSize.GetMaxBytes();
    const int64_t wmvAudio = 8000LL * 3600 / 8;
    // The inner cast drops the fraction before the division by 1.01. Without it the expected value
    // could be off by one.
    EXPECT_EQ(wmv.bitrate, static_cast<int>(static_cast<int64_t>((wmvMedia - wmvAudio) / 3600.0 * 8) / 1.01));
    profile.TotalMediaTime = 60 * kSecond;  // would need 90 Mbit/s
    profile.CalcBitrate();
    EXPECT_EQ(wmv.bitrate, 7000000);

    // A damaged length (centuries) still gives bit rates inside the range.
    profile.TotalMediaTime = INT64_MAX;
    profile.CalcBitrate();
    // At that length the audio alone would be far larger than the medium, and the result is the
    // lower limit, not a negative or wrapped number.
    EXPECT_EQ(wmv.bitrate, 18000);

    profile.SelectVideoFormat(512);
    // Real has no calculation, which is told by the return value.
    EXPECT_FALSE(profile.CalcBitrate());
}

// The editor's changes must not reach the profile until the dialog is confirmed.
TEST(kstCompressProfile, EditOptionsTakesTheEditorsProfileOnlyOnOk)
{
    ScriptedHost host;
    kstCompressProfile profile;
    // Stands in for the user: the change is made in both runs, so the dialog's result is the one
    // difference between them.
    host.editorAction = [](kstCompressProfile& edited) { edited.MpegQuality = 4; };
    host.editorResult = IDCANCEL;
    EXPECT_FALSE(profile.EditOptions());
    // 1 is the value from construction.
    EXPECT_EQ(profile.MpegQuality, 1);
    host.editorResult = IDOK;
    EXPECT_TRUE(profile.EditOptions());
    EXPECT_EQ(profile.MpegQuality, 4);
    // Shows that the editor did run in the cancelled case, so the unchanged value there comes from
    // discarding the edit.
    EXPECT_EQ(host.editorRuns, 2);
}

// The record's users rely on these values when they fill only their fields.
TEST(PreviewSource, ConstructionValues)
{
    // The bench for whole runs, for example, sets the first track flag, the receiver of
    // notifications and two paths, and leaves the rest as constructed here.
    PreviewSource request;
    EXPECT_FALSE(request.m_bFirstTrack);
    EXPECT_FALSE(request.m_VideoPin.IsValid());
    EXPECT_FALSE(request.m_AudioPin.IsValid());
    EXPECT_EQ(nullptr, request.m_pNotify);
    EXPECT_EQ(nullptr, request.m_pGraph);
    EXPECT_TRUE(request.m_SourcePath.IsEmpty());
    EXPECT_TRUE(request.m_OutputPath.IsEmpty());
    EXPECT_TRUE(request.m_SecondPath.IsEmpty());
    // This starts at 2, not 0, unlike its neighbour below, so clearing the record to zero would
    // not be the same as constructing it.
    EXPECT_EQ(2, request.m_nPassThrough1);
    EXPECT_EQ(0, request.m_nPassThrough2);
    EXPECT_FALSE(request.m_DvdSource.isDVDSource);
    EXPECT_EQ(0, request.m_nRequestMode);
    EXPECT_FALSE(request.m_bEncodeAudioExtra);
    EXPECT_EQ(nullptr, request.m_pGrabberCallback);
    // Both flags start as true: a caller who wants to keep temporary files or existing output has
    // to say so.
    EXPECT_TRUE(request.m_bDeleteTempFiles);
    EXPECT_TRUE(request.m_bOverwriteFiles);
    EXPECT_EQ(nullptr, request.m_pEditOptions);
    EXPECT_EQ(0, request.m_nPass);
    EXPECT_EQ(0, request.m_Length);
    EXPECT_FALSE(request.m_bBuildOnly);
    // The six engine values, then the AVI builder's.
    for (int32_t value : {request.m_nCropLeftRight, request.m_nCropTopBottom, request.m_nSplitter,
                          request.m_nRequantPercent, request.m_nReserved1, request.m_nReserved2})
        EXPECT_EQ(0, value);
    // Checked apart from the loop because it starts at 2, where the six engine values start at 0.
    EXPECT_EQ(2, request.m_nAviBuilderValue);
}
