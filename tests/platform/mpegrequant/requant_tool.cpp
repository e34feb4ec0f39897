// requant_tool IN.m2v OUT.m2v PERCENT [PIECE]: requantises an elementary
// stream through the engine, fed PIECE bytes at a time (default 64 KB; 0
// for random sizes), for checks by outside tools and the benchmark. Prints
// the sizes, the damaged slices and the engine's rate in MB/s.
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <random>
#include <vector>

#include "MpegRequantiser.h"

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: requant_tool IN.m2v OUT.m2v PERCENT [PIECE]\n");
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    if (!in) {
        fprintf(stderr, "requant_tool: cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> input;
    uint8_t buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, in)) > 0)
        input.insert(input.end(), buffer, buffer + got);
    fclose(in);
    const long piece = argc > 4 ? atol(argv[4]) : 65536;

    std::vector<uint8_t> output;
    output.reserve(input.size());
    mpegrequant::MpegRequantiser engine(
        [&](const uint8_t* data, size_t size, uint64_t) { output.insert(output.end(), data, data + size); });
    engine.SetQuality(atoi(argv[3]));
    std::mt19937 random(1);
    const auto start = std::chrono::steady_clock::now();
    for (size_t pos = 0; pos < input.size();) {
        size_t n = piece > 0 ? (size_t)piece : 1 + random() % 9000;
        if (n > input.size() - pos)
            n = input.size() - pos;
        engine.Write(input.data() + pos, n);
        pos += n;
    }
    engine.Finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    FILE* out = fopen(argv[2], "wb");
    if (!out || fwrite(output.data(), 1, output.size(), out) != output.size() || fclose(out) != 0) {
        fprintf(stderr, "requant_tool: cannot write %s\n", argv[2]);
        return 1;
    }
    printf("in %zu out %zu damaged %llu seconds %.3f rate %.1f MB/s\n", input.size(), output.size(),
           (unsigned long long)engine.DamagedSlices(), seconds, seconds > 0 ? input.size() / 1e6 / seconds : 0.0);
    return 0;
}
