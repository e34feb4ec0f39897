// Parameter sets of the encoders. VideoStreamInfo describes the picture;
// the codec sets add their own members. Members described as "further"
// are carried for the filters' option blocks and not read by these
// engines (see the engines' headers for what each member means to them).
#pragma once

#include <cstdint>

#include "UmcTypes.h"

namespace UMC {

struct VideoStreamInfo {
    int width = 0;  // the encoded size; a negative value counts by its magnitude
    int height = 0;
    ColorFormat color_format = YUV420;
    int bitrate = 0;  // bit/s
    int aspect_ratio_width = 1;
    int aspect_ratio_height = 1;
    double framerate = 0;  // frames per second
    double duration = 0;
    int interlace_type = 0;
};

struct VideoEncoderParams {
    virtual ~VideoEncoderParams() = default;
    VideoStreamInfo info;
    int numThreads = 0;  // 0: the engine's choice
};

// MPEG-4 Part 2 (Visual): members in the order the MPEG-4 option block
// keeps them from its encoded size on.
struct MPEG4EncoderParams : VideoEncoderParams {
    int profile = 0;  // 0 Simple, 9 Advanced Real Time Simple, 15 Advanced Simple
    int level = 0;
    int Width = 0;  // encoded width and height as the block states them
    int Height = 0;
    int TimeResolution = 25;
    int TimeIncrement = 1001;
    int32_t further72[3] = {};
    int32_t further148[2] = {};
    int32_t further220 = 0;
    int quantIVOP = 6;
    int quantPVOP = 6;
    int quantBVOP = 6;
    int IVOPdist = 100;  // frames from one I-VOP to the next
    int PVOPdist = 2;    // distance between reference VOPs: PVOPdist - 1 B-VOPs between
    int searchRange[6] = {15, 15, 15, 15, 15, 15};
    int32_t further268[9] = {};
    int VideoPacketLength = 8192;  // bits
    int32_t further308[20] = {};
    int RateControl = 2;  // 0 quantiser, 1 constant, 2 variable bit rate
    int32_t further396 = 0;
};

// H.264: the members of the H.264 option block besides the picture.
struct H264EncoderParams : VideoEncoderParams {
    int profile_idc = 77;
    int level_idc = 51;
    int param48 = 1;
    int param104 = 0;
    int PFrameDistance = 1;  // PFrameDistance - 1 B pictures between references
    int param112 = 0;
    int num_ref_frames = 1;
    int param120 = 1;
    int rate_control = 2;  // 0 quantiser, 1 constant, 2 variable bit rate
    int8_t quantI = 20;
    int8_t quantP = 20;
    int8_t quantB = 20;
    int16_t param136 = 1;
    int8_t param138[3] = {};
    int32_t param144[3] = {2, 2, 2};
    int32_t param156 = 0;
    int32_t param160 = 1;
    int32_t param164[2] = {8, 8};
    int32_t param172[3] = {};
    int8_t direct_pred_mode = 0;  // 0 temporal, 1 spatial
    int32_t param188 = 1;
    int8_t param192 = 1;
    int8_t param193 = 1;
    int8_t param194 = 0;
    int32_t param196 = 1;
    int IFrameDistance = 20;  // frames from one I picture to the next
    int IDRDistance = 1;      // I pictures from one IDR to the next
    int8_t param208 = 1;
    int8_t param216 = 0;
    int32_t param220[3] = {};
    int8_t param232 = 0;
    int32_t param236[2] = {};
    int32_t param244[3] = {8, 8, 8};
    int32_t param256 = 0;
};

}  // namespace UMC
