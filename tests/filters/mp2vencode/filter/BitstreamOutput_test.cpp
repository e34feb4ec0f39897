// The engine's writes on the filter object, its output connected to a kit
// sink in a paused graph: how a write is cut into samples, and how the
// samples take their times from the queue of handed-over pictures.
#include <gtest/gtest.h>

#include <DShowBase.h>

#include <CaptureSink.h>

#include <algorithm>
#include <vector>

#include "EncoderTestKit.h"
#include "M2vEncoderFilter.h"
#include "M2vFilterSettings.h"
#include "M2vTimingStatistics.h"
#include "TestRegistry.h"

namespace {

int AnswerOk(const char*, const char*, UINT)
{
    return IDOK;
}

// An encoder of this module whose output feeds a kit sink, paused.
struct PausedOutput {
    PausedOutput()
    {
        mp2vencode_SetMessageBoxHandler(AnswerOk);
        HRESULT hr = S_OK;
        enc = static_cast<m2vEnc*>(m2vEnc::CreateInstance(nullptr, &hr));
        enc->NonDelegatingAddRef();
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&graph));
        kit::CaptureSinkConfig kc;
        kc.majortype = GUID_NULL;
        sink = kit::CaptureSink::Create(kc, &hr);
        graph->AddFilter(static_cast<IBaseFilter*>(enc), L"Encoder");
        graph->AddFilter(static_cast<IBaseFilter*>(sink), L"Sink");
        IPin* out = enctest::PinAt(static_cast<IBaseFilter*>(enc), 1);
        IPin* in = enctest::PinAt(static_cast<IBaseFilter*>(sink), 0);
        connected = graph->ConnectDirect(out, in, nullptr) == S_OK;
        out->Release();
        in->Release();
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        paused = SUCCEEDED(control->Pause());
    }
    ~PausedOutput()
    {
        control->Stop();
        control->Release();
        graph->Release();
        enc->NonDelegatingRelease();
        mp2vencode_SetMessageBoxHandler(nullptr);
    }
    std::vector<size_t> SampleSizes()
    {
        std::vector<size_t> sizes;
        for (const auto& s : sink->Samples())
            sizes.push_back(s.data.size());
        return sizes;
    }
    void Queue(LONGLONG picture)
    {
        m2vInputPin* in = enc->InputPin();
        CAutoLock lock(&in->m_csQueue);
        in->m_TimeQueue.push_back({picture, picture + 1, picture * 400000, (picture + 1) * 400000});
    }
    m2vEnc* enc = nullptr;
    IGraphBuilder* graph = nullptr;
    IMediaControl* control = nullptr;
    kit::CaptureSink* sink = nullptr;
    bool connected = false;
    bool paused = false;
};

TEST(BitstreamOutput, WritesAreCutIntoSamplesOfAtMost32760Bytes)
{
    enctest::ComScope com;
    const struct {
        int size, count, result;
        std::vector<size_t> samples;
    } cases[] = {
        {1, 32760, 32760, {32760}},
        {1, 32761, 32761, {32760, 1}},
        {4, 10000, 40000, {32760, 7240}},
        // Elements larger than a sample are cut by bytes.
        {40000, 1, 40000, {32760, 7240}},
        {0, 10, 0, {}},
        {1, 0, 0, {}},
        {1, 3, 3, {3}},
    };
    std::vector<BYTE> data(40000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i * 7);
    mpv2BitBuffer bb = {1 << 20, 0};
    for (const auto& c : cases) {
        PausedOutput o;
        ASSERT_TRUE(o.connected && o.paused);
        EXPECT_EQ(m2vEnc::writeBitstream(&bb, data.data(), c.size, c.count), c.result) << c.size << " x " << c.count;
        EXPECT_EQ(o.SampleSizes(), c.samples) << c.size << " x " << c.count;
        const auto got = o.sink->Samples();
        if (!got.empty()) {
            EXPECT_TRUE(std::equal(got[0].data.begin(), got[0].data.end(), data.begin()));
        }
    }
}

TEST(BitstreamOutput, DeliveredWritesAreTimedFromAFreshStart)
{
    enctest::ComScope com;
    PausedOutput o;
    ASSERT_TRUE(o.connected && o.paused);
    std::vector<BYTE> data(50000, 0x55);
    mpv2BitBuffer bb = {1 << 20, 0};
    M2vResetTimingStatistics();
    const M2vTimingStatistics fresh = M2vTiming();
    EXPECT_GT(fresh.frequency, 0);
    EXPECT_GE(fresh.counterCost, 0);
    EXPECT_EQ(fresh.writes, 0);
    EXPECT_EQ(fresh.deliverCounts, 0);
    ASSERT_EQ(m2vEnc::writeBitstream(&bb, data.data(), 1, 50000), 50000);
    ASSERT_EQ(m2vEnc::writeBitstream(&bb, data.data(), 1, 100), 100);
    // Nothing delivered, nothing timed.
    EXPECT_EQ(m2vEnc::writeBitstream(&bb, data.data(), 0, 10), 0);
    const M2vTimingStatistics t = M2vTiming();
    EXPECT_EQ(t.writes, 2);
    EXPECT_EQ(t.pictures, 0);
    M2vResetTimingStatistics();
    EXPECT_EQ(M2vTiming().writes, 0);
}

TEST(BitstreamOutput, PausingWithoutAnEncoderTracesWhatUpstreamDropped)
{
    enctest::ComScope com;
    TraceCapture trace;
    {
        // The input is not connected: the pause stops (no encoder runs)
        // and asks for the frames dropped upstream, which nothing answers.
        PausedOutput o;
        ASSERT_TRUE(o.connected && o.paused);
    }
    const std::string text = trace.Text();
    EXPECT_NE(text.find(" : Stop\r\n"), std::string::npos) << text;
    EXPECT_TRUE(
        trace.Count("FindUpstreamInterface failed!") + trace.Count("QueryInterface(IID_IAMGraphStreams) failed!") > 0)
        << text;
}

TEST(BitstreamOutput, SamplesTakeTheOldestPictureAndAFullBufferKeepsIt)
{
    enctest::ComScope com;
    PausedOutput o;
    ASSERT_TRUE(o.connected && o.paused);
    ASSERT_EQ(M2vSettings().bufferMode, 3);
    for (LONGLONG p : {10, 11, 12})
        o.Queue(p);
    std::vector<BYTE> data(4096, 0x55);
    mpv2BitBuffer bb = {1024, 0};  // 4096 bytes: a write of that size fills it
    // A full buffer: the picture goes on, its record stays.
    ASSERT_EQ(m2vEnc::writeBitstream(&bb, data.data(), 1, 4096), 4096);
    EXPECT_EQ(o.enc->InputPin()->m_TimeQueue.size(), 3u);
    // The write that ends the picture takes its record.
    ASSERT_EQ(m2vEnc::writeBitstream(&bb, data.data(), 1, 100), 100);
    EXPECT_EQ(o.enc->InputPin()->m_TimeQueue.size(), 2u);
    const auto s = o.sink->Samples();
    ASSERT_EQ(s.size(), 2u);
    for (const auto& x : s) {
        EXPECT_TRUE(x.sync);
        EXPECT_EQ(x.start, 4000000);
        EXPECT_EQ(x.stop, 4400000);
        EXPECT_EQ(x.mediaStart, 10);
        EXPECT_EQ(x.mediaStop, 11);
    }
    // An empty queue leaves the sample without times.
    o.enc->InputPin()->m_TimeQueue.clear();
    ASSERT_EQ(m2vEnc::writeBitstream(&bb, data.data(), 1, 100), 100);
    const auto last = o.sink->Samples().back();
    EXPECT_FALSE(last.hasTime);
    EXPECT_FALSE(last.sync);
}

TEST(BitstreamOutput, AClosingChunkOverTwoSamplesTakesOneRecord)
{
    enctest::ComScope com;
    // The engine's chunks: full buffers of 32,768 bytes, then a closing chunk
    // of any size up to that, which may need two samples.
    mpv2BitBuffer bb = {8192, 0};
    std::vector<BYTE> data(32768, 0x55);
    for (int closing : {32761, 32767}) {
        PausedOutput o;
        ASSERT_TRUE(o.connected && o.paused);
        ASSERT_EQ(M2vSettings().bufferMode, 3);
        for (LONGLONG p : {10, 11, 12})
            o.Queue(p);
        ASSERT_EQ(m2vEnc::writeBitstream(&bb, data.data(), 1, 32768), 32768);
        ASSERT_EQ(m2vEnc::writeBitstream(&bb, data.data(), 1, closing), closing);
        ASSERT_EQ(m2vEnc::writeBitstream(&bb, data.data(), 1, 500), 500);  // the next picture
        EXPECT_EQ(o.enc->InputPin()->m_TimeQueue.size(), 1u) << closing;
        const auto s = o.sink->Samples();
        ASSERT_EQ(s.size(), 5u) << closing;
        const LONGLONG picture[5] = {10, 10, 10, 10, 11};
        for (size_t k = 0; k < s.size(); ++k) {
            EXPECT_EQ(s[k].mediaStart, picture[k]) << closing << " sample " << k;
            EXPECT_EQ(s[k].start, picture[k] * 400000) << closing << " sample " << k;
        }
    }
}

}  // namespace
