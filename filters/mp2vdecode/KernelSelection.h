// Choice of the inverse-DCT and motion-compensation kernels of a slice
// decoder, by processor features and the "PlaviqueDct" setting.
#pragma once

#include <stdint.h>

#include "IdctKernels.h"
#include "McKernels.h"

enum KernelFamily {
    KernelFamilyPlain,
    KernelFamilyMmx,
    KernelFamilyMmxExt,
    KernelFamilySse2,
};

// The four kernel pointers a slice decoder calls, fixed for its life.
struct SliceKernels {
    KernelFamily family;
    IdctInitFn idctInit;
    IdctCopyFn idctCopy;  // intra blocks
    IdctAddFn idctAdd;    // non-intra blocks
    const McFn* mcTable;  // McTable: index with McIndex()
    bool accurateCopy;    // idctCopy is IdctCopyIpp
};

// The kernels for a feature word (SSE2, else MMXEXT, else MMX, else plain)
// and a "PlaviqueDct" value: 0 puts the accurate copy kernel in place of the
// family's for intra blocks. That kernel reads the natural coefficient
// order and needs SSE2, so the value counts only beside the SSE2 family.
SliceKernels ChooseKernels(uint32_t features, int plaviqueDct);

// Runs an init at most once for the life of the object; the module keeps
// one for its scan tables. Safe to call from several threads.
class IdctInitOnce {
public:
    // True when this call ran the init.
    bool Run(IdctInitFn init);

private:
    volatile long state_ = 0;  // 0 not run, 1 running, 2 done
};

// What a slice decoder's construction does: refreshes CpuFeatures, chooses
// by it, runs the chosen init once per process (it permutes the module's
// scan tables), reads "PlaviqueDct" (default 1) under the decoder's settings
// key and writes the trace line "Using Intel-IPP DCT" or "Using Alternative
// DCT".
SliceKernels SelectSliceKernels(const char* settingsKey);

// The same under a given feature word and with a given once-guard.
SliceKernels SelectSliceKernelsFor(uint32_t features, const char* settingsKey, IdctInitOnce& once);
