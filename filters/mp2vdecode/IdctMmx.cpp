// Built with -mmmx.
#include "IdctMmxCore.h"

void IdctInitMmx()
{
    // Rewrites the shared tables in place, so a second run would permute entries already permuted;
    // IdctInitOnce keeps it to one run per guard.
    IdctPermuteScan(ZigzagScan, IdctLayoutMmx);
    IdctPermuteScan(AlternateScan, IdctLayoutMmx);
}

void IdctTransformMmx(int16_t* block)
{
    idctmmx::Transform<false>(block);
}

void IdctCopyMmx(int16_t* block, uint8_t* dest, int32_t stride)
{
    idctmmx::Copy<false>(block, dest, stride);
}

void IdctAddMmx(int32_t last, int16_t* block, uint8_t* dest, int32_t stride)
{
    idctmmx::Add<false>(last, block, dest, stride);
}
