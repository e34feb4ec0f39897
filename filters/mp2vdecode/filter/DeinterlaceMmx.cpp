/*
 * MMX row routines that work on whole blocks only, leaving any remaining bytes to the caller.
 * Blending and expansion widen bytes to 16-bit words by interleaving them with zero, while
 * averaging stays in bytes. Each routine ends with _mm_empty, because MMX shares its registers
 * with the x87 unit and later floating-point code would otherwise fail.
 */
#include "DeinterlaceMmx.h"

#include <mmintrin.h>

#include "MmxLoadStore.h"

using rowconv::Load64;
using rowconv::Store64;

void BlendRowMmx(uint8_t* d, const uint8_t* a, const uint8_t* b, const uint8_t* c, int32_t blocks)
{
    const __m64 zero = _mm_setzero_si64(), two = _mm_set1_pi16(2);
    for (int32_t i = 0; i < blocks; ++i, a += 8, b += 8, c += 8, d += 8) {
        const __m64 va = Load64(a), vb = Load64(b), vc = Load64(c);
        __m64 lo = _mm_add_pi16(_mm_unpacklo_pi8(va, zero), _mm_unpacklo_pi8(vc, zero));
        __m64 hi = _mm_add_pi16(_mm_unpackhi_pi8(va, zero), _mm_unpackhi_pi8(vc, zero));
        lo = _mm_add_pi16(lo, _mm_slli_pi16(_mm_unpacklo_pi8(vb, zero), 1));
        hi = _mm_add_pi16(hi, _mm_slli_pi16(_mm_unpackhi_pi8(vb, zero), 1));
        // The largest sum is 4 * 255 + 2 = 1022, so words cannot overflow and the pack never
        // saturates. Inputs 10, 20 and 31 give 83 >> 2 = 20.
        lo = _mm_srli_pi16(_mm_add_pi16(lo, two), 2);
        hi = _mm_srli_pi16(_mm_add_pi16(hi, two), 2);
        Store64(d, _mm_packs_pu16(lo, hi));
    }
    _mm_empty();
}

void AverageRowMmx(uint8_t* d, const uint8_t* a, const uint8_t* c, int32_t blocks)
{
    // (a + c) >> 1 without a carry out of the byte: (a & c) + ((a ^ c) >> 1),
    // the shift done on words with the bit that crosses each byte masked.
    const __m64 low7 = _mm_set1_pi8(0x7F);
    for (int32_t i = 0; i < blocks; ++i, a += 8, c += 8, d += 8) {
        const __m64 va = Load64(a), vc = Load64(c);
        // For FF and FD the common bits are FD and the halved difference is 1, giving FE.
        const __m64 half = _mm_and_si64(_mm_srli_pi16(_mm_xor_si64(va, vc), 1), low7);
        Store64(d, _mm_add_pi8(_mm_and_si64(va, vc), half));
    }
    _mm_empty();
}

void ExpandBlocksTo16BitMmx(uint16_t* d, const uint8_t* s, int32_t blocks)
{
    const __m64 zero = _mm_setzero_si64();
    uint8_t* out = reinterpret_cast<uint8_t*>(d);
    for (int32_t i = 0; i < blocks; ++i, s += 16, out += 32) {
        const __m64 first = Load64(s), second = Load64(s + 8);
        // Zero as the high byte makes each byte a little-endian word of the same value: AB becomes
        // 00AB, so 16 bytes in give 32 bytes out.
        Store64(out, _mm_unpacklo_pi8(first, zero));
        Store64(out + 8, _mm_unpackhi_pi8(first, zero));
        Store64(out + 16, _mm_unpacklo_pi8(second, zero));
        Store64(out + 24, _mm_unpackhi_pi8(second, zero));
    }
    _mm_empty();
}
