#include "VideoEncoder.h"

#include <cstring>

namespace UMC {

Status VideoEncoder::Emit(const uint8_t* data, size_t size, FrameType type, MediaData* out)
{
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
    auto* v = dynamic_cast<VideoData*>(in);
    return v && v->GetColorFormat() == YUV420 && v->Width() == width && v->Height() == height &&
           v->GetBufferPointer() && v->GetBufferSize() >= v->FrameSize();
}

}  // namespace UMC
