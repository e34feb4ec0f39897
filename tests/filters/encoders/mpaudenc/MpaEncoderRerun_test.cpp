// The registered encoder with its real engine, run twice in one graph: the
// engine reloaded at the stop starts fresh, so the second run writes the
// very stream of the first.
#include <gtest/gtest.h>

#include <FilterChain.h>
#include <GraphWait.h>

#include <cmath>

#include "MpaTestSupport.h"

namespace {

std::vector<BYTE> RunOnce(FilterChain& chain)
{
    chain.sink->ClearRecords();
    IMediaControl* control = nullptr;
    chain.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    long code = 0;
    const bool ended = SUCCEEDED(control->Run()) && kit::WaitForGraphEnd(chain.graph, &code, 20000) == S_OK;
    control->Stop();
    control->Release();
    std::vector<BYTE> payload;
    if (!ended || code != EC_COMPLETE)
        return payload;
    for (const kit::CapturedSample& s : chain.sink->Samples())
        payload.insert(payload.end(), s.data.begin(), s.data.end());
    return payload;
}

TEST(MpaEncoderRerun, SecondRunWritesTheSameStream)
{
    ComScope com;
    kit::PushSourceConfig sc;
    sc.types = {PcmType(44100, 2)};
    for (int i = 0; i < 20; ++i) {
        kit::SampleScript s;
        s.data.resize(17640);
        for (size_t k = 0; k + 1 < s.data.size(); k += 2) {
            const int16_t v = (int16_t)(9000 * std::sin((i * 8820 + (int)k / 2) * 0.07));
            memcpy(&s.data[k], &v, 2);
        }
        s.start = i * 1000000LL;
        s.stop = (i + 1) * 1000000LL;
        sc.samples.push_back(s);
    }
    sc.bufferSize = 17640;
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Audio;
    FilterChain chain;
    ASSERT_EQ(chain.Build(sc, kc, CLSID_MpaEncoder), S_OK) << "the registered encoder";
    ASSERT_EQ(chain.graph->ConnectDirect(chain.sourceOut, chain.filterIn, &sc.types[0]), S_OK);
    ASSERT_EQ(chain.graph->ConnectDirect(chain.filterOut, chain.sinkIn, nullptr), S_OK);
    const std::vector<BYTE> first = RunOnce(chain);
    const std::vector<BYTE> second = RunOnce(chain);
    // Two seconds of 44100 Hz: 77 frames of 731 or 732 bytes at 224 kbit/s.
    EXPECT_GT(first.size(), 76u * 731);
    EXPECT_EQ(first, second);
}

}  // namespace
