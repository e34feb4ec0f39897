// Runs frames through the registered resizer in Wine's graph (kit source ->
// sizefast -> kit sink), one graph per case, for the host-side comparison
// with ffmpeg's scale.
//   sizefast_frames.exe LIST
// Each line of LIST: FORMAT IN_W IN_H OUT_W OUT_H MODE INTERPOLATION IN OUT
// with FORMAT one of I420, I420TD (typed top-down), YV12, YUY2, RGB24. Planar
// and YUY2 inputs come out as I420, RGB24 as RGB24. The files hold packed
// rows (ffmpeg's rawvideo); RGB24 samples hold DIB rows, padded to 4 bytes.
// The output sample's picture is written to OUT.
//   sizefast_frames.exe --bench FRAMES IN.yuv
// Frames per second of the graph scaling a 720 x 576 I420 frame, FRAMES
// times, to 352 x 288 and to 720 x 480 (linear interpolation, no clock).
#include <DShowBase.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <dshow_subtypes.h>
#include <resize_interfaces.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FastResizerFilter.h"
#include "FilterChain.h"
#include "VideoInfoType.h"

namespace {

struct Format {
    const char* name;
    const GUID* subtype;
    WORD bits;
    DWORD compression;
    // Gives the type a negative height; the bytes of the frame stay in the same order.
    bool topDown;
};

// I420 must stay the first entry: RunCase sizes planar output by kFormats[0], and Bench takes its
// frame size and compression from it.
const Format kFormats[] = {
    {"I420", &MEDIASUBTYPE_I420, 12, MAKEFOURCC('I', '4', '2', '0'), false},
    {"I420TD", &MEDIASUBTYPE_I420, 12, MAKEFOURCC('I', '4', '2', '0'), true},
    {"YV12", &MEDIASUBTYPE_YV12, 12, MAKEFOURCC('Y', 'V', '1', '2'), false},
    {"YUY2", &MEDIASUBTYPE_YUY2, 16, MAKEFOURCC('Y', 'U', 'Y', '2'), false},
    {"RGB24", &MEDIASUBTYPE_RGB24, 24, BI_RGB, false},
};

bool IsRgb(const Format& f)
{
    return *f.subtype == MEDIASUBTYPE_RGB24;
}
long FrameBytes(const Format& f, int w, int h)
{
    // Size of a frame with packed rows, as in the files: 720 x 576 at 12 bits is 622080 bytes.
    return static_cast<long>(w) * h * f.bits / 8;
}
long DibPitch(int w)
{
    // Rounds the row's bits up to whole 32-bit words: 426 pixels are 10224 bits, 320 words, 1280
    // bytes instead of the packed 1278.
    return (w * 24 + 31) / 32 * 4;
}
long SampleBytes(const Format& f, int w, int h)
{
    // Size of a frame inside a sample. It differs from FrameBytes only for RGB24 widths whose rows
    // need padding.
    return IsRgb(f) ? DibPitch(w) * h : FrameBytes(f, w, h);
}

// Packed rows of w RGB24 pixels to DIB rows of pitch bytes, or back.
std::vector<BYTE> Repitch(const BYTE* from, long fromPitch, long toPitch, int w, int h)
{
    // Zero-filled, so padding added to a row is 0. Both pitches must be at least 3 * w, as that
    // many bytes are copied per row.
    std::vector<BYTE> to(static_cast<size_t>(toPitch) * h);
    for (int r = 0; r < h; ++r)
        memcpy(&to[static_cast<size_t>(r) * toPitch], from + static_cast<size_t>(r) * fromPitch,
               static_cast<size_t>(w) * 3);
    return to;
}

// 0 on success; a message on stderr otherwise.
int RunCase(const Format& f, int iw, int ih, int ow, int oh, long mode, int interpolation, const char* inPath,
            const char* outPath)
{
    std::ifstream in(inPath, std::ios::binary);
    std::vector<BYTE> frame((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened gives an empty frame and ends here too, reported as 0 bytes.
    // The size must match exactly, since the rows are later read by the sizes in LIST.
    if (static_cast<long>(frame.size()) != FrameBytes(f, iw, ih)) {
        fprintf(stderr, "%s: %u bytes, a %s frame of %dx%d has %ld\n", inPath, static_cast<unsigned>(frame.size()),
                f.name, iw, ih, FrameBytes(f, iw, ih));
        return 1;
    }
    const bool rgb = IsRgb(f);
    const long inBytes = SampleBytes(f, iw, ih);
    kit::PushSourceConfig sc;
    // Only the type carries the negative height; the byte counts are computed from the positive
    // ih.
    CMediaType mt = VideoInfoType(*f.subtype, iw, f.topDown ? -ih : ih, f.bits, f.compression);
    reinterpret_cast<VIDEOINFOHEADER*>(mt.Format())->bmiHeader.biSizeImage = inBytes;
    mt.SetSampleSize(inBytes);
    sc.types = {mt};
    sc.bufferSize = inBytes;
    kit::SampleScript sample;
    sample.data = rgb ? Repitch(frame.data(), iw * 3, DibPitch(iw), iw, ih) : frame;
    // In units of 100 ns this is 40 ms, one frame at 25 frames per second.
    sample.stop = 400000;
    sample.sync = true;
    sc.samples = {sample};
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Video;
    // The sink takes a single subtype, so a planar or YUY2 case connects only if the resizer
    // offers I420.
    kc.subtypes = {rgb ? MEDIASUBTYPE_RGB24 : MEDIASUBTYPE_I420};

    FilterChain chain;
    if (chain.Build(sc, kc, CLSID_FastResizer) != S_OK) {
        fprintf(stderr, "no graph (is sizefast registered?)\n");
        return 1;
    }
    IResize* resize = nullptr;
    IResizer2* resizer2 = nullptr;
    chain.filter->QueryInterface(IID_IResize, reinterpret_cast<void**>(&resize));
    chain.filter->QueryInterface(IID_IResizer2, reinterpret_cast<void**>(&resizer2));
    // Stays 1 through each failing branch below and becomes 0 only once the whole picture is
    // written.
    int rc = 1;
    if (resize && resizer2) {
        // Size, crop and interpolation are set before the pins connect, so the output type is
        // agreed at ow x oh from the start.
        resize->put_Size(ow, oh, mode);
        resizer2->SetPalSifCrop(FALSE);
        if (resizer2->SetInterpolation(interpolation) != S_OK)
            fprintf(stderr, "interpolation %d refused\n", interpolation);
        else if (chain.graph->ConnectDirect(chain.sourceOut, chain.filterIn, nullptr) != S_OK ||
                 chain.graph->Connect(chain.filterOut, chain.sinkIn) != S_OK)
            fprintf(stderr, "%s %dx%d -> %dx%d does not connect\n", f.name, iw, ih, ow, oh);
        else if (!chain.RunFor(1) || chain.sink->Samples().empty())
            fprintf(stderr, "no frame reached the sink\n");
        else {
            // This vector must stay in scope while delivered, a reference into its first sample,
            // is used.
            const std::vector<kit::CapturedSample> samples = chain.sink->Samples();
            const std::vector<BYTE>& delivered = samples[0].data;
            // Bytes written to OUT, with packed rows: 6 / 2 = 3 per RGB24 pixel, 3 / 2 per I420
            // pixel.
            const size_t want = static_cast<size_t>(ow) * oh * (rgb ? 6 : 3) / 2;
            // Bytes the sample must hold, with padded RGB24 rows: 426 x 240 needs 1280 * 240 =
            // 307200, though only 306720 are written. Other inputs are measured as I420, because a
            // 16-bit YUY2 input leaves as 12-bit planar.
            const size_t sampleWant = static_cast<size_t>(SampleBytes(rgb ? f : kFormats[0], ow, oh));
            FILE* o = fopen(outPath, "wb");
            // Checked before the rows are repacked or written, as both read that many bytes from
            // the sample. A longer sample is accepted and its tail ignored.
            if (delivered.size() < sampleWant || !o) {
                fprintf(stderr, "%s: %u bytes delivered, %u expected\n", outPath,
                        static_cast<unsigned>(delivered.size()), static_cast<unsigned>(sampleWant));
            } else {
                const std::vector<BYTE> out = rgb ? Repitch(delivered.data(), DibPitch(ow), ow * 3, ow, oh) : delivered;
                if (fwrite(out.data(), 1, want, o) == want)
                    rc = 0;
            }
            if (o)
                fclose(o);
        }
    }
    // These are references of this function's own; the chain drops the others in its destructor,
    // after this return.
    if (resize)
        resize->Release();
    if (resizer2)
        resizer2->Release();
    return rc;
}

// Only the difference of two calls has a meaning, as the counter's zero point is arbitrary.
double Seconds()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

int Bench(int frames, const char* inPath)
{
    const int iw = 720, ih = 576;
    const long bytes = FrameBytes(kFormats[0], iw, ih);
    std::ifstream in(inPath, std::ios::binary);
    std::vector<BYTE> frame(static_cast<size_t>(bytes));
    // Reads the first frame only, so a longer file will do here, unlike in RunCase.
    if (!in.read(reinterpret_cast<char*>(frame.data()), bytes)) {
        fprintf(stderr, "%s: no 720x576 I420 frame\n", inPath);
        return 1;
    }
    const int sizes[][2] = {{352, 288}, {720, 480}};
    for (const auto& size : sizes) {
        kit::PushSourceConfig sc;
        CMediaType mt = VideoInfoType(MEDIASUBTYPE_I420, iw, ih, 12, kFormats[0].compression);
        reinterpret_cast<VIDEOINFOHEADER*>(mt.Format())->bmiHeader.biSizeImage = bytes;
        mt.SetSampleSize(bytes);
        sc.types = {mt};
        sc.bufferSize = bytes;
        // The whole run is scripted in advance, with a copy of the frame in each sample, so no
        // file access falls into the timed part. Memory grows with the count: 500 frames take
        // about 311 MB.
        sc.samples.resize(static_cast<size_t>(frames));
        for (int n = 0; n < frames; ++n) {
            sc.samples[n].data = frame;
            // The LL suffix makes the product 64 bits wide; in 32 bits it would overflow from
            // frame 5369 on.
            sc.samples[n].start = n * 400000LL;
            sc.samples[n].stop = (n + 1) * 400000LL;
            sc.samples[n].sync = true;
        }
        kit::CaptureSinkConfig kc;
        kc.majortype = MEDIATYPE_Video;
        kc.subtypes = {MEDIASUBTYPE_I420};
        // Declared inside the loop, so each size gets a new graph and the previous one is released
        // first.
        FilterChain chain;
        IResize* resize = nullptr;
        if (chain.Build(sc, kc, CLSID_FastResizer) != S_OK ||
            chain.filter->QueryInterface(IID_IResize, reinterpret_cast<void**>(&resize)) != S_OK) {
            fprintf(stderr, "no graph (is sizefast registered?)\n");
            return 1;
        }
        resize->put_Size(size[0], size[1], 0);
        resize->Release();
        IMediaFilter* mf = nullptr;
        chain.graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&mf));
        // Without a clock the graph has no reference time to hold samples to; with one, stamps 40
        // ms apart could pace the run at 25 frames per second. It is set before the graph runs.
        mf->SetSyncSource(nullptr);  // as fast as it goes
        mf->Release();
        if (chain.graph->ConnectDirect(chain.sourceOut, chain.filterIn, nullptr) != S_OK ||
            chain.graph->Connect(chain.filterOut, chain.sinkIn) != S_OK) {
            fprintf(stderr, "the graph does not connect\n");
            return 1;
        }
        // Connecting is left out of the time, but starting and stopping the graph are in it, since
        // RunFor does both. With few frames they weigh more.
        const double start = Seconds();
        if (!chain.RunFor(frames)) {
            fprintf(stderr, "not every frame reached the sink\n");
            return 1;
        }
        const double s = Seconds() - start;
        printf("sizefast graph 720x576 -> %dx%d: %d frames in %.3f s = %.1f frames/s\n", size[0], size[1], frames, s,
               frames / s);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && strcmp(argv[1], "--bench") == 0) {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // Bench releases its graphs before it returns, so no COM object of the chain is left when
        // CoUninitialize runs. RunCase does the same for the list.
        const int rc = Bench(atoi(argv[2]), argv[3]);
        CoUninitialize();
        return rc;
    }
    if (argc != 2) {
        fprintf(stderr, "usage: sizefast_frames.exe LIST\n");
        return 2;
    }
    std::ifstream list(argv[1]);
    if (!list) {
        fprintf(stderr, "%s: cannot open\n", argv[1]);
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int failures = 0;
    std::string name, in, out;
    int iw, ih, ow, oh, interpolation;
    long mode;
    // Fields are split at white space, so a path cannot contain blanks, and reading ends at the
    // first field that does not parse.
    while (list >> name >> iw >> ih >> ow >> oh >> mode >> interpolation >> in >> out) {
        const Format* f = nullptr;
        for (const Format& k : kFormats)
            if (name == k.name)
                f = &k;
        // An unknown name or a failed case is counted and the list goes on, so one run reports
        // them together.
        if (!f) {
            fprintf(stderr, "%s: unknown format\n", name.c_str());
            ++failures;
            continue;
        }
        if (RunCase(*f, iw, ih, ow, oh, mode, interpolation, in.c_str(), out.c_str()) != 0) {
            fprintf(stderr, "case failed: %s %d %d %d %d %ld %d\n", name.c_str(), iw, ih, ow, oh, mode, interpolation);
            ++failures;
        }
    }
    CoUninitialize();
    // 1 means that at least one case failed; 2 is kept for a wrong command line or a list that
    // does not open.
    return failures ? 1 : 0;
}
