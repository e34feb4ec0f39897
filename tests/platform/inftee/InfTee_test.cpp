// The infinite pin tee between kit filters: a free output appears whenever
// the last one connects, and every connected output gets every sample with
// its times and flags, and the end of the stream.
#include <gtest/gtest.h>

#include <KitChain.h>
#include <KitTypes.h>

#include <uuids.h>

namespace {

struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

int OutputCount(IBaseFilter* f)
{
    int n = 0;
    while (IPin* p = kit::FilterPin(f, PINDIR_OUTPUT, n)) {
        p->Release();
        n++;
    }
    return n;
}

TEST(InfTee, EveryOutputGetsEverySample)
{
    ComScope com;
    kit::PushSourceConfig sc;
    sc.types = {kit::MakeType(kit::MEDIASUBTYPE_KitA, 1, 8, 3)};
    sc.samples = kit::CountingSamples(6, 1000, 100000);
    sc.samples[2].discontinuity = true;
    sc.samples[4].preroll = true;
    kit::CaptureSinkConfig kc;

    kit::KitChain chain;
    ASSERT_EQ(chain.Build(sc, CLSID_InfTee), S_OK);
    EXPECT_EQ(OutputCount(chain.filter), 1);
    // No output connects before the input: it has no type to offer.
    kit::CaptureSink* early = chain.AddSink(kc);
    EXPECT_TRUE(FAILED(chain.ConnectOutput(0, early)));
    ASSERT_EQ(chain.ConnectSource(), S_OK);
    ASSERT_EQ(chain.ConnectOutput(0, early), S_OK);
    EXPECT_EQ(OutputCount(chain.filter), 2);
    kit::CaptureSink* second = chain.AddSink(kc);
    ASSERT_EQ(chain.ConnectOutput(1, second), S_OK);
    EXPECT_EQ(OutputCount(chain.filter), 3);

    ASSERT_TRUE(chain.RunToEnd());
    const auto a = early->Samples();
    const auto b = second->Samples();
    ASSERT_EQ(a.size(), 6u);
    ASSERT_EQ(b.size(), 6u);
    for (size_t i = 0; i < a.size(); i++) {
        EXPECT_EQ(a[i].data, sc.samples[i].data) << i;
        EXPECT_EQ(b[i].data, a[i].data) << i;
        for (const auto* s : {&a[i], &b[i]}) {
            EXPECT_EQ(s->start, sc.samples[i].start) << i;
            EXPECT_EQ(s->stop, sc.samples[i].stop) << i;
            EXPECT_EQ(s->sync, sc.samples[i].sync) << i;
            EXPECT_EQ(s->discontinuity, sc.samples[i].discontinuity) << i;
            EXPECT_EQ(s->preroll, sc.samples[i].preroll) << i;
        }
    }
    EXPECT_TRUE(early->EndOfStreamSeen());
    EXPECT_TRUE(second->EndOfStreamSeen());
}

}  // namespace
