// The Wine-side producer of the authoring outputs that
// author/fixtures/check_author.sh judges on the host with outside tools
// (lsdvd, ffprobe, dvdunauthor, the libdvdread checker). Writes into
// <fixtures>\mpegdvd\author\out:
//   title1.vob, title1.vob.scan   a title VOB of the multiplexer and its scan
//   vts01.scan                    the scan of the dvdauthor fixture's VTS_01_1.VOB
//   disc\dvd\VIDEO_TS             the main road: two titles and a two-button menu
//   nomenu\dvd\VIDEO_TS           the same two titles without a menu
//   check\VIDEO_TS                a copy of it after the folder check
#include "AuthorTestUtil.h"
#include "MpegDvdTestUtil.h"
#include "MuxTestUtil.h"

#include "DvdCreate.h"
#include "DvdCreateMux.h"
#include "FileUtil.h"
#include "VideoTsCheck.h"

#include <windows.h>

#include <cstdio>
#include <fstream>

namespace {

bool writeText(const std::string& name, const std::string& text)
{
    std::ofstream f(name, std::ios::binary);
    f << text;
    return bool(f);
}

int fail(const char* what)
{
    std::fprintf(stderr, "author outputs: %s\n%s", what, authortest::logText().c_str());
    return 1;
}

}  // namespace

int main()
{
    if (mvxtest::fixtureDir().empty())
        return fail("MVX_FIXTURE_DIR is not set");
    const std::string out = mpegdvdtest::fixture("author\\out");
    mpegdvdtest::removeTree(out);
    qorv::makeDir(out);
    mpegdvdtest::LogCapture log;

    // A title VOB of the multiplexer, and the scans of it and of the
    // dvdauthor fixture's title VOB.
    DvdTrack t1 = authortest::twoTitleDisc("", "").titleTracks.front();
    const std::string title1 = out + "\\title1.vob";
    if (dvdcreate_multiplexFile(&t1, title1, nullptr, nullptr, nullptr) <= 0)
        return fail("title1.vob");
    {
        qorv::VobScanner scan(nullptr, nullptr, nullptr);
        if (!authortest::scanFile(scan, title1, {0}) ||
            !writeText(out + "\\title1.vob.scan", authortest::scanReport(scan)))
            return fail("scan of title1.vob");
    }
    {
        qorv::VobScanner scan(nullptr, nullptr, nullptr);
        if (!authortest::scanFile(scan, mpegdvdtest::fixture("dvd\\VIDEO_TS\\VTS_01_1.VOB"), {0}) ||
            !writeText(out + "\\vts01.scan", authortest::scanReport(scan)))
            return fail("scan of VTS_01_1.VOB");
    }

    // The main road.
    const std::string disc = out + "\\disc";
    qorv::makeDir(disc);
    DvdAuthorParams params = authortest::twoTitleDisc(disc + "\\work", disc + "\\dvd");
    params.log = mpegdvdtest::LogCapture::fn;
    DvdVobList vobs;
    if (dvdcreate_multiplexFiles(&params, &vobs) != 0)
        return fail("dvdcreate_multiplexFiles");
    if (dvdcreate(&params, &vobs) != 0)
        return fail("dvdcreate");
    writeText(disc + "\\dvdcreate.log", authortest::logText());

    // The same titles without a menu.
    const std::string nomenu = out + "\\nomenu";
    qorv::makeDir(nomenu);
    DvdAuthorParams bare = authortest::twoTitleDisc(nomenu + "\\work", nomenu + "\\dvd");
    bare.menuTracks.clear();
    DvdVobList bareVobs;
    if (dvdcreate_multiplexFiles(&bare, &bareVobs) != 0 || dvdcreate(&bare, &bareVobs) != 0)
        return fail("the disc without a menu");

    // The folder check on a copy of the authored folder.
    const std::string check = out + "\\check";
    qorv::makeDir(check);
    qorv::makeDir(check + "\\VIDEO_TS");
    const char* names[] = {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VIDEO_TS.VOB", "VTS_01_0.IFO",
                           "VTS_01_0.BUP", "VTS_01_0.VOB", "VTS_01_1.VOB"};
    for (const char* n : names)
        if (!CopyFileA((disc + "\\dvd\\VIDEO_TS\\" + n).c_str(), (check + "\\VIDEO_TS\\" + n).c_str(), FALSE))
            return fail("copy of the authored folder");
    if (qorv::ifo::checkVideoTsDefault(check + "\\VIDEO_TS") != 0)
        return fail("checkVideoTs");

    std::printf("authoring outputs written\n");
    return 0;
}
