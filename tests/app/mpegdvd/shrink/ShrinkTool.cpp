// mpegdvd_shrink_tool IN OUT TMP DESTSIZE: shrinks the VIDEO_TS folder IN
// into OUT to at most DESTSIZE bytes through the requantiser engine, with
// TMP for the temporary streams, for the host checks and the benchmark.
// The exit code is shrinkdvd's result; errors go to stderr, the steps and
// the time to stdout.
#include "EngineRequant.h"

#include <ShrinkDvd.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

int log(int type, const char* text)
{
    std::fprintf(type == 0 ? stderr : stdout, "%s%s\n", type == 0 ? "error: " : "", text ? text : "");
    return 0;
}

int step(int n)
{
    std::printf("step %d\n", n);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: mpegdvd_shrink_tool IN OUT TMP DESTSIZE\n");
        return 2;
    }
    char* end = nullptr;
    const long long destSize = std::strtoll(argv[4], &end, 10);
    if (!end || *end) {
        std::fprintf(stderr, "mpegdvd_shrink_tool: DESTSIZE is not a number: %s\n", argv[4]);
        return 2;
    }
    const DWORD start = GetTickCount();
    const int r = shrinkdvd(argv[1], argv[2], argv[3], destSize, 0, shrinktest::requantWithEngine, log, nullptr,
                            step, nullptr);
    std::printf("result %d seconds %.2f\n", r, (GetTickCount() - start) / 1000.0);
    return r;
}
