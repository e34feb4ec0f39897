#include "CpuFeatures.h"

#include "CpuInfo.h"

namespace {

uint32_t Detect()
{
    CpuidSnapshot cpu;
    ReadCpuid(&cpu);
    return CpuFeaturesFrom(cpu);
}

}  // namespace

uint32_t CpuFeatures = Detect();

uint32_t CpuFeaturesFrom(const CpuidSnapshot& cpu)
{
    if (!cpu.hasCpuid)
        return 0;
    uint32_t word = 0;
    const uint32_t edx = cpu.leaf1Edx;
    if (edx & (1u << 23))
        word |= CpuMmx;
    if (edx & (1u << 25))
        word |= CpuMmxExt | CpuSse;
    if (edx & (1u << 26))
        word |= CpuSse2;
    // The extended leaf counts only where the processor has it: elsewhere it
    // answers with unrelated data that must not switch on the AMD bits.
    if (cpu.maxExtLeaf >= 0x80000001u) {
        if (cpu.ext1Edx & (1u << 31))
            word |= Cpu3DNow;
        if (cpu.ext1Edx & (1u << 22))
            word |= CpuMmxExt;
    }
    return word;
}

void DetectCpuFeatures(uint32_t* features)
{
    const uint32_t word = Detect();
    // Other threads read the module's word while an engine refreshes it; the
    // value never changes, so only a first fill writes.
    if (*features != word)
        *features = word;
}

void ClearMmxState()
{
    if (CpuFeatures & CpuMmx)
        __asm__ __volatile__("emms");
}
