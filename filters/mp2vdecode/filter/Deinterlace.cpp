/*
 * Filters and copies 8-bit picture planes row by row. Where the processor and the alignment allow,
 * whole blocks of a row go to the SSE2 or MMX routines and a scalar loop finishes the remaining
 * bytes. BobPlane builds on the other routines: BlitPlane copies the kept field to every second
 * row, then AverageLines fills the rows between, so the copy must come first.
 */
#include "Deinterlace.h"

#include <stddef.h>

#include "AcceleratedCopy.h"
#include "CpuFeatures.h"
#include "DeinterlaceMmx.h"
#include "DeinterlaceSse2.h"

namespace {

inline uint8_t Avg2(uint8_t a, uint8_t b)
{
    return (uint8_t)((a + b + 1) >> 1);
}

bool Aligned16(const void* p, int32_t pitch)
{
    // OR-ing address and pitch tests both at once; when both are multiples of 16, every row starts
    // aligned.
    return (((uintptr_t)p | (uintptr_t)pitch) & 15) == 0;
}

}  // namespace

void BlendPlane(uint8_t* d, const uint8_t* s, int32_t n, int32_t h, int32_t dp, int32_t sp)
{
    if (h < 2)
        return;
    // This has to precede the alignment test, which a pitch of 0 would pass whatever the real
    // pitch is.
    if (dp == 0)
        dp = sp;
    const bool sse2 = (CpuFeatures & CpuSse2) && Aligned16(d, dp) && Aligned16(s, sp);
    const bool mmx = !sse2 && (CpuFeatures & CpuMmx);
    // With n = 360, SSE2 takes 22 blocks, done is 352 and the scalar loop handles the last 8
    // bytes.
    const int32_t blocks = sse2 ? n / 16 : mmx ? n / 8 : 0, done = sse2 ? blocks * 16 : blocks * 8;
    for (int32_t i = 0; i < n; ++i)
        d[i] = Avg2(s[i], s[i + sp]);
    // Each row reads the source row above it, so source and destination must not overlap: a
    // blended row would feed into the next.
    for (int32_t k = 1; k + 1 < h; ++k) {
        const uint8_t* a = s + (k - 1) * sp;
        const uint8_t* b = a + sp;
        const uint8_t* c = b + sp;
        uint8_t* o = d + k * dp;
        if (blocks && sse2)
            BlendRowSse2(o, a, b, c, blocks);
        else if (blocks)
            BlendRowMmx(o, a, b, c, blocks);
        for (int32_t i = done; i < n; ++i)
            o[i] = (uint8_t)((a[i] + 2 * b[i] + c[i] + 2) >> 2);
    }
    const uint8_t* a = s + (h - 2) * sp;
    uint8_t* o = d + (h - 1) * dp;
    for (int32_t i = 0; i < n; ++i)
        o[i] = Avg2(a[i], a[i + sp]);
}

bool BlitPlane(int32_t width, int32_t rows, uint8_t* d, int32_t dp, int32_t dbits, const uint8_t* s, int32_t sp,
               int32_t sbits)
{
    if (dbits != sbits)
        return false;
    const size_t bytes = (size_t)width * dbits / 8;
    for (int32_t r = 0; r < rows; ++r)
        AcceleratedCopy(d + r * dp, s + r * sp, bytes);
    return true;
}

void AverageLines(uint8_t* d, int32_t h, int32_t p)
{
    if (h <= 1)
        return;
    // The pitch is also the number of bytes processed per row, so it must be positive.
    const bool sse2 = (CpuFeatures & CpuSse2) && Aligned16(d, p);
    const bool mmx = !sse2 && (CpuFeatures & CpuMmx);
    const int32_t blocks = sse2 ? p / 16 : mmx ? p / 8 : 0, done = sse2 ? blocks * 16 : blocks * 8;
    for (int32_t r = 0; r < h - 2; r += 2) {
        const uint8_t* a = d + r * p;
        const uint8_t* c = a + 2 * p;
        uint8_t* b = d + (r + 1) * p;
        if (blocks && sse2)
            AverageRowSse2(b, a, c, blocks);
        else if (blocks)
            AverageRowMmx(b, a, c, blocks);
        for (int32_t i = done; i < p; ++i)
            b[i] = Avg2(a[i], c[i]);
    }
    // With 4 rows the loop fills only row 1; row 3 has no row below it and copies row 2.
    if (!(h & 1))
        AcceleratedCopy(d + (h - 1) * p, d + (h - 2) * p, (size_t)p);
}

void BobPlane(uint8_t* d, const uint8_t* s, int32_t n, int32_t h, int32_t dp, int32_t sp, bool top)
{
    if (top) {
        BlitPlane(n, h / 2, d, 2 * dp, 8, s, 2 * sp, 8);
        AverageLines(d, h, dp);
        return;
    }
    BlitPlane(n, h / 2, d + dp, 2 * dp, 8, s + sp, 2 * sp, 8);
    // Starting one row down makes the kept bottom field the even rows of this call. With h = 4,
    // rows 1 and 3 are kept and row 2 becomes their average.
    AverageLines(d + dp, h - 1, dp);
    // Row 0 has no field row above it to interpolate from: repeat row 1, so
    // the picture shows nothing left over from an earlier one.
    if (h > 1)
        AcceleratedCopy(d, d + dp, (size_t)n);
}
