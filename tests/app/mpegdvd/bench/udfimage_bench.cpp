// udfimage_bench FOLDER IMAGE: masters FOLDER (holding VIDEO_TS) into IMAGE
// and prints the time and rate; tools/bench-udfimage runs it beside
// genisoimage and cp.
#include "UdfImage.h"

#include <windows.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: udfimage_bench FOLDER IMAGE\n");
        return 2;
    }
    DvdAuthorParams params;
    params.dvdFolder = argv[1];
    params.imageFile = argv[2];
    params.volumeLabel = "BENCH";
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    int result = udfimage(&params);
    QueryPerformanceCounter(&end);
    if (result != 0)
        return 1;
    double seconds = double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
    WIN32_FILE_ATTRIBUTE_DATA data;
    GetFileAttributesExA(argv[2], GetFileExInfoStandard, &data);
    double mb = double((ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow) / 1e6;
    std::printf("udfimage %.2f s %.1f MB/s\n", seconds, mb / seconds);
    return 0;
}
