// The multiplexing step of MPEG conversions: the split rule, the mux rate,
// parts of consecutive tracks filling media in turn, its messages, the
// temporary streams, and a cancel while it multiplexes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "ConvertTestFiles.h"
#include "MplexFrontEnd.h"
#include "MuxStreams.h"

using namespace cvtest;

namespace {

TEST(MuxStreams, SplitSizesFillTheMediaInTurn)
{
    const int64_t M = 10 * 1024 * 1024, unlimited = 2146435071;
    const struct {
        int64_t expected, media, used;
        std::vector<int> sizes;
    } cases[] = {
        // Every part may fill the room left on its medium, the last too.
        {5000 * 1024, unlimited, 0, {2096127}},
        {5000 * 1024, M, M, {10240, 10240}},  // exactly full: a whole medium, then the next
        {500, M, 0, {10240}},                 // below 1 KiB
        {15 * 1024 * 1024, M, 4 * 1024 * 1024, {6144, 10240}},
        {25 * 1024 * 1024, M, 0, {10240, 10240, 10240}},
        {3 * 1024 * 1024, M, 11 * 1024 * 1024, {10240}},  // over-full account starts afresh
    };
    for (const auto& c : cases) {
        MuxMediaAccount a;
        a.bytesOnMedium = c.used;
        EXPECT_EQ(c.sizes, SplitSizesFor(c.expected, c.media, a)) << c.expected << " on " << c.used;
    }
}

TEST(MuxStreams, MuxRateOfEachFormat)
{
    const struct {
        int output, video, audio, standard;
        int format;
        unsigned rate;
    } cases[] = {
        {kMuxOutputVcd, 1150000, 224000, 1150000, 2, 176400},  {kMuxOutputVcd, 1000000, 224000, 1150000, 2, 168300},
        {kMuxOutputSvcd, 2000000, 224000, 2000000, 5, 348600}, {kMuxOutputSvcd, 2400000, 224000, 2000000, 5, 360800},
        {kMuxOutputDvd, 9000000, 448000, 6000000, 8, 1260000},
    };
    for (const auto& c : cases) {
        MuxStreamsJob job;
        job.outputFormat = c.output;
        job.videoBitrate = c.video;
        job.audioBitrate = c.audio;
        job.standardVideoBitrate = c.standard;
        int format = -1;
        unsigned rate = 0;
        ASSERT_TRUE(MuxFormatFor(job, &format, &rate));
        EXPECT_EQ(c.format, format);
        EXPECT_EQ(c.rate, rate) << c.output << " " << c.video;
    }
    MuxStreamsJob avi;
    avi.outputFormat = 128;
    int format;
    unsigned rate;
    EXPECT_FALSE(MuxFormatFor(avi, &format, &rate));
}

struct Sink : iMuxStreamsSink {
    std::vector<std::string> errors, warnings;
    // The bar moves a few times a second; the stop is asked at every sector.
    int progressCalls = 0, cancelChecks = 0, cancelAfter = -1;
    void Error(int id, const char* text) override { errors.push_back(std::to_string(id) + " " + (text ? text : "")); }
    void Warning(int id, const char* text) override
    {
        warnings.push_back(std::to_string(id) + " " + (text ? text : ""));
    }
    void Progress(double) override
    {
        EXPECT_TRUE(MuxStreamsRunning());
        ++progressCalls;
    }
    bool Cancelled() override { return cancelAfter >= 0 && ++cancelChecks > cancelAfter; }
};

// Temporary copies of the DVD pair, as a conversion leaves them.
MuxStreamsJob dvdJob(const std::string& base)
{
    MuxStreamsJob job;
    job.outputFormat = kMuxOutputDvd;
    job.video = out(base + ".m2v");
    job.audio = out(base + ".mp2");
    job.output = out(base + ".mpg");
    CopyFileA(in("split.m2v").c_str(), job.video.c_str(), FALSE);
    CopyFileA(in("split.mp2").c_str(), job.audio.c_str(), FALSE);
    job.mediaSize = 9 * 1024 * 1024;
    job.deleteTempFiles = true;
    return job;
}

// A '%' of a title is a '%' of the output's name, not the multiplexer's
// part number ("50%done.mpg" is no "501one.mpg"), in every part.
TEST(MuxStreams, APercentInTheNameStaysInTheNamesOfItsParts)
{
    MuxMediaAccount media;
    std::vector<MuxStreamsPart> parts;
    Sink sink;
    MuxStreamsJob job = dvdJob("50%done");
    DeleteFileA(out("501one.mpg").c_str());
    ASSERT_EQ(0, MuxStreams(job, media, parts, &sink));
    ASSERT_GE(parts.size(), 2u);
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string name = i == 0 ? out("50%done.mpg") : out("50%done.mpg." + std::to_string(i + 1) + ".mpg");
        EXPECT_EQ(name, parts[i].name);
        EXPECT_TRUE(exists(name)) << name;
        DeleteFileA(name.c_str());
    }
    EXPECT_FALSE(exists(out("501one.mpg")));
}

TEST(MuxStreams, ConsecutiveTracksFillMediaByTheirRealSizes)
{
    const int64_t medium = 9 * 1024 * 1024;
    MuxMediaAccount media;
    std::vector<MuxStreamsPart> parts;
    Sink sink;
    for (int track = 0; track < 2; ++track) {
        MuxStreamsJob job = dvdJob("track" + std::to_string(track));
        ASSERT_EQ(0, MuxStreams(job, media, parts, &sink)) << track;
        EXPECT_FALSE(exists(job.video));  // deleted after success
        EXPECT_FALSE(exists(job.audio));
    }
    EXPECT_TRUE(sink.errors.empty());
    EXPECT_FALSE(MuxStreamsRunning());
    // Media are numbered from 0 and never go back; every part fits the
    // room its medium had left.
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(0, parts.front().medium);
    std::vector<int64_t> onMedium;
    int64_t total = 0;
    for (const MuxStreamsPart& p : parts) {
        ASSERT_TRUE(p.medium == static_cast<int>(onMedium.size()) - 1 || p.medium == static_cast<int>(onMedium.size()))
            << p.name;
        if (p.medium == static_cast<int>(onMedium.size()))
            onMedium.push_back(0);
        onMedium.back() += fileSize(p.name);
        total += fileSize(p.name);
        EXPECT_LE(onMedium.back(), medium) << p.name;
    }
    EXPECT_EQ(media.medium, static_cast<int>(onMedium.size()) - 1);
    EXPECT_EQ(media.bytesOnMedium, onMedium.back());
    // No medium is wasted: each but the last is filled up to less than a
    // GOP (about 460 KB) and the few sectors a part's end adds.
    for (size_t m = 0; m + 1 < onMedium.size(); ++m)
        EXPECT_GT(onMedium[m], medium - 600 * 1024) << "medium " << m;
    EXPECT_GE(onMedium.size(), 5u) << total;  // two tracks of about 19.5 MB
    for (const MuxStreamsPart& p : parts)
        DeleteFileA(p.name.c_str());
}

TEST(MuxStreams, FailuresKeepTheStreamsAndSayWhy)
{
    MuxMediaAccount media;
    std::vector<MuxStreamsPart> parts;
    MuxErrorBoxProc previous = SetMuxErrorBox(recordBox);
    const struct {
        const char* video;
        const char* audio;
        const char* output;
        int result;
        const char* error;
        const char* warning;
    } cases[] = {
        {"missing.m2v", "dvd.mp2", "f.mpg", -1, "5007 No Video File", nullptr},
        {"dvd.m2v", "missing.mp2", "f.mpg", 0, nullptr, "5007 No Audio File"},
        {"v99.m2v", "dvd.mp2", "f.mpg", 1, "5008 ", nullptr},
        {"dvd.m2v", "dvd.mp2", "no folder\\f.mpg", 3, "5007 Could not open output file", nullptr},
        {"text.txt", "dvd.mp2", "f.mpg", 4, "5007 Incorrect Video File", nullptr},
        {"dvd.m2v", "text.txt", "f.mpg", 5, "5007 Incorrect Audio File", nullptr},
        {"nomarker.m2v", "dvd.mp2", "f.mpg", 6, "5007 Unspecified Multiplex Error", nullptr},
    };
    for (const auto& c : cases) {
        Sink sink;
        MuxStreamsJob job;
        job.outputFormat = kMuxOutputDvd;
        job.video = in(c.video);
        job.audio = in(c.audio);
        job.output = out(c.output);
        job.deleteTempFiles = c.result != 0;  // failures keep their streams
        EXPECT_EQ(c.result, MuxStreams(job, media, parts, &sink)) << c.video << " " << c.audio;
        EXPECT_EQ(c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{}, sink.errors);
        EXPECT_EQ(c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{}, sink.warnings);
        if (c.result != 0 && c.result != -1) {
            EXPECT_TRUE(exists(job.video)) << c.video;
        }
        DeleteFileA(job.output.c_str());
    }
    SetMuxErrorBox(previous);
}

TEST(MuxStreams, CancelWhileMultiplexingLeavesNoPart)
{
    // In the counting pass, and in the writing pass with parts on disk.
    for (int after : {3000, 14000}) {
        MuxMediaAccount media;
        std::vector<MuxStreamsPart> parts;
        Sink sink;
        sink.cancelAfter = after;
        MuxStreamsJob job = dvdJob("cancel");
        const DWORD start = GetTickCount();
        EXPECT_EQ(kMuxStreamsCancelled, MuxStreams(job, media, parts, &sink)) << after;
        // A few bar moves a second, and the start and end of each pass.
        EXPECT_LE(sink.progressCalls, 4 + int((GetTickCount() - start) / 100)) << after;
        EXPECT_TRUE(parts.empty());
        EXPECT_FALSE(exists(job.output)) << after;
        EXPECT_FALSE(exists(job.output + ".2.mpg")) << after;
        EXPECT_TRUE(exists(job.video));  // kept for another try
        EXPECT_EQ(0, media.medium);
        DeleteFileA(job.video.c_str());
        DeleteFileA(job.audio.c_str());
    }
}

}  // namespace
