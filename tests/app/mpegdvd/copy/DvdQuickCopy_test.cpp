// The DVD title quick copy: the split of cells into parts, part folders of
// a six-chapter title (their IFOs, VOB sectors and renumbered navigation
// packs), the round trip of a middle title through the backup, and the
// failures that must not report success.
#include "CopyTestUtil.h"

#include <DvdQuickCopy.h>
#include <IfoModel.h>

#include <TestFiles.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

using namespace qorv;
using copytest::Log;

namespace {

u32 Be32(const u8* p)
{
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3];
}

ifo::PgcInfo CellsOf(std::initializer_list<int> sizes)
{
    ifo::PgcInfo p;
    u32 at = 0;
    for (int s : sizes) {
        ifo::CellPlaybackInfo c;
        c.startcfvobu = at;
        c.endclvobu = at + u32(s) - 1;
        at += u32(s);
        p.cells.push_back(c);
    }
    return p;
}

std::string PartFolder(const std::string& dst, int k)
{
    return dst + "\\part" + std::to_string(k) + "\\VIDEO_TS";
}

struct Progress {
    static int calls;
    static int stopAt;
    static int fn(int, int) { return ++calls >= stopAt ? 1 : 0; }
};
int Progress::calls = 0;
int Progress::stopAt = 1 << 30;

}  // namespace

TEST(DvdQuickCopy, SplitOfCellsByPartSize)
{
    using Parts = DvdQuickCopy::PartList;
    const struct {
        std::initializer_list<int> cells;
        s64 limit;
        Parts parts;
    } cases[] = {
        {{300, 300, 500}, 600, {{1, 2}, {3, 3}}},          // 600 fit exactly
        {{300, 300, 500}, 200, {{1, 1}, {2, 2}, {3, 3}}},  // no empty part before a large first cell
        {{100, 900, 100}, 500, {{1, 1}, {2, 2}, {3, 3}}},  // a large cell alone between small ones
        {{100, 200, 300}, 5000, {{1, 3}}},                 // everything fits
        {{100, 200}, 0, {{1, 1}, {2, 2}}},                 // no limit: a cell a part
        {{100, 200}, -5, {{1, 1}, {2, 2}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DvdQuickCopy::splitCells(CellsOf(c.cells), c.limit), c.parts) << c.limit;
}

TEST(DvdQuickCopy, PartsOfASixChapterTitle)
{
    const std::string src = copytest::folder("chap6");
    const std::string dst = copytest::outputFolder("chap6");
    // Cells of 279, 280, 192, 305, 199 and 316 sectors in parts of 600.
    ASSERT_EQ(quickcopydvd(src.c_str(), dst.c_str(), 1, 1, 600 * 2048, nullptr, nullptr, nullptr), 1);
    const std::vector<u8> source = copytest::titleVobs(src, 1);
    int partSectorsTotal = 0;
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const std::string part = PartFolder(dst, k);
        const std::vector<std::uint8_t> ifo = mvxtest::readWholeFile(part + "\\VTS_01_0.IFO");
        ASSERT_FALSE(ifo.empty());
        EXPECT_EQ(ifo, mvxtest::readWholeFile(part + "\\VTS_01_0.BUP"));
        // The video manager tells the part as it is: one title set, one
        // title of the part's chapters, the title set's format and streams.
        const std::vector<std::uint8_t> vmgImage = mvxtest::readWholeFile(part + "\\VIDEO_TS.IFO");
        EXPECT_EQ(vmgImage, mvxtest::readWholeFile(part + "\\VIDEO_TS.BUP"));
        ifo::VmgInfo vmg;
        ASSERT_EQ(ifo::loadVmgInfo(vmgImage.data(), int(vmgImage.size()), &vmg), 0);
        const std::vector<std::uint8_t> vob = mvxtest::readWholeFile(part + "\\VTS_01_1.VOB");
        ASSERT_EQ(vob.size() % 2048, 0u);
        const u32 s = u32(ifo.size() / 2048);
        EXPECT_EQ(Be32(&ifo[0xC4]), s);
        EXPECT_EQ(Be32(&ifo[0x0C]), 2 * s + u32(vob.size() / 2048) - 1);
        ifo::VtsInfo model;
        ASSERT_EQ(ifo::loadVtsInfo(ifo.data(), int(ifo.size()), &model), 0);
        ASSERT_EQ(model.pgcs.size(), 1u);
        EXPECT_EQ(model.pgcs[0].cells.size(), 2u);
        EXPECT_EQ(vmg.numtitles, 1);
        ASSERT_EQ(vmg.titles.size(), 1u);
        EXPECT_EQ(vmg.titles[0].numparts, int(model.ptts[0].size()));
        EXPECT_EQ(vmg.titles[0].vtsnumber, 1);
        EXPECT_EQ(vmg.titles[0].startvts, u32(vmgImage.size() / 1024));
        ASSERT_EQ(vmg.vtsattrs.size(), 1u);
        EXPECT_EQ(vmg.vtsattrs[0].title.tvsystem, model.titleattr.tvsystem);
        EXPECT_EQ(vmg.vtsattrs[0].title.audio.size(), model.titleattr.audio.size());
        EXPECT_EQ(vmg.vtsattrs[0].title.subpictures.size(), model.titleattr.subpictures.size());
        EXPECT_EQ(model.pgcs[0].cells.front().startcfvobu, 0u);
        EXPECT_EQ(model.pgcs[0].cells.back().endclvobu + 1, u32(vob.size() / 2048));
        // Every navigation pack of the part's map carries its own sector and VOB id 1.
        ASSERT_FALSE(model.vobus.empty());
        for (u32 e : model.vobus) {
            ASSERT_LT(size_t(e) * 2048 + 0x421, vob.size());
            const u8* p = &vob[size_t(e) * 2048];
            EXPECT_EQ(Be32(p + 0x2D), e);
            EXPECT_EQ(Be32(p + 0x40B), e);
            EXPECT_EQ(p[0x41F] << 8 | p[0x420], 1);
        }
        partSectorsTotal += int(vob.size() / 2048);
    }
    EXPECT_FALSE(copytest::fileExists(dst + "\\part4"));
    EXPECT_EQ(partSectorsTotal * 2048, int(source.size()));
    // The title starts at sector 0 and ends at the last one: no bgn, no end.
    EXPECT_FALSE(copytest::fileExists(dst + "\\backup\\vts01bgn.vob"));
    EXPECT_FALSE(copytest::fileExists(dst + "\\backup\\vts01end.vob"));
    EXPECT_TRUE(copytest::fileExists(dst + "\\backup\\nav01.vob"));
}

TEST(DvdQuickCopy, AMiddleTitleComesBackThroughTheBackup)
{
    const std::string src = copytest::folder("dvd2");
    const std::string dst = copytest::outputFolder("dvd2-middle");
    // Title set 2, title 2: cells of 66, 93 and 151 sectors, two parts.
    ASSERT_EQ(quickcopydvd(src.c_str(), dst.c_str(), 2, 2, 200 * 2048, nullptr, nullptr, nullptr), 1);
    std::vector<u8> joined = mvxtest::readWholeFile(dst + "\\backup\\vts02bgn.vob");
    const std::vector<std::uint8_t> nav = mvxtest::readWholeFile(dst + "\\backup\\nav02.vob");
    size_t navAt = 0;
    for (int k = 1; k <= 2; ++k) {
        const std::string part = PartFolder(dst, k);
        std::vector<std::uint8_t> vob = mvxtest::readWholeFile(part + "\\VTS_01_1.VOB");
        const std::vector<std::uint8_t> ifo = mvxtest::readWholeFile(part + "\\VTS_01_0.IFO");
        ifo::VtsInfo model;
        ASSERT_EQ(ifo::loadVtsInfo(ifo.data(), int(ifo.size()), &model), 0);
        for (u32 e : model.vobus) {
            ASSERT_LE(navAt + 2048, nav.size());
            std::copy(nav.begin() + long(navAt), nav.begin() + long(navAt + 2048), vob.begin() + long(e) * 2048);
            navAt += 2048;
        }
        joined.insert(joined.end(), vob.begin(), vob.end());
    }
    EXPECT_EQ(navAt, nav.size());
    const std::vector<std::uint8_t> end = mvxtest::readWholeFile(dst + "\\backup\\vts02end.vob");
    EXPECT_FALSE(end.empty());
    joined.insert(joined.end(), end.begin(), end.end());
    EXPECT_TRUE(joined == copytest::titleVobs(src, 2));
}

TEST(DvdQuickCopy, FailuresGiveZero)
{
    const std::string src = copytest::folder("dvd2");
    const struct {
        int vts, pgc;
    } wrong[] = {{0, 1}, {3, 1}, {2, 0}, {2, 4}};
    for (const auto& w : wrong) {
        const std::string dst = copytest::outputFolder("wrong");
        EXPECT_EQ(quickcopydvd(src.c_str(), dst.c_str(), w.vts, w.pgc, 1 << 30, nullptr, nullptr, nullptr), 0);
        EXPECT_FALSE(copytest::fileExists(dst + "\\part1")) << w.vts << " " << w.pgc;
    }
    // Progress stops the copy at its first call: no part is left.
    const std::string stopped = copytest::outputFolder("stopped");
    Progress::calls = 0;
    Progress::stopAt = 1;
    EXPECT_EQ(quickcopydvd(src.c_str(), stopped.c_str(), 2, 2, 1 << 30, nullptr, &Progress::fn, nullptr), 0);
    EXPECT_EQ(Progress::calls, 1);
    EXPECT_FALSE(copytest::fileExists(PartFolder(stopped, 1) + "\\VTS_01_0.IFO"));
    EXPECT_EQ(GetFileAttributesA((stopped + "\\part1").c_str()), INVALID_FILE_ATTRIBUTES);
    // A destination that cannot be made: 0 and an error line, not success.
    const std::string blocker = copytest::outputFolder("blocker");
    {
        HANDLE h = CreateFileA(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(h);
    }
    Log::lines.clear();
    EXPECT_EQ(quickcopydvd(src.c_str(), (blocker + "\\dst").c_str(), 2, 2, 1 << 30, &Log::record, nullptr, nullptr), 0);
    EXPECT_TRUE(Log::has(0, "could not"));
    DeleteFileA(blocker.c_str());
}

TEST(DvdQuickCopy, TitleVobsShorterThanTheirIfoFailWithTheFileAndLeaveNoPart)
{
    const std::string src = copytest::folder("chap6");
    const std::vector<u8> vob = mvxtest::readWholeFile(src + "\\VTS_01_1.VOB");
    ASSERT_GT(vob.size(), 4096u);
    // Cut inside a sector, and gone altogether.
    for (size_t keep : {vob.size() / 2 + 1000, size_t(0)}) {
        SCOPED_TRACE(keep);
        const std::string damaged = copytest::outputFolder("short_src");
        copytest::copyTree(src, damaged);
        const std::string cut = damaged + "\\VTS_01_1.VOB";
        DeleteFileA(cut.c_str());
        if (keep > 0) {
            FILE* f = std::fopen(cut.c_str(), "wb");
            ASSERT_TRUE(f);
            std::fwrite(vob.data(), 1, keep, f);
            std::fclose(f);
        }
        const std::string dst = copytest::outputFolder("short");
        Log::lines.clear();
        EXPECT_EQ(quickcopydvd(damaged.c_str(), dst.c_str(), 1, 1, 600 * 2048, &Log::record, nullptr, nullptr), 0);
        EXPECT_TRUE(Log::has(0, "VTS_01_1.VOB")) << "the error names the file";
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(GetFileAttributesA((dst + "\\part" + std::to_string(k)).c_str()), INVALID_FILE_ATTRIBUTES) << k;
    }
}
