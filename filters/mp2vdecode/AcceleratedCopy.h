// The module's block copy: picks an SSE2, SSE, MMX or plain loop by the
// processor features, the length and the alignment of both addresses.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum AcceleratedCopyPath {
    CopyPathPlain,
    CopyPathMmx,   // 64-byte blocks through MMX registers
    CopyPathSse,   // 128-byte blocks with non-temporal stores
    CopyPathSse2,  // 128-byte blocks with ordinary stores
};

// The path AcceleratedCopy takes for these arguments under a feature word.
AcceleratedCopyPath ChooseCopyPath(uint32_t features, const void* dest, const void* src, size_t count);

// Copies count bytes like memcpy (the regions must not overlap), choosing
// by the module's CpuFeatures.
void AcceleratedCopy(void* dest, const void* src, size_t count);

// The same under a given feature word, which must not claim more than the
// processor has.
void AcceleratedCopyWith(uint32_t features, void* dest, const void* src, size_t count);

// The branches themselves (each in a file built for its instruction set).
void CopyBlocksMmx(void* dest, const void* src, size_t count);
void CopyBlocksSse(void* dest, const void* src, size_t count);
void CopyBlocksSse2(void* dest, const void* src, size_t count);
