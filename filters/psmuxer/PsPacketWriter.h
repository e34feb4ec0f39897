// Byte layouts of the program streams the multiplexer writes: MPEG-1 and
// MPEG-2 pack headers, the system header, PES packets (the MPEG-2 form and
// the fixed-size MPEG-1 form of CD sectors), padding packets, the fixed
// VCD system headers, the DVD navigation pack, end codes and the zero
// block of CD audio sectors. Every piece goes to the sink as one write.
#pragma once

#include "MuxInterfaces.h"

#include <cstdint>
#include <vector>

// Time-stamp flags of a PES packet.
constexpr int kPesPts = 2;
constexpr int kPesDts = 4;

// One entry of the system header.
struct SystemHeaderStream {
    int streamId;
    bool video;
    int pstdSize;  // bytes
};

class PsPacketWriter {
public:
    PsPacketWriter(IEventSink* sink, bool mpeg2) : sink_(sink), mpeg2_(mpeg2) {}

    bool Mpeg2() const { return mpeg2_; }
    int64_t BytesWritten() const { return written_; }

    // The pack header in the form of the stream (MPEG-2 with 0-7 stuffing
    // bytes, or MPEG-1); returns its length.
    int PackHeader(int64_t scr, int rate, int stuffing);
    int PackHeaderSize(int stuffing) const { return mpeg2_ ? 14 + stuffing : 12; }

    // Builds the system header kept for the leading packs; writes nothing.
    void BuildSystemHeader(int rate, bool csps, bool audioLock, bool videoLock, bool packetRateRestriction,
                           const std::vector<SystemHeaderStream>& streams);
    int SystemHeaderSize() const { return int(systemHeader_.size()); }
    void WriteSystemHeader();
    // The fixed video-only or audio-only header of a VCD's first sectors.
    void VcdSystemHeader(bool audio);

    // MPEG-2 PES packet; returns its length. ac3Frames/firstAccessUnit are
    // written as the AC-3 sub-header when ac3SubstreamId is not 0.
    int Mpeg2Pes(int64_t pts, int64_t dts, int flags, bool bit55, bool extension, int streamId, int stuffing,
                 const BYTE* payload, int length, int ac3SubstreamId, int ac3Frames, int firstAccessUnit);
    // Header size of such a packet (without payload).
    static int Mpeg2PesHeaderSize(int flags, bool extension, int stuffing, bool ac3);

    // MPEG-1 PES packet of the CD rules: its header has a fixed size (18
    // bytes for video, 13 for audio); returns the packet length.
    int Mpeg1Pes(int64_t pts, int64_t dts, int flags, int streamId, bool video, int pstdSize, const BYTE* payload,
                 int length);
    static int Mpeg1PesHeaderSize(bool video) { return video ? 18 : 13; }

    // A padding packet of n bytes in all (n >= 6; 7 for MPEG-1).
    void Padding(int n);
    // The 2048-byte navigation pack with empty PCI and DSI.
    void NavigationPack(int64_t scr);
    void EndCode(uint32_t code);
    // The 20 zero bytes that close a CD audio sector.
    void ZeroBlock();

private:
    void Write(const BYTE* p, int n);

    IEventSink* sink_;
    bool mpeg2_;
    int64_t written_ = 0;
    std::vector<BYTE> systemHeader_;
};

// ORs the low `width` bits of value into buf so that its last bit lands at
// bit position lastBit (bit 0 is the top bit of byte 0).
void PutBits(BYTE* buf, uint64_t value, int width, int lastBit);
// A 5-byte PTS/DTS field with the 4-bit prefix.
void PutTimestamp(BYTE* p, int prefix, int64_t ts);
