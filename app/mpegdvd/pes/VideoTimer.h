// Derives presentation and decoding times for an MPEG-1/2 video elementary
// stream as it passes through buffer by buffer: for the first picture that
// starts in a buffer, pts = (temporal reference + pictures before its GOP)
// / frame rate and dts = (pictures before it - 1) / frame rate.
#pragma once

#include "DvdCallbacks.h"
#include "EsViews.h"
#include "LogCallback.h"
#include "StartCodeScanner.h"

namespace qorv {

class VideoTimer {
public:
    // disablesetdts nonzero: never report that a DTS may be written.
    VideoTimer(int disablesetdts, DvdLogFn log);
    VideoTimer(const VideoTimer&) = delete;
    VideoTimer& operator=(const VideoTimer&) = delete;

    // Added to every 90 kHz result (the owning stream's start time).
    void setOffset(s32 offset) { offset_ = offset; }

    // Scans one buffer. The tick results and newGop are reset on entry;
    // pts and dts (seconds) are written only when negative on entry, for
    // the first picture that starts in the buffer, together with the ticks
    // and hasDts. Returns the number of sequence end codes in the buffer.
    int scan(const u8* buffer, int length, double& pts, double& dts, bool& hasDts, bool& newGop, s32& ptsTicks,
             s32& dtsTicks);
    // scan() into lastPts/lastDts/hasDts/newGop (reset first).
    int scanPicture(const u8* buffer, int length);

    // Keeps the scanning state, to look a few bytes ahead and undo it.
    void save() { saved_ = state_; }
    void restore() { state_ = saved_; }

    double frameRate() const { return state_.frameRate; }
    int aspectRatioCode() const { return state_.aspectRatio; }
    // Of the last sequence header, in units of 400 bit/s.
    u32 bitRateValue() const { return state_.bitRateValue; }
    s32 pictureCount() const { return state_.pictureCount; }
    s64 bytePosition() const { return state_.bytePosition; }
    int picturesInGop() const { return state_.picturesInGop; }
    int previousGopSize() const { return state_.previousGopSize; }
    unsigned lastTemporalReference() const { return state_.lastTemporalReference; }
    ves::PictureHeader pictureHeader() const { return ves::PictureHeader(state_.picture); }
    ves::SequenceHeader sequenceHeader() const { return ves::SequenceHeader(state_.sequence); }

    double lastPts() const { return lastPts_; }
    double lastDts() const { return lastDts_; }
    bool hasDts() const { return hasDts_; }
    bool newGop() const { return newGop_; }

private:
    struct State {
        u8 picture[8];
        u8 sequence[12];
        int pictureHeld;
        int sequenceHeld;
        StartCodeScanner scanner;
        s32 picturesAtGop;
        int picturesInGop;
        int previousGopSize;
        double frameRate;
        unsigned lastTemporalReference;
        int aspectRatio;
        u32 bitRateValue;
        s64 bytePosition;
        s32 pictureCount;
    };
    void takeSequenceHeader();
    bool logging() const { return log_.callback != nullptr; }

    State state_;
    State saved_;
    s32 offset_;
    int disablesetdts_;
    LogCallback log_;
    double lastPts_;
    double lastDts_;
    bool hasDts_;
    bool newGop_;
};

}  // namespace qorv
