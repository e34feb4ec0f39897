#include "MediaData.h"

#include <new>

namespace UMC {

namespace {
const size_t kTailBytes = 64;
}

void MediaData::SetBufferPointer(uint8_t* buffer, size_t size)
{
    owned_.clear();
    buffer_ = buffer;
    size_ = buffer ? size : 0;
    dataSize_ = 0;
}

Status MediaData::SetDataSize(size_t n)
{
    if (n > size_)
        return UMC_ERR_NOT_ENOUGH_BUFFER;
    dataSize_ = n;
    return UMC_OK;
}

void MediaData::Release()
{
    std::vector<uint8_t>().swap(owned_);
    buffer_ = nullptr;
    size_ = dataSize_ = 0;
}

Status VideoData::Init(int width, int height, ColorFormat format)
{
    if (width <= 0 || height <= 0)
        return UMC_ERR_INVALID_PARAMS;
    switch (format) {
    case YV12:
    case YUY2:
    case YUV420:
    case RGB32:
    case RGB24:
    case RGB565:
        break;
    default:
        return UMC_ERR_INVALID_PARAMS;
    }
    width_ = width;
    height_ = height;
    format_ = format;
    const int bpp = PackedBytesPerPixel(format);
    if (bpp) {
        frameSize_ = size_t(width) * height * bpp;
    } else {
        const size_t cw = size_t(width + 1) / 2, ch = size_t(height + 1) / 2;
        frameSize_ = size_t(width) * height + 2 * cw * ch;
    }
    Layout();
    return UMC_OK;
}

Status VideoData::Alloc()
{
    if (!frameSize_)
        return UMC_ERR_NOT_INITIALIZED;
    try {
        // Keeps the memory of the frame before when the size stays. The
        // tail is for libswscale, whose vector loops read and write up to a
        // register's width past the last pixel of a row.
        owned_.resize(frameSize_ + kTailBytes);
    } catch (const std::bad_alloc&) {
        return UMC_ERR_ALLOC;
    }
    buffer_ = owned_.data();
    size_ = frameSize_;
    dataSize_ = frameSize_;
    Layout();
    return UMC_OK;
}

void VideoData::Release()
{
    MediaData::Release();
    Layout();
}

void VideoData::Layout()
{
    const int bpp = PackedBytesPerPixel(format_);
    planes_ = bpp ? 1 : 3;
    plane_[0] = plane_[1] = plane_[2] = nullptr;
    if (bpp) {
        pitch_[0] = width_ * bpp;
        pitch_[1] = pitch_[2] = 0;
        plane_[0] = buffer_;
        return;
    }
    const int cw = (width_ + 1) / 2, ch = (height_ + 1) / 2;
    pitch_[0] = width_;
    pitch_[1] = pitch_[2] = cw;
    if (!buffer_)
        return;
    uint8_t* y = buffer_;
    uint8_t* first = y + size_t(width_) * height_;
    uint8_t* second = first + size_t(cw) * ch;
    // YV12 stores V before U; planes 1 and 2 are always U and V.
    plane_[0] = y;
    plane_[1] = format_ == YV12 ? second : first;
    plane_[2] = format_ == YV12 ? first : second;
}

}  // namespace UMC
