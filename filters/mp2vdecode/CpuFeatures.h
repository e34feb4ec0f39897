// The decoder module's processor feature word, consulted by every routine
// that comes in plain and SIMD forms.
#pragma once

#include <stdint.h>

struct CpuidSnapshot;

enum CpuFeatureBits : uint32_t {
    CpuMmx = 1,
    CpuMmxExt = 2,  // the integer instructions SSE added to MMX registers
    CpuSse = 4,
    CpuSse2 = 8,
    Cpu3DNow = 16,
};

// One word for the module, filled when the module loads and refreshed (with
// the same value) whenever a decoding engine starts.
extern uint32_t CpuFeatures;

// Computes the feature word of this processor into *features.
void DetectCpuFeatures(uint32_t* features);

// The feature word that a processor with these CPUID answers gets.
uint32_t CpuFeaturesFrom(const CpuidSnapshot& cpu);

// Ends MMX use (EMMS) on processors with MMX, so that floating-point code
// can run. The MMX kernels leave that to their callers.
void ClearMmxState();
