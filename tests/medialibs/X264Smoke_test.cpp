// libx264 through its own API under Wine: an Annex-B stream of a known size
// and picture count, which the host check reads with ffprobe.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "SmokeFiles.h"

extern "C" {
#include <x264.h>
}

namespace {

constexpr int kWidth = 320, kHeight = 240, kFrames = 30;

TEST(X264Smoke, WritesAnAnnexBStreamOfTheSizeAndFrameCountAsked)
{
    x264_param_t param;
    ASSERT_EQ(0, x264_param_default_preset(&param, "veryfast", nullptr));
    param.i_width = kWidth;
    param.i_height = kHeight;
    param.i_csp = X264_CSP_I420;
    param.i_fps_num = 25;
    param.i_fps_den = 1;
    // Annex B puts a start code before each NAL unit, and repeated headers put the parameter sets
    // into the stream itself. The file needs both to be decodable, as nothing else writes the
    // headers.
    param.b_annexb = 1;
    param.b_repeat_headers = 1;
    param.i_log_level = X264_LOG_ERROR;
    ASSERT_EQ(0, x264_param_apply_profile(&param, "high"));
    x264_t* enc = x264_encoder_open(&param);
    ASSERT_NE(nullptr, enc);

    std::string path = smoke::outputPath("x264_api.h264");
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, out);
    x264_picture_t pic, picOut;
    ASSERT_EQ(0, x264_picture_alloc(&pic, X264_CSP_I420, kWidth, kHeight));
    int written = 0;
    // The encoder returns the total bytes of its output, so one write from the first payload
    // covers all the NAL units. A size of 0 means that it is still holding the picture back, and
    // nothing is counted.
    auto emit = [&](x264_nal_t* nals, int n, int size) {
        if (size > 0) {
            ASSERT_EQ(size_t(size), std::fwrite(nals[0].p_payload, 1, size, out));
            ++written;
        }
        (void)n;
    };
    x264_nal_t* nals;
    int n;
    for (int i = 0; i < kFrames; ++i) {
        // A diagonal luma ramp that shifts by 3 with each picture and wraps at 256: the last
        // corner gives 319 + 239 + 87 = 645, stored as 133.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pic.img.plane[0][y * pic.img.i_stride[0] + x] = uint8_t(x + y + 3 * i);
        // The chroma planes of I420 have half the width and height. Their values reach at most 128
        // + 2 * 29 = 186, so they do not wrap.
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < kHeight / 2; ++y)
                for (int x = 0; x < kWidth / 2; ++x)
                    pic.img.plane[p][y * pic.img.i_stride[p] + x] = uint8_t(128 + p * i);
        pic.i_pts = i;
        int size = x264_encoder_encode(enc, &nals, &n, &pic, &picOut);
        ASSERT_GE(size, 0);
        emit(nals, n, size);
    }
    // Pictures held for lookahead and reordering come out only when the encoder is called without
    // a new one. Without this loop the stream would lack its last pictures and the count would
    // fall short of 30.
    while (x264_encoder_delayed_frames(enc) > 0) {
        int size = x264_encoder_encode(enc, &nals, &n, nullptr, &picOut);
        ASSERT_GE(size, 0);
        emit(nals, n, size);
    }
    x264_picture_clean(&pic);
    x264_encoder_close(enc);
    ASSERT_EQ(0, std::fclose(out));
    // x264 hands the NAL units of one picture back as one contiguous block.
    EXPECT_EQ(kFrames, written);
    // For the host check, "h264,320,240" goes into x264_api.h264.expect and "30" into
    // x264_api.h264.frames.
    ASSERT_TRUE(
        smoke::writeText(path + ".expect", "h264," + std::to_string(kWidth) + "," + std::to_string(kHeight) + "\n"));
    ASSERT_TRUE(smoke::writeText(path + ".frames", std::to_string(kFrames) + "\n"));
}

}  // namespace
