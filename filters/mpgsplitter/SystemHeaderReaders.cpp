// Container structures: pack, system and PES headers, transport packets,
// PSI section headers and PVA packets.
#include "MpegHeaderReader.h"

#include <cstring>

namespace {

// Converts to 100-nanosecond units: 90 ticks are one millisecond, or 10000 units, so 90000 ticks
// give 10000000. Multiplying first keeps the fraction, and a 33-bit stamp times 10000 stays far
// inside 64 bits.
LONGLONG Ticks90kHzToRefTime(LONGLONG stamp)
{
    return stamp * 10000 / 90;
}

}  // namespace

// Expects the position just behind the pack start code. The first byte is only peeked at, to
// choose between the MPEG-1 and MPEG-2 layouts; a marker bit that is not 1 ends the parse with
// false, after some bits have been consumed.
bool MpegHeaderReader::ReadPackHeader(PackHeader& h)
{
    std::memset(&h, 0, sizeof(h));
    const ULONGLONG first = ReadBits(8, true);
    LONGLONG scr = 0;
    ULONGLONG muxRate = 0;
    // MPEG-1 starts with 0010, then three clock bits and a marker; the mask keeps the 0010 and the
    // marker.
    if ((first & 0xF1) == 0x21) {
        h.type = 1;
        ReadBits(4);
        if (!ReadTimestamp33(scr))
            return false;
        if (ReadBits(1) != 1)
            return false;
        muxRate = ReadBits(22);
        if (ReadBits(1) != 1)
            return false;
    } else if ((first & 0xC4) == 0x44) {
        h.type = 2;
        ReadBits(2);
        if (!ReadTimestamp33(scr))
            return false;
        const LONGLONG extension = static_cast<LONGLONG>(ReadBits(9));
        // The 90 kHz base times 300 plus the 9-bit extension gives 27 MHz ticks: a base of 90000
        // with extension 0 is 27000000, one second.
        scr = scr * 300 + extension;
        if (ReadBits(1) != 1)
            return false;
        muxRate = ReadBits(22);
        if (ReadBits(1) != 1)
            return false;
        if (ReadBits(1) != 1)
            return false;
        ReadBits(5);
        // Up to 7 stuffing bytes follow, and they must be skipped to reach what comes after the
        // pack header.
        const LONGLONG stuffing = static_cast<LONGLONG>(ReadBits(3));
        SkipBytes(stuffing);
    } else {
        return false;
    }
    h.scr = scr;
    // The rate is coded in units of 50 bytes per second, so times 400 gives bits per second: 25200
    // becomes 10080000.
    h.bitRate = static_cast<LONGLONG>(muxRate) * 400;
    return true;
}

bool MpegHeaderReader::ReadSystemHeader(SystemHeader& h)
{
    std::memset(&h, 0, sizeof(h));
    // Counts the bytes behind this field. The fixed fields take 6 of them and stream entries of 3
    // bytes fill the rest, so a length of 12 means two entries.
    const WORD headerLength = static_cast<WORD>(ReadBits(16));
    if (ReadBits(1) != 1)
        return false;
    h.rateBound = static_cast<DWORD>(ReadBits(22));
    if (ReadBits(1) != 1)
        return false;
    h.audioBound = static_cast<BYTE>(ReadBits(6));
    h.fixed = static_cast<BYTE>(ReadBits(1));
    h.csps = static_cast<BYTE>(ReadBits(1));
    h.audioLock = static_cast<BYTE>(ReadBits(1));
    h.videoLock = static_cast<BYTE>(ReadBits(1));
    if (ReadBits(1) != 1)
        return false;
    h.videoBound = static_cast<BYTE>(ReadBits(5));
    ReadBits(8);
    // Stream entries of 3 bytes each, up to the end of the header; none of
    // them is kept.
    for (WORD n = static_cast<WORD>(headerLength - 6); n >= 3; n = static_cast<WORD>(n - 3))
        ReadBits(24);
    return true;
}

// Reads the header behind a PES start code whose last byte is id. On success the position is at
// the payload and h.length holds the payload bytes left; a length coded as 0 means that no size
// was stated and is left at 0.
bool MpegHeaderReader::ReadPesHeader(PesHeader& h, BYTE id)
{
    std::memset(&h, 0, sizeof(h));
    if (id < 0xBD || id >= 0xF0)
        return false;
    h.length = static_cast<WORD>(ReadBits(16));
    // Padding and private stream 2 packets have no further header, so the payload follows the
    // length field directly.
    if (id == 0xBE || id == 0xBF)
        return true;

    // Drops up to 16 stuffing bytes and takes them off the length. An MPEG-2 header begins with
    // the bits 10 and so is never mistaken for stuffing.
    for (int i = 0; i < 16 && ReadBits(8, true) == 0xFF; ++i) {
        ReadBits(8);
        if (h.length)
            --h.length;
    }

    h.syntaxType = ReadBits(2, true) == 2 ? 2 : 1;
    if (h.syntaxType == 2) {
        ReadBits(2);
        h.scrambling = static_cast<BYTE>(ReadBits(2));
        h.priority = static_cast<BYTE>(ReadBits(1));
        h.dataAlignment = static_cast<BYTE>(ReadBits(1));
        h.copyright = static_cast<BYTE>(ReadBits(1));
        h.original = static_cast<BYTE>(ReadBits(1));
        h.ptsPresent = static_cast<BYTE>(ReadBits(1));
        h.dtsPresent = static_cast<BYTE>(ReadBits(1));
        h.escrPresent = static_cast<BYTE>(ReadBits(1));
        h.esRatePresent = static_cast<BYTE>(ReadBits(1));
        h.trickMode = static_cast<BYTE>(ReadBits(1));
        h.additionalCopyInfo = static_cast<BYTE>(ReadBits(1));
        h.crcPresent = static_cast<BYTE>(ReadBits(1));
        h.extensionPresent = static_cast<BYTE>(ReadBits(1));
        h.headerDataLength = static_cast<BYTE>(ReadBits(8));
        // Tracks how much of the optional header is still unread. Each time stamp takes 5 bytes: a
        // header of 13 bytes with both stamps leaves 3 to skip.
        int skip = h.headerDataLength;
        if (h.ptsPresent) {
            // The four bits before the stamp must agree with the flags: 3 when a decoding stamp
            // follows, 2 when the presentation stamp stands alone.
            if (ReadBits(4) != (h.dtsPresent ? 3u : 2u))
                return false;
            LONGLONG stamp = 0;
            if (!ReadTimestamp33(stamp))
                return false;
            h.pts = Ticks90kHzToRefTime(stamp);
            skip -= 5;
        }
        if (h.dtsPresent) {
            if (ReadBits(4) != 1)
                return false;
            LONGLONG stamp = 0;
            if (!ReadTimestamp33(stamp))
                return false;
            h.dts = Ticks90kHzToRefTime(stamp);
            skip -= 5;
        }
        // Time stamps that do not fit the header data, or a header longer
        // than its packet, mean a damaged packet.
        if (skip < 0)
            return false;
        if (h.length) {
            // The 3 bytes are the two flag bytes and the header length byte. A packet of 2000 with
            // 10 header bytes leaves 1987 for the payload.
            if (h.length < h.headerDataLength + 3)
                return false;
            h.length = static_cast<WORD>(h.length - h.headerDataLength - 3);
        }
        if (skip > 0)
            SkipBytes(skip);
        return true;
    }

    // MPEG-1 form, with no header length to go by, so the bytes used are counted by hand. The bits
    // 01 announce a buffer size; 00 lead to the two time stamp flags.
    ULONGLONG b = ReadBits(2);
    int consumed = 0;
    if (b == 1) {
        const ULONGLONG scale = ReadBits(1);
        const ULONGLONG size = ReadBits(13);
        // The scale bit picks the unit: size 46 with the bit set is 46 * 1024 = 47104 bytes.
        h.stdBufferSize = static_cast<LONGLONG>(size * (scale ? 1024 : 128));
        consumed += 2;
        b = ReadBits(2);
    }
    if (b == 0) {
        h.ptsPresent = static_cast<BYTE>(ReadBits(1));
        h.dtsPresent = static_cast<BYTE>(ReadBits(1));
    }
    // Counts the byte that holds the prefix bits and flags. The presentation stamp shares it and
    // so adds only 4, while the decoding stamp brings its own prefix and adds 5.
    consumed += 1;
    if (h.ptsPresent) {
        LONGLONG stamp = 0;
        if (!ReadTimestamp33(stamp))
            return false;
        h.pts = Ticks90kHzToRefTime(stamp);
        consumed += 4;
    }
    if (h.dtsPresent) {
        if (ReadBits(4) != 1)
            return false;
        LONGLONG stamp = 0;
        if (!ReadTimestamp33(stamp))
            return false;
        h.dts = Ticks90kHzToRefTime(stamp);
        consumed += 5;
    }
    // Without stamps the flag byte must be 0x0F; its upper half has been read, so the lower four
    // bits must all be set.
    if (!h.ptsPresent && !h.dtsPresent && ReadBits(4) != 0xF)
        return false;
    if (h.length) {
        // With a buffer size and one stamp, consumed is 2 + 1 + 4 = 7, so a length of 100 becomes
        // 93.
        if (h.length < consumed)
            return false;
        h.length = static_cast<WORD>(h.length - consumed);
    }
    return true;
}

bool MpegHeaderReader::ReadTransportPacketHeader(TransportPacketHeader& h, bool sync)
{
    std::memset(&h, 0, sizeof(h));
    AlignToByte();

    // The packet length is found once, from sync bytes 188 or 192 bytes apart, and kept in the
    // member for later calls.
    if (transportPacketLength == 0) {
        const LONGLONG start = GetPosition();
        for (int i = 0; i < 192 && transportPacketLength == 0; ++i) {
            if (ReadBits(8, true) == 0x47) {
                const LONGLONG p = GetPosition();
                Seek(p + 188);
                if (ReadBits(8, true) == 0x47) {
                    transportPacketLength = 188;
                    break;
                }
                Seek(p + 192);
                if (ReadBits(8, true) == 0x47) {
                    transportPacketLength = 192;
                    break;
                }
            }
            ReadBits(8);
        }
        // Detection only looks ahead; the header itself is read from where the call began.
        Seek(start);
        if (transportPacketLength == 0)
            return false;
    }

    if (sync) {
        for (int i = 0; i < transportPacketLength; ++i) {
            if (ReadBits(8, true) == 0x47) {
                // A sync byte right at the start is taken at once; one found further on needs a
                // second one a packet length behind it.
                if (i == 0)
                    break;
                const LONGLONG p = GetPosition();
                Seek(p + transportPacketLength);
                if (ReadBits(8, true) == 0x47) {
                    Seek(p);
                    break;
                }
            }
            ReadBits(8);
            if (i == transportPacketLength - 1)
                return false;
        }
    }

    if (ReadBits(8, true) != 0x47)
        return false;
    // Taken before the sync byte is consumed, so it points at the next packet's sync byte with
    // either packet length.
    h.nextPacketPos = GetPosition() + transportPacketLength;

    h.sync = static_cast<BYTE>(ReadBits(8));
    h.transportError = static_cast<BYTE>(ReadBits(1));
    h.payloadUnitStart = static_cast<BYTE>(ReadBits(1));
    h.transportPriority = static_cast<BYTE>(ReadBits(1));
    h.pid = static_cast<WORD>(ReadBits(13));
    h.scrambling = static_cast<BYTE>(ReadBits(2));
    h.adaptationField = static_cast<BYTE>(ReadBits(1));
    h.payload = static_cast<BYTE>(ReadBits(1));
    h.continuity = static_cast<BYTE>(ReadBits(4));
    // A 188-byte packet less its 4 header bytes; any adaptation field is taken off below.
    h.payloadBytes = 184;

    if (h.adaptationField) {
        h.adaptationLength = static_cast<BYTE>(ReadBits(8));
        if (h.adaptationLength > 0) {
            h.discontinuity = static_cast<BYTE>(ReadBits(1));
            h.randomAccess = static_cast<BYTE>(ReadBits(1));
            h.esPriority = static_cast<BYTE>(ReadBits(1));
            h.pcrPresent = static_cast<BYTE>(ReadBits(1));
            h.opcrPresent = static_cast<BYTE>(ReadBits(1));
            h.splicingPoint = static_cast<BYTE>(ReadBits(1));
            h.privateData = static_cast<BYTE>(ReadBits(1));
            h.adaptationExtension = static_cast<BYTE>(ReadBits(1));
            // The flag byte just read is one of the adaptationLength bytes, hence the minus one.
            SkipBytes(h.adaptationLength - 1);
        }
        // The extra byte is the length field itself: an adaptation length of 7 leaves 184 - 8 =
        // 176. Length 183 leaves 0 and is accepted, 184 gives -1 and is refused.
        h.payloadBytes -= h.adaptationLength + 1;
        if (h.payloadBytes < 0)
            return false;
    }
    return true;
}

bool MpegHeaderReader::ReadSectionHeader(SectionHeader& h)
{
    std::memset(&h, 0, sizeof(h));
    // The first payload byte tells how many bytes precede the section. The position must therefore
    // be at the payload of a packet in which a section starts.
    SkipBytes(static_cast<LONGLONG>(ReadBits(8)));
    h.tableId = static_cast<BYTE>(ReadBits(8));
    h.syntaxIndicator = static_cast<BYTE>(ReadBits(1));
    h.zeroBit = static_cast<BYTE>(ReadBits(1));
    h.reserved1 = static_cast<BYTE>(ReadBits(2));
    h.sectionLength = static_cast<WORD>(ReadBits(12));
    h.transportStreamId = static_cast<WORD>(ReadBits(16));
    h.reserved2 = static_cast<BYTE>(ReadBits(2));
    h.version = static_cast<BYTE>(ReadBits(5));
    h.currentNext = static_cast<BYTE>(ReadBits(1));
    h.sectionNumber = static_cast<BYTE>(ReadBits(8));
    h.lastSectionNumber = static_cast<BYTE>(ReadBits(8));
    // Only the long section form is accepted, since the fields from transportStreamId on exist in
    // that form alone.
    return h.syntaxIndicator == 1 && h.zeroBit == 0;
}

namespace {

// "AV", stream id 0..3, 0x55, and the upper three flag bits clear.
bool LooksLikePvaHeader(ULONGLONG peek64)
{
    // The peeked value holds the whole 8-byte header, first byte on top: sync in bits 63 to 48,
    // stream id in 47 to 40, the counter in 39 to 32 left unchecked, the fixed byte in 31 to 24,
    // the flags in 23 to 16 and the length below.
    return (peek64 >> 48) == 0x4156 && ((peek64 >> 40) & 0xFC) == 0 && ((peek64 >> 24) & 0xFF) == 0x55 &&
           ((peek64 >> 16) & 0xE0) == 0;
}

}  // namespace

bool MpegHeaderReader::ReadPvaHeader(PvaHeader& h, bool sync)
{
    std::memset(&h, 0, sizeof(h));
    AlignToByte();
    bool found = LooksLikePvaHeader(ReadBits(64, true));
    if (sync) {
        // Moves one byte per step and tests eight again, for at most 65536 steps. Without sync the
        // header must stand at the current position.
        for (int i = 0; i < 65536 && !found; ++i) {
            ReadBits(8);
            found = LooksLikePvaHeader(ReadBits(64, true));
        }
    }
    if (!found)
        return false;

    h.position = GetPosition();
    h.sync = static_cast<WORD>(ReadBits(16));
    h.streamId = static_cast<BYTE>(ReadBits(8));
    h.counter = static_cast<BYTE>(ReadBits(8));
    h.reserved = static_cast<BYTE>(ReadBits(8));
    h.reserved2 = static_cast<BYTE>(ReadBits(3));
    h.ptsPresent = static_cast<BYTE>(ReadBits(1));
    h.postBytes = static_cast<BYTE>(ReadBits(2));
    h.preBytes = static_cast<BYTE>(ReadBits(2));
    h.length = static_cast<WORD>(ReadBits(16));
    if (h.length > 6136)
        return false;

    // Whatever is read from here on counts against h.length, so that it ends up as the payload
    // bytes alone.
    const LONGLONG p = GetPosition();
    // Stream 1 stores its time stamp as a plain 32-bit value of 90 kHz ticks right behind the
    // header.
    if (h.streamId == 1 && h.ptsPresent) {
        h.pts = static_cast<REFERENCE_TIME>(ReadBits(32) * 10000 / 90);
    } else if (h.streamId == 2) {
        const ULONGLONG next = ReadBits(32, true);
        // Stream 2 wraps its data in PES packets: either the flag is set or an audio start code,
        // C0 to DF, is already in sight. Without either, the payload continues an earlier packet.
        if (h.ptsPresent || (next >= 0x000001C0 && next <= 0x000001DF)) {
            AlignToByte();
            BYTE code = 0;
            if (!NextStartCode(code, 4))
                return false;
            PesHeader pes;
            std::memset(&pes, 0, sizeof(pes));
            if (!ReadPesHeader(pes, code))
                return false;
            // The PES header decides whether there is a stamp, so a flag set in the outer header
            // is cleared if the inner one has none.
            h.ptsPresent = pes.ptsPresent;
            if (h.ptsPresent)
                h.pts = pes.pts;
        }
    }
    SkipBytes(h.preBytes);
    // For a stream 1 packet of length 1000 with a 4-byte stamp and 2 leading bytes, consumed is 6
    // and 994 remain.
    const LONGLONG consumed = GetPosition() - p;
    if (consumed > h.length)
        return false;  // the header claims more than the packet holds
    h.length = static_cast<WORD>(h.length - consumed);
    return true;
}
