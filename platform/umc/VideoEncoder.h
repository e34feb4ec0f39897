// What both encoders share: initialisation from a parameter set, one frame
// in per GetFrame (a null input drains what the engine holds), output
// times taken from the inputs in the order frames went in, and a reset
// that drops held frames.
#pragma once

#include <deque>

#include "MediaData.h"
#include "VideoEncoderParams.h"

namespace UMC {

class VideoEncoder {
public:
    virtual ~VideoEncoder() = default;

    // Fails for a zero bit rate or size, a rate the engine cannot take or
    // a parameter set of another codec.
    Status Init(VideoEncoderParams* params);
    // in: a YUV420 frame of the encoded size, its time and a frame-type hint
    // (I_PICTURE asks for a key frame), or null to drain. out receives one
    // coded frame with its time and type (I_PICTURE for key frames); data
    // size 0 while the engine holds frames back. Draining an empty engine:
    // UMC_ERR_NOT_ENOUGH_DATA.
    virtual Status GetFrame(MediaData* in, MediaData* out) = 0;
    // Drops held frames; the next frame starts a new stream with the same
    // parameters.
    virtual Status Reset() = 0;
    // Reset, and the parameters are forgotten.
    Status Close();

protected:
    // Keeps the codec's own parameter set; false for another codec's.
    virtual bool TakeParams(VideoEncoderParams* params) = 0;
    // Opens the engine with the kept parameters.
    virtual Status Open() = 0;
    virtual bool IsOpen() const = 0;
    // Before a frame: initialised, and open again after a reset.
    Status Ready();
    // Encoded size and exact rate of a stream description; false for a
    // zero bit rate, size or rate.
    static bool CheckStreamInfo(const VideoStreamInfo& info, int* width, int* height, int* num, int* den);

    // Hands a coded frame to out with the oldest queued input time.
    Status Emit(const uint8_t* data, size_t size, FrameType type, MediaData* out);
    void ClearTimes() { times_.clear(); }
    void PushTime(double t) { times_.push_back(t); }
    // Checks an input frame against the encoded size.
    static bool FrameFits(MediaData* in, int width, int height);

private:
    std::deque<double> times_;
    bool configured_ = false;
};

}  // namespace UMC
