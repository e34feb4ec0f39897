/*
 * Builds the pieces of an MPEG program stream, from pack and system headers to PES packets,
 * padding and end codes, and sends them to the sink. Each builder fills a buffer and passes it to
 * Write, which also adds its size to written_. The member mpeg2_ chooses between the MPEG-1 and
 * MPEG-2 layouts. BuildSystemHeader has to run before WriteSystemHeader, which only repeats the
 * stored bytes.
 */
#include "PsPacketWriter.h"

#include <DebugTrace.h>
#include <mpegcore/Timestamps.h>

#include <cstring>

// Writes the low width bits of value so that the lowest lands on lastBit; bit 0 is the top bit of
// byte 0. PutBits(b, 1, 2, 33) puts 01 into bits 32 and 33, which sets 0x40 in byte 4. Bits are
// only ever set, so the buffer has to be zero beforehand.
void PutBits(BYTE* buf, uint64_t value, int width, int lastBit)
{
    for (int i = 0; i < width; ++i) {
        const int bit = lastBit - i;
        if ((value >> i) & 1u)
            buf[bit >> 3] |= BYTE(0x80u >> (bit & 7));
    }
}

void PutTimestamp(BYTE* p, int prefix, int64_t ts)
{
    // The prefix goes into the top four bits of the first byte: 2 marks a PTS alone, 3 a PTS with
    // a DTS behind it, 1 that DTS. The mask makes negative or overlong times wrap.
    mpegcore::encodePts(p, uint64_t(ts) & mpegcore::kTimestampMask, uint8_t(prefix << 4));
}

void PsPacketWriter::Write(const BYTE* p, int n)
{
    // An empty payload never reaches the sink.
    if (n <= 0)
        return;
    sink_->Notify(1, p, n);
    written_ += n;
}

// Returns the size written: 14 bytes plus stuffing for MPEG-2, or 12 for MPEG-1, where stuffing is
// ignored. The rate is given in bit/s and stored in units of 50 bytes/s, rounded down: 10080000 /
// 400 = 25200.
int PsPacketWriter::PackHeader(int64_t scr, int rate, int stuffing)
{
    BYTE b[21] = {0, 0, 1, 0xBA};
    const uint64_t s = uint64_t(scr) & 0x1FFFFFFFFull;
    const unsigned muxRate = unsigned(rate / 400);
    int n;
    if (mpeg2_) {
        // The length field has three bits and the buffer 14 + 7 bytes, so stuffing must stay
        // within 0 to 7.
        if (stuffing < 0)
            stuffing = 0;
        if (stuffing > 7)
            stuffing = 7;
        PutBits(b, 1, 2, 33);
        PutBits(b, s >> 30, 3, 36);
        PutBits(b, 1, 1, 37);
        PutBits(b, (s >> 15) & 0x7FFF, 15, 52);
        PutBits(b, 1, 1, 53);
        PutBits(b, s & 0x7FFF, 15, 68);
        PutBits(b, 1, 1, 69);
        PutBits(b, 0, 9, 78);  // the SCR is kept in 90 kHz units
        PutBits(b, 1, 1, 79);
        PutBits(b, muxRate, 22, 101);
        PutBits(b, 3, 2, 103);
        // bits 104-108 are written as zero.
        PutBits(b, unsigned(stuffing), 3, 111);
        for (int i = 0; i < stuffing; ++i)
            b[14 + i] = 0xFF;
        n = 14 + stuffing;
    } else {
        PutBits(b, 2, 4, 35);
        PutBits(b, s >> 30, 3, 38);
        PutBits(b, 1, 1, 39);
        PutBits(b, (s >> 15) & 0x7FFF, 15, 54);
        PutBits(b, 1, 1, 55);
        PutBits(b, s & 0x7FFF, 15, 70);
        // Two marker bits at once: the one that closes the SCR and the one that opens the rate.
        PutBits(b, 3, 2, 72);
        PutBits(b, muxRate, 22, 94);
        PutBits(b, 1, 1, 95);
        n = 12;
    }
    DbgLog((LOG_TRACE, 5, "Build Pack Header. mux_rate = %d, SCR = %d", rate, int(scr)));
    DbgLog((LOG_TRACE, 5, "pack header length = %d", n));
    Write(b, n);
    return n;
}

void PsPacketWriter::BuildSystemHeader(int rate, bool csps, bool audioLock, bool videoLock, bool packetRateRestriction,
                                       const std::vector<SystemHeaderStream>& streams)
{
    const int total = 12 + 3 * int(streams.size());
    // Zeroed again on each call, because PutBits cannot clear bits of an earlier header.
    systemHeader_.assign(size_t(total), 0);
    BYTE* b = systemHeader_.data();
    b[2] = 1;
    b[3] = 0xBB;
    int audio = 0, video = 0;
    for (const SystemHeaderStream& s : streams)
        (s.video ? video : audio)++;
    DbgLog((LOG_TRACE, 3, "Build System Header. rate_bound = %d, fixed = %d", rate / 400, 0));
    // The length field leaves out the six bytes up to its own end: two streams give 18 bytes in
    // total and a length of 12.
    PutBits(b, unsigned(total - 6), 16, 47);
    PutBits(b, 1, 1, 48);
    PutBits(b, unsigned(rate / 400), 22, 70);
    PutBits(b, 1, 1, 71);
    PutBits(b, unsigned(audio), 6, 77);
    PutBits(b, 0, 1, 78);
    PutBits(b, csps ? 1 : 0, 1, 79);
    PutBits(b, audioLock ? 1 : 0, 1, 80);
    PutBits(b, videoLock ? 1 : 0, 1, 81);
    PutBits(b, 1, 1, 82);
    PutBits(b, unsigned(video), 5, 87);
    if (mpeg2_) {
        if (csps)
            PutBits(b, packetRateRestriction ? 1 : 0, 1, 88);
    } else {
        b[11] = 0xFF;
    }
    int pos = 12;
    int i = 0;
    for (const SystemHeaderStream& s : streams) {
        DbgLog((LOG_TRACE, 3, "Stream %d / %d", ++i, int(streams.size())));
        b[pos] = BYTE(s.streamId & 0xFF);
        const int bit = pos * 8 + 8;
        PutBits(b, 3, 2, bit + 1);
        PutBits(b, s.video ? 1 : 0, 1, bit + 2);
        // Video sizes count in units of 1024 bytes and audio in units of 128, as the scale bit
        // before them says: 237568 becomes 232 and 4096 becomes 32.
        PutBits(b, unsigned(s.video ? s.pstdSize / 1024 : s.pstdSize / 128), 13, bit + 15);
        pos += 3;
    }
}

void PsPacketWriter::WriteSystemHeader()
{
    DbgLog((LOG_TRACE, 5, "system header size = %d", int(systemHeader_.size())));
    Write(systemHeader_.data(), int(systemHeader_.size()));
}

// Sends one of two fixed headers and leaves the one kept by BuildSystemHeader as it is.
void PsPacketWriter::VcdSystemHeader(bool audio)
{
    static const BYTE kVideo[15] = {0, 0, 1, 0xBB, 0, 9, 0x80, 0x1B, 0x91, 0x01, 0xE1, 0xFF, 0xE0, 0xE0, 0x2E};
    static const BYTE kAudio[15] = {0, 0, 1, 0xBB, 0, 9, 0x80, 0x1B, 0x91, 0x05, 0xE0, 0xFF, 0xC0, 0xC0, 0x20};
    Write(audio ? kAudio : kVideo, 15);
}

// Has to agree with what Mpeg2Pes writes ahead of the payload. PTS, DTS and extension without
// stuffing give 9 + 10 + 3 = 22, or 26 with the AC-3 bytes. Stuffing is not limited here, so it
// must be at most 16, the limit in Mpeg2Pes.
int PsPacketWriter::Mpeg2PesHeaderSize(int flags, bool extension, int stuffing, bool ac3)
{
    int n = 9;
    if (flags & kPesPts)
        n += (flags & kPesDts) ? 10 : 5;
    if (extension)
        n += 3;
    return n + stuffing + (ac3 ? 4 : 0);
}

int PsPacketWriter::Mpeg2Pes(int64_t pts, int64_t dts, int flags, bool bit55, bool extension, int streamId,
                             int stuffing, const BYTE* payload, int length, int ac3SubstreamId, int ac3Frames,
                             int firstAccessUnit)
{
    BYTE h[64] = {0, 0, 1, BYTE(streamId)};
    const int id = streamId & 0xFF;
    int n;
    // Packets with these ids have no optional header: the payload follows the length field
    // directly, and flags, stuffing and AC-3 values are ignored.
    if (id == 0xBC || id == 0xBE || id == 0xBF || id == 0xF0 || id == 0xF1 || id == 0xF8 || id == 0xFF) {
        n = 6;
    } else {
        // A DTS without a PTS is not allowed in the flag bits, so it is dropped.
        if (!(flags & kPesPts))
            flags = 0;
        h[6] = 0x80;
        if (bit55)
            h[6] |= 0x01;
        h[7] = BYTE(flags & kPesPts ? ((flags & kPesDts) ? 0xC0 : 0x80) : 0);
        if (extension)
            h[7] |= 0x01;
        n = 9;
        if (flags & kPesPts) {
            PutTimestamp(h + n, (flags & kPesDts) ? 3 : 2, pts);
            n += 5;
            if (flags & kPesDts) {
                PutTimestamp(h + n, 1, dts);
                n += 5;
            }
        }
        if (extension) {
            // P-STD buffer extension: scale 1, size 58.
            h[n++] = 0x1E;
            h[n++] = BYTE(0x40 | 0x20 | (58 >> 8));
            h[n++] = BYTE(58 & 0xFF);
        }
        if (stuffing > 16)
            stuffing = 16;
        for (int i = 0; i < stuffing; ++i)
            h[n++] = 0xFF;
        // Counts what follows byte 8 up to here, 13 with PTS, DTS and extension. It is set before
        // the AC-3 bytes because those belong to the payload.
        h[8] = BYTE(n - 9);
        if (ac3SubstreamId) {
            h[n++] = BYTE(ac3SubstreamId);
            h[n++] = BYTE(ac3Frames);
            h[n++] = BYTE(firstAccessUnit >> 8);
            h[n++] = BYTE(firstAccessUnit);
        }
    }
    // The length field counts from byte 6 on: a 14-byte header with 2005 payload bytes makes 2019
    // in total and 2013 in the field.
    const int total = n + length;
    h[4] = BYTE((total - 6) >> 8);
    h[5] = BYTE(total - 6);
    Write(h, n);
    Write(payload, length);
    DbgLog((LOG_TRACE, 5, "packet size = %d", total));
    return total;
}

int PsPacketWriter::Mpeg1Pes(int64_t pts, int64_t dts, int flags, int streamId, bool video, int pstdSize,
                             const BYTE* payload, int length)
{
    BYTE h[40] = {0, 0, 1, BYTE(streamId)};
    int n = 6;
    if ((streamId & 0xFF) != 0xBF) {
        if (!(flags & kPesPts))
            flags = 0;
        if (!video)
            flags &= kPesPts;  // audio carries its PTS alone
        int stuffing;
        // Stuffing makes up for absent time stamps, so the header size stays the same: 18 bytes
        // for video (9 + 2 + 1, 5 + 2 + 5 or 0 + 2 + 10 after the first six) and 13 for audio.
        if (video)
            stuffing = flags == 0 ? 9 : (flags & kPesDts) ? 0 : 5;
        else
            stuffing = flags == 0 ? 4 : 0;
        for (int i = 0; i < stuffing; ++i)
            h[n++] = 0xFF;
        const unsigned size = unsigned(pstdSize / 128) & 0x1FFF;
        h[n++] = BYTE(0x40 | (size >> 8));
        h[n++] = BYTE(size);
        if (flags & kPesPts) {
            PutTimestamp(h + n, (flags & kPesDts) ? 3 : 2, pts);
            n += 5;
            if (flags & kPesDts) {
                PutTimestamp(h + n, 1, dts);
                n += 5;
            }
        } else {
            // Takes the place of the time stamps when there are none.
            h[n++] = 0x0F;
        }
    }
    const int total = n + length;
    h[4] = BYTE((total - 6) >> 8);
    h[5] = BYTE(total - 6);
    Write(h, n);
    Write(payload, length);
    DbgLog((LOG_TRACE, 5, "packet size = %d", total));
    return total;
}

void PsPacketWriter::Padding(int n)
{
    // n is the size of the whole packet. Its header alone takes six bytes, so a smaller gap is
    // left unfilled.
    if (n < 6)
        return;
    std::vector<BYTE> b(size_t(n), 0xFF);
    b[0] = 0;
    b[1] = 0;
    b[2] = 1;
    b[3] = 0xBE;
    b[4] = BYTE((n - 6) >> 8);
    b[5] = BYTE(n - 6);
    if (!mpeg2_ && n > 6)
        b[6] = 0x0F;
    DbgLog((LOG_TRACE, 5, "padding size = %d", n));
    Write(b.data(), n);
}

// Writes exactly one 2048-byte sector: 14 for the pack header, 24 for the system header, then 986
// and 1024 for two packets whose contents are all zero.
void PsPacketWriter::NavigationPack(int64_t scr)
{
    static const BYTE kSystemHeader[24] = {0,    0,    1,    0xBB, 0x00, 0x12, 0x80, 0xC4, 0xE1, 0x80, 0xE1, 0x7F,
                                           0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02};
    const bool was = mpeg2_;
    // PackHeader looks at the member, so it is switched for this call to get the 14-byte form and
    // then restored.
    mpeg2_ = true;
    PackHeader(scr, 10080000, 0);
    mpeg2_ = was;
    Write(kSystemHeader, 24);
    static const BYTE kZero[1018] = {};
    BYTE head[6] = {0, 0, 1, 0xBF, 980 >> 8, 980 & 0xFF};
    Write(head, 6);
    Write(kZero, 980);
    DbgLog((LOG_TRACE, 5, "nav section length = %d", 986));
    head[4] = 1018 >> 8;
    head[5] = 1018 & 0xFF;
    Write(head, 6);
    Write(kZero, 1018);
    DbgLog((LOG_TRACE, 5, "nav section length = %d", 1024));
}

void PsPacketWriter::EndCode(uint32_t code)
{
    // Highest byte first, whatever the byte order of the machine.
    const BYTE b[4] = {BYTE(code >> 24), BYTE(code >> 16), BYTE(code >> 8), BYTE(code)};
    Write(b, 4);
}

void PsPacketWriter::ZeroBlock()
{
    static const BYTE kZero[20] = {};
    Write(kZero, 20);
}
