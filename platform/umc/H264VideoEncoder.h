// H.264 through x264, as an Annex B stream with the sequence and picture
// parameter sets before every IDR picture. How the parameter set reaches it:
// - profile_idc 66 Baseline, 77 Main, 100 High; 88 (Extended) gives Main
//   and 110, 122, 144 give High: this 8-bit 4:2:0 build makes no other;
//   level_idc is written as set;
// - IFrameDistance × IDRDistance is the IDR interval (0 counts as 1), with
//   I pictures forced between every IFrameDistance frames; scene cuts add
//   none, so key frames fall where the settings say;
// - PFrameDistance - 1 B pictures stand between references (none for
//   Baseline); num_ref_frames and direct_pred_mode go to x264 as they are;
// - rate_control 0 codes at the constant quantiser quantI, 1 holds the bit
//   rate with a one-second buffer, 2 aims at bitrate on average;
// - the frame rate becomes the stream's timing, exactly for NTSC rates.
// The members named paramNNN are not used.
#pragma once

#include "VideoEncoder.h"

struct x264_t;

namespace UMC {

class H264VideoEncoder : public VideoEncoder {
public:
    H264VideoEncoder() = default;
    ~H264VideoEncoder() override;

    Status GetFrame(MediaData* in, MediaData* out) override;
    Status Reset() override;

    // The profile_idc x264 writes for a requested one.
    static int EffectiveProfile(int profile_idc);

private:
    bool TakeParams(VideoEncoderParams* params) override;
    Status Open() override;
    bool IsOpen() const override { return enc_ != nullptr; }

    H264EncoderParams params_;
    x264_t* enc_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    long long pts_ = 0;
};

}  // namespace UMC
