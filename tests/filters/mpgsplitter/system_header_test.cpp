// Pack, system and PES headers, transport packets, PSI sections and PVA.
#include "MpegTestStreams.h"
#include "ReaderOver.h"

#include <gtest/gtest.h>

using mvxtest::BitWriter;

using namespace mpegtest;

namespace {

// A reader standing behind the start code that the data begins with.
struct BehindStartCode : ReaderOver {
    explicit BehindStartCode(std::vector<BYTE> data) : ReaderOver(std::move(data)) { reader.Seek(4); }
};

}  // namespace

TEST(PackHeader, BothPackTypes)
{
    {
        BehindStartCode in(PackHeader2(0x123456789ULL, 299, 25200, 3));
        PackHeader h;
        ASSERT_TRUE(in.reader.ReadPackHeader(h));
        EXPECT_EQ(h.type, 2);
        EXPECT_EQ(h.scr, 0x123456789LL * 300 + 299);
        EXPECT_EQ(h.bitRate, 25200LL * 400);
        EXPECT_EQ(in.reader.GetPosition(), 14 + 3);
    }
    {
        BitWriter w;
        w.Bytes({0, 0, 1, 0xBA}).Bits(2, 4).Bits(1, 3).Bit(1).Bits(2, 15).Bit(1).Bits(3, 15).Bit(1);
        w.Bit(1).Bits(3528, 22).Bit(1);
        BehindStartCode in(w.Data());
        PackHeader h;
        ASSERT_TRUE(in.reader.ReadPackHeader(h));
        EXPECT_EQ(h.type, 1);
        EXPECT_EQ(h.scr, (1LL << 30) | (2 << 15) | 3);
        EXPECT_EQ(h.bitRate, 3528LL * 400);
        EXPECT_EQ(in.reader.GetPosition(), 12);
    }
    for (BYTE first : {0x00, 0x10}) {
        BehindStartCode in({0, 0, 1, 0xBA, first, 0, 0, 0, 0, 0, 0, 0});
        PackHeader h;
        EXPECT_FALSE(in.reader.ReadPackHeader(h));
    }
}

TEST(SystemHeader, StreamEntriesAreSkipped)
{
    for (int entries : {0, 2}) {
        BitWriter w;
        w.Bytes({0, 0, 1, 0xBB}).Bits(static_cast<unsigned>(6 + 3 * entries), 16);
        w.Bit(1).Bits(50000, 22).Bit(1).Bits(1, 6).Bits(0, 4).Bit(1).Bits(1, 5).Byte(0xFF);
        for (int i = 0; i < entries; ++i)
            w.Bytes({0xE0, 0xE0, 0xE8});
        w.Bytes({0, 0, 1, 0xE0});
        BehindStartCode in(w.Data());
        SystemHeader h;
        ASSERT_TRUE(in.reader.ReadSystemHeader(h));
        EXPECT_EQ(h.rateBound, 50000u);
        EXPECT_EQ(in.reader.GetPosition(), 4 + 2 + 6 + 3 * entries);
    }
}

TEST(PesHeader, Mpeg2TimeStampsAndLengths)
{
    // PTS only, header data length 5: length - 8, nothing skipped.
    {
        BehindStartCode in(Pes2(0xE0, std::vector<BYTE>(100, 0x55), 900000));
        PesHeader h;
        ASSERT_TRUE(in.reader.ReadPesHeader(h, 0xE0));
        EXPECT_EQ(h.syntaxType, 2);
        EXPECT_TRUE(h.ptsPresent);
        EXPECT_EQ(h.pts, 100000000);
        EXPECT_EQ(h.length, 100);
        EXPECT_EQ(in.reader.GetPosition(), 4 + 2 + 8);
    }
    // PTS and DTS with three more header bytes, which are skipped.
    {
        BitWriter w;
        w.Bytes({0, 0, 1, 0xC0}).Bits(3 + 13 + 10, 16).Bits(2, 2).Bits(1, 2).Bits(0, 4).Bit(1).Bit(1).Bits(0, 6);
        w.Byte(13).Timestamp(3, 90000).Timestamp(1, 87000).Bytes({0xAA, 0xBB, 0xCC});
        w.Zeros(10);
        BehindStartCode in(w.Data());
        PesHeader h;
        ASSERT_TRUE(in.reader.ReadPesHeader(h, 0xC0));
        EXPECT_EQ(h.pts, 10000000);
        EXPECT_EQ(h.dts, 87000LL * 10000 / 90);
        EXPECT_EQ(h.scrambling, 1);
        EXPECT_EQ(h.length, 10);
        EXPECT_EQ(in.reader.GetPosition(), 4 + 2 + 3 + 13);
    }
    // A PTS prefix that does not match the flags.
    {
        BitWriter w;
        w.Bytes({0, 0, 1, 0xE0}).Bits(20, 16).Bits(2, 2).Bits(0, 6).Bit(1).Bit(0).Bits(0, 6).Byte(5);
        w.Timestamp(3, 1000).Zeros(12);
        BehindStartCode in(w.Data());
        PesHeader h;
        EXPECT_FALSE(in.reader.ReadPesHeader(h, 0xE0));
    }
}

TEST(PesHeader, Mpeg1Syntax)
{
    // 0x0F after stuffing: no time stamps, length - 1 (stuffing counted too).
    {
        BehindStartCode in({0, 0, 1, 0xE0, 0, 20, 0xFF, 0xFF, 0x0F, 1, 2, 3});
        PesHeader h;
        ASSERT_TRUE(in.reader.ReadPesHeader(h, 0xE0));
        EXPECT_EQ(h.syntaxType, 1);
        EXPECT_FALSE(h.ptsPresent);
        EXPECT_EQ(h.length, 20 - 2 - 1);
        EXPECT_EQ(in.reader.GetPosition(), 9);
    }
    // STD buffer field, PTS and DTS: length - (2 + 10).
    {
        BitWriter w;
        w.Bytes({0, 0, 1, 0xC0}).Bits(40, 16).Bits(1, 2).Bit(1).Bits(46, 13);
        w.Timestamp(3, 180000).Timestamp(1, 177000).Zeros(28);
        BehindStartCode in(w.Data());
        PesHeader h;
        ASSERT_TRUE(in.reader.ReadPesHeader(h, 0xC0));
        EXPECT_EQ(h.stdBufferSize, 46 * 1024);
        EXPECT_EQ(h.pts, 20000000);
        EXPECT_EQ(h.length, 40 - 12);
    }
    // More than 16 stuffing bytes: the 17th is read as the header fields.
    {
        std::vector<BYTE> data = {0, 0, 1, 0xE0, 0, 60};
        data.insert(data.end(), 17, 0xFF);
        data.push_back(0x0F);
        BehindStartCode in(data);
        PesHeader h;
        ASSERT_TRUE(in.reader.ReadPesHeader(h, 0xE0));  // 11 xx 1111 passes as "no time stamps"
        EXPECT_EQ(h.length, 60 - 16 - 1);
        EXPECT_EQ(in.reader.GetPosition(), 6 + 17);
    }
}

TEST(PesHeader, StreamIdsAndDamagedLengths)
{
    PesHeader h;
    for (BYTE id : {0xBC, 0xBB, 0xF0, 0xFF}) {
        BehindStartCode in({0, 0, 1, id, 0, 10, 0x80, 0, 0});
        EXPECT_FALSE(in.reader.ReadPesHeader(h, id));
    }
    for (BYTE id : {0xBE, 0xBF}) {  // padding and private stream 2: only the length
        BehindStartCode in({0, 0, 1, id, 0x01, 0x00, 0x80, 0, 0});
        ASSERT_TRUE(in.reader.ReadPesHeader(h, id));
        EXPECT_EQ(h.length, 256);
        EXPECT_EQ(in.reader.GetPosition(), 6);
    }
    // A header that claims more bytes than its packet holds is refused.
    BehindStartCode in({0, 0, 1, 0xE0, 0, 4, 0x80, 0x00, 0x20, 0, 0, 0});
    EXPECT_FALSE(in.reader.ReadPesHeader(h, 0xE0));
}

namespace {

std::vector<BYTE> Packets(int count, int stride, const std::vector<BYTE>& lead = {})
{
    std::vector<BYTE> data = lead;
    for (int i = 0; i < count; ++i) {
        if (stride == 192)
            data.insert(data.end(), {0x00, 0x11, 0x22, 0x33});
        const std::vector<BYTE> p = TsPacket(0x100 + i, true, std::vector<BYTE>(100, 0x11));
        data.insert(data.end(), p.begin(), p.end());
    }
    return data;
}

}  // namespace

TEST(TransportPacket, DetectsThePacketLength)
{
    for (int stride : {188, 192}) {
        ReaderOver in(Packets(3, stride, {0x01, 0x02, 0x03}));
        TransportPacketHeader h;
        ASSERT_TRUE(in.reader.ReadTransportPacketHeader(h, true)) << stride;
        EXPECT_EQ(in.reader.GetTransportPacketLength(), stride);
        EXPECT_EQ(h.pid, 0x100);
        const LONGLONG sync = 3 + (stride == 192 ? 4 : 0);
        EXPECT_EQ(h.nextPacketPos, sync + stride);
        EXPECT_EQ(h.payloadBytes, 100);
        EXPECT_EQ(in.reader.GetPosition(), sync + 4 + 84);  // behind the adaptation field
    }
    ReaderOver none(std::vector<BYTE>(2000, 0x12));
    TransportPacketHeader h;
    EXPECT_FALSE(none.reader.ReadTransportPacketHeader(h, true));
    EXPECT_EQ(none.reader.GetTransportPacketLength(), 0);
}

TEST(TransportPacket, StraySyncBytesArePassedOverByAWholePacket)
{
    // A 0x47 at 1 without a follower: detection goes on at 1 + 193, the
    // sync search at 1 + 188 + 1, so the packet at 3 is passed over too.
    ReaderOver in(Packets(6, 188, {0x10, 0x47, 0x20}));
    TransportPacketHeader h;
    ASSERT_TRUE(in.reader.ReadTransportPacketHeader(h, true));
    EXPECT_EQ(in.reader.GetTransportPacketLength(), 188);
    EXPECT_EQ(h.pid, 0x101);
    EXPECT_EQ(h.nextPacketPos, 3 + 2 * 188);

    // Exactly at a sync byte the packet is taken without looking further.
    in.reader.Seek(3);
    ASSERT_TRUE(in.reader.ReadTransportPacketHeader(h, true));
    EXPECT_EQ(h.pid, 0x100);
    // Without sync a packet must start right here.
    in.reader.Seek(4);
    EXPECT_FALSE(in.reader.ReadTransportPacketHeader(h, false));
}

TEST(TransportPacket, AdaptationFieldLengths)
{
    for (int field : {183, 184}) {
        std::vector<BYTE> p = {0x47, 0x41, 0x00, 0x30, static_cast<BYTE>(field)};
        p.resize(188 * 3, 0xFF);
        p[188] = p[376] = 0x47;
        ReaderOver in(p);
        TransportPacketHeader h;
        const bool ok = in.reader.ReadTransportPacketHeader(h, true);
        if (field == 183) {
            ASSERT_TRUE(ok);
            EXPECT_EQ(h.payloadBytes, 0);
        } else {
            EXPECT_FALSE(ok);
        }
    }
}

TEST(SectionHeader, ReadsBehindThePointerField)
{
    ReaderOver in(Pat({{1, 0x1000}}));
    SectionHeader h;
    ASSERT_TRUE(in.reader.ReadSectionHeader(h));
    EXPECT_EQ(h.tableId, 0);
    EXPECT_EQ(h.sectionLength, 5 + 4 + 4);
    EXPECT_EQ(h.transportStreamId, 1);
    EXPECT_EQ(in.reader.GetPosition(), 9);

    ReaderOver skipped({2, 0xAA, 0xBB, 0x02, 0xB0, 0x0D, 0, 1, 0xC1, 0, 0});
    ASSERT_TRUE(skipped.reader.ReadSectionHeader(h));
    EXPECT_EQ(h.tableId, 2);
    ReaderOver noSyntax({0, 0x00, 0x30, 0x0D, 0, 1, 0xC1, 0, 0});
    EXPECT_FALSE(noSyntax.reader.ReadSectionHeader(h));
}

TEST(PvaHeader, VideoAndAudioPackets)
{
    {
        ReaderOver in(PvaPacket(1, true, 90000, std::vector<BYTE>(50, 0x12)));
        PvaHeader h;
        ASSERT_TRUE(in.reader.ReadPvaHeader(h, false));
        EXPECT_EQ(h.streamId, 1);
        EXPECT_EQ(h.pts, 10000000);
        EXPECT_EQ(h.length, 50);
    }
    {
        // No PTS flag, but the payload starts a PES packet that has one.
        std::vector<BYTE> pes = Pes2(0xC0, std::vector<BYTE>(30, 0), 45000);
        std::vector<BYTE> data = {1, 2, 3};  // found by the sync search
        const std::vector<BYTE> packet = PvaPacket(2, false, 0, pes);
        data.insert(data.end(), packet.begin(), packet.end());
        ReaderOver in(data);
        PvaHeader h;
        ASSERT_TRUE(in.reader.ReadPvaHeader(h, true));
        EXPECT_TRUE(h.ptsPresent);
        EXPECT_EQ(h.pts, 5000000);
        EXPECT_EQ(h.length, pes.size() - 14);  // behind the embedded PES header
        EXPECT_EQ(in.reader.GetPosition(), 3 + 8 + 14);
    }
    {
        std::vector<BYTE> tooLong = PvaPacket(1, false, 0, {});
        tooLong[6] = 0x17;  // length 6137 and more
        tooLong[7] = 0xF9;
        ReaderOver in(tooLong);
        PvaHeader h;
        EXPECT_FALSE(in.reader.ReadPvaHeader(h, false));
    }
}
