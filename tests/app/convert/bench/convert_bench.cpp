// Benchmark (not a test) of the multiplexer front end and the demultiplexer
// on large streams: prints the seconds each run took and its rate in MB/s
// of input; bench_mux.sh sets the peers beside them.
//   convert_bench.exe mux OUT.mpg VIDEO AUDIO
//   convert_bench.exe demux IN.mpg VIDEO_OUT AUDIO_OUT
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "MpegDemux.h"
#include "MplexFrontEnd.h"

namespace {

double seconds()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / f.QuadPart;
}

double megabytes(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &a))
        return 0;
    return ((static_cast<double>(a.nFileSizeHigh) * 4294967296.0) + a.nFileSizeLow) / 1e6;
}

void quietBox(const char* message)
{
    std::fprintf(stderr, "mux error: %s\n", message);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: convert_bench mux|demux A B C\n");
        return 2;
    }
    SetMuxErrorBox(quietBox);
    double start = seconds(), mb;
    int rc;
    if (std::strcmp(argv[1], "mux") == 0) {
        std::vector<std::string> names;
        rc = mplexFilesEx(argv[2], argv[3], argv[4], 8, 1260000, 0, nullptr, {}, &names);
        mb = megabytes(argv[3]) + megabytes(argv[4]);
    } else {
        DemuxTrack t[2] = {{4, 0xE0, -1, argv[3], &t[1], 0}, {4, 0xC0, -1, argv[4], nullptr, 0}};
        rc = mpegdemuxtracks(argv[2], t, nullptr);
        mb = megabytes(argv[2]);
    }
    double s = seconds() - start;
    std::printf("%s: %.1f MB in %.3f s: %.1f MB/s (result %d)\n", argv[1], mb, s, mb / s, rc);
    return rc;
}
