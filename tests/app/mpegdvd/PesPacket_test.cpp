// Serialising PES packets and packs.

#include "support/GuardedBuffer.h"

#include "PesPacket.h"
#include "PrsPack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace qorv;

namespace {

// A packet over a header buffer: 6-byte header, stream header, fields.
struct Built {
    // The packet is built over these two buffers and the tests go on changing h after
    // construction, so both must live as long as p.
    u8 h[64];
    u8 payload[2048];
    pes::Packet p;
    // flags1 is the raw flag byte of the stream header, and hdl is the header data length as
    // claimed, whether or not fields fill it. The optional fields themselves are left to each
    // test, which writes them from h + 9 on and attaches them to p.
    Built(unsigned id, unsigned flags1, unsigned hdl, int payloadLength)
    {
        std::memset(h, 0, sizeof h);
        for (int i = 0; i < 2048; ++i)
            payload[i] = u8(i);
        pes::Header hd(h);
        hd.setStartCode();
        hd.setStreamId(id);
        pes::StreamHeader sh(h + 6);
        sh.setMarker();
        h[7] = u8(flags1);
        sh.setHeaderDataLength(hdl);
        // The 3 bytes are the stream header, which the packet length counts; sub-stream headers
        // are not included, so a test that adds them must set the length again.
        hd.setPacketLength(3 + hdl + unsigned(payloadLength));
        p.setHeader(hd);
        p.setStreamHeader(sh);
        p.setPayload(payload, payloadLength);
    }
    std::vector<u8> serialise(int expect)
    {
        // The 8 spare bytes keep their 0xA5 unless read writes past the expected size.
        std::vector<u8> out(size_t(expect) + 8, 0xA5);
        EXPECT_EQ(expect, p.read(out.data(), int(out.size())));
        return out;
    }
};

}  // namespace

TEST(PesPacket, PaddingPacketWritesOnlyHeaderAndPayload)
{
    // The flags and the header length of 10 are there to be ignored: a padding packet has no
    // stream header, so none of it may reach the output. The length is set again to 20 because the
    // constructor counted a stream header.
    Built b(0xBE, 0xC1, 10, 0);
    pes::Header(b.h).setPacketLength(20);
    b.p.setPayload(b.payload, 20);
    const std::vector<u8> out = b.serialise(26);
    EXPECT_EQ(0, std::memcmp(out.data(), b.h, 6));
    EXPECT_EQ(0, std::memcmp(out.data() + 6, b.payload, 20));
    EXPECT_EQ(0xA5, out[26]);
}

TEST(PesPacket, OptionalFieldsAndStuffing)
{
    {  // DTS flag without PTS: neither time stamp is written.
        // 13 bytes are the 9 of the headers plus 4 of payload. Both ways of attaching stamps are
        // tried, and the flag byte decides against each.
        Built b(0xE0, 0x40, 0, 4);
        b.p.setPts(pes::TimestampField(b.h + 9));
        b.p.setPtsDts(pes::TimestampField(b.h + 9), pes::TimestampField(b.h + 14));
        const std::vector<u8> out = b.serialise(13);
        EXPECT_EQ(0, std::memcmp(out.data() + 9, b.payload, 4));
        EXPECT_FALSE(b.p.hasPts());
        EXPECT_FALSE(b.p.hasDts());
    }
    {  // Header data length 10 with a PTS only: 5 stuffing bytes.
        Built b(0xC0, 0x80, 10, 3);
        pes::TimestampField f(b.h + 9);
        f.write(Timestamp(0, 0));
        b.p.setPts(f);
        // 6 + 3 + 10 + 3 bytes: the PTS takes 5 of the 10 header data bytes and the rest is filled
        // with 0xFF.
        const std::vector<u8> out = b.serialise(22);
        const u8 expected[] = {0x21, 0x00, 0x01, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 2};
        EXPECT_EQ(0, std::memcmp(out.data() + 9, expected, sizeof expected));
    }
    {  // Header data length below the fields: no stuffing, length kept.
        Built b(0xE0, 0xC0, 4, 2);
        pes::TimestampField p(b.h + 9), d(b.h + 14);
        p.write(Timestamp(0, 0));
        d.write(Timestamp(0, 0));
        b.p.setPtsDts(p, d);
        std::vector<u8> out(64, 0xA5);
        // The result follows the length field of 4, while both stamps, 10 bytes, are still written
        // whole, up to byte 18.
        EXPECT_EQ(6 + 3 + 4 + 2, b.p.read(out.data(), 64));
        const u8 pts[] = {0x31, 0x00, 0x01, 0x00, 0x01};
        const u8 dts[] = {0x11, 0x00, 0x01, 0x00, 0x01};
        EXPECT_EQ(0, std::memcmp(out.data() + 9, pts, 5));
        EXPECT_EQ(0, std::memcmp(out.data() + 14, dts, 5));
        EXPECT_EQ(4u, pes::StreamHeader(out.data() + 6).headerDataLength());
        Timestamp t;
        EXPECT_TRUE(b.p.timeStamp(t));
        EXPECT_EQ(0u, t.low());
    }
    {  // Extension with P-STD, then sub-stream id and AC-3 header.
        // 0x81 announces a PTS and an extension; 8 bytes hold the PTS, the extension flags and the
        // P-STD field with nothing left to stuff.
        Built b(0xBD, 0x81, 8, 5);
        u8* o = b.h + 9;
        pes::TimestampField(o).write(Timestamp(90000, 0));
        b.p.setPts(pes::TimestampField(o));
        pes::ExtensionFlags ef(o + 5);
        ef.setReserved();
        ef.setPstdBuffer(true);
        pes::ext::PSTDBuffer ps(o + 6);
        ps.write(1, 58);
        b.p.extension().setFlags(ef);
        b.p.extension().setPstdBuffer(ps);
        u8 sub[4] = {0x80, 2, 0, 5};
        b.p.setSubstreamId(pes::SubstreamId(sub));
        b.p.setAc3Header(pes::Ac3Header(sub + 1));
        // The constructor counted 3 + 8 + 5; the sub-stream id and the 3-byte AC-3 header add 4,
        // which gives 26 bytes with the packet header.
        pes::Header(b.h).setPacketLength(3 + 8 + 4 + 5);
        const std::vector<u8> out = b.serialise(26);
        // Byte 14 holds the extension flags. The P-STD field is 0x4000 for its marker, 0x2000 for
        // scale 1 and 58 for the size, together 0x603A.
        const u8 expected[] = {0x1E, 0x60, 0x3A, 0x80, 2, 0, 5, 0, 1, 2, 3, 4};
        EXPECT_EQ(0, std::memcmp(out.data() + 14, expected, sizeof expected));
        EXPECT_EQ(90000u, b.p.sortTime().low());
    }
}

TEST(PesPacket, AddStuffingKeepsThePacketConsistentAndTooSmallADestinationIsRefused)
{
    Built b(0xE0, 0x00, 0, 2000);
    b.p.addStuffing(6);
    EXPECT_EQ(6u, pes::StreamHeader(b.h + 6).headerDataLength());
    // The packet had 2009 bytes and a length of 2003. Stuffing must raise both length fields in
    // the header buffer together, or a reader would take the stuffing for payload.
    EXPECT_EQ(2009u, pes::Header(b.h).packetLength());
    EXPECT_EQ(2015, b.p.serialisedSize());
    b.p.addStuffing(32);  // not below 32: ignored
    EXPECT_EQ(2015, b.p.serialisedSize());
    std::vector<u8> out(2015 + 8, 0xA5);
    EXPECT_EQ(2015, b.p.read(out.data(), 2015));
    // Stuffing lies in bytes 9 to 14, so this is its last byte and byte 15 is the first of the
    // payload.
    EXPECT_EQ(0xFF, out[9 + 5]);
    EXPECT_EQ(0, out[15]);
    EXPECT_EQ(0xA5, out[2015]);
    // One byte short: nothing is written, and nothing past the buffer.
    mvxtest::GuardedBuffer small(2014);
    std::memset(small.data(), 0x5A, 2014);
    EXPECT_EQ(-1, b.p.read(small.data(), 2014));
    EXPECT_EQ(0x5A, small.data()[0]);

    pes::Packet empty;
    EXPECT_FALSE(empty.isSet());
    empty.addStuffing(3);
    EXPECT_EQ(0, empty.serialisedSize());
    b.p.clear();
    EXPECT_FALSE(b.p.isSet());
}

TEST(PrsPack, PackOfOnePacketAndPackWithSystemHeader)
{
    u8 ph[14];
    prs::PackHeader(ph).write(Timestamp(1234, 0), 0, 25200, 0);
    // 14 bytes of pack header, 6 of packet header, 3 of stream header and 2025 of payload make
    // exactly 2048, so no padding is needed.
    Built b(0xE0, 0x00, 0, 2028 - 3);
    prs::Pack pack;
    EXPECT_FALSE(pack.isSet());
    pack.setPackHeader(prs::PackHeader(ph));
    pack.addPacket(&b.p);
    std::vector<u8> out(2048);
    EXPECT_EQ(2048, pack.read(out.data(), 2048));
    EXPECT_EQ(0, std::memcmp(out.data(), ph, 14));
    EXPECT_EQ(0xE0, out[17]);
    EXPECT_EQ(-1, pack.read(out.data(), 2047));

    // The fixed part ends at byte 12 and each stream entry takes 3 bytes. The length field of 12
    // leaves out the first 6 bytes.
    u8 sys[12 + 6];
    prs::SystemHeader s(sys);
    s.setStartCode();
    s.setHeaderLength(12);
    s.setRateBound(25200);
    s.setAudioBound(1, false, false);
    s.setVideoBound(true, true, 1);
    s.setRateRestriction(false);
    pes::PSTDBuffer(sys + 12).write(0xB9, 1, 232);
    pes::PSTDBuffer(sys + 15).write(0xB8, 0, 32);
    // The rate bound sits between two marker bits: 25200 doubled is 0xC4E0, which with both
    // markers gives 0x80C4E1. The size entries start with two set bits, unlike the field in a
    // packet's extension: 0xC000, 0x2000 for scale 1 and 232 make 0xE0E8.
    const u8 expected[] = {0,    0,    1,    0xBB, 0,    12,   0x80, 0xC4, 0xE1,
                           0x04, 0xE1, 0x7F, 0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20};
    EXPECT_EQ(0, std::memcmp(sys, expected, sizeof expected));
    EXPECT_EQ(25200u, s.rateBound());
    prs::Pack withSys;
    withSys.setPackHeader(prs::PackHeader(ph));
    withSys.setSystemHeader(s);
    withSys.addStreamEntry(pes::PSTDBuffer(sys + 12));
    withSys.addStreamEntry(pes::PSTDBuffer(sys + 15));
    // 14 + 18 bytes; a pack without packets is not filled up to the size of the destination.
    EXPECT_EQ(32, withSys.read(out.data(), 2048));
    EXPECT_EQ(0, std::memcmp(out.data() + 14, sys, 18));
}
