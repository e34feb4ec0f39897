// Built with -mmmx; the MMX extensions come from MmxExtInstructions.h.
#include "IdctMmxCore.h"

void IdctTransformMmxExt(int16_t* block)
{
    idctmmx::Transform<true>(block);
}

void IdctCopyMmxExt(int16_t* block, uint8_t* dest, int32_t stride)
{
    idctmmx::Copy<true>(block, dest, stride);
}

void IdctAddMmxExt(int32_t last, int16_t* block, uint8_t* dest, int32_t stride)
{
    idctmmx::Add<true>(last, block, dest, stride);
}
