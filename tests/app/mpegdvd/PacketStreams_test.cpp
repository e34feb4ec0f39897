// Video, audio and program-stream packet streams over the fixtures.
#include "MpegDvdTestUtil.h"
#include "PacketRun.h"

#include "AudioStream.h"
#include "BufferStream.h"
#include "ReadAheadBuffer.h"
#include "StartCodeIndex.h"
#include "VideoStream.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qorv;
using mpegdvdtest::MemorySource;
using mpegdvdtest::PacketInfo;
using mpegdvdtest::PacketRun;
using mpegdvdtest::runPacketStream;

namespace {

constexpr s32 kStart = 20145;
// A 2048-byte pack less its 14-byte pack header.
constexpr int kLimit = 2034;

}  // namespace

TEST(VideoStream, EmptyInputEndsAtOnce)
{
    // A missing buffer and an empty one must both count as ended on the very first call, with the
    // packet left unset and no bit rate known.
    pes::VideoStream s(nullptr, 0, kStart, 0, nullptr, nullptr);
    pes::Packet p;
    u8 flag = 1;
    EXPECT_TRUE(s.eof());
    EXPECT_TRUE(s.nextPacket(p, kLimit, &flag));
    EXPECT_FALSE(p.isSet());
    EXPECT_EQ(0, s.bitRate());
    MemorySource empty({});
    pes::VideoStream e(empty.buffer(), 0, kStart, 0, nullptr, nullptr);
    EXPECT_TRUE(e.nextPacket(p, kLimit, &flag));
}

TEST(VideoStream, FixturePayloadsReadBackAndGopPacketsCarryTheirStamps)
{
    MemorySource src(mpegdvdtest::loadFixture("video.m2v"));
    ASSERT_FALSE(src.bytes.empty());
    StartCodeIndex idx(64, 64, 1024);
    idx.feed(src.bytes.data(), int(src.bytes.size()));

    pes::VideoStream s(src.buffer(), 1, kStart, 0, nullptr, nullptr);
    const PacketRun run = runPacketStream(s, kLimit, false);
    ASSERT_EQ("", run.error);
    // Joined in order, the payloads must give back the input exactly, so a byte lost, doubled or
    // moved at a packet border shows here.
    EXPECT_TRUE(run.payload == src.bytes);
    EXPECT_EQ(int(src.bytes.size()), s.bytesDelivered());
    EXPECT_GT(s.bitRate(), 1000000);

    size_t gopPackets = 0;
    unsigned last = 0;
    for (size_t i = 0; i < run.packets.size(); ++i) {
        const PacketInfo& p = run.packets[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(0xE1, p.streamId);
        // Does the payload hold a GOP header?
        bool holdsGop = false;
        // The range is half open: a GOP recorded exactly at the end of this payload counts for the
        // next packet, so each GOP is matched once.
        for (const StartCodeIndex::Record& g : idx.gops)
            holdsGop |= g.position >= p.payloadOffset && g.position < p.payloadOffset + p.payloadLength;
        EXPECT_EQ(holdsGop, p.flag);
        EXPECT_EQ(holdsGop, p.pstd);
        EXPECT_EQ(holdsGop, p.pts && p.dts);
        if (holdsGop) {
            ++gopPackets;
            // PTS and DTS take 5 bytes each, the extension flags 1 and the P-STD field 2, so there
            // is no room for stuffing.
            EXPECT_EQ(13, p.headerDataLength);
            EXPECT_EQ(232u, p.pstdSize);
            EXPECT_EQ(1u, p.pstdScale);
            EXPECT_EQ(3u, p.ptsPrefix);
            EXPECT_EQ(1u, p.dtsPrefix);
            EXPECT_GE(p.ptsTicks, p.dtsTicks);  // equal when a B picture comes first
            EXPECT_EQ(unsigned(p.dtsTicks), p.time);
        } else {
            EXPECT_FALSE(p.pts);
            // Without stamps the header data may hold nothing but stuffing.
            EXPECT_EQ(p.stuffing, p.headerDataLength);
            // A packet without a stamp is due 200 ticks after the one before it; a GOP packet sets
            // the time anew from its DTS.
            EXPECT_EQ(last + 200, p.time);
        }
        last = p.time;
        EXPECT_LE(p.size, kLimit);
    }
    EXPECT_EQ(idx.gops.size(), gopPackets);
    // The first GOP's I picture: temporal reference 0, decoded one frame before.
    EXPECT_EQ(kStart, run.packets[0].ptsTicks);
    // 3600 ticks of the 90 kHz clock are one frame at 25 frames per second.
    EXPECT_EQ(kStart - 3600, run.packets[0].dtsTicks);
}

TEST(VideoStream, WithDisableSetDtsEveryPictureStartGetsAPtsOnly)
{
    MemorySource src(mpegdvdtest::loadFixture("video.m2v"));
    StartCodeIndex idx(0, 0, 1024);
    idx.feed(src.bytes.data(), int(src.bytes.size()));
    pes::VideoStream s(src.buffer(), 0, kStart, 1, nullptr, nullptr);
    const PacketRun run = runPacketStream(s, kLimit, false);
    ASSERT_EQ("", run.error);
    EXPECT_TRUE(run.payload == src.bytes);
    for (const PacketInfo& p : run.packets) {
        bool startsPicture = false;
        // A picture counts for the packet that holds the byte three past its recorded position.
        // One recorded 2 bytes before the end of a payload therefore belongs to the next packet.
        for (const StartCodeIndex::Record& r : idx.pictures)
            startsPicture |= r.position + 3 >= p.payloadOffset && r.position + 3 < p.payloadOffset + p.payloadLength;
        EXPECT_FALSE(p.dts);
        EXPECT_EQ(startsPicture, p.pts) << p.payloadOffset;
        if (p.pts) {
            // The prefix tells a lone PTS (2) from one that a DTS follows (3).
            EXPECT_EQ(2u, p.ptsPrefix);
        }
    }
}

TEST(AudioStream, Mp2FixtureReadsBackWithThePtsOfTheFirstFrameInEachPacket)
{
    MemorySource src(mpegdvdtest::loadFixture("audio.mp2"));
    pes::AudioStream s(src.buffer(), 2, kStart);
    // The flag of 1 asks for the P-STD field on every call, which makes the header data 8 bytes in
    // each packet: 5 for the PTS or its stuffing, 1 for the extension flags and 2 for the field.
    const PacketRun run = runPacketStream(s, kLimit, false, 1);
    ASSERT_EQ("", run.error);
    EXPECT_TRUE(run.payload == src.bytes);
    EXPECT_EQ(192000, s.bitRate());
    EXPECT_EQ(48000, s.sampleRate());
    // 48 kHz, 192 kbit/s layer II: 576-byte frames of 2160 ticks.
    EXPECT_EQ(long(src.bytes.size() / 576), long(s.framesSeen()));
    for (size_t i = 0; i < run.packets.size(); ++i) {
        const PacketInfo& p = run.packets[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(0xC2, p.streamId);
        EXPECT_EQ(8, p.headerDataLength);
        EXPECT_TRUE(p.pstd);
        EXPECT_EQ(32u, p.pstdSize);
        EXPECT_EQ(i == 0, p.dataAlignment);
        // Rounds up to the first frame that starts at or behind the payload's first byte. For an
        // offset of 1000 this is frame 2, at byte 1152, with a PTS of kStart + 4320. If that frame
        // starts behind the payload's end, the packet must have no PTS.
        const long long firstFrame = (p.payloadOffset + 575) / 576;
        if (firstFrame * 576 < p.payloadOffset + p.payloadLength) {
            ASSERT_TRUE(p.pts);
            EXPECT_EQ(kStart + firstFrame * 2160, p.ptsTicks);
        } else {
            EXPECT_FALSE(p.pts);
        }
    }
}

TEST(AudioStream, LosesNoBytesOverDamagedFrames)
{
    std::vector<u8> bytes = mpegdvdtest::loadFixture("audio.mp2");
    ASSERT_GT(bytes.size(), 20000u);
    for (size_t at = 3000; at < 3100; ++at)
        bytes[at] = 0x00;              // a hole in the middle of a frame and its successor's header
    bytes.resize(bytes.size() - 300);  // and a last frame cut short
    MemorySource src(bytes);
    pes::AudioStream s(src.buffer(), 0, kStart);
    const PacketRun run = runPacketStream(s, kLimit, false);
    ASSERT_EQ("", run.error);
    // Damaged and cut-off bytes must be passed on too: the stream may lose its frame count over
    // them, but not the data.
    EXPECT_TRUE(run.payload == bytes);
    // Resynchronised: later packets are stamped on the frame grid again.
    const PacketInfo& late = run.packets[run.packets.size() / 2];
    ASSERT_TRUE(late.pts);
    // Only the remainder is tested, so the check does not depend on how many frames were counted
    // across the hole.
    EXPECT_EQ(0, (late.ptsTicks - kStart) % 2160);
}

TEST(PrsStream, PassesAProgramStreamOnAsVideoPayload)
{
    std::vector<u8> vob = mpegdvdtest::loadFixture("program.vob");
    // 30 packs keep the run short. Their own pack and packet headers are plain payload here and
    // must come back unchanged.
    vob.resize(30 * 2048);
    MemorySource src(vob);
    pes::PrsStream s(src.buffer(), 0, kStart);
    const PacketRun run = runPacketStream(s, kLimit, false);
    ASSERT_EQ("", run.error);
    EXPECT_TRUE(run.payload == vob);
    size_t stamped = 0;
    for (const PacketInfo& p : run.packets) {
        EXPECT_EQ(0xE0, p.streamId);
        stamped += p.pts && p.dts;
    }
    // How many packets get stamps depends on where the stream finds GOPs in the packed data, so
    // just one is asked for.
    EXPECT_GE(stamped, 1u);
}

TEST(VideoStream, AGopHeaderInTheOfferedHeaderRoomWaitsForTheNextPacket)
{
    // Sequence header, GOP and I picture at the start; a second GOP and
    // picture whose start codes lie in the 13 header bytes a stamp-less
    // second packet could offer to its payload.
    std::vector<u8> es(8000, 0x55);
    const u8 seq[] = {0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0x23, 0x17, 0xED, 0xA0, 0x00};
    const u8 gop[] = {0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x00};
    const u8 pic[] = {0, 0, 1, 0x00, 0x00, 0x08, 0xFF, 0xF8};
    // 22 is the 9 bytes of fixed headers plus 13 of optional fields, so a fully stamped packet
    // carries 2012 bytes. The second packet starts at 2012 and would reach 4037 if it used its 13
    // free header bytes for payload. The second GOP at 4024 and its picture at 4032 would then
    // start inside it, in a packet without stamps.
    const int secondGop = 2 * (kLimit - 22);
    std::copy(seq, seq + 12, es.begin());
    std::copy(gop, gop + 8, es.begin() + 12);
    std::copy(pic, pic + 8, es.begin() + 20);
    std::copy(gop, gop + 8, es.begin() + secondGop);
    std::copy(pic, pic + 8, es.begin() + secondGop + 8);
    MemorySource src(es);
    pes::VideoStream s(src.buffer(), 0, kStart, 0, nullptr, nullptr);
    const PacketRun run = runPacketStream(s, kLimit, false);
    ASSERT_EQ("", run.error);
    EXPECT_TRUE(run.payload == es);
    ASSERT_GE(run.packets.size(), 3u);
    const PacketInfo& stuffed = run.packets[1];
    EXPECT_FALSE(stuffed.pts);
    EXPECT_FALSE(stuffed.flag);
    // The packet gives up the offered room: 2012 bytes of payload, and the 13 bytes become
    // stuffing, which still fills it to the limit.
    EXPECT_EQ(kLimit - 22, stuffed.payloadLength);
    EXPECT_EQ(13, stuffed.headerDataLength);
    EXPECT_EQ(13, stuffed.stuffing);
    EXPECT_EQ(kLimit, stuffed.size);
    const PacketInfo& next = run.packets[2];
    EXPECT_EQ(2 * (kLimit - 22), next.payloadOffset);
    EXPECT_TRUE(next.flag);
    EXPECT_TRUE(next.pts && next.dts);
    // The look-ahead was undone: this is the second picture, not the third.
    EXPECT_EQ(kStart + 3600, next.ptsTicks);
    // The first picture has PTS kStart and DTS kStart - 3600, and the second is one frame later.
    // Had the look-ahead counted the second picture twice, both stamps would be another 3600
    // higher.
    EXPECT_EQ(kStart, next.dtsTicks);
    EXPECT_EQ(unsigned(next.dtsTicks), next.time);
    // The first packet is due at its DTS, 16545, and the stuffed one at 16745.
    EXPECT_EQ(run.packets[0].time + 200, stuffed.time);
}
