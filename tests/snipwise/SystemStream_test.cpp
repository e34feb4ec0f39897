// The program-stream reader: its records, the analysis of ffmpeg-made
// program streams against ffprobe, the layout tests, scanners, packet
// copying, and damaged or truncated input.
#include "snipwise/HugeFile.h"
#include "snipwise/MpegProbe.h"
#include "snipwise/PackHeader.h"
#include "snipwise/PacketHeader.h"
#include "snipwise/PictureHeader.h"
#include "snipwise/StartCodes.h"
#include "snipwise/StreamState.h"
#include "snipwise/SystemHeader.h"
#include "snipwise/SystemStream.h"
#include "snipwise/VideoStream.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <set>

using qorv::SystemStream;
using Bytes = std::vector<unsigned char>;

namespace {

// Taking the left operand by value lets a chain such as `Bytes{...} + stamp(...) + payload` grow a
// single temporary, leaving the named operands unchanged.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Builds the 5-byte time stamp field of a packet header from a 33-bit tick count. The low 32 bits
// and the bit above them are passed separately, low part first: 1ull << 32 becomes low 0, high 1.
// The prefix supplies the leading bits: 0x20 for a PTS alone, 0x30 for a PTS followed by a DTS,
// 0x10 for that DTS.
Bytes stamp(unsigned long long ticks, unsigned char prefix)
{
    unsigned char field[5];
    SystemTimeCode((unsigned)ticks, (unsigned)(ticks >> 32)).encode(field, prefix);
    return Bytes(field, field + 5);
}

// atoll gives 0 for text without digits, so a key absent from the probe map reads as 0 instead of
// failing. Callers that need real values check the map entry first.
long long ticksOf(const std::string& text)
{
    return atoll(text.c_str());
}

// Opens a file and analyses it.
struct Analysed {
    explicit Analysed(const std::string& path) : stream(&file)
    {
        // A failed open is only recorded, and analyse() runs regardless. AnalysisErrors depends on
        // this to see SW_ERR_NOT_OPEN for a missing file.
        opened = file.open(path.c_str(), hugefile::ModeRead);
        result = stream.analyse();
    }
    // Must stay declared before stream: members are constructed in this order, and stream is given
    // the address of file. The reverse destruction order also keeps file alive until stream is
    // gone.
    hugefile file;
    SystemStream stream;
    bool opened;
    int result;
};

}  // namespace

// ---- records -----------------------------------------------------------------

TEST(ProgramRecords, PackHeaderLayouts)
{
    swtest::ScratchFile scratch("packs.bin");
    hugefile f;
    ASSERT_TRUE(f.open(scratch.c_str(), hugefile::ModeReadWrite));
    qorv::PackHeader one, two;
    // create() takes the low 32 bits first and the high bit second, so the second pack's (12345,
    // 1) stands for 2^32 + 12345 ticks.
    one.getSCR()->create(90000, 0);
    one.setMuxRate(1411200);
    two.getSCR()->create(12345, 1);
    two.setMuxRate(10080000);
    EXPECT_EQ(one.write(&f, qorv::PACK_MPEG1), 12);
    EXPECT_EQ(two.write(&f, qorv::PACK_MPEG2), 14);
    EXPECT_EQ(two.write(&f, qorv::PACK_UNKNOWN), 14) << "an unknown type is written as MPEG-2";
    // The three packs take 12 + 14 + 14 = 40 bytes and start at offsets 0, 12 and 26. The offsets
    // used below follow from that.
    Bytes bytes = swtest::readAll(scratch.path());
    ASSERT_EQ(bytes.size(), 40u);
    // The last three bytes hold the rate in units of 400 bit/s between marker bits: 1411200 / 400
    // = 3528, giving 0x80, 3528 >> 7 = 0x1B, and (72 << 1) | 1 = 0x91. The SCR of 90000 is split
    // the same way: 90000 >> 15 = 2 becomes 0x05, and the low seven bits, 16, become 0x21.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12),
              (Bytes{0, 0, 1, 0xBA, 0x21, 0x00, 0x05, 0xBF, 0x21, 0x80, 0x1B, 0x91}));
    // The mask keeps the two top bits, which must be 01 for an MPEG-2 pack, and the marker bit
    // 0x04. The SCR bits between them are left to the read-back below.
    EXPECT_EQ(bytes[12 + 4] & 0xC4, 0x44);
    EXPECT_EQ(bytes[12 + 13], 0xF8);
    EXPECT_EQ(Bytes(bytes.begin() + 12, bytes.begin() + 26), Bytes(bytes.begin() + 26, bytes.end()));

    struct Case {
        __int64 at;
        int type;
        unsigned high, low, rate;
    };
    // read() expects the file just behind the 4-byte start code, hence 0 + 4 and 12 + 4.
    const Case cases[] = {{4, 1, 0, 90000, 1411200}, {16, 2, 1, 12345, 10080000}};
    for (const Case& c : cases) {
        f.seek(c.at);
        qorv::PackHeader back;
        EXPECT_EQ(back.read(&f), c.type);
        EXPECT_EQ(back.getSCR()->getHigh(), c.high);
        EXPECT_EQ(back.getSCR()->getLow(), c.low);
        EXPECT_EQ(back.getMuxRate(), c.rate);
    }
    // First byte neither 0010xxxx nor 01xxxxxx: read as MPEG-2, type 3.
    f.seek(30);
    f.write("\xC4", 1);
    // The write moved the position on by one, so the header has to be sought again before it is
    // read.
    f.seek(30);
    qorv::PackHeader unknown;
    EXPECT_EQ(unknown.read(&f), qorv::PACK_UNKNOWN);
    EXPECT_EQ(unknown.getMuxRate(), 10080000u);
    // Only two of the third pack's ten header bytes remain from here, since the file is 40 bytes
    // long.
    f.seek(38);
    EXPECT_EQ(unknown.read(&f), qorv::SW_ERR_EOF) << "the file ends inside the header";
}

// Padding goes in front of a pack, never behind it. From offset 5 the first pack is pushed to 2048
// and ends at 2062; the second is pushed to 4096 and ends at 4110. With the alignment back at 0,
// the third follows directly and ends at 4124.
TEST(ProgramRecords, PackAlignmentPadsWrittenPacks)
{
    swtest::ScratchFile scratch("aligned.bin");
    hugefile f;
    ASSERT_TRUE(f.open(scratch.c_str(), hugefile::ModeCreate));
    f.write("12345", 5);
    qorv::StreamState::setPackAlignment(2048);
    qorv::PackHeader pack;
    pack.write(&f, qorv::PACK_MPEG2);
    pack.write(&f, qorv::PACK_MPEG2);
    EXPECT_EQ(f.tell(), 4096 + 14);
    {
        // The alignment is shared state reached through static calls, not a property of one file,
        // so merely constructing a stream changes how later packs are written. Its destruction
        // leaves f open for the write that follows.
        SystemStream reset(&f);
        EXPECT_EQ(qorv::StreamState::packAlignment(), 0) << "a new stream resets the alignment";
    }
    pack.write(&f, qorv::PACK_MPEG2);
    EXPECT_EQ(f.tell(), 4096 + 28);
    f.close();
    Bytes bytes = swtest::readAll(scratch.path());
    EXPECT_EQ(Bytes(bytes.begin() + 5, bytes.begin() + 2048), Bytes(2043, 0));
    EXPECT_EQ(Bytes(bytes.begin() + 2048, bytes.begin() + 2052), (Bytes{0, 0, 1, 0xBA}));
}

// Feeds packet headers to PacketHeader::read() from files that begin at the length field, the
// start code being passed as an argument. The result is 0 when a time stamp was read, 1 when the
// packet has none that can be used, or an error code.
TEST(ProgramRecords, PacketHeaders)
{
    struct Case {
        const char* what;
        unsigned code;
        Bytes bytes;  // after the start code
        int result;
        long long pts, dts;
        // The rows expect kind 0 for MPEG-1 headers, 1 for the one with an STD field, and 2 for
        // MPEG-2. timeKind is 0 for no stamp, 1 for a PTS, 2 for PTS and DTS. A kind or payloadAt
        // of -1 means the value is not compared.
        int kind, timeKind;
        __int64 payloadAt;
    };
    // Eight bytes follow each complete header, so a reader that runs past the end of a short
    // packet finds data there and shows up as a wrong position rather than as an end-of-file
    // error.
    const Bytes payload(8, 0x77);
    // The length counts what follows its own two bytes. In the first row 0x11 = 17 is 2 stuffing +
    // 2 STD + 5 stamp + 8 payload, and the payload starts at 2 + 2 + 2 + 5 = 11. Where the MPEG-2
    // header claims 0xFF bytes in a packet of length 5, reading has to stop at 2 + 5 = 7.
    const Case cases[] = {
        {"MPEG-1, stuffing, STD and PTS", qorv::MPEG2_AUDIO_STREAM,
         Bytes{0x00, 0x11, 0xFF, 0xFF, 0x40, 0x20} + stamp(90000, 0x20) + payload, 0, 90000, 90000, 1, 1, 11},
        {"MPEG-1 PTS and DTS", qorv::MPEG2_VIDEO_STREAM,
         Bytes{0x00, 0x12} + stamp(93600, 0x30) + stamp(90000, 0x10) + payload, 0, 93600, 90000, 0, 2, 12},
        {"MPEG-1 without time stamp", qorv::MPEG2_VIDEO_STREAM, Bytes{0x00, 0x09, 0x0F} + payload, 1, 0, 0, 0, 0, 3},
        {"MPEG-2 PTS", qorv::MPEG2_AUDIO_STREAM,
         Bytes{0x00, 0x10, 0x81, 0x80, 0x05} + stamp(1ull << 32, 0x20) + payload, 0, 1ll << 32, 1ll << 32, 2, 1, 10},
        {"MPEG-2 PTS, DTS and header stuffing", qorv::MPEG2_VIDEO_STREAM,
         Bytes{0x00, 0x17, 0x81, 0xC0, 0x0C} + stamp(7200, 0x30) + stamp(3600, 0x10) + Bytes{0xFF, 0xFF} + payload, 0,
         7200, 3600, 2, 2, 17},
        {"MPEG-2 without time stamp", qorv::MPEG2_PRIVATE_STREAM_1, Bytes{0x00, 0x0B, 0x81, 0x00, 0x00} + payload, 1, 0,
         0, 2, 0, 5},
        {"empty packet", qorv::MPEG2_VIDEO_STREAM, Bytes{0x00, 0x00} + payload, 1, 0, 0, -1, 0, 2},
        {"padding", qorv::MPEG2_PADDING_STREAM, Bytes{0x00, 0x08} + payload, 1, 0, 0, -1, 0, 2},
        {"MPEG-2 header longer than its packet", qorv::MPEG2_VIDEO_STREAM,
         Bytes{0x00, 0x05, 0x81, 0x80, 0xFF} + stamp(90000, 0x20) + payload, 1, 0, 0, 2, 0, 7},
        {"MPEG-1 time stamp beyond the packet", qorv::MPEG2_AUDIO_STREAM,
         Bytes{0x00, 0x03} + stamp(90000, 0x20) + payload, 1, 0, 0, 0, 0, 3},
        {"stuffing to the end of the packet", qorv::MPEG2_AUDIO_STREAM,
         Bytes{0x00, 0x04, 0xFF, 0xFF, 0xFF, 0xFF} + payload, 1, 0, 0, 0, 0, 6},
        {"file ends inside the header", qorv::MPEG2_VIDEO_STREAM, Bytes{0x00, 0x20, 0x81}, qorv::SW_ERR_EOF, 0, 0, -1,
         0, -1},
    };
    swtest::ScratchFile scratch("packet.bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch.write(c.bytes);
        hugefile f;
        ASSERT_TRUE(f.open(scratch.c_str(), hugefile::ModeRead));
        qorv::PacketHeader h;
        EXPECT_EQ(h.read(&f, c.code), c.result);
        if (c.result == 0) {
            EXPECT_EQ((long long)h.getPTS()->ticks(), c.pts);
            // Without a DTS of its own a packet reports its PTS as DTS, which is why the PTS-only
            // rows carry the same number twice.
            EXPECT_EQ((long long)h.getDTS()->ticks(), c.dts);
            EXPECT_TRUE(h.hasTimeStamp());
        } else {
            EXPECT_FALSE(h.hasTimeStamp());
        }
        if (c.kind >= 0) {
            EXPECT_EQ(h.getKind(), c.kind);
        }
        EXPECT_EQ(h.getTimeKind(), c.timeKind);
        if (c.payloadAt >= 0) {
            EXPECT_EQ(f.tell(), c.payloadAt);
            // Both bounds are file positions: the body starts behind the two length bytes, and the
            // position after reading may reach bodyEnd() but not pass it.
            EXPECT_EQ(h.bodyStart(), 2);
            EXPECT_LE(f.tell(), h.bodyEnd()) << "nothing beyond the packet is read as header";
        }
    }
}

TEST(ProgramRecords, SystemHeader)
{
    // Rate bound 3,528 (1,411,200 bit/s), two stream entries, then a pack.
    const Bytes header = {0x00, 0x0C, 0x80, 0x1B, 0x91, 0x04, 0xE1, 0xFF, 0xE0, 0xE0, 0x2E, 0xC0, 0xC0, 0x20};
    swtest::ScratchFile in("sysheader.bin"), out("sysheader_out.bin");
    in.write(header + Bytes{0, 0, 1, 0xBA});
    hugefile f, o;
    ASSERT_TRUE(f.open(in.c_str(), hugefile::ModeRead));
    qorv::SystemHeader h;
    EXPECT_EQ(h.read(&f), 0);
    EXPECT_EQ(h.getStreamCount(), 2);
    EXPECT_EQ(h.getMuxRate(), 1411200u);
    EXPECT_EQ(f.tell(), 14) << "left at the byte after the entries";
    ASSERT_TRUE(o.open(out.c_str(), hugefile::ModeCreate));
    // Unlike PackHeader::write(), this writes no start code: the 14 bytes are exactly those that
    // were read.
    EXPECT_EQ(h.write(&o), 14);
    o.close();
    EXPECT_EQ(swtest::readAll(out.path()), header);
    qorv::SystemHeader copy;
    // Checked before the copy so that an isEqual() that accepts everything cannot pass the test.
    EXPECT_FALSE(copy.isEqual(&h));
    copy.copy(&h);
    EXPECT_TRUE(copy.isEqual(&h));
    EXPECT_EQ(copy.getMuxRate(), 1411200u);
    // A header length that allows one entry bounds the entries read.
    Bytes short_ = header;
    // Nine bytes leave room for the six fixed ones and a single entry, so reading ends at 2 + 9 =
    // 11 although a second entry follows in the file. The same object is read into again, so its
    // count must drop from 2 to 1 rather than add up.
    short_[1] = 0x09;
    f.close();
    in.write(short_);
    ASSERT_TRUE(f.open(in.c_str(), hugefile::ModeRead));
    EXPECT_EQ(h.read(&f), 0);
    EXPECT_EQ(h.getStreamCount(), 1);
    EXPECT_EQ(f.tell(), 11);
}

// ---- analysis --------------------------------------------------------------

TEST(SystemStream, AnalysisAgreesWithFfprobe)
{
    struct Case {
        const char* name;
        const char* probe;
        int type, width, height;
        double rate;
        int vcd, svcd, dvd;
    };
    // junk_vcd.mpg is held to the values probed from vcd.mpg: both must yield the same time
    // stamps, picture count and format flags.
    const Case cases[] = {
        {"vcd.mpg", "vcd.mpg", 1, 352, 288, 25.0, 1, 0, 0},
        {"junk_vcd.mpg", "vcd.mpg", 1, 352, 288, 25.0, 1, 0, 0},
        {"svcd.mpg", "svcd.mpg", 2, 480, 480, 29.97, 0, 1, 0},
        {"dvd_mp2.mpg", "dvd_mp2.mpg", 2, 720, 576, 25.0, 0, 0, 1},
        {"dvd_ac3.mpg", "dvd_ac3.mpg", 2, 720, 576, 25.0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> packets = swtest::probeValues(std::string(c.probe) + ".packets");
        // Without this check a missing probe file would turn the expected time stamps into zeros,
        // and the mismatches below would hide the real cause.
        ASSERT_FALSE(packets["video_first"].empty()) << "no ffprobe output";
        // Taken before the stream exists and released after it is destroyed, because constructing
        // a stream already alters the shared pack alignment that is compared further down.
        qorv::StreamState::Lock lock;
        Analysed a(swtest::fixture(c.name));
        ASSERT_TRUE(a.opened);
        ASSERT_EQ(a.result, 0);
        SystemStream& s = a.stream;
        EXPECT_EQ(s.getMpegType(), c.type);
        EXPECT_EQ((long long)s.firstVideoPTS()->ticks(), ticksOf(packets["video_first"]));
        EXPECT_EQ((long long)s.lastVideoPTS()->ticks(), ticksOf(packets["video_last"]));
        EXPECT_EQ((long long)s.firstAudioPTS()->ticks(), ticksOf(packets["audio_first"]));
        EXPECT_EQ((long long)s.lastAudioPTS()->ticks(), ticksOf(packets["audio_last"]));
        EXPECT_EQ(s.sequenceHeader()->getHorizontal(), c.width);
        EXPECT_EQ(s.sequenceHeader()->getVertical(), c.height);
        EXPECT_DOUBLE_EQ(s.frameRate(), c.rate);
        // The picture count is derived from the length of the audio, not by counting pictures. At
        // 90000 ticks per second, a span of 900000 ticks gives 250 pictures at 25.0, and 299 at
        // 29.97 because the fraction of 299.7 is cut off.
        const long long audioSpan = ticksOf(packets["audio_last"]) - ticksOf(packets["audio_first"]);
        EXPECT_EQ(s.numPictures(), (int)(audioSpan * c.rate / 90000));
        EXPECT_EQ((long long)s.audioDuration()->ticks(), audioSpan);
        // diffTime() is in milliseconds, 90 ticks each, and is never negative: video starting 4500
        // ticks after the audio gives 50, while video starting before the audio gives 0.
        const long long lead = ticksOf(packets["video_first"]) - ticksOf(packets["audio_first"]);
        EXPECT_EQ(s.diffTime(), lead > 0 ? (int)(lead / 90) : 0);
        EXPECT_GT(s.muxRate(), 0u);
        EXPECT_GT(s.videoBitRate(), 0u);
        EXPECT_GT(s.systemHeader()->getStreamCount(), 0);
        EXPECT_EQ(a.file.tell(), 0) << "the analysis rewinds";
        EXPECT_EQ(s.isVCD(), c.vcd);
        EXPECT_EQ(s.isSVCD(), c.svcd);
        EXPECT_EQ(s.isDVD(), c.dvd);
        // Has to follow the isDVD() call. A DVD stream leaves the alignment at 2048, so packs
        // written afterwards would be padded to that size.
        EXPECT_EQ(qorv::StreamState::packAlignment(), c.dvd ? 2048 : 0);
        EXPECT_EQ(a.file.tell(), 0) << "isDVD restores the position";
    }
    // The last case is a DVD stream, and its alignment would otherwise carry over to whatever
    // writes packs next in this process.
    qorv::StreamState::setPackAlignment(0);
}

// Each kind of unusable input has to give its own error code. An empty file counts as not open,
// just like a missing one.
TEST(SystemStream, AnalysisErrors)
{
    struct Case {
        const char* what;
        std::string path;
        int result;
    };
    swtest::ScratchFile empty("empty.mpg"), small("small.mpg");
    empty.write(nullptr, 0);
    Bytes vcd = swtest::readAll(swtest::fixture("vcd.mpg"));
    // Makes sure that the 16384 bytes taken below lie inside the buffer and are a real truncation
    // of a stream that is otherwise good.
    ASSERT_GT(vcd.size(), 20000u);
    small.write(vcd.data(), 16384);
    const Case cases[] = {
        {"no audio stream", swtest::fixture("video_only.mpg"), qorv::SW_ERR_NO_AUDIO},
        {"no video stream", swtest::fixture("audio_only.mpg"), qorv::SW_ERR_NO_VIDEO},
        {"no pack header", swtest::fixture("es2.m2v"), qorv::SW_ERR_NO_PACK_HEADER},
        {"empty file", empty.path(), qorv::SW_ERR_NOT_OPEN},
        {"missing file", "Z:/no/such/file.mpg", qorv::SW_ERR_NOT_OPEN},
        {"shorter than the first tail window", small.path(), qorv::SW_ERR_MAX_PTS},
    };
    qorv::StreamState::Lock lock;
    for (const Case& c : cases) {
        Analysed a(c.path);
        EXPECT_EQ(a.result, c.result) << c.what;
    }
    // A stream without a file must report the error rather than use the null pointer.
    SystemStream none(nullptr);
    EXPECT_EQ(none.analyse(), qorv::SW_ERR_NOT_OPEN);
}

// The file-level helpers use different codes for the same trouble: a missing file is -2 from
// qorvGetNumPictures() but -1 from qorvGetVideoAudioOffset(), where -1 from the former means a
// null argument. Errors of the analysis itself are passed through by qorvGetNumPictures().
TEST(SystemStream, Probes)
{
    const std::string vcd = swtest::fixture("vcd.mpg");
    std::map<std::string, std::string> packets = swtest::probeValues("vcd.mpg.packets");
    const long long video = ticksOf(packets["video_first"]), audio = ticksOf(packets["audio_first"]);

    int count = -1;
    double rate = 0;
    EXPECT_EQ(qorv::qorvGetNumPictures(vcd.c_str(), &count, &rate), 0);
    EXPECT_EQ(count, (int)((ticksOf(packets["audio_last"]) - audio) * 25 / 90000));
    EXPECT_DOUBLE_EQ(rate, 25.0);
    EXPECT_EQ(qorv::qorvGetNumPictures(nullptr, &count, &rate), -1);
    EXPECT_EQ(qorv::qorvGetNumPictures(vcd.c_str(), nullptr, &rate), -1);
    EXPECT_EQ(qorv::qorvGetNumPictures("Z:/no/such/file.mpg", &count, &rate), -2);
    EXPECT_EQ(qorv::qorvGetNumPictures(swtest::fixture("video_only.mpg").c_str(), &count, &rate),
              qorv::SW_ERR_NO_AUDIO);

    int videoMs = 0, audioMs = 0, offset = 0;
    EXPECT_EQ(qorvGetVideoAudioOffset(vcd.c_str(), &videoMs, &audioMs, &offset), 0);
    EXPECT_EQ(videoMs, (int)(video / 90));
    EXPECT_EQ(audioMs, (int)(audio / 90));
    // The offset is in 90 kHz ticks while the two times are in milliseconds. It keeps its sign, so
    // it is negative when the video starts first.
    EXPECT_EQ(offset, (int)(video - audio));
    EXPECT_EQ(qorvGetVideoAudioOffset("Z:/no/such/file.mpg", &videoMs, &audioMs, &offset), -1);
    EXPECT_EQ(qorvGetVideoAudioOffset(swtest::fixture("audio_only.mpg").c_str(), &videoMs, &audioMs, &offset), -3);

    hugefile f;
    ASSERT_TRUE(f.open(vcd.c_str(), hugefile::ModeRead));
    // Starts at a value the function cannot leave as a correct answer, so a result that was never
    // stored is noticed.
    double diff = -1;
    int type = 0;
    EXPECT_EQ(qorv::countFramesSystem(&f, rate, diff, type), count);
    EXPECT_EQ(type, 1);
    // The division is done on integers before the conversion, so the expected difference is in
    // whole milliseconds, and 0 when the audio does not start first.
    EXPECT_DOUBLE_EQ(diff, video > audio ? (double)((video - audio) / 90) : 0.0);
    f.close();
    ASSERT_TRUE(f.open(swtest::fixture("audio_only.mpg").c_str(), hugefile::ModeRead));
    type = 0;
    EXPECT_EQ(qorv::countFramesSystem(&f, rate, diff, type), qorv::SW_ERR_NO_VIDEO);
    EXPECT_EQ(type, 2) << "the default type on failure";
}

// ---- scanners and copying ---------------------------------------------------

TEST(SystemStream, ScannersOnFixtures)
{
    qorv::StreamState::Lock lock;
    Analysed a(swtest::fixture("vcd.mpg"));
    ASSERT_EQ(a.result, 0);
    SystemStream& s = a.stream;
    hugefile& f = a.file;
    EXPECT_EQ(s.seekPictureStart(), 1) << "the stream begins with a pack";

    // The first I picture comes after its video packet's start.
    f.seek(0);
    int found;
    while ((found = s.findIFrame()) != 1)
        ASSERT_NE(found, 0) << "no I picture before the first video packet";
    EXPECT_EQ(s.findIFrame(), 0);
    // On success the file stands on the picture's start code, not behind it. The four bytes read
    // next prove this and bring the file to where PictureHeader::read() expects it.
    const __int64 iAt = f.tell();
    unsigned char code[4];
    ASSERT_EQ(f.read(code, 4), 4);
    EXPECT_EQ(Bytes(code, code + 4), (Bytes{0, 0, 1, 0}));
    qorv::PictureHeader picture;
    picture.read(&f);
    EXPECT_EQ(picture.pictureCodingType, qorv::PICTURE_I);

    // Inside the first video packet: the picture's position, file restored.
    f.seek(0);
    // nextStartCode() leaves the file behind the code, at the packet's length field, which is
    // where the locate functions have to be called. The successful analysis above shows that there
    // is a video packet to meet.
    while (s.nextStartCode() != qorv::MPEG2_VIDEO_STREAM) {
    }
    const __int64 afterCode = f.tell();
    int type = 0;
    // The locate functions return an absolute file position, comparable with iAt, and put the file
    // back, so the second call can start from the same place.
    EXPECT_EQ(s.locateFrameInPacket(&type), iAt);
    EXPECT_EQ(type, qorv::PICTURE_I);
    EXPECT_EQ(f.tell(), afterCode);
    EXPECT_EQ(s.locateNonBFrameInPacket(&type), iAt);
    EXPECT_EQ(f.tell(), afterCode);

    // The first video time stamp; its DTS.
    f.seek(0);
    SystemTimeCode dts;
    // getTimeCode() delivers the decoding time, so it is compared with the first DTS and not with
    // the PTS.
    EXPECT_EQ(s.getTimeCode(&dts), 0);
    EXPECT_TRUE(dts.isEqual(s.firstVideoDTS()));
    f.seek(0);
    SystemTimeCode pts;
    int first = s.nextTimecodes(&pts, &dts);
    // The return value names the stream the stamps came from. Either audio or video may come first
    // in the file, so it decides which first PTS applies.
    ASSERT_TRUE(first == (int)qorv::MPEG2_VIDEO_STREAM || first == (int)qorv::MPEG2_AUDIO_STREAM);
    EXPECT_TRUE(pts.isEqual(first == (int)qorv::MPEG2_VIDEO_STREAM ? s.firstVideoPTS() : s.firstAudioPTS()));

    // An MPEG audio frame starts the first audio payload.
    f.seek(0);
    while (s.nextStartCode() != qorv::MPEG2_AUDIO_STREAM) {
    }
    qorv::PacketHeader header;
    ASSERT_EQ(header.read(&f, qorv::MPEG2_AUDIO_STREAM), 0);
    const __int64 payload = f.tell();
    EXPECT_EQ(s.seekAudioStart(), 0);
    // The scan stops two bytes into the frame, so a caller that wants the whole frame has to step
    // back by two.
    EXPECT_EQ(f.tell(), payload + 2);

    // AC-3: after the private stream's 4-byte substream header.
    Analysed ac3(swtest::fixture("dvd_ac3.mpg"));
    ASSERT_EQ(ac3.result, 0);
    while (ac3.stream.nextStartCode() != qorv::MPEG2_PRIVATE_STREAM_1) {
    }
    ASSERT_EQ(header.read(&ac3.file, qorv::MPEG2_PRIVATE_STREAM_1), 0);
    unsigned char sub[4];
    ASSERT_EQ(ac3.file.read(sub, 4), 4);
    EXPECT_EQ(sub[0], 0x80);
    // The last two bytes of the substream header point to the first frame, counting from 1 at the
    // byte after the header. A pointer of 1 therefore means the current position, hence the
    // subtraction.
    const __int64 frameAt = ac3.file.tell() + ((sub[2] << 8 | sub[3]) - 1);
    EXPECT_EQ(ac3.stream.seekAudioAC3Start(), 1);
    // AC-3 differs from MPEG audio in both results: the return value is 1 instead of 0, and the
    // file is left three bytes into the frame instead of two.
    EXPECT_EQ(ac3.file.tell(), frameAt + 3);
    qorv::StreamState::setPackAlignment(0);
}

// The picture scanners against what ffprobe decodes. Scanning the whole
// program stream also meets start-code look-alikes outside video payloads
// (DVD navigation packets, a picture start split by a pack), so the counts
// are compared on the VCD stream, which holds none of the first kind;
// every stop is checked on both.
TEST(SystemStream, PictureScannersAgreeWithFfprobe)
{
    for (const char* name : {"vcd.mpg", "dvd_ac3.mpg"}) {
        SCOPED_TRACE(name);
        const bool compareCounts = std::string(name) == "vcd.mpg";
        std::map<std::string, std::string> types = swtest::probeValues(std::string(name) + ".pictypes");
        ASSERT_FALSE(types.empty()) << "no ffprobe output";
        const int iCount = atoi(types["I"].c_str()), bCount = atoi(types["B"].c_str());
        // Ensures that the stream has B pictures at all; otherwise the scanner checks could pass
        // without finding one.
        ASSERT_GT(bCount, 0);
        hugefile f;
        ASSERT_TRUE(f.open(swtest::fixture(name).c_str(), hugefile::ModeRead));
        // No analyse() call is made: the scanners need only an open file and its position.
        SystemStream s(&f);

        int b = 0;
        while (!f.isEOF())
            b += s.nextFrameIsBFrame();
        if (compareCounts) {
            EXPECT_EQ(b, bCount);
        }

        f.seek(0);
        int intra = 0;
        while (!f.isEOF()) {
            if (s.findIFrame() == 0) {
                ++intra;
                unsigned char code[4];
                // Besides checking the stop, this read moves the file off the start code, so that
                // the next search does not begin on the picture just counted.
                ASSERT_EQ(f.read(code, 4), 4);
                EXPECT_EQ(Bytes(code, code + 4), (Bytes{0, 0, 1, 0}));
            }
        }
        if (compareCounts) {
            EXPECT_EQ(intra, iCount);
        }

        // Each stop is a sequence header or a non-B picture.
        f.seek(0);
        int stops = 0;
        // A negative result ends the scan, 0 is a picture or sequence header, and positive results
        // are intermediate stops that are passed over.
        for (int result; (result = s.seekPictureStartOrSequenceHeaderNotBFrame()) >= 0;) {
            if (result != 0)
                continue;
            ++stops;
            const __int64 after = f.tell();
            // The scanner stops behind the start code, so the code's last byte is one back: 0x00
            // for a picture, 0xB3 for a sequence header. Reading it returns the file to the
            // position where the picture header begins.
            f.seek(after - 1);
            unsigned char c = 0;
            f.readByte(&c);
            if (c == 0) {
                qorv::PictureHeader picture;
                picture.read(&f);
                EXPECT_NE(picture.pictureCodingType, qorv::PICTURE_B);
            } else {
                EXPECT_EQ(c, 0xB3);
            }
            // Reading the picture header moved the file, and the scan must resume exactly where it
            // stopped.
            f.seek(after);
        }
        EXPECT_GE(stops, intra);

        // Inside single video packets.
        f.seek(0);
        int packetsWithB = 0;
        for (unsigned code; (code = s.nextStartCode()) != qorv::MPEG_NO_START_CODE;) {
            if (code != qorv::MPEG2_VIDEO_STREAM)
                continue;
            const __int64 after = f.tell();
            const __int64 at = s.locateBFrameInPacket();
            EXPECT_EQ(f.tell(), after);
            // Results up to 1 are not positions but mean that the packet has no such picture. A
            // real one is the offset of the start code, so 4 is added to reach the header.
            if (at > 1) {
                ++packetsWithB;
                f.seek(at + 4);
                qorv::PictureHeader picture;
                picture.read(&f);
                EXPECT_EQ(picture.pictureCodingType, qorv::PICTURE_B);
            }
            f.seek(after);
            int type = 0;
            if (s.locateNonBFrameInPacket(&type) > 1) {
                EXPECT_NE(type, qorv::PICTURE_B);
            }
            f.seek(after);
        }
        // Guards against the packet checks passing because no packet ever held a B picture start.
        EXPECT_GT(packetsWithB, 0);
    }
}

// The packet functions copy or replace the length field and body only, so callers write the start
// code first. That makes it possible to put a padding code in front of a packet that was audio in
// the source.
TEST(SystemStream, PacketCopying)
{
    // A video packet of 6 bytes, two bytes of stuffing, a pack start code;
    // a padding-sized packet; a packet cut short by the end of the file.
    const Bytes source = Bytes{0, 0, 1, 0xE0, 0x00, 0x06, 1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 1, 0xBA} +
                         Bytes{0, 0, 1, 0xC0, 0x05, 0x00} + Bytes(0x500, 0x42) + Bytes{0, 0, 1, 0xE0, 0x00, 0x10, 1, 2};
    swtest::ScratchFile in("packets.mpg"), out("packets_out.mpg");
    in.write(source);
    hugefile f, o;
    ASSERT_TRUE(f.open(in.c_str(), hugefile::ModeRead));
    ASSERT_TRUE(o.open(out.c_str(), hugefile::ModeCreate));
    SystemStream s(&f);
    ASSERT_EQ(s.nextStartCode(), qorv::MPEG2_VIDEO_STREAM);
    SystemStream::writeStartcode(&o, qorv::MPEG2_VIDEO_STREAM);
    EXPECT_EQ(s.copyPacket(&o, qorv::MPEG2_VIDEO_STREAM), 0);
    // Four zeros lie ahead, but the last two belong to the pack start code. Only the first two are
    // copied, which leaves the file at 12 + 2 = 14.
    s.cloneNullBytes(&o);
    EXPECT_EQ(f.tell(), 14) << "left at the pack start code";
    ASSERT_EQ(s.nextStartCode(), qorv::MPEG2_PACK_HEADER_CODE);
    ASSERT_EQ(s.nextStartCode(), qorv::MPEG2_AUDIO_STREAM);
    SystemStream::writeStartcode(&o, qorv::MPEG2_PADDING_STREAM);
    EXPECT_EQ(s.replacePacketWithPadding(&o), 0);
    EXPECT_EQ(f.tell(), 24 + 0x500);
    ASSERT_EQ(s.nextStartCode(), qorv::MPEG2_VIDEO_STREAM);
    EXPECT_EQ(s.copyPacket(&o, qorv::MPEG2_VIDEO_STREAM), qorv::SW_ERR_EOF) << "the source ends inside the packet";
    o.close();

    // The filler is 0xFF with 0xF0 at the start of each 1024-byte block, so a body of 0x500 = 1280
    // bytes has it at 0 and at 1024.
    Bytes padding(0x500, 0xFF);
    padding[0] = 0xF0;
    padding[1024] = 0xF0;
    // The truncated packet still leaves its length and the two bytes that existed in the output: a
    // failed copy is not undone. It has no start code here because none was written for it.
    const Bytes expected = Bytes{0, 0, 1, 0xE0, 0x00, 0x06, 1, 2, 3, 4, 5, 6, 0, 0} + Bytes{0, 0, 1, 0xBE, 0x05, 0x00} +
                           padding + Bytes{0x00, 0x10, 1, 2};
    EXPECT_EQ(swtest::readAll(out.path()), expected);

    f.seek(6);
    ASSERT_TRUE(o.open(out.c_str(), hugefile::ModeCreate));
    // The return value is the number of bytes copied. 3000 are asked for, but only 1312 - 6 = 1306
    // remain in the source.
    EXPECT_EQ(s.copyBuffered(&o, 3000), (int)source.size() - 6) << "fewer when the source ends";
    s.fillZeros(&o, 1500);
    EXPECT_EQ(o.size(), (__int64)source.size() - 6 + 1500);
    f.seek(0);
    s.skipPacket();
    EXPECT_EQ(f.tell(), 2) << "a length of 0x0000 at offset 0 skips nothing";
}

// ---- damaged and truncated input ---------------------------------------------

namespace {

// Runs the probes, the analysis and the scanners on one possibly broken file. Which error comes
// back is left open; required are a known code, ordered time stamps on success, and scans that
// end. fullFlags holds the type flags of the undamaged file, or ~0 to accept any.
void expectConsistent(const std::string& path, const std::string& what, int fullFlags)
{
    SCOPED_TRACE(what);
    static const std::set<int> codes = {0,
                                        qorv::SW_ERR_EOF,
                                        qorv::SW_ERR_NOT_OPEN,
                                        qorv::SW_ERR_MAX_PTS,
                                        qorv::SW_ERR_SEQUENCE_HEADER,
                                        qorv::SW_ERR_NO_PACK_HEADER,
                                        qorv::SW_ERR_NO_VIDEO,
                                        qorv::SW_ERR_NO_AUDIO};
    int flags = qorvCheckMpegFileType(path.c_str(), 0);
    // Damage may remove type flags but not add any, apart from the two lowest bits. With fullFlags
    // 4, a result of 5 passes, since only bit 1 is new, while 8 fails.
    EXPECT_EQ(flags & ~fullFlags & ~3, 0);
    qorv::StreamState::Lock lock;
    Analysed a(path);
    EXPECT_TRUE(codes.count(a.result)) << a.result;
    SystemStream& s = a.stream;
    if (a.result == 0) {
        EXPECT_TRUE(s.lastVideoPTS()->isGreaterEqual(s.firstVideoPTS()));
        EXPECT_TRUE(s.lastAudioPTS()->isGreaterEqual(s.firstAudioPTS()));
        EXPECT_GE(s.numPictures(), 0);
    }
    // The answers are ignored on purpose. These calls must also return when the analysis has
    // failed and the stream holds incomplete data.
    s.isVCD();
    s.isSVCD();
    s.isDVD();
    // Every scanner ends at the end of the file.
    const __int64 size = a.file.size();
    int steps = 0;
    a.file.seek(0);
    while (s.seekPictureStart() >= 0 && steps <= size)
        ++steps;
    EXPECT_LE(steps, size);
    a.file.seek(0);
    SystemTimeCode pts, dts;
    // Only SW_ERR_EOF ends this loop; other results count as steps, so a damaged packet does not
    // cut the scan short.
    for (steps = 0; s.nextTimecodes(&pts, &dts) != qorv::SW_ERR_EOF && steps <= size; ++steps) {
    }
    EXPECT_LE(steps, size);
    a.file.seek(0);
    for (steps = 0; s.seekPictureStartOrSequenceHeaderNotBFrame() >= 0 && steps <= size; ++steps) {
    }
    EXPECT_LE(steps, size);
    a.file.seek(0);
    for (steps = 0; s.nextStartCode() != qorv::MPEG_NO_START_CODE && steps <= size; ++steps) {
        // Tried at every seventh start code to limit the work, and whatever that code is, so the
        // locate functions also meet positions that are not video packets.
        if (steps % 7 == 0) {
            int type;
            s.locateFrameInPacket(&type);
            s.locateBFrameInPacket();
        }
    }
    EXPECT_LE(steps, size);
    int count;
    double rate;
    qorv::qorvGetNumPictures(path.c_str(), &count, &rate);
    qorv::SequenceHeader h;
    qorvGetSequenceHeader(path.c_str(), &h, nullptr);
    a.file.seek(0);
    int version;
    qorv::countFramesVideo(&a.file, rate, version);
    // isDVD() may have left an alignment behind, which must not reach the next file or test.
    qorv::StreamState::setPackAlignment(0);
}

}  // namespace

// Cuts each fixture at 32 lengths, from 4093 to 65536 bytes. The multiples of 4096 end on a block
// boundary, and the lengths three bytes shorter end just before one, where a header or start code
// is more likely to be split.
TEST(SystemStream, TruncatedStreamsGiveErrorsOrConsistentResults)
{
    swtest::ScratchFile cut("cut.mpg");
    for (const char* name : {"vcd.mpg", "dvd_ac3.mpg", "svcd.mpg", "es2.m2v"}) {
        const Bytes whole = swtest::readAll(swtest::fixture(name));
        // Keeps the longest cut, 16 * 4096 = 65536, inside the buffer and shorter than the whole
        // file.
        ASSERT_GT(whole.size(), 65536u) << name;
        const int fullFlags = qorvCheckMpegFileType(swtest::fixture(name).c_str(), 0);
        for (size_t k = 1; k <= 16; ++k) {
            for (size_t length : {k * 4096, k * 4096 - 3}) {
                cut.write(whole.data(), length);
                expectConsistent(cut.path(), std::string(name) + " cut at " + std::to_string(length), fullFlags);
            }
        }
    }
}

TEST(SystemStream, DamagedStreamsEndWithAnError)
{
    // Noise with start codes of every kind sprinkled in, and a real stream
    // with its middle overwritten by such noise.
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits of such a generator repeat after very few
        // steps.
        return (unsigned char)(seed >> 16);
    };
    Bytes noise(200000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = next();
    static const unsigned char kinds[] = {0xBA, 0xBB, 0xBD, 0xBE, 0xC0, 0xE0, 0xB3, 0xB5, 0xB8, 0x00};
    // Start codes are 37 to 86 bytes apart, so the length fields read from the noise often reach
    // across several of them. The loop condition keeps i + 3 inside the buffer.
    for (size_t i = 0; i + 4 < noise.size(); i += 37 + next() % 50) {
        noise[i] = 0;
        noise[i + 1] = 0;
        noise[i + 2] = 1;
        noise[i + 3] = kinds[next() % sizeof kinds];
    }
    swtest::ScratchFile scratch("noise.mpg");
    scratch.write(noise);
    // ~0 turns the type flag check off, as noise has no undamaged original to compare with.
    expectConsistent(scratch.path(), "noise", ~0);

    Bytes vcd = swtest::readAll(swtest::fixture("vcd.mpg"));
    // Replaces bytes 100000 to 199999 in place, so the fixture must be at least 200000 bytes long.
    // The beginning stays intact, which lets the analysis start normally before it meets the
    // damage.
    std::copy(noise.begin(), noise.begin() + 100000, vcd.begin() + 100000);
    scratch.write(vcd);
    expectConsistent(scratch.path(), "damaged vcd", ~0);
}
