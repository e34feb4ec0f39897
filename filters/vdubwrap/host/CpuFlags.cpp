/*
 * Translates CPUID feature bits into the kCpu flags, which HostCpuFlags computes on its first call
 * and then reuses.
 */
#include "CpuFlags.h"

#include "CpuInfo.h"

long DetectCpuFlags()
{
    CpuidSnapshot cpu;
    ReadCpuid(&cpu);
    if (!cpu.hasCpuid || cpu.maxLeaf < 1)
        return 0;
    long flags = kCpuId | kCpuFpu;
    const uint32_t d = cpu.leaf1Edx;
    if (d & (1u << 23))
        flags |= kCpuMmx;
    if (d & (1u << 25))
        flags |= kCpuSse | kCpuIntegerSse;
    if (d & (1u << 26))
        flags |= kCpuSse2;
    if (cpu.maxExtLeaf >= 0x80000001u) {
        // On AMD processors this bit reports the MMX extensions, so kCpuIntegerSse can be set
        // without kCpuSse.
        if (cpu.ext1Edx & (1u << 22))
            flags |= kCpuIntegerSse;
        if (cpu.ext1Edx & (1u << 31))
            flags |= kCpu3DNow;
        if (cpu.ext1Edx & (1u << 30))
            flags |= kCpu3DNowExt;
    }
    return flags;
}

long HostCpuFlags()
{
    static const long flags = DetectCpuFlags();
    return flags;
}
