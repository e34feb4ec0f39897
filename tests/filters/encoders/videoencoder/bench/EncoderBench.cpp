// Encoding speed of a registered encoder filter in Wine's graph: kit source
// (frames already in memory) -> encoder -> kit sink, timed from Run to the
// end of the graph. bench_encoders.sh runs it beside Debian's ffmpeg.
//   encoder_bench.exe m4v|264 FRAMES.yuv WIDTH HEIGHT COUNT
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <DShowBase.h>
#include <uuids.h>

#include <dshow_subtypes.h>
#include <vexacodec.h>

#include <CaptureSink.h>
#include <FilterChain.h>
#include <GraphWait.h>
#include <PushSource.h>

#include "../VideoTypes.h"

// Returns 2 for a short command line, 1 when setup fails or the run is incomplete, and 0 only when
// the graph ended in time and the sink holds as many samples as the source was given.
int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: encoder_bench m4v|264 FRAMES.yuv WIDTH HEIGHT COUNT\n");
        return 2;
    }
    const bool h264 = std::strcmp(argv[1], "264") == 0;
    const int w = std::atoi(argv[3]), h = std::atoi(argv[4]), count = std::atoi(argv[5]);
    // Widened before multiplying, so the product is formed in size_t and not in int. A 720x576
    // frame takes 622080 bytes.
    const size_t frameBytes = size_t(w) * h * 3 / 2;
    FILE* in = std::fopen(argv[2], "rb");
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 1;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    kit::PushSourceConfig sc;
    const CMediaType mt = I420VideoType(w, h);
    sc.types = {mt};
    sc.bufferSize = long(frameBytes);
    // All reading happens here, before the clock starts. A file with fewer than COUNT whole frames
    // ends the loop early, and a partial last frame is dropped; later checks use the number
    // loaded, not COUNT.
    for (int i = 0; i < count; ++i) {
        kit::SampleScript s;
        s.data.resize(frameBytes);
        if (std::fread(s.data.data(), 1, frameBytes, in) != frameBytes)
            break;
        // Times are in 100 ns units: frame 3 runs from 1200000 to 1600000, which is 25 frames a
        // second and agrees with the frameRate given to the encoder.
        s.start = REFERENCE_TIME(i) * 400000;
        s.stop = s.start + 400000;
        sc.samples.push_back(std::move(s));
    }
    std::fclose(in);
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Video;
    HRESULT hr = S_OK;
    IGraphBuilder* graph = nullptr;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&graph));
    kit::PushSource* source = kit::PushSource::Create(sc, &hr);
    kit::CaptureSink* sink = kit::CaptureSink::Create(kc, &hr);
    IBaseFilter* encoder = nullptr;
    // The encoder is created last, and only if the graph, source and sink exist.
    if (!graph || !source || !sink ||
        FAILED(CoCreateInstance(h264 ? CLSID_H264Encoder : CLSID_Mpeg4Encoder, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IBaseFilter, reinterpret_cast<void**>(&encoder)))) {
        std::fprintf(stderr, "cannot create the graph's filters\n");
        return 1;
    }
    // The settings bench_encoders.sh hands ffmpeg too.
    IVexaCodecOpts* opts = nullptr;
    encoder->QueryInterface(IID_IVexaCodecOpts, reinterpret_cast<void**>(&opts));
    if (h264) {
        QORV4_H264EncoderParams b = {};
        b.profile_idc = 77;
        // The rate, size and distance fields are written after this call, so the defaults cannot
        // replace them.
        opts->GetDefaultOptions(&b, 0);
        b.level = 30;
        b.width = w, b.height = h, b.kbitrate = 10240, b.frameRate = 25, b.pFrameDistance = 1;
        b.iFrameDistance = 20;
        opts->SetOptions(&b, 0);
    } else {
        QORV4_Mpeg4EncoderParams b = {};
        b.profileLevel = 9;
        opts->GetDefaultOptions(&b, 0);
        b.frameRate = 25;
        opts->SetOptions(&b, 0);
    }
    opts->Release();
    // The filters have to be in the graph before ConnectDirect can join their pins.
    graph->AddFilter(static_cast<IBaseFilter*>(source), L"Source");
    graph->AddFilter(encoder, L"Encoder");
    graph->AddFilter(static_cast<IBaseFilter*>(sink), L"Sink");
    IPin* encIn = PinOf(encoder, PINDIR_INPUT);
    IPin* encOut = PinOf(encoder, PINDIR_OUTPUT);
    // ConnectDirect adds no converter in between, so a type the encoder refuses fails here instead
    // of being timed through another filter.
    if (graph->ConnectDirect(source->Pin(), encIn, nullptr) != S_OK ||
        graph->ConnectDirect(encOut, sink->Pin(), nullptr) != S_OK) {
        std::fprintf(stderr, "cannot connect the graph\n");
        return 1;
    }
    IMediaFilter* mf = nullptr;
    graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&mf));
    mf->SetSyncSource(nullptr);  // as fast as the encoder goes
    mf->Release();
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    // The timed span covers Run and the wait for the end, but neither connecting before it nor
    // Stop after it.
    QueryPerformanceCounter(&t0);
    long code = 0;
    const bool done = SUCCEEDED(control->Run()) && kit::WaitForGraphEnd(graph, &code, 600000) == S_OK;
    QueryPerformanceCounter(&t1);
    control->Stop();
    const double s = double(t1.QuadPart - t0.QuadPart) / double(f.QuadPart);
    // Counted while the graph still holds the sink, so this must stay ahead of the graph's
    // Release.
    const int n = int(sink->Samples().size());
    std::printf("%s: %d of %d frames %dx%d in %.2f s, %.1f fps\n", h264 ? "avccoder" : "m4vcoder", n,
                int(sc.samples.size()), w, h, s, n / s);
    control->Release();
    encIn->Release();
    encOut->Release();
    encoder->Release();
    graph->Release();
    // Comes after the last interface is released, as COM requires.
    CoUninitialize();
    // With 250 frames loaded and 249 received the exit code is 1, even if the graph ended
    // normally.
    return done && n == int(sc.samples.size()) ? 0 : 1;
}
