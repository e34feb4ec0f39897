// What a damage target is: one function that takes a byte buffer, drives a
// reader of outside data through its public entry the way the program does
// (open, parse, iterate, close) and returns normally on any input.
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
//   {
//       ...drive the reader...
//       return 0;
//   }
//
// The same source builds into the Wine-side mutation loop (FuzzLoop.cpp,
// which hands every input over in a guard-page buffer) and, where the
// reader builds for the host, into a libFuzzer binary with AddressSanitizer
// and UndefinedBehaviorSanitizer. Seeds come from fixture files that
// tools/fuzz names; a target may add seeds of its own making with
// MVX_FUZZ_SEEDS (for formats no outside tool writes, or seeds cut to
// what the reader dwells on; under libFuzzer they are written into the
// seed folder before it is read).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace mvxfuzz {

using SeedList = std::vector<std::vector<std::uint8_t>>;
using SeedMaker = void (*)(SeedList& seeds);

// Set by MVX_FUZZ_SEEDS; the loop calls it once before the first input.
SeedMaker& extraSeeds();

// A fixture file by its path below the fixture folder ("mpegdvd/x.vob"),
// as this side names it; empty when MVX_FIXTURE_DIR is not set.
inline std::string fixturePath(const char* relative)
{
    const char* dir = std::getenv("MVX_FIXTURE_DIR");
    if (!dir || !*dir)
        return std::string();
    std::string path = std::string(dir) + "/" + relative;
#ifdef _WIN32
    // A Unix path reaches Windows code through drive Z:.
    if (path[0] == '/')
        path = "Z:" + path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
#endif
    return path;
}

// The whole file; empty when it cannot be read.
inline std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// libFuzzer takes its seeds from folders: made seeds are written into the
// one tools/fuzz names in MVX_FUZZ_SEED_DIR before the corpus is read.
inline void writeMadeSeeds(SeedMaker maker)
{
    const char* dir = std::getenv("MVX_FUZZ_SEED_DIR");
    if (!dir || !*dir)
        return;
    SeedList seeds;
    maker(seeds);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(dir) + "/made-" + std::to_string(i);
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            if (!seeds[i].empty())
                std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
            std::fclose(f);
        }
    }
}

struct SeedRegistration {
    explicit SeedRegistration(SeedMaker maker) { extraSeeds() = maker; }
};

// A file of this process in the temporary folder, for readers that only
// take a path. Written again for every input; removed at the end.
class ScratchFile {
public:
    explicit ScratchFile(const char* name)
    {
#ifdef _WIN32
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        path_ = std::string(dir) + "mvxfuzz-" + std::to_string(GetCurrentProcessId()) + "-" + name;
#else
        path_ = "/tmp/mvxfuzz-" + std::to_string(getpid()) + "-" + name;
#endif
    }
    ~ScratchFile()
    {
        std::remove(path_.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // False when the file could not be written whole.
    bool write(const std::uint8_t* data, std::size_t size) const
    {
        FILE* f = std::fopen(path_.c_str(), "wb");
        if (!f)
            return false;
        const bool whole = !size || std::fwrite(data, 1, size, f) == size;
        return std::fclose(f) == 0 && whole;
    }
    const char* path() const
    {
        return path_.c_str();
    }

private:
    std::string path_;
};

}  // namespace mvxfuzz

#define MVX_FUZZ_SEEDS_CAT2(a, b) a##b
#define MVX_FUZZ_SEEDS_CAT(a, b) MVX_FUZZ_SEEDS_CAT2(a, b)
// MVX_FUZZ_SEEDS(makeSeeds): makeSeeds(SeedList&) adds seeds of its own.
#ifdef MVX_FUZZ_LIBFUZZER
#define MVX_FUZZ_SEEDS(maker)                                                                                          \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                                                 \
    {                                                                                                                  \
        ::mvxfuzz::writeMadeSeeds(maker);                                                                              \
        return 0;                                                                                                      \
    }                                                                                                                  \
    static_assert(true, "")
#else
#define MVX_FUZZ_SEEDS(maker) static const ::mvxfuzz::SeedRegistration MVX_FUZZ_SEEDS_CAT(mvxFuzzSeeds, __LINE__)(maker)
#endif
