// Multiplexing speed of psmuxer in Wine's graph: two kit sources feed a
// DVD-rate elementary-stream pair (from $MVX_FIXTURE_DIR/psmuxer) to the
// registered filter, a sink collects the program stream. Prints MB/s of
// elementary-stream input, best of the runs.
//   psmuxer_bench_graph.exe VIDEO AUDIO [RUNS]
#include "MuxGraph.h"
#include "MuxTestStreams.h"

#include <MPEGMux.h>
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
    // Declared ahead of the loop so that COM outlives the graph of each run.
    MuxComScope com;
    const std::vector<BYTE> video = LoadPsFixture(argv[1]), audio = LoadPsFixture(argv[2]);
    const double mb = double(video.size() + audio.size()) / 1e6;
    {
        // The engine alone, for comparison: what the graph adds is the rest.
        struct CountingSink : IEventSink {
            // Only counts, so that the engine's time holds no copying of output into a growing
            // vector.
            size_t bytes = 0;
            void Notify(int type, const void*, long length) override
            {
                if (type == 1)
                    bytes += size_t(length);
            }
        } sink;
        VectorSource v(video, {4096}), a(audio, {4096});
        const MuxStreamDesc streams[2] = {{&v, kMuxVideo, 0xE0, 0}, {&a, kMuxMpegAudio, 0xC0, 0}};
        IMPEGMux* mux = nullptr;
        // This clock also covers creating, configuring and deleting the engine, whereas the
        // graph's clock below starts after Build and stops when the run completes.
        const auto start = std::chrono::steady_clock::now();
        if (CreateStandardMux(streams, 2, &sink, kMuxDvd, 0, 10080000, 0, 1, 1, &mux) == 0) {
            mux->Start();
            // A 3 from Configure means there is nothing to multiplex; from Multiplex it ends the
            // loop.
            if (mux->Configure() != 3)
                while (mux->Multiplex() != 3) {
                }
            delete mux;
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("psmuxer (engine): %.1f MB of elementary streams -> %.1f MB in %.3f s: %.1f MB/s\n", mb,
                    double(sink.bytes) / 1e6, s, mb / s);
    }
    double best = 1e30;
    size_t out = 0;
    for (int r = 0; r < runs; ++r) {
        MuxGraph g;
        if (FAILED(g.Build({argv[1], MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO},
                           {argv[2], MEDIATYPE_Audio, MEDIASUBTYPE_MPEG2_AUDIO}))) {
            std::fprintf(stderr, "cannot build the graph\n");
            return 1;
        }
        // The same standard and rate as the engine pass above, set between Build and Run, so that
        // the two printed speeds compare like with like.
        g.Mux()->put_Standard(kMuxDvd);
        g.Mux()->put_Bitrate(10080000);
        const auto start = std::chrono::steady_clock::now();
        long code = 0;
        // Ten minutes instead of the default one, as a large input may take longer than that.
        if (FAILED(g.Run()) || g.WaitForCompletion(&code, 600000) != S_OK) {
            std::fprintf(stderr, "the run did not complete\n");
            return 1;
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g.Stop();
        // Read after the clock has stopped, so copying the output is not timed. The size printed
        // is that of the last run, the time that of the fastest.
        out = g.Output().size();
        if (s < best)
            best = s;
    }
    std::printf("psmuxer (graph):  %.1f MB of elementary streams -> %.1f MB in %.3f s: %.1f MB/s\n", mb,
                double(out) / 1e6, best, mb / best);
    return 0;
}
