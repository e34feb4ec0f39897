// MPEG-4 Part 2 through libavcodec's mpeg4 encoder. How the parameter set
// reaches it:
// - profile and level go into the visual object sequence header as given
//   (0 Simple, 15 Advanced Simple, 9 Advanced Real Time Simple);
// - IVOPdist is the key-frame interval (0 and 1: every frame);
// - PVOPdist - 1 B-VOPs stand between reference VOPs, none for Simple;
// - RateControl 0 codes at quantIVOP (P and B follow libavcodec's offsets
//   from it), 1 holds the rate to bitrate with a one-second buffer, 2 aims
//   at bitrate on average;
// - VideoPacketLength, when above 0, splits VOPs into packets with
//   resynchronisation markers;
// - the frame rate becomes the VOP time base, exactly for NTSC rates
//   (30000/1001 for 29.97). The "further" members and the search ranges
//   are not used.
#pragma once

#include "VideoEncoder.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace UMC {

class MPEG4VideoEncoder : public VideoEncoder {
public:
    MPEG4VideoEncoder() = default;
    ~MPEG4VideoEncoder() override;

    Status GetFrame(MediaData* in, MediaData* out) override;
    Status Reset() override;

private:
    bool TakeParams(VideoEncoderParams* params) override;
    Status Open() override;
    bool IsOpen() const override { return ctx_ != nullptr; }
    Status TakePacket(MediaData* out);

    MPEG4EncoderParams params_;
    bool draining_ = false;
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    long long pts_ = 0;
};

}  // namespace UMC
