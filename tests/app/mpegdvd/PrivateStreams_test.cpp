// Sub-picture, AC-3 and LPCM packet streams in private stream 1.
#include "MpegDvdTestUtil.h"
#include "PacketRun.h"

#include "BufferStream.h"
#include "PrivateStreams.h"
#include "ReadAheadBuffer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

using namespace qorv;
using mpegdvdtest::MemorySource;
using mpegdvdtest::PacketInfo;
using mpegdvdtest::PacketRun;
using mpegdvdtest::runPacketStream;

namespace {

constexpr s32 kStart = 20145;
constexpr int kLimit = 2034;

// Makes a sub-picture unit whose first two bytes hold its whole size, themselves included, high
// byte first: 3000 gives 0x0B 0xB8. The size must be at least 2.
std::vector<u8> unit(int size, u8 fill)
{
    std::vector<u8> u(size_t(size), fill);
    u[0] = u8(size >> 8);
    u[1] = u8(size);
    return u;
}

}  // namespace

TEST(SubpictureStream, UnitsArePacketisedWithTheirTimesAndPstdField)
{
    std::vector<u8> es = unit(3000, 0x11);
    const std::vector<u8> second = unit(500, 0x22), third = unit(40, 0x33);
    es.insert(es.end(), second.begin(), second.end());
    es.insert(es.end(), third.begin(), third.end());

    mpegdvdtest::TempDir dir("spu");
    const std::string timing = dir.file("menu.spu.timing");
    // The first number of a record is the byte offset of its unit and the second the expected PTS.
    // The third unit, at byte 3500, has no record on purpose.
    std::ofstream(timing) << "0 1000 0\n3000 4600 0\n";

    for (bool withTiming : {true, false}) {
        SCOPED_TRACE(withTiming);
        MemorySource src(es);
        pes::SubpictureStream s(src.buffer(), 1, kStart, nullptr, withTiming ? timing.c_str() : nullptr);
        const PacketRun run = runPacketStream(s, kLimit, false);
        ASSERT_EQ("", run.error);
        EXPECT_TRUE(run.payload == es);
        ASSERT_EQ(4u, run.packets.size());
        // A packet never runs on into the next unit. A full one carries 2016 bytes: 2034 less 9 of
        // headers, 8 of PTS and P-STD fields and 1 of sub-stream id. The unit of 3000 is thus
        // split into 2016 + 984, and only its first part has a stamp.
        const int lengths[] = {2016, 984, 500, 40};
        const bool stamped[] = {true, false, true, true};
        // Past the last record the last one's time stays in force.
        const long long times[] = {withTiming ? 1000 : kStart, 0, withTiming ? 4600 : kStart,
                                   withTiming ? 4600 : kStart};
        for (size_t i = 0; i < 4; ++i) {
            const PacketInfo& p = run.packets[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(0xBD, p.streamId);
            EXPECT_EQ(0x21, p.substreamId);
            EXPECT_EQ(lengths[i], p.payloadLength);
            EXPECT_EQ(stamped[i], p.pts);
            if (p.pts) {
                EXPECT_EQ(times[i], p.ptsTicks);
            }
            EXPECT_TRUE(p.pstd);
            EXPECT_EQ(58u, p.pstdSize);
            // The delivery time advances by 200 a packet from zero, whatever the stamps say.
            EXPECT_EQ(200u * (i + 1), p.time);
            EXPECT_LE(p.size, kLimit);
        }
        EXPECT_EQ(0, s.bitRate());
    }
}

TEST(SubpictureStream, AUnitOfSizeZeroEndsTheStreamInsteadOfLoopingForEver)
{
    std::vector<u8> es = unit(100, 0x44);
    // The two zeros are read as the size of the next unit. Such a unit would never move the stream
    // forward.
    for (u8 b : {0, 0, 9, 9, 9})
        es.push_back(b);
    MemorySource src(es);
    pes::SubpictureStream s(src.buffer(), 0, kStart, nullptr, nullptr);
    // A loop would use up the 10 packets and come back with an error; the stream has to end after
    // the one good unit and report through failed() that the end was not a regular one.
    const PacketRun run = runPacketStream(s, kLimit, false, 0, 10);
    ASSERT_EQ("", run.error);
    EXPECT_EQ(1u, run.packets.size());
    EXPECT_TRUE(s.failed());
}

TEST(Ac3Stream, FixtureReadsBackInFullPacksWithFramePts)
{
    MemorySource src(mpegdvdtest::loadFixture("audio.ac3"));
    ASSERT_FALSE(src.bytes.empty());
    pes::Ac3Stream s(src.buffer(), 0, kStart, nullptr, nullptr);
    const PacketRun run = runPacketStream(s, kLimit, false);
    ASSERT_EQ("", run.error);
    EXPECT_TRUE(run.payload == src.bytes);
    // 448 kbit/s at 48 kHz: 1792-byte frames of 2880 ticks.
    EXPECT_EQ(long(src.bytes.size() / 1792), long(s.framesSeen()));
    for (size_t i = 0; i < run.packets.size(); ++i) {
        const PacketInfo& p = run.packets[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(0x80, p.substreamId);
        EXPECT_EQ(10, p.headerDataLength);
        EXPECT_EQ(i == 0, p.pstd);
        if (i + 1 < run.packets.size()) {
            EXPECT_EQ(2034, p.size);
        }
        // Counts the frames that start in this payload. A full packet carries 2011 bytes, so the
        // second starts at 2011: first and last frame are both 2, the count is 1 and the PTS is
        // kStart + 5760. When no frame starts here, first is one above last and the count is 0.
        const long long firstFrame = (p.payloadOffset + 1791) / 1792;
        const long long lastFrame = (p.payloadOffset + p.payloadLength - 1) / 1792;
        const int frames = int(lastFrame - firstFrame + 1);
        ASSERT_EQ(3u, p.privateHeader.size());
        EXPECT_EQ(frames, p.privateHeader[0]);
        if (frames > 0) {
            // The header's pointer counts from 1: frame 2 starts at byte 3584, 1573 bytes into the
            // second packet, and is given as 1574.
            EXPECT_EQ(unsigned(firstFrame * 1792 - p.payloadOffset + 1),
                      unsigned(p.privateHeader[1] << 8 | p.privateHeader[2]));
            ASSERT_TRUE(p.pts);
            EXPECT_EQ(kStart + firstFrame * 2880, p.ptsTicks);
            // The header data stays at 10 bytes: a PTS leaves 5 to stuff, and the first packet's
            // P-STD extension takes 3 of those.
            EXPECT_EQ(i == 0 ? 2 : 5, p.stuffing);
        } else {
            // No frame starts in the packet: no PTS, its bytes are stuffing.
            EXPECT_FALSE(p.pts);
            EXPECT_EQ(10, p.stuffing);
        }
    }
    EXPECT_EQ(384000, s.bitRate());
}

TEST(PcmStream, FrameCountsNumbersAndTimes)
{
    // 2008 bytes are the payload of a full packet, so this makes five full packets and a short
    // one.
    MemorySource src(std::vector<u8>(5 * 2008 + 100, 0x5A));
    pes::PcmStream s(src.buffer(), 3, kStart);
    const PacketRun run = runPacketStream(s, kLimit, false);
    ASSERT_EQ("", run.error);
    EXPECT_TRUE(run.payload == src.bytes);
    ASSERT_EQ(6u, run.packets.size());
    // A frame is 320 bytes and 150 ticks. The second packet starts at byte 2008; its first new
    // frame is number 7 at byte 2240, and the six frames from 7 to 12 start in it. Its PTS is 7 *
    // 150 = 1050 behind kStart.
    const int frames[] = {7, 6, 6, 7, 6};
    // Frame numbers wrap at 20: the fifth packet's first frame is 26, sent as 6, while its PTS
    // still counts all 26 frames.
    const int numbers[] = {0, 7, 13, 19, 6};
    // The pointer is the distance to that first frame plus 4. In the second packet the distance is
    // 232, hence 236.
    const int fau[] = {4, 236, 148, 60, 292};
    const long long pts[] = {0, 1050, 1950, 2850, 3900};
    for (size_t i = 0; i < 5; ++i) {
        const PacketInfo& p = run.packets[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(0xA3, p.substreamId);
        EXPECT_EQ(2034, p.size);
        ASSERT_EQ(6u, p.privateHeader.size());
        EXPECT_EQ(frames[i], p.privateHeader[0]);
        EXPECT_EQ(fau[i], p.privateHeader[1] << 8 | p.privateHeader[2]);
        EXPECT_EQ(numbers[i], p.privateHeader[3] & 0x1F);
        EXPECT_EQ(0x01, p.privateHeader[4]);
        EXPECT_EQ(0x80, p.privateHeader[5]);
        EXPECT_EQ(kStart + pts[i], p.ptsTicks);
    }
    EXPECT_EQ(100, run.packets[5].payloadLength);
    EXPECT_EQ(1536000, s.bitRate());
}
