// Convert tracks: what they store, where their output goes, what the list
// reads of them, their size estimate, and their sources read under Wine
// (ffmpeg's files, a dvdauthor title, the DVD-readiness verdicts).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "ConvertModuleSupport.h"
#include "FileHelpers.h"
#include "TestFiles.h"
#include "dvbtodvd.h"
#include "ArchiveItemFile.h"

using namespace convertmodule;

namespace {

// Members are built from top to bottom and destroyed in reverse, so the host and the log exist
// before the module and outlive it. Keep this order when adding members.
struct TrackTest : ::testing::Test {
    RecordingHost host;
    LogLines log;
    RecordingModule module;  // the profile the tracks compute against
};

// Starts from a zeroed structure and sets only the two GUIDs, so the type has no format block.
// That is enough for tests that only ask whether a stream is there.
DirectShow::nMediaType Type(const GUID& major, const GUID& subtype)
{
    AM_MEDIA_TYPE mt = {};
    mt.majortype = major;
    mt.subtype = subtype;
    return DirectShow::nMediaType(&mt);
}

// The command selects the format, which decides the extension and the default subfolder. With the
// default folder on, destFolder is ignored; otherwise it is used with or without a trailing
// backslash. A copy number above 0 is added to the name, so entry 2 under command 1903 gives
// clip_2.avi, while entry 0 adds nothing.
TEST_F(TrackTest, DestinationFolderAndNameFollowTheFormatTheFolderChoiceAndTheCopyNumber)
{
    const struct {
        UINT formatCommand;
        bool useDefault;
        const char* folder;
        int entry;
        const char* expected;
    } cases[] = {
        {1902, true, "", 0, "C:\\movies\\DVD\\clip.mpg"},
        {1903, true, "", 2, "C:\\movies\\AVI\\clip_2.avi"},
        {1928, false, "D:\\out", 0, "D:\\out\\clip.rm"},
        {1929, false, "D:\\out\\", 1, "D:\\out\\clip_1.wmv"},
        {1988, true, "D:\\ignored", 0, "C:\\movies\\MP4\\clip.mp4"},
    };
    for (const auto& c : cases) {
        Command(module, c.formatCommand);
        kstConvertTrack track;
        // Checked before the case overwrites the flag, as this is the only look at a new track's
        // starting value.
        EXPECT_TRUE(track.useDefaultFolder);
        track.destName = "clip";
        track.useDefaultFolder = c.useDefault;
        track.destFolder = c.folder;
        track.entry = c.entry;
        EXPECT_EQ(std::string(track.GetDestinationFileName()), c.expected);
    }
}

// Separators, colons and control characters each become one underscore, so the name cannot leave
// the destination folder: "C:\other\clip" turns into "C__other_clip". Dots stay, which makes ".."
// plus ".mpg" read "...mpg". Reserved device names such as con get a leading underscore, in either
// letter case.
TEST_F(TrackTest, DestinationNamesFromOutsideNameAFileOfTheDestinationFolder)
{
    // A stored project, the list's edit field or a playlist entry's file.
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"clip", "D:\\out\\clip.mpg"},
        {"..\\..\\Windows\\evil", "D:\\out\\.._.._Windows_evil.mpg"},
        {"C:\\other\\clip", "D:\\out\\C__other_clip.mpg"},
        {"../up", "D:\\out\\.._up.mpg"},
        {"..", "D:\\out\\...mpg"},
        {"con", "D:\\out\\_con.mpg"},
        {"LPT1", "D:\\out\\_LPT1.mpg"},
        {"a\tb\n", "D:\\out\\a_b_.mpg"},
    };
    Command(module, 1902);
    for (const auto& c : cases) {
        kstConvertTrack track;
        track.useDefaultFolder = false;
        track.destFolder = "D:\\out";
        track.destName = c.name;
        EXPECT_EQ(std::string(track.GetDestinationFileName()), c.expected) << c.name;
    }
}

TEST_F(TrackTest, TextsPropertiesAndStreamMaskAsTheListReadsThem)
{
    kstConvertTrack track;
    track.video.file = "C:\\v\\short.avi";
    track.audio.file = "C:\\v\\a_longer_name.wav";
    // Lengths count units of 100 ns, 10,000,000 to the second; 3723 seconds are 3600 + 2 * 60 + 3.
    track.length = 3723LL * 10000000;  // 1:02:03
    track.estimatedSize = 5000;
    track.estimatedVideoSize = 4000;
    // Sound and picture come from different files here, and the column is expected to show the
    // sound file's name, the longer of the two.
    EXPECT_STREQ(track.GetDisplayText(0), "a_longer_name.wav");
    EXPECT_STREQ(track.GetDisplayText(1), "xMPEG2_VIDEO");
    EXPECT_STREQ(track.GetDisplayText(2), "1000 kb/s");
    EXPECT_STREQ(track.GetDisplayText(3), "01:02:03");
    // The destination column stays blank until the track has a name, then shows it with the
    // profile's extension.
    EXPECT_STREQ(track.GetDisplayText(4), "");
    track.destName = "short";
    EXPECT_STREQ(track.GetDisplayText(4), "short.mpg");
    EXPECT_STREQ(track.GetDisplayText(7), "");

    // The ids 8 and 9 must be refused with the zeroed nType left as it was. Id 4 is accepted
    // although its type is also 0, so the return value and the type have to be checked separately.
    const struct {
        int id;
        bool answered;
        int type;
    } properties[] = {{3, true, DISPPROP_SUM_DOUBLE}, {5, true, DISPPROP_SUM_INT64}, {10, true, DISPPROP_SUM_INT64},
                      {8, false, 0},                  {9, false, 0},                 {4, true, 0}};
    for (const auto& p : properties) {
        DisplayProperty property = {};
        EXPECT_EQ(track.GetProperty(&property, p.id), p.answered) << p.id;
        EXPECT_EQ(property.nType, p.type) << p.id;
    }
    DisplayProperty property = {};
    track.GetProperty(&property, 3);
    // pValue is untyped, and nType says how to read it: a double for DISPPROP_SUM_DOUBLE, a 64-bit
    // integer for DISPPROP_SUM_INT64. Casting it to the wrong one would give a meaningless number.
    EXPECT_DOUBLE_EQ(*static_cast<double*>(property.pValue), 3723.0);
    track.GetProperty(&property, 10);
    // Property 10 is the video share, 4000, and not the total of 5000.
    EXPECT_EQ(*static_cast<int64_t*>(property.pValue), 4000);

    // The mask is read in three states: no type set, video alone, then both. Only the last is
    // expected to give 3.
    EXPECT_EQ(track.GetInfo(-1), 0);
    track.video.type = Type(MEDIATYPE_Video, MEDIASUBTYPE_RGB24);
    EXPECT_EQ(track.GetInfo(-1), 0);  // video only
    track.audio.type = Type(MEDIATYPE_Audio, MEDIASUBTYPE_PCM);
    EXPECT_EQ(track.GetInfo(-1), 3);

    // A DVD title shows its name and its audio tracks.
    kstConvertTrack dvd;
    dvd.m_DVDSource.isDVDSource = true;
    dvd.m_DVDSource.displayname = "VIDEO_TS in D:";
    // The title's own seconds feed the length column, as track.length is never set here; 61
    // seconds read 00:01:01.
    dvd.m_DVDSource.lengthinseconds = 61;
    dvd.m_DVDSource.AddAudioTrack()->displayname = "English AC3";
    dvd.m_DVDSource.AddAudioTrack()->displayname = "Deutsch AC3";
    EXPECT_STREQ(dvd.GetDisplayText(0), "English AC3;Deutsch AC3");
    EXPECT_STREQ(dvd.GetDisplayText(3), "00:01:01");
    EXPECT_STREQ(dvd.GetDisplayText(1), "");
}

// The track and the profile each have a DVD source. The two list files get different names, so the
// test notices if the estimate leaves the track's source behind in the profile.
TEST_F(TrackTest, TheSizeEstimateLeavesTheRunningProfilesDvdSourceAlone)
{
    kstConvertTrack track;
    track.length = 10LL * 10000000;
    track.m_DVDSource.isDVDSource = true;
    track.m_DVDSource.listfile = "C:\\temp\\mine.lst";
    module.m_Profile.m_DvdSource.listfile = "C:\\temp\\running.lst";
    EXPECT_TRUE(track.UpdateData(-1));
    EXPECT_EQ(module.m_Profile.m_DvdSource.listfile, CString("C:\\temp\\running.lst"));
    EXPECT_FALSE(module.m_Profile.m_DvdSource.isDVDSource);
    // Bits per second times 10 seconds, divided by 8, gives bytes; a rate of 1,000,000 would come
    // to 1,250,000. Each stream is cut to a whole number before the two are added, and adding
    // first could differ by one byte.
    const int64_t video = static_cast<int64_t>(module.m_Profile.GetBitrate(false) * 10.0 / 8.0);
    const int64_t audio = static_cast<int64_t>(module.m_Profile.GetBitrate(true) * 10.0 / 8.0);
    EXPECT_EQ(track.estimatedVideoSize, video);
    EXPECT_EQ(track.estimatedSize, video + audio);

    // A track without a length has nothing to estimate, so UpdateData returns false and the size
    // stays 0.
    kstConvertTrack empty;
    EXPECT_FALSE(empty.UpdateData(-1));
    EXPECT_EQ(empty.estimatedSize, 0);
}

// Stores a filled track, compares the text with the golden file, then loads it into a new track. A
// changed field name, order or number format fails the first half, and a field that is written but
// not read back can fail the second.
TEST_F(TrackTest, AStoredTrackMatchesTheGoldenFileAndLoadsBack)
{
    kstConvertTrack track;
    track.video.file = "C:\\v\\clip.avi";
    track.video.bitrate = 1150000;
    track.video.bitrate_avg = 1100000;
    track.video.fps = 25.0;
    track.audio.file = "C:\\v\\clip.wav";
    track.destName = "clip";
    track.destFolder = "D:\\out";
    track.useDefaultFolder = false;
    track.imgSize[0] = 352;
    track.imgSize[1] = 288;
    track.length = 30LL * 10000000;
    track.title = "Clip";
    track.volumeId = 0xABCD1234;
    track.volumeName = "VOL";
    track.isOnRemovableMedia = true;
    track.entry = 2;
    track.crop_left_right = 8;
    track.crop_top_bottom = 4;
    const std::string stored = mvxtest::fixturePath("convert", "module/out/track.xml");
    // The flag is false for storing and true for loading, and both calls have to name the same
    // root, TRACK.
    ASSERT_TRUE(ArchiveItemPath(&track, false, stored.c_str(), "TRACK"));
    EXPECT_EQ(mvxtest::readWholeText(stored),
              mvxtest::readWholeText(mvxtest::fixturePath("", "../../tests/app/convert/golden/track.xml")));

    kstConvertTrack loaded;
    ASSERT_TRUE(ArchiveItemPath(&loaded, true, stored.c_str(), "TRACK"));
    EXPECT_EQ(loaded.destFolder, CString("D:\\out"));
    EXPECT_FALSE(loaded.useDefaultFolder);
    EXPECT_EQ(loaded.entry, 2);
    EXPECT_EQ(loaded.volumeId, 0xABCD1234u);
    EXPECT_EQ(loaded.crop_left_right, 8);
    EXPECT_EQ(loaded.video.bitrate_avg, 1100000);
    EXPECT_STREQ(loaded.audio.file.GetPath(), "C:\\v\\clip.wav");
    EXPECT_EQ(loaded.length, 30LL * 10000000);
    EXPECT_GT(loaded.estimatedSize, 0);  // loading ends with the sizes recomputed
    // The thumbnail object exists after loading, but it holds no picture.
    EXPECT_TRUE(loaded.thumbnail->IsEmpty());
}

// ---- sources read under Wine -------------------------------------------------------------------------

std::map<std::string, double> Durations()
{
    // Reads pairs of name and seconds split at white space, so a name cannot contain a space.
    // Reading ends at the first pair that does not parse, and later entries would then be missing
    // from the map.
    std::map<std::string, double> durations;
    std::istringstream lines(mvxtest::readWholeText(mvxtest::fixturePath("convert", "module/in/durations.txt")));
    std::string name;
    double seconds = 0;
    while (lines >> name >> seconds)
        durations[name] = seconds;
    return durations;
}

std::string In(const char* name)
{
    return mvxtest::fixturePath("convert", std::string("module/in/") + name);
}

TEST_F(TrackTest, FilesOfFfmpegGiveTheirTypesRatesSizesAndLengths)
{
    const std::map<std::string, double> durations = Durations();
    // The uncompressed sound runs at 48000 sample frames of 4 bytes, times 8 bits, which is
    // 1,536,000 bit/s. The zeros of tone.wav are placeholders, since size and frame rate are
    // compared only for files with video.
    const struct {
        const char* name;
        bool video, audio;
        int width, height;
        double fps;
        int audioRate;  // bit/s of the sound
    } cases[] = {
        {"clip.avi", true, true, 320, 240, 25.0, 48000 * 4 * 8},
        {"pal_dvd.mpg", true, true, 720, 576, 25.0, 448000},
        {"tone.wav", false, true, 0, 0, 0.0, 48000 * 4 * 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kstConvertTrack track;
        const std::string path = In(c.name);
        ASSERT_TRUE(track.SetSource(path.c_str(), nullptr, false));
        EXPECT_EQ(!track.video.type.IsEmpty(), c.video);
        EXPECT_EQ(!track.audio.type.IsEmpty(), c.audio);
        if (c.video) {
            EXPECT_STREQ(track.video.file.GetPath(), path.c_str());
            EXPECT_EQ(track.imgSize[0], c.width);
            EXPECT_EQ(track.imgSize[1], c.height);
            EXPECT_NEAR(track.video.fps, c.fps, 0.01);
            EXPECT_GT(track.video.bitrate_avg, 0);
            // The map's at() throws for a name that durations.txt lacks, so a new video case needs
            // an entry there.
            EXPECT_NEAR(track.LengthSeconds(), durations.at(c.name), 0.1);
            EXPECT_TRUE(track.audio.file.IsEmpty());  // the sound of the same file
            EXPECT_EQ(track.GetInfo(-1), 3);
        } else {
            EXPECT_STREQ(track.audio.file.GetPath(), path.c_str());
        }
        // The sound's rate is its wave format's average bytes a second.
        EXPECT_EQ(track.audio.bitrate, c.audioRate);
        EXPECT_FALSE(track.isOnNetwork);
    }
}

// With "use a picture" set the thumbnail is that picture file, at 50 x 42;
// a file that does not load leaves a blank one and says so.
TEST_F(TrackTest, TheStandardThumbnailIsThePictureFile)
{
    kstConvertTrack track;
    track.options.useBitmap = true;
    track.options.thumbFilename = In("thumb.png").c_str();
    ASSERT_TRUE(track.SetSource(In("clip.avi").c_str(), nullptr, true));
    ASSERT_FALSE(track.thumbnail->IsEmpty());
    EXPECT_EQ(track.thumbnail->GetWidth(), 50);
    EXPECT_EQ(track.thumbnail->GetHeight(), 42);
    const BYTE* pixels = track.thumbnail->GetPixels();
    // Rows are padded to a multiple of 4 bytes: 50 * 3 = 150, plus 3 is 153, and clearing the two
    // low bits leaves 152.
    const int stride = (50 * 3 + 3) & ~3;
    // Samples the first pixel, one in the middle (row 21, column 25) and the last (row 41, column
    // 49). All three must be red, so it does not matter whether rows are stored from the top or
    // from the bottom.
    for (int at : {0, 21 * stride + 25 * 3, 41 * stride + 49 * 3}) {
        SCOPED_TRACE(at);
        EXPECT_LT(pixels[at], 40);       // blue
        EXPECT_LT(pixels[at + 1], 40);   // green
        EXPECT_GT(pixels[at + 2], 200);  // red
    }
    // This has to come before the missing picture is tried below, because that attempt logs the
    // very same message.
    EXPECT_FALSE(log.Has("Could not load thumb bitmap"));
    track.options.thumbFilename = In("nothing_here.png").c_str();
    // A missing picture costs only the thumbnail; the source itself is still accepted.
    ASSERT_TRUE(track.SetSource(In("clip.avi").c_str(), nullptr, true));
    EXPECT_TRUE(log.Has("Could not load thumb bitmap"));
}

TEST_F(TrackTest, UnreadableSourcesAreRefusedWithTheirMessage)
{
    const std::string bad = mvxtest::fixturePath("convert", "module/out/broken.MOV");
    // The temporary stream is destroyed at the end of this statement, so the text is written and
    // the file closed before SetSource opens it.
    std::ofstream(bad, std::ios::binary) << "this is no movie at all, just text of some length";
    const struct {
        std::string path;
        const char* message;
    } cases[] = {
        {In("nothing_here.avi"), "File not found."},
        {In("empty.avi"), "The File could not be opened."},
        {bad, "Only Quicktime Files compatible to version 3.0 are supported."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        kstConvertTrack track;
        EXPECT_FALSE(track.SetSource(c.path.c_str(), nullptr, false));
        // The log is not emptied between cases. The check still holds because the three messages
        // differ, and a new case should bring a message of its own.
        EXPECT_TRUE(log.Has(c.message));
    }
    // Neither of the first two touches the drive flags.
    kstConvertTrack track;
    // Set to true beforehand, so that a refused source that reset the flag would be noticed.
    track.isOnNetwork = true;
    track.SetSource(In("nothing_here.avi").c_str(), nullptr, false);
    EXPECT_TRUE(track.isOnNetwork);
}

TEST_F(TrackTest, TheDriveKindSetsTheRemovableAndNetworkFlags)
{
    const std::string path = In("clip.avi");
    // The host's drive types are looked up by root, so the key is taken from the fixture's own
    // path and works on whatever drive the fixtures are.
    const std::string root = nFilePath(path.c_str()).GetRoot().GetPath();
    const struct {
        UINT type;
        bool removable, network;
    } cases[] = {{DRIVE_CDROM, true, false},
                 {DRIVE_REMOVABLE, true, false},
                 {DRIVE_REMOTE, false, true},
                 {DRIVE_FIXED, false, false}};
    for (const auto& c : cases) {
        host.driveTypes[root] = c.type;
        kstConvertTrack track;
        // Both flags start opposite to the expected value, so a pass proves that SetSource sets
        // them as well as clears them.
        track.isOnRemovableMedia = !c.removable;
        track.isOnNetwork = !c.network;
        ASSERT_TRUE(track.SetSource(path.c_str(), nullptr, false));
        EXPECT_EQ(track.isOnRemovableMedia, c.removable) << c.type;
        EXPECT_EQ(track.isOnNetwork, c.network) << c.type;
    }
}

TEST_F(TrackTest, ADvdTitleWritesItsListFileAndSumsItsVobs)
{
    CreateDirectoryA(mvxtest::fixturePath("convert", "module/out/temp").c_str(), nullptr);
    host.tempDir = mvxtest::fixturePath("convert", "module/out/temp");
    kstConvertTrack track;
    track.m_DVDSource.isDVDSource = true;
    track.m_DVDSource.shortname = "DVD_in_C";
    track.m_DVDSource.lengthinseconds = 3;
    WIN32_FIND_DATAA found;
    const std::string videoTs = In("dvdtitle\\VIDEO_TS");
    HANDLE search = FindFirstFileA((videoTs + "\\VTS_01_*.VOB").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    LONGLONG total = 0;
    std::string expectedList;
    do {
        // VTS_01_0.VOB holds the title set's menu in the DVD-Video layout; the title itself starts
        // at VTS_01_1.VOB.
        if (std::string(found.cFileName) == "VTS_01_0.VOB")
            continue;
        const std::string vob = videoTs + "\\" + found.cFileName;
        track.m_DVDSource.vobfiles.Add(vob.c_str());
        // The expected text grows in the same order as vobfiles, so the order in which the search
        // returns the files does not matter.
        expectedList += vob + "\r\n";
        total += (static_cast<LONGLONG>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // Guards the access to vobfiles[0] below.
    ASSERT_GT(track.m_DVDSource.vobfiles.GetSize(), 0);

    ASSERT_TRUE(track.SetSource(track.m_DVDSource.vobfiles[0], nullptr, false));
    const std::string list = static_cast<const char*>(track.m_DVDSource.listfile);
    // The name carries a fixed time stamp. It can therefore be compared whole, and the second call
    // further down meets the same file again.
    EXPECT_EQ(list, host.tempDir + "\\DVDSrc_20240102_030405.lst");
    EXPECT_EQ(mvxtest::readWholeText(list), expectedList);
    EXPECT_EQ(track.m_DVDSource.lengthinbytes, total);
    EXPECT_EQ(track.length, 3LL * 10000000);
    EXPECT_EQ(track.destName, CString("DVD_in_C"));
    // A second call finds the old list and makes it anew.
    ASSERT_TRUE(track.SetSource(track.m_DVDSource.vobfiles[0], nullptr, false));
    EXPECT_TRUE(log.Has("Listfile Exists!"));
}

TEST_F(TrackTest, TheDvdReadinessVerdictsReachTheUserThroughTheTrackSource)
{
    // Runs the real DvbToDvdFile check behind the host's hook, so the verdicts come from the files
    // themselves and not from canned answers.
    host.dvdCheck = [](const char* path, int mode) { return DvbToDvdFile(path, mode); };
    const struct {
        std::string path;
        // Verdict 0 shows a tip and no box, 1 shows one box, and 2 shows neither.
        int verdict;
        size_t boxes;  // the patch offer asks, and No leaves the file alone
    } cases[] = {
        {mvxtest::fixturePath("dvbtodvd", "paldvd.mpg"), 0, 0},
        {mvxtest::fixturePath("dvbtodvd", "highrate_orig.mpg"), 1, 1},
        {mvxtest::fixturePath("dvbtodvd", "clip.avi"), 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The host is shared by all cases, so its records are emptied before each one; otherwise
        // the counts below would add up.
        host.dvdChecks.clear();
        host.boxes.clear();
        host.tips.clear();
        kstConvertTrack track;
        track.SetSource(c.path.c_str(), nullptr, false);
        ASSERT_EQ(host.dvdChecks.size(), 1u);
        EXPECT_EQ(host.dvdChecks[0], std::make_pair(0, c.verdict));
        EXPECT_EQ(host.boxes.size(), c.boxes);
        EXPECT_EQ(host.tips.size(), c.verdict == 0 ? 1u : 0u);
    }
}

}  // namespace
