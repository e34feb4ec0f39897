// Pictures per second of 720 x 576 DVD encoding through Wine's graph: raw
// YUY2 pictures from memory through the registered mp2vencode into a sink
// that keeps nothing but the byte count.
//   mp2vencode_bench_graph.exe PICTURES.yuy2 [COUNT]
#include <DShowBase.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <m2vencoder.h>

#include <PushSource.h>

#include <stdio.h>
#include <stdlib.h>
#include <vector>

#include "EncoderTestKit.h"
#include "M2vOptions.h"

namespace {

// Counts what arrives and signals the end of the stream.
class NullSink;
// Measures how fast the encoder works inside a graph. main loads the file, cuts it into timed
// pictures, connects source, encoder and null sink, and times the span from Run until the end of
// stream reaches the sink. NullPin adds up sample sizes on the delivering thread and signals an
// event that main waits for. Reading the file and preparing the pictures lie outside the measured
// time.
class NullPin : public CBaseInputPin {
public:
    NullPin(CBaseFilter* f, CCritSec* lock, HRESULT* phr, NullSink* sink);
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    STDMETHODIMP Receive(IMediaSample* s) override;
    STDMETHODIMP EndOfStream() override;

private:
    NullSink* m_sink;
};

class NullSink : public CBaseFilter {
public:
    explicit NullSink(HRESULT* phr)
        : CBaseFilter("null sink", nullptr, &m_lock, GUID_NULL, phr), m_pin(this, &m_lock, phr, this)
    {
        // Manual reset and initially unset, so the signal stays on once the stream has ended, even
        // if that happens before main waits.
        done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }
    CCritSec m_lock;
    NullPin m_pin;
    volatile LONG bytes = 0;
    HANDLE done;
};

NullPin::NullPin(CBaseFilter* f, CCritSec* lock, HRESULT* phr, NullSink* sink)
    : CBaseInputPin("null pin", f, lock, phr, L"In"), m_sink(sink)
{}
STDMETHODIMP NullPin::Receive(IMediaSample* s)
{
    // The data is not touched, so the sink adds next to nothing to the time. The addition is
    // interlocked because main reads the total from another thread.
    InterlockedExchangeAdd(&m_sink->bytes, s->GetActualDataLength());
    return S_OK;
}
STDMETHODIMP NullPin::EndOfStream()
{
    // Only the event is set and the graph is not told of completion, so main waits on the event.
    SetEvent(m_sink->done);
    return S_OK;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s PICTURES.yuy2 [COUNT]\n", argv[0]);
        return 2;
    }
    const int w = 720, h = 576, size = w * h * 2;
    FILE* f = fopen(argv[1], "rb");
    if (!f)
        return 2;
    std::vector<BYTE> all;
    BYTE buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
        all.insert(all.end(), buf, buf + n);
    fclose(f);
    // Whole division drops an incomplete picture at the end of the file.
    int count = static_cast<int>(all.size() / size);
    // COUNT can only lower the number: with 250 pictures in the file, 300, 0 or a word leaves 250.
    if (argc > 2 && atoi(argv[2]) > 0 && atoi(argv[2]) < count)
        count = atoi(argv[2]);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    kit::PushSourceConfig sc;
    CMediaType mt = enctest::VideoInfoType(MEDIASUBTYPE_YUY2, w, h, 16, MAKEFOURCC('Y', 'U', 'Y', '2'));
    sc.types = {mt};
    sc.bufferSize = size;
    sc.buffers = 16;
    for (int i = 0; i < count; ++i) {
        kit::SampleScript s;
        // The offsets are computed in size_t because 2590 * 829440 no longer fits an int.
        s.data.assign(all.begin() + static_cast<size_t>(i) * size, all.begin() + static_cast<size_t>(i + 1) * size);
        s.start = i * 400000LL;
        s.stop = s.start + 400000;
        sc.samples.push_back(std::move(s));
    }
    // Swapping with an empty vector frees the memory, which clear would not do. The samples hold
    // their own copies.
    std::vector<BYTE>().swap(all);

    HRESULT hr = S_OK;
    IGraphBuilder* graph = nullptr;
    IBaseFilter* encoder = nullptr;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&graph));
    if (!graph || FAILED(CoCreateInstance(CLSID_M2vEncoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                          reinterpret_cast<void**>(&encoder)))) {
        fprintf(stderr, "no encoder\n");
        return 1;
    }
    IM2vEncoderOptions2* o2 = nullptr;
    encoder->QueryInterface(IID_IM2vEncoderOptions2, reinterpret_cast<void**>(&o2));
    m2vOptions o;
    qorvInitM2vOptions(&o);
    // The same DVD settings as DvdBlock in GraphOutputs.cpp.
    o.codec = 2, o.profile = 3, o.bitrate = 6000000, o.vbr = 1, o.N = 15, o.M = 3, o.aspect = 3;
    o.frame_rate = 25000, o.ntsc = 0, o.width = w, o.height = h;
    o2->SetOptions2(&o);
    o2->Release();
    kit::PushSource* source = kit::PushSource::Create(sc, &hr);
    NullSink* sink = new NullSink(&hr);
    // A new CBaseFilter starts with a count of zero. This reference keeps the sink alive after the
    // graph is released, until the last Release below.
    sink->AddRef();
    graph->AddFilter(static_cast<IBaseFilter*>(source), L"Source");
    graph->AddFilter(encoder, L"Encoder");
    graph->AddFilter(sink, L"Sink");
    IPin* pins[4] = {enctest::PinAt(static_cast<IBaseFilter*>(source), 0), enctest::PinAt(encoder, 0),
                     enctest::PinAt(encoder, 1), enctest::PinAt(sink, 0)};
    if (graph->ConnectDirect(pins[0], pins[1], nullptr) != S_OK ||
        graph->ConnectDirect(pins[2], pins[3], nullptr) != S_OK) {
        fprintf(stderr, "cannot connect\n");
        return 1;
    }
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&t0);
    control->Run();
    WaitForSingleObject(sink->done, 600000);
    QueryPerformanceCounter(&t1);
    // Streaming has ended once Stop returns, so the byte count printed below is final.
    control->Stop();
    // Counter ticks divided by ticks per second; 250 pictures in 10 s would print as 25.0
    // pictures/s.
    const double s = double(t1.QuadPart - t0.QuadPart) / freq.QuadPart;
    printf("mp2vencode graph: %d pictures in %.2f s = %.1f pictures/s (%ld bytes)\n", count, s, count / s,
           static_cast<long>(sink->bytes));
    for (IPin* p : pins)
        p->Release();
    control->Release();
    encoder->Release();
    graph->Release();
    sink->Release();
    CoUninitialize();
    return 0;
}
