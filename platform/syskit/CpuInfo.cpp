#include "CpuInfo.h"

#include <windows.h>

#include <cpuid.h>
#include <string.h>

namespace {

void Cpuid(uint32_t leaf, uint32_t regs[4])
{
    __cpuid(leaf, regs[0], regs[1], regs[2], regs[3]);
}

}  // namespace

void ReadCpuid(CpuidSnapshot* out)
{
    memset(out, 0, sizeof *out);
    // __get_cpuid_max tests the EFLAGS ID bit first, so a processor without
    // CPUID is recognised instead of faulting.
    if (__get_cpuid_max(0, nullptr) == 0)
        return;
    out->hasCpuid = true;
    uint32_t r[4];
    Cpuid(0, r);
    out->maxLeaf = r[0];
    memcpy(out->vendor + 0, &r[1], 4);
    memcpy(out->vendor + 4, &r[3], 4);
    memcpy(out->vendor + 8, &r[2], 4);
    out->vendor[12] = 0;
    if (out->maxLeaf >= 1) {
        Cpuid(1, r);
        out->leaf1Eax = r[0];
        out->leaf1Edx = r[3];
        // The system says whether it saves the SSE state without an
        // instruction run to provoke a fault.
        if (!IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE))
            out->leaf1Edx &= ~((1u << 25) | (1u << 26));
    }
    Cpuid(0x80000000u, r);
    out->maxExtLeaf = r[0];
    if (out->maxExtLeaf >= 0x80000001u) {
        Cpuid(0x80000001u, r);
        out->ext1Edx = r[3];
    }
}
