// Speed of the decoder's kernels, family beside family: inverse DCTs and
// motion-compensation blocks per second. Not a test; run it by hand:
//   build/wine-emulator build/tests/filters/mp2vdecode/mp2vdecode_bench_kernels.exe [seconds per figure]
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "KernelTestSupport.h"

namespace {

// The least time spent on each figure. main sets it before the first measurement, and it must stay
// above 0 so that Rate runs at least one batch.
double g_secondsPerFigure = 0.2;

double Now()
{
    // The counter frequency does not change while the system runs, so it is queried once. Only
    // differences between two results have a meaning.
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)frequency.QuadPart;
}

// Calls work(n) with growing batches until the time is up; returns calls
// per second (each call of the batch counting once).
template <typename Work> double Rate(Work work)
{
    // The batch doubles from 64 to at most 65536, which spreads the cost of reading the clock over
    // many calls. Time is checked only between batches, so a run may overshoot; dividing by the
    // measured time rather than the requested one keeps the rate right.
    long long calls = 0;
    int batch = 64;
    const double start = Now();
    double elapsed = 0;
    while (elapsed < g_secondsPerFigure) {
        work(batch);
        // The MMX kernels leave the x87 state to their caller.
        ClearMmxState();
        calls += batch;
        if (batch < (1 << 16))
            batch *= 2;
        // Floating-point work resumes here, so the MMX state must already have been cleared.
        elapsed = Now() - start;
    }
    return calls / elapsed;
}

void PrintRow(const std::string& label, const std::vector<double>& rates)
{
    printf("%-16s", label.c_str());
    for (double r : rates) {
        // A negative rate marks a kernel the family lacks or the processor cannot run. Both forms
        // are 12 characters wide, to line up with the headings.
        if (r < 0)
            printf("%12s", "-");
        else
            printf("%10.2f M", r / 1e6);
    }
    printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    // atof gives 0 for text that is not a number, so such an argument keeps the default.
    if (argc > 1)
        g_secondsPerFigure = atof(argv[1]) > 0 ? atof(argv[1]) : g_secondsPerFigure;
    TestRandom random(2024);

    // A pool of typical blocks (sparse, moderate coefficients), refilled for
    // each call since the kernels clear the block.
    const int kPool = 256;
    std::vector<int16_t> pool(kPool * 64, 0);
    // Each block gets 1 to 12 writes among its first 21 positions. Positions may repeat, so it can
    // end up with fewer coefficients than writes.
    for (int b = 0; b < kPool; ++b)
        for (int k = random.Between(1, 12); k; --k)
            pool[b * 64 + random.Between(0, 20)] = (int16_t)random.Between(-300, 300);
    AlignedBuffer blockBuffer(128), picture(64 * 64);
    int16_t* block = blockBuffer.int16();
    memset(picture.data(), 128, 64 * 64);

    const std::vector<IdctFamily> idct = IdctFamilies();
    printf("Inverse DCT, blocks per second (millions)\n%-16s", "kernel");
    for (const IdctFamily& f : idct)
        printf("%12s", f.name);
    printf("\n");
    auto idctRow = [&](const char* label, auto call) {
        std::vector<double> rates;
        for (const IdctFamily& f : idct) {
            // Support is tested first; the null destination then only queries the family and runs
            // no kernel.
            if (!Supports(f.needs) || !call(f, nullptr, 0)) {
                rates.push_back(-1);
                continue;
            }
            rates.push_back(Rate([&](int n) {
                for (int i = 0; i < n; ++i) {
                    // The copy is timed along with the kernel, so each figure includes the same
                    // extra work. The destinations are eight blocks side by side, at columns 0 to
                    // 56 of a 64-byte row.
                    memcpy(block, &pool[(i % kPool) * 64], 128);
                    call(f, picture.data() + (i & 7) * 8, 64);
                }
            }));
        }
        PrintRow(label, rates);
    };
    // call(f, nullptr, 0) asks whether the family has the kernel.
    idctRow("copy", [&](const IdctFamily& f, uint8_t* d, int32_t s) {
        if (d)
            f.copy(block, d, s);
        return true;
    });
    idctRow("add", [&](const IdctFamily& f, uint8_t* d, int32_t s) {
        if (d)
            f.add(0, block, d, s);
        return f.add != nullptr;
    });
    idctRow("add DC only", [&](const IdctFamily& f, uint8_t* d, int32_t s) {
        if (d) {
            // Setting the lowest bit keeps the DC value from being 0, and clearing the rest makes
            // the block match the DC-only flag. Both steps count in the time.
            block[0] = (int16_t)(block[0] | 1);
            for (int i = 1; i < 64; ++i)
                block[i] = 0;
            f.add(IdctLastDcOnly, block, d, s);
        }
        return f.add != nullptr;
    });
    idctRow("transform", [&](const IdctFamily& f, uint8_t* d, int32_t) {
        // The transform works on the block in place; the destination only tells a real call from
        // the query.
        if (d)
            f.transform(block);
        return true;
    });

    const std::vector<McFamily> mc = McFamilies();
    AlignedBuffer plane(1024 * 64), dest(1024 * 64);
    for (int i = 0; i < 1024 * 64; ++i)
        plane.data()[i] = random.Byte();
    printf("\nMotion compensation, blocks per second (millions), height = width\n%-16s", "kernel");
    for (const McFamily& f : mc)
        printf("%12s", f.name);
    printf("\n");
    const char* positions[4] = {"o", "x", "y", "xy"};
    for (int average = 0; average < 2; ++average)
        for (int width : {16, 8})
            for (int p = 0; p < 4; ++p) {
                std::vector<double> rates;
                // Bit 0 of p selects x and bit 1 selects y, in step with the names in positions: p
                // = 3 is xy.
                const int index = McIndex(average != 0, width, p & 1, p >> 1);
                for (const McFamily& f : mc) {
                    if (!Supports(f.needs)) {
                        rates.push_back(-1);
                        continue;
                    }
                    rates.push_back(Rate([&](int n) {
                        for (int i = 0; i < n; ++i) {
                            // Stride 64; destinations 16-byte aligned, references anywhere.
                            uint8_t* d = dest.data() + ((i * 17) % 1000) * 64 + (i & 3) * 16;
                            // Rows stay below 1000 and columns below 40, so even a 17x17 read ends
                            // within the plane's 1024 rows and its 64-byte line.
                            const uint8_t* r = plane.data() + ((i * 7) % 1000) * 64 + (i * 13) % 40;
                            f.table[index](d, r, 64, width);
                        }
                    }));
                }
                PrintRow(std::string(average ? "avg " : "put ") + positions[p] + std::to_string(width), rates);
            }
    return 0;
}
