// A program stream as a player that paces itself by the stream's clock
// reads it: packs with their SCR, PES packets with their time stamps, and
// the private-stream-2 packets (DVD navigation) with where they lie, so
// that navigation checks can be built on the same reading. The checks say
// what such a player would stumble over: data that arrives after (or too
// close before) the time it is needed, a clock that runs back, audio whose
// time steps back.
#ifndef MVX_TESTSUPPORT_PLAYERCLOCK_H
#define MVX_TESTSUPPORT_PLAYERCLOCK_H

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

enum class StreamKind { Video, Audio, Other };

struct ClockPack {
    long long pos = 0;
    long long scr = 0;  // 90 kHz (the 27 MHz extension left out)
    int mpeg = 0;       // 1 or 2
};

struct ClockPacket {
    long long pos = 0;  // start code
    int stream = 0;     // stream id; private stream 1: 0x100 | substream id
    StreamKind kind = StreamKind::Other;
    int pack = -1;  // index of the pack that holds it
    bool hasPts = false, hasDts = false;
    long long pts = 0, dts = 0;  // dts = pts without a DTS
    long long payload = 0;       // first payload byte (private stream 1: its substream id)
    int payloadLength = 0;
};

// A private-stream-2 packet (a navigation packet on DVD).
struct ClockNavPacket {
    long long pos = 0;
    int pack = -1;
    long long payload = 0;
    int payloadLength = 0;
};

struct ClockReading {
    std::vector<ClockPack> packs;
    std::vector<ClockPacket> packets;
    std::vector<ClockNavPacket> navigation;
    std::string problem;  // empty when the stream is nothing but packs, packets and end codes
};

ClockReading ReadPlayerClock(const std::vector<uint8_t>& bytes);

// A finding's text, printf-style.
std::string Format(const char* format, ...);

// What a stream kind is, from the stream key of ClockPacket.
StreamKind KindOfStream(int stream);

// The smallest lead (decode time minus the SCR of its pack, 90 kHz) of each
// kind, over the packets whose decode time lies in [from, to]; LLONG_MAX
// for a kind without such packets.
struct ClockLeads {
    long long video = LLONG_MAX;
    long long audio = LLONG_MAX;
};
ClockLeads MeasureLeads(const ClockReading& r, long long from = LLONG_MIN, long long to = LLONG_MAX);

// Every finding of a player-paced reading of `bytes` (read into r): an SCR
// that decreases, a packet whose decode time (PTS without DTS) is less than
// `required` of its kind after its pack's SCR, an audio stream whose PTS
// does not rise from packet to packet, and audio time that steps back: a
// frame (MPEG audio, AC-3) or LPCM samples stamped to start before what
// comes before them ends. Each finding names the packet; empty when all is
// well. At most `limit` findings are listed (and a count of the rest).
std::vector<std::string> CheckPlayerClock(const std::vector<uint8_t>& bytes, const ClockReading& r,
                                          const ClockLeads& required, size_t limit = 20);

}  // namespace testsupport

#endif
