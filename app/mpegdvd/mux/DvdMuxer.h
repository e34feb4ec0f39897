// Multiplexes elementary streams (files or memory blocks) into one DVD
// program-stream file of 2048-byte packs: one packet stream per input,
// scheduled by a PackScheduler, every pack written to the output as it is
// made, progress reported per pack.
#pragma once

#include "DvdCallbacks.h"
#include "LogCallback.h"
#include "MuxConfig.h"
#include "PackScheduler.h"

namespace qorv {

class ReadAheadBuffer;

class DvdMuxer {
public:
    static constexpr int kWorkBufferSize = 0x10005;
    static constexpr int kPackBufferSize = 10000;

    DvdMuxer();
    ~DvdMuxer();
    DvdMuxer(const DvdMuxer&) = delete;
    DvdMuxer& operator=(const DvdMuxer&) = delete;

    // Called with (packs written, packs expected); -1 stops the multiplex.
    void setProgress(DvdProgressFn fn) { progress_ = fn; }
    // The caller's step function: stored, never called.
    void setStep(DvdStepFn fn) { step_ = fn; }
    void setLog(DvdLogFn fn) { log_.callback = fn; }
    // A sub-picture unit to append after the multiplexed packs (not owned).
    void setSubpictureUnit(const u8* unit, int size)
    {
        spu_ = unit;
        spuSize_ = size;
    }

    // Copies the configuration and creates the packet streams. 0 on
    // success; 1 when an input file cannot be opened (logged), so that no
    // stream of the multiplex is silently left out.
    int setup(const MuxConfig& config);
    // Multiplexes and returns the packs written (those written before a stop
    // by the progress function included).
    int run();

    // The output could not be opened or written, or an input was missing.
    bool failed() const { return failed_; }
    // The progress function asked to stop.
    bool stopped() const { return stopped_; }
    s64 expectedSize() const { return expectedSize_; }

    // Creates the packet stream of an input type over the buffer (which it
    // takes) and hands it to the scheduler; an unknown type creates nothing
    // and deletes the buffer and its source.
    void createStream(int type, ReadAheadBuffer* input, int startPts, int extra, const char* timingFile);

private:
    DvdProgressFn progress_;
    DvdStepFn step_;
    LogCallback log_;
    PackScheduler scheduler_;
    int videoCount_;
    int audioCount_;
    int pcmCount_;
    int ac3Count_;
    int subpictureCount_;
    s64 expectedSize_;
    MuxConfig config_;
    const u8* spu_;
    int spuSize_;
    bool failed_;
    bool stopped_;
};

}  // namespace qorv
