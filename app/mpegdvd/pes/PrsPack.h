// The in-memory program-stream pack: views of its pack header and optional
// system header with stream entries, and the PES packets it carries.
// The multiplexer fills it so that the serialised pack is 2048 bytes.
#pragma once

#include "PesViews.h"
#include "PrsViews.h"
#include "Stream.h"

#include <vector>

namespace qorv {
namespace prs {

class Pack : public Stream {
public:
    Pack();

    bool eof() override { return false; }
    // Writes the 14 pack header bytes, the system header (12 bytes and 3
    // per stream entry) when there is one, then every packet in order.
    // Returns the bytes written, or -1 when a part does not fit in size.
    int read(u8* destination, int size) override;
    int close() override { return 0; }

    void setPackHeader(PackHeader h);
    void setSystemHeader(SystemHeader h);
    void addStreamEntry(pes::PSTDBuffer entry) { entries_.push_back(entry); }
    // The pack does not own the packet.
    void addPacket(Stream* packet) { packets_.push_back(packet); }

    bool isSet() const { return headerSet_; }
    bool hasSystemHeader() const { return hasSystemHeader_; }
    PackHeader packHeader() const { return packHeader_; }
    SystemHeader systemHeader() const { return systemHeader_; }
    const std::vector<pes::PSTDBuffer>& streamEntries() const { return entries_; }
    const std::vector<Stream*>& packets() const { return packets_; }

private:
    bool headerSet_;
    bool hasSystemHeader_;
    PackHeader packHeader_;
    SystemHeader systemHeader_;
    std::vector<pes::PSTDBuffer> entries_;
    std::vector<Stream*> packets_;
};

}  // namespace prs
}  // namespace qorv
