// Decoding speed of the engine on one stream: frames per second with one
// thread and with every core (at most the engine's four threads). Not a
// test; bench_decoder.sh runs it beside ffmpeg's decoder:
//   build/wine-emulator build/tests/filters/mp2vdecode/mp2vdecode_bench_decoder.exe STREAM [SECONDS] [WINDOW] [THREADS]
// THREADS measures that one thread count alone (for profiling). Prints "threads N: F fps" lines.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "DebugTrace.h"
#include "EngineDriver.h"

namespace {

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)frequency.QuadPart;
}

// Decodes the stream again and again for at least the given time.
double FramesPerSecond(const std::vector<uint8_t>& stream, int threads, double seconds, size_t window)
{
    EngineDriverOptions options;
    options.parallel = threads > 1;
    options.threads = threads;
    options.steps = 2;
    options.window = window;
    EngineDriver driver(options);
    long long frames = 0;
    const double start = Now();
    double elapsed = 0;
    do {
        driver.Reset();
        frames += driver.Decode(stream.data(), stream.size(), [](const DisplayedFrame&) {}).frames;
        elapsed = Now() - start;
    } while (elapsed < seconds);
    return frames / elapsed;
}

}  // namespace

int main(int argc, char** argv)
{
    DbgSetModuleName("mp2vdecode_bench_decoder");
    if (argc < 2) {
        fprintf(stderr, "usage: %s STREAM [SECONDS] [WINDOW] [THREADS]\n", argv[0]);
        return 1;
    }
    const double seconds = argc > 2 && atof(argv[2]) > 0 ? atof(argv[2]) : 3.0;
    const size_t window = argc > 3 ? (size_t)strtoul(argv[3], nullptr, 10) : 262144;
    std::vector<uint8_t> stream;
    if (!ReadWholeFile(argv[1], stream) || stream.empty()) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const int only = argc > 4 ? atoi(argv[4]) : 0;
    if (only >= 1 && only <= 4) {
        printf("threads %d: %.1f fps\n", only, FramesPerSecond(stream, only, seconds, window));
        return 0;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    int cores = (int)info.dwNumberOfProcessors;
    if (cores > 4)
        cores = 4;  // the engine's most
    printf("threads 1: %.1f fps\n", FramesPerSecond(stream, 1, seconds, window));
    if (cores > 1)
        printf("threads %d: %.1f fps\n", cores, FramesPerSecond(stream, cores, seconds, window));
    return 0;
}
