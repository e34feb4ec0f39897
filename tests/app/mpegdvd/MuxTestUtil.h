// Helpers of the multiplexer tests: an independent reader of the packs the
// multiplexer writes, and a packet stream that hands out packets of chosen
// sizes and times.
#pragma once

#include "DvdAuthorParams.h"
#include "PacketStream.h"
#include "ReadAheadBuffer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mpegdvdtest {

struct PesInfo {
    int streamId = 0;
    int substreamId = -1;  // private stream 1: the first payload byte
    int length = 0;        // serialised bytes
    int headerDataLength = 0;
    int stuffing = 0;  // 0xFF bytes behind the optional fields
    bool pts = false, dts = false, pstd = false;
    long long ptsTicks = 0, dtsTicks = 0;
    int payloadAt = 0;  // offset in the pack of the elementary-stream bytes
    int payloadLength = 0;
};

struct PackInfo {
    long long scr = 0;  // 27 MHz
    unsigned muxRate = 0;
    bool systemHeader = false;
    bool nav = false;  // PCI and DSI packets
    std::vector<PesInfo> packets;
    std::string error;  // empty when the pack parsed cleanly to 2048 bytes
};

// Key of an elementary stream: stream id, or 0x100 + sub-stream id for
// private stream 1.
int streamKey(const PesInfo& p);

// Parses every 2048-byte pack; each PackInfo's error says what did not fit.
std::vector<PackInfo> parsePacks(const std::vector<std::uint8_t>& vob);
// The elementary streams carried in the packs, by key. Private headers
// (AC-3 3 bytes, LPCM 6 bytes) are left out, as a demultiplexer does.
std::map<int, std::vector<std::uint8_t>> collectStreams(const std::vector<std::uint8_t>& vob,
                                                        const std::vector<PackInfo>& packs);

// A read-ahead buffer over the bytes whose source the multiplexer takes
// over (the scheduler deletes it); the bytes must outlive the multiplex.
qorv::ReadAheadBuffer* ownedInput(const std::vector<std::uint8_t>& bytes);

// A packet stream that produces the given packets: stream id 0xE0 with the
// MPEG-2 stream header, total serialised sizes as given, optional DTS
// (sorted and reported as the time stamp) or delivery times, and a payload
// whose first byte names the stream. It ends after the last one.
class ScriptedStream : public qorv::pes::PacketStream {
public:
    struct Item {
        int size = 2034;
        long long dts = -1;      // with PTS = DTS; -1 for none
        unsigned time = 0;       // delivery time without a DTS
        bool unitStart = false;  // sets the scheduler's unit-start mark
    };
    ScriptedStream(std::vector<Item> items, std::uint8_t tag, int bitRate);
    bool nextPacket(qorv::pes::Packet& packet, int limit, std::uint8_t* flag) override;
    int bitRate() override { return bitRate_; }
    int taken() const { return next_; }

private:
    std::vector<Item> items_;
    std::uint8_t tag_;
    int bitRate_;
    int next_ = 0;
    std::uint8_t header_[64];
    std::vector<std::uint8_t> payload_;
};

// Authoring records of the entry-point tests.
DvdStream makeStream(int type, const std::string& file);
DvdTrack makeTrack(int type, const std::string& file, std::vector<DvdStream> streams = {});
DvdMenuButton makeButton(int x0, int y0, int x1, int y1, int paint);

// Collects what the library sends to its log function (one capture at a time).
struct LogCapture {
    LogCapture() { lines().clear(); }
    static int fn(int type, const char* text);
    static std::vector<std::pair<int, std::string>>& lines();
    // The type of the first message that contains the text, -1 when none does.
    static int find(const std::string& text);
};

// Decodes the run-length data of one field (rows of width pixels, as many
// as rows) into pixel codes 0 to 3; false when the data ends early.
bool decodeField(const std::uint8_t* data, int size, int width, int rows, std::vector<std::uint8_t>& codes);
// Decodes a whole sub-picture unit into a width x height bitmap of codes.
bool decodeUnit(const std::uint8_t* unit, int size, int width, int height, std::vector<std::uint8_t>& codes);

}  // namespace mpegdvdtest
