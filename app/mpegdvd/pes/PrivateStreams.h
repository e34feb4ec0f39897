// Packet streams in private stream 1 (0xBD), whose payloads begin with a
// sub-stream id: DVD sub-picture units (0x20 + n), AC-3 frames (0x80 + n)
// and DVD LPCM (0xA0 + n).
#pragma once

#include "PacketStream.h"

namespace qorv {
namespace pes {

// A sub-picture elementary stream is a concatenation of units, each
// starting with its own 16-bit big-endian size. Every unit starts a packet
// with a PTS: the next record of the ".timing" file, or the start time
// without one.
class SubpictureStream : public PacketStream {
public:
    SubpictureStream(ReadAheadBuffer* input, int streamNumber, s32 startTime, DvdLogFn log, const char* timingFile);
    // The flag is set to 0. A unit whose size is below 2 or runs past a
    // header cut by the end of the input ends the stream with an error line.
    bool nextPacket(Packet& packet, int limit, u8* flag) override;
    int bitRate() override { return 0; }

    // Set when a damaged unit ended the stream.
    bool failed() const { return failed_; }

private:
    int streamNumber_;
    const u8* window_;
    u8 header_[1000];
    Timestamp lastTime_;
    int unitSize_;
    int consumed_;
    bool failed_;
};

// The common frame of the AC-3 and LPCM streams: every packet but a
// stream's last is cut for a full pack (packet length 2028), with a header
// data length of 10 (PTS, and on the first packet the P-STD field) and the
// sub-stream id and the kind's private header behind it.
class PrivateAudioStream : public PacketStream {
public:
    PrivateAudioStream(ReadAheadBuffer* input, int streamNumber, s32 startTime, DvdLogFn log, const char* timingFile,
                       int privateHeaderSize);

protected:
    // Writes the header and takes the window; 0 when the input is exhausted
    // (the packet is then cleared).
    int beginPacket(Packet& packet);
    // Sets the packet length and binds everything into the packet.
    void finishPacket(Packet& packet, int n);
    TimestampField ptsField() { return TimestampField(header_ + 9); }
    SubstreamId substreamField() { return SubstreamId(header_ + 19); }
    u8* privateHeader() { return header_ + 20; }

    int streamNumber_;
    bool firstPacket_;
    const u8* window_;
    u8 header_[2000];
    int privateHeaderSize_;
    s64 samplesSeen_;
    s64 framesSeen_;
};

// AC-3 frames; a packet carries a PTS when a frame starts in it.
class Ac3Stream : public PrivateAudioStream {
public:
    Ac3Stream(ReadAheadBuffer* input, int streamNumber, s32 startTime, DvdLogFn log, const char* timingFile);
    bool nextPacket(Packet& packet, int limit, u8* flag) override;
    int bitRate() override { return 384000; }

    s64 framesSeen() const { return framesSeen_; }

private:
    int nextFrame_;
    u8 partial_[5];
    int partialLength_;
};

// DVD LPCM: 16-bit 48 kHz stereo samples copied unchanged, counted in
// 320-byte frames of 1/600 s.
class PcmStream : public PrivateAudioStream {
public:
    PcmStream(ReadAheadBuffer* input, int streamNumber, s32 startTime);
    bool nextPacket(Packet& packet, int limit, u8* flag) override;
    int bitRate() override { return 1536000; }

private:
    int frameNumber_;
    int nextFrame_;
};

}  // namespace pes
}  // namespace qorv
