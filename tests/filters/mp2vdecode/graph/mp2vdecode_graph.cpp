// Decodes an MPEG program stream through Wine's graph: File Source ->
// MPEG splitter -> MPEG-2 decoder -> a raw sink without a clock. Writes
// the frames (as the output layout holds them) and, optionally, each
// frame's start and stop time, and prints frames per second.
//
//   mp2vdecode_graph.exe INPUT OUT.yuv [--subtype S] [--times FILE] [--threads N] [--deinterlace M]
//                        [--roi LEFT,TOP,RIGHT,BOTTOM,BORDER] [--subpicture]
//
// --subpicture enables the stream's first sub-picture stream on the
// splitter and connects its "Subtitle" pin to the decoder's "SubPicture"
// pin, so that the sub-pictures are blended in.
// OUT "-" writes no frames. S is YV12 (default), I420, IYUV, YUY2, RGB32,
// ARGB32, RGB24 or RGB565.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "DecoderGraph.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr,
                "usage: %s INPUT OUT.yuv [--subtype S] [--times FILE] [--threads N] [--deinterlace M] [--subpicture]\n",
                argv[0]);
        return 2;
    }
    DecoderGraphOptions options;
    const char* timesPath = nullptr;
    for (int i = 3; i < argc; i += 2) {
        if (!strcmp(argv[i], "--subpicture")) {
            options.subpicture = true;
            --i;  // no value
            continue;
        }
        if (i + 1 >= argc) {
            fprintf(stderr, "%s needs a value\n", argv[i]);
            return 2;
        }
        if (!strcmp(argv[i], "--subtype")) {
            options.subtype = SubtypeByName(argv[i + 1]);
            if (options.subtype == GUID_NULL) {
                fprintf(stderr, "unknown subtype %s\n", argv[i + 1]);
                return 2;
            }
        } else if (!strcmp(argv[i], "--times")) {
            timesPath = argv[i + 1];
        } else if (!strcmp(argv[i], "--threads")) {
            options.threads = atoi(argv[i + 1]);
        } else if (!strcmp(argv[i], "--roi")) {
            int32_t* r = options.roiRect;
            if (sscanf(argv[i + 1], "%d,%d,%d,%d,%d", &r[0], &r[1], &r[2], &r[3], &r[4]) != 5) {
                fprintf(stderr, "--roi needs LEFT,TOP,RIGHT,BOTTOM,BORDER\n");
                return 2;
            }
            options.roi = true;
        } else if (!strcmp(argv[i], "--deinterlace")) {
            options.deinterlace = atoi(argv[i + 1]);
        } else {
            fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    FILE* out = strcmp(argv[2], "-") ? fopen(argv[2], "wb") : nullptr;
    if (strcmp(argv[2], "-") && !out) {
        fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    FILE* times = timesPath ? fopen(timesPath, "w") : nullptr;
    if (timesPath && !times) {
        fprintf(stderr, "cannot write %s\n", timesPath);
        return 1;
    }
    bool writeFailed = false;
    options.sink.onSample = [&](const BYTE* data, long length, REFERENCE_TIME start, REFERENCE_TIME stop, bool timed) {
        if (out && length > 0 && fwrite(data, 1, (size_t)length, out) != (size_t)length)
            writeFailed = true;
        if (times) {
            if (timed)
                fprintf(times, "%s %s\n", std::to_string(start).c_str(), std::to_string(stop).c_str());
            else
                fprintf(times, "none\n");
        }
    };

    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int status = 0;
    {
        DecoderGraph graph;
        HRESULT hr = graph.Open(argv[1], options);
        if (FAILED(hr)) {
            fprintf(stderr, "cannot build the graph on %s (0x%08lx)\n", argv[1], hr);
            status = 1;
        } else {
            LARGE_INTEGER f, a, b;
            QueryPerformanceFrequency(&f);
            QueryPerformanceCounter(&a);
            hr = graph.Run(600000);
            QueryPerformanceCounter(&b);
            const double seconds = (double)(b.QuadPart - a.QuadPart) / (double)f.QuadPart;
            const long frames = graph.Sink()->Samples();
            if (FAILED(hr)) {
                fprintf(stderr, "decoding %s failed (0x%08lx) after %ld frames\n", argv[1], hr, frames);
                status = 1;
            }
            printf("frames %ld, %.3f s, %.1f fps\n", frames, seconds, seconds > 0 ? frames / seconds : 0.0);
        }
    }
    CoUninitialize();
    if (out && fclose(out) != 0)
        writeFailed = true;
    if (times)
        fclose(times);
    if (writeFailed) {
        fprintf(stderr, "writing %s failed\n", argv[2]);
        status = 1;
    }
    return status;
}
