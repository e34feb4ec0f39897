// Rewriting and writing PES packet headers for the cut steps.
#include "snipwise/PacketHeader.h"

#include "mpegcore/StartCodes.h"

#include "snipwise/HugeFile.h"
#include "snipwise/StartCodes.h"
#include "DebugTrace.h"

#include <string.h>

namespace qorv {

namespace {

// A rebased 5-byte time stamp with the prefix nibble of the one read.
void rebaseField(unsigned char* field, const SystemTimeCode* base, const SystemTimeCode* offset, SystemTimeCode* in,
                 SystemTimeCode* out, const char* warning)
{
    // Decoding comes first because the new stamp overwrites the same five bytes; in keeps the old
    // value. A clamped stamp is still written, with just a trace message.
    in->create(field);
    bool clamped = false;
    *out = SystemTimeCode::rebased(in, offset, base, &clamped);
    if (clamped)
        DbgLogString(LOG_TRACE, 1, warning);
    out->encode(field, (unsigned char)(field[0] & 0xF0));
}

}  // namespace

// Moves PTS and DTS by the same base. headerDelta changes the MPEG-2 header length byte only, so
// the caller has to account for the bytes themselves.
int PacketHeader::readModifyWrite(hugefile* source, hugefile* destination, const SystemTimeCode* base,
                                  const SystemTimeCode* offset, SystemTimeCode* newOut, SystemTimeCode* sourceOut,
                                  int lengthDelta, unsigned headerDelta)
{
    return rewrite(source, destination, base, base, offset, newOut, sourceOut, lengthDelta, headerDelta, false);
}

// Gives the DTS a base of its own; with a null dtsBase it works like readModifyWrite() with a
// headerDelta of 0.
int PacketHeader::readModifyWriteDtsBase(hugefile* source, hugefile* destination, const SystemTimeCode* base,
                                         const SystemTimeCode* dtsBase, const SystemTimeCode* offset,
                                         SystemTimeCode* newOut, SystemTimeCode* sourceOut, int lengthDelta)
{
    return rewrite(source, destination, base, dtsBase ? dtsBase : base, offset, newOut, sourceOut, lengthDelta, 0,
                   false);
}

// The null pointers are not used: drop bypasses rebaseField(), and the result stays 1, which
// bypasses the outputs.
int PacketHeader::copyWithoutTimeStamps(hugefile* source, hugefile* destination, int lengthDelta)
{
    return rewrite(source, destination, nullptr, nullptr, nullptr, nullptr, nullptr, lengthDelta, 0, true);
}

// The whole header is gathered first (it is bounded by the packet length
// and by 3 + 255 bytes of MPEG-2 header), then written in one piece.
int PacketHeader::rewrite(hugefile* source, hugefile* destination, const SystemTimeCode* base,
                          const SystemTimeCode* dtsBase, const SystemTimeCode* offset, SystemTimeCode* newOut,
                          SystemTimeCode* sourceOut, int lengthDelta, unsigned headerDelta, bool drop)
{
    // Returns 0 when stamps were rebased, 1 when none were, and SW_ERR_EOF on a short read. The
    // read failures return before anything is written, so they leave no partial header in the
    // destination.
    unsigned char field[2];
    if (!source || !destination || source->read(field, 2) != 2) {
        DbgLog((LOG_ERROR, 1, "Error: PacketHeader RMW EOF"));
        return SW_ERR_EOF;
    }
    m_packetLength = field[0] << 8 | field[1];
    m_bodyStart = source->tell();
    m_headerDataLength = 0;
    m_flags = 0;
    m_timeKind = TIME_NONE;
    const __int64 end = bodyEnd();
    // Only the written length changes; m_packetLength keeps the source value, which limits the
    // reads below. 2000 with a delta of -500 is written as 1500, bytes 05 DC.
    int length = m_packetLength + lengthDelta;
    if (length < 0)
        length = 0;
    // The largest case is 2 length bytes, 64 of stuffing, 3 fixed bytes and 255 of header data,
    // 324 in all.
    unsigned char out[400];
    int n = 0;
    out[n++] = (unsigned char)(length >> 8);
    out[n++] = (unsigned char)length;
    if (m_packetLength == 0) {
        destination->write(out, n);
        return 1;
    }
    unsigned char c;
    int stuffing = 0;
    for (;;) {
        // The position is tested before each read, so stuffing cannot run into the next packet. A
        // packet of up to 64 bytes of 0xFF and nothing else fails here, while read() reports it as
        // having no time.
        if (source->tell() >= end || !source->readByte(&c)) {
            DbgLog((LOG_ERROR, 1, "Error: PacketHeader RMW EOF"));
            return SW_ERR_EOF;
        }
        // The cap keeps out within its bounds; a 65th 0xFF is taken as the header byte and copied
        // by the MPEG-1 branch.
        if (c != 0xFF || stuffing >= 64)
            break;
        ++stuffing;
    }
    SystemTimeCode newPts, newDts;
    int result = 1;
    if ((c & 0xC0) == 0x80) {
        m_kind = KIND_MPEG2;
        unsigned char h[2];
        if (source->read(h, 2) != 2)
            return SW_ERR_EOF;
        int dataLength = h[1];
        if (source->tell() + dataLength > end)
            dataLength = (int)(end - source->tell());
        unsigned char data[256];
        if (source->read(data, dataLength) != dataLength)
            return SW_ERR_EOF;
        m_headerDataLength = dataLength;
        int ptsDts = h[0] >> 6;
        int stamps = ptsDts == 2 ? 5 : ptsDts == 3 ? 10 : 0;
        if (stamps > dataLength)
            stamps = 0;
        if (stamps) {
            m_pts.create(data);
            m_dts = m_pts;
            if (stamps == 10)
                m_dts.create(data + 5);
            m_flags = stamps == 10 ? FLAGS_PTS_DTS : FLAGS_PTS;
            m_timeKind = stamps == 10 ? TIME_PTS_DTS : TIME_PTS;
            if (drop) {
                // The optional fields after the stamps move up; stuffing ends the header.
                h[0] &= 0x3F;
                // The header keeps its size, so the payload offset does not change. With 13 data
                // bytes and both stamps, the last 3 move to the front and 10 bytes of 0xFF follow.
                memmove(data, data + stamps, dataLength - stamps);
                memset(data + dataLength - stamps, 0xFF, stamps);
            } else {
                rebaseField(data, base, offset, &m_pts, &newPts,
                            stamps == 5 ? "Warning: PTS Time set to Zero (write PTS only)"
                                        : "Warning: PTS Time set to Zero (write PTS+DTS)");
                if (stamps == 10)
                    rebaseField(data + 5, dtsBase, offset, &m_dts, &newDts,
                                "Warning: PTS Time set to Zero (write PTS+DTS only)");
                result = 0;
            }
        }
        memset(out + n, 0xFF, stuffing);
        n += stuffing;
        out[n++] = c;
        out[n++] = h[0];
        // headerDelta is unsigned and the cast keeps the low byte, so a delta of minus 5 turns 10
        // into 5. The number of data bytes written below does not follow it.
        out[n++] = (unsigned char)(h[1] + headerDelta);
        memcpy(out + n, data, dataLength);
        n += dataLength;
    } else {
        m_kind = KIND_MPEG1;
        unsigned char std[2];
        bool hasStd = (c & 0xC0) == 0x40;
        if (hasStd) {
            std[0] = c;
            if (!source->readByte(std + 1) || !source->readByte(&c))
                return SW_ERR_EOF;
            m_stdBufferScale = (std[0] >> 5) & 1;
            m_stdBufferSize = (std[0] & 0x1F) << 8 | std[1];
            m_kind = KIND_MPEG1_STD;
        }
        unsigned char data[10];
        // c had to be read to find the layout, but it is also the first byte of the stamp.
        data[0] = c;
        int stamps = (c & 0xF0) == 0x20 ? 5 : (c & 0xF0) == 0x30 ? 10 : 0;
        if (stamps && source->tell() - 1 + stamps > end)
            stamps = 0;
        if (stamps && source->read(data + 1, stamps - 1) != stamps - 1)
            return SW_ERR_EOF;
        int extra = 0;
        if (stamps) {
            m_pts.create(data);
            m_dts = m_pts;
            if (stamps == 10)
                m_dts.create(data + 5);
            m_flags = stamps == 10 ? FLAGS_PTS_DTS : FLAGS_PTS;
            m_timeKind = stamps == 10 ? TIME_PTS_DTS : TIME_PTS;
            if (drop) {
                // A 5-byte stamp becomes 4 bytes of stuffing and the single 0x0F that marks a
                // header without time; 10 bytes become 9 and 1.
                extra = stamps - 1;
                data[0] = 0x0F;
                stamps = 1;
            } else {
                rebaseField(data, base, offset, &m_pts, &newPts,
                            stamps == 5 ? "Warning: PTS Time set to Zero (write PTS only)"
                                        : "Warning: PTS Time set to Zero (write PTS+DTS)");
                if (stamps == 10)
                    rebaseField(data + 5, dtsBase, offset, &m_dts, &newDts,
                                "Warning: PTS Time set to Zero (write PTS+DTS only)");
                result = 0;
            }
        } else {
            stamps = 1;  // the 0x0F (or whatever stood there) is copied
        }
        // MPEG-1 has its stuffing ahead of the buffer size, so the freed bytes go here. 60 2E and
        // a 5-byte stamp come out as four FF, 60 2E and 0F, 7 bytes either way.
        memset(out + n, 0xFF, stuffing + extra);
        n += stuffing + extra;
        if (hasStd) {
            out[n++] = std[0];
            out[n++] = std[1];
        }
        memcpy(out + n, data, stamps);
        n += stamps;
    }
    // Only the header is written; the source is left behind it, and copying the payload is up to
    // the caller.
    destination->write(out, n);
    if (result == 0) {
        DbgLog((LOG_TRACE, 2, "rmw-PTS: %d", (int)newPts.getMS()));
        if (m_timeKind == TIME_PTS_DTS)
            DbgLog((LOG_TRACE, 2, "rmw-DTS: %d", (int)newDts.getMS()));
        // m_pts still holds the stamp as read, newPts the rebased one. Without a rebased stamp
        // neither output is touched, so callers must not rely on them unless the result is 0.
        if (sourceOut)
            *sourceOut = m_pts;
        if (newOut)
            *newOut = newPts;
    } else {
        DbgLog((LOG_TRACE, 3, "rmw-NOTIME"));
    }
    return result;
}

// Writes a fresh header, start code included, with both stamps from m_pts and m_dts. Type 1
// selects MPEG-1, any other value MPEG-2; a null destination gives 0.
int PacketHeader::write(hugefile* destination, int type, int video) const
{
    if (!destination)
        return 0;
    unsigned char b[19] = {0, 0, 1, (unsigned char)(video ? mpegcore::kVideoStreamId : mpegcore::kAudioStreamId)};
    int n;
    if (type == 1) {
        // These lengths are fixed and m_packetLength is not used. For video, 2306 plus the 6 bytes
        // up to here and a 12-byte MPEG-1 pack header make 2324.
        unsigned length = video ? 0x0902 : 0x08EE;
        b[4] = (unsigned char)(length >> 8);
        b[5] = (unsigned char)length;
        // read() decodes these two bytes as scale 1 and size 46 for video, scale 0 and size 32 for
        // audio.
        b[6] = video ? 0x60 : 0x40;
        b[7] = video ? 0x2E : 0x20;
        // The prefix nibbles 3 and 1 mark a PTS that is followed by a DTS.
        m_pts.encode(b + 8, 0x30);
        m_dts.encode(b + 13, 0x10);
        n = 18;
    } else {
        int length = m_packetLength - 14;
        if (length < 0)
            length = 0;
        b[4] = (unsigned char)(length >> 8);
        b[5] = (unsigned char)length;
        b[6] = 0x80;
        b[7] = 0xC0;
        // Ten bytes of header data are exactly the two 5-byte stamps announced by 0xC0, so the
        // payload follows at byte 19.
        b[8] = 0x0A;
        m_pts.encode(b + 9, 0x30);
        m_dts.encode(b + 14, 0x10);
        n = 19;
    }
    return destination->write(b, n);
}

}  // namespace qorv
