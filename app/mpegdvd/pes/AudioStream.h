// Packet stream over MPEG audio frames (stream ids 0xC0 + n): each packet
// carries the PTS of the first frame that starts in it.
#pragma once

#include "PacketStream.h"

namespace qorv {
namespace pes {

class AudioStream : public PacketStream {
public:
    AudioStream(ReadAheadBuffer* input, int streamNumber, s32 startTime);

    // A nonzero flag on entry adds the P-STD buffer field (scale 0, size 32).
    bool nextPacket(Packet& packet, int limit, u8* flag) override;
    // The first frame header's bit rate (0 before).
    int bitRate() override { return bitRate_; }

    s64 framesSeen() const { return framesSeen_; }
    s64 samplesSeen() const { return samplesSeen_; }
    int sampleRate() const { return sampleRate_; }

private:
    // Counts the frames that start in the window; windowSamples_ becomes
    // the sample count before the first of them.
    void scanFrames(const u8* window, int length);
    // Counts a frame starting at the given header and returns its length.
    int takeFrame(const u8* header);
    void noteWindowStart();

    int streamNumber_;
    bool firstPacket_;
    int samplesPerFrame_;
    s64 framesSeen_;
    s64 samplesSeen_;
    int sampleRate_;
    int bitRate_;
    u8 header_[1000];
    const u8* window_;
    // Where the next frame header is expected, from the next window's start.
    int nextFrame_;
    // Leading bytes of a frame header cut by the end of the last window.
    u8 partial_[4];
    int partialLength_;
    s64 windowSamples_;
};

}  // namespace pes
}  // namespace qorv
