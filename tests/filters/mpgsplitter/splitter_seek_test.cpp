// Seeking through Wine's graph: positions up to one second start at the
// beginning, later ones at a time stamp just before the position, the
// byte-rate fallback for a file whose time stamps start again, and a seek
// while the graph streams.
#include "SplitterGraph.h"

#include "MemoryAsyncReader.h"
#include "MpegTestStreams.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr REFERENCE_TIME kSecond = 10000000;

bool EndsWith(const std::vector<BYTE>& whole, const std::vector<BYTE>& tail)
{
    return tail.size() <= whole.size() && std::equal(tail.begin(), tail.end(), whole.end() - tail.size());
}

int CountEvents(const std::vector<kit::SinkEvent>& events, kit::EventKind kind)
{
    return static_cast<int>(
        std::count_if(events.begin(), events.end(), [kind](const kit::SinkEvent& e) { return e.kind == kind; }));
}

TEST_F(SplitterGraphTest, SeekUpToOneSecondStartsAtTheBeginning)
{
    for (REFERENCE_TIME position : {kSecond / 2, kSecond}) {
        SCOPED_TRACE(position);
        ASSERT_EQ(graph.Open(FixturePath("mpeg2_program.mpg")), S_OK);
        ASSERT_EQ(SeekGraph(graph.Graph(), position), S_OK);
        ASSERT_EQ(graph.RunToCompletion(), S_OK);
        kit::CaptureSink* video = graph.Sink(L"Video");
        EXPECT_TRUE(SplitterGraph::Payload(video) == LoadFilterFixture("mpeg2_program.mpg.video.es"));
        const std::vector<kit::CapturedSample> samples = video->Samples();
        const kit::CapturedSample* first = FirstTimedSample(samples);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->start, -position);
        EXPECT_TRUE(first->preroll);
        EXPECT_TRUE(samples.front().discontinuity);
        const std::vector<kit::SinkEvent> events = video->Events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front().kind, kit::EventKind::NewSegment);
        EXPECT_EQ(events.front().start, position);
        graph.Release();
    }
}

struct SeekCase {
    const char* input;
    REFERENCE_TIME position;
};

class SplitterSeek : public SplitterGraphTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(SplitterSeek, StartsAtATimeStampJustBeforeThePosition)
{
    const SeekCase& c = GetParam();
    ASSERT_EQ(graph.Open(FixturePath(c.input)), S_OK);
    ASSERT_EQ(SeekGraph(graph.Graph(), c.position), S_OK);
    ASSERT_EQ(graph.RunToCompletion(), S_OK);
    for (const wchar_t* pin : {L"Video", L"Audio"}) {
        SCOPED_TRACE(testing::Message() << c.input << " " << (pin[0] == 'V' ? "video" : "audio"));
        kit::CaptureSink* sink = graph.Sink(pin);
        const std::vector<BYTE> got = SplitterGraph::Payload(sink);
        const std::vector<BYTE> whole =
            LoadFilterFixture(std::string(c.input) + (pin[0] == 'V' ? ".video.es" : ".audio.es"));
        // Delivery starts at a packet boundary and runs to the end. Which
        // boundary depends on how far the streams are interleaved apart.
        ASSERT_FALSE(got.empty());
        EXPECT_LT(got.size(), whole.size() * 9 / 10);
        EXPECT_TRUE(EndsWith(whole, got));
        const std::vector<kit::CapturedSample> samples = sink->Samples();
        EXPECT_TRUE(samples.front().discontinuity);
        const kit::CapturedSample* first = FirstTimedSample(samples);
        ASSERT_NE(first, nullptr);
        EXPECT_GE(first->start, -5 * kSecond / 2);
        EXPECT_LE(first->start, -kSecond / 2);
        EXPECT_TRUE(first->preroll);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, SplitterSeek,
                         ::testing::Values(SeekCase{"mpeg2_program.mpg", 3 * kSecond},
                                           SeekCase{"mpeg2_program.mpg", 6 * kSecond},
                                           SeekCase{"transport_188.ts", 3 * kSecond}),
                         [](const ::testing::TestParamInfo<SeekCase>& info) {
                             std::string name = info.param.input;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name + "_" + std::to_string(info.param.position / kSecond) + "s";
                         });

// The time stamps of the second half repeat those of the first, so no
// probe lands in the window before 6 s: the splitter goes to the byte
// position of 5 s and lets the first time stamp there stand for 5 s.
TEST_F(SplitterGraphTest, SeekFallsBackToTheBytePositionWhenNoTimeStampFits)
{
    ASSERT_EQ(graph.Open(FilterFixturePath("restarting.mpg")), S_OK);
    ASSERT_EQ(SeekGraph(graph.Graph(), 6 * kSecond), S_OK);
    ASSERT_EQ(graph.RunToCompletion(), S_OK);
    kit::CaptureSink* video = graph.Sink(L"Video");
    const std::vector<kit::CapturedSample> samples = video->Samples();
    const kit::CapturedSample* first = FirstTimedSample(samples);
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(static_cast<double>(first->start), static_cast<double>(-kSecond), 1.0);
    EXPECT_TRUE(first->preroll);
    // Delivery began in the second half, near five eighths of the file.
    const size_t whole = LoadFilterFixture("restarting.mpg").size();
    const size_t got = SplitterGraph::Payload(video).size();
    EXPECT_GT(got, whole / 4);
    EXPECT_LT(got, whole / 2);
    // Later time stamps run on from there.
    REFERENCE_TIME last = first->start;
    for (const kit::CapturedSample& s : samples)
        if (s.hasTime)
            last = std::max(last, s.start);
    EXPECT_GT(last, kSecond);
}

// A PVA input whose audio runs 3 s ahead of its video in the file: the
// seek finds each connected stream's own time stamp before the position,
// so the audio starts there too instead of 3 s late at the video's.
TEST_F(SplitterGraphTest, PvaSeekProbesEachConnectedStreamByItsOwnTimeStamps)
{
    using namespace mpegtest;
    std::vector<BYTE> input;
    // Every half second: a picture with its stamp, an audio frame stamped
    // 3 s later, and more video without a stamp.
    const std::vector<BYTE> moreVideo = PvaPacket(1, false, 0, std::vector<BYTE>(1500, 0));
    for (unsigned half = 2; half <= 48; ++half) {
        const unsigned pts = 45000u * half;
        for (const std::vector<BYTE>& p : {PvaPacket(1, true, pts, Mpeg2SequenceStart()),
                                           PvaPacket(2, false, 0, Pes2(0xC0, Mp2Frame(), pts + 270000ll)), moreVideo})
            input.insert(input.end(), p.begin(), p.end());
    }
    IBaseFilter* source = MemorySource(input);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(graph.OpenSource(source), S_OK);
    source->Release();
    ASSERT_NE(graph.Sink(L"Audio"), nullptr) << "audio connected";
    ASSERT_EQ(SeekGraph(graph.Graph(), 10 * kSecond), S_OK);
    ASSERT_EQ(graph.RunToCompletion(), S_OK);
    for (const wchar_t* pin : {L"Video", L"Audio"}) {
        SCOPED_TRACE(pin[0] == 'V' ? "video" : "audio");
        const std::vector<kit::CapturedSample> samples = graph.Sink(pin)->Samples();
        const kit::CapturedSample* first = FirstTimedSample(samples);
        ASSERT_NE(first, nullptr);
        EXPECT_LE(first->start, -kSecond / 2) << "delivery starts before the position";
        EXPECT_GE(first->start, -5 * kSecond);
    }
}

TEST_F(SplitterGraphTest, SeekWhileStreamingFlushesAndStartsANewSegment)
{
    ASSERT_EQ(graph.Open(FilterFixturePath("large.mpg")), S_OK);
    ASSERT_EQ(graph.Pause(), S_OK);
    kit::CaptureSink* video = graph.Sink(L"Video");
    ASSERT_TRUE(video->WaitForSamples(5, 5000));
    ASSERT_EQ(SeekGraph(graph.Graph(), 4 * kSecond), S_OK);
    ASSERT_EQ(graph.RunToCompletion(), S_OK);

    const std::vector<kit::SinkEvent> events = video->Events();
    const std::vector<kit::CapturedSample> samples = video->Samples();
    // Both sinks forward the graph's one seek; the splitter seeks once.
    EXPECT_EQ(CountEvents(events, kit::EventKind::BeginFlush), 1);
    EXPECT_EQ(CountEvents(events, kit::EventKind::EndFlush), 1);
    ASSERT_EQ(CountEvents(events, kit::EventKind::NewSegment), 2);
    const auto segment = std::find_if(events.rbegin(), events.rend(),
                                      [](const kit::SinkEvent& e) { return e.kind == kit::EventKind::NewSegment; })
                             .base() -
                         1;
    EXPECT_EQ(segment->start, 4 * kSecond);
    const auto flushEnd = std::find_if(events.begin(), events.end(),
                                       [](const kit::SinkEvent& e) { return e.kind == kit::EventKind::EndFlush; });
    ASSERT_TRUE(flushEnd < segment);
    // Nothing arrives between the flush and the new segment; after it one
    // run of samples that starts with a discontinuity, then one end of stream.
    for (auto e = flushEnd + 1; e != segment; ++e)
        EXPECT_NE(e->kind, kit::EventKind::Sample);
    ASSERT_GT(events.end() - segment, 2);
    const kit::SinkEvent& firstAfter = *(segment + 1);
    ASSERT_EQ(firstAfter.kind, kit::EventKind::Sample);
    EXPECT_TRUE(samples[static_cast<size_t>(firstAfter.sample)].discontinuity);
    EXPECT_EQ(CountEvents(std::vector<kit::SinkEvent>(segment, events.end()), kit::EventKind::EndOfStream), 1);
    EXPECT_EQ(events.back().kind, kit::EventKind::EndOfStream);
    const kit::CapturedSample& lastSample = samples.back();
    ASSERT_TRUE(lastSample.hasTime || samples.size() > 1);
}

}  // namespace
