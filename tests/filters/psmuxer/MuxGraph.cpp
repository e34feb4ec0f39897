/*
 * Builds, runs and reads out a filter graph that feeds fixture files through the multiplexer into
 * a sink. The build functions create either two separate sources or one interleaved source, and
 * JoinMuxAndSink adds the multiplexer and the sink and connects the pins. The sink is either a
 * capture sink or a SlowSink that holds buffers back, and the waiting and output functions choose
 * by whether slow_ is set. A build that fails returns at once and leaves what it made to the
 * destructor.
 */
#include "MuxGraph.h"

#include "InterleavedSource.h"
#include "MuxTestStreams.h"

#include <GraphWait.h>

#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

class SlowSinkPin;

// Starves the multiplexer of output buffers. Received samples stay referenced in kept_, so their
// buffers cannot return to the allocator until Drain copies and releases them. lock_ guards kept_
// and bytes_, which the streaming thread, releaser_ and the test's thread all reach.
class SlowSink : public CBaseFilter {
public:
    SlowSink(HRESULT* phr);
    ~SlowSink() override;
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Stop() override;

    std::vector<BYTE> Bytes()
    {
        // Drain takes lock_ itself, and std::mutex is not recursive, so it has to run before the
        // guard below.
        Drain();
        std::lock_guard<std::mutex> g(lock_);
        return bytes_;
    }
    bool EndOfStream() const { return eos_; }

private:
    friend class SlowSinkPin;
    void Keep(IMediaSample* s);
    void Drain();
    void ReleaseLoop();

    CCritSec filterLock_;
    SlowSinkPin* pin_;
    std::mutex lock_;
    std::deque<IMediaSample*> kept_;
    std::vector<BYTE> bytes_;
    volatile bool eos_ = false;
    volatile bool quit_ = false;
    std::thread releaser_;
};

class SlowSinkPin : public CBaseInputPin {
public:
    SlowSinkPin(SlowSink* f, CCritSec* lock, HRESULT* phr) : CBaseInputPin("slow", f, lock, phr, L"In"), sink_(f) {}
    HRESULT CheckMediaType(const CMediaType* pmt) override { return *pmt->Type() == MEDIATYPE_Stream ? S_OK : S_FALSE; }
    STDMETHODIMP Receive(IMediaSample* s) override
    {
        const HRESULT hr = CBaseInputPin::Receive(s);
        // The base class answers S_FALSE while the pin is flushing; such a sample is not kept.
        if (hr == S_OK)
            sink_->Keep(s);
        return hr;
    }
    STDMETHODIMP EndOfStream() override
    {
        // Draining comes before eos_ is set, so whoever sees the flag finds all the received bytes
        // already collected.
        sink_->Drain();
        sink_->eos_ = true;
        return S_OK;
    }

private:
    SlowSink* sink_;
};

SlowSink::SlowSink(HRESULT* phr) : CBaseFilter("slow sink", nullptr, &filterLock_, GUID_NULL, phr)
{
    pin_ = new SlowSinkPin(this, &filterLock_, phr);
    // The thread starts last, when the members it uses are ready.
    releaser_ = std::thread(&SlowSink::ReleaseLoop, this);
}

// The join can take up to one 300 ms sleep. The Drain after it releases what arrived since the
// loop's last pass, which would otherwise leak.
SlowSink::~SlowSink()
{
    quit_ = true;
    releaser_.join();
    Drain();
    delete pin_;
}

CBasePin* SlowSink::GetPin(int n)
{
    return n == 0 ? pin_ : nullptr;
}

// An allocator completes its decommit only when its outstanding buffers are back, so the kept
// samples are released first.
STDMETHODIMP SlowSink::Stop()
{
    Drain();
    return CBaseFilter::Stop();
}

void SlowSink::Keep(IMediaSample* s)
{
    // This reference is what keeps the buffer taken after Receive has returned.
    s->AddRef();
    std::lock_guard<std::mutex> g(lock_);
    kept_.push_back(s);
}

// The lock is held for the whole pass, so two threads draining at once cannot mix up the order of
// the bytes.
void SlowSink::Drain()
{
    std::lock_guard<std::mutex> g(lock_);
    while (!kept_.empty()) {
        IMediaSample* s = kept_.front();
        kept_.pop_front();
        BYTE* p = nullptr;
        s->GetPointer(&p);
        bytes_.insert(bytes_.end(), p, p + s->GetActualDataLength());
        s->Release();
    }
}

void SlowSink::ReleaseLoop()
{
    // Every 300 ms the kept buffers go back at once: in between the
    // multiplexer finds every buffer taken.
    while (!quit_) {
        Sleep(300);
        Drain();
    }
}

// Cuts the file into samples of 1001, 4093, 517 and 2999 bytes in turn, without regard to its
// structure and without time stamps. A file of 6000 bytes gives 1001, 4093, 517 and a last one of
// 389; an empty one gives no samples.
kit::PushSourceConfig FileSource(const std::string& file, const GUID& major, const GUID& subtype)
{
    kit::PushSourceConfig c;
    CMediaType mt(&major);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_None);
    c.types.push_back(mt);
    const std::vector<BYTE> data = LoadPsFixture(file);
    const int sizes[] = {1001, 4093, 517, 2999};
    size_t pos = 0;
    for (int i = 0; pos < data.size(); ++i) {
        const size_t n = std::min(size_t(sizes[i % 4]), data.size() - pos);
        kit::SampleScript s;
        s.data.assign(data.begin() + long(pos), data.begin() + long(pos + n));
        s.hasTime = false;
        s.hasStop = false;
        c.samples.push_back(std::move(s));
        pos += n;
    }
    c.buffers = 8;
    // This must hold the largest chunk size above, 4093.
    c.bufferSize = 4096;
    return c;
}

void SavePsOutput(const std::string& name, const std::vector<BYTE>& bytes)
{
    FILE* f = std::fopen(PsFixturePath(name).c_str(), "wb");
    if (!f)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

namespace {

// The result is null when no pin has that name; otherwise the caller must release it.
IPin* FindPinByName(IBaseFilter* f, const wchar_t* name)
{
    IPin* pin = nullptr;
    f->FindPin(name, &pin);
    return pin;
}

IPin* FirstPin(IBaseFilter* f)
{
    IEnumPins* e = nullptr;
    IPin* p = nullptr;
    if (SUCCEEDED(f->EnumPins(&e))) {
        e->Next(1, &p, nullptr);
        e->Release();
    }
    return p;
}

// A null pin name selects the filter's first pin. Both filters must already be in the graph for
// ConnectDirect, which puts no other filter between them. A pin that is not found gives E_FAIL.
HRESULT Join(IGraphBuilder* g, IBaseFilter* from, const wchar_t* fromPin, IBaseFilter* to, const wchar_t* toPin)
{
    IPin* out = fromPin ? FindPinByName(from, fromPin) : FirstPin(from);
    IPin* in = toPin ? FindPinByName(to, toPin) : FirstPin(to);
    HRESULT hr = out && in ? g->ConnectDirect(out, in, nullptr) : E_FAIL;
    if (out)
        out->Release();
    if (in)
        in->Release();
    return hr;
}

// The returned interface carries a reference that the caller owns. The typed pointer p stays
// usable only while that reference or another one is held.
template <class T> IBaseFilter* FilterOf(T* p)
{
    IBaseFilter* f = nullptr;
    p->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&f));
    return f;
}

}  // namespace

// The graph is stopped before anything is released, so no streaming thread is still at work in the
// filters. Null entries are skipped, as not each way of building fills them all.
MuxGraph::~MuxGraph()
{
    if (graph_)
        Stop();
    if (mux_)
        mux_->Release();
    for (IUnknown* u :
         {static_cast<IUnknown*>(video_), static_cast<IUnknown*>(audio_), static_cast<IUnknown*>(muxFilter_),
          static_cast<IUnknown*>(sinkFilter_), static_cast<IUnknown*>(graph_)})
        if (u)
            u->Release();
}

HRESULT MuxGraph::Build(const MuxInput& video, const MuxInput& audio, bool slow)
{
    return BuildHolding(video, audio, -1, 0, slow);
}

// Only BuildHolding sets videoSource_, so an interleaved graph reports 0.
int MuxGraph::VideoSamplesFilled() const
{
    return videoSource_ ? videoSource_->Pin()->SamplesDelivered() : 0;
}

HRESULT MuxGraph::BuildHolding(const MuxInput& video, const MuxInput& audio, int held, DWORD holdMs, bool slow)
{
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&graph_));
    if (FAILED(hr))
        return hr;
    kit::PushSourceConfig videoConfig = FileSource(video.file, video.major, video.subtype);
    // A negative index, as Build passes, or one past the last sample delays nothing. The sign is
    // tested before the cast, which would turn -1 into a huge number.
    if (held >= 0 && size_t(held) < videoConfig.samples.size())
        videoConfig.samples[size_t(held)].delayMs = holdMs;
    kit::PushSource* v = kit::PushSource::Create(videoConfig, &hr);
    videoSource_ = v;
    if (!v)
        return hr;
    video_ = FilterOf(v);
    kit::PushSource* a = kit::PushSource::Create(FileSource(audio.file, audio.major, audio.subtype), &hr);
    if (!a)
        return hr;
    audio_ = FilterOf(a);
    graph_->AddFilter(video_, L"Video");
    graph_->AddFilter(audio_, L"Audio");
    return JoinMuxAndSink(video_, nullptr, audio_, nullptr, slow);
}

HRESULT MuxGraph::BuildInterleaved(const MuxInput& video, const MuxInput& audio, int lead)
{
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&graph_));
    if (FAILED(hr))
        return hr;
    hr = S_OK;
    auto* source = new InterleavedSource(FileSource(video.file, video.major, video.subtype),
                                         FileSource(audio.file, audio.major, audio.subtype), lead, &hr);
    // The reference is taken before hr is checked, so the destructor frees the source even if its
    // construction reported a failure.
    source->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&video_));
    if (FAILED(hr))
        return hr;
    graph_->AddFilter(video_, L"Interleaved");
    // Both pins belong to one filter, so they are picked by name. audio_ stays unset, which keeps
    // the filter from being released twice.
    return JoinMuxAndSink(video_, L"Video", video_, L"Audio", false);
}

HRESULT MuxGraph::JoinMuxAndSink(IBaseFilter* video, const wchar_t* videoPin, IBaseFilter* audio,
                                 const wchar_t* audioPin, bool slow)
{
    HRESULT hr = CoCreateInstance(CLSID_MpegMuxer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&muxFilter_));
    if (FAILED(hr))
        return hr;
    muxFilter_->QueryInterface(IID_IMux, reinterpret_cast<void**>(&mux_));
    if (slow) {
        slow_ = new SlowSink(&hr);
        // sinkFilter_ owns the reference; slow_ is a plain pointer into the same object.
        slow_->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&sinkFilter_));
    } else {
        kit::CaptureSinkConfig kc;
        kc.majortype = MEDIATYPE_Stream;
        sink_ = kit::CaptureSink::Create(kc, &hr);
        if (!sink_)
            return hr;
        sinkFilter_ = FilterOf(sink_);
    }
    graph_->AddFilter(muxFilter_, L"vexaPEG Online Multiplexer/R");
    graph_->AddFilter(sinkFilter_, L"Sink");
    if (FAILED(hr = Join(graph_, video, videoPin, muxFilter_, L"Video In")))
        return hr;
    if (FAILED(hr = Join(graph_, audio, audioPin, muxFilter_, L"Audio In")))
        return hr;
    IPin* out = FindPinByName(muxFilter_, L"MPEG Stream Out");
    IPin* in = FirstPin(sinkFilter_);
    hr = out && in ? graph_->ConnectDirect(out, in, nullptr) : E_FAIL;
    if (out)
        out->Release();
    if (in)
        in->Release();
    return hr;
}

// The result may be S_FALSE while filters are still changing state, so callers should test for
// success and not for S_OK.
HRESULT MuxGraph::Run()
{
    IMediaControl* control = nullptr;
    graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    const HRESULT hr = control->Run();
    control->Release();
    return hr;
}

// With the slow sink the time is counted in sleeps of 20 ms: a timeout of 100 looks at the flag
// five times. On a timeout code is left unchanged, and a timeout of 0 fails without looking.
HRESULT MuxGraph::WaitForCompletion(long* code, DWORD timeoutMs)
{
    if (!slow_)
        return kit::WaitForGraphEnd(graph_, code, timeoutMs);
    // The slow sink is no renderer to the graph: it is asked directly.
    for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
        if (slow_->EndOfStream()) {
            *code = EC_COMPLETE;
            return S_OK;
        }
        Sleep(20);
    }
    return E_ABORT;
}

HRESULT MuxGraph::Stop()
{
    IMediaControl* control = nullptr;
    graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    const HRESULT hr = control->Stop();
    control->Release();
    return hr;
}

// Returns the stream in delivery order with the sample boundaries lost. For the slow sink this
// also releases the buffers it still holds.
std::vector<BYTE> MuxGraph::Output()
{
    if (slow_)
        return slow_->Bytes();
    std::vector<BYTE> all;
    for (const kit::CapturedSample& s : sink_->Samples())
        all.insert(all.end(), s.data.begin(), s.data.end());
    return all;
}

bool MuxGraph::EndOfStreamSeen()
{
    return slow_ ? slow_->EndOfStream() : sink_->EndOfStreamSeen();
}

// Counts the events instead of testing for one, so a repeated end of stream shows up. With the
// slow sink sink_ is not set and the count is 0.
int MuxGraph::EndOfStreamCount()
{
    int n = 0;
    if (sink_)
        for (const kit::SinkEvent& e : sink_->Events())
            n += e.kind == kit::EventKind::EndOfStream;
    return n;
}
