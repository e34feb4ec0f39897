// The byte layouts of packs, PES packets, padding and navigation packs.
#include <PsPacketWriter.h>

#include "MuxTestStreams.h"

#include <gtest/gtest.h>

namespace {

// Keeps every type 1 notification as a separate copy and ignores other types. The copy frees the
// writer to reuse its buffer, and the separation lets a test measure a single header: after a pack
// header in writes[0], writes[1] is the PES header without its payload.
struct Recorder : IEventSink {
    std::vector<std::vector<BYTE>> writes;
    void Notify(int type, const void* data, long length) override
    {
        if (type == 1)
            writes.emplace_back(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + length);
    }
    std::vector<BYTE> All() const
    {
        std::vector<BYTE> all;
        for (const auto& w : writes)
            all.insert(all.end(), w.begin(), w.end());
        return all;
    }
};

}  // namespace

TEST(PsPacketWriter, TimestampFieldOfZero)
{
    BYTE p[5];
    PutTimestamp(p, 3, 0);
    // The prefix 3 fills the high nibble, and the 33 bits follow in groups of 3, 15 and 15, each
    // closed by a marker bit. A time of zero therefore leaves just the prefix and the markers:
    // 0x31, 0x00, 0x01, 0x00, 0x01.
    EXPECT_EQ(std::vector<BYTE>(p, p + 5), (std::vector<BYTE>{0x31, 0x00, 0x01, 0x00, 0x01}));
    // The largest 33-bit value sets every bit below the prefix, which shows that no bit is lost
    // between the groups.
    PutTimestamp(p, 1, 0x1FFFFFFFFLL);
    EXPECT_EQ(std::vector<BYTE>(p, p + 5), (std::vector<BYTE>{0x1F, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(PsPacketWriter, Mpeg2PackHeaderWithStuffing)
{
    Recorder r;
    PsPacketWriter w(&r, true);
    // The time has bit 32 set, so a writer that kept 32 bits would fail the read-back. The size is
    // 14 fixed bytes and 3 of stuffing.
    EXPECT_EQ(w.PackHeader(0x123456789LL & 0x1FFFFFFFF, 10080000, 3), 17);
    const std::vector<BYTE> b = r.All();
    ASSERT_EQ(b.size(), 17u);
    EXPECT_EQ(b[13], 0x03);  // five zero reserved bits, stuffing length 3
    EXPECT_EQ(b[14], 0xFF);
    EXPECT_EQ(b[16], 0xFF);
    const PsContents c = ReadProgramStream(b);
    ASSERT_EQ(c.packs.size(), 1u);
    EXPECT_EQ(c.packs[0].scr, 0x123456789LL & 0x1FFFFFFFF);
    EXPECT_EQ(c.packs[0].muxRate, 10080000);
}

TEST(PsPacketWriter, PackSizesOfTheRules)
{
    std::vector<BYTE> payload(2287, 0x55);
    {
        // DVD video pack: pack header, PES header with PTS and DTS, full
        // payload, 10-byte padding packet.
        Recorder r;
        PsPacketWriter w(&r, true);
        w.PackHeader(1000, 10080000, 0);
        // The three zeros at the end ask for no sub-header. The PES header is 9 fixed bytes and
        // two time stamps of 5, so the pack adds up to 14 + 19 + 2005 + 10 = 2048.
        EXPECT_EQ(w.Mpeg2Pes(9000, 5400, kPesPts | kPesDts, false, false, 0xE0, 0, payload.data(), 2005, 0, 0, 0),
                  19 + 2005);
        w.Padding(10);
        EXPECT_EQ(r.All().size(), 2048u);
        EXPECT_EQ(r.writes[1].size(), 19u);
    }
    {
        // VCD video sector: 12 + 18 + 2287 and a 7-byte MPEG-1 padding packet.
        Recorder r;
        PsPacketWriter w(&r, false);
        w.PackHeader(1000, 1411200, 0);
        w.Mpeg1Pes(9000, 5400, kPesPts | kPesDts, 0xE0, true, 47104, payload.data(), 2287);
        w.Padding(7);
        const std::vector<BYTE> b = r.All();
        ASSERT_EQ(b.size(), 2324u);
        // A 7-byte packet is the 6-byte start code and length, then one byte of content, hence a
        // length field of 1.
        EXPECT_EQ(std::vector<BYTE>(b.end() - 7, b.end()), (std::vector<BYTE>{0, 0, 1, 0xBE, 0, 1, 0x0F}));
        EXPECT_EQ(r.writes[1].size(), 18u);
    }
    for (int flags : {0, kPesPts}) {
        // VCD audio sector: 12 + 13 + 2272 + 7 + 20 zero bytes, with or
        // without a time stamp.
        Recorder r;
        PsPacketWriter w(&r, false);
        w.PackHeader(1000, 1411200, 0);
        w.Mpeg1Pes(9000, 0, flags, 0xC0, false, 4096, payload.data(), 2272);
        w.Padding(7);
        w.ZeroBlock();
        // The header keeps 13 bytes when the time stamp is absent, so the payload starts at the
        // same offset and the sector size does not depend on the flags.
        EXPECT_EQ(r.writes[1].size(), 13u) << flags;
        EXPECT_EQ(r.All().size(), 2324u) << flags;
    }
}

TEST(PsPacketWriter, NavigationPackAndSystemHeaders)
{
    Recorder r;
    PsPacketWriter w(&r, true);
    w.NavigationPack(3000);
    const std::vector<BYTE> b = r.All();
    ASSERT_EQ(b.size(), 2048u);
    const std::vector<BYTE> header(b.begin() + 14, b.begin() + 38);
    EXPECT_EQ(header, (std::vector<BYTE>{0,    0,    1,    0xBB, 0x00, 0x12, 0x80, 0xC4, 0xE1, 0x80, 0xE1, 0x7F,
                                         0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02}));
    // The two packets after the headers fill the pack exactly: 38 + 6 + 0x3D4 (980) = 1024, then
    // 1024 + 6 + 0x3FA (1018) = 2048.
    EXPECT_EQ(std::vector<BYTE>(b.begin() + 38, b.begin() + 44), (std::vector<BYTE>{0, 0, 1, 0xBF, 0x03, 0xD4}));
    EXPECT_EQ(std::vector<BYTE>(b.begin() + 1024, b.begin() + 1030), (std::vector<BYTE>{0, 0, 1, 0xBF, 0x03, 0xFA}));

    // Two streams: an 18-byte header whose fields read back.
    Recorder r2;
    PsPacketWriter w2(&r2, true);
    // Each stream entry holds its id, the buffer scale flag and the buffer size in bytes. The size
    // is 12 bytes and 3 for each stream, so 18 here, and the length field leaves out the first 6.
    w2.BuildSystemHeader(2788800, false, true, true, false, {{0xE0, true, 235520}, {0xC0, false, 4096}});
    w2.WriteSystemHeader();
    const std::vector<BYTE> s = r2.All();
    ASSERT_EQ(s.size(), 18u);
    EXPECT_EQ(s[5], 12);  // header length
    // The rate is spread over three bytes between marker bits, 7 + 8 + 7 bits, in units of 400
    // bit/s: 2788800 is stored as 6972.
    EXPECT_EQ(((s[6] & 0x7F) << 15) | (s[7] << 7) | (s[8] >> 1), 2788800 / 400);
    EXPECT_EQ(s[9] >> 2, 1);     // audio bound
    EXPECT_EQ(s[10] & 0x1F, 1);  // video bound
    EXPECT_EQ(s[12], 0xE0);
    EXPECT_EQ(((s[13] & 0x1F) << 8) | s[14], 235520 / 1024);  // scale 1: kilobytes
    EXPECT_EQ(s[13] & 0x20, 0x20);
    // With the scale flag clear the unit is 128 bytes, so 4096 is stored as 32.
    EXPECT_EQ(((s[16] & 0x1F) << 8) | s[17], 4096 / 128);

    Recorder r3;
    PsPacketWriter w3(&r3, false);
    w3.VcdSystemHeader(false);
    w3.VcdSystemHeader(true);
    const std::vector<BYTE> v = r3.All();
    // One stream makes a 15-byte header. Its rate bytes 0x80, 0x1B, 0x91 give 27 * 128 + 72 =
    // 3528, times 400 is 1411200.
    EXPECT_EQ(std::vector<BYTE>(v.begin(), v.begin() + 15),
              (std::vector<BYTE>{0, 0, 1, 0xBB, 0, 9, 0x80, 0x1B, 0x91, 0x01, 0xE1, 0xFF, 0xE0, 0xE0, 0x2E}));
    // The second header starts at 15 and its stream id is at offset 12, so byte 27 shows audio
    // where the first header has 0xE0.
    EXPECT_EQ(v[27], 0xC0);
}

TEST(PsPacketWriter, Ac3SubHeader)
{
    Recorder r;
    PsPacketWriter w(&r, true);
    const BYTE data[8] = {};
    w.Mpeg2Pes(3600, 0, kPesPts, false, false, 0xBD, 0, data, 8, 0x80, 2, 0x0123);
    const std::vector<BYTE> b = r.All();
    ASSERT_EQ(b.size(), 9u + 5 + 4 + 8);
    // The sub-header sits after 9 fixed bytes and a 5-byte PTS, between header and data. Its last
    // two bytes hold 0x0123 with the high byte first.
    EXPECT_EQ(std::vector<BYTE>(b.begin() + 14, b.begin() + 18), (std::vector<BYTE>{0x80, 2, 0x01, 0x23}));
    // The length field counts what follows it, so the 4 sub-header bytes are included: 26 - 6 =
    // 20.
    EXPECT_EQ((b[4] << 8) | b[5], int(b.size()) - 6);
}
