// Conversion speed of the picture converters, family beside family, and of
// libswscale turning the same 720 x 576 pictures into yuv420p, in one run on
// the same 32-bit Wine target. Not a test; tools/bench prints its figures:
//   build/wine-emulator build/tests/filters/mp2vencode/mp2vencode_bench_converters.exe [SECONDS]
// Prints one line per side: "<format> <family>: P pictures/s".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "PlanarYuvConverters.h"

namespace {

const int kW = 720, kH = 576;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Pictures per second of one conversion, repeated for at least the time.
double Rate(double seconds, const std::function<void()>& convert)
{
    convert();  // warm the caches and any first-use state
    long long n = 0;
    const double start = Now();
    double elapsed = 0;
    do {
        for (int i = 0; i < 10; ++i)
            convert();
        n += 10;
        elapsed = Now() - start;
    } while (elapsed < seconds);
    return n / elapsed;
}

// A buffer 16-byte aligned, as the SSE2 members need.
template <typename T> T* AlignedBuffer(std::vector<uint8_t>& storage, size_t count)
{
    storage.assign(count * sizeof(T) + 16, 0);
    return reinterpret_cast<T*>(((uintptr_t)storage.data() + 15) & ~(uintptr_t)15);
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? atof(argv[1]) : 1.0;
    std::vector<uint8_t> srcStore, yStore, uStore, vStore, outStore;
    uint8_t* src = AlignedBuffer<uint8_t>(srcStore, (size_t)kW * kH * 4);
    std::mt19937 rng(1);
    for (size_t i = 0; i < (size_t)kW * kH * 4; ++i)
        src[i] = (uint8_t)rng();
    MvxWord* y = AlignedBuffer<MvxWord>(yStore, (size_t)kW * kH);
    MvxWord* u = AlignedBuffer<MvxWord>(uStore, (size_t)kW * kH / 4);
    MvxWord* v = AlignedBuffer<MvxWord>(vStore, (size_t)kW * kH / 4);
    uint8_t* out = AlignedBuffer<uint8_t>(outStore, (size_t)kW * kH * 3 / 2);

    struct Side {
        const char *format, *family;
        std::function<void()> run;
    };
    std::vector<Side> sides = {
        {"YUY2", "plain", [&] { convertYUY2ToYUV420SE(0, kW, kH, src, y, u, v); }},
        {"YUY2", "MMX", [&] { convertYUY2ToYUV420SE_MMX(0, kW, kH, src, y, u, v); }},
        {"YUY2", "SSE2", [&] { convertYUY2ToYUV420SE_SSE2(0, kW, kH, src, y, u, v); }},
        {"I420", "plain", [&] { convertI420ToYUV420SE(kW, kH, src, y, u, v); }},
        {"I420", "MMX", [&] { convertI420ToYUV420SE_MMX(kW, kH, src, y, u, v); }},
        {"I420", "SSE", [&] { convertI420ToYUV420SE_SSE(kW, kH, src, y, u, v); }},
        {"I420", "SSE2", [&] { convertI420ToYUV420SE_SSE2(kW, kH, src, y, u, v); }},
        {"RGB32", "plain", [&] { convertRGB32ToYUV420SE(0, kW, kH, src, y, u, v, 0, 3); }},
        {"RGB32", "MMX", [&] { convertRGB32ToYUV420SE_MMX(0, kW, kH, src, y, u, v, 4 * kW); }},
    };
    // libswscale to 8-bit yuv420p from the same bytes.
    const struct {
        const char* format;
        AVPixelFormat pix;
        int planes;
        int bytesPerPixel;
    } peers[] = {
        {"YUY2", AV_PIX_FMT_YUYV422, 1, 2},
        {"I420", AV_PIX_FMT_YUV420P, 3, 1},
        {"RGB32", AV_PIX_FMT_BGRA, 1, 4},
    };
    std::vector<SwsContext*> contexts;
    for (const auto& p : peers) {
        SwsContext* sws =
            sws_getContext(kW, kH, p.pix, kW, kH, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws) {
            fprintf(stderr, "libswscale refuses %s\n", p.format);
            return 1;
        }
        contexts.push_back(sws);
        const uint8_t* in[4] = {src, nullptr, nullptr, nullptr};
        int inStride[4] = {kW * p.bytesPerPixel, 0, 0, 0};
        if (p.planes == 3) {
            in[1] = src + kW * kH, in[2] = src + kW * kH * 5 / 4;
            inStride[1] = inStride[2] = kW / 2;
        }
        uint8_t* const dst[4] = {out, out + kW * kH, out + kW * kH * 5 / 4, nullptr};
        const int dstStride[4] = {kW, kW / 2, kW / 2, 0};
        const std::vector<const uint8_t*> inputs(in, in + 4);
        const std::vector<int> strides(inStride, inStride + 4);
        sides.push_back({p.format, "libswscale", [sws, inputs, strides, dst, dstStride] {
                             sws_scale(sws, inputs.data(), strides.data(), 0, kH, dst, dstStride);
                         }});
    }
    for (const Side& s : sides)
        printf("%s %s: %.1f pictures/s\n", s.format, s.family, Rate(seconds, s.run));
    for (SwsContext* c : contexts)
        sws_freeContext(c);
    return 0;
}
