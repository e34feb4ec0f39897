// udfimage_bench FOLDER IMAGE [WARM_MB]: masters FOLDER (holding VIDEO_TS)
// into IMAGE and prints the time and rate; tools/bench-udfimage runs it
// beside genisoimage and cp. With WARM_MB, a scratch file of that many MB is
// written beside the image and deleted just before the clock starts, so
// that the image is written into memory freed a moment ago, as the peers'
// outputs are (the script tells why).
#include "UdfImage.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void warm(const std::string& image, long megabytes)
{
    const std::string scratch = image + ".warm";
    const HANDLE h = CreateFileA(scratch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    std::vector<char> zeros(1 << 20);
    DWORD put = 0;
    for (long i = 0; i < megabytes; ++i)
        if (!WriteFile(h, zeros.data(), DWORD(zeros.size()), &put, nullptr))
            break;
    CloseHandle(h);
    DeleteFileA(scratch.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: udfimage_bench FOLDER IMAGE [WARM_MB]\n");
        return 2;
    }
    DvdAuthorParams params;
    params.dvdFolder = argv[1];
    params.imageFile = argv[2];
    params.volumeLabel = "BENCH";
    if (argc == 4)
        warm(argv[2], std::atol(argv[3]));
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
