// Byte cursor, MPEG header views, stream-id functions and probes.
#include "MpegDvdTestUtil.h"

#include "EsViews.h"
#include "PesViews.h"
#include "PrsViews.h"
#include "StreamProbes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace qorv;
using mvxtest::GuardedBuffer;

TEST(MpegViews, StreamIdClassificationTable)
{
    struct Row {
        unsigned id;
        bool streamHeader, audio, video;
        unsigned cls;
    };
    // The rows sit on the edges of the ranges: 0xC0 to 0xDF fold to class 0xC0 and 0xE0 to 0xEF to
    // 0xE0, while an id outside them is its own class.
    const Row rows[] = {
        {0xBC, false, false, false, 0xBC}, {0xBD, true, false, false, 0xBD},  {0xBE, false, false, false, 0xBE},
        {0xBF, false, false, false, 0xBF}, {0xC0, true, true, false, 0xC0},   {0xD3, true, true, false, 0xC0},
        {0xDF, true, true, false, 0xC0},   {0xE0, true, false, true, 0xE0},   {0xEF, true, false, true, 0xE0},
        {0xF0, false, false, false, 0xF0}, {0xF1, false, false, false, 0xF1}, {0xF2, false, false, false, 0xF2},
        {0xF3, true, false, false, 0xF3},  {0xF8, false, false, false, 0xF8}, {0xFA, true, false, false, 0xFA},
        {0xFF, false, false, false, 0xFF}, {0xBB, true, false, false, 0xBB},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(r.streamHeader, pes::hasStreamHeader(r.id));
        EXPECT_EQ(r.audio, pes::isAudioStreamId(r.id));
        EXPECT_EQ(r.video, pes::isVideoStreamId(r.id));
        EXPECT_EQ(r.cls, pes::streamClass(r.id));
    }
    // The number is cut to the width of the range: video keeps four bits, 17 & 0x0F = 1, and audio
    // five, 33 & 0x1F = 1. Private stream 1 has a single id, so its number is ignored.
    EXPECT_EQ(0xE1u, pes::streamIdFor(0xE0, 17));
    EXPECT_EQ(0xC1u, pes::streamIdFor(0xC0, 33));
    EXPECT_EQ(0xBDu, pes::streamIdFor(0xBD, 3));
    EXPECT_EQ(0xC0u, pes::streamIdFor(0xC0, 0));
}

TEST(MpegViews, SubstreamClassifyAndSetTable)
{
    struct Row {
        u8 b;
        int kind, number;
    };
    const Row rows[] = {
        {0x00, 0, 0}, {0x01, 1, 0}, {0x50, 2, 0}, {0xFF, 8, 0}, {0x20, 3, 0}, {0x3F, 3, 31}, {0x80, 4, 0}, {0x87, 4, 7},
        {0x8A, 5, 2}, {0x93, 6, 3}, {0xA5, 7, 5}, {0x9F, 9, 7}, {0x43, 9, 3}, {0x02, 9, 2},  {0xB0, 9, 0},
    };
    // Each byte is split into kind and number and then built again from the two, so classify and
    // set must agree on every defined range.
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.b));
        u8 byte = r.b;
        int kind = -1, number = -1;
        EXPECT_EQ(r.b, pes::SubstreamId(&byte).classify(kind, number));
        EXPECT_EQ(r.kind, kind);
        EXPECT_EQ(r.number, number);
        // An undefined byte keeps only its low three bits as the number (0x9F gives 7), which is
        // too little to rebuild it.
        if (kind != pes::SUBSTREAM_UNDEFINED) {
            // The start value is not zero, so bits that set failed to overwrite would show in the
            // comparison.
            u8 out = 0x77;
            pes::SubstreamId(&out).set(kind, number);
            EXPECT_EQ(r.b, out);
        }
    }
    u8 out = 0;
    // Sub-picture numbers have five bits: 33 wraps to 1 and gives 0x21, still inside the
    // sub-picture range.
    pes::SubstreamId(&out).set(pes::SUBSTREAM_SUBPICTURE, 33);
    EXPECT_EQ(0x21, out);
    // A kind outside the table is stored as the byte itself, cut to eight bits: 0x1C3 becomes
    // 0xC3.
    pes::SubstreamId(&out).set(0x1C3, 0);
    EXPECT_EQ(0xC3, out);
}

TEST(MpegViews, PackHeaderWriteReadRoundTripAndMpeg1Sync)
{
    u8 buf[14] = {};
    prs::PackHeader h(buf);
    // The high word supplies bit 32 of the 33-bit clock base, and 299 is the largest extension,
    // since 300 would carry into the base.
    h.write(Timestamp(0x2345678Fu, 1), 299, 25200, 0);
    EXPECT_TRUE(h.isSync());
    EXPECT_EQ(1u, h.scr().high());
    EXPECT_EQ(0x2345678Fu, h.scr().low());
    EXPECT_EQ(299u, h.scrExtension());
    EXPECT_EQ(25200u, h.muxRate());
    EXPECT_EQ(0u, h.stuffingLength());
    // The 22-bit rate is followed by two marker bits: 25200 * 4 + 3 = 0x0189C3, spread over bytes
    // 10 to 12. Byte 13 holds five set reserved bits above a stuffing length of 0.
    EXPECT_EQ(0x01, buf[10]);
    EXPECT_EQ(0x89, buf[11]);
    EXPECT_EQ(0xC3, buf[12]);
    EXPECT_EQ(0xF8, buf[13]);

    // Byte 4 starting with 0010 is MPEG-1, not MPEG-2.
    buf[4] = 0x21;
    EXPECT_FALSE(h.isSync());
    EXPECT_TRUE(prs::Mpeg1PackHeader(buf).isSync());
    // 0x44 begins with 01, so the same bytes are now an MPEG-2 pack header; the two views must
    // never both accept one buffer.
    buf[4] = 0x44;
    EXPECT_FALSE(prs::Mpeg1PackHeader(buf).isSync());
}

TEST(MpegViews, CursorChainsViewsAndStuffingMovesTheFirstPacket)
{
    u8 pack[64] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xFF};
    pack[13] = 0xFF;  // stuffing length 7
    u8* pes = pack + 14 + 7;
    pes[0] = 0;
    pes[1] = 0;
    pes[2] = 1;
    pes[3] = 0xE0;
    pes[4] = 0;
    pes[5] = 20;
    pes[6] = 0x81;
    pes[7] = 0x80;
    pes[8] = 5;

    ByteCursor c(pack);
    prs::PackHeader ph;
    // Extraction places the view at the cursor and moves the cursor on by the view's fixed size,
    // 14 bytes here.
    c >> ph;
    EXPECT_EQ(pack + 14, c.pos());
    // The stuffing is not part of the fixed size. Without this step the next view would start on a
    // stuffing byte and find no start code.
    c.advance(int(ph.stuffingLength()));
    pes::Header h;
    pes::StreamHeader sh;
    c >> h >> sh;
    EXPECT_EQ(pes, h.data());
    EXPECT_TRUE(h.isSync());
    EXPECT_EQ(0xE0u, h.streamId());
    EXPECT_EQ(20u, h.packetLength());
    EXPECT_TRUE(sh.isSync());
    EXPECT_TRUE(sh.ptsFlag());
    EXPECT_FALSE(sh.dtsFlag());
    EXPECT_TRUE(sh.original());
    EXPECT_EQ(5u, sh.headerDataLength());
    // Six bytes of packet header and three of stream header are consumed; the five bytes of
    // optional fields announced by headerDataLength are still ahead.
    EXPECT_EQ(pes + 9, c.pos());
}

TEST(MpegViews, TimestampFieldAndOptionalFieldSetters)
{
    u8 f[5] = {};
    pes::TimestampField ts(f);
    ts.write(Timestamp(0, 0));
    // A zero time still leaves set bits: the default prefix 2 in the high nibble of byte 0, and
    // marker bits at the bottom of bytes 0, 2 and 4.
    const u8 zero[5] = {0x21, 0x00, 0x01, 0x00, 0x01};
    EXPECT_EQ(0, memcmp(f, zero, 5));
    // The value has bit 32 set, so it would come back changed if the field kept only 32 bits.
    ts.write(Timestamp::fromTicks(0x1DEADBEEFll), 3);
    EXPECT_EQ(3u, ts.prefix());
    EXPECT_EQ(0x1DEADBEEFull, ts.value().ticks());

    u8 e[3] = {};
    pes::ExtensionFlags flags(e);
    flags.setReserved();
    flags.setPstdBuffer(true);
    EXPECT_EQ(0x1E, e[0]);
    pes::ext::PSTDBuffer pstd(e + 1);
    // The two top bits are 01, then come the scale bit and 13 bits of size: 0x4000 + 0x2000 + 232
    // = 0x60E8.
    pstd.write(1, 232);
    EXPECT_EQ(0x60, e[1]);
    EXPECT_EQ(0xE8, e[2]);
    EXPECT_EQ(232u, pstd.size());
    EXPECT_EQ(1u, pstd.scale());

    u8 entry[3];
    // The system header's entry has the same scale and size but starts with the bits 11, so 0x60
    // becomes 0xE0 behind the stream id.
    pes::PSTDBuffer(entry).write(0xB9, 1, 232);
    EXPECT_EQ(0xB9, entry[0]);
    EXPECT_EQ(0xE0, entry[1]);
    EXPECT_EQ(0xE8, entry[2]);
    EXPECT_TRUE(pes::PSTDBuffer(entry).isSync());
}

TEST(MpegViews, ElementaryHeaderFields)
{
    // 720x576, aspect 2, 25 fps, 24500 * 400 bit/s, VBV 112.
    const u8 seq[12] = {0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0x23, 0x17, 0xED, 0x20 | 0x03, 0x80};
    // The 18-bit rate is 0x17ED * 4 plus the two top bits of byte 10, which are 0: 6125 * 4 =
    // 24500. The VBV size joins the low five bits of byte 10 to the top five of byte 11: 3 * 32 +
    // 16 = 112.
    ves::SequenceHeader s(seq);
    EXPECT_TRUE(s.isSync());
    EXPECT_EQ(720u, s.horizontalSize());
    EXPECT_EQ(576u, s.verticalSize());
    EXPECT_EQ(2u, s.aspectRatio());
    EXPECT_EQ(3u, s.frameRateCode());
    EXPECT_EQ(24500u, s.bitRateValue());
    EXPECT_EQ(112u, s.vbvBufferSize());
    EXPECT_EQ(1u, s.marker());
    EXPECT_DOUBLE_EQ(25.0, ves::frameRateOfCode(3));
    EXPECT_DOUBLE_EQ(0.0, ves::frameRateOfCode(9));

    // Layer II, 48 kHz, 192 kbit/s: 576-byte frames (577 padded).
    u8 mp2[4] = {0xFF, 0xFD, 0xA4, 0x04};
    aes::Header a(mp2);
    EXPECT_TRUE(a.isSync());
    EXPECT_EQ(48000, a.sampleRate());
    EXPECT_EQ(192000, a.bitRate());
    EXPECT_EQ(576, a.frameLength());
    // Bit 1 of byte 2 is the padding bit, which adds one byte to a Layer II frame.
    mp2[2] |= 2;
    EXPECT_EQ(577, a.frameLength());

    // AC-3 48 kHz 448 kbit/s: 1792-byte frames; 44.1 kHz odd codes are one word longer.
    u8 ac3[5] = {0x0B, 0x77, 0, 0, 0x1E};
    EXPECT_EQ(1792, ac3::Header(ac3).frameLength());
    // The top two bits select 44.1 kHz and the low six are the size code: code 1 gives 70 words of
    // two bytes, 140.
    ac3[4] = 0x40 | 0x01;
    EXPECT_EQ(140, ac3::Header(ac3).frameLength());
    // Sample rate code 3 is reserved, and size codes end at 37; both cases must give length 0
    // instead of a table value.
    ac3[4] = 0xC0;
    EXPECT_EQ(0, ac3::Header(ac3).frameLength());
    ac3[4] = 38;
    EXPECT_EQ(0, ac3::Header(ac3).frameLength());
}

TEST(StreamProbes, ProbesRecogniseTheFixturesAndStayInsideTheLength)
{
    struct Case {
        const char* file;
        bool ac3, mpa, seq, mpeg1, mpeg2;
    };
    const Case cases[] = {
        {"video.m2v", false, false, true, false, false}, {"audio.mp2", false, true, false, false, false},
        {"audio.ac3", true, false, false, false, false}, {"program.vob", false, false, false, false, true},
        {"mpeg1.mpg", false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<u8> bytes = mpegdvdtest::loadFixture(c.file);
        ASSERT_GE(bytes.size(), 5u);
        // Five bytes are the least that can tell the two pack types apart: four of start code and
        // the byte whose top bits differ.
        GuardedBuffer b(bytes.data(), 5);
        EXPECT_EQ(c.ac3, isAc3Frame(b.data(), 5));
        EXPECT_EQ(c.mpa, isMpegAudioFrame(b.data(), 5));
        EXPECT_EQ(c.seq, isSequenceHeader(b.data(), 5));
        EXPECT_EQ(c.mpeg1, isMpeg1Pack(b.data(), 5));
        EXPECT_EQ(c.mpeg2, isMpeg2Pack(b.data(), 5));
        // Too short a buffer is no match, and nothing past it is read.
        GuardedBuffer one(bytes.data(), 1);
        EXPECT_FALSE(isAc3Frame(one.data(), 1) || isMpegAudioFrame(one.data(), 1) || isSequenceHeader(one.data(), 1) ||
                     isMpeg1Pack(one.data(), 1) || isMpeg2Pack(one.data(), 1));
    }
}

namespace {

// Only the first line of the report is read. A missing file leaves the line empty and so gives -1,
// which the callers' ASSERT_GT rejects.
long navCountOf(const std::string& reportFile)
{
    std::ifstream in(mpegdvdtest::fixture(reportFile));
    std::string line;
    std::getline(in, line);
    return mpegdvdtest::reportValue(line, "navpacks");
}

long countNavPacks(const std::vector<u8>& vob)
{
    long n = 0;
    for (size_t at = 0; at + 2048 <= vob.size(); at += 2048) {
        // The probe gets one sector at a time, so a nav pack must be recognised without its
        // neighbours; a partial sector at the end is not counted.
        GuardedBuffer sector(vob.data() + at, 2048);
        n += isNavPack(sector.data(), 2048);
    }
    return n;
}

}  // namespace

TEST(StreamProbes, IsNavPackFindsExactlyTheNavPacksOfTheFixtures)
{
    const long expectedVob = navCountOf("program.vob.nav");
    const long expectedVts = navCountOf("vts01.nav");
    ASSERT_GT(expectedVob, 1);
    ASSERT_GT(expectedVts, 1);
    EXPECT_EQ(expectedVob, countNavPacks(mpegdvdtest::loadFixture("program.vob")));
    EXPECT_EQ(expectedVts, countNavPacks(mpegdvdtest::loadFixture("dvd\\VIDEO_TS\\VTS_01_1.VOB")));
}

TEST(StreamProbes, IsNavPackIsFalseWhenAPacketLiesBeyondTheLengthOrIsNotPrivateStream2)
{
    const std::vector<u8> vob = mpegdvdtest::loadFixture("program.vob");
    ASSERT_GE(vob.size(), 2048u);
    ASSERT_TRUE(isNavPack(vob.data(), 2048));  // the first pack of a DVD stream
    // The DSI header starts at 1024; it must lie wholly inside the length.
    for (int len : {0, 13, 14, 43, 44, 1023, 1024, 1029}) {
        SCOPED_TRACE(len);
        GuardedBuffer cut(vob.data(), size_t(len));
        EXPECT_FALSE(isNavPack(cut.data(), len));
    }
    // 1030 is 1024 plus the six bytes of the packet header; the probe needs the second header but
    // not its payload.
    GuardedBuffer exact(vob.data(), 1030);
    EXPECT_TRUE(isNavPack(exact.data(), 1030));

    std::vector<u8> second = std::vector<u8>(vob.begin(), vob.begin() + 2048);
    second[1024 + 3] = 0xBD;  // DSI turned into private stream 1
    EXPECT_FALSE(isNavPack(second.data(), 2048));
    std::vector<u8> longFirst = std::vector<u8>(vob.begin(), vob.begin() + 2048);
    // 0x07F8 is 2040, so the next header would start at 38 + 6 + 2040 = 2084, beyond the 2048
    // bytes given.
    longFirst[38 + 4] = 0x07;  // PCI length pushes the second header past the sector
    longFirst[38 + 5] = 0xF8;
    GuardedBuffer g(longFirst.data(), 2048);
    EXPECT_FALSE(isNavPack(g.data(), 2048));
}
