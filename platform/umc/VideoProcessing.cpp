/*
 * Scales and converts a picture to planar 4:2:0 with libswscale, then optionally blends its lines
 * and passes the input's times on. The scaling context is kept between frames and rebuilt when a
 * size or the input format changes. Init must come before GetFrame, and Close drops the context.
 */
#include "VideoProcessing.h"

#include <cstring>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
#include <libavutil/pixfmt.h>
}

namespace UMC {

namespace {

AVPixelFormat PixelFormatOf(ColorFormat f)
{
    switch (f) {
    case YV12:
    case YUV420:
        return AV_PIX_FMT_YUV420P;  // YV12 hands its planes over swapped
    case YUY2:
        return AV_PIX_FMT_YUYV422;
    case RGB32:
        return AV_PIX_FMT_BGR0;  // B, G, R, x in memory
    case RGB24:
        return AV_PIX_FMT_BGR24;
    case RGB565:
        return AV_PIX_FMT_RGB565LE;
    }
    return AV_PIX_FMT_NONE;
}

// Each line becomes the average of itself and the mean of its neighbours,
// which removes the comb of two fields at the cost of some sharpness.
void BlendFields(uint8_t* plane, int width, int height, int pitch)
{
    // The first and last lines stay as they are for want of a second neighbour, so fewer than
    // three lines leave nothing to blend.
    if (height < 3)
        return;
    // Rows are overwritten in place, so prev keeps the unblended line above; otherwise each result
    // would leak into the next one.
    std::vector<uint8_t> prev(plane, plane + width), cur(width);
    for (int y = 1; y < height - 1; ++y) {
        uint8_t* row = plane + size_t(y) * pitch;
        const uint8_t* next = row + pitch;
        std::memcpy(cur.data(), row, size_t(width));
        // The own line weighs two quarters and each neighbour one, and the 2 rounds: 100 between
        // two lines of 20 gives 242 >> 2 = 60.
        for (int x = 0; x < width; ++x)
            row[x] = uint8_t((2 * cur[x] + prev[x] + next[x] + 2) >> 2);
        prev.swap(cur);
    }
}

}  // namespace

VideoProcessing::~VideoProcessing()
{
    Close();
}

Status VideoProcessing::Init(const VideoProcessingParams* params)
{
    // Dropping the context also lets a new interpolation mode take effect, since swsKey_ does not
    // hold the mode. With null params the earlier settings stay.
    Close();
    if (params)
        params_ = *params;
    ready_ = true;
    return UMC_OK;
}

Status VideoProcessing::Close()
{
    if (sws_)
        sws_freeContext(sws_);
    sws_ = nullptr;
    ready_ = false;
    return UMC_OK;
}

Status VideoProcessing::GetFrame(const VideoData* in, VideoData* out)
{
    if (!ready_)
        return UMC_ERR_NOT_INITIALIZED;
    if (!in || !out || !in->GetBufferPointer() || !out->GetBufferPointer() || out->GetColorFormat() != YUV420)
        return UMC_ERR_INVALID_PARAMS;
    const AVPixelFormat src = PixelFormatOf(in->GetColorFormat());
    const int key[5] = {in->Width(), in->Height(), int(in->GetColorFormat()), out->Width(), out->Height()};
    // After a failed sws_getContext sws_ is null, so the next call tries again whatever swsKey_
    // still holds.
    if (!sws_ || std::memcmp(key, swsKey_, sizeof key) != 0) {
        if (sws_)
            sws_freeContext(sws_);
        const int flags = params_.interpolation == 1   ? SWS_POINT
                          : params_.interpolation == 2 ? SWS_BILINEAR
                                                       : SWS_BICUBIC;
        sws_ = sws_getContext(in->Width(), in->Height(), src, out->Width(), out->Height(), AV_PIX_FMT_YUV420P,
                              flags | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (!sws_)
            return UMC_ERR_FAILED;
        std::memcpy(swsKey_, key, sizeof key);
    }
    const uint8_t* srcPlanes[4] = {in->Plane(0), in->Plane(1), in->Plane(2), nullptr};
    int srcPitch[4] = {in->Pitch(0), in->Pitch(1), in->Pitch(2), 0};
    uint8_t* dstPlanes[4] = {out->Plane(0), out->Plane(1), out->Plane(2), nullptr};
    int dstPitch[4] = {out->Pitch(0), out->Pitch(1), out->Pitch(2), 0};
    // The whole picture goes in as one slice, so a full conversion returns every output line;
    // fewer count as failure.
    if (sws_scale(sws_, srcPlanes, srcPitch, 0, in->Height(), dstPlanes, dstPitch) != out->Height())
        return UMC_ERR_FAILED;
    if (params_.deinterlacing) {
        BlendFields(out->Plane(0), out->Width(), out->Height(), out->Pitch(0));
        // Chroma sizes round up as in VideoData's layout: a width of 5 has 3 chroma samples.
        for (int p = 1; p < 3; ++p)
            BlendFields(out->Plane(p), (out->Width() + 1) / 2, (out->Height() + 1) / 2, out->Pitch(p));
    }
    out->SetTime(in->GetTime(), in->GetEndTime());
    return UMC_OK;
}

}  // namespace UMC
