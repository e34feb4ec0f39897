// The VIDEO_TS folder check: its refusals, and the re-index of the
// dvdauthor fixture (VIDEO_TS.IFO kept, a new VTS_01_0.IFO of the same
// titles and cells).
#include "AuthorTestUtil.h"
#include "MpegDvdTestUtil.h"
#include "MuxTestUtil.h"

#include "IfoReader.h"
#include "LogCallback.h"
#include "VideoTsCheck.h"
#include "VobScanner.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>

using mpegdvdtest::LogCapture;

namespace {

// Writes a file of n zero bytes, replacing any file already at the path. With n of 0 the file
// exists but is empty, which the check tells apart from an absent one.
void writeBytes(const std::string& path, size_t n)
{
    std::ofstream f(path, std::ios::binary);
    f << std::string(n, '\0');
}

// A copy of the dvdauthor fixture's VIDEO_TS. It has no video-manager
// menu, which the check asks for: a VOB stands in for it.
std::string copyFixture(const mpegdvdtest::TempDir& dir)
{
    // The folder is returned without a trailing separator, so callers add their own before a file
    // name. Copy failures are reported with EXPECT because the fatal ASSERT macros need a function
    // returning void.
    const std::string to = dir.file("VIDEO_TS");
    CreateDirectoryA(to.c_str(), nullptr);
    for (const char* f : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.BUP", "VTS_01_1.VOB"}) {
        const std::string from = mpegdvdtest::fixture(std::string("dvd\\VIDEO_TS\\") + f);
        EXPECT_TRUE(CopyFileA(from.c_str(), (to + "\\" + f).c_str(), FALSE)) << f;
    }
    EXPECT_TRUE(CopyFileA(mpegdvdtest::fixture("program2.vob").c_str(), (to + "\\VIDEO_TS.VOB").c_str(), FALSE));
    return to;
}

}  // namespace

// Each row that is refused must return 1, log its message and leave no VTS_01_0.IFO behind. The
// rows of 501 and 500 sectors pin the size limit from both sides: the first is refused, the second
// accepted.
TEST(VideoTsCheck, RefusesAnIncompleteVideoManager)
{
    struct Case {
        long ifo, bup, vob;  // sizes in sectors, -1 for no file
        const char* message;
    } cases[] = {{-1, 1, 1, "could not open VIDEO_TS.IFO."},
                 {0, 0, 1, "VIDEO_TS.IFO missing."},
                 {501, 501, 1, "VIDEO_TS.IFO too big."},
                 {2, -1, 1, "could not open VIDEO_TS.BUP."},
                 {2, 3, 1, "VIDEO_TS.IFO and VIDEO_TS.BUP have different size."},
                 {2, 2, -1, "could not open VIDEO_TS.VOB."},
                 {2, 2, 0, "VIDEO_TS.VOB missing."},
                 {500, 500, 1, nullptr}};
    for (const Case& c : cases) {
        mpegdvdtest::TempDir dir("tscheck");
        const std::string folder = dir.path() + "\\";
        // A size of -1 skips the file and 0 creates an empty one; the two cases expect different
        // messages.
        if (c.ifo >= 0)
            writeBytes(folder + "VIDEO_TS.IFO", size_t(c.ifo) * 2048);
        // The 7 extra bytes show that sizes are compared in whole sectors: an IFO of 2 * 2048 =
        // 4096 bytes matches a BUP of 4103, while one of 3 * 2048 + 7 = 6151 counts as different.
        if (c.bup >= 0)
            writeBytes(folder + "VIDEO_TS.BUP", size_t(c.bup) * 2048 + 7);
        if (c.vob >= 0)
            writeBytes(folder + "VIDEO_TS.VOB", size_t(c.vob) * 2048);
        LogCapture log;
        // The context keeps only a pointer to this object, so it has to outlive the check below.
        qorv::LogCallback stream(LogCapture::fn);
        qorv::NavRewriteContext context;
        context.log = &stream;
        const int result = qorv::ifo::checkVideoTs(dir.path() + "/", &context);
        if (c.message) {
            EXPECT_EQ(1, result) << c.message;
            EXPECT_EQ(0, LogCapture::find(c.message)) << authortest::logText();
            EXPECT_FALSE(mpegdvdtest::fileExists(folder + "VTS_01_0.IFO"));
        } else {
            // The accepted folder holds no title VOB at all, yet the check succeeds and still
            // writes a title set IFO.
            EXPECT_EQ(0, result) << authortest::logText();
            EXPECT_TRUE(mpegdvdtest::fileExists(folder + "VTS_01_0.IFO"));
        }
    }
}

TEST(VideoTsCheck, ATitleVobWithoutNavigationPacksLeavesTheFolderAsItWas)
{
    mpegdvdtest::TempDir dir("tscheck3");
    const std::string folder = copyFixture(dir);
    // Ten sectors of zeros replace the copied title VOB, so the scan finds no pack in it.
    writeBytes(folder + "\\VTS_01_1.VOB", 10 * 2048);
    LogCapture log;
    qorv::LogCallback stream(LogCapture::fn);
    qorv::NavRewriteContext context;
    context.log = &stream;
    EXPECT_EQ(1, qorv::ifo::checkVideoTs(folder, &context));
    EXPECT_EQ(0, LogCapture::find("VTS_01_1.VOB holds no navigation pack.")) << authortest::logText();
    // Comparing the bytes with the fixture, not just testing that the files exist, would catch an
    // IFO or BUP rewritten before the refusal.
    for (const char* f : {"VTS_01_0.IFO", "VTS_01_0.BUP"})
        EXPECT_TRUE(mpegdvdtest::loadFixture(std::string("dvd\\VIDEO_TS\\") + f) ==
                    mvxtest::readWholeFile(folder + "\\" + f))
            << f;
}

TEST(VideoTsCheck, ReindexesTheDvdauthorFixture)
{
    // The fixture's own IFO is the reference: the rebuilt one must give the same cell boundaries
    // for both titles.
    const std::vector<std::uint8_t> oldVts = mpegdvdtest::loadFixture("dvd\\VIDEO_TS\\VTS_01_0.IFO");
    qorv::ifo::Vtsi old;
    old.parse(oldVts.data(), qorv::u32(oldVts.size()));
    ASSERT_EQ(2u, old.pgcs.size());

    std::vector<std::uint8_t> first;
    // The first two values are appended to the folder path; "split" only selects the third variant
    // and is reset to an empty tail before the check is called.
    for (const char* tail : {"", "/", "split"}) {
        mpegdvdtest::TempDir dir("tscheck2");
        std::string folder = copyFixture(dir);
        const bool split = std::string(tail) == "split";
        if (split) {
            // The title VOBs as two parts cut inside a VOBU: titles and
            // cells run on over the cut.
            const std::vector<std::uint8_t> vob = mvxtest::readWholeFile(folder + "\\VTS_01_1.VOB");
            // The cut falls on a sector boundary, 500 * 2048 = 1024000 bytes, so no pack is
            // divided between the parts.
            const size_t cut = 500 * 2048;
            ASSERT_GT(vob.size(), cut);
            // The whole VOB is already in memory, so its file can be overwritten with the first
            // part. Each temporary stream closes at the end of its statement, which puts the data
            // on disk before the check reads it.
            std::ofstream(folder + "\\VTS_01_1.VOB", std::ios::binary)
                .write(reinterpret_cast<const char*>(vob.data()), std::streamsize(cut));
            std::ofstream(folder + "\\VTS_01_2.VOB", std::ios::binary)
                .write(reinterpret_cast<const char*>(vob.data() + cut), std::streamsize(vob.size() - cut));
            tail = "";
        }
        ASSERT_EQ(0, qorv::ifo::checkVideoTsDefault(folder + tail));
        EXPECT_TRUE(mpegdvdtest::loadFixture("dvd\\VIDEO_TS\\VIDEO_TS.IFO") ==
                    mvxtest::readWholeFile(folder + "\\VIDEO_TS.IFO"));
        const std::vector<std::uint8_t> vts = mvxtest::readWholeFile(folder + "\\VTS_01_0.IFO");
        EXPECT_TRUE(vts == mvxtest::readWholeFile(folder + "\\VTS_01_0.BUP"));
        qorv::ifo::Vtsi vtsi;
        vtsi.parse(vts.data(), qorv::u32(vts.size()));
        ASSERT_TRUE(vtsi.mat.isValid());
        // The fixture's two titles with their cells, and a play-all chain.
        ASSERT_EQ(3u, vtsi.pgcs.size());
        for (size_t p = 0; p < 2; ++p) {
            // Fatal on a mismatch, since the loop below indexes both cell lists by the same
            // number.
            ASSERT_EQ(old.pgcs[p].cells.size(), vtsi.pgcs[p].cells.size()) << p;
            for (size_t c = 0; c < old.pgcs[p].cells.size(); ++c) {
                // Sector numbers must agree in the split pass too, so they count through the set
                // of VOBs and do not restart with the second part.
                EXPECT_EQ(old.pgcs[p].cells[c].firstVobuStart(), vtsi.pgcs[p].cells[c].firstVobuStart());
                EXPECT_EQ(old.pgcs[p].cells[c].lastVobuEnd(), vtsi.pgcs[p].cells[c].lastVobuEnd());
            }
        }
        EXPECT_EQ(5u, vtsi.pgcs[2].cells.size());
        EXPECT_EQ(old.titleVobus().size(), vtsi.titleVobus().size());
        // The first pass stores its IFO and the later passes must reproduce it byte for byte. An
        // empty vector can mark the first pass because a stored IFO has already parsed as valid.
        if (first.empty())
            first = vts;
        else
            EXPECT_TRUE(first == vts);  // the same with and without "/", and split
        if (split) {
            // A navigation pack of the second part names its sector in the set.
            const std::vector<std::uint8_t> part = mvxtest::readWholeFile(folder + "\\VTS_01_2.VOB");
            // The second part starts inside a VOBU, so the search steps sector by sector to its
            // first navigation pack; the assertion after it stops the test if there is none.
            size_t at = 0;
            while (at + 2048 <= part.size() && !qorv::VobScanner::isNavPack(part.data() + at, 2048))
                at += 2048;
            ASSERT_LT(at, part.size());
            // The pack holds its sector number in two places, both big-endian and both counted
            // from the start of the set. A pack found at byte 6144 of this part is its sector 3
            // and must read 503.
            EXPECT_EQ(qorv::u32(500 + at / 2048), qorv::readBE32(part.data() + at + 1031 + 4));
            EXPECT_EQ(qorv::u32(500 + at / 2048), qorv::readBE32(part.data() + at + 45));
        }
    }
}
