// Frames per second of the fast resizer's frame transform (what the filter
// runs on every sample) for a 720 x 576 I420 frame stretched to 352 x 288
// and to 720 x 480 with its default linear interpolation.
//   bench_sizefast.exe [FRAMES]
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "FrameResizer.h"

namespace {

double Seconds()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? atoi(argv[1]) : 500;
    const int iw = 720, ih = 576;
    std::vector<uint8_t> in(iw * ih * 3 / 2);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    const int sizes[][2] = {{352, 288}, {720, 480}};
    for (const auto& size : sizes) {
        FrameResizeParams p;
        p.inWidth = iw;
        p.inHeight = ih;
        p.outWidth = size[0];
        p.outHeight = size[1];
        p.outStride = size[0];
        std::vector<uint8_t> out(size[0] * size[1] * 3 / 2);
        ResizePlanarFrame(in.data(), out.data(), nullptr, p);  // warm-up
        const double start = Seconds();
        for (int n = 0; n < frames; ++n)
            ResizePlanarFrame(in.data(), out.data(), nullptr, p);
        const double s = Seconds() - start;
        printf("sizefast 720x576 -> %dx%d: %d frames in %.3f s = %.1f frames/s\n", size[0], size[1], frames, s,
               frames / s);
    }
    return 0;
}
