// Multiplexing speed of psmuxer in Wine's graph: two kit sources feed a
// DVD-rate elementary-stream pair (from $MVX_FIXTURE_DIR/psmuxer) to the
// registered filter, a sink collects the program stream. Prints MB/s of
// elementary-stream input, best of the runs.
//   psmuxer_bench_graph.exe VIDEO AUDIO [RUNS]
#include "MuxGraph.h"
#include "MuxTestStreams.h"

#include <MuxInterfaces.h>

#include <dshow_subtypes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: psmuxer_bench_graph VIDEO AUDIO [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    MuxComScope com;
    const double mb = double(LoadPsFixture(argv[1]).size() + LoadPsFixture(argv[2]).size()) / 1e6;
    double best = 1e30;
    size_t out = 0;
    for (int r = 0; r < runs; ++r) {
        MuxGraph g;
        if (FAILED(g.Build({argv[1], MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO},
                           {argv[2], MEDIATYPE_Audio, MEDIASUBTYPE_MPEG2_AUDIO}))) {
            std::fprintf(stderr, "cannot build the graph\n");
            return 1;
        }
        g.Mux()->put_Standard(kMuxDvd);
        g.Mux()->put_Bitrate(10080000);
        const auto start = std::chrono::steady_clock::now();
        long code = 0;
        if (FAILED(g.Run()) || g.WaitForCompletion(&code, 600000) != S_OK) {
            std::fprintf(stderr, "the run did not complete\n");
            return 1;
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g.Stop();
        out = g.Output().size();
        if (s < best)
            best = s;
    }
    std::printf("psmuxer (graph):  %.1f MB of elementary streams -> %.1f MB in %.3f s: %.1f MB/s\n", mb,
                double(out) / 1e6, best, mb / best);
    return 0;
}
