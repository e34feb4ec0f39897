// Turns the PES packets of several packet streams into a DVD program
// stream of 2048-byte packs: for every pack it picks the pending packet
// with the earliest time, computes the system clock reference, puts a
// navigation pack (system header, PCI and DSI) before each group of
// pictures and fills the pack to exactly 2048 bytes with header stuffing
// or a padding packet. Packets are never copied: a pack points at the
// pending packet, which points into its stream's buffers, and the caller
// serialises the pack before asking for the next one.
#pragma once

#include "PesPacket.h"
#include "PrsPack.h"

#include <string>
#include <vector>

namespace qorv {

namespace pes {
class PacketStream;
}

class PackScheduler {
public:
    static constexpr int kPackSize = 2048;
    // A pack minus its 14-byte header: the most one PES packet may take.
    static constexpr int kPacketLimit = 2034;
    // 10.08 Mbit/s in units of 50 bytes/s.
    static constexpr u32 kMuxRate = 25200;

    PackScheduler();
    // Closes and deletes the source under every stream's read-ahead
    // buffer, then deletes the streams.
    ~PackScheduler();
    PackScheduler(const PackScheduler&) = delete;
    PackScheduler& operator=(const PackScheduler&) = delete;

    // Takes ownership of the stream (and of the source under its read-ahead
    // buffer). Streams added after the first nextPack are not scheduled.
    void addStream(pes::PacketStream* stream);
    // The owner's work buffer: pack and system headers are written at its
    // start. At least 2048 bytes; the owner keeps it alive.
    void setWorkBuffer(u8* buffer, int size);

    // Fills an empty pack and returns 1, or returns 0 when every stream has
    // ended and every pending packet was written. Without a work buffer of
    // at least 2048 bytes nothing is produced.
    int nextPack(prs::Pack& pack);

    // Appends a sub-picture unit to the file as private-stream-1 packs
    // (sub-stream 0x20, PTS 20145 on the first, SCR 6000 on all). Returns
    // the packs written, or -1 when the file cannot be opened or written.
    int setspu(const std::string& outputName, const u8* unit, int size);

    int streamCount() const { return int(streams_.size()); }
    u64 scr() const { return scr_; }

private:
    struct Slot {
        u8 mark = 0;
        bool ended = false;
        pes::Packet packet;
        Timestamp selection;
    };

    void fetch();
    bool liveSlotsFilled() const;
    void decideNavPack();
    void advanceScr();
    int writeSystemHeader(u8* at, prs::Pack& pack, u32 rateBound, int audioBound);
    void makeNavPack(prs::Pack& pack);

    std::vector<pes::PacketStream*> streams_;
    u8* work_;
    int workSize_;
    u8 padding_[kPackSize];
    u8 nav_[kPackSize];
    u32 muxRate_;
    pes::Packet dsi_;
    pes::Packet pci_;
    pes::Packet* chosen_;
    pes::Packet paddingPacket_;
    bool navPending_;
    bool navNow_;
    // 27 MHz units.
    u64 scr_;
    bool newTimeSeen_;
    bool timeDue_;
    // Low 32 bits of the last time stamp fetched (90 kHz).
    u32 lastTime_;
    double rateSum_;
    std::vector<Slot> slots_;
    bool started_;
};

}  // namespace qorv
