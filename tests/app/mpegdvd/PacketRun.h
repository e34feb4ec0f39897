// Drives a packet stream to its end the way the multiplexer does, checks
// every packet by serialising it and parsing the bytes back, and can lay
// the packets into 2048-byte packs (one packet each, padded) that outside
// tools demultiplex.
#pragma once

#include "PacketStream.h"

#include <string>
#include <vector>

namespace mpegdvdtest {

struct PacketInfo {
    int size = 0;  // serialised bytes (packet length + 6)
    int streamId = 0;
    int substreamId = -1;  // first payload byte of private stream 1
    int headerDataLength = 0;
    bool pts = false, dts = false;
    unsigned ptsPrefix = 0, dtsPrefix = 0;
    long long ptsTicks = 0, dtsTicks = 0;
    bool pstd = false;
    unsigned pstdScale = 0, pstdSize = 0;
    bool dataAlignment = false;
    int stuffing = 0;             // 0xFF bytes behind the optional fields
    long long payloadOffset = 0;  // in the stream's concatenated payload
    int payloadLength = 0;
    unsigned time = 0;                         // delivery time (low word)
    bool flag = false;                         // the unit-start mark after the call
    std::vector<unsigned char> privateHeader;  // LPCM or AC-3 header bytes
};

struct PacketRun {
    std::vector<unsigned char> payload;
    std::vector<PacketInfo> packets;
    std::vector<unsigned char> packs;  // filled when asked for
    std::string error;                 // empty when every packet checked out
};

// flagIn: the flag byte handed in on every call (the audio stream's P-STD
// request); maxPackets bounds a run that would not end.
PacketRun runPacketStream(qorv::pes::PacketStream& stream, int limit, bool makePacks, unsigned char flagIn = 0,
                          int maxPackets = 100000);

}  // namespace mpegdvdtest
