// Unaligned 8-byte loads and stores of MMX registers, for the files built
// for MMX (include it only there).
#pragma once

#include <mmintrin.h>
#include <stdint.h>
#include <string.h>

namespace rowconv {

inline __m64 Load64(const uint8_t* p)
{
    __m64 v;
    memcpy(&v, p, 8);
    return v;
}

inline void Store64(uint8_t* p, __m64 v)
{
    memcpy(p, &v, 8);
}

}  // namespace rowconv
