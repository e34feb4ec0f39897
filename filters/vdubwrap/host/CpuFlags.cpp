#include "CpuFlags.h"

#include <windows.h>

#include <cpuid.h>

namespace {

bool CanToggleIdFlag()
{
    unsigned long before, after;
    __asm__ volatile("pushfl\n\t"
                     "popl %0\n\t"
                     "movl %0, %1\n\t"
                     "xorl $0x200000, %1\n\t"
                     "pushl %1\n\t"
                     "popfl\n\t"
                     "pushfl\n\t"
                     "popl %1\n\t"
                     "pushl %0\n\t"
                     "popfl"
                     : "=&r"(before), "=&r"(after)
                     :
                     : "cc");
    return ((before ^ after) & 0x200000) != 0;
}

}  // namespace

long DetectCpuFlags()
{
    unsigned a, b, c, d;
    if (!CanToggleIdFlag() || !__get_cpuid(0, &a, &b, &c, &d) || a < 1)
        return 0;
    long flags = kCpuId | kCpuFpu;
    __cpuid(1, a, b, c, d);
    if (d & (1u << 23))
        flags |= kCpuMmx;
    if (d & (1u << 25))
        flags |= kCpuSse | kCpuIntegerSse;
    if (d & (1u << 26))
        flags |= kCpuSse2;
    if (__get_cpuid(0x80000001, &a, &b, &c, &d)) {
        if (d & (1u << 22))
            flags |= kCpuIntegerSse;
        if (d & (1u << 31))
            flags |= kCpu3DNow;
        if (d & (1u << 30))
            flags |= kCpu3DNowExt;
    }
    // The processor may have SSE while the system does not save its state;
    // the system says so without an instruction run to provoke a fault.
    if ((flags & (kCpuSse | kCpuSse2)) && !IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE))
        flags &= ~(kCpuSse | kCpuSse2);
    return flags;
}

long HostCpuFlags()
{
    static const long flags = DetectCpuFlags();
    return flags;
}
