// mpegdvd_shrink_tool IN OUT TMP DESTSIZE [THREADS]: shrinks the VIDEO_TS
// folder IN into OUT to at most DESTSIZE bytes through the requantiser
// engine, with TMP for the temporary streams, on THREADS requantising
// threads (default: one per processor), for the host checks and the
// benchmark.
// The exit code is shrinkdvd's result; errors go to stderr, the steps and
// the time to stdout.
#include "EngineRequant.h"

#include <ShrinkDvd.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

int log(int type, const char* text)
{
    std::fprintf(type == 0 ? stderr : stdout, "%s%s\n", type == 0 ? "error: " : "", text ? text : "");
    return 0;
}

DWORD g_start = 0;

// Each step with the seconds since the start, so that a benchmark shows
// where the time goes.
int step(int n)
{
    std::printf("step %d at %.2f s\n", n, (GetTickCount() - g_start) / 1000.0);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: mpegdvd_shrink_tool IN OUT TMP DESTSIZE [THREADS]\n");
        return 2;
    }
    char* end = nullptr;
    const long long destSize = std::strtoll(argv[4], &end, 10);
    if (!end || *end) {
        std::fprintf(stderr, "mpegdvd_shrink_tool: DESTSIZE is not a number: %s\n", argv[4]);
        return 2;
    }
    const int threads = argc == 6 ? std::atoi(argv[5]) : int(std::thread::hardware_concurrency());
    const DWORD start = GetTickCount();
    g_start = start;
    const int r = shrinkdvdOnThreads(argv[1], argv[2], argv[3], destSize, 0, shrinktest::requantWithEngine, log,
                                     nullptr, step, nullptr, threads);
    std::printf("result %d seconds %.2f\n", r, (GetTickCount() - start) / 1000.0);
    return r;
}
