// Demultiplexing speed of the multiplex tool's demultiplex graph: the
// source section with mpgsplitter, two stream file writers, from Run to
// the end of the graph.
//   convert_bench_demux_graph.exe <source> <video out> <audio out>
// Prints the source's megabytes per second.
#include "OfflineMuxGraphs.h"

#include "GraphWait.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOURCE VIDEO AUDIO\n", argv[0]);
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExA(argv[1], GetFileExInfoStandard, &info)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const double mb = ((static_cast<double>(info.nFileSizeHigh) * 4294967296.0) + info.nFileSizeLow) / 1048576.0;
    SetMuxBoxFunction([](const char* text) { std::fprintf(stderr, "box: %s\n", text); });
    int rc = 1;
    {
        DirectShow::nFilterGraph graph;
        LARGE_INTEGER frequency, start, end;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        long code = 0;
        if (BuildDemuxGraph(graph, argv[2], argv[3], argv[1]) &&
            SUCCEEDED(kit::WaitForGraphEnd(graph.GetGraphUnknown(), &code, 3600 * 1000)) && code == EC_COMPLETE) {
            QueryPerformanceCounter(&end);
            const double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
            std::printf("demultiplex graph: %d MB in %.2f s = %.1f MB/s\n", static_cast<int>(mb), seconds,
                        mb / seconds);
            rc = 0;
        } else {
            std::fprintf(stderr, "the demultiplex graph did not finish (event 0x%lx)\n", code);
        }
        graph.Stop();
    }
    CoUninitialize();
    return rc;
}
