// The shrink's arithmetic on synthetic state: the factor from the budget,
// the hand-off to the requantiser, the sector map, the trimming of a
// VOBU's last video pack and the split of a title set's video over the
// temporary files.
#include "ShrinkTestUtil.h"

#include "../MpegDvdTestUtil.h"

#include <MultiFileStream.h>
#include <NavViews.h>
#include <ShrinkDvdParams.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>

using namespace qorv;
using shrinktest::Log;
using shrinktest::Requant;

namespace {

void touch(const std::string& path, const std::string& text = "x")
{
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// fn asks to stop from call number stopAt onwards: with stopAt 2 the first call returns 0 and the
// second 1. The state is static because the callback gets no context, so a test has to set both
// fields before use.
struct Progress {
    static int stopAt;
    static int calls;
    static int fn(int, int) { return ++calls >= stopAt ? 1 : 0; }
};
int Progress::stopAt = 1 << 30;
int Progress::calls = 0;

}  // namespace

// The factor is the video's bytes divided by what the budget leaves for them. 2000000 sectors of
// 2048 bytes are 4096000000 bytes, of which 3500000000 are video, so 596000000 are fixed. A budget
// of 4000000000 leaves 3404000000 and gives a factor of about 1.028; a budget of 596000000 leaves
// nothing and ends in an error.
TEST(ShrinkParams, FactorFromTheBudgetAndTheRequantiserResult)
{
    mpegdvdtest::TempDir tmp("shrinkfactor");
    const struct {
        s64 destSize;
        DvdRequantFn requant;
        int result;
        double factor;        // 0: the requantiser is not called
        const char* message;  // the one error, or none
    } cases[] = {
        {4000000000LL, Requant::identity, 0, 3500000000.0 / 3404000000.0, nullptr},
        {10000000000LL, Requant::identity, 0, 3500000000.0 / 9404000000.0, nullptr},  // below 1, still applied
        {596000000LL, Requant::identity, 1, 0, "can not reduce VIDEO_TS folder to desired size."},  // budget 0
        {1, Requant::identity, 1, 0, "can not reduce VIDEO_TS folder to desired size."},
        {4000000000LL, nullptr, 1, 0, "requant failed."},
        {4000000000LL, Requant::stop, -1, 0, nullptr},
        {4000000000LL, Requant::failSecondSet, 1, 0, "requant failed."},
    };
    for (const auto& c : cases) {
        // Requant and Log keep their records in statics; without clearing them the counts below
        // would include earlier rows.
        Requant::reset();
        Log::lines.clear();
        dvdcl::RequantCBCallback requant(c.requant);
        dvdcl::LogCBCallback log(Log::record);
        dvdcl::ProgressCBCallback progress(nullptr);
        shrinkdvdparamsTst params(&requant, &log, &progress, nullptr, dvdcl::AbortCBCallback(nullptr));
        params.totalSectors = 2000000;
        params.titleSets.resize(1);
        ShrinkTitleSet& ts = params.titleSets[0];
        ts.videoBytes = 3500000000LL;
        // failSecondSet looks for "track02_" in the input path, so this name decides whether that
        // row fails.
        const std::string in = tmp.file(c.requant == Requant::failSecondSet ? "track02_0.m2v" : "track01_0.m2v");
        touch(in);
        ts.dmxm2vlist = {in, tmp.file("missing.m2v")};
        ts.reqm2vlist = {tmp.file("q0.m2v"), tmp.file("q1.m2v")};
        EXPECT_EQ(params.requantize(c.destSize), c.result) << c.destSize;
        EXPECT_EQ(shrinktest::errors(), c.message ? 1 : 0) << c.destSize;
        if (c.message) {
            EXPECT_TRUE(Log::has(0, c.message)) << c.destSize;
        }
        if (c.factor > 0) {
            // The missing second input is skipped.
            ASSERT_EQ(Requant::factors.size(), 1u);
            EXPECT_DOUBLE_EQ(Requant::factors[0], c.factor);
            EXPECT_EQ(Requant::written.count(tmp.file("q0.m2v")), 1u);
        }
    }
    EXPECT_NEAR(3500000000.0 / 3404000000.0, 1.02820, 1e-5);
}

TEST(ShrinkParams, FileListStopsAndDeletes)
{
    mpegdvdtest::TempDir tmp("shrinklist");
    dvdcl::RequantCBCallback requant(Requant::identity);
    const std::vector<std::string> in = {tmp.file("a.m2v"), tmp.file("b.m2v")};
    const std::vector<std::string> out = {tmp.file("a_q.m2v"), tmp.file("b_q.m2v")};
    for (const auto& n : in)
        touch(n);
    // Progress is asked before each file and once after the last.
    for (int stopAt : {1, 2, 3}) {
        // With two files, stopAt 1 stops before the first, 2 before the second and 3 after both
        // are done, and even that last stop gives -1. The delete flag is 0 here, so the inputs
        // survive for the next round.
        Progress::calls = 0;
        Progress::stopAt = stopAt;
        dvdcl::ProgressCBCallback progress(Progress::fn);
        EXPECT_EQ(requantizeFileList(in, out, 1.5, 0, &requant, nullptr, &progress, nullptr), -1) << stopAt;
        EXPECT_EQ(Progress::calls, stopAt);
    }
    Progress::calls = 0;
    Progress::stopAt = 1 << 30;
    dvdcl::ProgressCBCallback progress(Progress::fn);
    // Two inputs against one output: the call returns 0 and leaves the first input in place
    // although the delete flag is 1.
    EXPECT_EQ(requantizeFileList(in, {out[0]}, 1.5, 1, &requant, nullptr, &progress, nullptr), 0);  // more inputs
    EXPECT_TRUE(mpegdvdtest::fileExists(in[0]));
    EXPECT_EQ(requantizeFileList(in, out, 1.5, 1, &requant, nullptr, &progress, nullptr), 0);
    EXPECT_FALSE(mpegdvdtest::fileExists(in[0]));
    EXPECT_FALSE(mpegdvdtest::fileExists(in[1]));
    EXPECT_TRUE(mpegdvdtest::fileExists(out[1]));
    dvdcl::RequantCBCallback none(nullptr);
    EXPECT_EQ(requantizeFileList(in, out, 1.5, 1, &none, nullptr, &progress, nullptr), 1);
}

namespace {

// A requantiser safe on several threads: an input holding a number returns
// it, any other writes its output; each call stays a while, so that calls
// on several threads overlap.
struct Together {
    // running counts the calls in progress and most is the highest value it reached. They are
    // atomic because several threads change them at once.
    static std::atomic<int> running, most, calls;
    static std::mutex lock;
    static std::set<DWORD> progressThreads;
    static int requant(const char* in, const char* out, double)
    {
        const int now = ++running;
        // Raises most to now without a lock. A failed exchange reloads was, so the loop ends when
        // now is stored or another thread has stored a value at least as high. With now 3 and was
        // 1, a rival's 2 makes the exchange fail, was becomes 2 and 3 is tried again.
        for (int was = most; now > was && !most.compare_exchange_weak(was, now);) {
        }
        ++calls;
        std::string text;
        std::getline(std::ifstream(in), text);
        Sleep(40);
        // atoi gives 0 for "ok", which counts as success; "5" and "-1" become the result
        // themselves.
        int r = std::atoi(text.c_str());
        if (r == 0)
            touch(out, "q" + text);
        --running;
        return r;
    }
    static int progress(int, int)
    {
        // A std::set does not stand concurrent inserts, and the lock keeps it intact even if
        // progress arrives from several threads, the very case the test has to detect.
        std::lock_guard<std::mutex> held(lock);
        progressThreads.insert(GetCurrentThreadId());
        return 0;
    }
    static int stopAtOnce(int, int) { return 1; }
};
std::atomic<int> Together::running{0}, Together::most{0}, Together::calls{0};
std::mutex Together::lock;
std::set<DWORD> Together::progressThreads;

}  // namespace

// Inputs on several threads: the result is the first failing input's in
// list order, as one after the other; progress stays on the caller's thread.
TEST(ShrinkParams, FilesTogetherFailAsOneAfterTheOther)
{
    mpegdvdtest::TempDir tmp("shrinktogether");
    // In the row with "5" and "7" the result must be 5, because that input stands earlier in the
    // list, whichever thread ends first.
    const struct {
        std::vector<const char*> texts;  // null: a missing input
        DvdProgressFn progress;
        int result;
    } cases[] = {
        {{"ok", "ok", "ok", "ok", "ok"}, Together::progress, 0},
        {{"ok", nullptr, "ok"}, Together::progress, 0},  // a missing input is skipped
        {{"ok", "5", "ok", "7", "ok"}, Together::progress, 5},
        {{"ok", "ok", "-1", "ok"}, Together::progress, -1},
        {{"ok", "ok"}, Together::stopAtOnce, -1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> in, out;
        for (size_t i = 0; i < c.texts.size(); ++i) {
            in.push_back(tmp.file("in" + std::to_string(i)));
            out.push_back(tmp.file("out" + std::to_string(i)));
            // File names repeat from row to row, so a leftover output or input would falsify the
            // existence checks.
            std::remove(out.back().c_str());
            if (c.texts[i])
                touch(in.back(), c.texts[i]);
            else
                std::remove(in.back().c_str());
        }
        Together::most = 0;
        Together::calls = 0;
        Together::progressThreads.clear();
        dvdcl::RequantCBCallback requant(Together::requant);
        dvdcl::ProgressCBCallback progress(c.progress);
        // The 1 deletes finished inputs and the 3 limits the threads, which the upper bound on
        // most relies on.
        EXPECT_EQ(requantizeFilesTogether(in, out, 1.5, 1, 3, &requant, &progress), c.result) << c.texts.size();
        if (c.progress == Together::stopAtOnce) {
            EXPECT_EQ(Together::calls, 0);
            continue;
        }
        // Each row that gets here has at least two existing inputs, and the 40 ms sleep lets their
        // calls overlap.
        EXPECT_GE(Together::most, 2);
        EXPECT_LE(Together::most, 3);
        EXPECT_EQ(Together::progressThreads, std::set<DWORD>{GetCurrentThreadId()});
        if (c.result == 0)
            for (size_t i = 0; i < in.size(); ++i) {
                EXPECT_FALSE(mpegdvdtest::fileExists(in[i])) << i;  // done inputs are deleted
                EXPECT_EQ(mpegdvdtest::fileExists(out[i]), c.texts[i] != nullptr) << i;
            }
    }
    dvdcl::RequantCBCallback none(nullptr);
    dvdcl::ProgressCBCallback progress(nullptr);
    EXPECT_EQ(requantizeFilesTogether({"a", "b"}, {"c", "d"}, 1.5, 0, 3, &none, &progress), 1);
}

TEST(ShrinkParams, SectorMapLooksUpWithoutInserting)
{
    const std::map<u32, u32> map = {{10, 10}, {20, 15}, {40, 30}};
    // mapSector takes the nearest VOBU start at or below the sector and returns its new position;
    // inside becomes 1 when the sector is not itself a start. Below the first start it falls back
    // to the first entry, so 3 gives 10.
    const struct {
        u32 sector;
        u32 mapped;
        int inside;
    } cases[] = {
        {10, 10, 0}, {20, 15, 0}, {40, 30, 0}, {25, 15, 1},  // inside the VOBU at 20: its new start, not 0
        {99, 30, 1},                                         // past the last VOBU start
        {3, 10, 1},                                          // before the first
    };
    for (const auto& c : cases) {
        int inside = 0;
        EXPECT_EQ(shrinkdvdparams::mapSector(map, c.sector, inside), c.mapped) << c.sector;
        EXPECT_EQ(inside, c.inside) << c.sector;
    }
    EXPECT_EQ(map.size(), 3u);
    int inside = 0;
    // An empty map has no entry to fall back on and gives 0.
    EXPECT_EQ(shrinkdvdparams::mapSector({}, 7, inside), 0u);
}

namespace {

// A video pack: MPEG-2 pack header with `stuffing` bytes, one video packet
// filling the pack, header data length `hdl`.
std::vector<u8> VideoPack(unsigned stuffing, unsigned hdl)
{
    std::vector<u8> p(kPackSize, 0x55);
    // The low three bits of byte 13 hold the stuffing count, so stuffing must stay within 0 to 7.
    const u8 header[14] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, u8(0xF8 | stuffing)};
    std::memcpy(p.data(), header, 14);
    std::memset(p.data() + 14, 0xFF, stuffing);
    u8* q = p.data() + 14 + stuffing;
    // The length field counts the bytes after itself, hence the 6 for start code, stream id and
    // length. Without stuffing it is 2048 - 14 - 6 = 2028, and with hdl 0 the payload starts at 14
    // + 9 = 23 and has 2025 bytes.
    const unsigned length = unsigned(kPackSize) - 14 - stuffing - 6;
    const u8 pes[9] = {0, 0, 1, 0xE0, u8(length >> 8), u8(length), 0x81, 0, u8(hdl)};
    std::memcpy(q, pes, 9);
    std::memset(q + 9, 0xFF, hdl);
    return p;
}

// The packets of a pack reach exactly to its end.
bool PacketsTile(const std::vector<u8>& p)
{
    // Starts behind the pack header and its stuffing, then hops by 6 plus each length field. A
    // length that is too short ends the walk early and one that is too long overshoots; both fail
    // the final comparison.
    size_t at = 14 + (p[13] & 7u);
    while (at + 6 <= p.size() && p[at] == 0 && p[at + 1] == 0 && p[at + 2] == 1)
        at += 6 + (size_t(p[at + 4]) << 8 | p[at + 5]);
    return at == p.size();
}

}  // namespace

// Up to 6 excess bytes become header stuffing, which moves the payload back by that amount. From 7
// on the payload stays put and a padding packet follows it: 6 bytes go to its header and the rest
// is its length, so 100 gives 94.
TEST(ShrinkParams, LastVideoPackOfAVobuIsTrimmed)
{
    const struct {
        unsigned stuffing, excess;
        int shift;          // where the payload now starts, from the old offset
        int paddingLength;  // -1: no padding packet
    } cases[] = {
        {0, 1, 1, -1}, {0, 6, 6, -1}, {0, 7, 0, 1}, {3, 7, 0, 1}, {0, 100, 0, 94}, {2, 2000, 0, 1994},
    };
    for (const auto& c : cases) {
        std::vector<u8> p = VideoPack(c.stuffing, 5);
        u32 word = 0;
        NavInfo nav;
        ASSERT_EQ(classifyPack(p.data(), word, nav), unsigned(PACK_VIDEO));
        const unsigned offset = packInfoOffset(word), length = packInfoLength(word);
        const unsigned remaining = length - c.excess;
        const int at = trimVideoPack(p.data(), offset, length, remaining);
        ASSERT_EQ(at, int(offset) + c.shift) << c.excess;
        std::memset(p.data() + at, 0x11, remaining);  // what the refill writes
        EXPECT_TRUE(PacketsTile(p)) << c.excess;
        // Reading the pack anew shows that its own header fields agree with the returned offset.
        ASSERT_EQ(classifyPack(p.data(), word, nav), unsigned(PACK_VIDEO));
        EXPECT_EQ(packInfoOffset(word), unsigned(at)) << c.excess;
        EXPECT_EQ(packInfoLength(word), remaining) << c.excess;
        if (c.paddingLength < 0) {
            for (int i = 0; i < c.shift; ++i)
                EXPECT_EQ(p[offset + unsigned(i)], 0xFF);  // header stuffing
        } else {
            const u8* pad = p.data() + offset + remaining;
            EXPECT_EQ(pad[3], 0xBE);
            EXPECT_EQ(pad[4] << 8 | pad[5], c.paddingLength) << c.excess;
        }
    }
    std::vector<u8> p = VideoPack(0, 0);
    p[4] = 0x21;  // an MPEG-1 pack header
    EXPECT_EQ(trimVideoPack(p.data(), 23, 2025, 2000), -1);
    p = VideoPack(0, 0);
    // Byte 15 is the second zero of the packet's start code. The result -2 keeps this case apart
    // from the -1 for the pack header.
    p[15] = 7;  // no start code after the header
    EXPECT_EQ(trimVideoPack(p.data(), 23, 2025, 2000), -2);
}

namespace {

// A navigation pack: pack header, PCI and DSI packets.
std::vector<u8> NavPack()
{
    std::vector<u8> p = VideoPack(0, 0);
    std::memset(p.data() + 14, 0, kPackSize - 14);
    u8* q = p.data() + 14;
    // Both packets carry stream id BF; the last byte of each array, 0 for PCI and 1 for DSI, tells
    // them apart.
    const u8 pci[7] = {0, 0, 1, 0xBF, 0x03, 0xD4, 0x00};
    std::memcpy(q, pci, 7);
    // 0x3D4 is 980, so the DSI packet starts at 14 + 986 = 1000. It ends at 1000 + 6 + 1018 =
    // 2024, and the last 24 bytes stay zero.
    q += 6 + 0x3D4;
    const u8 dsi[7] = {0, 0, 1, 0xBF, 0x03, 0xFA, 0x01};
    std::memcpy(q, dsi, 7);
    return p;
}

}  // namespace

TEST(ShrinkParams, TitleSetsFromFiftyThousandPacksSpreadOverTheTemporaryFiles)
{
    mpegdvdtest::TempDir tmp("shrinksplit");
    const std::vector<u8> nav = NavPack();
    const std::vector<u8> video = VideoPack(0, 0);
    u32 word = 0;
    NavInfo info;
    ASSERT_EQ(classifyPack(nav.data(), word, info), unsigned(PACK_NAVIGATION));
    // The comma operator makes classifyPack fill word before packInfoLength reads it; the payload
    // is 2025 bytes.
    const unsigned payload = packInfoLength((classifyPack(video.data(), word, info), word));
    for (s32 packs : {49999, 50000}) {
        // A VOBU every 1000 packs: navigation pack, one video pack, holes.
        const std::string vob = tmp.file("split" + std::to_string(packs) + ".vob");
        FILE* f = std::fopen(vob.c_str(), "wb");
        ASSERT_TRUE(f);
        s32 vobus = 0;
        for (s32 p = 0; p < packs; p += 1000, ++vobus) {
            std::fseek(f, long(p) * kPackSize, SEEK_SET);
            std::fwrite(nav.data(), 1, nav.size(), f);
            std::fwrite(video.data(), 1, video.size(), f);
        }
        // One byte at the very end gives the file its full length of packs * 2048, since seeking
        // alone does not extend it.
        std::fseek(f, long(packs) * kPackSize - 1, SEEK_SET);
        std::fputc(0, f);
        std::fclose(f);

        std::vector<std::string> names;
        for (int k = 0; k <= 9; ++k)
            names.push_back(tmp.file(std::to_string(packs) + "_" + std::to_string(k) + ".m2v"));
        MultiFileStream in({vob});
        std::vector<u32> info(size_t(packs), 0);
        std::vector<VobuRecord> records(static_cast<size_t>(vobus));
        StartCodeIndex index(1, 1, 1);
        const s64 bytes =
            demultiplexTitleSet(in, info.data(), packs, records, names, index, 0, packs, nullptr, nullptr, nullptr);
        ASSERT_EQ(bytes, s64(vobus) * payload);
        // Both rounds have 50 VOBUs, with starts from 0 to 49000. With 49999 packs all of them go
        // to the first file, 50 * 2025 = 101250 bytes, and the other nine files must not exist.
        // With 50000 packs each of the ten files gets 5 VOBUs, 10125 bytes.
        const int perFile = packs < 50000 ? vobus : 5;  // VOBUs per file
        for (int k = 0; k <= 9; ++k) {
            const long long expected =
                k * perFile < vobus ? (long long)std::min(perFile, vobus - k * perFile) * payload : -1;
            if (expected < 0)
                EXPECT_FALSE(mpegdvdtest::fileExists(names[size_t(k)])) << packs << " " << k;
            else
                EXPECT_EQ(mpegdvdtest::fileSize(names[size_t(k)]), expected) << packs << " " << k;
        }
        // The last VOBU runs to the end of the set: it starts at 49000 and has 999 or 1000 packs.
        EXPECT_EQ(records.back().start, (vobus - 1) * 1000);
        EXPECT_EQ(records.back().numpacks, packs - (vobus - 1) * 1000);
        // The stream is closed first, because an open file can refuse deletion on Windows. Each
        // VOB takes about 100 MB, so it goes before the next round.
        in.close();
        std::remove(vob.c_str());
    }
}
