/*
 * Reads the header of one PES packet, from its length field on, and takes the PTS and DTS out of
 * it. The first byte after the stuffing decides between the MPEG-2 layout and the MPEG-1 layouts
 * with or without a buffer size. Both branches leave the stamp bytes in one buffer, which a common
 * tail decodes. The result is 0 with a time stamp, 1 without one and SW_ERR_EOF when the file ends
 * early.
 */
#include "snipwise/PacketHeader.h"

#include "snipwise/HugeFile.h"
#include "snipwise/StartCodes.h"
#include "DebugTrace.h"

namespace qorv {

PacketHeader::PacketHeader()
    : m_packetLength(0), m_headerDataLength(0), m_flags(0), m_stdBufferSize(0), m_stdBufferScale(0), m_kind(KIND_MPEG1),
      m_timeKind(TIME_PTS_DTS), m_bodyStart(0)
{}

PacketHeader::~PacketHeader() {}

// Takes over stamps, lengths and flags only; layout, time kind, body start and buffer fields keep
// their old values.
void PacketHeader::copy(const PacketHeader* other)
{
    if (!other)
        return;
    m_pts = other->m_pts;
    m_dts = other->m_dts;
    m_packetLength = other->m_packetLength;
    m_headerDataLength = other->m_headerDataLength;
    m_flags = other->m_flags;
}

int PacketHeader::read(hugefile* file, unsigned startCode)
{
    unsigned char b[10];
    if (!file || file->read(b, 2) != 2)
        return SW_ERR_EOF;
    m_packetLength = b[0] << 8 | b[1];
    m_bodyStart = file->tell();
    m_headerDataLength = 0;
    m_flags = 0;
    m_timeKind = TIME_NONE;
    if (m_packetLength == 0) {
        DbgLog((LOG_TRACE, 2, "PacketHeader DataLength = 0 "));
        return 1;
    }
    if (startCode == MPEG2_PADDING_STREAM) {
        DbgLog((LOG_TRACE, 2, "Error: PacketHeader MPEG2_PADDING_STREAM"));
        return 1;
    }
    const __int64 end = bodyEnd();
    // Stuffing, within the packet.
    unsigned char c;
    // A packet of nothing but 0xFF leaves c at 0xFF, which matches no layout prefix and ends as
    // MPEG-1 without time.
    do {
        if (!file->readByte(&c))
            return SW_ERR_EOF;
    } while (c == 0xFF && file->tell() < end);
    int stamps = 0;  // time-stamp bytes to read
    if ((c & 0xC0) == 0x80) {
        m_kind = KIND_MPEG2;
        if (file->read(b, 2) != 2)
            return SW_ERR_EOF;
        m_headerDataLength = b[1];
        __int64 payload = file->tell() + m_headerDataLength;
        if (payload > end)
            payload = end;
        int ptsDts = b[0] >> 6;
        stamps = ptsDts == 2 ? 5 : ptsDts == 3 ? 10 : 0;
        if (stamps > m_headerDataLength || file->tell() + stamps > end)
            stamps = 0;  // a header too short for its own flags carries no time
        if (stamps) {
            if (file->read(b, stamps) != stamps)
                return SW_ERR_EOF;
        }
        file->seek(payload);
    } else {
        m_kind = KIND_MPEG1;
        if ((c & 0xC0) == 0x40) {
            unsigned char low;
            if (!file->readByte(&low))
                return SW_ERR_EOF;
            // 60 2E gives scale 1 and size 46, that is 46 * 1024 bytes; with scale 0 the unit is
            // 128 bytes.
            m_stdBufferScale = (c >> 5) & 1;
            m_stdBufferSize = (c & 0x1F) << 8 | low;
            m_kind = KIND_MPEG1_STD;
            if (!file->readByte(&c))
                return SW_ERR_EOF;
        }
        b[0] = c;
        stamps = (c & 0xF0) == 0x20 ? 5 : (c & 0xF0) == 0x30 ? 10 : 0;
        // c is already the first byte of the stamp, hence the step back by one.
        if (stamps && file->tell() - 1 + stamps > end)
            stamps = 0;
        if (stamps && file->read(b + 1, stamps - 1) != stamps - 1)
            return SW_ERR_EOF;
    }
    // m_pts and m_dts are not reset on this path, so the result or m_timeKind must be checked
    // before they are used.
    if (!stamps) {
        DbgLog((LOG_TRACE, 2, "Warning: PacketHeader NO_TIME"));
        return 1;
    }
    m_pts.create(b);
    if (stamps == 10) {
        m_dts.create(b + 5);
        m_flags = FLAGS_PTS_DTS;
        m_timeKind = TIME_PTS_DTS;
    } else {
        // A lone PTS means that decoding and presentation times coincide.
        m_dts = m_pts;
        m_flags = FLAGS_PTS;
        m_timeKind = TIME_PTS;
    }
    return 0;
}

}  // namespace qorv
