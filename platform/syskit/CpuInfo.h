// The processor's CPUID answers, read once by every module that chooses
// code by processor features.
#pragma once

#include <stdint.h>

// The raw CPUID answers the feature checks are computed from. Leaves that
// the processor does not offer read as 0.
struct CpuidSnapshot {
    bool hasCpuid;        // the CPUID instruction exists
    uint32_t maxLeaf;     // leaf 0, EAX
    char vendor[13];      // leaf 0, EBX EDX ECX, zero-terminated
    uint32_t leaf1Eax;    // signature (family, model, stepping)
    uint32_t leaf1Edx;    // standard feature bits
    uint32_t maxExtLeaf;  // leaf 0x80000000, EAX
    uint32_t ext1Edx;     // leaf 0x80000001, EDX, when maxExtLeaf reaches it
};

// Reads the processor. Without CPUID everything is 0. The SSE and SSE2 bits
// of leaf 1 read as 0 when the system does not save the SSE state across
// task switches: the processor has the instructions, but no code may use
// them.
void ReadCpuid(CpuidSnapshot* out);
