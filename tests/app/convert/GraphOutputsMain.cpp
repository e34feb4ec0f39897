// Writes the multiplex graph's outputs of one program stream, in DVD and
// in generic MPEG-2 mode, and a title's video requantised at 1.25, for the
// host check (ffprobe, ffmpeg, dvdauthor).
#include "CRequantDVD.h"
#include "OfflineMuxGraphs.h"
#include "GraphTestSupport.h"

#include <cstdio>

int main()
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int failures = 0;
    const struct {
        int mode;
        const char* name;
    } outputs[] = {{MUX_MODE_DVD, "remux_dvd.mpg"}, {MUX_MODE_MPEG2, "remux_mpeg2.mpg"}};
    for (const auto& o : outputs) {
        const std::string target = graphtest::out(o.name);
        DeleteFileA(target.c_str());
        DirectShow::nFilterGraph graph;
        const int result = RemuxFile(graph, o.mode, graphtest::in("plain.vob").c_str(), target.c_str());
        const long end = result == 1 ? graphtest::WaitForEnd(graph.GetGraphUnknown(), 120000) : 0;
        graph.Stop();
        std::printf("%s: result %d, end event 0x%lx\n", o.name, result, end);
        if (result != 1 || end != EC_COMPLETE)
            ++failures;
    }
    ResetRequantEvents();
    // The title through the splitter, and its bare video as the DVD shrink
    // hands it over, through the push source.
    const char* const titles[][2] = {{"title.mpg", "title_125.m2v"}, {"title.m2v", "title_m2v_125.m2v"}};
    for (const auto& t : titles) {
        const std::string shrunk = graphtest::out(t[1]);
        DeleteFileA(shrunk.c_str());
        const int requant = RequantFile(graphtest::in(t[0]).c_str(), shrunk.c_str(), 1.25);
        std::printf("%s: result %d\n", t[1], requant);
        if (requant != 0)
            ++failures;
    }
    CoUninitialize();
    return failures;
}
