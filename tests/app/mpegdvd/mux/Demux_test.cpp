/*
 * Runs the program stream demultiplexer on intact, damaged and unwritable cases and compares what
 * it extracts with reference streams. The demux helper clears two static lists, lets the callbacks
 * fill them during the run, and reads the video and audio files back once their writers are gone.
 * AC-3 bytes are copied into the returned DemuxRun, while pack positions stay in the static list
 * until the next run clears it.
 */
#include "MpegDvdTestUtil.h"
#include "MuxTestUtil.h"

#include "Demux.h"
#include "FileUtil.h"
#include "FileWriter.h"
#include "IFileStream.h"
#include "ReadAheadBuffer.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace qorv;
using namespace mpegdvdtest;

namespace {

// The data callback receives no context pointer, so the bytes pass through this static vector. It
// has to be cleared before each run, or the previous run's bytes would stay in front.
std::vector<u8>& ac3Bytes()
{
    static std::vector<u8> v;
    return v;
}
void collectAc3(const u8* data, int length)
{
    ac3Bytes().insert(ac3Bytes().end(), data, data + length);
}

std::vector<u32>& packPositions()
{
    static std::vector<u32> v;
    return v;
}
void notePack(void* context, u32 position)
{
    // The context must point to an int; demux passes the packs counter of its result.
    ++*static_cast<int*>(context);
    packPositions().push_back(position);
}

// A negative return asks the demultiplexer to stop. With a total of 100, 49 percent goes on and 50
// stops.
int stopAtHalf(int percent, int total)
{
    return percent * 2 >= total ? -1 : 0;
}

struct DemuxRun {
    int result = -1;
    int packs = 0;
    int audioKind = -1;
    std::vector<u8> video, audio, ac3;
    std::string log;
};

// Demultiplexes a file into video 0xE0 and audio 0xC0 (files) and AC-3
// sub-stream 0x80 (a data callback).
DemuxRun demux(const std::string& input, const TempDir& dir, DemuxProgressFn progress = nullptr)
{
    DemuxRun r;
    ac3Bytes().clear();
    packPositions().clear();
    const std::string videoName = dir.file("out.m2v"), audioName = dir.file("out.mpa");
    {
        // The enclosing block destroys the writers before the files are read back below.
        IFileStream in(input.c_str());
        ReadAheadBuffer buffer(&in, ReadAheadBuffer::kDefaultCapacity);
        FileWriter video(videoName.c_str(), true), audio(audioName.c_str(), true);
        DemuxOutput v(0xE0, &video), a(0xC0, &audio), ac3(0xBD, nullptr, 4, 0);
        // This output has no writer, so its bytes go to the callback.
        ac3.data = &collectAc3;
        std::ostringstream log;
        s64 position = -1;
        r.result = demuxProgramStream(in, buffer, {&v, &a, &ac3}, &log, &notePack, &r.packs, &position, &r.audioKind,
                                      progress, &LogCapture::fn);
        r.log = log.str();
    }
    r.video = mvxtest::readWholeFile(videoName);
    r.audio = mvxtest::readWholeFile(audioName);
    r.ac3 = ac3Bytes();
    return r;
}

// Offset of the first PES packet in a pack (behind a system header).
size_t firstPacket(const std::vector<u8>& vob, size_t pack)
{
    // Expects packs of 2048 bytes with a 14-byte header and no stuffing. A system header (0xBB) is
    // passed over by its six leading bytes plus its big-endian length: a length of 18 moves the
    // result on by 24.
    const size_t at = pack * 2048 + 14;
    if (vob[at + 3] == 0xBB)
        return at + 6 + ((size_t(vob[at + 4]) << 8) | vob[at + 5]);
    return at;
}

bool isPrefix(const std::vector<u8>& part, const std::vector<u8>& whole)
{
    // The size test comes first because std::equal would otherwise read past the end of whole. An
    // empty part counts as a prefix.
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

}  // namespace

TEST(Demux, DvdProgramStreamGivesWhatFfmpegExtracts)
{
    TempDir dir("demux");
    LogCapture capture;
    const DemuxRun r = demux(fixture("program.vob"), dir);
    EXPECT_EQ(DEMUX_OK, r.result);
    // The elementary streams that ffmpeg -c copy took out of the same file.
    EXPECT_TRUE(r.video == loadFixture("video.m2v"));
    EXPECT_TRUE(r.audio == loadFixture("audio.mp2"));
    EXPECT_TRUE(r.ac3 == loadFixture("audio.ac3"));
    EXPECT_EQ(3, r.audioKind);
    // The file holds one pack per 2048 bytes, so the callback count must equal the sector count.
    EXPECT_EQ(fileSize(fixture("program.vob")) / 2048, r.packs);
    // Starting at 1 keeps the loop away from an empty list. Equal neighbours are accepted; a step
    // backwards is not.
    for (size_t i = 1; i < packPositions().size(); ++i)
        ASSERT_LE(packPositions()[i - 1], packPositions()[i]);
    for (const char* prefix : {" PACK:", "SYSH:", "PSTD:", "PESH:", "isheader", "private1", "AC3("})
        EXPECT_NE(std::string::npos, r.log.find(prefix)) << prefix;
    EXPECT_TRUE(LogCapture::lines().empty());
}

TEST(Demux, Mpeg1IsRefusedAndEmptyInputGivesNothing)
{
    TempDir dir("demux1");
    LogCapture capture;
    DemuxRun r = demux(fixture("mpeg1.mpg"), dir);
    EXPECT_EQ(DEMUX_MPEG1, r.result);
    EXPECT_EQ(0, LogCapture::find("demux: unsupported mpeg1 program stream detected."));
    EXPECT_TRUE(r.video.empty());

    const std::string empty = dir.file("empty.vob");
    // The temporary writer creates a file of zero bytes and closes it before demux opens it.
    FileWriter(empty.c_str(), true).close();
    r = demux(empty, dir);
    // Input without a pack is a success with empty outputs, not an error.
    EXPECT_EQ(DEMUX_OK, r.result);
    EXPECT_EQ(0, r.packs);
    EXPECT_TRUE(r.video.empty() && r.audio.empty() && r.ac3.empty());
}

TEST(Demux, DamagedInputsEndCleanly)
{
    TempDir dir("demux2");
    const std::vector<u8> vob = loadFixture("program.vob");
    const std::vector<u8> video = loadFixture("video.m2v");
    struct Case {
        const char* name;
        std::vector<u8> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"cut inside a packet", std::vector<u8>(vob.begin(), vob.begin() + 2048 * 40 + 777)});
    // Nine bytes are less than the 14 of a pack header.
    cases.push_back({"cut inside a pack header", std::vector<u8>(vob.begin(), vob.begin() + 2048 * 3 + 9)});
    std::vector<u8> garbage = pattern(100000);
    cases.push_back({"garbage", garbage});
    std::vector<u8> longPacket(vob.begin(), vob.begin() + 2048 * 4);
    // Index 3 is the last of the four packs, so the false length runs past the end of the file.
    const size_t last = firstPacket(longPacket, 3);
    longPacket[last + 4] = 0xFF;  // the first packet of the last pack claims 65 kB
    longPacket[last + 5] = 0xFF;
    cases.push_back({"packet longer than the file", longPacket});
    std::vector<u8> badHeader(vob.begin(), vob.begin() + 2048 * 6);
    // Header data lengths past the packet in every pack.
    for (size_t p = 0; p < 6; ++p) {
        const size_t at = firstPacket(badHeader, p);
        // Packets 0xBF and 0xBE have no PES header extension, so byte 8 is payload there. In the
        // others it is the header data length, and 255 is written into it.
        if (badHeader[at + 3] != 0xBF && badHeader[at + 3] != 0xBE)
            badHeader[at + 8] = 0xFF;
    }
    cases.push_back({"header data length past the packet", badHeader});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = dir.file("damaged.vob");
        ASSERT_EQ(int(c.bytes.size()), writeFile(name, c.bytes.data(), int(c.bytes.size())));
        const DemuxRun r = demux(name, dir);
        EXPECT_EQ(DEMUX_OK, r.result);
        // The first letter of the name selects the check: the two "cut" cases hold intact data up
        // to the cut, so their video must be a prefix of the reference. Renaming a case can change
        // what is tested.
        if (c.name[0] == 'c') {
            EXPECT_TRUE(isPrefix(r.video, video));
        }
    }
}

TEST(Demux, ProgressStopAndWriteFailure)
{
    TempDir dir("demux3");
    const DemuxRun r = demux(fixture("program.vob"), dir, &stopAtHalf);
    // A stop requested by the progress callback counts as success, and what was written up to then
    // must be an unaltered beginning of the stream.
    EXPECT_EQ(DEMUX_OK, r.result);
    const std::vector<u8> video = loadFixture("video.m2v");
    EXPECT_LT(r.video.size(), video.size());
    EXPECT_TRUE(isPrefix(r.video, video));

    // An output that cannot be written is a failure, not a success.
    LogCapture capture;
    IFileStream in(fixture("program.vob").c_str());
    ReadAheadBuffer buffer(&in, ReadAheadBuffer::kDefaultCapacity);
    FileWriter broken(dir.file("no_such_folder\\out.m2v").c_str(), true);
    // The case depends on the missing folder keeping the writer closed, so this is checked before
    // the run.
    ASSERT_FALSE(broken.isOpen());
    DemuxOutput v(0xE0, &broken);
    // The text log, callbacks and result pointers are all null here, so the run also shows that
    // they are optional.
    EXPECT_EQ(DEMUX_WRITE_ERROR, demuxProgramStream(in, buffer, {&v}, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr, &LogCapture::fn));
    EXPECT_EQ(0, LogCapture::find("demux: an output file could not be written."));
}
