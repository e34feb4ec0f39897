// Processor checks shared by the encoder, the decoder and the audio encoder.
#pragma once

#include <stdint.h>

#include "CpuInfo.h"

// Feature mask of CPU_QueryFeatures.
enum CpuQueryMask {
    CpuQueryMmx = 0x1,
    CpuQuerySse = 0x2,
    CpuQuerySse2 = 0x4,
    CpuQuery3DNow = 0x8,
};

// CPU levels by which the colour converters choose their variants.
enum CpuLevel {
    CpuLevelPlain = 0,
    CpuLevelMmx = 1,
    CpuLevelSse = 2,
    CpuLevel3DNow = 3,
    CpuLevelSse2 = 4,
};

// The pure parts of the checks, on a given snapshot.
int CpuQueryFeaturesFrom(const CpuidSnapshot& cpu);
int CpuLevelFromQueryMask(int mask);
int CpuFeatureFlagFrom(const CpuidSnapshot& cpu);

// What the processor offers (CpuQueryMask bits).
int CPU_QueryFeatures();

extern "C" {
int IsLittleEndian(void);
int CheckCPUs(void);
// The CPU level, or the registry value "ForceMMX" when it is 0 or more.
int CheckMMXTechnology(void);
// Adds this processor's bits to the module's feature word and returns it.
int CPU_SetupFeatureFlag(void);
}
