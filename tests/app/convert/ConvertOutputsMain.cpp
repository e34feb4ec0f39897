// Writes the multiplexer front end's outputs into fixtures/convert/mux/out for
// the host check: one stream per mux format, a DVD stream split at three
// sizes, and split streams with sync offsets of 0 and +-100 ms. Each line
// of parts.txt names one output's parts, in order.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "ConvertTestFiles.h"
#include "MplexFrontEnd.h"

using namespace cvtest;

namespace {

void quietBox(const char* message)
{
    std::fprintf(stderr, "mux error: %s\n", message);
}

// Muxes one job into the out folder. The job gets its line in the list only on kMuxOk, so a failed
// output is missing from parts.txt and is reported on stderr instead.
bool run(FILE* list, const char* name, const char* video, const char* audio, int format, unsigned rate, int offset,
         std::vector<int> split)
{
    std::vector<std::string> names;
    // Parts left by an earlier run go first, since a run that now splits into fewer parts would
    // otherwise leave old ones beside the new.
    removeParts(out(name));
    int rc = mplexFilesEx(out(name).c_str(), in(video).c_str(), audio ? in(audio).c_str() : nullptr, format, rate,
                          offset, nullptr, split, &names);
    if (rc != kMuxOk) {
        std::fprintf(stderr, "%s: result %d\n", name, rc);
        return false;
    }
    std::fprintf(list, "%s", name);
    for (const std::string& n : names) {
        // Keeps only what follows the last backslash, so the list holds bare file names; a name
        // without a backslash is written whole.
        const char* base = std::strrchr(n.c_str(), '\\');
        std::fprintf(list, " %s", base ? base + 1 : n.c_str());
    }
    std::fprintf(list, "\n");
    return true;
}

}  // namespace

int main()
{
    SetMuxErrorBox(quietBox);
    // Binary mode keeps each "\n" a single byte, where text mode on Windows would write CR LF.
    FILE* list = std::fopen(out("parts.txt").c_str(), "wb");
    if (!list)
        return 1;
    const struct {
        const char* name;
        const char* video;
        const char* audio;
        int format;
        unsigned rate;
        int offset;
        std::vector<int> split;
    } jobs[] = {
        {"fmt8_mp2.mpg", "dvd.m2v", "dvd.mp2", 8, 1260000, 0, {}},
        {"fmt8_ac3.mpg", "dvd.m2v", "dvd.ac3", 8, 1260000, 0, {}},
        {"fmt5.mpg", "svcd.m2v", "vcd.mp2", 5, 348600, 0, {}},
        {"fmt2.mpg", "vcd.m1v", "vcd.mp2", 2, 176400, 0, {}},
        {"fmt0.mpg", "vcd.m1v", "vcd.mp2", 0, 0, 0, {}},
        {"fmt3.mpg", "dvd.m2v", "dvd.mp2", 3, 0, 0, {}},
        {"out.mpg", "split.m2v", "split.mp2", 8, 1260000, 0, {1000, 2000, 3000}},
        {"sync0.mpg", "dvd.m2v", "dvd.mp2", 8, 1260000, 0, {300}},
        {"syncplus.mpg", "dvd.m2v", "dvd.mp2", 8, 1260000, 100, {300}},
        {"syncminus.mpg", "dvd.m2v", "dvd.mp2", 8, 1260000, -100, {300}},
    };
    bool ok = true;
    // The &= operator does not short-circuit, so the remaining jobs still run after one has failed
    // and the exit code covers them all.
    for (const auto& j : jobs)
        ok &= run(list, j.name, j.video, j.audio, j.format, j.rate, j.offset, j.split);
    std::fclose(list);
    return ok ? 0 : 1;
}
