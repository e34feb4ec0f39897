/*
 * Keeps what the codecs share: whether Init succeeded, and a queue of input times. Init opens the
 * engine at once; Reset closes it but leaves configured_ set, so Ready can open it again for the
 * next frame, while after Close Ready refuses.
 */
#include "VideoEncoder.h"

#include <cstdlib>
#include <cstring>

namespace UMC {

Status VideoEncoder::Init(VideoEncoderParams* params)
{
    // Closing first means that a failed Init leaves the encoder unconfigured, even if it worked
    // before.
    Close();
    if (!params || !TakeParams(params))
        return UMC_ERR_INVALID_PARAMS;
    const Status s = Open();
    if (s != UMC_OK) {
        Reset();
        return s;
    }
    configured_ = true;
    return UMC_OK;
}

Status VideoEncoder::Close()
{
    Reset();
    configured_ = false;
    return UMC_OK;
}

Status VideoEncoder::Ready()
{
    if (!configured_)
        return UMC_ERR_NOT_INITIALIZED;
    if (IsOpen())
        return UMC_OK;
    const Status s = Open();
    if (s != UMC_OK)
        Reset();  // nothing half made stays
    return s;
}

bool VideoEncoder::CheckStreamInfo(const VideoStreamInfo& info, int* width, int* height, int* num, int* den)
{
    *width = std::abs(info.width);
    *height = std::abs(info.height);
    return info.bitrate > 0 && *width > 0 && *height > 0 && FrameRateRatio(info.framerate, num, den);
}

Status VideoEncoder::Emit(const uint8_t* data, size_t size, FrameType type, MediaData* out)
{
    // Checked before the queue is touched, so a packet that does not fit uses up no time.
    if (size > out->GetBufferSize() || !out->GetBufferPointer())
        return UMC_ERR_NOT_ENOUGH_BUFFER;
    std::memcpy(out->GetBufferPointer(), data, size);
    out->SetDataSize(size);
    double t = 0;
    if (!times_.empty()) {
        t = times_.front();
        times_.pop_front();
    }
    out->SetTime(t);
    out->SetFrameType(type);
    return UMC_OK;
}

bool VideoEncoder::FrameFits(MediaData* in, int width, int height)
{
    // The cast gives null for a null input or a plain MediaData, and both are refused.
    auto* v = dynamic_cast<VideoData*>(in);
    return v && v->GetColorFormat() == YUV420 && v->Width() == width && v->Height() == height &&
           v->GetBufferPointer() && v->GetBufferSize() >= v->FrameSize();
}

}  // namespace UMC
