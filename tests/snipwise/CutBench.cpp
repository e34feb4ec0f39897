// Lossless cut throughput (not a test):
//   snipwise_cut_bench.exe <program stream> <start ms> <end ms> <output>
// Cuts one interval through Snipwise.dll's C interface, bound by its import
// library as the program binds it, and prints the time taken and the rate
// over the bytes written. bench_cut.sh runs it next to cp and ffmpeg -c copy
// and times the whole process as well, so the DLL's loading is counted.
#include "snipwise/Snipwise.h"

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
    void* cutter = SW_createSnipwiseCutter();
    const int source = cutter ? SW_addSource(cutter, argv[1]) : -1;
    const int destination = cutter ? SW_addDestination(cutter, argv[4]) : -1;
    if (source < 0 || destination < 0) {
        fprintf(stderr, "cannot open %s or %s\n", argv[1], argv[4]);
        if (cutter)
            SW_destroySnipwiseCutter(cutter);
        return 1;
    }
    const int pictures = SW_analyseSource(cutter, source);
    QueryPerformanceCounter(&t1);
    SW_addInterval(cutter, source, atoi(argv[2]), atoi(argv[3]), destination);
    const int result = SW_generateDestination(cutter, nullptr, 0);
    QueryPerformanceCounter(&t2);
    SW_destroySnipwiseCutter(cutter);
    const double analyse = (double)(t1.QuadPart - t0.QuadPart) / f.QuadPart;
    const double cut = (double)(t2.QuadPart - t1.QuadPart) / f.QuadPart;
    WIN32_FILE_ATTRIBUTE_DATA data;
    double mb = 0;
    if (GetFileAttributesExA(argv[4], GetFileExInfoStandard, &data))
        mb = ((double)data.nFileSizeHigh * 4294967296.0 + data.nFileSizeLow) / 1048576.0;
    printf("snipwise cut: %d pictures analysed in %.3f s; %.1f MB written in %.3f s = %.1f MB/s (result %d)\n",
           pictures, analyse, mb, cut, cut > 0 ? mb / cut : 0.0, result);
    return result == 0 ? 0 : 1;
}
