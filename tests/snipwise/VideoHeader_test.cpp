// Video elementary-stream headers, the start-code scanners and copiers,
// and frame counting, against hand-made bytes and ffmpeg-made streams.
#include "snipwise/GroupHeader.h"
#include "snipwise/HugeFile.h"
#include "snipwise/MpegProbe.h"
#include "snipwise/PictureHeader.h"
#include "snipwise/SequenceHeader.h"
#include "snipwise/StartCodes.h"
#include "snipwise/VideoStream.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <stdlib.h>

using qorv::SequenceHeader;
using Bytes = std::vector<unsigned char>;

namespace {

// 720 x 576, aspect 3 (16:9), 25 fps, bit-rate value 9,800, VBV 112.
const Bytes kSequence = {0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0x33, 0x09, 0x92, 0x23, 0x80};
// The upper four bits of 0x14 are 1, the identifier of a sequence extension. Its size bits are
// zero, so the 720 x 576 of the header stand.
const Bytes kExtension = {0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01};

// The left operand is taken by value, so the shared constants stay unchanged when they are joined.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ffprobe writes rates as a quotient: "25/1" gives 25 and "30000/1001" about 29.97. Text without a
// slash is read as a plain number.
double fraction(const std::string& text)
{
    size_t slash = text.find('/');
    return slash == std::string::npos ? atof(text.c_str())
                                      : atof(text.substr(0, slash).c_str()) / atof(text.substr(slash + 1).c_str());
}

}  // namespace

TEST(SequenceHeader, DecodesTheFixedFields)
{
    SequenceHeader h;
    EXPECT_EQ(qorvGetSequenceHeaderFromBuffer(kSequence.data(), &h, (int)kSequence.size()), 1);
    // Width and height are 12 bits each: 2D 02 40 splits into 0x2D0 = 720 and 0x240 = 576.
    EXPECT_EQ(h.getHorizontal(), 720);
    EXPECT_EQ(h.getVertical(), 576);
    EXPECT_EQ(h.getAspectRatio(), 3);
    EXPECT_EQ(h.getFrameRateCode(), 3);
    EXPECT_DOUBLE_EQ(h.exactRate(), 25.0);
    // The 18-bit value is 0x09 * 1024 + 0x92 * 4 + 0 = 9,800, in units of 400 bit/s.
    EXPECT_EQ(h.getBitRate(), 3920000);
    EXPECT_EQ(h.getMarker(), 1);
    // The low five bits of 0x23 (3) and the high five of 0x80 (16) make 3 * 32 + 16 = 112.
    EXPECT_EQ(h.getVbvBufferSize(), 112 * 16384);
    EXPECT_EQ(h.hasExtension(), 0);
    // Without the start code, and written back byte for byte.
    SequenceHeader same;
    EXPECT_EQ(qorvGetSequenceHeaderFromBuffer(kSequence.data() + 4, &same, 8), 1);
    unsigned char written[8];
    same.encode(written);
    EXPECT_EQ(Bytes(written, written + 8), Bytes(kSequence.begin() + 4, kSequence.end()));
    // A cleared marker bit fails the checks; too few bytes decode nothing.
    Bytes bad = kSequence;
    // Byte 10 carries the end of the bit rate, the marker in bit 5 and the start of the VBV value.
    bad[10] &= ~0x20;
    SequenceHeader invalid;
    EXPECT_EQ(qorvGetSequenceHeaderFromBuffer(bad.data(), &invalid, (int)bad.size()), 0);
    EXPECT_EQ(qorvGetSequenceHeaderFromBuffer(kSequence.data(), &invalid, 7), 0);
    // A result of 0 does not mean that the object is untouched: the width was stored although the
    // marker check failed.
    EXPECT_EQ(invalid.getHorizontal(), 720) << "decoded, but not valid";
}

TEST(SequenceHeader, MatricesAndExtension)
{
    // load_intra_quantiser_matrix set: 64 matrix bytes follow bit 1 of q7;
    // the non-intra flag is bit 0 of q71 and the extension comes after 72.
    Bytes intra = kSequence;
    // The intra flag leaves one bit of q7 free, so the 64 matrix values start there and run one
    // bit out of step with the bytes. They end at bit 1 of q71, which is why the next flag sits in
    // its bit 0.
    intra[11] |= 0x02;
    Bytes matrix(64, 0x10);
    matrix[63] = 0x11;  // q71: non-intra flag set ...
    Bytes nonIntra(64, 0x10);
    Bytes sizeExt = {0, 0, 1, 0xB5, 0x14, 0x81, 0x20, 0x00};  // h ext 2, v ext 1
    SequenceHeader h;
    int offset = -1;
    // The stray 0xAA in front moves the header to offset 1, which tells a reported position from a
    // default of 0.
    Bytes stream = Bytes{0xAA} + intra + matrix + nonIntra + sizeExt;
    EXPECT_EQ(qorvGetSequenceHeader(stream.data(), (int)stream.size(), &h, &offset), 2);
    EXPECT_EQ(offset, 1);
    EXPECT_EQ(h.getLoadIntraMatrix(), 1);
    EXPECT_EQ(h.getLoadNonIntraMatrix(), 1);
    EXPECT_EQ(h.hasExtension(), 1);
    // The extension supplies bits above the 12-bit sizes: 2 * 4096 + 720 = 8,912 wide and 4096 +
    // 576 = 4,672 high.
    EXPECT_EQ(h.getHorizontal(), 720 + 2 * 4096);
    EXPECT_EQ(h.getVertical(), 576 + 4096);
    EXPECT_EQ(h.isValid(), 1) << "large sizes are valid with a size extension";
    // The writer has no matrices to write, so it asks for none.
    unsigned char written[8];
    h.encode(written);
    // The two lowest bits are the matrix flags. If they stayed set, a reader would take the 64
    // bytes after the header for a matrix.
    EXPECT_EQ(written[7] & 0x03, 0);

    struct Case {
        const char* what;
        Bytes bytes;
        int expected;
    };
    const Case cases[] = {
        {"nothing", Bytes{1, 2, 3}, 0},
        {"sequence header only", kSequence, 1},
        {"with a sequence extension", kSequence + kExtension, 2},
        {"extension before the header does not count", kExtension + kSequence, 1},
        {"a later header replaces an earlier one",
         kSequence + Bytes{0, 0, 1, 0xB3, 0x16, 0x01, 0x20, 0x13, 0, 0x01, 0x20, 0}, 1},
    };
    // The offset pointer may be null when the position is not wanted.
    for (const Case& c : cases) {
        SequenceHeader s;
        EXPECT_EQ(qorvGetSequenceHeader(c.bytes.data(), (int)c.bytes.size(), &s, nullptr), c.expected) << c.what;
    }
    SequenceHeader later;
    // This picks the row with two headers by its index, so that row has to stay the fifth one.
    const Bytes& two = cases[4].bytes;
    qorvGetSequenceHeader(two.data(), (int)two.size(), &later, &offset);
    // 16 01 20 gives 0x160 = 352. The second header begins right after the 12 bytes of the first,
    // and its offset is the one reported.
    EXPECT_EQ(later.getHorizontal(), 352);
    EXPECT_EQ(offset, 12);
}

TEST(SequenceHeader, PutRewritesBitRate)
{
    Bytes buffer = kSequence;
    SequenceHeader h;
    EXPECT_EQ(qorvPutSequenceHeaderToBuffer(buffer.data(), &h), 0);
    // The header object receives what stood in the buffer before the rewrite; the new rate shows
    // up only when the buffer is decoded again.
    EXPECT_EQ(h.getBitRate(), 3920000);
    // 5,000,000 / 400 = 12,500, split into 12,500 / 1024 = 0x0C, the next eight bits 0x35 and two
    // zero bits at the top of byte 10.
    EXPECT_EQ(buffer[8], 0x0C);
    EXPECT_EQ(buffer[9], 0x35);
    EXPECT_EQ(buffer[10], 0x22);
    EXPECT_EQ(buffer[11], 0x80) << "the VBV value's low bits stay";
    SequenceHeader rewritten;
    qorvGetSequenceHeaderFromBuffer(buffer.data(), &rewritten, (int)buffer.size());
    EXPECT_EQ(rewritten.getBitRate(), 5000000);
    // Byte 10 changed from 0x23 to 0x22, so the upper part of the VBV value is 2 instead of 3, and
    // the value reads 80 rather than 112.
    EXPECT_EQ(rewritten.getVbvBufferSize(), (2 * 32 + 16) * 16384);
}

TEST(GroupAndPictureHeaders, DecodeAndCopy)
{
    swtest::ScratchFile in("group.bin"), out("group_out.bin");
    // drop 1, 01:02:03, picture 5 (low bit in g3), closed, broken.
    in.write(Bytes{0x84, 0x28, 0x62, 0xE0});
    hugefile src, dst;
    ASSERT_TRUE(src.open(in.c_str(), hugefile::ModeRead));
    qorv::GroupHeader g;
    // The file holds just the four bytes behind a group start code; read expects the position to
    // be past the code.
    EXPECT_EQ(g.read(&src), 0);
    EXPECT_EQ(g.dropFrameFlag, 1);
    EXPECT_EQ(g.hours, 1);
    EXPECT_EQ(g.minutes, 2);
    EXPECT_EQ(g.markerBit, 1);
    EXPECT_EQ(g.seconds, 3);
    // The picture number straddles two bytes: the low five bits of 0x62 (2) and the top bit of
    // 0xE0 make 2 * 2 + 1 = 5.
    EXPECT_EQ(g.pictures, 5);
    EXPECT_EQ(g.closedGop, 1);
    EXPECT_EQ(g.brokenLink, 1);
    src.seek(0);
    ASSERT_TRUE(dst.open(out.c_str(), hugefile::ModeCreate));
    EXPECT_TRUE(qorv::GroupHeader::copy(&src, &dst, 1));
    dst.close();
    EXPECT_EQ(swtest::readAll(out.path()), (Bytes{0x84, 0x28, 0x62, 0x40}));

    // B picture, temporal reference 3, with forward and backward codes.
    qorv::PictureHeader p;
    // The fields ignore byte borders. The temporal reference is 00 plus the top two bits of DF,
    // the type its next three bits (3), and the VBV delay the 16 one-bits that follow. The forward
    // code ends in the top bit of D8, whose next bits are 1 and 011.
    const unsigned char b[5] = {0x00, 0xDF, 0xFF, 0xFB, 0xD8};
    p.decode(b, 5);
    EXPECT_EQ(p.temporalReference, 3);
    EXPECT_EQ(p.pictureCodingType, qorv::PICTURE_B);
    EXPECT_EQ(p.vbvDelay, 0xFFFF);
    EXPECT_EQ(p.fullPelForwardVector, 0);
    EXPECT_EQ(p.forwardFCode, 7);
    EXPECT_EQ(p.fullPelBackwardVector, 1);
    EXPECT_EQ(p.backwardFCode, 3);
    EXPECT_EQ(p.typeLetter(), 'B');
}

TEST(VideoStream, StartCodeWindowsAndCopies)
{
    // A start code across the end of the first 1,048,575-byte window.
    swtest::ScratchFile big("window.bin");
    Bytes bytes(1048580, 0x55);
    // The first window ends after byte 1,048,574, so it holds the two zeros of the code but not
    // its last two bytes.
    const size_t at = 1048573;
    bytes[at] = 0;
    bytes[at + 1] = 0;
    bytes[at + 2] = 1;
    bytes[at + 3] = 0xB8;
    big.write(bytes);
    hugefile f;
    ASSERT_TRUE(f.open(big.c_str(), hugefile::ModeRead));
    qorv::VideoStream video(&f);
    // The first call reports nothing but must leave the position at or before the first zero, or
    // the second call could not see the whole code.
    EXPECT_EQ(video.nextStartCode(0xB8), 0);
    EXPECT_EQ(video.nextStartCode(0xB8), 1);
    EXPECT_EQ(f.tell(), (__int64)at);
    // Past it, the search ends at the end of the file instead of stepping
    // back and forth.
    f.skip(1);
    int calls = 0;
    // The limit of 10 calls keeps a search that never reaches the end of the file from hanging the
    // test.
    while (!f.isEOF() && calls < 10) {
        EXPECT_EQ(video.nextStartCode(0xB8), 0);
        ++calls;
    }
    EXPECT_EQ(calls, 1);
    f.close();

    swtest::ScratchFile small("copy.bin"), out1("copy1.bin"), out2("copy2.bin");
    // The zero before the first 0 0 1 is data, not part of the code. The group code takes up bytes
    // 7 to 10.
    small.write(Bytes{0xAA, 0, 0, 0, 1, 0xB5, 0x11, 0, 0, 1, 0xB8, 0x22, 0, 0});
    // video still points to f, so it now works on the newly opened file.
    ASSERT_TRUE(f.open(small.c_str(), hugefile::ModeRead));
    hugefile d1, d2;
    ASSERT_TRUE(d1.open(out1.c_str(), hugefile::ModeCreate));
    ASSERT_TRUE(d2.open(out2.c_str(), hugefile::ModeCreate));
    // The extension code is copied as plain data on the way. The group code itself is consumed but
    // not written, which leaves the position at 11.
    EXPECT_EQ(video.copyToNextGroupOrPicture(&d1), qorv::MPEG_GROUP_START_CODE);
    EXPECT_EQ(f.tell(), 11);
    hugefile* both[2] = {&d1, &d2};
    // With no code left, the remaining 22 00 00 goes to both files, so d2 starts with these bytes.
    EXPECT_EQ(video.copyToNextStartCodeMultiple(both, 2), 0u) << "end of file";
    f.seek(0);
    EXPECT_EQ(video.copyToNextStartCode(&d2), qorv::MPEG_EXTENSION_START_CODE);
    d1.close();
    d2.close();
    EXPECT_EQ(swtest::readAll(out1.path()), (Bytes{0xAA, 0, 0, 0, 1, 0xB5, 0x11, 0x22, 0, 0}));
    EXPECT_EQ(swtest::readAll(out2.path()), (Bytes{0x22, 0, 0, 0xAA, 0}));
    f.seek(0);
    EXPECT_EQ(video.nextSequenceOrPicture(), 0u);
    f.seek(0);
    EXPECT_EQ(video.nextGroupOrPicture(), qorv::MPEG_GROUP_START_CODE);
    // The group search left the position behind its code; otherwise this call would return the
    // same code again.
    EXPECT_EQ(video.nextStartCode(), qorv::MPEG_NO_START_CODE);
}

// Sequence headers, aspect and frame counts of the ffmpeg-made streams
// agree with ffprobe.
TEST(VideoStream, FixturesAgreeWithFfprobe)
{
    struct Case {
        const char* name;
        int version;
        bool elementary;
    };
    const Case cases[] = {
        {"es1.m1v", 1, true},   {"es2.m2v", 2, true},      {"es2_169.m2v", 2, true},  {"vcd.mpg", 1, false},
        {"svcd.mpg", 2, false}, {"dvd_mp2.mpg", 2, false}, {"dvd_ac3.mpg", 2, false}, {"video_only.mpg", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = swtest::fixture(c.name);
        std::map<std::string, std::string> probe = swtest::probeValues(std::string(c.name) + ".streams");
        ASSERT_FALSE(probe.empty()) << "no ffprobe output";
        SequenceHeader h;
        // The result doubles as the MPEG version here: 1 for a sequence header alone, 2 when a
        // sequence extension follows.
        int found = qorvGetSequenceHeader(path.c_str(), &h, nullptr);
        EXPECT_EQ(found, c.version);
        EXPECT_EQ(h.isValid(), 1);
        EXPECT_EQ(std::to_string(h.getHorizontal()), probe["width"]);
        EXPECT_EQ(std::to_string(h.getVertical()), probe["height"]);
        EXPECT_NEAR(h.exactRate(), fraction(probe["r_frame_rate"]), 1e-9);
        EXPECT_EQ(qorvIsMpegFile(path.c_str()), 1);
        EXPECT_EQ(qorvGetAspectRatio(path.c_str()), probe["display_aspect_ratio"] == "16:9" ? 3 : 0);
        // Frame counts are compared for elementary streams only; countFramesVideo returns -1 for
        // vcd.mpg below.
        if (!c.elementary)
            continue;
        hugefile f;
        ASSERT_TRUE(f.open(path.c_str(), hugefile::ModeRead));
        double rate = 0;
        int version = 0;
        EXPECT_EQ(std::to_string(qorv::countFramesVideo(&f, rate, version)),
                  swtest::probeValues(std::string(c.name) + ".frames")["value"]);
        EXPECT_EQ(version, c.version);
        EXPECT_DOUBLE_EQ(rate, 25.0);
        // Counting has moved the position, so the rate search needs a fresh start, and clearing
        // rate proves that the call sets it.
        f.seek(0);
        rate = 0;
        EXPECT_EQ(qorv::getFrameRateVideo(&f, rate, version), 0) << "a second sequence header sets the rate";
        EXPECT_DOUBLE_EQ(rate, 25.0);
    }
    EXPECT_EQ(qorvGetAspectRatio(swtest::fixture("es2_169.m2v").c_str()), 3);
    // Not a video stream.
    hugefile f;
    ASSERT_TRUE(f.open(swtest::fixture("vcd.mpg").c_str(), hugefile::ModeRead));
    double rate = 0;
    int version = 0;
    EXPECT_EQ(qorv::countFramesVideo(&f, rate, version), -1);
}

TEST(SequenceHeader, FileProbesAndAspect)
{
    SequenceHeader h;
    // The cast selects the hugefile overload; a bare nullptr would fit the path overload just as
    // well.
    EXPECT_EQ(qorvGetSequenceHeader((hugefile*)nullptr, &h, nullptr), qorv::SW_ERR_NO_FILE_OBJECT);
    hugefile closed;
    EXPECT_EQ(qorvGetSequenceHeader(&closed, &h, nullptr), qorv::SW_ERR_EOF);
    EXPECT_EQ(qorvGetSequenceHeader("Z:/no/such/file.m2v", &h, nullptr), qorv::SW_ERR_EOF);
    EXPECT_EQ(qorvIsMpegFile("Z:/no/such/file.m2v"), 0);
    // Aspect 4 (2.21:1) is not 16:9.
    swtest::ScratchFile wide("wide.m2v");
    Bytes bytes = kSequence + kExtension;
    // Byte 7 has the aspect code in its upper half and the frame rate code in the lower, so 0x43
    // changes the aspect alone.
    bytes[7] = 0x43;
    wide.write(bytes);
    EXPECT_EQ(qorvGetAspectRatio(wide.c_str()), 0);
    bytes[7] = 0x33;
    wide.write(bytes);
    EXPECT_EQ(qorvGetAspectRatio(wide.c_str()), 3);
}
