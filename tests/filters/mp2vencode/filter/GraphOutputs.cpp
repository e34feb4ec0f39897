// The registered encoder in Wine's graph: ffmpeg-made raw pictures from a
// kit source through mp2vencode into a kit sink, one case per line of the
// table. Each case leaves its stream (<case>.m2v) and what the sink saw
// (<case>.txt: samples, largest sample, stamps that do not match an input
// picture, ends of stream) for check_graph_outputs.sh, which judges them
// with ffprobe, ffmpeg and the PSNR tool. Also a stop in mid-run with a
// second run, a source pausing for 16 s, and the preview pin with
// snapshots.
#include <DShowBase.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <m2vencoder.h>

#include <CaptureSink.h>
#include <GraphWait.h>
#include <PushSource.h>
#include <TestFiles.h>

#include <algorithm>
#include <stdio.h>
#include <string>
#include <vector>

#include "EncoderTestKit.h"
#include "M2vOptions.h"

namespace {

// Pushes timed raw pictures through a fresh filter graph for each test and records what comes out.
// A table row or a test function prepares a source configuration and an options block,
// Graph::Build turns them into connected filters, and Keep writes the sink's record once the graph
// has stopped. Failures noticed here go through Fail into g_failures, which decides the exit code.
// main must set g_in and g_out first, and both end in a backslash because file names are appended
// to them directly.
std::string g_in, g_out;
int g_failures;

// Counts the failure and returns, so the caller decides whether to go on; later cases still run.
void Fail(const std::string& what)
{
    fprintf(stderr, "FAIL %s\n", what.c_str());
    ++g_failures;
}

enum Format { YUY2, UYVY, I420, YV12, RGB24, RGB32 };

// bits is the average per pixel over all planes, so width * height * bits / 8 is the size of one
// picture. fourcc goes into biCompression, which for the RGB types is BI_RGB.
struct Picture {
    GUID subtype;
    WORD bits;
    DWORD fourcc;
};

Picture Describe(Format f)
{
    switch (f) {
    case YUY2:
        return {MEDIASUBTYPE_YUY2, 16, MAKEFOURCC('Y', 'U', 'Y', '2')};
    case UYVY:
        return {MEDIASUBTYPE_UYVY, 16, MAKEFOURCC('U', 'Y', 'V', 'Y')};
    case I420:
        return {MEDIASUBTYPE_I420, 12, MAKEFOURCC('I', '4', '2', '0')};
    case YV12:
        return {MEDIASUBTYPE_YV12, 12, MAKEFOURCC('Y', 'V', '1', '2')};
    case RGB24:
        return {MEDIASUBTYPE_RGB24, 24, BI_RGB};
    default:
        return {MEDIASUBTYPE_RGB32, 32, BI_RGB};
    }
}

CMediaType VideoType(Format f, int w, int h, REFERENCE_TIME frame)
{
    const Picture p = Describe(f);
    return enctest::VideoInfoType(p.subtype, w, h, p.bits, p.fourcc, frame);
}

// The pictures of a raw file, timed num/den seconds apart from time 0.
std::vector<kit::SampleScript> Pictures(const std::string& file, Format f, int w, int h, int count, LONGLONG num,
                                        LONGLONG den, DWORD delayMs = 0)
{
    // The whole file is read even when count asks for fewer pictures.
    const std::vector<std::uint8_t> bytes = mvxtest::readWholeFile(g_in + file);
    // 720 x 576 gives 829440 bytes at 16 bits and 622080 at 12.
    const size_t size = static_cast<size_t>(w) * h * Describe(f).bits / 8;
    std::vector<kit::SampleScript> out;
    // Stops at the last whole picture; a short file is reported below, and the pictures that were
    // found are still returned.
    for (int i = 0; i < count && (i + 1) * size <= bytes.size(); ++i) {
        kit::SampleScript s;
        s.data.assign(bytes.begin() + i * size, bytes.begin() + (i + 1) * size);
        if (f == YV12) {
            // The file is I420: the chroma planes swap places.
            const size_t y = static_cast<size_t>(w) * h, c = y / 4;
            // At 720 x 576, y is 414720 and c is 103680, so the two quarter-size planes behind the
            // luma are exchanged in place.
            std::swap_ranges(s.data.begin() + y, s.data.begin() + y + c, s.data.begin() + y + c);
        }
        // Multiplying before dividing keeps rounding errors from adding up: at 1001/30000 picture
        // 3 starts at 1001000, while three steps of the truncated 333666 would give 1000998. The
        // stop uses the same formula for i + 1, so it equals the next picture's start.
        s.start = i * 10000000LL * num / den;
        s.stop = (i + 1) * 10000000LL * num / den;
        s.sync = true;
        s.delayMs = delayMs;
        out.push_back(std::move(s));
    }
    if (static_cast<int>(out.size()) != count)
        Fail(file + ": short input");
    return out;
}

// The base block for the runs here: table rows edit a copy, the other tests use it as it is.
// frame_rate is in thousandths of a picture per second, so 25000 is 25. Fields not assigned keep
// what qorvInitM2vOptions gave them, which is why that call comes first.
m2vOptions DvdBlock()
{
    m2vOptions o;
    qorvInitM2vOptions(&o);
    o.codec = 2;
    o.profile = 3;
    o.bitrate = 6000000;
    o.vbr = 1;
    o.N = 15;
    o.M = 3;
    o.aspect = 3;
    o.frame_rate = 25000;
    o.ntsc = 0;
    o.width = 720;
    o.height = 576;
    o.resize = 0;
    return o;
}

// Owns references to graph, control and encoder. source, sink and preview are plain pointers that
// the destructor does not release; the tests use them while the graph still holds the filters.
struct Graph {
    IGraphBuilder* graph = nullptr;
    IMediaControl* control = nullptr;
    IBaseFilter* encoder = nullptr;
    kit::PushSource* source = nullptr;
    kit::CaptureSink* sink = nullptr;
    kit::CaptureSink* preview = nullptr;

    // Returns false as soon as a step it checks fails and leaves the cleaning up to the
    // destructor, which copes with members that are still null.
    bool Build(const kit::PushSourceConfig& sc, const m2vOptions& options, bool withPreview = false)
    {
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      reinterpret_cast<void**>(&graph));
        if (FAILED(hr))
            return false;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        if (FAILED(CoCreateInstance(CLSID_M2vEncoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    reinterpret_cast<void**>(&encoder))))
            return false;
        IM2vEncoderOptions2* o2 = nullptr;
        encoder->QueryInterface(IID_IM2vEncoderOptions2, reinterpret_cast<void**>(&o2));
        // SetOptions2 takes a non-const pointer, so it gets a copy. The block is in place before
        // any pin is connected.
        m2vOptions copy = options;
        o2->SetOptions2(&copy);
        o2->Release();
        source = kit::PushSource::Create(sc, &hr);
        kit::CaptureSinkConfig kc;
        kc.majortype = GUID_NULL;
        sink = kit::CaptureSink::Create(kc, &hr);
        graph->AddFilter(static_cast<IBaseFilter*>(source), L"Source");
        graph->AddFilter(encoder, L"Encoder");
        graph->AddFilter(static_cast<IBaseFilter*>(sink), L"Sink");
        IPin* so = enctest::PinAt(static_cast<IBaseFilter*>(source), 0);
        IPin* ei = enctest::PinAt(encoder, 0);
        IPin* eo = enctest::PinAt(encoder, 1);
        IPin* si = enctest::PinAt(static_cast<IBaseFilter*>(sink), 0);
        // ConnectDirect puts no converter between the pins, so the encoder itself has to accept
        // each input format. The output is connected only after the input has succeeded.
        bool ok = graph->ConnectDirect(so, ei, nullptr) == S_OK && graph->ConnectDirect(eo, si, nullptr) == S_OK;
        if (ok && withPreview) {
            kit::CaptureSinkConfig pc;
            pc.majortype = MEDIATYPE_Video;
            preview = kit::CaptureSink::Create(pc, &hr);
            graph->AddFilter(static_cast<IBaseFilter*>(preview), L"Preview");
            IPin* ep = enctest::PinAt(encoder, 2);
            IPin* pi = enctest::PinAt(static_cast<IBaseFilter*>(preview), 0);
            ok = graph->ConnectDirect(ep, pi, nullptr) == S_OK;
            ep->Release();
            pi->Release();
        }
        // PinAt handed out a reference for each pin; they are dropped whether or not the
        // connections were made.
        for (IPin* p : {so, ei, eo, si})
            p->Release();
        return ok;
    }

    // Stops the graph before letting go of anything, so that no streaming thread is still at work
    // in the filters. Tests that have already stopped it merely stop it a second time.
    ~Graph()
    {
        if (control) {
            control->Stop();
            control->Release();
        }
        if (encoder)
            encoder->Release();
        if (graph)
            graph->Release();
    }
};

// The stream and what the sink saw; frame is the encoder's frame time.
void Keep(const std::string& name, kit::CaptureSink* sink, REFERENCE_TIME frame)
{
    const auto samples = sink->Samples();
    std::string stream;
    size_t largest = 0;
    int unstamped = 0, badStamps = 0;
    for (const auto& s : samples) {
        stream.append(reinterpret_cast<const char*>(s.data.data()), s.data.size());
        largest = std::max(largest, s.data.size());
        // A sample without a time is counted apart and left out of the stamp check, as it has no
        // start to derive a frame number from.
        if (!s.hasTime) {
            ++unstamped;
            continue;
        }
        // Sample times are an input picture's, the media times its frame
        // numbers, and the sample a sync point.
        const LONGLONG k = (s.start + frame / 2) / frame;
        // k is the start rounded to the nearest frame. With a frame of 333667, a start of 1001000
        // gives (1001000 + 166833) / 333667 = 3, where plain division would give 2.
        if (!s.sync || !s.hasMediaTime || s.mediaStart != k || s.mediaStop < s.mediaStart || s.stop <= s.start)
            ++badStamps;
    }
    int eos = 0;
    for (const auto& e : sink->Events())
        eos += e.kind == kit::EventKind::EndOfStream;
    // Binary mode matters: text mode on Windows would put a carriage return before each 0x0A byte
    // of the stream.
    FILE* f = fopen((g_out + name + ".m2v").c_str(), "wb");
    if (f) {
        fwrite(stream.data(), 1, stream.size(), f);
        fclose(f);
    }
    f = fopen((g_out + name + ".txt").c_str(), "w");
    if (f) {
        fprintf(f, "samples %d\nlargest %d\nunstamped %d\nbad_stamps %d\neos %d\n", static_cast<int>(samples.size()),
                static_cast<int>(largest), unstamped, badStamps, eos);
        fclose(f);
    }
}

// One row of the table. options edits a block that already holds the DvdBlock settings, so a row's
// function sets only what differs.
struct Case {
    const char* name;
    const char* file;
    Format format;
    int w, h, count;
    LONGLONG num, den;  // seconds per input picture
    void (*options)(m2vOptions&);
};

void Dvd(m2vOptions&) {}
// The rows using this feed 720 x 576 and 640 x 480 pictures, so resize has to be on to reach 352 x
// 288.
void Vcd(m2vOptions& o)
{
    o.codec = 1;
    o.profile = 1;
    o.bitrate = 1150000;
    o.vbr = 0;
    o.aspect = 2;
    o.resize = 1;
    o.width = 352;
    o.height = 288;
}
// The input is 1920 x 1080 as well, so resize stays 0 from the base block.
void Hdtv(m2vOptions& o)
{
    o.profile = 14;
    o.bitrate = 20000000;
    o.width = 1920;
    o.height = 1080;
    o.prefilter = 1;
}
// Only the width changes here, from 720 to 704; the height stays 576.
void Studio422(m2vOptions& o)
{
    o.profile = 0;
    o.chroma422 = 1;
    o.bitrate = 15000000;
    o.resize = 1;
    o.width = 704;
    o.height = 576;
    o.prefilter = 1;
}
// Shared by the three frame rate cases, whose input already has this size.
void Sif(m2vOptions& o)
{
    o.profile = 0;
    o.bitrate = 2000000;
    o.width = 352;
    o.height = 288;
    o.aspect = 2;
}
// Faster input into a slower stream: 60 pictures at 1001/30000 s last 2.002 s, about 50 frames at
// 25 per second.
void SifTo25(m2vOptions& o)
{
    Sif(o);
    o.frame_rate = 25000;
    o.frame_rate_adjust = 1;
}
// Slower input into a faster stream: 50 pictures at 25 per second last 2 s, about 60 frames at
// 29.97.
void SifTo2997(m2vOptions& o)
{
    Sif(o);
    o.frame_rate = 29970;
    o.ntsc = 1;
    o.frame_rate_adjust = 2;
}
// Takes the same input and target rate as SifTo25 with the adjustment off, so the two results can
// be compared.
void SifNoAdjust(m2vOptions& o)
{
    Sif(o);
    o.frame_rate = 25000;
    o.frame_rate_adjust = 0;
}

// The name becomes the output file name, so it must be unique here and differ from the names the
// other tests pass to Keep. dvd_yv12 reads the I420 file because Pictures swaps the chroma planes.
const Case kCases[] = {
    {"dvd_yuy2", "pal.yuy2", YUY2, 720, 576, 250, 1, 25, Dvd},
    {"dvd_uyvy", "pal.uyvy", UYVY, 720, 576, 10, 1, 25, Dvd},
    {"dvd_i420", "pal.i420", I420, 720, 576, 10, 1, 25, Dvd},
    {"dvd_yv12", "pal.i420", YV12, 720, 576, 10, 1, 25, Dvd},
    {"dvd_rgb24", "pal.rgb24", RGB24, 720, 576, 10, 1, 25, Dvd},
    {"dvd_rgb32", "pal.rgb32", RGB32, 720, 576, 10, 1, 25, Dvd},
    {"vcd_crop", "pal.yuy2", YUY2, 720, 576, 10, 1, 25, Vcd},
    {"vcd_bilinear", "vga.rgb32", RGB32, 640, 480, 10, 1, 25, Vcd},
    {"hdtv_prefilter", "hd.yuy2", YUY2, 1920, 1080, 5, 1, 25, Hdtv},
    {"studio422_resized", "pal.yuy2", YUY2, 720, 576, 10, 1, 25, Studio422},
    {"ntsc_into_pal", "sif2997.i420", I420, 352, 288, 60, 1001, 30000, SifTo25},
    {"pal_into_ntsc", "sif25.i420", I420, 352, 288, 50, 1, 25, SifTo2997},
    {"no_adjust", "sif2997.i420", I420, 352, 288, 60, 1001, 30000, SifNoAdjust},
};

void RunCase(const Case& c)
{
    kit::PushSourceConfig sc;
    const REFERENCE_TIME inFrame = 10000000LL * c.num / c.den;
    sc.types = {VideoType(c.format, c.w, c.h, inFrame)};
    sc.bufferSize = c.w * c.h * Describe(c.format).bits / 8;
    sc.samples = Pictures(c.file, c.format, c.w, c.h, c.count, c.num, c.den);
    m2vOptions o = DvdBlock();
    c.options(o);
    Graph g;
    if (!g.Build(sc, o)) {
        Fail(std::string(c.name) + ": graph");
        return;
    }
    // A missing end of stream is reported, but the run is still stopped and kept, so the partial
    // output can be examined.
    if (FAILED(g.control->Run()) || !g.sink->WaitForEndOfStream(120000))
        Fail(std::string(c.name) + ": no end of stream");
    g.control->Stop();
    // 10000000000 / frame_rate is the frame time in 100 ns units: 400000 for 25000 and 333667 for
    // 29970.
    Keep(c.name, g.sink, 10000000000LL / o.frame_rate);
    printf("%s: %d samples\n", c.name, static_cast<int>(g.sink->Samples().size()));
}

void StopAndRunAgain()
{
    kit::PushSourceConfig sc;
    sc.types = {VideoType(YUY2, 720, 576, 400000)};
    sc.bufferSize = 720 * 576 * 2;
    sc.samples = Pictures("pal.yuy2", YUY2, 720, 576, 50, 1, 25, 40);
    Graph g;
    if (!g.Build(sc, DvdBlock())) {
        Fail("stop: graph");
        return;
    }
    // Stopped while the source, 40 ms a picture, still has most of its
    // pictures to give: once the first few have come out of the encoder.
    const DWORD begun = GetTickCount();
    g.control->Run();
    if (!g.sink->WaitForSamples(3, 60000))
        Fail("stop: no coded picture before the stop");
    const DWORD pace = (GetTickCount() - begun) / 3;
    const DWORD t0 = GetTickCount();
    g.control->Stop();
    const DWORD took = GetTickCount() - t0;
    // A stop that lets the source run out takes the 40 ms of each picture
    // left; one that drops them waits for the picture in hand. Measured
    // against this run's own pace, as the machine may be busy with others.
    const DWORD bound = std::max<DWORD>(1000, 10 * pace);
    if (took > bound)
        Fail("stop took " + std::to_string(took) + " ms, more than " + std::to_string(bound));
    Keep("stopped", g.sink, 400000);
    // Without this, second_run would also contain the samples of the stopped run.
    g.sink->ClearRecords();
    if (FAILED(g.control->Run()) || !g.sink->WaitForEndOfStream(60000))
        Fail("second run: no end of stream");
    g.control->Stop();
    Keep("second_run", g.sink, 400000);
}

// A source that pauses for longer than 15 s in mid-stream (a disc retrying
// a read): the encoder waits for it and codes every picture.
void GapInTheInput()
{
    kit::PushSourceConfig sc;
    sc.types = {VideoType(YUY2, 720, 576, 400000)};
    sc.bufferSize = 720 * 576 * 2;
    sc.samples = Pictures("pal.yuy2", YUY2, 720, 576, 10, 1, 25);
    // The sixth of ten pictures carries the delay, so there are pictures on both sides of the
    // pause. At least six must have been loaded.
    sc.samples[5].delayMs = 16000;
    Graph g;
    if (!g.Build(sc, DvdBlock())) {
        Fail("gap: graph");
        return;
    }
    if (FAILED(g.control->Run()) || !g.sink->WaitForEndOfStream(120000))
        Fail("gap: no end of stream");
    g.control->Stop();
    Keep("gap", g.sink, 400000);
}

// The preview pin gets every picture while the encoder skips; the held
// picture is written as a BMP file.
void PreviewAndSnap(const char* name, const char* file, Format format)
{
    kit::PushSourceConfig sc;
    sc.types = {VideoType(format, 720, 576, 400000)};
    sc.bufferSize = 720 * 576 * Describe(format).bits / 8;
    sc.samples = Pictures(file, format, 720, 576, 5, 1, 25);
    Graph g;
    if (!g.Build(sc, DvdBlock(), true)) {
        Fail(std::string(name) + ": graph with preview");
        return;
    }
    IPin* preview = enctest::PinAt(g.encoder, 2);
    CMediaType other = VideoType(format, 352, 288, 400000);
    // The pin is already connected at 720 x 576, and a type differing only in picture size must be
    // refused.
    if (preview->QueryAccept(&other) != S_FALSE)
        Fail(std::string(name) + ": preview takes another size");
    preview->Release();
    IEncoderSkip* skip = nullptr;
    IEncoderPreview* snap = nullptr;
    g.encoder->QueryInterface(IID_IEncoderSkip, reinterpret_cast<void**>(&skip));
    g.encoder->QueryInterface(IID_IEncoderPreview, reinterpret_cast<void**>(&snap));
    // Nothing has run yet, so there is no held picture and Snap must fail.
    if (snap->Snap((g_out + name + "_none.bmp").c_str()) != E_FAIL)
        Fail(std::string(name) + ": snap without a picture");
    // Set before Run so that skipping covers the first picture too.
    skip->SetSkip(TRUE);
    g.control->Run();
    if (!g.preview->WaitForSamples(5, 20000))
        Fail(std::string(name) + ": preview got " + std::to_string(g.preview->Samples().size()));
    // The preview has received all five pictures by now, and the graph is still running.
    if (snap->Snap((g_out + name + ".bmp").c_str()) != S_OK)
        Fail(std::string(name) + ": snap");
    // Tried after a successful snap, so the failure comes from the path and not from a missing
    // picture.
    if (snap->Snap("Z:\\no\\such\\folder\\snap.bmp") != E_FAIL)
        Fail(std::string(name) + ": snap to an unwritable path");
    skip->SetSkip(FALSE);
    g.control->Stop();
    skip->Release();
    snap->Release();
}

}  // namespace

int main()
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    g_in = mvxtest::fixturePath("mp2vencode_graph", "in\\");
    g_out = mvxtest::fixturePath("mp2vencode_graph", "out\\");
    // The result is ignored because the folder may already exist.
    CreateDirectoryA(g_out.c_str(), nullptr);
    for (const Case& c : kCases)
        RunCase(c);
    StopAndRunAgain();
    GapInTheInput();
    PreviewAndSnap("snap_yuy2", "pal.yuy2", YUY2);
    PreviewAndSnap("snap_rgb32", "pal.rgb32", RGB32);
    CoUninitialize();
    printf("%d failures\n", g_failures);
    return g_failures ? 1 : 0;
}
