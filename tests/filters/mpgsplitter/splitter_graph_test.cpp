// The splitter in Wine's real graph: File Source (Async.) -> splitter ->
// capture sinks. Payloads against ffmpeg's stream copies, times against
// ffprobe's packet list, segment flags, end of stream, and the release of
// every filter, pin, packet and sample afterwards.
#include "SplitterGraph.h"

#include "MemoryAsyncReader.h"

#include <AvcUnits.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// ffprobe's packet times of one stream, as sample times: (pts - first) in
// 100 ns units, where first is the time stamp that comes first in the file
// (ffprobe lists packets in its own order; their byte positions tell).
std::set<REFERENCE_TIME> ReferenceTimes(const std::string& input, int stream)
{
    std::ifstream f(FilterFixturePath(input + ".packets"));
    std::vector<std::pair<int, long long>> packets;
    long long first = 0, firstPos = -1;
    std::string line;
    while (std::getline(f, line)) {
        int index = -1;
        long long pts = 0, pos = -1;
        const int fields = std::sscanf(line.c_str(), "%d,%lld,%lld", &index, &pts, &pos);
        if (fields < 2)
            continue;
        packets.emplace_back(index, pts);
        if (fields == 3 && (firstPos < 0 || pos < firstPos)) {
            firstPos = pos;
            first = pts;
        }
    }
    std::set<REFERENCE_TIME> times;
    for (const auto& p : packets)
        if (p.first == stream)
            times.insert((p.second - first) * 10000 / 90);
    return times;
}

struct DeliveryCase {
    const char* input;
    int videoStream;
    int audioStream;
};

class SplitterDelivery : public SplitterGraphTest, public ::testing::WithParamInterface<DeliveryCase> {};

TEST_P(SplitterDelivery, PayloadsAndTimesMatchFfmpeg)
{
    const DeliveryCase& c = GetParam();
    ASSERT_EQ(graph.Open(FixturePath(c.input)), S_OK);
    ASSERT_EQ(graph.RunToCompletion(), S_OK);

    struct Expectation {
        const wchar_t* pin;
        const char* reference;
        int stream;
    } expectations[] = {{L"Video", "video.es", c.videoStream}, {L"Audio", "audio.es", c.audioStream}};
    for (const Expectation& e : expectations) {
        SCOPED_TRACE(testing::Message() << c.input << " " << e.reference);
        kit::CaptureSink* sink = graph.Sink(e.pin);
        ASSERT_NE(sink, nullptr);
        const std::vector<BYTE> expected = LoadFilterFixture(std::string(c.input) + "." + e.reference);
        ASSERT_FALSE(expected.empty());
        const std::vector<BYTE> got = SplitterGraph::Payload(sink);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);

        const std::set<REFERENCE_TIME> reference = ReferenceTimes(c.input, e.stream);
        const std::vector<kit::CapturedSample> samples = sink->Samples();
        ASSERT_FALSE(samples.empty());
        EXPECT_TRUE(samples.front().discontinuity);
        int timed = 0;
        for (const kit::CapturedSample& s : samples) {
            if (!s.hasTime)
                continue;
            ++timed;
            // The splitter converts each time stamp on its own, so a
            // difference may round one unit apart.
            auto closest = reference.lower_bound(s.start - 1);
            ASSERT_TRUE(closest != reference.end() && *closest <= s.start + 1) << "no ffprobe packet at " << s.start;
            EXPECT_TRUE(s.sync);
            EXPECT_EQ(s.stop, s.start + 1);
        }
        EXPECT_GT(timed, 50);

        // One end of stream, after every sample; one new segment before them.
        const std::vector<kit::SinkEvent> events = sink->Events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front().kind, kit::EventKind::NewSegment);
        EXPECT_EQ(events.back().kind, kit::EventKind::EndOfStream);
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](const kit::SinkEvent& ev) { return ev.kind == kit::EventKind::EndOfStream; }),
                  1);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, SplitterDelivery,
                         ::testing::Values(DeliveryCase{"mpeg2_program.mpg", 0, 1},
                                           DeliveryCase{"transport_188.ts", 0, 1}),
                         [](const ::testing::TestParamInfo<DeliveryCase>& info) {
                             std::string name = info.param.input;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

}  // namespace

namespace {

// The frames of an ADTS stream without their headers.
std::vector<std::vector<BYTE>> AdtsPayloads(const std::vector<BYTE>& adts)
{
    std::vector<std::vector<BYTE>> frames;
    size_t i = 0;
    while (i + 7 <= adts.size() && adts[i] == 0xFF && (adts[i + 1] & 0xF6) == 0xF0) {
        const size_t length = ((adts[i + 3] & 3) << 11) | (adts[i + 4] << 3) | (adts[i + 5] >> 5);
        const size_t header = (adts[i + 1] & 1) ? 7 : 9;
        if (length <= header || i + length > adts.size())
            break;
        frames.emplace_back(adts.begin() + i + header, adts.begin() + i + length);
        i += length;
    }
    return frames;
}

TEST_F(SplitterGraphTest, AacComesAsRawFramesAndAvcAsLengthPrefixedAccessUnits)
{
    ASSERT_EQ(graph.Open(FixturePath("transport_h264.ts")), S_OK);
    ASSERT_EQ(graph.RunToCompletion(), S_OK);

    const std::vector<std::vector<BYTE>> frames = AdtsPayloads(LoadFilterFixture("transport_h264.ts.audio.es"));
    ASSERT_GT(frames.size(), 100u);
    const std::vector<kit::CapturedSample> audio = graph.Sink(L"Audio")->Samples();
    ASSERT_EQ(audio.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_TRUE(audio[i].data == frames[i]) << "frame " << i;
    EXPECT_TRUE(audio[0].hasTime && audio[0].sync && audio[0].discontinuity);

    // The access units hold the units of the stream as ffmpeg copies it,
    // one picture each, in the same order and with the same NAL types
    // (x264 writes SEI and slices behind three-byte start codes); the last
    // unit stays pending. A unit is a key frame when it holds an IDR slice.
    const std::vector<std::vector<testsupport::NalUnit>> reference =
        testsupport::AccessUnitsAtDelimiters(testsupport::AnnexBUnits(LoadFilterFixture("transport_h264.ts.video.es")));
    const std::vector<kit::CapturedSample> video = graph.Sink(L"Video")->Samples();
    ASSERT_GT(video.size(), 100u);
    ASSERT_GE(reference.size(), video.size());
    EXPECT_LE(reference.size(), video.size() + 1);
    int idrUnits = 0;
    for (size_t i = 0; i < video.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "access unit " << i);
        std::vector<testsupport::NalUnit> units;
        ASSERT_TRUE(testsupport::LengthPrefixedUnits(video[i].data, &units));
        const std::vector<int> types = testsupport::NalTypes(units), want = testsupport::NalTypes(reference[i]);
        ASSERT_EQ(types, want);
        EXPECT_TRUE(units == reference[i]);
        const bool idr = std::find(types.begin(), types.end(), 5) != types.end();
        idrUnits += idr;
        EXPECT_EQ(video[i].sync, idr);
    }
    EXPECT_GT(idrUnits, 0);
}

}  // namespace
