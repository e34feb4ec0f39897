/*
 * Condenses CPUID data into three forms: a small feature mask, a single level for choosing a
 * converter, and a wider feature word. The functions ending in From compute on a given snapshot,
 * and the others read the running processor and call them. Only the feature word is kept between
 * calls, in an atomic shared by the whole module.
 */
#include "CpuHelpers.h"

#include <windows.h>
#include <string.h>
#include <atomic>

#include "RegistryHelpers.h"

namespace {

const char kSettingsKey[] = "SOFTWARE\\Tervalis\\vexaPEG";

bool IsAmd(const CpuidSnapshot& cpu)
{
    return memcmp(cpu.vendor, "AuthenticAMD", 12) == 0;
}

bool Bit(uint32_t word, int bit)
{
    return (word >> bit) & 1;
}

std::atomic<int> g_featureFlag{0};

}  // namespace

int CpuQueryFeaturesFrom(const CpuidSnapshot& cpu)
{
    if (!cpu.hasCpuid)
        return 0;
    int mask = 0;
    if (Bit(cpu.leaf1Edx, 23))
        mask |= CpuQueryMmx;
    if (Bit(cpu.leaf1Edx, 25))
        mask |= CpuQuerySse;
    if (Bit(cpu.leaf1Edx, 26))
        mask |= CpuQuerySse2;
    // The extended leaf means something only if the processor reports that it reaches that far.
    if (cpu.maxExtLeaf >= 0x80000001u && Bit(cpu.ext1Edx, 31))
        mask |= CpuQuery3DNow;
    return mask;
}

int CpuLevelFromQueryMask(int mask)
{
    // The order of the tests decides, not the level numbers: a mask with MMX, SSE and 3DNow (0xB)
    // gives CpuLevelSse, although CpuLevel3DNow is the larger number.
    if (mask & CpuQuerySse2)
        return CpuLevelSse2;
    if (mask & CpuQuerySse)
        return CpuLevelSse;
    if (mask & CpuQuery3DNow)
        return CpuLevel3DNow;
    if (mask & CpuQueryMmx)
        return CpuLevelMmx;
    return CpuLevelPlain;
}

int CpuFeatureFlagFrom(const CpuidSnapshot& cpu)
{
    if (!cpu.hasCpuid)
        return 0;
    int word = 0x0001;
    if (cpu.maxLeaf == 0)
        return word;
    word |= 0x0002;
    const uint32_t edx = cpu.leaf1Edx;
    if (Bit(edx, 4))
        word |= 0x0010;
    if (Bit(edx, 23))
        word |= 0x0020;
    if (Bit(edx, 15))
        word |= 0x0040;
    // SSE sets three bits at once; 0x0200 can also come from the AMD extended bit 22 below.
    if (Bit(edx, 25))
        word |= 0x0200 | 0x0400 | 0x2000;
    if (Bit(edx, 12))
        word |= 0x1000;
    if (Bit(edx, 26))
        word |= 0x4000;
    if (cpu.maxExtLeaf <= 0x80000000u)
        return word;
    word |= 0x0004;
    const uint32_t ext = cpu.ext1Edx;
    if (Bit(ext, 31))
        word |= 0x0080;
    if (IsAmd(cpu)) {
        if (Bit(ext, 30))
            word |= 0x0100;
        if (Bit(ext, 22))
            word |= 0x0200;
        // The low 12 bits hold family, model and stepping, so 0x58C lies in the range and 0x612
        // does not.
        const uint32_t signature = cpu.leaf1Eax & 0xFFF;
        if (signature >= 0x588 && signature < 0x600)
            word |= 0x0800;
    }
    return word;
}

int CPU_QueryFeatures()
{
    CpuidSnapshot cpu;
    ReadCpuid(&cpu);
    return CpuQueryFeaturesFrom(cpu);
}

extern "C" int IsLittleEndian(void)
{
    return 1;
}

extern "C" int CheckCPUs(void)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return (int)info.dwNumberOfProcessors;
}

extern "C" int CheckMMXTechnology(void)
{
    const int forced = getRegistryKeyInt(kSettingsKey, "ForceMMX", -1);
    // A forced 0 selects the plain level; a missing or negative value leaves the choice to
    // detection.
    if (forced >= 0)
        return forced;
    const int mask = CPU_QueryFeatures();
    // Nothing here touches the MMX registers, but callers go on to floating
    // point: leave the x87 state clean on processors that share it with MMX.
    if (mask & CpuQueryMmx)
        __asm__ __volatile__("emms");
    return CpuLevelFromQueryMask(mask);
}

extern "C" int CPU_SetupFeatureFlag(void)
{
    CpuidSnapshot cpu;
    ReadCpuid(&cpu);
    const int bits = CpuFeatureFlagFrom(cpu);
    if (bits == 0)
        return 0;
    // fetch_or returns the word as it was before, so the new bits are added again for the result:
    // 0x0003 with bits 0x0021 returns 0x0023. Concurrent calls lose no bits.
    return g_featureFlag.fetch_or(bits) | bits;
}
