// The order of the two streams' samples in the file, as deliveries of
// different shapes bring them: every sample written once and in its
// stream's order, runs of one stream never starting more than the window
// past the other's last written sample, runs of some length instead of a
// chunk per sample, and a stream held only up to its bound.
#include <gtest/gtest.h>

#include <SampleInterleaver.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int64_t kW = SampleInterleaver::kWindow;

struct Written {
    int stream;
    int64_t dts;
};

struct Recorder {
    std::vector<Written> out;
    SampleInterleaver il{[this](int stream, SampleBuffer* b) {
        out.push_back({stream, b->dts});
        delete b;
    }};
    Recorder()
    {
        il.SetOpen(0, true);
        il.SetOpen(1, true);
    }
    // A stream's sample is finished: its next one arrived (at next), or
    // with none the stream ended.
    void Deliver(int stream, int64_t dts, const int64_t* next)
    {
        SampleBuffer* b = SampleBuffer::Create(100);
        b->dts = dts;
        if (next)
            il.SetNext(stream, *next);
        else
            il.ClearNext(stream);
        il.Add(stream, b);
    }
    void Deliver(int stream, int64_t dts, int64_t next) { Deliver(stream, dts, &next); }
};

// Deliveries in arrival order: stream and time (µs).
using Plan = std::vector<Written>;

Plan Blocks(int64_t block, int64_t seconds, int64_t videoStep, int64_t audioStep)
{
    Plan p;
    for (int64_t at = 0; at < seconds * 1000000; at += block) {
        for (int64_t t = at; t < at + block; t += videoStep)
            p.push_back({0, t});
        for (int64_t t = at; t < at + block; t += audioStep)
            p.push_back({1, t});
    }
    return p;
}

Plan Alternating(int64_t seconds, int64_t videoStep, int64_t audioStep, int64_t audioDelay = 0)
{
    Plan p;
    for (int64_t v = 0, a = 0; v < seconds * 1000000 || a < seconds * 1000000;) {
        // Whichever is earlier in the delivering order, audio shifted.
        if (a >= seconds * 1000000 || (v < seconds * 1000000 && v <= a + audioDelay)) {
            p.push_back({0, v});
            v += videoStep;
        } else {
            p.push_back({1, a});
            a += audioStep;
        }
    }
    return p;
}

// Runs the plan, each stream's last sample finished at its end of stream.
std::vector<Written> Interleave(const Plan& plan)
{
    Recorder r;
    std::vector<int64_t> pending[2];
    for (const Written& d : plan) {
        auto& p = pending[d.stream];
        if (!p.empty())
            r.Deliver(d.stream, p.back(), d.dts);
        p.assign(1, d.dts);
    }
    for (int s : {0, 1}) {
        if (!pending[s].empty())
            r.Deliver(s, pending[s].back(), nullptr);
        r.il.SetOpen(s, false);
    }
    r.il.Flush();
    return r.out;
}

TEST(SampleInterleaver, EverySampleOnceInItsOrderWithinTheWindowInRuns)
{
    struct Case {
        const char* what;
        Plan plan;
        size_t maxRuns;  // 0: not judged
    } cases[] = {
        // Two threads in step: the writer alone makes the runs.
        {"alternating", Alternating(4, 40000, 21333), 40},
        // One thread delivering a second of each stream in turn, as an
        // AVI splitter reads a file interleaved by seconds.
        {"blocks of a second", Blocks(1000000, 4, 40000, 20000), 40},
        {"blocks of half a second", Blocks(500000, 4, 40000, 24000), 40},
        // The audio encoder's first output comes two seconds late.
        {"late audio", Alternating(4, 40000, 20000, 2000000), 40},
        // Audio a sample at a time while video runs ahead.
        {"audio in drops", Alternating(4, 40000, 20000, 600000), 40},
        // A slide show: one picture every half second.
        {"slow video", Alternating(4, 500000, 21333), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Written> out = Interleave(c.plan);
        std::vector<int64_t> want[2], got[2];
        for (const Written& d : c.plan)
            want[d.stream].push_back(d.dts);
        for (const Written& d : out)
            got[d.stream].push_back(d.dts);
        EXPECT_EQ(want[0], got[0]);
        EXPECT_EQ(want[1], got[1]);
        bool wrote[2] = {false, false};
        int64_t last[2] = {0, 0};
        size_t runs = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            const int s = out[i].stream;
            if (i == 0 || out[i - 1].stream != s) {
                ++runs;
                if (wrote[1 - s]) {
                    EXPECT_LE(out[i].dts - last[1 - s], kW) << "run " << runs << " at " << out[i].dts;
                }
            }
            wrote[s] = true;
            last[s] = out[i].dts;
        }
        if (c.maxRuns) {
            EXPECT_LE(runs, c.maxRuns);
        }
    }
}

TEST(SampleInterleaver, AStreamAloneIsHeldOnlyUpToItsBound)
{
    // The other stream is open but brings nothing: what is held stays
    // within the bound, the rest is written in order, nothing is lost.
    Recorder r;
    const int64_t step = 40000;
    const int frames = int(3 * SampleInterleaver::kMaxHeldSpan / step);
    for (int i = 0; i < frames; ++i) {
        r.Deliver(0, i * step, (i + 1) * step);
        ASSERT_LE(int64_t(r.il.Held(0) - 1) * step, SampleInterleaver::kMaxHeldSpan) << i;
    }
    EXPECT_GT(r.out.size(), size_t(frames / 2));
    // The other stream starts late; it interleaves from where it stands.
    r.Deliver(1, 0, 20000);
    r.il.SetOpen(0, false);
    r.il.SetOpen(1, false);
    r.il.Flush();
    ASSERT_EQ(size_t(frames + 1), r.out.size());
    for (int i = 0, v = 0; i < int(r.out.size()); ++i)
        if (r.out[size_t(i)].stream == 0) {
            EXPECT_EQ(int64_t(v++) * step, r.out[size_t(i)].dts);
        }
}

TEST(SampleInterleaver, AClosedOrTracklessStreamHoldsNothingBack)
{
    Recorder r;
    r.il.SetOpen(1, false);
    for (int i = 0; i < 10; ++i)
        r.Deliver(0, i * 40000, (i + 1) * 40000);
    EXPECT_EQ(10u, r.out.size());
    EXPECT_EQ(0u, r.il.Held(0));
}

TEST(SampleInterleaver, ResetFreesWhatIsHeld)
{
    Recorder r;
    for (int i = 0; i < 5; ++i)
        r.Deliver(0, i * 40000, (i + 1) * 40000);
    EXPECT_EQ(5u, r.il.Held(0));
    r.il.Reset();
    EXPECT_EQ(0u, r.il.Held(0));
    EXPECT_TRUE(r.out.empty());
}

}  // namespace
