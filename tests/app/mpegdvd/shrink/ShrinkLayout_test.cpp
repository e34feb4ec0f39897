// What the shrink writes, on the dvdauthor fixtures: the demultiplexed
// video against ffmpeg's copy, the identity requantiser giving the source
// back byte for byte, and the layout of title VOBs whose video shrank.
#include "ShrinkTestUtil.h"

#include "../MpegDvdTestUtil.h"
#include "../copy/CopyTestUtil.h"

#include <IfoReader.h>
#include <NavViews.h>
#include <ShrinkDvd.h>
#include <ShrinkDvdParams.h>

#include <TestFiles.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

using namespace qorv;
using shrinktest::Bytes;
using shrinktest::Log;
using shrinktest::Requant;

namespace {

struct Folders {
    mpegdvdtest::TempDir root;
    std::string in, out, tmp;
    Folders(const std::string& fixture, const std::string& tag)
        : root(tag), in(root.file("in")), out(root.file("out")), tmp(root.file("tmp"))
    {
        copytest::copyTree(shrinktest::sourceFolder(fixture), in);
        CreateDirectoryA(out.c_str(), nullptr);
        CreateDirectoryA(tmp.c_str(), nullptr);
    }
    s64 size(const std::string& dir) const
    {
        s64 n = 0;
        for (const std::string& f : shrinktest::filesIn(dir))
            n += mpegdvdtest::fileSize(dir + "\\" + f);
        return n;
    }
    int shrink(s64 destSize, DvdRequantFn requant)
    {
        Requant::reset();
        Log::lines.clear();
        return shrinkdvd(in.c_str(), out.c_str(), tmp.c_str(), destSize, 0, requant, Log::record, nullptr, nullptr,
                         nullptr);
    }
    void write(const std::string& file, const Bytes& b) const
    {
        FILE* f = std::fopen((in + "\\" + file).c_str(), "wb");
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
};

Bytes Joined(const std::vector<std::string>& names)
{
    Bytes all;
    for (const auto& n : names) {
        const Bytes b = shrinktest::readAll(n);
        all.insert(all.end(), b.begin(), b.end());
    }
    return all;
}

}  // namespace

TEST(ShrinkLayout, DemultiplexedVideoIsFfmpegsCopyAndRecordsTileThePacks)
{
    Folders f("dvd", "shrinkdemux");
    dvdcl::LogCBCallback log(Log::record);
    shrinkdvdparamsTst params(nullptr, &log, nullptr, nullptr, dvdcl::AbortCBCallback(nullptr));
    ASSERT_EQ(params.readSource(f.in.c_str()), 0);
    ASSERT_EQ(params.demultiplex(f.tmp.c_str()), 0);
    ASSERT_EQ(params.titleSets.size(), 1u);
    const ShrinkTitleSet& ts = params.titleSets[0];
    const Bytes video = Joined(ts.dmxm2vlist);
    EXPECT_TRUE(video == shrinktest::readAll(shrinktest::reference("dvd.m2v")));
    EXPECT_EQ(ts.videoBytes, s64(video.size()));
    EXPECT_TRUE(mpegdvdtest::fileExists(ts.dmxm2vlist[0]));
    EXPECT_FALSE(mpegdvdtest::fileExists(ts.dmxm2vlist[1]));  // a small title set goes into one file

    ASSERT_GT(ts.vobuCount, 1);
    ASSERT_EQ(ts.vobus.size(), size_t(ts.vobuCount));
    s32 pack = 0;
    s64 byte = 0;
    s32 seq = 0;
    const std::vector<ifo::VobuAdr> map = ts.vtsi.titleVobus();
    for (size_t j = 0; j < ts.vobus.size(); ++j) {
        const VobuRecord& r = ts.vobus[j];
        EXPECT_EQ(r.start, pack) << j;
        EXPECT_EQ(u32(r.start), map[j].sector()) << j;
        EXPECT_EQ(r.vesstart, byte) << j;
        EXPECT_EQ(r.seqstartnum, seq) << j;
        // Every VOBU's video begins with its sequence header.
        ASSERT_GE(r.numseq, 1) << j;
        EXPECT_EQ(ts.sourceIndex->sequences[size_t(r.seqstartnum)].position, r.vesstart) << j;
        pack += r.numpacks;
        byte += r.vessize;
        seq += r.numseq;
    }
    EXPECT_EQ(pack, ts.packCount);
    EXPECT_EQ(byte, ts.videoBytes);
    EXPECT_EQ(u32(seq), ts.sourceIndex->sequenceCount());
}

TEST(ShrinkLayout, IdentityRequantiserGivesTheSourceBack)
{
    Folders f("dvd2", "shrinkidentity");
    // A time-map entry with its discontinuity flag: the flag stays.
    Bytes ifo = shrinktest::readAll(f.in + "\\VTS_02_0.IFO");
    {
        ifo::Vtsi vtsi;
        vtsi.parse(ifo.data(), u32(ifo.size()));
        ASSERT_FALSE(vtsi.tmaps.empty());
        ASSERT_GT(vtsi.tmaps[0].entries.size(), 1u);
        vtsi.tmaps[0].entries[1].setDiscontinuity(true);
    }
    f.write("VTS_02_0.IFO", ifo);
    f.write("VTS_02_0.BUP", ifo);

    ASSERT_EQ(f.shrink(2 * f.size(f.in), Requant::identity), 0);
    EXPECT_EQ(shrinktest::errors(), 0);
    ASSERT_EQ(Requant::factors.size(), 2u);
    EXPECT_LT(Requant::factors[0], 1.0);
    for (const std::string& name : shrinktest::filesIn(f.in)) {
        if (name.size() == 12 && name.compare(7, 5, "1.VOB") == 0)
            continue;
        EXPECT_TRUE(shrinktest::readAll(f.in + "\\" + name) == shrinktest::readAll(f.out + "\\" + name)) << name;
    }
    for (int vts : {1, 2})
        EXPECT_TRUE(copytest::titleVobs(f.in, vts) == copytest::titleVobs(f.out, vts)) << vts;
    EXPECT_TRUE(shrinktest::filesIn(f.tmp).empty());
}

namespace {

u32 Be32(const u8* p)
{
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3];
}

// Every packet of the pack lies inside it and they reach its end.
bool PacketsTile(const u8* p)
{
    size_t at = 14 + (p[13] & 7u);
    while (at + 6 <= size_t(kPackSize) && p[at] == 0 && p[at + 1] == 0 && p[at + 2] == 1)
        at += 6 + (size_t(p[at + 4]) << 8 | p[at + 5]);
    return at == size_t(kPackSize);
}

// The VOBUs of the result against those of the source: non-video packs
// unchanged, video packs the first ones whose source payloads cover the
// requantised video, navigation packs renumbered.
void CheckTitleSet(const Bytes& source, const Bytes& result, const Bytes& requantised)
{
    const std::vector<shrinktest::Vobu> before = shrinktest::vobusOf(source);
    const std::vector<shrinktest::Vobu> after = shrinktest::vobusOf(result);
    ASSERT_EQ(before.size(), after.size());
    std::set<u32> starts;
    for (const auto& v : after)
        starts.insert(u32(v.start));
    Bytes video;
    for (size_t j = 0; j < after.size(); ++j) {
        const shrinktest::Vobu& a = after[j];
        const shrinktest::Vobu& b = before[j];
        ifo::Pci pci, oldPci;
        ifo::Dsi dsi, oldDsi;
        ASSERT_EQ(bindNavPack(a.packs[0], pci, dsi), 1);
        ASSERT_EQ(bindNavPack(b.packs[0], oldPci, oldDsi), 1);
        EXPECT_EQ(pci.nvPckLbn(), u32(a.start)) << j;
        EXPECT_EQ(dsi.nvPckLbn(), u32(a.start)) << j;
        EXPECT_EQ(dsi.vobuEa(), u32(a.packs.size() - 1)) << j;
        for (unsigned e = 0; e < unsigned(ifo::Dsi::kVobuSriEntries); ++e) {
            const u32 was = oldDsi.vobuSri(e).value(), now = dsi.vobuSri(e).value();
            EXPECT_EQ(was & 0xC0000000u, now & 0xC0000000u) << j << " " << e;
            if ((was & 0x3FFFFFFFu) == 0x3FFFFFFFu) {
                EXPECT_EQ(now, was) << j << " " << e;
                continue;
            }
            const u32 d = now & 0x3FFFFFFFu;
            const u32 target = e < 21 ? u32(a.start) + d : u32(a.start) - d;
            EXPECT_EQ(starts.count(target), 1u) << j << " " << e;
        }
        std::vector<const u8*> otherBefore, otherAfter;
        std::vector<size_t> sourcePayloads;
        for (size_t k = 1; k < b.packs.size(); ++k) {
            if (shrinktest::isVideo(b.packs[k]))
                sourcePayloads.push_back(shrinktest::payloadOf(b.packs[k]).size());
            else
                otherBefore.push_back(b.packs[k]);
        }
        size_t kept = 0;
        Bytes mine;
        std::vector<std::pair<size_t, size_t>> videoEnds;  // pack, video bytes up to its end
        for (size_t k = 1; k < a.packs.size(); ++k) {
            if (shrinktest::isVideo(a.packs[k])) {
                ++kept;
                EXPECT_TRUE(PacketsTile(a.packs[k])) << j << " " << k;
                const Bytes p = shrinktest::payloadOf(a.packs[k]);
                mine.insert(mine.end(), p.begin(), p.end());
                videoEnds.push_back({k, mine.size()});
            } else {
                otherAfter.push_back(a.packs[k]);
            }
        }
        // The reference picture end addresses lie in the VOBU, on video
        // packs, in order; the first is the pack that ends the first
        // picture (the VOBU's I picture).
        const u32 refs[3] = {dsi.firstRefEa(), dsi.secondRefEa(), dsi.thirdRefEa()};
        for (int r = 0; r < 3; ++r) {
            if (!refs[r])
                continue;
            EXPECT_LE(refs[r], dsi.vobuEa()) << j << " " << r;
            EXPECT_TRUE(refs[r] < a.packs.size() && shrinktest::isVideo(a.packs[refs[r]])) << j << " " << r;
            if (r > 0 && refs[r - 1])
                EXPECT_GE(refs[r], refs[r - 1]) << j << " " << r;
        }
        size_t picture = 0, end = mine.size();
        while (picture + 4 <= mine.size() && !(mine[picture] == 0 && mine[picture + 1] == 0 &&
                                               mine[picture + 2] == 1 && mine[picture + 3] == 0))
            ++picture;
        for (size_t i = picture + 4; i + 4 <= mine.size(); ++i)
            if (mine[i] == 0 && mine[i + 1] == 0 && mine[i + 2] == 1 &&
                (mine[i + 3] == 0 || mine[i + 3] == 0xB3 || mine[i + 3] == 0xB7 || mine[i + 3] == 0xB8)) {
                end = i;
                break;
            }
        if (refs[0] && picture + 4 <= mine.size())
            for (const auto& e : videoEnds)
                if (e.second >= end) {
                    EXPECT_EQ(refs[0], u32(e.first)) << j;
                    break;
                }
        ASSERT_EQ(otherBefore.size(), otherAfter.size()) << j;
        for (size_t k = 0; k < otherBefore.size(); ++k)
            EXPECT_EQ(0, std::memcmp(otherBefore[k], otherAfter[k], kPackSize)) << j << " " << k;
        size_t need = 0, covered = 0;
        while (covered < mine.size() && need < sourcePayloads.size())
            covered += sourcePayloads[need++];
        EXPECT_EQ(kept, need) << j;
        EXPECT_LE(mine.size(), covered) << j;
        video.insert(video.end(), mine.begin(), mine.end());
    }
    EXPECT_TRUE(video == requantised);
}

// Cells, cell addresses, time maps and the address map of a result title
// set point at its navigation packs, and its last sector counts its files.
void CheckPointers(const Folders& f, int vts, const Bytes& result)
{
    std::set<u32> navs;
    std::vector<u32> order;
    for (const auto& v : shrinktest::vobusOf(result)) {
        navs.insert(u32(v.start));
        order.push_back(u32(v.start));
    }
    const u32 packs = u32(result.size() / kPackSize);
    const Bytes ifo = shrinktest::readAll(f.out + (vts == 1 ? "\\VTS_01_0.IFO" : "\\VTS_02_0.IFO"));
    ifo::Vtsi vtsi;
    vtsi.parse(ifo.data(), u32(ifo.size()));
    auto endOk = [&](u32 last) { return last + 1 == packs || navs.count(last + 1) == 1; };
    for (const auto& pgc : vtsi.pgcs)
        for (const auto& c : pgc.cells) {
            EXPECT_EQ(navs.count(c.firstVobuStart()), 1u);
            EXPECT_EQ(navs.count(c.lastVobuStart()), 1u);
            EXPECT_TRUE(endOk(c.lastVobuEnd())) << c.lastVobuEnd();
        }
    for (const auto& a : vtsi.cellAdrs) {
        EXPECT_EQ(navs.count(a.startSector()), 1u);
        EXPECT_TRUE(endOk(a.lastSector())) << a.lastSector();
    }
    for (const auto& t : vtsi.tmaps)
        for (const auto& e : t.entries)
            EXPECT_EQ(navs.count(e.sector()), 1u);
    std::vector<u32> map;
    for (const auto& e : vtsi.titleVobus())
        map.push_back(e.sector());
    EXPECT_EQ(map, order);
    // The title set's last sector counts its files.
    const s64 files = mpegdvdtest::fileSize(f.out + (vts == 1 ? "\\VTS_01_0.IFO" : "\\VTS_02_0.IFO"));
    const s64 menu = std::max(0LL, mpegdvdtest::fileSize(f.out + (vts == 1 ? "\\VTS_01_0.VOB" : "\\VTS_02_0.VOB")));
    EXPECT_EQ(s64(vtsi.mat.lastSector()) + 1, (2 * files + menu) / 2048 + packs);
}

}  // namespace

TEST(ShrinkLayout, VobusKeepTheVideoPacksTheirShorterVideoNeeds)
{
    Folders f("dvd2", "shrinkdrop");
    // Titles of no title set (0) and of one above the count keep their start.
    Bytes vmg = shrinktest::readAll(f.in + "\\VIDEO_TS.IFO");
    const size_t srpt = size_t(Be32(vmg.data() + 0xC4)) * 2048;
    ASSERT_GE((vmg[srpt] << 8 | vmg[srpt + 1]), 4);
    const size_t t3 = srpt + 8 + 2 * 12, t4 = srpt + 8 + 3 * 12;
    vmg[t3 + 6] = 0;
    vmg[t4 + 6] = 3;
    for (size_t t : {t3, t4})
        for (int i = 0; i < 4; ++i)
            vmg[t + 8 + size_t(i)] = u8(0x11 * (i + 1));
    f.write("VIDEO_TS.IFO", vmg);
    f.write("VIDEO_TS.BUP", vmg);

    const s64 sourceSize = f.size(f.in);
    ASSERT_EQ(f.shrink(sourceSize, Requant::dropBytes), 0);
    EXPECT_EQ(shrinktest::errors(), 0);
    EXPECT_FALSE(Log::has(1, "VOBU"));
    EXPECT_LT(f.size(f.out), sourceSize * 95 / 100);
    for (int vts : {1, 2}) {
        const Bytes result = copytest::titleVobs(f.out, vts);
        CheckTitleSet(copytest::titleVobs(f.in, vts), result, Requant::joined(vts == 1 ? "01" : "02"));

        CheckPointers(f, vts, result);
    }

    // Title search pointers: title set 2 starts after the VMG set and
    // title set 1; the two patched entries are left alone.
    const Bytes out = shrinktest::readAll(f.out + "\\VIDEO_TS.IFO");
    // The VMG set as long as its last-sector field says (dvdauthor leaves
    // room behind its files), title set 1 as long as its files.
    const s64 vmgSet =
        std::max(s64(Be32(out.data() + 12)) + 1,
                 (2 * s64(out.size()) + std::max(0LL, mpegdvdtest::fileSize(f.in + "\\VIDEO_TS.VOB"))) / 2048);
    const s64 set1 = (2 * mpegdvdtest::fileSize(f.out + "\\VTS_01_0.IFO") +
                      std::max(0LL, mpegdvdtest::fileSize(f.in + "\\VTS_01_0.VOB"))) /
                         2048 +
                     s64(copytest::titleVobs(f.out, 1).size() / kPackSize);
    EXPECT_GT(vmgSet, 2 * s64(out.size()) / 2048);
    for (int t = 0; t < 4; ++t) {
        const u8* e = out.data() + srpt + 8 + 12 * size_t(t);
        if (t >= 2)
            EXPECT_EQ(Be32(e + 8), 0x11223344u) << t;
        else if (e[6] == 1)
            EXPECT_EQ(s64(Be32(e + 8)), vmgSet) << t;
        else
            EXPECT_EQ(s64(Be32(e + 8)), vmgSet + set1) << t;
    }
    EXPECT_TRUE(shrinktest::filesIn(f.tmp).empty());
}

TEST(ShrinkLayout, VobusWithoutVideoKeepTheirOtherPacks)
{
    Folders f("dvd", "shrinkempty");
    ASSERT_EQ(f.shrink(f.size(f.in), Requant::empty), 0);
    const Bytes result = copytest::titleVobs(f.out, 1);
    CheckTitleSet(copytest::titleVobs(f.in, 1), result, Bytes());
    for (const auto& v : shrinktest::vobusOf(result))
        for (const u8* p : v.packs)
            EXPECT_FALSE(shrinktest::isVideo(p)) << v.start;
}

// The real requantiser on two title sets of detailed video with AC-3, MP2
// and sub-pictures, to 70 %: the result fits and nearly fills the
// destination, and every VOBU follows the pack rule with its navigation
// packs renumbered (the host check decodes and compares it).
TEST(ShrinkLayout, TheRequantiserFitsTwoTitleSetsToSeventyPercent)
{
    Folders f("real", "shrinkreal");
    const s64 dest = f.size(f.in) * 70 / 100;
    ASSERT_EQ(f.shrink(dest, Requant::engine), 0);
    EXPECT_EQ(shrinktest::errors(), 0);
    // One factor for the whole disc.
    ASSERT_FALSE(Requant::factors.empty());
    EXPECT_GT(Requant::factors.front(), 1.3);
    for (double factor : Requant::factors)
        EXPECT_EQ(factor, Requant::factors.front());
    const s64 size = f.size(f.out);
    EXPECT_LE(size, dest);
    EXPECT_GE(size, dest * 95 / 100);
    for (int vts : {1, 2}) {
        SCOPED_TRACE(vts);
        const Bytes result = copytest::titleVobs(f.out, vts);
        CheckTitleSet(copytest::titleVobs(f.in, vts), result, Requant::joined(vts == 1 ? "01" : "02"));
        CheckPointers(f, vts, result);
    }
    EXPECT_TRUE(shrinktest::filesIn(f.tmp).empty());
}
