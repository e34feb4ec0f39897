// The prefilter stage and the trailer pictures.
#include <string.h>

#include "YuvResize.h"

extern "C" void qorvPreFilterYUV(int a, int b, const MvxWord* const source[3], MvxWord* const destination[3])
{
    if (a <= 0 || b <= 0)
        return;
    const size_t luma = (size_t)a * b;
    memcpy(destination[0], source[0], luma * 2);
    memcpy(destination[1], source[1], luma / 4 * 2);
    memcpy(destination[2], source[2], luma / 4 * 2);
}

extern "C" void qorvPreFilterYUV2(int width, int height, MvxWord* const planes[3], MvxWord* const[3])
{
    MvxWord* plane = planes[0];
    for (int r = 0; r < height; ++r) {
        MvxWord* s = plane + (size_t)r * width;
        const bool lastRow = r == height - 1;
        int left = s[0];  // the unfiltered left neighbour
        for (int c = 1; c < width; ++c) {
            const int here = s[c];
            // The last column's right neighbour is the next row's first
            // sample (not filtered yet); the plane's last sample is its own.
            const int right = c + 1 < width ? s[c + 1] : (lastRow ? here : s[width]);
            const int p = c == 1 ? here : left;
            s[c] = (MvxWord)((right + 2 * here + p) >> 2);
            left = here;
        }
    }
}

namespace {

// Room for a 720 x 576 picture; trailer pictures are 704 x 576, packed from
// the start of each plane.
const int kTrailerWidth = 704, kTrailerHeight = 576;
MvxWord g_trailerY[720 * 576];
MvxWord g_trailerU[360 * 288];
MvxWord g_trailerV[360 * 288];

}  // namespace

extern "C" int qorvReadTrailer(QorvTrailerCallback callback, int width, int height, MvxWord* y, MvxWord* u, MvxWord* v)
{
    if (!callback)
        return 1;
    const int result = callback(g_trailerY, g_trailerU, g_trailerV);
    const MvxWord* const trailer[3] = {g_trailerY, g_trailerU, g_trailerV};
    if (width != kTrailerWidth || height != kTrailerHeight) {
        MvxWord* const out[3] = {y, u, v};
        qorvResizeYUV(kTrailerWidth, kTrailerHeight, width, height, trailer, out, 0);
    } else {
        const size_t luma = (size_t)kTrailerWidth * kTrailerHeight;
        memcpy(y, g_trailerY, luma * 2);
        memcpy(u, g_trailerU, luma / 4 * 2);
        memcpy(v, g_trailerV, luma / 4 * 2);
    }
    return result;
}
