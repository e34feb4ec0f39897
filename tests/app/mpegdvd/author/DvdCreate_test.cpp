// The authoring entry over small VOBs: the folder it writes, the folder
// choice and write-back, and its failures (a missing source, a folder it
// cannot create, a stop by the progress function).
#include "AuthorTestUtil.h"
#include "MpegDvdTestUtil.h"
#include "MuxTestUtil.h"

#include "DvdCreate.h"
#include "IfoReader.h"
#include "VobScanner.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using mpegdvdtest::LogCapture;

namespace {

// Source VOBs copied into a work folder (the entry rewrites them in place).
struct Sources {
    mpegdvdtest::TempDir dir{"dvdcreate"};
    DvdVobList vobs;
    DvdAuthorParams params;
    // Tracks and VOBs belong together by position, so a test that drops or adds one usually has to
    // change the other list too.
    Sources()
    {
        const std::string work = dir.file("work");
        CreateDirectoryA(work.c_str(), nullptr);
        const auto copy = [&](const char* from, const char* to) {
            const std::string target = work + "\\" + to;
            // An ASSERT cannot be used in a function that returns a value, so a failed copy is
            // reported here and the set-up goes on.
            EXPECT_TRUE(CopyFileA(mpegdvdtest::fixture(from).c_str(), target.c_str(), FALSE)) << from;
            return target;
        };
        vobs.vmgMenuVob = copy("program2.vob", "video_ts.vob");
        vobs.menuVobs = {copy("program2.vob", "menu0.vob")};
        vobs.titleVobs = {copy("program.vob", "track0.vob"), copy("program2.vob", "track1.vob")};
        // The trailing separator is deliberate: the first test checks that dvdcreate removes it.
        params.dvdFolder = dir.file("dvd") + "\\";
        params.log = LogCapture::fn;
        DvdTrack menu;
        DvdMenuButton b;
        b.x1 = b.y1 = 100;
        b.title = 1;
        menu.buttons = {b};
        params.menuTracks = {menu};
        DvdTrack t1, t2;
        // The first title has two chapters and the second none, which gives the different cell
        // counts that the first test looks for.
        t1.chapters = {0, 25};
        params.titleTracks = {t1, t2};
    }
};

}  // namespace

TEST(DvdCreate, WritesTheFolderAndPicksANewOneWhenVideoTsExists)
{
    Sources s;
    LogCapture log;
    ASSERT_EQ(DVDCREATE_OK, dvdcreate(&s.params, &s.vobs)) << authortest::logText();
    const std::string dvd = s.dir.file("dvd");
    EXPECT_EQ(dvd, s.params.dvdFolder);  // the trailing separator is gone
    // The tests read find's result as the type of the matching message: 2 for information, 0 for
    // an error, -1 when there is none.
    EXPECT_EQ(2, LogCapture::find("finished."));
    // An empty chapter list became the one chapter 0.
    EXPECT_EQ(std::vector<qorv::u32>{0}, s.params.titleTracks.back().chapters);

    const std::string vts = dvd + "/VIDEO_TS/";
    for (const char* f : {"VIDEO_TS", "VTS_01_0"})
        EXPECT_EQ(mvxtest::readWholeFile(vts + f + ".IFO"), mvxtest::readWholeFile(vts + f + ".BUP")) << f;
    EXPECT_EQ(mpegdvdtest::fileSize(s.vobs.vmgMenuVob), mpegdvdtest::fileSize(vts + "VIDEO_TS.VOB"));
    EXPECT_EQ(mpegdvdtest::fileSize(s.vobs.menuVobs.front()), mpegdvdtest::fileSize(vts + "VTS_01_0.VOB"));
    // Both titles go into one VTS_01_1.VOB, one after the other, so its size is their sum and no
    // second file appears.
    EXPECT_EQ(mpegdvdtest::fileSize(s.vobs.titleVobs.front()) + mpegdvdtest::fileSize(s.vobs.titleVobs.back()),
              mpegdvdtest::fileSize(vts + "VTS_01_1.VOB"));
    EXPECT_FALSE(mpegdvdtest::fileExists(vts + "VTS_01_2.VOB"));
    // The title VOBs are copies of the rewritten sources.
    std::vector<std::uint8_t> joined = mvxtest::readWholeFile(s.vobs.titleVobs.front());
    const std::vector<std::uint8_t> second = mvxtest::readWholeFile(s.vobs.titleVobs.back());
    joined.insert(joined.end(), second.begin(), second.end());
    EXPECT_TRUE(joined == mvxtest::readWholeFile(vts + "VTS_01_1.VOB"));

    const std::vector<std::uint8_t> ifo = mvxtest::readWholeFile(vts + "VTS_01_0.IFO");
    qorv::ifo::Vtsi vtsi;
    vtsi.parse(ifo.data(), qorv::u32(ifo.size()));
    // Two titles give three program chains: the first has a cell for each of its two chapters, the
    // second a single cell, and the last holds 2 + 1 = 3 cells.
    ASSERT_EQ(3u, vtsi.pgcs.size());
    EXPECT_EQ(2u, vtsi.pgcs[0].cells.size());
    EXPECT_EQ(1u, vtsi.pgcs[1].cells.size());
    EXPECT_EQ(3u, vtsi.pgcs[2].cells.size());

    // Again, with a slash: "<folder>1", written back, named in one info line.
    LogCapture again;
    // The sources were already rewritten in place by the first run. The equal IFO files at the end
    // show that authoring them once more changes nothing.
    s.params.dvdFolder = dvd + "/";
    ASSERT_EQ(DVDCREATE_OK, dvdcreate(&s.params, &s.vobs)) << authortest::logText();
    EXPECT_EQ(dvd + "1", s.params.dvdFolder);
    EXPECT_EQ(
        2, LogCapture::find("a file named \"" + dvd + "/VIDEO_TS\" exists, using \"" + dvd + "1/VIDEO_TS\" instead."));
    EXPECT_TRUE(mpegdvdtest::fileExists(dvd + "1/VIDEO_TS/VTS_01_0.IFO"));
    EXPECT_TRUE(mvxtest::readWholeFile(vts + "VTS_01_0.IFO") ==
                mvxtest::readWholeFile(dvd + "1/VIDEO_TS/VTS_01_0.IFO"));
}

TEST(DvdCreate, AMissingSourceOrAFolderThatCannotBeMadeIsAnError)
{
    {
        Sources s;
        LogCapture log;
        s.vobs.titleVobs.push_back(s.dir.file("work\\missing.vob"));
        EXPECT_EQ(DVDCREATE_FAILED, dvdcreate(&s.params, &s.vobs));
        EXPECT_EQ(0, LogCapture::find("could not read \"" + s.dir.file("work\\missing.vob")));
        // The failure must leave no IFO behind that would make the folder look finished.
        EXPECT_FALSE(mpegdvdtest::fileExists(s.dir.file("dvd\\VIDEO_TS\\VIDEO_TS.IFO")));
    }
    {
        Sources s;
        LogCapture log;
        // The parent folders are missing too, and dvdcreate does not create a whole path.
        s.params.dvdFolder = s.dir.file("no\\such\\dvd");
        EXPECT_EQ(DVDCREATE_FAILED, dvdcreate(&s.params, &s.vobs));
        EXPECT_EQ(0, LogCapture::find("could not create dvd directory"));
    }
}

TEST(DvdCreate, ATitleVobIsRewrittenFromItsFirstNavigationPackAndOneWithoutAnyIsAnError)
{
    using authortest::VobBuilder;
    VobBuilder videoFirst, garbage;
    // Pack 0 is video only. Each VOBU is a navigation pack and four video packs, so the navigation
    // packs are 1 and 6 of eleven. The PTS step of 14400 is four pictures of 3600 ticks at 25 fps.
    videoFirst.video("SG1", 1000).vobu("1332", 40000).vobu("1332", 54400);
    garbage.garbage().garbage();
    struct Case {
        // Only a reference is kept, so the builders must outlive the table.
        const VobBuilder& title;
        int result;
    } cases[] = {{videoFirst, DVDCREATE_OK}, {garbage, DVDCREATE_FAILED}};
    for (const Case& c : cases) {
        Sources s;
        LogCapture log;
        const std::string vob = s.dir.file("work\\built.vob");
        ASSERT_TRUE(c.title.save(vob));
        s.vobs.titleVobs = {vob};
        // The single VOB has no track record now, and the first case shows that this is accepted.
        s.params.titleTracks.clear();
        ASSERT_EQ(c.result, dvdcreate(&s.params, &s.vobs)) << authortest::logText();
        const std::string vts = s.params.dvdFolder + "/VIDEO_TS/";
        if (c.result != DVDCREATE_OK) {
            EXPECT_EQ(0, LogCapture::find("could not read \"" + vob + "\": it holds no navigation pack."));
            EXPECT_FALSE(mpegdvdtest::fileExists(vts + "VIDEO_TS.IFO"));
            continue;
        }
        // The video pack before the first VOBU stays; the navigation packs
        // after it name their own pack numbers.
        const std::vector<std::uint8_t> out = mvxtest::readWholeFile(vts + "VTS_01_1.VOB");
        ASSERT_EQ(c.title.bytes().size(), out.size());
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + 2048, c.title.bytes().begin()));
        for (std::uint32_t lbn : {1u, 6u}) {
            // The DSI packet starts at 1024 in its pack; six header bytes and the sub-stream id
            // put its data at 1031. Bytes 4 to 7 are the pack's own number, high byte first. The
            // builder left them zero, so a match shows that they were rewritten.
            const std::uint8_t* dsi = out.data() + lbn * 2048 + 1031;
            EXPECT_EQ(lbn, std::uint32_t(dsi[4] << 24 | dsi[5] << 16 | dsi[6] << 8 | dsi[7])) << lbn;
        }
    }
}

namespace {
// Both are set anew for each run: calls counts the progress calls, and stopOnCall returns -1 only
// on the call numbered stopAt.
int calls = 0;
int stopAt = 0;
int stopOnCall(int, int)
{
    return ++calls == stopAt ? -1 : 0;
}
}  // namespace

TEST(DvdCreate, AStopByTheProgressFunctionEndsTheRun)
{
    // The two stops fall on either side of the folder's creation: at the first call there is no
    // VIDEO_TS yet, at the twentieth there is.
    for (int at : {1, 20}) {
        Sources s;
        LogCapture log;
        calls = 0;
        stopAt = at;
        s.params.progress = stopOnCall;
        EXPECT_EQ(DVDCREATE_STOPPED, dvdcreate(&s.params, &s.vobs)) << at;
        EXPECT_EQ(-1, LogCapture::find("finished."));
        EXPECT_FALSE(mpegdvdtest::fileExists(s.dir.file("dvd\\VIDEO_TS\\VTS_01_0.IFO")));
        // Both sides are conditions, so one line covers both cases: the folder must be absent for
        // the stop at 1 and present for the stop at 20.
        EXPECT_EQ(at == 1, !mpegdvdtest::fileExists(s.dir.file("dvd\\VIDEO_TS")));
    }
}

TEST(DvdCreate, WithoutAMenuTheDiscStartsTitleOne)
{
    Sources s;
    LogCapture log;
    // The menu VOBs and the menu tracks are cleared together, as they describe the same pages.
    s.vobs.menuVobs.clear();
    s.params.menuTracks.clear();
    ASSERT_EQ(DVDCREATE_OK, dvdcreate(&s.params, &s.vobs)) << authortest::logText();
    EXPECT_EQ(-1, LogCapture::find("creating menu"));
    const std::string vts = s.params.dvdFolder + "/VIDEO_TS/";
    EXPECT_FALSE(mpegdvdtest::fileExists(vts + "VTS_01_0.VOB"));
    const std::vector<std::uint8_t> ifo = mvxtest::readWholeFile(vts + "VIDEO_TS.IFO");
    qorv::ifo::Vmgi vmgi;
    vmgi.parse(ifo.data(), qorv::u32(ifo.size()));
    // The jump to title 1 is the second of the two commands; the title number is in byte 5 of its
    // eight bytes.
    ASSERT_EQ(2u, vmgi.firstPlayPgc.preCommands.size());
    const std::uint8_t jumpTitle1[8] = {0x30, 0x02, 0, 0, 0, 1, 0, 0};
    EXPECT_EQ(0, std::memcmp(jumpTitle1, vmgi.firstPlayPgc.preCommands[1].data(), 8));
}

TEST(DvdCreate, MenuAndVideoManagerVobsWithATailAreCopiedInWholePacksAsTitlesAre)
{
    Sources s;
    LogCapture log;
    s.vobs.menuVobs.push_back(s.dir.file("work\\menu1.vob"));
    // The second page is copied before the tails are added, so it consists of whole packs and only
    // the first page has a tail in front of it.
    ASSERT_TRUE(CopyFileA(s.vobs.menuVobs.front().c_str(), s.vobs.menuVobs.back().c_str(), FALSE));
    s.params.menuTracks.push_back(s.params.menuTracks.front());
    // 1000 bytes are less than a pack, so they can never count as one.
    const std::vector<std::uint8_t> tail(1000, 0x5A);
    for (const std::string& name : {s.vobs.vmgMenuVob, s.vobs.menuVobs.front()}) {
        std::FILE* f = std::fopen(name.c_str(), "ab");
        ASSERT_TRUE(f != nullptr);
        std::fwrite(tail.data(), 1, tail.size(), f);
        std::fclose(f);
    }
    ASSERT_EQ(DVDCREATE_OK, dvdcreate(&s.params, &s.vobs)) << authortest::logText();
    const std::string vts = s.params.dvdFolder + "/VIDEO_TS/";
    // Integer division drops the tail: 7144 bytes, three packs and 1000 bytes, become 6144.
    const auto packs = [](const std::string& name) { return mpegdvdtest::fileSize(name) / 2048 * 2048; };
    EXPECT_EQ(packs(s.vobs.vmgMenuVob), mpegdvdtest::fileSize(vts + "VIDEO_TS.VOB"));
    const std::vector<std::uint8_t> menus = mvxtest::readWholeFile(vts + "VTS_01_0.VOB");
    EXPECT_EQ(packs(s.vobs.menuVobs.front()) + packs(s.vobs.menuVobs.back()), (long long)menus.size());
    // The second page's cell starts at a navigation pack of VTS_01_0.VOB.
    const std::vector<std::uint8_t> ifo = mvxtest::readWholeFile(vts + "VTS_01_0.IFO");
    qorv::ifo::Vtsi vtsi;
    vtsi.parse(ifo.data(), qorv::u32(ifo.size()));
    ASSERT_EQ(1u, vtsi.menuPgciUt.units.size());
    const qorv::ifo::PgcData& menu = vtsi.menuPgciUt.units[0].pgcs.at(0);
    ASSERT_EQ(2u, menu.cells.size());
    // The cell's start is a pack number within the joined file. Had the first page's tail been
    // copied along, the second page would begin 1000 bytes past a pack boundary and no navigation
    // pack would be found here.
    const std::size_t at = std::size_t(menu.cells[1].firstVobuStart()) * 2048;
    // This has to stop the test before the next check reads a pack at that offset.
    ASSERT_LT(at, menus.size());
    EXPECT_TRUE(qorv::VobScanner::isNavPack(menus.data() + at, 2048));
}
