/*
 * Cuts MPEG-1 layer I/II and AC-3 audio into frames and times them in 90 kHz ticks. A handler
 * searches byte by byte for a usable header, works out size and duration from it, has StampFrame
 * fill info_, then reads on until unit_ holds the whole frame. The base class's reader thread
 * calls ProcessAccessUnit for one frame at a time and hands unit_ over afterwards.
 */
#include "InputHandler.h"

#include <DebugTrace.h>
#include <mpegcore/AudioRates.h>

namespace {

constexpr int kAudioDecoderBuffer = 4096;

}  // namespace

void CAudioTimestamp::SetTimeOffset(int64_t ticks)
{
    CInputHandler::SetTimeOffset(ticks);
}

void CAudioTimestamp::StopVolumeAt(int64_t pts)
{
    DbgLog((LOG_TRACE, 2, "PauseRequest() on audio"));
    CInputHandler::StopVolumeAt(pts);
}

bool CAudioTimestamp::StampFrame(int duration)
{
    const int64_t pts = timeOffset_ + nextPts_;
    if (stopVolume_ && pts >= stopVolumePts_) {
        // The header bytes gathered so far belong to a frame past the end, so they are dropped
        // before EndVolume makes ThreadMain leave its loop.
        unit_.clear();
        EndVolume();
        return false;
    }
    info_.flags |= kUnitStart | kUnitPtsValid | kUnitDtsValid;
    info_.pts = info_.dts = pts;
    info_.duration = duration;
    info_.bufferSize = kAudioDecoderBuffer;
    nextPts_ += duration;
    return true;
}

void CMPEG1AudioHandler::ProcessAccessUnit()
{
    // Sync on a frame header whose fields are all usable; bytes that hold
    // none are dropped.
    int h[4];
    for (;;) {
        unit_.clear();
        h[0] = ReadByte();
        if (h[0] != 0xFF)
            continue;
        if ((PeekByte() & 0xF0) != 0xF0)
            continue;
        h[1] = ReadByte();
        const int layer = (h[1] >> 1) & 3;
        if (layer != 3 && layer != 2)  // layer I or II
            continue;
        h[2] = ReadByte();
        h[3] = ReadByte();
        const int rateIndex = h[2] >> 4, sampleIndex = (h[2] >> 2) & 3;
        if (rateIndex == 0 || rateIndex == 15 || sampleIndex == 3)
            continue;
        const bool layer1 = layer == 3;
        // Only the MPEG-1 tables: the CD and DVD rules take nothing else.
        const int sampleRate = mpegcore::kMpegAudioSampleRates[mpegcore::kMpeg1Audio][sampleIndex];
        const int kbit =
            mpegcore::kMpegAudioBitRates[mpegcore::mpegAudioBitRateColumn(true, layer1 ? 1 : 2)][rateIndex];
        const int padding = (h[2] >> 1) & 1;
        const int size =
            layer1 ? 4 * (12 * kbit * 1000 / sampleRate + padding) : 144 * kbit * 1000 / sampleRate + padding;
        const int samples = layer1 ? 384 : 1152;
        info_.bitRate = kbit * 1000;
        info_.kind = kKindMpeg1Audio;
        info_.averageSize = size;
        // Durations from the running sample count keep 44.1 kHz streams
        // from drifting.
        samples_ += samples;
        // At 44.1 kHz a layer II frame lasts about 2351.02 ticks: the first 48 frames get 2351 and
        // the 49th 2352, which brings the end to exactly 115200.
        const int64_t end = samples_ * 90000 / sampleRate;
        if (!StampFrame(int(end - nextPts_)))
            return;
        while (int(unit_.size()) < size)
            ReadByte();
        return;
    }
}

void CAC3AudioHandler::ProcessAccessUnit()
{
    for (;;) {
        unit_.clear();
        if (ReadByte() != 0x0B)
            continue;
        // Peeking leaves a mismatch unread, so it can start the next try: in 0B 0B 77 the second
        // 0B is still found as the sync byte.
        if (PeekByte() != 0x77)
            continue;
        ReadByte();
        ReadByte();
        ReadByte();  // crc1
        const int b4 = ReadByte();
        const int fscod = b4 >> 6, code = b4 & 0x3F;
        if (fscod == 3 || code > 37)
            continue;
        const int sampleRate = mpegcore::kAc3SampleRates[fscod];
        const int kbit = mpegcore::kAc3BitRates[code >> 1];
        const int size = mpegcore::ac3FrameWords(unsigned(fscod), unsigned(code)) * 2;
        info_.bitRate = kbit * 1024;
        info_.kind = kKindAc3;
        info_.averageSize = size;
        // An AC-3 frame holds 1536 samples, and 1536 * 90000 = 138240000; at 48 kHz that is 2880
        // ticks.
        if (!StampFrame(138240000 / sampleRate))
            return;
        while (int(unit_.size()) < size)
            ReadByte();
        return;
    }
}
