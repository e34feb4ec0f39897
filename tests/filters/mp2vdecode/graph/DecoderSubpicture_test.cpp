// The decoder's "SubPicture" and "~CC" pins in Wine's graph, on spumux's
// title (a unit shown from 0.4 s to 3.0 s, another from 3.4 s to 3.8 s):
// a seek in the middle of the first unit's window flushes the queued
// unit, so the pictures after it are those of a decode without
// sub-pictures; a kit sink on "~CC" sees the seek's flush and new segment
// and the end of the stream, and never a sample.
#include <gtest/gtest.h>

#include <DShowBase.h>
#include <uuids.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <CaptureSink.h>
#include <TestFiles.h>

#include "DecoderGraph.h"

namespace {

struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

struct Frame {
    REFERENCE_TIME start;
    std::vector<BYTE> bytes;
    bool afterSeek;
};

constexpr size_t kSeekAtFrame = 20;              // 0.8 s: the first unit is queued and shown
constexpr REFERENCE_TIME kSeekTo = 20000000;     // 2 s, inside the first unit's window
constexpr REFERENCE_TIME kFirstStart = 4000000;  // spumux's first unit
constexpr REFERENCE_TIME kFirstStop = 30000000;

// Decodes the title, seeking to 2 s once kSeekAtFrame pictures arrived;
// optionally with the sub-pictures and a kit sink on "~CC".
struct SeekingDecode {
    std::vector<Frame> frames;
    DecoderGraph graph;
    kit::CaptureSink* caption = nullptr;
    HRESULT hr = E_FAIL, seekHr = E_FAIL;

    explicit SeekingDecode(bool subpicture)
    {
        HANDLE reached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        volatile bool seeked = false;
        DecoderGraphOptions options;
        options.subpicture = subpicture;
        options.sink.onSample = [&](const BYTE* d, long n, REFERENCE_TIME a, REFERENCE_TIME, bool) {
            frames.push_back({a, std::vector<BYTE>(d, d + n), seeked});
            if (frames.size() == kSeekAtFrame) {
                SetEvent(reached);
                // Held here until the seek's flush reaches the sink, so the
                // seek lands while the first unit is due.
                for (int i = 0; i < 5000 && !graph.Sink()->Pin()->IsFlushing(); ++i)
                    Sleep(1);
            }
        };
        hr =
            graph.Open(mvxtest::fixturePath("mp2vdecode_subpicture", "spumux.mpg"), options, [&](IBaseFilter* decoder) {
                if (!subpicture)
                    return;
                kit::CaptureSinkConfig config;
                config.majortype = MEDIATYPE_AUXLine21Data;
                HRESULT created = S_OK;
                caption = kit::CaptureSink::Create(config, &created);
                if (!caption)
                    return;
                caption->AddRef();
                graph.Graph()->AddFilter(caption, L"Caption Sink");
                IPin* out = FindFilterPin(decoder, PINDIR_OUTPUT, L"~CC");
                IPin* in = FindFilterPin(caption, PINDIR_INPUT);
                if (out && in)
                    graph.Graph()->ConnectDirect(out, in, nullptr);
                if (out)
                    out->Release();
                if (in)
                    in->Release();
            });
        if (SUCCEEDED(hr)) {
            std::thread seeker([&] {
                if (WaitForSingleObject(reached, 20000) != WAIT_OBJECT_0)
                    return;
                IPin* out = FindFilterPin(graph.Decoder(), PINDIR_OUTPUT, L"Output");
                IMediaSeeking* seeking = nullptr;
                if (out && SUCCEEDED(out->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)))) {
                    REFERENCE_TIME to = kSeekTo;
                    seekHr =
                        seeking->SetPositions(&to, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
                    seeking->Release();
                }
                if (out)
                    out->Release();
                seeked = true;
            });
            hr = graph.Run();
            seeker.join();
        }
        CloseHandle(reached);
    }
    ~SeekingDecode()
    {
        graph.Release();
        if (caption)
            caption->Release();
    }
};

}  // namespace

TEST(DecoderSubpicture, ASeekFlushesQueuedUnitsAndTheCaptionPinPassesTheStreamEvents)
{
    ComScope com;
    SeekingDecode clean(false);
    ASSERT_EQ(clean.hr, S_OK);
    ASSERT_EQ(clean.seekHr, S_OK);
    SeekingDecode drawn(true);
    ASSERT_EQ(drawn.hr, S_OK);
    ASSERT_EQ(drawn.seekHr, S_OK);
    ASSERT_TRUE(drawn.caption);

    // Before the seek the first unit shows from its start on.
    std::map<REFERENCE_TIME, const Frame*> before, after;
    for (const Frame& f : clean.frames)
        (f.afterSeek ? after : before)[f.start] = &f;
    int shown = 0, compared = 0;
    for (const Frame& f : drawn.frames) {
        if (!f.afterSeek) {
            if (f.start >= kFirstStart && f.start < kFirstStop && before.count(f.start))
                shown += before[f.start]->bytes != f.bytes;
            continue;
        }
        // After it (times count from the seek point again) the first unit
        // is gone: its packet lies before the seek point, so nothing brings
        // it back, and had it stayed queued it would show until its stop.
        // The second unit comes later.
        if (f.start >= kFirstStop - kSeekTo || !after.count(f.start))
            continue;
        ++compared;
        EXPECT_TRUE(after[f.start]->bytes == f.bytes) << "picture at " << f.start << " still carries the unit";
    }
    EXPECT_GT(shown, 5);
    EXPECT_GT(compared, 5);

    // "~CC": the stream's events, no sample.
    const std::vector<kit::SinkEvent> events = drawn.caption->Events();
    ASSERT_FALSE(events.empty());
    std::vector<kit::EventKind> kinds;
    for (const kit::SinkEvent& e : events) {
        EXPECT_NE(e.kind, kit::EventKind::Sample);
        kinds.push_back(e.kind);
    }
    const auto begin = std::find(kinds.begin(), kinds.end(), kit::EventKind::BeginFlush);
    ASSERT_NE(begin, kinds.end());
    ASSERT_LT(begin + 2, kinds.end());
    EXPECT_EQ(begin[1], kit::EventKind::EndFlush);
    EXPECT_EQ(begin[2], kit::EventKind::NewSegment);
    EXPECT_EQ(events[size_t(begin + 2 - kinds.begin())].start, kSeekTo);
    // The end of the video after it (the graph's stop may flush again).
    EXPECT_NE(std::find(begin + 3, kinds.end(), kit::EventKind::EndOfStream), kinds.end());
    EXPECT_TRUE(drawn.caption->Samples().empty());
}
