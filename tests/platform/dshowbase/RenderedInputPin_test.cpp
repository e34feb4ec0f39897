// The rendered input pin: end of stream and completion through pause, run,
// flush and a new start, on a sink whose events are counted. The sink is
// connected to a kit source that never runs, so the test alone drives it.
#include <gtest/gtest.h>

#include "TestHelpers.h"

#include "PushSource.h"

namespace {

class CountingSink;

class RenderPin : public CRenderedInputPin {
public:
    RenderPin(CBaseFilter* f, CCritSec* lock, HRESULT* phr) : CRenderedInputPin("render", f, lock, phr, L"In") {}
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
};

class CountingSink : public CBaseFilter {
public:
    explicit CountingSink(HRESULT* phr) : CBaseFilter("counting sink", nullptr, &m_lock, GUID_NULL, phr)
    {
        m_pin = new RenderPin(this, &m_lock, phr);
    }
    ~CountingSink() override { delete m_pin; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin : nullptr; }
    HRESULT NotifyEvent(long code, LONG_PTR, LONG_PTR) override
    {
        if (code == EC_COMPLETE)
            ++completions;
        return S_OK;
    }

    RenderPin* m_pin;
    int completions = 0;

private:
    CCritSec m_lock;
};

TEST(RenderedInputPin, EndOfStreamAndCompletionThroughRunFlushAndRestart)
{
    ComScope com;
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                     reinterpret_cast<void**>(&graph)));
    kit::PushSourceConfig config;
    config.types.push_back(kit::MakeType(kit::MEDIASUBTYPE_KitA));
    HRESULT hr = S_OK;
    kit::PushSource* source = kit::PushSource::Create(config, &hr);
    ASSERT_NE(nullptr, source);
    CountingSink* sink = new CountingSink(&hr);
    IBaseFilter* fSource = AsFilter(source);
    IBaseFilter* fSink = AsFilter(sink);
    ASSERT_EQ(S_OK, graph->AddFilter(fSource, L"Source"));
    ASSERT_EQ(S_OK, graph->AddFilter(fSink, L"Sink"));
    IPin* out = PinOf(fSource, PINDIR_OUTPUT);
    IPin* in = PinOf(fSink, PINDIR_INPUT);
    ASSERT_EQ(S_OK, graph->ConnectDirect(out, in, nullptr));
    RenderPin* pin = sink->m_pin;

    // Stopped: end of stream is refused and leaves no mark.
    EXPECT_EQ(VFW_E_WRONG_STATE, pin->EndOfStream());
    EXPECT_FALSE(pin->IsAtEndOfStream());

    // Paused: marked, reported only when the filter runs, and once.
    ASSERT_EQ(S_OK, sink->Pause());
    EXPECT_EQ(S_OK, pin->EndOfStream());
    EXPECT_TRUE(pin->IsAtEndOfStream());
    EXPECT_EQ(0, sink->completions);
    ASSERT_EQ(S_OK, sink->Run(0));
    EXPECT_EQ(1, sink->completions);
    EXPECT_TRUE(pin->IsCompleteNotified());
    EXPECT_EQ(S_OK, pin->EndOfStream());
    EXPECT_EQ(1, sink->completions);

    // A flush undoes both; the stream's next end is reported again at once.
    EXPECT_EQ(S_OK, pin->BeginFlush());
    EXPECT_EQ(S_FALSE, pin->EndOfStream());
    EXPECT_EQ(S_OK, pin->EndFlush());
    EXPECT_FALSE(pin->IsAtEndOfStream());
    EXPECT_FALSE(pin->IsCompleteNotified());
    EXPECT_EQ(S_OK, pin->EndOfStream());
    EXPECT_EQ(2, sink->completions);

    // Pause and run again: the ended stream is reported once more.
    ASSERT_EQ(S_OK, sink->Pause());
    ASSERT_EQ(S_OK, sink->Run(0));
    EXPECT_EQ(3, sink->completions);

    // A new start from Stopped begins a fresh stream.
    ASSERT_EQ(S_OK, sink->Stop());
    ASSERT_EQ(S_OK, sink->Pause());
    EXPECT_FALSE(pin->IsAtEndOfStream());
    ASSERT_EQ(S_OK, sink->Run(0));
    EXPECT_EQ(3, sink->completions);
    sink->Stop();

    out->Release();
    in->Release();
    graph->RemoveFilter(fSink);
    graph->RemoveFilter(fSource);
    fSink->Release();
    fSource->Release();
    graph->Release();
}

}  // namespace
