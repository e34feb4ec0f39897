// The type flags by which files are classified.
#include "snipwise/MpegProbe.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

using Bytes = std::vector<unsigned char>;

namespace {

// The start code prefix 00 00 01 followed by the given id byte.
Bytes code(unsigned char c)
{
    return Bytes{0, 0, 1, c};
}

// The left side is taken by value and returned, so a chain of pieces grows one buffer from left to
// right.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A private-stream-1 packet: length, MPEG-2 flags, header data length 5,
// a PTS, then the substream number.
Bytes privateStream(unsigned char substream)
{
    // The substream number sits 14 bytes after the packet's start: 9 bytes up to and including the
    // header data length, then the 5 bytes that length counts.
    return code(0xBD) + Bytes{0x00, 0x10, 0x81, 0x80, 0x05, 0x21, 0, 1, 0, 1, substream, 1, 0};
}

}  // namespace

TEST(MpegProbe, BufferFlags)
{
    const Bytes seq = code(0xB3) + Bytes(8, 0x20);
    const Bytes ext = code(0xB5) + Bytes{0x14};
    struct Case {
        const char* what;
        Bytes bytes;
        int flags;
    };
    // The expected flags add up from parts: 1 or 2 for the video version, 0x10 for a pack header,
    // 0x100 for stream 0xE0, 0x200 for 0xC0 and 0x600 for AC-3. MPEG-2 with pack, video and audio
    // is thus 2 + 0x10 + 0x100 + 0x200 = 0x312.
    const Case cases[] = {
        {"nothing", Bytes(64, 0), 0},
        {"sequence header: MPEG-1 video", seq, 1},
        {"with an extension anywhere: MPEG-2", ext + seq, 2},
        {"pack and video packet", code(0xBA) + code(0xE0) + seq, 0x111},
        {"MPEG-2 pack, video, audio", code(0xBA) + code(0xE0) + code(0xC0) + seq + ext, 0x312},
        // 0x600 includes the audio bit; video keeps its own.
        {"AC-3 private stream", code(0xBA) + code(0xE0) + seq + ext + privateStream(0x80), 0x712},
        {"AC-3 without video packets", code(0xBA) + seq + ext + privateStream(0x80), 0x612},
        {"sub-picture private stream changes nothing", code(0xBA) + code(0xE0) + seq + ext + privateStream(0x20),
         0x112},
        {"stream ids 0xC1 and 0xE1 alone count for nothing", code(0xBA) + code(0xC1) + code(0xE1) + seq, 0x11},
        {"no pack header: stream flags dropped", code(0xE0) + code(0xC0) + privateStream(0x80) + seq + ext, 2},
        {"no sequence header: 0 whatever else", code(0xBA) + code(0xE0) + code(0xC0), 0},
        {"a start code in the last four bytes counts", Bytes{9, 9} + code(0xB3), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qorvCheckMpegType(c.bytes.data(), (int)c.bytes.size()), c.flags) << c.what;

    // A private-stream-1 packet cut short: the substream byte is beyond the
    // bytes held, so it is not looked at.
    Bytes cut = code(0xBA) + seq + privateStream(0x80);
    // The private packet is 17 bytes long. Without its last 3 it ends right after the PTS, so the
    // result keeps the pack and MPEG-1 bits, 0x11, and gains no audio.
    cut.resize(cut.size() - 3);
    EXPECT_EQ(qorvCheckMpegType(cut.data(), (int)cut.size()), 0x11);
    // Three bytes cannot hold a whole start code, and a null buffer gives 0 whatever length is
    // claimed for it.
    EXPECT_EQ(qorvCheckMpegType(seq.data(), 3), 0);
    EXPECT_EQ(qorvCheckMpegType(nullptr, 100), 0);
}

TEST(MpegProbe, FixtureFlags)
{
    struct Case {
        const char* name;
        int flags;
        int program;
        int mpeg2Program;
        int mpeg1System;
        int mpeg2File;
    };
    // The four yes/no columns follow from the flags: a program has the 0x10 bit, the MPEG-2
    // program and MPEG-1 system columns add the version, and the last column asks for the version
    // alone. That is why es2.m2v is an MPEG-2 file but not a program.
    const Case cases[] = {
        {"es1.m1v", 1, 0, 0, 0, 0},         {"es2.m2v", 2, 0, 0, 0, 1},
        {"vcd.mpg", 0x311, 1, 0, 1, 0},     {"junk_vcd.mpg", 0x311, 1, 0, 1, 0},
        {"svcd.mpg", 0x312, 1, 1, 0, 1},    {"dvd_mp2.mpg", 0x312, 1, 1, 0, 1},
        {"dvd_ac3.mpg", 0x712, 1, 1, 0, 1}, {"video_only.mpg", 0x112, 1, 1, 0, 1},
        {"audio_only.mpg", 0, 0, 0, 0, 0},  {"audio.mp2", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string path = swtest::fixture(c.name);
        EXPECT_EQ(qorvCheckMpegFileType(path.c_str(), 0), c.flags) << c.name;
        EXPECT_EQ(qorvIsMpegProgram(path.c_str()), c.program) << c.name;
        EXPECT_EQ(qorvIsMpeg2Program(path.c_str()), c.mpeg2Program) << c.name;
        EXPECT_EQ(qorvIsMpeg1System(path.c_str()), c.mpeg1System) << c.name;
        EXPECT_EQ(qorvIsMpeg2File(path.c_str()), c.mpeg2File) << c.name;
    }
    // A file that cannot be opened gives the same 0 as one that is not recognised, so callers
    // cannot tell the two apart here.
    EXPECT_EQ(qorvCheckMpegFileType("Z:/no/such/file.mpg", 0), 0);
    EXPECT_EQ(qorvIsMpegProgram("Z:/no/such/file.mpg"), 0);
}

TEST(MpegProbe, ClassifiesOnlyWhatTheFileHolds)
{
    Bytes es2 = swtest::readAll(swtest::fixture("es2.m2v"));
    ASSERT_GT(es2.size(), 1000u);
    swtest::ScratchFile head("head.m2v");
    // The second argument limits how many bytes are looked at. With a file of 1,000 bytes, 0 still
    // finds the type, so it does not mean "read nothing", and a limit far beyond the file's end
    // does no harm.
    head.write(es2.data(), 1000);
    EXPECT_EQ(qorvCheckMpegFileType(head.c_str(), 0), 2);
    EXPECT_EQ(qorvCheckMpegFileType(head.c_str(), 0x7FFFFFFF), 2);
    EXPECT_EQ(qorvCheckMpegFileType(head.c_str(), 3), 0) << "3 bytes hold no start code";

    swtest::ScratchFile ac3("sync.ac3");
    ac3.write(Bytes{0x0B, 0x77, 0x12, 0x34});
    // Unlike the type flags, this answer has three values: 1 for the sync word 0B 77 at the start,
    // 0 for other content and -1 for a file that does not open. Testing it as a plain truth value
    // would take -1 for yes.
    EXPECT_EQ(qorvIsAC3(ac3.c_str()), 1);
    EXPECT_EQ(qorvIsAC3(swtest::fixture("audio.mp2").c_str()), 0);
    EXPECT_EQ(qorvIsAC3("Z:/no/such/file.ac3"), -1);
}
