/*
 * Copies memory by the widest loop the arguments allow: ChooseCopyPath decides from features,
 * length and alignment, and AcceleratedCopyWith runs the chosen loop.
 */
#include "AcceleratedCopy.h"

#include <string.h>

#include "CpuFeatures.h"

namespace {

bool Aligned(const void* p, uintptr_t alignment)
{
    // Works for powers of two: 0x1008 & 15 is 8, so not 16-byte aligned, while 0x1008 & 7 is 0.
    return (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0;
}

}  // namespace

AcceleratedCopyPath ChooseCopyPath(uint32_t features, const void* dest, const void* src, size_t count)
{
    // The 128-byte loops use aligned loads and stores, which fault on other addresses, so one
    // misaligned pointer rules both out.
    const bool aligned16 = Aligned(dest, 16) && Aligned(src, 16);
    if ((features & CpuSse2) && count >= 128 && aligned16)
        return CopyPathSse2;
    if ((features & CpuSse) && count >= 128 && aligned16)
        return CopyPathSse;
    if ((features & CpuMmx) && count >= 64 && Aligned(dest, 8) && Aligned(src, 8))
        return CopyPathMmx;
    return CopyPathPlain;
}

void AcceleratedCopyWith(uint32_t features, void* dest, const void* src, size_t count)
{
    switch (ChooseCopyPath(features, dest, src, count)) {
    case CopyPathSse2:
        CopyBlocksSse2(dest, src, count);
        break;
    case CopyPathSse:
        CopyBlocksSse(dest, src, count);
        break;
    case CopyPathMmx:
        CopyBlocksMmx(dest, src, count);
        break;
    case CopyPathPlain:
        memcpy(dest, src, count);
        break;
    }
}

void AcceleratedCopy(void* dest, const void* src, size_t count)
{
    AcceleratedCopyWith(CpuFeatures, dest, src, count);
}
