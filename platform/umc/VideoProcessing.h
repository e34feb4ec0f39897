// The preprocessor of the encoder filters: any of the six input formats to
// planar 4:2:0 (I420) at the output frame's size through libswscale, with
// an optional deinterlace that blends each line with its neighbours.
#pragma once

#include "MediaData.h"

struct SwsContext;

namespace UMC {

struct VideoProcessingParams {
    int interpolation = 16;  // 16: bicubic; 1: nearest; 2: bilinear
    int deinterlacing = 0;   // 1: blend the fields
};

class VideoProcessing {
public:
    VideoProcessing() = default;
    ~VideoProcessing();
    VideoProcessing(const VideoProcessing&) = delete;
    VideoProcessing& operator=(const VideoProcessing&) = delete;

    Status Init(const VideoProcessingParams* params);
    // in: any format with its buffer; out: YUV420 with its buffer, of any size.
    Status GetFrame(const VideoData* in, VideoData* out);
    Status Close();

private:
    VideoProcessingParams params_;
    bool ready_ = false;
    SwsContext* sws_ = nullptr;
    int swsKey_[5] = {};  // in w, h, format, out w, h of the context
};

}  // namespace UMC
