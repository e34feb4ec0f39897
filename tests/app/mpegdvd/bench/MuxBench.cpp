// Multiplexer benchmark: multiplexes the given elementary streams into a
// DVD VOB a few times and prints the best throughput. Run through
// bench/mux_bench.sh, which makes the streams and times mplex beside it.
//   mpegdvd_mux_bench OUT.vob VIDEO.m2v AUDIO.mp2 [AUDIO.ac3] [--runs N]
#include "DvdMuxer.h"
#include "FileStream.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: mpegdvd_mux_bench OUT.vob VIDEO.m2v AUDIO.mp2 [AUDIO.ac3] [--runs N]\n");
        return 2;
    }
    int runs = 3;
    qorv::MuxConfig config;
    config.output = argv[1];
    static const int kTypes[] = {qorv::MUX_VIDEO, qorv::MUX_MPEG_AUDIO, qorv::MUX_AC3};
    int next = 0;
    long long inputBytes = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
            continue;
        }
        if (next >= 3)
            break;
        config.inputs.emplace_back(kTypes[next++], argv[i], 20145);
        qorv::FileStream f(argv[i]);
        if (!f.isOpen()) {
            std::fprintf(stderr, "cannot open %s\n", argv[i]);
            return 1;
        }
        inputBytes += f.size();
    }
    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    double best = 1e30;
    int packs = 0;
    for (int r = 0; r < (runs < 1 ? 1 : runs); ++r) {
        QueryPerformanceCounter(&t0);
        qorv::DvdMuxer mux;
        if (mux.setup(config) != 0)
            return 1;
        packs = mux.run();
        QueryPerformanceCounter(&t1);
        if (mux.failed())
            return 1;
        const double s = double(t1.QuadPart - t0.QuadPart) / double(freq.QuadPart);
        if (s < best)
            best = s;
    }
    const double mb = double(inputBytes) / 1e6;
    std::printf("mpegdvd DvdMuxer: %.1f MB of elementary streams -> %d packs (%.1f MB) in %.3f s: %.1f MB/s\n", mb,
                packs, packs * 2048.0 / 1e6, best, mb / best);
    return 0;
}
