// SDL2_image under Wine, as the menu stills will use it: IMG_Load of the
// PNG, JPEG and BMP fixtures and SDL_ConvertSurface to 24 bits, compared
// with ffmpeg's rgb24 decode of the same file made on the host.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "SmokeFiles.h"

namespace {

// Every loop and index below relies on this size, so the reference must be exactly 160 * 120 * 3 =
// 57600 bytes and the converted surface must match it before a pixel is read.
constexpr int kWidth = 160, kHeight = 120;

struct ImageCase {
    const char* file;
    double minPsnr;  // 0: pixel-identical
};

class SdlImageSmoke : public ::testing::TestWithParam<ImageCase> {};

TEST_P(SdlImageSmoke, LoadsAndConvertsTo24BitsAsFfmpegDecodes)
{
    const ImageCase& c = GetParam();
    std::vector<unsigned char> ref;
    std::string name = c.file;
    ASSERT_TRUE(smoke::readFile(smoke::inputPath(name + ".rgb"), ref)) << "ffmpeg's decode is missing";
    ASSERT_EQ(size_t(kWidth) * kHeight * 3, ref.size());

    SDL_Surface* loaded = IMG_Load(smoke::inputPath(name).c_str());
    ASSERT_NE(nullptr, loaded) << IMG_GetError();
    SDL_PixelFormat* fmt = SDL_AllocFormat(SDL_MasksToPixelFormatEnum(24, 0xFF0000, 0xFF00, 0xFF, 0));
    ASSERT_NE(nullptr, fmt) << SDL_GetError();
    // The conversion makes a new surface, so the format and the loaded image can be freed at once,
    // ahead of the assertion that would leave the test.
    SDL_Surface* rgb = SDL_ConvertSurface(loaded, fmt, 0);
    SDL_FreeFormat(fmt);
    SDL_FreeSurface(loaded);
    ASSERT_NE(nullptr, rgb) << SDL_GetError();
    ASSERT_EQ(kWidth, rgb->w);
    ASSERT_EQ(kHeight, rgb->h);
    ASSERT_EQ(3, rgb->format->BytesPerPixel);

    SDL_LockSurface(rgb);
    double sse = 0;
    int differing = 0;
    for (int y = 0; y < kHeight; ++y) {
        // Rows are stepped by the pitch, which may exceed 160 * 3 = 480 bytes; the reference is
        // packed without padding.
        const uint8_t* row = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch;
        for (int x = 0; x < kWidth; ++x) {
            // By the masks, not by byte order: the 24-bit value holds R in bits 16-23.
            const uint8_t* p = row + x * 3;
            uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            const uint8_t got[3] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
            const uint8_t* want = &ref[(size_t(y) * kWidth + x) * 3];
            for (int k = 0; k < 3; ++k) {
                double d = double(got[k]) - want[k];
                sse += d * d;
                differing += got[k] != want[k];
            }
        }
    }
    SDL_UnlockSurface(rgb);
    SDL_FreeSurface(rgb);
    // Lossless cases count differing channel values, up to three a pixel, so a single one fails.
    if (c.minPsnr == 0) {
        EXPECT_EQ(0, differing) << name;
    } else {
        double mse = sse / (double(kWidth) * kHeight * 3);
        // Identical images would divide by zero, so 99 stands for them, above the limit of 45.
        // That limit allows a mean squared error of about 2.06, as 65025 / 2.06 is roughly 10^4.5.
        double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
        EXPECT_GE(psnr, c.minPsnr) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Stills, SdlImageSmoke,
                         ::testing::Values(ImageCase{"still.png", 0}, ImageCase{"still.bmp", 0},
                                           ImageCase{"still.jpg", 45}),
                         [](const ::testing::TestParamInfo<ImageCase>& i) {
                             // Test names may not contain a dot, so the six characters of "still."
                             // are dropped: "still.png" becomes "png". A file name shorter than
                             // six characters would make substr throw.
                             return std::string(i.param.file).substr(6);
                         });

TEST(SdlImageSmokeErrors, ADamagedFileIsRefusedWithAMessage)
{
    SDL_Surface* s = IMG_Load(smoke::inputPath("not_mpeg.txt").c_str());
    EXPECT_EQ(nullptr, s);
    EXPECT_STRNE("", IMG_GetError());
    if (s)
        SDL_FreeSurface(s);
}

}  // namespace
