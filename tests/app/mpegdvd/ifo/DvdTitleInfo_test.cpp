// The title information query: the fixture against lsdvd -x, the file size
// limits and messages, and the decoding rules on built title sets.
#include "IfoTestUtil.h"
#include "MpegDvdTestUtil.h"

#include "DvdTitleInfo.h"
#include "FileUtil.h"
#include "IfoWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace qorv;
using namespace qorv::ifo;
using ifotest::Bytes;

namespace {

// One title as the lsdvd listing gives it, filled by readLsdvd and used as the expected values of
// the fixture test. The counts start at -1, so a title whose header could not be scanned matches
// no real number of cells or audio streams.
struct LsdvdTitle {
    long lengthMs = -1;
    int chapters = -1, cells = -1, audioStreams = -1;
    double fps = 0;
    int width = 0, height = 0;
    std::string aspect;
    struct Audio {
        std::string format;
        int frequency = 0, channels = 0;
    };
    std::vector<Audio> audio;
    std::vector<long> cellMs;
};

// Turns "h:m:s.ms" into milliseconds: "01:02:03.480" gives 3723 * 1000 + 480 = 3723480. The part
// behind the point is read as a whole number, so it needs its three digits; ".5" would count as 5
// ms. An empty string gives 0.
long millis(const char* hms)
{
    unsigned h = 0, m = 0, s = 0, ms = 0;
    std::sscanf(hms, "%u:%u:%u.%u", &h, &m, &s, &ms);
    return ((h * 60 + m) * 60 + s) * 1000L + ms;
}

// Returns the text between the key and the next comma. Without a comma the count passed to substr
// is larger than the rest of the line and is cut there, so the last field of a line works too. A
// missing key gives an empty string, which the callers turn into 0.
std::string after(const std::string& line, const std::string& key)
{
    const std::size_t at = line.find(key);
    if (at == std::string::npos)
        return "";
    const std::size_t from = at + key.size();
    return line.substr(from, line.find(',', from) - from);
}

// Works line by line: a "Title: " line opens a new entry, and the FPS, audio and cell lines behind
// it go to the entry opened last. Detail lines before the first title are dropped. An unreadable
// listing gives an empty vector, which the fixture test's first assertion catches.
std::vector<LsdvdTitle> readLsdvd()
{
    std::ifstream in(mpegdvdtest::fixture("dvd.lsdvd").c_str());
    std::vector<LsdvdTitle> titles;
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 7, "Title: ") == 0) {
            LsdvdTitle t;
            t.lengthMs = millis(after(line, "Length: ").c_str());
            std::sscanf(line.c_str() + line.find("Chapters: "), "Chapters: %d, Cells: %d, Audio streams: %d",
                        &t.chapters, &t.cells, &t.audioStreams);
            titles.push_back(t);
        } else if (!titles.empty() && line.find("FPS: ") != std::string::npos) {
            titles.back().fps = std::atof(after(line, "FPS: ").c_str());
            titles.back().width = std::atoi(after(line, "Width: ").c_str());
            titles.back().height = std::atoi(after(line, "Height: ").c_str());
            titles.back().aspect = after(line, "Aspect ratio: ");
        } else if (!titles.empty() && line.find("\tAudio: ") == 0) {
            LsdvdTitle::Audio a;
            a.format = after(line, "Format: ");
            a.frequency = std::atoi(after(line, "Frequency: ").c_str());
            a.channels = std::atoi(after(line, "Channels: ").c_str());
            titles.back().audio.push_back(a);
        } else if (!titles.empty() && line.find("\tCell: ") == 0) {
            titles.back().cellMs.push_back(millis(after(line, "Length: ").c_str()));
        }
    }
    return titles;
}

// Maps lsdvd's format names to the coding mode numbers the query reports. A name not listed gives
// -1 rather than 0, since 0 already stands for AC-3 and would hide the unknown name.
int codingModeOf(const std::string& lsdvdFormat)
{
    if (lsdvdFormat == "ac3")
        return 0;
    if (lsdvdFormat == "mpeg1")
        return 2;
    if (lsdvdFormat == "mpeg2ext")
        return 3;
    if (lsdvdFormat == "lpcm")
        return 4;
    if (lsdvdFormat == "dts")
        return 6;
    return -1;
}

std::string writeTemp(const mpegdvdtest::TempDir& dir, const std::string& name, const Bytes& bytes)
{
    // A short write is reported as a failure here, but the path is returned all the same and the
    // case goes on.
    const std::string path = dir.file(name);
    EXPECT_EQ(int(bytes.size()), writeFile(path, bytes.data(), int(bytes.size())));
    return path;
}

// A title set of one PGC whose header and cells the cases patch.
VtsInfo oneTitle()
{
    VtsInfo v(0x11, 0, 0, 40, 1);
    v.titleattr.videocompressionmode = 1;
    v.titleattr.tvsystem = 1;
    v.titleattr.resolution = 3;
    AudioAttrInfo ac3(0, 0, 6);
    ac3.language[0] = 'e';
    ac3.language[1] = 'n';
    v.titleattr.audio = {ac3, AudioAttrInfo(2, 0, 2)};
    v.titleattr.subpictures = {SubpictureAttrInfo(0, 1)};
    v.titleattr.subpictures[0].language[0] = 'd';
    v.titleattr.subpictures[0].language[1] = 'e';
    v.ptts = {{PttInfo(1, 1)}};
    v.pgcisrps = {PgciSrpInfo(1, 1, 0, 0, 0)};
    PgcInfo p;
    p.numprograms = 1;
    p.numcells = 2;
    p.framerate = 25;
    // 1 h 2 min 3 s and 12 frames at 25 per second: 3723 * 25 + 12 = 93087. The decoding test
    // expects these four parts back.
    p.numframes = ((1 * 60 + 2) * 60 + 3) * 25 + 12;
    // Slots 0 and 2 are set and slot 1 is left out, so the expected list {0, 0}, {2, 1} shows that
    // the slot number is kept with the control value and not replaced by a running count.
    p.audiocontrol[0] = 0;
    p.audiocontrol[2] = 1;
    p.subpicturecontrol[3] = SubpictureControlInfo(0, 0, 0, 0);
    p.haspgmap = p.hascpbit = 1;
    CellPlaybackInfo c1, c2;
    c1.framerate = c2.framerate = 25;
    // The cells name VOBUs by start sector, and these must be entries of v.vobus below. Sector 0
    // is the first entry and sector 20 the third, hence the expected indexes 1 and 3.
    c1.startcfvobu = 0;
    c1.startclvobu = 20;
    c1.endclvobu = 29;
    c2.startcfvobu = c2.startclvobu = 30;  // a cell of one VOBU
    c2.endclvobu = 39;
    c2.numframes = 37;
    p.cells = {c1, c2};
    v.pgcs = {p};
    v.vobus = {0, 10, 20, 30};
    return v;
}

}  // namespace

// Takes lsdvd's reading of the same disc as the reference, so the query is not measured against
// this project's own parser. The sizes are asserted before the loops because both sides are
// indexed together.
TEST(DvdTitleInfo, FixtureAgreesWithLsdvd)
{
    const std::vector<LsdvdTitle> lsdvd = readLsdvd();
    ASSERT_EQ(2u, lsdvd.size());
    DvdTitleInfo info;
    testing::internal::CaptureStdout();
    const int rc = dvdtrackinfo(ifotest::dvdFile("VTS_01_0.IFO"), &info);
    EXPECT_EQ("dvdtrackinfo(\"" + ifotest::dvdFile("VTS_01_0.IFO") + "\")\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(0, rc);
    ASSERT_EQ(lsdvd.size(), info.pgcs.size());  // title k plays PGC k in this title set
    EXPECT_EQ(lsdvd[0].width, info.width);
    EXPECT_EQ(lsdvd[0].height, info.height);
    EXPECT_EQ("4/3", lsdvd[0].aspect);
    EXPECT_EQ(0, info.aspectRatio);
    for (std::size_t t = 0; t < lsdvd.size(); ++t) {
        SCOPED_TRACE("title " + std::to_string(t + 1));
        const DvdTitleInfo::Pgc& pgc = info.pgcs[t];
        // lsdvd prints a fractional rate while the query reports a whole one, so the former is
        // rounded: 29.97 would become 30.
        EXPECT_EQ(int(lsdvd[t].fps + 0.5), pgc.frameRate);
        // The frames become milliseconds by integer division, as in 12 * 1000 / 25 = 480, and the
        // sum must equal lsdvd's length exactly.
        EXPECT_EQ(lsdvd[t].lengthMs,
                  ((pgc.hours * 60 + pgc.minutes) * 60 + pgc.seconds) * 1000L + pgc.frames * 1000L / pgc.frameRate);
        ASSERT_EQ(std::size_t(lsdvd[t].cells), pgc.cells.size());
        for (std::size_t c = 0; c < pgc.cells.size(); ++c) {
            const DvdTitleInfo::Cell& cell = pgc.cells[c];
            // The upper two bits of the time's last byte carry the rate, and 0x40 means 25 frames
            // per second. That is why the cell length below divides by a plain 25.
            EXPECT_EQ(0x40, cell.frameRateCode);
            EXPECT_EQ(lsdvd[t].cellMs[c],
                      ((cell.hours * 60 + cell.minutes) * 60 + cell.seconds) * 1000L + cell.frames * 1000L / 25);
            // The indexes count from 1; 0 means that the sector was not found in the VOBU map.
            EXPECT_GT(cell.firstVobuIndex, 0);
            EXPECT_GE(cell.lastVobuIndex, cell.firstVobuIndex);
        }
        EXPECT_EQ(std::size_t(lsdvd[t].audioStreams), pgc.audioStreams.size());
        // The audio attributes belong to the title set, not to a PGC, so each title of the listing
        // is compared with the same list.
        ASSERT_EQ(lsdvd[t].audio.size(), info.audio.size());
        for (std::size_t a = 0; a < info.audio.size(); ++a) {
            EXPECT_EQ(codingModeOf(lsdvd[t].audio[a].format), info.audio[a].codingMode) << a;
            EXPECT_EQ(lsdvd[t].audio[a].frequency, info.audio[a].sampleRate) << a;
            EXPECT_EQ(lsdvd[t].audio[a].channels, info.audio[a].channels) << a;
        }
    }
    EXPECT_TRUE(info.subpictureLanguages.empty());
    // The cells' VOBUs: the first cell of the second PGC begins at VOBU 8.
    EXPECT_EQ(8, info.pgcs[1].cells[0].firstVobuIndex);
}

TEST(DvdTitleInfo, SizeLimitsMissingFilesAndOtherFiles)
{
    mpegdvdtest::TempDir dir("ifo_titleinfo");
    Bytes image = mvxtest::readWholeFile(ifotest::dvdFile("VTS_01_0.IFO"));
    ASSERT_FALSE(image.empty());
    // Zero padding brings the image to 1000000 bytes, the largest size accepted, and leaves its
    // tables as they were. The one byte pushed next makes it 1000001 and must be refused.
    image.resize(1000000, 0);
    const std::string exact = writeTemp(dir, "exact.ifo", image);
    image.push_back(0);
    const std::string large = writeTemp(dir, "large.ifo", image);
    const std::string empty = writeTemp(dir, "empty.ifo", Bytes());
    const std::string vmg = ifotest::dvdFile("VIDEO_TS.IFO");
    struct Case {
        std::string path;
        int result;
        const char* message;
        std::size_t pgcs;
        const char* error;
    } cases[] = {
        {exact, 0, "", 2, ""},
        {large, 1, "sorry, file too large.\n", 0, ""},
        {dir.file("missing.ifo"), 1, "no file.\n", 0, ""},
        {empty, 1, "no file.\n", 0, ""},
        {vmg, 0, "file format not recognized.\n", 0, "nosync\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DvdTitleInfo info;
        // A marker no decoding produces, so the last check can tell an untouched structure from
        // one that was filled.
        info.width = -5;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int rc = dvdtrackinfo(c.path, &info);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ("dvdtrackinfo(\"" + c.path + "\")\n" + c.message, testing::internal::GetCapturedStdout());
        EXPECT_EQ(c.error, err);
        EXPECT_EQ(c.result, rc);
        EXPECT_EQ(c.pgcs, info.pgcs.size());
        EXPECT_EQ(c.pgcs ? 720 : -5, info.width);  // untouched unless filled
    }
}

TEST(DvdTitleInfo, DecodingOfTimesStreamsAndVobuIndexes)
{
    Bytes image = ifotest::writeModel(oneTitle());
    Vtsi vtsi;
    vtsi.parse(image.data(), u32(image.size()));
    DvdTitleInfo info;
    // The entry already present must stay, so the decoded PGC is expected at index 1 and the total
    // at 2.
    info.pgcs.resize(1);  // the query appends
    ASSERT_EQ(0, fillTitleInfo(vtsi, &info));
    EXPECT_EQ(352, info.width);
    EXPECT_EQ(288, info.height);
    ASSERT_EQ(2u, info.audio.size());
    EXPECT_EQ(0, info.audio[0].codingMode);
    EXPECT_EQ(48000, info.audio[0].sampleRate);
    EXPECT_EQ(6, info.audio[0].channels);
    EXPECT_EQ('e', info.audio[0].language[0]);
    EXPECT_EQ('n', info.audio[0].language[1]);
    ASSERT_EQ(1u, info.subpictureLanguages.size());
    EXPECT_EQ(std::make_pair('d', 'e'), info.subpictureLanguages[0]);
    ASSERT_EQ(2u, info.pgcs.size());
    const DvdTitleInfo::Pgc& p = info.pgcs[1];
    EXPECT_EQ(1, p.hours);
    EXPECT_EQ(2, p.minutes);
    EXPECT_EQ(3, p.seconds);
    EXPECT_EQ(12, p.frames);
    EXPECT_EQ(25, p.frameRate);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 0}, {2, 1}}), p.audioStreams);
    EXPECT_EQ(std::vector<unsigned>{3}, p.subpictureStreams);
    ASSERT_EQ(2u, p.cells.size());
    EXPECT_EQ(1, p.cells[0].firstVobuIndex);
    EXPECT_EQ(3, p.cells[0].lastVobuIndex);
    EXPECT_EQ(4, p.cells[1].firstVobuIndex);  // first and last VOBU are the same entry
    EXPECT_EQ(4, p.cells[1].lastVobuIndex);
    // 37 frames at 25 per second are 1 s and 12 frames.
    EXPECT_EQ(1, p.cells[1].seconds);
    EXPECT_EQ(12, p.cells[1].frames);

    // No frame rate in the PGC time, a sector missing from the map, an
    // unknown video standard.
    const u64 pgc = u64(vtsi.pgcs[0].pgc.data() - image.data());
    // The playback time takes bytes 4 to 7 of the PGC, and the last holds the rate bits and the
    // frame count. Cleared, it must give a rate of 1 and not 0, so that dividing by the rate, as
    // the fixture test does, stays defined.
    image[pgc + 7] = 0x00;
    // The offset is made up of the 0xEC bytes of the PGC header, the one-byte program map padded
    // to 2, the 24 bytes of the first cell's entry and 8 to the start sector. Sector 31 is not
    // among 0, 10, 20 and 30, so the first index becomes 0 while the last stays 4.
    writeBE32(image.data() + pgc + 0xEC + 2 + 24 + 8, 31);  // cell 2 starts off the map
    // Bits 5 and 4 of the title video attributes hold the standard; 0x60 sets them to 2, which is
    // neither NTSC (0) nor PAL (1). The picture size then becomes 0 by 0, and the audio streams
    // are still listed.
    image[0x200] = 0x60;
    Vtsi patched;
    patched.parse(image.data(), u32(image.size()));
    DvdTitleInfo again;
    fillTitleInfo(patched, &again);
    EXPECT_EQ(1, again.pgcs[0].frameRate);
    EXPECT_EQ(0, again.pgcs[0].frames);
    EXPECT_EQ(0, again.pgcs[0].cells[1].firstVobuIndex);
    EXPECT_EQ(4, again.pgcs[0].cells[1].lastVobuIndex);
    EXPECT_EQ(0, again.width);
    EXPECT_EQ(0, again.height);
    EXPECT_EQ(2u, again.audio.size());
}
