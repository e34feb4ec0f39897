/*
 * Turns YUV samples into packed RGB by table lookup: each channel is a luma term plus its chroma
 * terms in units of 1/8192, shifted down and clamped by Clip. The row-pair functions share the
 * RowPair loop and differ only in the lambda that packs a pixel, while YuvToBgr forms the same
 * sums for a single pixel. They all read one set of tables, built on first use and constant
 * afterwards.
 */
#include "YuvToRgbRowPair.h"

namespace rowconv {

namespace {

// Contributions of each component, indexed by the 8-bit sample, already
// carrying the rounding half; the clip table maps the shifted sum
// (-278..533 for any input) to 0..255.
struct Tables {
    int32_t y[256], rv[256], gu[256], gv[256], bu[256];
    uint8_t clip[1024];
    Tables()
    {
        for (int i = 0; i < 256; ++i) {
            // Only the luma table carries the half, 4096, and each sum has exactly one luma term,
            // so it is added once. Luma 16 gives 4096 >> 13 = 0, and 235 gives 2092261 >> 13 =
            // 255.
            y[i] = 9535 * (i - 16) + 4096;
            rv[i] = 13074 * (i - 128);
            gu[i] = -3203 * (i - 128);
            gv[i] = -6660 * (i - 128);
            bu[i] = 16531 * (i - 128);
        }
        for (int i = 0; i < 1024; ++i) {
            const int x = i - 384;
            clip[i] = (uint8_t)(x < 0 ? 0 : x > 255 ? 255 : x);
        }
    }
};

const Tables& T()
{
    static const Tables tables;
    return tables;
}

inline uint8_t Clip(int32_t sum)
{
    // Sums can be negative, so this relies on an arithmetic right shift. The 384 must match the
    // offset in the clip table; the extreme sums land on entries 107 and 918.
    return T().clip[(sum >> 13) + 384];
}

// Writes the pixel of luma sample yy with the chroma terms of its pair.
template <class Store>
void RowPair(uint8_t* d1, uint8_t* d2, const uint8_t* y1, const uint8_t* y2, const uint8_t* u, const uint8_t* v,
             int pairs, Store store)
{
    const Tables& t = T();
    for (int k = 0; k < pairs; ++k) {
        // One U and one V sample serve a 2 x 2 block, so their terms are looked up once for four
        // pixels.
        const int32_t r = t.rv[v[k]], g = t.gu[u[k]] + t.gv[v[k]], b = t.bu[u[k]];
        for (int i = 0; i < 2; ++i) {
            const int32_t a = t.y[y1[2 * k + i]], c = t.y[y2[2 * k + i]];
            store(d1, 2 * k + i, Clip(a + b), Clip(a + g), Clip(a + r));
            store(d2, 2 * k + i, Clip(c + b), Clip(c + g), Clip(c + r));
        }
    }
}

}  // namespace

// The arguments index 256-entry tables directly and must lie in 0..255.
void YuvToBgr(int y, int u, int v, uint8_t out[3])
{
    const Tables& t = T();
    out[0] = Clip(t.y[y] + t.bu[u]);
    out[1] = Clip(t.y[y] + t.gu[u] + t.gv[v]);
    out[2] = Clip(t.y[y] + t.rv[v]);
}

void I420ToRgb32RowPair(uint8_t* d1, uint8_t* d2, const uint8_t* y1, const uint8_t* y2, const uint8_t* u,
                        const uint8_t* v, int pairs)
{
    RowPair(d1, d2, y1, y2, u, v, pairs, [](uint8_t* d, int x, uint8_t b, uint8_t g, uint8_t r) {
        d[4 * x] = b;
        d[4 * x + 1] = g;
        d[4 * x + 2] = r;
        d[4 * x + 3] = 0;
    });
}

void I420ToRgb24RowPair(uint8_t* d1, uint8_t* d2, const uint8_t* y1, const uint8_t* y2, const uint8_t* u,
                        const uint8_t* v, int pairs)
{
    RowPair(d1, d2, y1, y2, u, v, pairs, [](uint8_t* d, int x, uint8_t b, uint8_t g, uint8_t r) {
        d[3 * x] = b;
        d[3 * x + 1] = g;
        d[3 * x + 2] = r;
    });
}

void I420ToRgb565RowPair(uint8_t* d1, uint8_t* d2, const uint8_t* y1, const uint8_t* y2, const uint8_t* u,
                         const uint8_t* v, int pairs)
{
    RowPair(d1, d2, y1, y2, u, v, pairs, [](uint8_t* d, int x, uint8_t b, uint8_t g, uint8_t r) {
        const uint16_t p = (uint16_t)(((r >> 3) << 11) | ((g >> 3) << 6) | (b >> 3));
        d[2 * x] = (uint8_t)p;
        d[2 * x + 1] = (uint8_t)(p >> 8);
    });
}

void I420ToRgb555RowPair(uint8_t* d1, uint8_t* d2, const uint8_t* y1, const uint8_t* y2, const uint8_t* u,
                         const uint8_t* v, int pairs)
{
    RowPair(d1, d2, y1, y2, u, v, pairs, [](uint8_t* d, int x, uint8_t b, uint8_t g, uint8_t r) {
        const uint16_t p = (uint16_t)(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        d[2 * x] = (uint8_t)p;
        d[2 * x + 1] = (uint8_t)(p >> 8);
    });
}

}  // namespace rowconv
