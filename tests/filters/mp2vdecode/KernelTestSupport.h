// Shared pieces of the kernel tests: the kernel families with what they
// need of the processor, aligned buffers and a fixed random source.
#pragma once

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "CpuFeatures.h"
#include "IdctKernels.h"
#include "IdctModels.h"
#include "McKernels.h"

// True when this processor runs code that needs these feature bits.
inline bool Supports(uint32_t needed)
{
    return (CpuFeatures & needed) == needed;
}

// A 16-byte aligned byte buffer on the heap (stack temporaries are not
// trusted to be aligned on every thread).
class AlignedBuffer {
public:
    explicit AlignedBuffer(size_t size) : storage_(size + 32, 0)
    {
        const uintptr_t p = reinterpret_cast<uintptr_t>(storage_.data());
        offset_ = (16 - (p & 15)) & 15;
    }
    uint8_t* data() { return storage_.data() + offset_; }
    int16_t* int16() { return reinterpret_cast<int16_t*>(data()); }

private:
    std::vector<uint8_t> storage_;
    size_t offset_ = 0;
};

struct IdctFamily {
    const char* name;
    IdctLayout layout;
    uint32_t needs;
    void (*transform)(int16_t*);
    IdctCopyFn copy;
    IdctAddFn add;  // null for the accurate copy kernel
    bool dcShortcut;
    void (*model)(const int16_t*, int16_t*);  // null where the kernel is its own model
};

// Test names show the family's name.
inline void PrintTo(const IdctFamily& f, std::ostream* os)
{
    *os << f.name;
}

inline std::vector<IdctFamily> IdctFamilies()
{
    return {
        {"plain", IdctLayoutPlain, 0, IdctTransformPlain, IdctCopyPlain, IdctAddPlain, true, nullptr},
        {"mmx", IdctLayoutMmx, CpuMmx, IdctTransformMmx, IdctCopyMmx, IdctAddMmx, true, ModelTransformMmx},
        {"mmxext", IdctLayoutMmx, CpuMmx | CpuMmxExt, IdctTransformMmxExt, IdctCopyMmxExt, IdctAddMmxExt, true,
         ModelTransformMmx},
        {"sse2", IdctLayoutNatural, CpuSse2, IdctTransformSse2, IdctCopySse2, IdctAddSse2, false, ModelTransformSse2},
        {"accurate", IdctLayoutNatural, CpuSse2, IdctTransformAccurate, IdctCopyIpp, nullptr, false, nullptr},
    };
}

struct McFamily {
    const char* name;
    uint32_t needs;
    const McFn* table;
    // Heights a multiple of 4 and 16-wide destinations on 16-byte boundaries.
    bool sse2Shapes;
};

inline void PrintTo(const McFamily& f, std::ostream* os)
{
    *os << f.name;
}

inline std::vector<McFamily> McFamilies()
{
    return {
        {"plain", 0, McTablePlain, false},
        {"mmx", CpuMmx, McTableMmx, false},
        {"mmxext", CpuMmx | CpuMmxExt, McTableMmxExt, false},
        {"sse2", CpuSse2, McTableSse2, true},
    };
}

// A fixed-seed generator, so every run sees the same blocks.
class TestRandom {
public:
    explicit TestRandom(uint32_t seed) : engine_(seed) {}
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
    uint8_t Byte() { return (uint8_t)Between(0, 255); }

private:
    std::mt19937 engine_;
};
