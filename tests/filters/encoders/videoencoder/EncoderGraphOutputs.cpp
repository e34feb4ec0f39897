// The Wine-side producer of the streams check_encoder_streams.sh judges: the
// registered encoder DLLs in Wine's graph between kit filters, fed the
// fixtures' frames in every input layout, configured through IVexaCodecOpts
// the way the conversion engine does. Each coded stream goes to a file with
// the times and sync flags of its samples; this side checks what only it
// sees (sample count, times rising by the frame duration).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <DShowBase.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <dshow_subtypes.h>
#include <imp4mux.h>
#include <vexacodec.h>

#include <CaptureSink.h>
#include <FilterChain.h>
#include <GraphWait.h>
#include <PushSource.h>
#include <TestFiles.h>

namespace {

// Frames taken from each fixture file, which may be longer but not shorter, and also the number of
// samples expected from the encoder.
const int kFrames = 30;

enum class Layout { I420, YV12, YUY2, RGB24, RGB32, RGB565 };

struct Case {
    const char* name;
    bool h264;
    Layout layout;
    const char* frames;  // fixture file
    int width, height;   // of the source frames
    // Fixture rows run from top to bottom. True reverses them in the sample under a positive
    // biHeight; false keeps the order and makes biHeight negative.
    bool bottomUp;       // RGB only
    double rate;         // of the source samples (their times)
    // Settings, applied after GetDefaultOptions as the engine does.
    int profile;     // MPEG-4 profile@level index or H.264 profile_idc
    // Only outW is tested for 0. For H.264 a 0 would leave the preset's size in the block, so each
    // H.264 case states its size.
    int outW, outH;  // 0: the source's
    // The rate given to the encoder, apart from the rate that sets the sample times. It is
    // compared with the literal 29.97 further down, so NTSC cases must use just that value; it
    // selects 30000/1001 and the additional MP4 run.
    double blockRate;
    int kbit;
    int pDistance;  // -1: the preset's
    // For the host check.
    const char* profileName;
    int level;
    const char* bframes;  // "none" or "some"
    double psnr;
};

// The names become output file names and must be unique. Initializers are positional, so a new
// field in Case has to be filled at the same place in every row.
const Case kCases[] = {
    {"m4v_simple_rgb24", false, Layout::RGB24, "f352.bgr24", 352, 288, true, 25, 3, 0, 0, 25, 2000, -1,
     "Simple Profile", 3, "none", 30},
    {"m4v_asp_rgb24_padded", false, Layout::RGB24, "f350.bgr24", 350, 288, true, 25, 6, 350, 288, 25, 2000, -1,
     "Advanced Simple Profile", 2, "some", 30},
    {"m4v_asp_rgb32_topdown", false, Layout::RGB32, "f352.bgr0", 352, 288, false, 25, 6, 0, 0, 25, 2000, -1,
     "Advanced Simple Profile", 2, "some", 30},
    {"m4v_simple_yuy2", false, Layout::YUY2, "f352.yuy2", 352, 288, false, 25, 3, 0, 0, 25, 2000, -1, "Simple Profile",
     3, "none", 30},
    {"m4v_engine_order_i420", false, Layout::I420, "src352x288.yuv", 352, 288, false, 25, 1, 176, 144, 25, 400, -1,
     "Simple Profile", 1, "none", 26},
    {"avc_baseline_engine_order", true, Layout::I420, "src352x288.yuv", 352, 288, false, 25, 66, 176, 144, 25, 400, -1,
     "Baseline", 12, "none", 26},
    {"avc_main_yv12", true, Layout::YV12, "src352x288.yuv", 352, 288, false, 25, 77, 352, 288, 25, 2000, 2, "Main", 12,
     "some", 30},
    {"avc_high_rgb565", true, Layout::RGB565, "f352.rgb565", 352, 288, true, 25, 100, 352, 288, 25, 2000, 1, "High", 12,
     "none", 30},
    {"avc_main_2997", true, Layout::I420, "src352x288.yuv", 352, 288, false, 30000.0 / 1001, 77, 352, 288, 29.97, 2000,
     1, "Main", 12, "none", 30},
    {"m4v_simple_2997", false, Layout::I420, "src352x288.yuv", 352, 288, false, 30000.0 / 1001, 3, 0, 0, 29.97, 2000,
     -1, "Simple Profile", 3, "none", 30},
};

// The bit count goes into the bitmap header, while bytesPerPixel steers the copying. Planar 4:2:0
// has 12 bits per pixel, no whole number of bytes, hence the 0.
struct LayoutInfo {
    const GUID* subtype;
    WORD bits;
    DWORD compression;
    int bytesPerPixel;  // 0: planar 4:2:0
};

LayoutInfo InfoOf(Layout l)
{
    switch (l) {
    case Layout::I420:
        return {&MEDIASUBTYPE_I420, 12, MAKEFOURCC('I', '4', '2', '0'), 0};
    case Layout::YV12:
        return {&MEDIASUBTYPE_YV12, 12, MAKEFOURCC('Y', 'V', '1', '2'), 0};
    case Layout::YUY2:
        return {&MEDIASUBTYPE_YUY2, 16, MAKEFOURCC('Y', 'U', 'Y', '2'), 2};
    case Layout::RGB24:
        return {&MEDIASUBTYPE_RGB24, 24, BI_RGB, 3};
    case Layout::RGB32:
        return {&MEDIASUBTYPE_RGB32, 32, BI_RGB, 4};
    case Layout::RGB565:
        // BI_BITFIELDS means that three colour masks follow the header; MakeSamples adds them for
        // this layout.
        return {&MEDIASUBTYPE_RGB565, 16, BI_BITFIELDS, 2};
    }
    return {};
}

// Only these layouts get padded rows and a row order; YUY2 is packed too but is copied as it
// stands.
bool IsRgb(Layout l)
{
    return l == Layout::RGB24 || l == Layout::RGB32 || l == Layout::RGB565;
}

// The samples of a case: DIB rows for RGB (padded, bottom-up when asked),
// V before U for YV12, the rest as the fixture holds them.
bool MakeSamples(const Case& c, kit::PushSourceConfig* sc, REFERENCE_TIME* duration)
{
    const LayoutInfo li = InfoOf(c.layout);
    const std::vector<uint8_t> all = mvxtest::readWholeFile(mvxtest::fixturePath("videoencoder", c.frames));
    const size_t packedRow = size_t(c.width) * (li.bytesPerPixel ? li.bytesPerPixel : 1);
    // At 352x288 this is 304128 bytes for RGB24 and 152064 for 4:2:0.
    const size_t frameBytes = li.bytesPerPixel ? packedRow * c.height : size_t(c.width) * c.height * 3 / 2;
    // Checked before any copying, as the loop below reads kFrames whole frames without further
    // tests.
    if (all.size() < frameBytes * kFrames) {
        std::fprintf(stderr, "%s: fixture %s too short\n", c.name, c.frames);
        return false;
    }
    // DIB rows are padded to a multiple of 4 bytes. 350 pixels of RGB24 are 8400 bits; (8400 + 31)
    // / 32 is 263 words, so 1052 bytes for a packed row of 1050. At 352 pixels RGB24 needs no
    // padding.
    const size_t stride = IsRgb(c.layout) ? (size_t(c.width) * li.bits + 31) / 32 * 4 : packedRow;
    const size_t sampleBytes = li.bytesPerPixel ? stride * c.height : frameBytes;
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(li.subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    // The 12 additional bytes hold the three RGB565 masks right behind the header.
    const ULONG cb = sizeof(VIDEOINFOHEADER) + (c.layout == Layout::RGB565 ? 12 : 0);
    auto* v = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(cb));
    std::memset(v, 0, cb);
    const double exact = c.rate;
    *duration = REFERENCE_TIME(std::llround(1e7 / exact));
    v->AvgTimePerFrame = *duration;
    v->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    v->bmiHeader.biWidth = c.width;
    // A negative height marks a top-down DIB. That applies to RGB only, so YUV layouts keep a
    // positive height.
    v->bmiHeader.biHeight = IsRgb(c.layout) && !c.bottomUp ? -c.height : c.height;
    v->bmiHeader.biPlanes = 1;
    v->bmiHeader.biBitCount = li.bits;
    v->bmiHeader.biCompression = li.compression;
    v->bmiHeader.biSizeImage = DWORD(sampleBytes);
    if (c.layout == Layout::RGB565) {
        DWORD* masks = reinterpret_cast<DWORD*>(v + 1);
        masks[0] = 0xF800;
        masks[1] = 0x07E0;
        masks[2] = 0x001F;
    }
    mt.SetSampleSize(ULONG(sampleBytes));
    sc->types = {mt};
    sc->bufferSize = long(sampleBytes);
    sc->buffers = 4;
    for (int i = 0; i < kFrames; ++i) {
        kit::SampleScript s;
        const uint8_t* f = all.data() + frameBytes * i;
        // Zeroes the whole sample first, so the padding at the row ends has a fixed value.
        s.data.assign(sampleBytes, 0);
        if (IsRgb(c.layout)) {
            for (int y = 0; y < c.height; ++y) {
                // With 288 rows, fixture row 0 goes to row 287 of a bottom-up sample.
                const int to = c.bottomUp ? c.height - 1 - y : y;
                std::memcpy(s.data.data() + stride * to, f + packedRow * y, packedRow);
            }
        } else if (c.layout == Layout::YV12) {
            const size_t ySize = size_t(c.width) * c.height, cSize = ySize / 4;
            std::memcpy(s.data.data(), f, ySize);
            // The fixture holds U before V and YV12 wants V first, so the planes swap. At 352x288
            // V moves from offset 126720 to 101376, right behind the luma.
            std::memcpy(s.data.data() + ySize, f + ySize + cSize, cSize);
            std::memcpy(s.data.data() + ySize + cSize, f + ySize, cSize);
        } else {
            std::memcpy(s.data.data(), f, frameBytes);
        }
        // Rounded anew from the frame index, so no error builds up: at 30000/1001 the third frame
        // ends at 1001000, where adding 333667 three times would give 1001001. Each stop equals
        // the next start, leaving no gaps.
        s.start = REFERENCE_TIME(std::llround(i * 1e7 / exact));
        s.stop = REFERENCE_TIME(std::llround((i + 1) * 1e7 / exact));
        s.sync = true;
        sc->samples.push_back(std::move(s));
    }
    return true;
}

// The conversion engine's order: the profile choice, GetDefaultOptions,
// then size, rate, bit rate, aspect, SetOptions.
void Configure(IVexaCodecOpts* opts, const Case& c)
{
    if (c.h264) {
        QORV4_H264EncoderParams b = {};
        // Profile and level are inputs to GetDefaultOptions, so they go in first; the case's own
        // values follow, so that the defaults cannot overwrite them.
        b.profile_idc = c.profile;
        b.level = 12;
        opts->GetDefaultOptions(&b, 0);
        b.rateControl = 2;
        if (c.outW)
            b.width = c.outW, b.height = c.outH;
        b.frameRate = c.blockRate;
        b.kbitrate = c.kbit;
        b.aspectX = b.aspectY = 1;
        // With -1 the field is not touched and keeps what GetDefaultOptions put there.
        if (c.pDistance >= 0)
            b.pFrameDistance = c.pDistance;
        opts->SetOptions(&b, 0);
    } else {
        // Differs from the H.264 branch in that size and bit rate each have two fields, kept in
        // step here: 2000 kbit goes in as kbitrate 2000 and bitrate 2000000. Without an output
        // size the source's is written.
        QORV4_Mpeg4EncoderParams b = {};
        b.profileLevel = c.profile;
        opts->GetDefaultOptions(&b, 0);
        if (c.outW)
            b.width = b.encodedWidth = c.outW, b.height = b.encodedHeight = c.outH;
        else
            b.width = b.encodedWidth = c.width, b.height = b.encodedHeight = c.height;
        b.frameRate = c.blockRate;
        b.kbitrate = c.kbit;
        b.bitrate = c.kbit * 1000;
        b.aspectX = b.aspectY = 1;
        if (c.pDistance >= 0)
            b.pFrameDistance = c.pDistance;
        opts->SetOptions(&b, 0);
    }
}

// Runs the graph to its end, then stops it; false (with the reason on
// stderr) when it does not complete.
bool RunToEnd(IGraphBuilder* graph, const char* name)
{
    long code = 0;
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    // The wait is entered only if Run succeeded. The event code is checked too, because a graph
    // can also end through an error or abort; it stays 0 when Run fails.
    const bool ok =
        SUCCEEDED(control->Run()) && kit::WaitForGraphEnd(graph, &code, 60000) == S_OK && code == EC_COMPLETE;
    if (!ok)
        std::fprintf(stderr, "%s: the graph did not complete (event %ld)\n", name, code);
    // Stops the graph on failure as well, so streaming is over before the caller collects the
    // samples or releases the filters.
    control->Stop();
    control->Release();
    return ok;
}

bool RunCase(const Case& c, FILE* list)
{
    kit::PushSourceConfig sc;
    REFERENCE_TIME duration = 0;
    if (!MakeSamples(c, &sc, &duration))
        return false;
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Video;
    // The sink names a single subtype, which settles the coded format the encoder connects with.
    kc.subtypes = {c.h264 ? MEDIASUBTYPE_H264 : MEDIASUBTYPE_MP4V};
    HRESULT hr = S_OK;
    IGraphBuilder* graph = nullptr;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&graph));
    kit::PushSource* source = kit::PushSource::Create(sc, &hr);
    kit::CaptureSink* sink = kit::CaptureSink::Create(kc, &hr);
    IBaseFilter* encoder = nullptr;
    hr = CoCreateInstance(c.h264 ? CLSID_H264Encoder : CLSID_Mpeg4Encoder, nullptr, CLSCTX_INPROC_SERVER,
                          IID_IBaseFilter, reinterpret_cast<void**>(&encoder));
    // Here hr is the encoder's result, the last one assigned; the graph, source and sink are
    // judged by their pointers.
    if (!graph || !source || !sink || FAILED(hr)) {
        std::fprintf(stderr, "%s: cannot create the filters (0x%08lx)\n", c.name, hr);
        return false;
    }
    IVexaCodecOpts* opts = nullptr;
    encoder->QueryInterface(IID_IVexaCodecOpts, reinterpret_cast<void**>(&opts));
    // Must come before the pins are connected, since the encoder builds its output type (size,
    // rate, bit rate) from these settings.
    Configure(opts, c);
    opts->Release();
    graph->AddFilter(static_cast<IBaseFilter*>(source), L"Source");
    graph->AddFilter(encoder, L"Encoder");
    graph->AddFilter(static_cast<IBaseFilter*>(sink), L"Sink");
    IPin* encIn = PinOf(encoder, PINDIR_INPUT);
    IPin* encOut = PinOf(encoder, PINDIR_OUTPUT);
    bool ok = true;
    // The input goes first because the encoder sizes its output buffers only with a connected
    // input. ConnectDirect keeps the graph from adding converters, so the layout under test
    // reaches the encoder itself.
    if ((hr = graph->ConnectDirect(source->Pin(), encIn, nullptr)) != S_OK ||
        (hr = graph->ConnectDirect(encOut, sink->Pin(), nullptr)) != S_OK) {
        std::fprintf(stderr, "%s: connection failed (0x%08lx)\n", c.name, hr);
        ok = false;
    }
    if (ok && !RunToEnd(graph, c.name))
        ok = false;
    // Read after RunToEnd has stopped the graph and before the graph's release below. After a
    // failed connection the files and the list line are still written, and only the result tells
    // of the failure.
    const auto samples = sink->Samples();
    const std::string base = mvxtest::fixturePath("videoencoder", std::string("out\\") + c.name);
    FILE* es = std::fopen((base + (c.h264 ? ".264" : ".m4v")).c_str(), "wb");
    FILE* times = std::fopen((base + ".times").c_str(), "w");
    for (const kit::CapturedSample& s : samples) {
        std::fwrite(s.data.data(), 1, s.data.size(), es);
        std::fprintf(times, "%lld %lld %d\n", (long long)s.start, (long long)s.stop, s.sync ? 1 : 0);
    }
    std::fclose(es);
    std::fclose(times);
    // All frames, in order, each one frame long.
    if (int(samples.size()) != kFrames) {
        std::fprintf(stderr, "%s: %d samples for %d frames\n", c.name, int(samples.size()), kFrames);
        ok = false;
    }
    // The length expected of every coded sample. For 29.97 it comes from the exact fraction and is
    // 333667, the duration the encoder is to announce for that rate.
    const REFERENCE_TIME frame =
        REFERENCE_TIME(std::llround(1e7 / (c.blockRate == 29.97 ? 30000.0 / 1001 : c.blockRate)));
    for (size_t i = 0; i < samples.size(); ++i) {
        const REFERENCE_TIME want = sc.samples[i].start;
        // Start must equal that of the source frame with the same index, also where B-frames are
        // expected, so times rise in delivery order. The length is compared with the constant and
        // not the source's own stop: source frame 1 at 30000/1001 runs from 333667 to 667333, one
        // unit shorter than the 333667 required here.
        if (samples[i].start != want || samples[i].stop - samples[i].start != frame) {
            std::fprintf(stderr, "%s: sample %d at %lld..%lld, not %lld + %lld\n", c.name, int(i),
                         (long long)samples[i].start, (long long)samples[i].stop, (long long)want, (long long)frame);
            ok = false;
            // One message per case is enough, as a shift in time would repeat for all later
            // samples.
            break;
        }
    }
    const int w = c.outW ? c.outW : c.width, h = c.outW ? c.outH : c.height;
    // The later fields are separated by bars because profile names contain spaces. Cases not at
    // 29.97 all run at 25, so two rate strings suffice.
    std::fprintf(list, "%s %s %d %d %s|%d|%s|src%dx%d.yuv|%.1f|%s\n", c.name, c.h264 ? "264" : "m4v", w, h,
                 c.profileName, c.level, c.bframes, c.width, c.height, c.psnr,
                 c.blockRate == 29.97 ? "30000/1001" : "25/1");
    encIn->Release();
    encOut->Release();
    encoder->Release();
    graph->Release();
    return ok;
}

// Encoder in front of the MP4 multiplexer, as the MP4 and 3GP outputs use
// it: the file the multiplexer writes from the encoder's output type.
bool RunIntoMp4(const Case& c, FILE* list)
{
    // Uses the same samples and settings as RunCase, so the two runs differ only in what follows
    // the encoder.
    kit::PushSourceConfig sc;
    REFERENCE_TIME duration = 0;
    if (!MakeSamples(c, &sc, &duration))
        return false;
    HRESULT hr = S_OK;
    IGraphBuilder* graph = nullptr;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&graph));
    kit::PushSource* source = kit::PushSource::Create(sc, &hr);
    IBaseFilter* encoder = nullptr;
    IBaseFilter* mux = nullptr;
    CoCreateInstance(c.h264 ? CLSID_H264Encoder : CLSID_Mpeg4Encoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                     reinterpret_cast<void**>(&encoder));
    CoCreateInstance(CLSID_Mp4Muxer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&mux));
    if (!graph || !source || !encoder || !mux) {
        std::fprintf(stderr, "%s: cannot create the filters\n", c.name);
        return false;
    }
    IVexaCodecOpts* opts = nullptr;
    encoder->QueryInterface(IID_IVexaCodecOpts, reinterpret_cast<void**>(&opts));
    Configure(opts, c);
    opts->Release();
    graph->AddFilter(static_cast<IBaseFilter*>(source), L"Source");
    graph->AddFilter(encoder, L"vexaPEG Encoder");
    graph->AddFilter(mux, L"vexaPEG MPEG-4 Muxer");
    const std::string path = mvxtest::fixturePath("videoencoder", std::string("out\\") + c.name + ".mp4");
    IFileSinkFilter* sink = nullptr;
    mux->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink));
    const std::wstring wpath(path.begin(), path.end());
    // The target is named before the pins are connected and the graph runs, so the multiplexer
    // knows its file when data arrives.
    sink->SetFileName(wpath.c_str(), nullptr);
    sink->Release();
    IMP4Mux* imux = nullptr;
    // Without this interface the multiplexer simply keeps its default output format.
    if (SUCCEEDED(mux->QueryInterface(IID_IMP4Mux, reinterpret_cast<void**>(&imux)))) {
        imux->SetOutputFormat(MP4_FORMAT_MP4);
        imux->Release();
    }
    IPin* encIn = PinOf(encoder, PINDIR_INPUT);
    IPin* encOut = PinOf(encoder, PINDIR_OUTPUT);
    IPin* muxIn = PinOf(mux, PINDIR_INPUT);
    bool ok = true;
    // The source is again joined directly, but Connect lets the graph negotiate the link to the
    // multiplexer and add filters in between if it needs them.
    if ((hr = graph->ConnectDirect(source->Pin(), encIn, nullptr)) != S_OK ||
        (hr = graph->Connect(encOut, muxIn)) != S_OK) {
        std::fprintf(stderr, "%s: connection to the multiplexer failed (0x%08lx)\n", c.name, hr);
        ok = false;
    }
    if (ok && !RunToEnd(graph, c.name))
        ok = false;
    std::fprintf(list, "%s %s %d %d %s\n", c.name, c.h264 ? "h264" : "mpeg4", c.outW ? c.outW : c.width,
                 c.outW ? c.outH : c.height, c.blockRate == 29.97 ? "30000/1001" : "25/1");
    // The casts give the list one element type. The graph is released last, after the pins and
    // filters; null entries are passed over.
    for (IUnknown* u : {static_cast<IUnknown*>(encIn), static_cast<IUnknown*>(encOut), static_cast<IUnknown*>(muxIn),
                        static_cast<IUnknown*>(encoder), static_cast<IUnknown*>(mux), static_cast<IUnknown*>(graph)})
        if (u)
            u->Release();
    return ok;
}

}  // namespace

int main()
{
    if (mvxtest::fixtureDir().empty()) {
        std::fprintf(stderr, "MVX_FIXTURE_DIR is not set\n");
        return 1;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // fopen creates no folders, so the out folder must already exist under the fixture folder.
    FILE* list = std::fopen(mvxtest::fixturePath("videoencoder", "out\\cases.txt").c_str(), "w");
    if (!list) {
        std::fprintf(stderr, "cannot write the case list\n");
        return 1;
    }
    int failures = 0;
    // A failed case does not end the loop, so the list is completed and one run shows all
    // failures.
    for (const Case& c : kCases)
        if (!RunCase(c, list))
            ++failures;
    std::fclose(list);
    FILE* mp4 = std::fopen(mvxtest::fixturePath("videoencoder", "out\\mp4cases.txt").c_str(), "w");
    if (!mp4)
        return 1;
    // Only the cases at 29.97 are repeated into an MP4 file, one for each codec; their failures
    // add to the same count, which decides the exit code.
    for (const Case& c : kCases)
        if (c.blockRate == 29.97 && !RunIntoMp4(c, mp4))
            ++failures;
    std::fclose(mp4);
    CoUninitialize();
    std::printf("%d of %d runs failed\n", failures, int(sizeof kCases / sizeof kCases[0]));
    return failures ? 1 : 0;
}
