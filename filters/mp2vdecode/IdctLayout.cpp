/*
 * Converts natural scan positions to a kernel family's order by rotating index bits.
 */
#include "IdctKernels.h"

int IdctPosition(IdctLayout layout, int j)
{
    switch (layout) {
    case IdctLayoutMmx:
        return (j & 0x38) | ((j & 6) >> 1) | ((j & 1) << 2);
    case IdctLayoutPlain:
        // Row and column bits each rotate right by one: 9 (1, 1) becomes 36 (4, 4).
        return ((j & 0x36) >> 1) | ((j & 9) << 2);
    case IdctLayoutNatural:
        break;
    }
    return j;
}

void IdctPermuteScan(uint8_t table[64], IdctLayout layout)
{
    for (int i = 0; i < 64; ++i)
        table[i] = (uint8_t)IdctPosition(layout, table[i]);
}
