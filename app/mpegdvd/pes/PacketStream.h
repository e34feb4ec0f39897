// The source of PES packets for the DVD multiplexer: one per input. A
// packet stream reads its elementary stream through a read-ahead buffer,
// cuts it into pieces that fit one 2048-byte pack, writes a PES header for
// each piece into a buffer of its own and describes the result in a
// pes::Packet, which stays valid until the stream's next call.
#pragma once

#include "DvdCallbacks.h"
#include "PesPacket.h"
#include "TimingReader.h"

namespace qorv {

class ReadAheadBuffer;

namespace pes {

class PacketStream {
public:
    // Takes ownership of the read-ahead buffer (not of its source); a null
    // input is an empty stream. The timing file (may be null) is opened
    // at once.
    PacketStream(ReadAheadBuffer* input, s32 startTime, DvdLogFn log, const char* timingFile);
    virtual ~PacketStream();
    PacketStream(const PacketStream&) = delete;
    PacketStream& operator=(const PacketStream&) = delete;

    // Fills the packet with the next PES packet of at most limit bytes in
    // all. Returns true, with the packet cleared, when the input is
    // exhausted; false when a packet was produced. The flag byte (may be
    // null) is an in/out mark whose use depends on the stream.
    virtual bool nextPacket(Packet& packet, int limit, u8* flag) = 0;
    // Bit rate in bit/s.
    virtual int bitRate() = 0;

    // True without input or when the input is at its end.
    bool eof() const;
    s32 startTime() const { return startTime_; }
    ReadAheadBuffer* input() const { return input_; }
    s32 bytesDelivered() const { return bytesDelivered_; }
    s32 currentPts() const { return currentPts_; }
    s32 currentDts() const { return currentDts_; }

protected:
    // The stream header every stream writes: marker '10', scrambling 0,
    // priority 0, copyright 0, and every optional flag cleared.
    static void writeStreamHeader(StreamHeader sh, bool original, bool dataAlignment);

    s32 startTime_;
    ReadAheadBuffer* input_;
    s32 bytesDelivered_;
    s32 currentPts_;
    s32 currentDts_;
    DvdLogFn log_;
    TimingReader timing_;
};

}  // namespace pes
}  // namespace qorv
