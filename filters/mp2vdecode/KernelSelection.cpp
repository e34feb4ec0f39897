/*
 * Reads the setting, picks a kernel set from the processor features and runs its scan-table init
 * through a once-guard before returning the set. SelectSliceKernels shares one guard across the
 * module, so the first init run there fixes the coefficient order for later decoders.
 */
#include "KernelSelection.h"

#include <windows.h>

#include "CpuFeatures.h"
#include "DebugTrace.h"
#include "RegistryHelpers.h"

namespace {

IdctInitOnce g_scanTablesInit;

}  // namespace

SliceKernels ChooseKernels(uint32_t features, int plaviqueDct)
{
    SliceKernels k;
    if (features & CpuSse2) {
        k = {KernelFamilySse2, IdctInitSse2, IdctCopySse2, IdctAddSse2, McTableSse2, false};
        // Only the copy kernel changes; the SSE2 add kernel can stay because both read natural
        // order.
        if (plaviqueDct == 0) {
            k.idctCopy = IdctCopyIpp;
            k.accurateCopy = true;
        }
    } else if (features & CpuMmxExt) {
        k = {KernelFamilyMmxExt, IdctInitMmx, IdctCopyMmxExt, IdctAddMmxExt, McTableMmxExt, false};
    } else if (features & CpuMmx) {
        k = {KernelFamilyMmx, IdctInitMmx, IdctCopyMmx, IdctAddMmx, McTableMmx, false};
    } else {
        k = {KernelFamilyPlain, IdctInitPlain, IdctCopyPlain, IdctAddPlain, McTablePlain, false};
    }
    return k;
}

bool IdctInitOnce::Run(IdctInitFn init)
{
    for (;;) {
        // Atomically claims state 0 by setting it to 1; a caller that sees 1 yields and retries,
        // so none returns before init has finished.
        const long seen = InterlockedCompareExchange(&state_, 1, 0);
        if (seen == 0)
            break;
        if (seen == 2)
            return false;
        Sleep(0);  // another thread is running it
    }
    init();
    // Set only after init returns, since other callers take 2 as finished.
    InterlockedExchange(&state_, 2);
    return true;
}

SliceKernels SelectSliceKernelsFor(uint32_t features, const char* settingsKey, IdctInitOnce& once)
{
    const int plaviqueDct = getRegistryKeyInt(settingsKey, "PlaviqueDct", 1);
    const SliceKernels k = ChooseKernels(features, plaviqueDct);
    once.Run(k.idctInit);
    if (k.accurateCopy)
        DbgLog((LOG_TRACE, 1, "Using Intel-IPP DCT"));
    else
        DbgLog((LOG_TRACE, 1, "Using Alternative DCT"));
    return k;
}

SliceKernels SelectSliceKernels(const char* settingsKey)
{
    DetectCpuFeatures(&CpuFeatures);
    return SelectSliceKernelsFor(CpuFeatures, settingsKey, g_scanTablesInit);
}
