// The MMX members of the YUY2 converters: per pixel pair the chroma terms
// are formed once in four 16-bit lanes (B, G, R, 0) with multipliers in
// units of 1/64 (74 for Y, 102 and -52 for V, 129 and -25 for U), each
// luma term is added with saturation, and the sum is shifted back and
// packed with unsigned saturation, which is the clip to 0..255.
#include <mmintrin.h>
#include <string.h>

#include "RgbRowConverters.h"

namespace rowconv {

namespace {

inline uint32_t Pixel(__m64 chroma, int y)
{
    const short luma = (short)((y - 16) * 74 + 32);  // with the rounding half
    const __m64 sum = _mm_adds_pi16(chroma, _mm_set_pi16(0, luma, luma, luma));
    const __m64 bytes = _mm_packs_pu16(_mm_srai_pi16(sum, 6), _mm_setzero_si64());
    return (uint32_t)_mm_cvtsi64_si32(bytes);
}

template <int D> void FromYuy2Mmx(void* dst, ptrdiff_t dstPitch, const void* src, ptrdiff_t srcPitch, int w, int h)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    const __m64 uWeights = _mm_set_pi16(0, 0, -25, 129), vWeights = _mm_set_pi16(0, 102, -52, 0);
    for (; h > 0; --h, d += dstPitch, s += srcPitch) {
        for (int x = 0; x + 1 < w; x += 2) {
            const uint8_t* q = s + x * 2;
            const short u = (short)(q[1] - 128), v = (short)(q[3] - 128);
            const __m64 chroma =
                _mm_adds_pi16(_mm_mullo_pi16(_mm_set1_pi16(u), uWeights), _mm_mullo_pi16(_mm_set1_pi16(v), vWeights));
            for (int k = 0; k < 2; ++k) {
                const uint32_t bgr = Pixel(chroma, q[k * 2]);
                uint8_t* p = d + (x + k) * D;
                if (D == 4) {
                    memcpy(p, &bgr, 4);
                } else if (D == 3) {
                    memcpy(p, &bgr, 3);
                } else {
                    const int b = bgr & 0xff, g = bgr >> 8 & 0xff, r = bgr >> 16 & 0xff;
                    const int v555 = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
                    p[0] = (uint8_t)v555;
                    p[1] = (uint8_t)(v555 >> 8);
                }
            }
        }
    }
    _mm_empty();
}

}  // namespace

RgbRectConverter Yuy2ConverterMmxFor(int dstBytes)
{
    switch (dstBytes) {
    case 2:
        return FromYuy2Mmx<2>;
    case 3:
        return FromYuy2Mmx<3>;
    case 4:
        return FromYuy2Mmx<4>;
    default:
        return nullptr;
    }
}

}  // namespace rowconv
