// The in-memory PES packet: a set of views into the header buffer and the
// read-ahead window of the packet stream that produced it, serialised by
// read(). It owns no bytes, so it is valid only until its stream produces
// the next packet.
#pragma once

#include "PesViews.h"
#include "Stream.h"
#include "Timestamp.h"

namespace qorv {
namespace pes {

// The PES extension of a packet: the flags byte and the P-STD buffer field
// (the only extension fields this system writes).
class Extension {
public:
    void setFlags(ExtensionFlags flags) { flags_ = flags; }
    void setPstdBuffer(ext::PSTDBuffer pstd) { pstd_ = pstd; }
    ExtensionFlags flags() const { return flags_; }
    ext::PSTDBuffer pstdBuffer() const { return pstd_; }

private:
    ExtensionFlags flags_;
    ext::PSTDBuffer pstd_;
};

class Packet : public Stream {
public:
    Packet();

    bool eof() override { return false; }
    // Writes the packet: header, for ids with the MPEG-2 extension the
    // stream header, PTS, DTS (only with PTS), extension, 0xFF stuffing up
    // to the header data length, sub-stream id and LPCM or AC-3 header;
    // then the payload. Returns the packet length field + 6, or -1 (and
    // writes nothing) when the packet does not fit into size bytes.
    int read(u8* destination, int size) override;
    int close() override { return 0; }

    void setHeader(Header h);
    void setStreamHeader(StreamHeader sh);
    void setPts(TimestampField pts);
    // Binds both fields and sets their prefixes (0011 and 0001) and markers.
    void setPtsDts(TimestampField pts, TimestampField dts);
    void setSubstreamId(SubstreamId id);
    void setLpcmHeader(LpcmHeader h);
    void setAc3Header(Ac3Header h);
    Extension& extension() { return extension_; }
    void setPayload(const u8* data, int length);
    void setTime(Timestamp t) { time_ = t; }

    // The packet holds a packet that has not been taken yet.
    bool isSet() const { return headerSet_; }
    // Clears the set mark and the LPCM mark (the other marks are kept).
    void clear();
    // For a set packet and n below 32: n more stuffing bytes in the header;
    // the header data length and the packet length both grow by n so that
    // the packet stays consistent and its serialised size grows by n.
    void addStuffing(int n);

    Header header() const { return header_; }
    StreamHeader streamHeader() const { return streamHeader_; }
    TimestampField ptsField() const { return pts_; }
    TimestampField dtsField() const { return dts_; }
    SubstreamId substreamId() const { return substreamId_; }
    LpcmHeader lpcmHeader() const { return lpcm_; }
    Ac3Header ac3Header() const { return ac3_; }
    bool hasSubstreamId() const { return hasSubstreamId_; }
    bool hasLpcmHeader() const { return hasLpcm_; }
    bool hasAc3Header() const { return hasAc3_; }
    const u8* payload() const { return payload_; }
    int payloadLength() const { return payloadLength_; }
    Timestamp time() const { return time_; }

    // Whether the serialised packet carries a PTS / a DTS.
    bool hasPts() const;
    bool hasDts() const;
    // The DTS when present, else the PTS when present; false without either.
    bool timeStamp(Timestamp& t) const;
    // The time the multiplexer orders by: DTS, else PTS, else the delivery time.
    Timestamp sortTime() const;
    // Packet length field + 6 (0 without a header).
    int serialisedSize() const;

private:
    bool carriesStreamHeader() const;

    bool headerSet_;
    const u8* payload_;
    int payloadLength_;
    bool hasLpcm_;
    bool hasAc3_;
    bool hasSubstreamId_;
    Header header_;
    StreamHeader streamHeader_;
    TimestampField pts_;
    TimestampField dts_;
    Extension extension_;
    LpcmHeader lpcm_;
    Ac3Header ac3_;
    SubstreamId substreamId_;
    Timestamp time_;
};

}  // namespace pes
}  // namespace qorv
