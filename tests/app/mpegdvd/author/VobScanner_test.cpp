// The video elementary-stream parser and the VOB scanner: records of
// navigation packs, titles and cells, reference picture ends, the stream
// catalogue, and the scanner's ends (empty file, stop, damaged blocks).
#include "AuthorTestUtil.h"
#include "MpegDvdTestUtil.h"

#include "IFileStream.h"
#include "VideoParser.h"
#include "VobScanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

using authortest::VobBuilder;
using qorv::VobScanner;

namespace {

// Scans the built file as the last of its set.
struct Scan {
    mpegdvdtest::TempDir dir{"vobscan"};
    VobScanner scanner{nullptr, nullptr, nullptr};
    int result = 0;
    Scan(const VobBuilder& vob, const std::vector<qorv::u32>& chapters = {0})
    {
        const std::string path = dir.file("t.vob");
        EXPECT_TRUE(vob.save(path));
        qorv::IFileStream in(path.c_str());
        scanner.addChapters(chapters);
        result = scanner.scan(in, true);
    }
    const qorv::NavPack& nav(size_t i) const { return scanner.result().navPacks.at(i); }
};

}  // namespace

TEST(VideoParser, CountsPicturesAndGopsAndReadsTheSequenceHeader)
{
    VobBuilder b;
    b.video("SG1323", 0).video("G1");
    qorv::ves::VideoParser whole;
    qorv::ves::VideoParser bytewise;
    for (int k = 0; k < b.packs(); ++k) {
        const qorv::u8* p = b.bytes().data() + 2048 * k + 23;
        whole.parse(p, 2048 - 23);
        // The same bytes one at a time: start codes and headers span pieces.
        for (int i = 0; i < 2048 - 23; ++i)
            bytewise.parse(p + i, 1);
    }
    for (const qorv::ves::VideoParser* v : {&whole, &bytewise}) {
        EXPECT_EQ(5, v->pictureCount);
        EXPECT_EQ(1, v->picturesInGop);
        EXPECT_EQ(4, v->picturesInLastGop);
        EXPECT_EQ(2, v->aspectRatio);
        EXPECT_DOUBLE_EQ(25.0, v->frameRate);
        ASSERT_TRUE(v->pictureHeader().isBound());
        EXPECT_EQ(1u, v->pictureHeader().codingType());
    }
    const qorv::u8 end[] = {0, 0, 1, 0xB7, 0, 0, 1, 0xB7};
    EXPECT_EQ(2, whole.parse(end, sizeof end));
    qorv::ves::VideoParser fresh;
    EXPECT_DOUBLE_EQ(25.0, fresh.frameRate);
    EXPECT_FALSE(fresh.pictureHeader().isBound());
}

TEST(VideoParser, FindsTheSameStartCodesHoweverThePayloadIsCut)
{
    // Noise rich in zeros and ones, with start codes, near misses (00 00 02,
    // 00 01, long zero runs) and headers, parsed whole, in uneven pieces and
    // a byte at a time: the search that steps over bytes must see what the
    // byte loop sees, with prefixes and headers cut at any point.
    std::vector<qorv::u8> data;
    unsigned seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    const qorv::u8 codes[] = {0x00, 0xB3, 0xB8, 0xB7, 0x01, 0xB5};
    while (data.size() < 200000) {
        const unsigned r = next() % 16;
        if (r < 2) {
            data.insert(data.end(), {0, 0, 1, codes[next() % 6]});
            for (int k = 0; k < 8; ++k)
                data.push_back(qorv::u8(next()));
        } else if (r < 4) {
            data.insert(data.end(), size_t(next() % 5), 0);
        } else if (r < 6) {
            data.push_back(qorv::u8(next() % 3));
        } else {
            data.push_back(qorv::u8(next()));
        }
    }
    qorv::ves::VideoParser whole, pieces, bytewise;
    const int ends = whole.parse(data.data(), int(data.size()));
    int pieceEnds = 0, byteEnds = 0;
    for (size_t at = 0; at < data.size();) {
        const size_t n = std::min<size_t>(data.size() - at, 1 + next() % 7);
        pieceEnds += pieces.parse(data.data() + at, int(n));
        at += n;
    }
    for (size_t at = 0; at < data.size(); ++at)
        byteEnds += bytewise.parse(data.data() + at, 1);
    EXPECT_GT(ends, 100);
    EXPECT_GT(whole.pictureCount, 100);
    for (const qorv::ves::VideoParser* v : {&pieces, &bytewise}) {
        EXPECT_EQ(whole.pictureCount, v->pictureCount);
        EXPECT_EQ(whole.picturesInGop, v->picturesInGop);
        EXPECT_EQ(whole.picturesInLastGop, v->picturesInLastGop);
        EXPECT_EQ(whole.aspectRatio, v->aspectRatio);
        EXPECT_DOUBLE_EQ(whole.frameRate, v->frameRate);
        EXPECT_EQ(whole.pictureHeader().codingType(), v->pictureHeader().codingType());
    }
    EXPECT_EQ(ends, pieceEnds);
    EXPECT_EQ(ends, byteEnds);
}

TEST(VobScanner, VobuTimesAreWhenTheirPicturesAreShownInOpenGopsAndAcrossFiles)
{
    // File 1: a closed GOP (I P B B shown I B B P), then an open one whose
    // two leading B pictures are shown before its I picture.
    VobBuilder a;
    a.nav().video("SG1a", 90000).video("2d").video("3b").video("3c");
    a.nav().video("G1c", 90000 + 6 * 3600).video("3a").video("3b").video("2f").video("3d").video("3e");
    // File 2: its own time line.
    VobBuilder b;
    b.nav().video("SG1a", 200000).video("2b");
    mpegdvdtest::TempDir dir("scantimes");
    ASSERT_TRUE(a.save(dir.file("a.vob")) && b.save(dir.file("b.vob")));
    qorv::VobScanner scanner(nullptr, nullptr, nullptr);
    ASSERT_TRUE(authortest::scanFile(scanner, dir.file("a.vob"), {0}, false));
    ASSERT_TRUE(authortest::scanFile(scanner, dir.file("b.vob"), {0}, true));
    const std::vector<qorv::NavPack>& n = scanner.result().navPacks;
    ASSERT_EQ(3u, n.size());
    const qorv::s32 want[3][2] = {
        {90000, 90000 + 4 * 3600}, {90000 + 4 * 3600, 90000 + 10 * 3600}, {200000, 200000 + 2 * 3600}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(want[i][0], n[i].startptm) << i;
        EXPECT_EQ(want[i][1], n[i].endptm) << i;
    }
    ASSERT_EQ(2u, scanner.result().titles.size());
    EXPECT_EQ(90000 + 10 * 3600, scanner.result().titles[0].videoendptm);
    EXPECT_EQ(200000, scanner.result().titles[1].videostartptm);
}

TEST(VobScanner, PresentationTimesWrapAtThirtyTwoBitsAsTheNavigationPacksHoldThem)
{
    // Three pictures (10800 ticks) from a first PTS near either wrap of the
    // 32 bits, and past them in the 33-bit PTS.
    const struct {
        long long pts;
        qorv::s32 start, end;
    } cases[] = {
        {90000, 90000, 100800},
        {2147483647LL - 1000, 2147482647, -2147473849},
        {2147483647LL + 5000, -2147478649, -2147467849},
        {4294967295LL - 1000, -1001, 9799},
        {4294967296LL + 500, 500, 11300},
        {8589934591LL, -1, 10799},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pts);
        VobBuilder b;
        b.nav().video("SG1a", c.pts).video("2b").video("2c");
        Scan s(b);
        ASSERT_EQ(1u, s.scanner.result().titles.size());
        EXPECT_EQ(c.start, s.scanner.result().titles[0].videostartptm);
        EXPECT_EQ(c.end, s.scanner.result().titles[0].videoendptm);
        EXPECT_EQ(c.start, s.nav(0).startptm);
        EXPECT_EQ(c.end, s.nav(0).endptm);
    }
}

TEST(VobScanner, NavigationPacksTitlesAndPresentationTimes)
{
    VobBuilder b;
    b.nav();  // before any video: 30 fps and the first PTS as it is
    b.video("SG1", 90000).video("3").video("3").video("2");
    b.vobu("1332", 90000 + 4 * 3600);
    b.vobu("13", 90000 + 8 * 3600);
    Scan s(b);
    // The last pack does not advance the count; the final advance does.
    EXPECT_EQ(b.packs(), s.result);
    EXPECT_EQ(b.packs(), s.scanner.result().packCount);
    ASSERT_EQ(3u, s.scanner.result().navPacks.size());
    EXPECT_EQ(0, s.nav(0).lbn);
    EXPECT_EQ(5, s.nav(1).lbn);
    EXPECT_EQ(10, s.nav(2).lbn);
    EXPECT_DOUBLE_EQ(30.0, s.nav(0).fps);
    EXPECT_DOUBLE_EQ(25.0, s.nav(1).fps);
    EXPECT_EQ(90000, s.nav(0).startptm);
    // A VOBU starts when its first picture is shown: here its stamped I
    // picture, of temporal reference 0. It ends where the next one starts,
    // the last with the title.
    EXPECT_EQ(90000 + 4 * 3600, s.nav(1).startptm);
    EXPECT_EQ(s.nav(1).startptm, s.nav(0).endptm);
    EXPECT_EQ(s.nav(2).startptm, s.nav(1).endptm);
    EXPECT_EQ(90000 + 10 * 3600, s.nav(2).endptm);
    EXPECT_EQ(4, s.nav(0).vobuEnd);
    EXPECT_EQ(4, s.nav(1).vobuEnd);
    EXPECT_EQ(2, s.nav(2).vobuEnd);
    EXPECT_EQ(0, s.nav(0).piccnt);
    EXPECT_EQ(4, s.nav(1).piccnt);
    EXPECT_EQ(8, s.nav(2).piccnt);
    EXPECT_EQ(1, s.nav(1).vobid);
    EXPECT_EQ(1, s.nav(1).cellid);
    EXPECT_EQ(1, s.nav(2).elmtype);
    EXPECT_EQ(qorv::u32(5 * 1000), s.nav(1).scrbase);

    ASSERT_EQ(1u, s.scanner.result().titles.size());
    const qorv::TitleScan& t = s.scanner.result().titles[0];
    EXPECT_EQ(10, t.frames);
    EXPECT_EQ(3, t.navPackCount);
    EXPECT_EQ(90000, t.videostartptm);
    EXPECT_EQ(90000 + 10 * 3600, t.videoendptm);
    EXPECT_EQ(t.videoendptm, s.nav(2).endsequenceptm);
    EXPECT_EQ(0, s.nav(1).endsequenceptm);
    ASSERT_EQ(1u, s.scanner.result().sequences.size());
    EXPECT_EQ(2, s.scanner.result().sequences[0].aspectr);
    EXPECT_EQ(0, s.scanner.result().sequences[0].id);
    // One cell from the first navigation pack to the last pack.
    ASSERT_EQ(1u, s.scanner.result().cells.size());
    ASSERT_EQ(1u, s.scanner.result().cells[0].size());
    const qorv::CellScan& c = s.scanner.result().cells[0][0];
    EXPECT_EQ(0, c.startfirst);
    EXPECT_EQ(10, c.startlast);
    EXPECT_EQ(b.packs() - 1, c.endlast);
    EXPECT_EQ(8, c.numframes);
}

TEST(VobScanner, ReferencePictureEndsOfAVobu)
{
    // Stream order I B B P B B P B B P, one picture per pack: a reference
    // picture ends in the pack where the picture after it starts.
    VobBuilder b;
    b.vobu("1332332332", 0);
    b.nav().video("G1");
    Scan s(b);
    ASSERT_EQ(2u, s.scanner.result().navPacks.size());
    EXPECT_EQ(2, s.nav(0).firstref);   // the first B, in pack 2
    EXPECT_EQ(5, s.nav(0).secondref);  // the picture after the first P
    EXPECT_EQ(8, s.nav(0).thirdref);   // the picture after the second P
}

TEST(VobScanner, CellsFollowTheChapterStarts)
{
    VobBuilder b;
    long long pts = 0;
    for (int g = 0; g < 5; ++g, pts += 4 * 3600)
        b.vobu("1332", pts, g == 0);
    {
        // Chapters at pictures 0 and 8: the second cell starts at the third VOBU.
        Scan s(b, {0, 8});
        const std::vector<qorv::CellScan>& cells = s.scanner.result().cells.at(0);
        ASSERT_EQ(2u, cells.size());
        EXPECT_EQ(0, cells[0].startfirst);
        EXPECT_EQ(9, cells[0].endlast);
        EXPECT_EQ(5, cells[0].startlast);
        EXPECT_EQ(10, cells[1].startfirst);
        EXPECT_EQ(2, cells[1].firstNavPack);
        EXPECT_EQ(b.packs() - 1, cells[1].endlast);
        EXPECT_EQ(2, s.nav(3).cellid);
        EXPECT_EQ(4, s.nav(3).cellPictures);
    }
    {
        // Two chapter starts inside one VOBU: one cell per navigation pack.
        Scan s(b, {0, 5, 6});
        const std::vector<qorv::CellScan>& cells = s.scanner.result().cells.at(0);
        EXPECT_EQ(10, cells[1].startfirst);
        EXPECT_EQ(15, cells[2].startfirst);
        EXPECT_EQ(1, cells[2].started);
    }
    {
        // A chapter beyond the last picture never starts; the last cell that
        // did ends with the file.
        Scan s(b, {0, 500});
        const std::vector<qorv::CellScan>& cells = s.scanner.result().cells.at(0);
        EXPECT_EQ(1, cells[0].started);
        EXPECT_EQ(b.packs() - 1, cells[0].endlast);
        EXPECT_EQ(0, cells[1].started);
        EXPECT_EQ(0, cells[1].startfirst);
    }
}

TEST(VobScanner, CataloguesAudioAndSubpictureStreams)
{
    VobBuilder b;
    b.nav().video("SG1", 0).private1(0x80, 100).mpegAudio(1, 50).private1(0x80).private1(0x21, 10);
    b.nav().video("G1", 3600).private1(0xA0, 20).private1(0x80);
    Scan s(b);
    const std::vector<qorv::AudioScan>& a = s.scanner.result().audio;
    ASSERT_EQ(3u, a.size());
    // In the order of their first packets, with the values of their kind.
    EXPECT_EQ(0, a[0].codingmode);  // AC-3
    EXPECT_EQ(6, a[0].channels);
    EXPECT_EQ(3, a[0].quant);
    EXPECT_EQ(2, a[1].codingmode);  // MPEG stream 1
    EXPECT_EQ(1, a[1].id);
    EXPECT_EQ(4, a[2].codingmode);  // LPCM
    EXPECT_EQ(0xFF, a[2].language[0]);
    ASSERT_EQ(1u, s.scanner.result().subpictures.size());
    EXPECT_EQ(1, s.scanner.result().subpictures[0].sid);
    // Only AC-3 fills the audio sync entries: the first packet of the VOBU.
    EXPECT_EQ(2, s.nav(0).audioSync[0]);
    EXPECT_EQ(3, s.nav(1).audioSync[0]);
    EXPECT_EQ(0x7FFFFFFF, s.nav(0).subpictureSync[1]);
    EXPECT_EQ(0, s.nav(1).subpictureSync[1]);
    EXPECT_EQ(10, s.scanner.result().titles.at(0).audioStartPtm);  // the smallest audio PTS
    ASSERT_EQ(1u, s.scanner.result().fileAudio.size());
    EXPECT_EQ(3u, s.scanner.result().fileAudio[0].size());
}

TEST(VobScanner, TwoFilesNumberPacksOnAndCompleteTheLastVobuAtTheNextFile)
{
    mpegdvdtest::TempDir dir("vobscan2");
    VobBuilder one, two;
    one.vobu("1332", 0);
    one.vobu("13", 4 * 3600, false);
    two.vobu("1332", 0);
    ASSERT_TRUE(one.save(dir.file("a.vob")) && two.save(dir.file("b.vob")));
    VobScanner s(nullptr, nullptr, nullptr);
    EXPECT_TRUE(authortest::scanFile(s, dir.file("a.vob"), {0}, false));
    EXPECT_TRUE(authortest::scanFile(s, dir.file("b.vob"), {0}, true));
    ASSERT_EQ(3u, s.result().navPacks.size());
    EXPECT_EQ(one.packs(), s.result().navPacks[2].lbn);
    EXPECT_EQ(2, s.result().navPacks[2].vobid);
    EXPECT_EQ(0, s.result().navPacks[2].piccnt);  // pictures count from the file's start
    EXPECT_EQ(2, s.result().navPacks[1].vobuEnd);
    EXPECT_EQ(2, s.result().navPacks[1].firstref);
    ASSERT_EQ(2u, s.result().titles.size());
    EXPECT_EQ(6, s.result().titles[0].frames);
    EXPECT_EQ(2, s.result().titles[0].navPackCount);
    EXPECT_EQ(4, s.result().titles[1].frames);
    EXPECT_EQ(one.packs() + two.packs(), s.result().packCount);
    EXPECT_EQ(one.packs(), s.result().cells.at(1).at(0).startfirst);
}

namespace {
int stopAtOnce(int, int)
{
    return -1;
}
}  // namespace

TEST(VobScanner, EmptyFileStopAndDamagedBlocks)
{
    mpegdvdtest::TempDir dir("vobscan3");
    {
        std::ofstream(dir.file("empty.vob"), std::ios::binary);
        qorv::IFileStream in(dir.file("empty.vob").c_str());
        VobScanner s(nullptr, nullptr, nullptr);
        EXPECT_EQ(-1, s.scan(in, true));
        EXPECT_TRUE(s.result().titles.empty());
        qorv::IFileStream missing(dir.file("missing.vob").c_str());
        EXPECT_EQ(-1, s.scan(missing, true));
    }
    VobBuilder b;
    b.vobu("1332", 0);
    ASSERT_TRUE(b.save(dir.file("t.vob")));
    {
        // A stop at the first pack: no title, and the count after the final advance.
        VobScanner s(nullptr, stopAtOnce, nullptr);
        qorv::IFileStream in(dir.file("t.vob").c_str());
        EXPECT_EQ(2, s.scan(in, true));
        EXPECT_TRUE(s.result().stopped);
        EXPECT_TRUE(s.result().titles.empty());
    }
    {
        // A block that is not a pack keeps its number: the packs after it
        // stay at their sectors.
        VobBuilder d;
        d.nav().video("SG1", 0).garbage().nav().video("G1", 3600);
        Scan s(d);
        EXPECT_EQ(1, s.scanner.result().damagedBlocks);
        ASSERT_EQ(2u, s.scanner.result().navPacks.size());
        EXPECT_EQ(3, s.nav(1).lbn);
        EXPECT_EQ(2, s.nav(0).vobuEnd);
    }
}

TEST(VobScanner, ScansTheFixtureProgramStream)
{
    VobScanner s(nullptr, nullptr, nullptr);
    ASSERT_TRUE(authortest::scanFile(s, mpegdvdtest::fixture("program.vob"), {0}));
    // The checker's count of navigation packs and the stream's 3 s at 25 fps.
    std::ifstream nav(mpegdvdtest::fixture("program.vob.nav"));
    std::string line;
    std::getline(nav, line);
    EXPECT_EQ(mpegdvdtest::reportValue(line, "navpacks"), long(s.result().navPacks.size()));
    EXPECT_EQ(mpegdvdtest::reportValue(line, "sectors"), long(s.result().packCount));
    ASSERT_EQ(1u, s.result().titles.size());
    EXPECT_EQ(75, s.result().titles[0].frames);
    EXPECT_DOUBLE_EQ(25.0, s.result().frameRate);
    EXPECT_EQ(2u, s.result().audio.size());
}
