// Authored discs as a player that paces itself by their navigation reads
// them: every VOBU of the title, menu and video-manager VOBs starts where
// the one before it ends and covers exactly the pictures it presents, cells
// last as long as their VOBUs, and time maps name the VOBU presenting each
// of their times; on a PAL disc with a menu and an NTSC disc without one.
#include "AuthorTestUtil.h"
#include "MpegDvdTestUtil.h"
#include "MuxTestUtil.h"

#include "DvdCreate.h"
#include "DvdCreateMux.h"

#include "support/PlayerClock.h"
#include "support/PlayerNavigation.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

std::string joined(const std::vector<std::string>& findings)
{
    std::string s;
    for (const std::string& f : findings)
        s += f + "\n";
    return s;
}

std::vector<testsupport::NavVobu> vobusOf(const std::vector<std::uint8_t>& bytes)
{
    return testsupport::ReadNavigation(bytes, testsupport::ReadPlayerClock(bytes));
}

size_t be32(const std::uint8_t* p)
{
    return (size_t(p[0]) << 24) | (size_t(p[1]) << 16) | (size_t(p[2]) << 8) | p[3];
}

DvdAuthorParams ntscDisc(const std::string& work, const std::string& dvd)
{
    DvdAuthorParams p;
    p.workFolder = work;
    p.dvdFolder = dvd;
    p.menuWidth = 720;
    p.menuHeight = 480;
    DvdTrack t;
    t.type = 2;
    t.file = authortest::input("ntsc.m2v");
    t.streams = {mpegdvdtest::makeStream(3, authortest::input("ntsc.ac3"))};
    t.chapters = {0, 200};
    p.titleTracks = {t};
    return p;
}

}  // namespace

TEST(NavigationTimes, AuthoredDiscsReadAsAPlayerPacedByTheirNavigation)
{
    struct Case {
        const char* name;
        DvdAuthorParams (*disc)(const std::string&, const std::string&);
        size_t titleVobus;  // at least
    } cases[] = {{"pal", authortest::twoTitleDisc, 20}, {"ntsc", ntscDisc, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mpegdvdtest::TempDir dir(std::string("navtimes_") + c.name);
        DvdAuthorParams params = c.disc(dir.file("work"), dir.file("dvd"));
        CreateDirectoryA(params.workFolder.c_str(), nullptr);
        mpegdvdtest::LogCapture log;
        params.log = mpegdvdtest::LogCapture::fn;
        DvdVobList vobs;
        ASSERT_EQ(0, dvdcreate_multiplexFiles(&params, &vobs)) << authortest::logText();
        ASSERT_EQ(DVDCREATE_OK, dvdcreate(&params, &vobs)) << authortest::logText();
        const std::string vts = params.dvdFolder + "\\VIDEO_TS\\";

        const std::vector<testsupport::NavVobu> titles = vobusOf(mvxtest::readWholeFile(vts + "VTS_01_1.VOB"));
        EXPECT_GE(titles.size(), c.titleVobus);
        EXPECT_EQ("", joined(testsupport::CheckNavigation(titles)));
        const std::vector<std::uint8_t> ifo = mvxtest::readWholeFile(vts + "VTS_01_0.IFO");
        EXPECT_EQ("", joined(testsupport::CheckTitleSetTimes(ifo, titles)));
        {
            // A time map entry one VOBU on, and a first cell a second longer.
            std::vector<std::uint8_t> changed = ifo;
            const size_t tmapt = size_t(be32(&ifo[0xD4])) * 2048, map = tmapt + be32(&ifo[tmapt + 8]);
            changed[map + 7] = std::uint8_t(changed[map + 7] + 1);
            const size_t pgcit = size_t(be32(&ifo[0xCC])) * 2048, pgc = pgcit + be32(&ifo[pgcit + 12]);
            const size_t cell = pgc + ((size_t(ifo[pgc + 0xE8]) << 8) | ifo[pgc + 0xE9]);
            changed[cell + 6] = std::uint8_t(changed[cell + 6] + 1);
            const std::string found = joined(testsupport::CheckTitleSetTimes(changed, titles));
            EXPECT_NE(std::string::npos, found.find("time map 1 entry 1 ")) << found;
            EXPECT_NE(std::string::npos, found.find("PGC 1 cell 1 lasts")) << found;
        }
        // The checker sees each fault of a player's reading of these times.
        struct Fault {
            void (*apply)(std::vector<testsupport::NavVobu>&);
            const char* finding;
        } faults[] = {
            {[](std::vector<testsupport::NavVobu>& v) { v[1].end += 36000; }, "the one before it ends at"},
            {[](std::vector<testsupport::NavVobu>& v) { v[2].start -= 3600; }, "pictures are shown"},
            {[](std::vector<testsupport::NavVobu>& v) { v[3].elapsed += 3600; }, "cell elapsed time"},
            {[](std::vector<testsupport::NavVobu>& v) { v[0].vobEnd -= 7200; }, "gives VOB 1 the times"},
        };
        for (const Fault& f : faults) {
            std::vector<testsupport::NavVobu> changed = titles;
            f.apply(changed);
            EXPECT_NE(std::string::npos, joined(testsupport::CheckNavigation(changed)).find(f.finding)) << f.finding;
        }
        for (const char* menu : {"VIDEO_TS.VOB", "VTS_01_0.VOB"}) {
            if (!mpegdvdtest::fileExists(vts + menu))
                continue;
            const std::vector<testsupport::NavVobu> vobus = vobusOf(mvxtest::readWholeFile(vts + menu));
            EXPECT_FALSE(vobus.empty()) << menu;
            EXPECT_EQ("", joined(testsupport::CheckNavigation(vobus))) << menu;
        }
    }
}
