/*
 * Holds a PES packet as views of header and payload bytes and joins them into one contiguous
 * packet on demand. A packet stream binds the views through the setters, and those for header
 * parts mark the packet as set. What gets written depends both on the bound views and on the flags
 * in the viewed bytes, so a change to the stream's header buffer shows up in read(), timeStamp()
 * and serialisedSize() alike.
 */
#include "PesPacket.h"

#include <cstring>

namespace qorv {
namespace pes {

Packet::Packet()
    : headerSet_(false), payload_(nullptr), payloadLength_(0), hasLpcm_(false), hasAc3_(false), hasSubstreamId_(false)
{}

void Packet::setHeader(Header h)
{
    header_ = h;
    headerSet_ = true;
}

void Packet::setStreamHeader(StreamHeader sh)
{
    streamHeader_ = sh;
    headerSet_ = true;
}

void Packet::setPts(TimestampField pts)
{
    pts_ = pts;
    headerSet_ = true;
}

// Writes prefixes and markers into the viewed bytes, but not the PTS and DTS flags: without those
// in the stream header, hasPts() and hasDts() stay false.
void Packet::setPtsDts(TimestampField pts, TimestampField dts)
{
    pts.setPrefix(3);
    dts.setPrefix(1);
    pts.setMarkers();
    dts.setMarkers();
    pts_ = pts;
    dts_ = dts;
    headerSet_ = true;
}

void Packet::setSubstreamId(SubstreamId id)
{
    substreamId_ = id;
    hasSubstreamId_ = true;
    headerSet_ = true;
}

void Packet::setLpcmHeader(LpcmHeader h)
{
    lpcm_ = h;
    hasLpcm_ = true;
    headerSet_ = true;
}

void Packet::setAc3Header(Ac3Header h)
{
    ac3_ = h;
    hasAc3_ = true;
    headerSet_ = true;
}

void Packet::setPayload(const u8* data, int length)
{
    payload_ = data;
    payloadLength_ = length < 0 ? 0 : length;
}

// The views stay bound, so read() would still serialise the old packet; sortTime() checks the set
// mark and falls back to the delivery time.
void Packet::clear()
{
    headerSet_ = false;
    hasLpcm_ = false;
}

void Packet::addStuffing(int n)
{
    if (!headerSet_ || n <= 0 || n >= 32 || !streamHeader_.isBound() || !header_.isBound())
        return;
    // read() derives the stuffing from this length: raising it from 10 to 14 yields four more 0xFF
    // bytes, and the packet length must grow by the same four.
    streamHeader_.setHeaderDataLength(streamHeader_.headerDataLength() + unsigned(n));
    header_.setPacketLength(header_.packetLength() + unsigned(n));
}

// The id decides first: in a padding packet (0xBE) the payload follows the six header bytes
// directly, even if a stream header is still bound.
bool Packet::carriesStreamHeader() const
{
    return header_.isBound() && streamHeader_.isBound() && hasStreamHeader(header_.streamId());
}

bool Packet::hasPts() const
{
    return carriesStreamHeader() && streamHeader_.ptsFlag() && pts_.isBound();
}

bool Packet::hasDts() const
{
    return hasPts() && streamHeader_.dtsFlag() && dts_.isBound();
}

bool Packet::timeStamp(Timestamp& t) const
{
    if (hasDts()) {
        t = dts_.value();
        return true;
    }
    if (hasPts()) {
        t = pts_.value();
        return true;
    }
    return false;
}

Timestamp Packet::sortTime() const
{
    Timestamp t;
    if (headerSet_ && timeStamp(t))
        return t;
    return time_;
}

int Packet::serialisedSize() const
{
    return header_.isBound() ? int(header_.packetLength()) + 6 : 0;
}

int Packet::read(u8* destination, int size)
{
    if (!header_.isBound())
        return 0;
    // Measure first: a packet that does not fit is not written at all.
    const bool withStreamHeader = carriesStreamHeader();
    int optional = 0;
    int stuffing = 0;
    int privateHeader = 0;
    if (withStreamHeader) {
        if (hasPts())
            optional += hasDts() ? 10 : 5;
        if (streamHeader_.extensionFlag() && extension_.flags().isBound()) {
            optional += 1;
            if (extension_.flags().pstdBuffer() && extension_.pstdBuffer().isBound())
                optional += 2;
        }
        const int hdl = int(streamHeader_.headerDataLength());
        // With a header data length of 10, a PTS (5) and the extension with its P-STD field (1 +
        // 2) leave 2 bytes of stuffing.
        stuffing = hdl > optional ? hdl - optional : 0;
        privateHeader = (hasSubstreamId_ ? 1 : 0) + (hasLpcm_ ? 6 : 0) + (hasAc3_ ? 3 : 0);
    }
    // The sum of the parts and the length field are set independently, so both are checked against
    // the size before the first byte is written.
    const int total = 6 + (withStreamHeader ? 3 + optional + stuffing + privateHeader : 0) + payloadLength_;
    const int result = serialisedSize();
    if (total > size || result > size)
        return -1;

    u8* out = destination;
    auto put = [&out](const void* p, int n) {
        if (n > 0)
            std::memcpy(out, p, size_t(n));
        out += n;
    };
    put(header_.data(), 6);
    if (withStreamHeader) {
        put(streamHeader_.data(), 3);
        if (hasPts()) {
            put(pts_.data(), 5);
            if (hasDts())
                put(dts_.data(), 5);
        }
        if (streamHeader_.extensionFlag() && extension_.flags().isBound()) {
            put(extension_.flags().data(), 1);
            if (extension_.flags().pstdBuffer() && extension_.pstdBuffer().isBound())
                put(extension_.pstdBuffer().data(), 2);
        }
        std::memset(out, 0xFF, size_t(stuffing));
        out += stuffing;
        if (hasSubstreamId_)
            put(substreamId_.data(), 1);
        if (hasLpcm_)
            put(lpcm_.data(), 6);
        if (hasAc3_)
            put(ac3_.data(), 3);
    }
    put(payload_, payloadLength_);
    handedOut_ += result;
    return result;
}

}  // namespace pes
}  // namespace qorv
