// The shrink entry on the dvdauthor fixtures with requantiser doubles: its
// checks and steps, and the failures that must neither crash nor leave a
// result that looks finished.
#include "ShrinkTestUtil.h"

#include "EngineRequant.h"

#include "../MpegDvdTestUtil.h"
#include "../copy/CopyTestUtil.h"

#include <IfoReader.h>
#include <ShrinkDvd.h>

#include <TestFiles.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <map>

using namespace qorv;
using shrinktest::Log;
using shrinktest::Requant;
using shrinktest::Steps;

namespace {

// A source, result and temporary folder of one run; the source a copy of
// a fixture folder that a test may damage.
struct ShrinkRun {
    mpegdvdtest::TempDir root;
    std::string in, out, tmp;
    explicit ShrinkRun(const std::string& fixture, const std::string& tag)
        : root(tag), in(root.file("in")), out(root.file("out")), tmp(root.file("tmp"))
    {
        copytest::copyTree(shrinktest::sourceFolder(fixture), in);
        CreateDirectoryA(out.c_str(), nullptr);
        CreateDirectoryA(tmp.c_str(), nullptr);
    }
    int shrink(s64 destSize, DvdRequantFn requant, DvdProgressFn progress = nullptr)
    {
        Requant::reset();
        Log::lines.clear();
        Steps::seen.clear();
        return shrinkdvd(in.c_str(), out.c_str(), tmp.c_str(), destSize, 0, requant, Log::record, progress,
                         Steps::record, nullptr);
    }
    s64 sourceSize() const
    {
        s64 n = 0;
        for (const std::string& f : shrinktest::filesIn(in))
            n += mpegdvdtest::fileSize(in + "\\" + f);
        return n;
    }
    void patch(const std::string& file, size_t at, std::initializer_list<u8> bytes)
    {
        std::vector<u8> b = shrinktest::readAll(in + "\\" + file);
        ASSERT_LE(at + bytes.size(), b.size());
        for (u8 x : bytes)
            b[at++] = x;
        FILE* f = std::fopen((in + "\\" + file).c_str(), "wb");
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
};

int StopAfter(int, int)
{
    static int calls = 0;
    return ++calls > 3 ? 1 : 0;
}

u32 Be32(const std::vector<u8>& b, size_t at)
{
    return u32(b[at]) << 24 | u32(b[at + 1]) << 16 | u32(b[at + 2]) << 8 | b[at + 3];
}

}  // namespace

TEST(ShrinkDvd, FolderAndSizeChecksInOrder)
{
    mpegdvdtest::TempDir dir("shrinkchecks");
    const std::string ok = dir.path(), missing = dir.file("nothing");
    const struct {
        const char *in, *out, *tmp;
        s64 size;
        const char* message;
    } cases[] = {
        {nullptr, nullptr, nullptr, 100, "input directory is not accessable."},
        {"", ok.c_str(), ok.c_str(), 100, "input directory is not accessable."},
        {missing.c_str(), missing.c_str(), missing.c_str(), 100, "input directory is not accessable."},
        {ok.c_str(), missing.c_str(), nullptr, 100, "output directory is not accessable."},
        {ok.c_str(), ok.c_str(), "", 100, "tmp directory is not accessable."},
        {ok.c_str(), ok.c_str(), ok.c_str(), 0, "destination size = 0\n"},
        {ok.c_str(), ok.c_str(), ok.c_str(), -4096, "destination size = -4096\n"},
    };
    for (const auto& c : cases) {
        Log::lines.clear();
        Steps::seen.clear();
        EXPECT_EQ(
            shrinkdvd(c.in, c.out, c.tmp, c.size, 0, Requant::identity, Log::record, nullptr, Steps::record, nullptr),
            1)
            << c.message;
        ASSERT_EQ(Log::lines.size(), 1u) << c.message;
        EXPECT_EQ(Log::lines[0], std::make_pair(0, std::string(c.message)));
        EXPECT_TRUE(Steps::seen.empty());
    }
}

TEST(ShrinkDvd, StepsAreAnnouncedUpToTheFailingOne)
{
    ShrinkRun run("dvd", "shrinksteps");
    const s64 big = 2 * run.sourceSize();
    EXPECT_EQ(run.shrink(big, Requant::identity), 0);
    EXPECT_EQ(Steps::seen, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(shrinktest::errors(), 0);
    for (const char* info : {"demultiplexing", "requantizing", "scanning result of requant", "write result."})
        EXPECT_TRUE(Log::has(2, info)) << info;
    // The report of the four lists: the result names are made only later.
    EXPECT_TRUE(Log::has(3, "origvoblist.size() = 9\n"));
    EXPECT_TRUE(Log::has(3, "targetvoblist.size() = 0\n"));
    EXPECT_TRUE(Log::has(3, "track01_9_q.m2v\"\n"));
    // No step function.
    EXPECT_EQ(shrinkdvd(run.in.c_str(), run.out.c_str(), run.tmp.c_str(), big, 0, Requant::identity, nullptr, nullptr,
                        nullptr, nullptr),
              0);

    // Not even the non-video sectors fit: steps 1 and 2 ran.
    EXPECT_EQ(run.shrink(1, Requant::identity), 1);
    EXPECT_EQ(Steps::seen, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(Log::has(0, "can not reduce VIDEO_TS folder to desired size."));
    EXPECT_TRUE(Requant::factors.empty());

    EXPECT_EQ(run.shrink(big, nullptr), 1);
    EXPECT_EQ(Steps::seen, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(Log::has(0, "requant failed."));

    // Stopped: by progress or by the requantiser, without a message.
    EXPECT_EQ(run.shrink(big, Requant::identity, StopAfter), -1);
    EXPECT_EQ(Steps::seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(shrinktest::errors(), 0);
    EXPECT_EQ(run.shrink(big, Requant::stop), -1);
    EXPECT_EQ(Steps::seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(shrinktest::errors(), 0);
}

TEST(ShrinkDvd, UnreadableInformationFilesStopTheFirstStep)
{
    const struct {
        const char* file;
        long long size;  // -1: removed
    } cases[] = {{"VIDEO_TS.IFO", -1}, {"VTS_01_0.IFO", -1}, {"VTS_01_0.IFO", 2000000}, {"VIDEO_TS.IFO", 16}};
    for (const auto& c : cases) {
        ShrinkRun run("dvd", "shrinkifo");
        const std::string path = run.in + "\\" + c.file;
        if (c.size < 0) {
            DeleteFileA(path.c_str());
        } else {
            std::vector<u8> b = shrinktest::readAll(path);
            b.resize(size_t(c.size), 0);
            FILE* f = std::fopen(path.c_str(), "wb");
            std::fwrite(b.data(), 1, b.size(), f);
            std::fclose(f);
        }
        EXPECT_EQ(run.shrink(1LL << 32, Requant::identity), 1) << c.file;
        EXPECT_TRUE(Log::has(0, "could not read " + run.in + "/" + c.file + ".")) << c.file;
        EXPECT_EQ(Steps::seen, std::vector<int>{1});
        EXPECT_TRUE(shrinktest::filesIn(run.out).empty());
        EXPECT_TRUE(shrinktest::filesIn(run.tmp).empty());
    }
}

TEST(ShrinkDvd, VobuMapThatDisagreesWithTheNavigationPacksStopsDemultiplexing)
{
    // The map's end address one entry short (a navigation pack more than
    // records) and one entry long (a record never filled).
    for (int delta : {-4, 4}) {
        ShrinkRun run("dvd", "shrinkadmap");
        const std::vector<u8> ifo = shrinktest::readAll(run.in + "\\VTS_01_0.IFO");
        const size_t map = size_t(Be32(ifo, 0xE4)) * 2048;
        const u32 last = Be32(ifo, map) + u32(delta);
        for (const char* file : {"VTS_01_0.IFO", "VTS_01_0.BUP"})
            run.patch(file, map, {u8(last >> 24), u8(last >> 16), u8(last >> 8), u8(last)});
        EXPECT_EQ(run.shrink(1LL << 32, Requant::identity), 1) << delta;
        EXPECT_TRUE(Log::has(0, "demultiplexing failed.")) << delta;
        EXPECT_EQ(Steps::seen, (std::vector<int>{1, 2}));
        EXPECT_TRUE(shrinktest::filesIn(run.out).empty());
    }
}

TEST(ShrinkDvd, WritesThatFailAreErrors)
{
    // A folder where a file must go: it cannot be created.
    const struct {
        const char* where;
        const char* name;
        std::vector<int> steps;
        const char* message;
    } cases[] = {
        {"tmp", "track01_0.m2v", {1, 2}, "demultiplexing failed."},
        {"out", "VIDEO_TS.IFO", {1, 2, 3, 4, 5}, "could not write "},
        {"out", "VTS_01_0.BUP", {1, 2, 3, 4, 5}, "VTS_01_0.BUP."},
        {"out", "VTS_01_1.VOB", {1, 2, 3, 4, 5}, "VTS_01_1.VOB."},
    };
    for (const auto& c : cases) {
        ShrinkRun run("dvd", "shrinkwrites");
        CreateDirectoryA(((std::string(c.where) == "tmp" ? run.tmp : run.out) + "\\" + c.name).c_str(), nullptr);
        EXPECT_EQ(run.shrink(1LL << 32, Requant::identity), 1) << c.name;
        EXPECT_EQ(Steps::seen, c.steps) << c.name;
        EXPECT_TRUE(Log::has(0, c.message)) << c.name;
    }
}

TEST(ShrinkDvd, ResultThatCannotFitIsRefusedBeforeWriting)
{
    // The identity double shrinks nothing: a destination just below the
    // source cannot be met, and a video stream that grows does not fit
    // its packs.
    ShrinkRun run("dvd", "shrinkfit");
    const s64 size = run.sourceSize();
    // The disc the folder makes: the sectors its IFOs declare.
    s64 disc = 0;
    for (const char* ifo : {"VIDEO_TS.IFO", "VTS_01_0.IFO"})
        disc += 2048 * (s64(Be32(shrinktest::readAll(run.in + "\\" + ifo), 12)) + 1);
    ASSERT_GE(disc, size);
    EXPECT_EQ(run.shrink(disc - 1, Requant::identity), 1);
    EXPECT_EQ(Steps::seen, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(Log::has(0, "can not reduce VIDEO_TS folder to desired size."));
    EXPECT_TRUE(shrinktest::filesIn(run.out).empty());
    EXPECT_EQ(run.shrink(disc, Requant::identity), 0);

    ShrinkRun grow("dvd", "shrinkgrow");
    EXPECT_EQ(grow.shrink(2 * size, Requant::enlarge), 1);
    EXPECT_EQ(Steps::seen, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(Log::has(0, "does not fit its packs."));
}

TEST(ShrinkDvd, RequantiserFailingOnTheSecondTitleSet)
{
    ShrinkRun run("dvd2", "shrinkfail2");
    EXPECT_EQ(run.shrink(2 * run.sourceSize(), Requant::failSecondSet), 1);
    EXPECT_EQ(Steps::seen, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(Log::has(0, "requant failed."));
    // The first title set went through, but a failed shrink keeps none of
    // its streams: neither the first set's requantised one nor the second's
    // demultiplexed one.
    EXPECT_TRUE(shrinktest::filesIn(run.tmp).empty());
    EXPECT_TRUE(shrinktest::filesIn(run.out).empty());
}

// The real requantiser on the two title sets of detailed video, one stream
// at a time and on four threads: the same folder, byte for byte.
TEST(ShrinkDvd, RequantThreadsWriteTheSameFolder)
{
    std::map<std::string, shrinktest::Bytes> first;
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        ShrinkRun run("real", "shrinkthreads" + std::to_string(threads));
        const s64 dest = run.sourceSize() * 70 / 100;
        ASSERT_EQ(shrinkdvdOnThreads(run.in.c_str(), run.out.c_str(), run.tmp.c_str(), dest, 0,
                                     shrinktest::requantWithEngine, Log::record, nullptr, nullptr, nullptr, threads),
                  0);
        std::map<std::string, shrinktest::Bytes> files;
        for (const std::string& f : shrinktest::filesIn(run.out))
            files[f] = shrinktest::readAll(run.out + "\\" + f);
        EXPECT_TRUE(shrinktest::filesIn(run.tmp).empty());
        if (first.empty()) {
            ASSERT_GE(files.size(), 8u);  // the information files and title VOBs of two title sets
            first = files;
        } else {
            EXPECT_TRUE(files == first);
        }
    }
}
