// Frame holders: MediaData is a byte buffer (owned or attached) with a
// data size, a time and a frame type; VideoData adds a picture of a colour
// format, its planes and their pitches inside that buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "UmcTypes.h"

namespace UMC {

class MediaData {
public:
    MediaData() = default;
    virtual ~MediaData() = default;
    MediaData(const MediaData&) = delete;
    MediaData& operator=(const MediaData&) = delete;

    // Uses the caller's memory (not owned); data size 0.
    void SetBufferPointer(uint8_t* buffer, size_t size);
    uint8_t* GetBufferPointer() const { return buffer_; }
    size_t GetBufferSize() const { return size_; }
    Status SetDataSize(size_t n);
    size_t GetDataSize() const { return dataSize_; }

    // Seconds; end -1 when unknown.
    void SetTime(double start, double end = -1)
    {
        start_ = start;
        end_ = end;
    }
    double GetTime() const { return start_; }
    double GetEndTime() const { return end_; }
    void SetFrameType(FrameType t) { type_ = t; }
    FrameType GetFrameType() const { return type_; }

    // Forgets the buffer (and frees it when owned).
    virtual void Release();

protected:
    uint8_t* buffer_ = nullptr;
    size_t size_ = 0;
    size_t dataSize_ = 0;
    double start_ = -1;
    double end_ = -1;
    FrameType type_ = NONE_PICTURE;
    std::vector<uint8_t> owned_;
};

class VideoData : public MediaData {
public:
    // The geometry only; Alloc makes the buffer. Widths and heights of 0
    // or less are refused.
    Status Init(int width, int height, ColorFormat format);
    Status Alloc();
    void Release() override;

    int Width() const { return width_; }
    int Height() const { return height_; }
    ColorFormat GetColorFormat() const { return format_; }
    int PlaneCount() const { return planes_; }
    uint8_t* Plane(int i) const { return plane_[i]; }
    int Pitch(int i) const { return pitch_[i]; }
    // Bytes of the whole picture in this format (planes back to back).
    size_t FrameSize() const { return frameSize_; }

    void SetPictureStructure(PictureStructure ps) { structure_ = ps; }
    PictureStructure GetPictureStructure() const { return structure_; }

private:
    void Layout();

    int width_ = 0;
    int height_ = 0;
    ColorFormat format_ = YUV420;
    int planes_ = 0;
    uint8_t* plane_[3] = {};
    int pitch_[3] = {};
    size_t frameSize_ = 0;
    PictureStructure structure_ = PS_FRAME;
};

}  // namespace UMC
