// Multiplexing speed through the graph: an H.264 stream (with its .idx
// beside it) and an ADTS AAC stream into an MP4 file, as the program's
// MP4 output runs it (AV sync on: the stream ahead sleeps in 50 ms steps,
// which sources faster than real time feel most) and with AV sync off.
// Prints bytes, seconds and MB/s of each.
//
//   bench_isomuxer_graph.exe v.h264 a.aac out.mp4
#include "IsoMuxGraph.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s VIDEO.h264 AUDIO.aac OUT.mp4\n", argv[0]);
        return 2;
    }
    IsoComScope com;
    const kit::PushSourceConfig video = LoadStream(argv[1], StreamCodec::H264);
    const kit::PushSourceConfig audio = LoadStream(argv[2], StreamCodec::Aac);
    double bytes = 0;
    for (const auto* c : {&video, &audio})
        for (const auto& s : c->samples)
            bytes += double(s.data.size());
    for (int sync : {1, 0}) {
        LARGE_INTEGER f, t0, t1;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&t0);
        const MuxRun r = MuxFiles(argv[3], MP4_FORMAT_MP4, &video, &audio, sync);
        QueryPerformanceCounter(&t1);
        if (r.endCode != EC_COMPLETE) {
            std::fprintf(stderr, "multiplexing failed (pause 0x%08lx, end %ld)\n", r.pause, r.endCode);
            return 1;
        }
        const double seconds = double(t1.QuadPart - t0.QuadPart) / double(f.QuadPart);
        std::printf("isomuxer, AV sync %s  %.1f MB in %.3f s: %.1f MB/s\n", sync ? "on " : "off", bytes / 1e6, seconds,
                    bytes / 1e6 / seconds);
    }
    return 0;
}
