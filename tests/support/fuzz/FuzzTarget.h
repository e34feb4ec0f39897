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
// MVX_FUZZ_SEEDS (used by the Wine-side loop, for formats no outside tool
// writes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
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
    ~ScratchFile() { std::remove(path_.c_str()); }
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
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

} // namespace mvxfuzz

#define MVX_FUZZ_SEEDS_CAT2(a, b) a##b
#define MVX_FUZZ_SEEDS_CAT(a, b) MVX_FUZZ_SEEDS_CAT2(a, b)
// MVX_FUZZ_SEEDS(makeSeeds): makeSeeds(SeedList&) adds seeds of its own.
#ifdef MVX_FUZZ_LIBFUZZER
#define MVX_FUZZ_SEEDS(maker) static_assert(true, "")
#else
#define MVX_FUZZ_SEEDS(maker) \
    static const ::mvxfuzz::SeedRegistration MVX_FUZZ_SEEDS_CAT(mvxFuzzSeeds, __LINE__)(maker)
#endif
