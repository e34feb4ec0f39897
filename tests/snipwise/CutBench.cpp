// Lossless cut throughput (not a test):
//   snipwise_cut_bench.exe <program stream> <start ms> <end ms> <output>
// Cuts one interval through the cut editor and prints the time taken and
// the rate over the bytes written. bench_cut.sh runs it next to cp and
// ffmpeg -c copy.
#include "snipwise/MpegEditor.h"
#include "snipwise/TimeCode.h"

#include <stdio.h>
#include <stdlib.h>

#include <windows.h>

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: snipwise_cut_bench <program stream> <start ms> <end ms> <output>\n");
        return 2;
    }
    LARGE_INTEGER t0, t1, t2, f;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    VexaEdit editor;
    if (editor.addSource(argv[1]) != 0 || editor.addDestination(argv[4]) != 0) {
        fprintf(stderr, "cannot open %s or %s\n", argv[1], argv[4]);
        return 1;
    }
    const int pictures = editor.analyseSource(0);
    QueryPerformanceCounter(&t1);
    qorv::TimeCode start, end;
    start.setMS((unsigned)atoi(argv[2]));
    start.calculateFromMS(editor.frameRate());
    end.setMS((unsigned)atoi(argv[3]));
    end.calculateFromMS(editor.frameRate());
    editor.addInterval(0, &start, &end, 0);
    const int result = editor.generateDestination(nullptr, 0);
    QueryPerformanceCounter(&t2);
    const double analyse = (double)(t1.QuadPart - t0.QuadPart) / f.QuadPart;
    const double cut = (double)(t2.QuadPart - t1.QuadPart) / f.QuadPart;
    WIN32_FILE_ATTRIBUTE_DATA data;
    double mb = 0;
    editor.deleteDestinations();
    if (GetFileAttributesExA(argv[4], GetFileExInfoStandard, &data))
        mb = ((double)data.nFileSizeHigh * 4294967296.0 + data.nFileSizeLow) / 1048576.0;
    printf("snipwise cut: %d pictures analysed in %.3f s; %.1f MB written in %.3f s = %.1f MB/s (result %d)\n",
           pictures, analyse, mb, cut, cut > 0 ? mb / cut : 0.0, result);
    return result == 0 ? 0 : 1;
}
