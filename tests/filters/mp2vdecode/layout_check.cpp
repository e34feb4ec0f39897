// Checks the decoder's packed and RGB outputs against scalar models of its
// conversion rules, applied to its own YV12 output of the same stream:
// exactly, and for RGB also within 2 of BT.601 computed in floating point.
//   layout_check WIDTH HEIGHT yuy2|rgb32|rgb24|rgb565 OURS.yv12 OURS.out
// The sample rows are WIDTH pixels (biWidth); WIDTH is a multiple of 8.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

static bool ReadAll(const char* path, std::vector<unsigned char>& out)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    unsigned char b[65536];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0)
        out.insert(out.end(), b, b + n);
    fclose(f);
    return true;
}

static int Clip(int x)
{
    return x < 0 ? 0 : x > 255 ? 255 : x;
}

int main(int argc, char** argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: %s WIDTH HEIGHT MODE OURS.yv12 OURS.out\n", argv[0]);
        return 2;
    }
    const int w = atoi(argv[1]), h = atoi(argv[2]);
    const std::string mode = argv[3];
    std::vector<unsigned char> yv12, out;
    if (!ReadAll(argv[4], yv12) || !ReadAll(argv[5], out)) {
        fprintf(stderr, "cannot read the inputs\n");
        return 2;
    }
    const int bpp = mode == "yuy2" ? 2 : mode == "rgb32" ? 4 : mode == "rgb24" ? 3 : mode == "rgb565" ? 2 : 0;
    if (!bpp)
        return 2;
    const size_t in = (size_t)w * h * 3 / 2, frameOut = (size_t)w * h * bpp;
    const size_t frames = yv12.size() / in;
    if (frames == 0 || out.size() != frames * frameOut) {
        printf("%s: %zu frames of YV12 but %zu bytes of output (%zu expected)\n", mode.c_str(), frames, out.size(),
               frames * frameOut);
        return 1;
    }
    long mismatches = 0, far = 0;
    for (size_t f = 0; f < frames; ++f) {
        const unsigned char* Y = &yv12[f * in];
        const unsigned char* V = Y + (size_t)w * h;  // YV12: V before U
        const unsigned char* U = V + (size_t)w * h / 4;
        const unsigned char* o = &out[f * frameOut];
        const int cw = w / 2;
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) {
                const int y = Y[r * w + x];
                if (mode == "yuy2") {
                    // Even rows take their chroma row; odd rows the mean of the rows
                    // around them, except the last two rows, which share the last.
                    const int k = r / 2, last = h / 2 - 1;
                    int u = U[k * cw + x / 2], v = V[k * cw + x / 2];
                    if ((r & 1) && k < last) {
                        u = (u + U[(k + 1) * cw + x / 2]) >> 1;
                        v = (v + V[(k + 1) * cw + x / 2]) >> 1;
                    }
                    const unsigned char* p = o + (size_t)r * w * 2 + (x & ~1) * 2;
                    const int got = p[(x & 1) ? 2 : 0], gu = p[1], gv = p[3];
                    if (got != y || gu != u || gv != v)
                        ++mismatches;
                    continue;
                }
                const int u = U[(r / 2) * cw + x / 2], v = V[(r / 2) * cw + x / 2];
                const int yy = 9535 * (y - 16) + 4096;
                const int R = Clip((yy + 13074 * (v - 128)) >> 13);
                const int G = Clip((yy - 3203 * (u - 128) - 6660 * (v - 128)) >> 13);
                const int B = Clip((yy + 16531 * (u - 128)) >> 13);
                const unsigned char* p = o + (size_t)(h - 1 - r) * w * bpp + (size_t)x * bpp;  // bottom-up
                int gr, gg, gb;
                if (bpp == 2) {
                    const int px = p[0] | p[1] << 8;
                    if (px != (((R >> 3) << 11) | ((G >> 3) << 6) | (B >> 3)))
                        ++mismatches;
                    continue;
                }
                gb = p[0], gg = p[1], gr = p[2];
                if (gr != R || gg != G || gb != B || (bpp == 4 && p[3] != 0))
                    ++mismatches;
                const double fr = 1.164 * (y - 16) + 1.596 * (v - 128);
                const double fg = 1.164 * (y - 16) - 0.391 * (u - 128) - 0.813 * (v - 128);
                const double fb = 1.164 * (y - 16) + 2.018 * (u - 128);
                if (fabs(Clip((int)lround(fr)) - gr) > 2 || fabs(Clip((int)lround(fg)) - gg) > 2 ||
                    fabs(Clip((int)lround(fb)) - gb) > 2)
                    ++far;
            }
    }
    printf("%s: %zu frames, %ld samples off the model, %ld pixels beyond 2 of BT.601\n", mode.c_str(), frames,
           mismatches, far);
    return mismatches || far ? 1 : 0;
}
