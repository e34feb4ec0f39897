// The remultiplexer: mode 2 (SVCD) and mode 1 (VCD) runs on ffmpeg-made
// streams, the compatibility question, the mux-rate probe, the block
// buffer, and where the intermediate files go. ffprobe's view of the
// outputs is checked on the host (check_cuts.sh).
#include "snipwise/BlockBuffer.h"
#include "snipwise/HugeFile.h"
#include "snipwise/MpegEditor.h"
#include "snipwise/Remultiplexer.h"
#include "snipwise/SequenceHeader.h"

#include "Fixtures.h"
#include "PsView.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>

using Bytes = std::vector<unsigned char>;
using swtest::PsPacket;
using swtest::PsView;

namespace {

// Names come back as a set, so two listings compare equal whatever order the system gives them in.
// An empty folder below the root still yields "." and "..", while a folder that cannot be listed
// yields an empty set.
std::set<std::string> folderNames(const std::string& folder)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already filled in the first entry, so it is stored before the next one is
    // asked for.
    do
        names.insert(data.cFileName);
    while (FindNextFileA(h, &data));
    FindClose(h);
    return names;
}

// A scratch folder, removed with what is left in it.
struct ScratchFolder {
    explicit ScratchFolder(const std::string& name)
    {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        path = std::string(temp) + "sw" + std::to_string(GetCurrentProcessId()) + "_" + name;
        CreateDirectoryA(path.c_str(), nullptr);
    }
    ~ScratchFolder()
    {
        // The whole listing is read and its search handle closed before the first deletion. The
        // files have to go first, because RemoveDirectoryA refuses a folder that is not empty; a
        // subfolder would therefore stay behind.
        for (const std::string& n : folderNames(path))
            if (n != "." && n != "..")
                DeleteFileA((path + "\\" + n).c_str());
        RemoveDirectoryA(path.c_str());
    }
    std::string path;
};

// The hook is a plain function without a context argument, so the count lives here, and tests that
// check it set it to 0 first.
int g_questions = 0;
// Declines, and also checks the wording, so a test using it fails if the title or the closing
// question changes.
bool answerNo(const char* title, const char* text)
{
    ++g_questions;
    EXPECT_STREQ(title, "Warning.");
    EXPECT_NE(strstr(text, "Continue anyway?"), nullptr);
    return false;
}
bool answerYes(const char*, const char*)
{
    ++g_questions;
    return true;
}

std::vector<int> g_progress;
// Packs both values into one number, kind 3 at 57 percent becoming 3057, so that dividing by 1000
// gives the kind back. This works while percent stays below 1000.
int WINAPI recordProgress(int kind, int, int, int percent)
{
    g_progress.push_back(kind * 1000 + percent);
    return 0;
}

// Clean 2,324-byte packs of the MPEG version.
void expectPacks(const PsView& v, int mpeg)
{
    EXPECT_TRUE(v.clean) << v.problem;
    for (const swtest::PsPack& p : v.packs) {
        EXPECT_EQ(p.size, 2324) << "pack at " << p.pos;
        EXPECT_EQ(p.mpeg, mpeg);
    }
}

// Compares decoding times, because presentation times step back where B-pictures are reordered. A
// packet with a PTS alone has its dts set to the same value, so audio goes through the same check.
// Starting at -1 lets the first stamp be 0, and the count at the end keeps a stream with hardly
// any stamps from passing.
void expectRisingStamps(const PsView& v, int code)
{
    long long last = -1;
    int stamped = 0;
    for (const PsPacket& p : v.packets)
        if (p.code == code && p.hasPts) {
            EXPECT_GT(p.dts, last) << "stream " << code << ", packet at " << p.pos;
            last = p.dts;
            ++stamped;
        }
    EXPECT_GT(stamped, 10) << "stream " << code;
}

}  // namespace

TEST(Remultiplexer, Mode2MakesSvcdPacksAndLeavesNoFilesBehind)
{
    // Listed before the run and compared afterwards, so a stray file in the root shows up under
    // whatever name it has. Another program creating a file there meanwhile would fail the test
    // too.
    const std::set<std::string> rootBefore = folderNames("C:");
    ScratchFolder temp("remux_tmp");
    swtest::ScratchFile out("remux_svcd.mpg");
    // The hook stays in place until it is replaced, so it is set back to null after the run;
    // otherwise later tests would inherit this answer.
    qorv::setCompatibilityQuestion(answerNo);
    g_questions = 0;
    g_progress.clear();
    ASSERT_EQ(
        qorv::remultiplexFile(recordProgress, swtest::fixture("svcd.mpg").c_str(), out.c_str(), temp.path.c_str(), 2),
        0);
    EXPECT_EQ(g_questions, 0) << "an SVCD source is not asked about";
    qorv::setCompatibilityQuestion(nullptr);
    EXPECT_EQ(folderNames(temp.path), (std::set<std::string>{".", ".."})) << "the intermediate files are gone";
    EXPECT_EQ(folderNames("C:"), rootBefore) << "nothing was written into the root of drive C";

    const Bytes bytes = swtest::readAll(out.path());
    ASSERT_GT(bytes.size(), 100000u);
    // An end code would add 4 bytes and leave a remainder of 4.
    EXPECT_EQ(bytes.size() % 2324, 0u) << "no end code in this run";
    const PsView v = swtest::parseProgramStream(bytes);
    expectPacks(v, 2);
    // The first pack: a 14-byte pack header, a system header for the video
    // (header length 9, audio bound 1, video bound 1, entry 0xE0) and 2,289
    // bytes of 0xFF padding.
    ASSERT_GE(v.packets.size(), 2u);
    // The parts fill the pack exactly: 14 bytes of pack header, 6 + 9 of system header and 6 +
    // 2289 of padding make 2324.
    EXPECT_EQ(v.packets[0].pos, 14);
    EXPECT_EQ(v.packets[0].code, 0xBB);
    EXPECT_EQ(v.packets[0].length, 9);
    // Offsets count from the system header at 14. After the start code, the length and 3 bytes of
    // rate bound, byte 9 holds the audio bound in its upper 6 bits, byte 10 the video bound in its
    // lower 5, and byte 12 the first stream entry.
    EXPECT_EQ(bytes[14 + 9] >> 2, 1);
    EXPECT_EQ(bytes[14 + 10] & 0x1F, 1);
    EXPECT_EQ(bytes[14 + 12], 0xE0);
    EXPECT_EQ(v.packets[1].code, 0xBE);
    EXPECT_EQ(v.packets[1].length, 2289);
    EXPECT_EQ(Bytes(bytes.begin() + v.packets[1].payload, bytes.begin() + 2324), Bytes(2289, 0xFF));
    expectRisingStamps(v, 0xE0);
    expectRisingStamps(v, 0xC0);
    // The mux rate written is the streams' bit rates together, as their
    // headers give them.
    const unsigned rate = ((unsigned)bytes[10] << 14 | (unsigned)bytes[11] << 6 | bytes[12] >> 2) * 400u;
    // The field holds 22 bits, 8 + 8 + 6, in units of 50 bytes per second, hence the factor 400
    // for bits. A field value of 5000 stands for the 2,000,000 of this lower bound.
    EXPECT_GT(rate, 2000000u);
    EXPECT_LT(rate, 3037000u);
    // Progress: demultiplexing (kind 0), then multiplexing (kind 3), rising.
    ASSERT_FALSE(g_progress.empty());
    EXPECT_EQ(g_progress.front() / 1000, 0);
    EXPECT_EQ(g_progress.back() / 1000, 3);
    // Neighbours of the same kind are compared and must rise strictly, so a percentage reported
    // twice in a row fails. Where the kind changes, nothing is compared, as the percentage may
    // start over.
    for (size_t i = 1; i < g_progress.size(); ++i) {
        if (g_progress[i] / 1000 == g_progress[i - 1] / 1000) {
            EXPECT_GT(g_progress[i], g_progress[i - 1]);
        }
    }
}

TEST(Remultiplexer, DeclinedCompatibilityQuestionStopsBeforeAnything)
{
    struct Case {
        const char* source;
        int mode;
        int declined;
    };
    // The code returned tells which way the mismatch goes: 4 for an MPEG-1 source in mode 2, 3 for
    // an MPEG-2 source in mode 1.
    const Case cases[] = {{"vcd.mpg", 2, 4}, {"svcd.mpg", 1, 3}, {"dvd_mp2.mpg", 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ScratchFolder temp("remux_no");
        // The output goes into the scratch folder as well, so a single listing shows both a begun
        // output and forgotten intermediate files.
        const std::string out = temp.path + "\\out.mpg";
        qorv::setCompatibilityQuestion(answerNo);
        g_questions = 0;
        EXPECT_EQ(
            qorv::remultiplexFile(nullptr, swtest::fixture(c.source).c_str(), out.c_str(), temp.path.c_str(), c.mode),
            c.declined);
        EXPECT_EQ(g_questions, 1);
        EXPECT_EQ(folderNames(temp.path), (std::set<std::string>{".", ".."})) << "no output, no intermediate files";
    }
    // Going on anyway makes a VCD layout from the SVCD source.
    ScratchFolder temp("remux_yes");
    const std::string out = temp.path + "\\out.mpg";
    qorv::setCompatibilityQuestion(answerYes);
    // No folder for intermediate files is given this time, and the run must succeed without one.
    EXPECT_EQ(qorv::remultiplexFile(nullptr, swtest::fixture("svcd.mpg").c_str(), out.c_str(), nullptr, 1), 0);
    qorv::setCompatibilityQuestion(nullptr);
    const PsView v = swtest::parseProgramStream(swtest::readAll(out));
    ASSERT_FALSE(v.packs.empty());
    EXPECT_EQ(v.packs[0].mpeg, 1);
    // A source that does not exist gives -2, which callers can tell from the positive codes of a
    // declined question.
    EXPECT_EQ(qorv::remultiplexFile(nullptr, swtest::fixture("missing.mpg").c_str(), out.c_str(), nullptr, 2), -2);
}

TEST(Remultiplexer, InputsWithoutTheirStreamsFailAndLeaveNoOutput)
{
    // Mode 2 measures both streams' rates; either mode needs something to
    // multiplex. A failure leaves neither output nor intermediate files.
    swtest::ScratchFile junk("remux_junk.mpg");
    // The repeated byte 0x47 contains no start code, so no stream can be found in it.
    junk.write(Bytes(300000, 0x47));
    struct Case {
        std::string input;
        int mode;
    };
    const Case cases[] = {{junk.path(), 1},
                          {junk.path(), 2},
                          {swtest::fixture("audio_only.mpg"), 2},
                          {swtest::fixture("video_only.mpg"), 2}};
    // Answering yes makes sure that a question cannot end a run early with 3 or 4 and hide the -3
    // expected here.
    qorv::setCompatibilityQuestion(answerYes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + " in mode " + std::to_string(c.mode));
        ScratchFolder temp("remux_none");
        const std::string out = temp.path + "\\out.mpg";
        EXPECT_EQ(qorv::remultiplexFile(nullptr, c.input.c_str(), out.c_str(), temp.path.c_str(), c.mode), -3);
        EXPECT_EQ(folderNames(temp.path), (std::set<std::string>{".", ".."}));
    }
    qorv::setCompatibilityQuestion(nullptr);
    // The editor's destination: a cut that wrote nothing.
    swtest::ScratchFile empty("remux_empty_cut.mpg"), out("remux_empty.mpg");
    VexaEdit editor;
    // The destination is added but no cut is generated into it, so it holds no stream to
    // multiplex.
    ASSERT_EQ(editor.addDestination(empty.c_str()), 0);
    EXPECT_EQ(qorv::remultiplexDestination(&editor, out.c_str(), 1), -3);
    // Asking for the attributes fails when there is no such file, which shows that the output is
    // not even left behind empty.
    EXPECT_EQ(GetFileAttributesA(out.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Takes a cut from the editor straight into the remultiplexer without closing it in between. The
// order matters: without a destination the call gives -1, and with one that was never generated it
// gives -3, as the test before this shows.
TEST(Remultiplexer, FirstRunRemultiplexesTheEditorsDestination)
{
    swtest::ScratchFile cut("remux_first_cut.mpg"), out("remux_first.mpg");
    VexaEdit editor;
    EXPECT_EQ(qorv::remultiplexDestination(&editor, out.c_str(), 1), -1) << "no destination";
    ASSERT_EQ(editor.addDestination(cut.c_str()), 0);
    ASSERT_EQ(editor.addSource(swtest::fixture("cut_vcd.mpg").c_str()), 0);
    ASSERT_GT(editor.analyseSource(0), 0);
    editor.addIntervalFrames(0, 50, 150, 0);
    ASSERT_EQ(editor.generateDestination(nullptr, 0), 0);
    ASSERT_EQ(qorv::remultiplexDestination(&editor, out.c_str(), 1), 0);
    const Bytes bytes = swtest::readAll(out.path());
    const PsView v = swtest::parseProgramStream(bytes);
    expectPacks(v, 1);
    // Unlike the mode 2 run above, this output closes with an end code. Its 4 bytes are not
    // counted in the last pack's size, so that pack still measures 2324.
    EXPECT_TRUE(v.endsWithEndCode);
    // A system-header pack for each stream leads, as on a VCD.
    ASSERT_GE(v.packets.size(), 4u);
    // Packets 0 and 2 are the system headers; one other packet follows each of them.
    EXPECT_EQ(v.packets[0].code, 0xBB);
    EXPECT_EQ(v.packets[2].code, 0xBB);
    expectRisingStamps(v, 0xE0);
    expectRisingStamps(v, 0xC0);
    // The destination is still the editor's and can be cut into again.
    EXPECT_NE(editor.destinationFile(0), nullptr);
    // The remultiplexer reads from the editor's own file object, which it must not close or take
    // over.
    EXPECT_TRUE(editor.destinationFile(0)->isOpen());
}

TEST(Remultiplexer, MuxRateProbe)
{
    swtest::ScratchFile video("rate.m2v"), audio("rate.mpa"), ac3("rate.ac3"), junk("rate.junk");
    video.write(swtest::readAll(swtest::fixture("es2.m2v")));
    audio.write(swtest::readAll(swtest::fixture("audio.mp2")));
    junk.write(Bytes(4000, 0x11));
    // Three AC-3 frames at 44.1 kHz, frmsizecod 30 (fifth byte 0x5E): 448 kbit/s.
    Bytes frames;
    // At 448 kbit/s a frame of 1536 samples at 44.1 kHz comes to 1950.5 bytes, so frames are
    // either 1950 or 1952 bytes long. The next sync word must follow at exactly this distance.
    const int frameBytes = 975 * 2;  // the smaller size of the 44.1 kHz pair
    for (int i = 0; i < 3; ++i) {
        Bytes f(frameBytes, 0x00);
        f[0] = 0x0B;
        f[1] = 0x77;
        // In bits 01 011110: sample rate code 1 for 44.1 kHz, then frame size code 30.
        f[4] = 0x5E;
        frames.insert(frames.end(), f.begin(), f.end());
    }
    ac3.write(frames);
    qorv::SequenceHeader header;
    // The video rate is read from the stream itself, so the sums below hold even if the fixture is
    // made anew at another rate.
    ASSERT_GE(qorvGetSequenceHeader(video.c_str(), &header, nullptr), 1);
    const int videoBits = header.getBitRate();
    int v = -1, a = -1;
    EXPECT_EQ(qorvGetMuxrate(video.c_str(), audio.c_str(), &v, &a), videoBits + 224000);
    EXPECT_EQ(v, videoBits);
    EXPECT_EQ(a, 224000);
    EXPECT_EQ(qorvGetMuxrate(video.c_str(), ac3.c_str(), &v, &a), videoBits + 448000);
    EXPECT_EQ(a, 448000);
    // Failures are told apart by stream: -1 when the video cannot be read as such, -2 when the
    // audio cannot. A missing file is no failure, and the sum is then the other stream's rate
    // alone.
    EXPECT_EQ(qorvGetMuxrate(junk.c_str(), audio.c_str(), &v, &a), -1) << "no sequence header";
    EXPECT_EQ(qorvGetMuxrate(video.c_str(), junk.c_str(), &v, &a), -2) << "no frame sync";
    EXPECT_EQ(qorvGetMuxrate("Z:\\missing.m2v", audio.c_str(), &v, &a), 224000) << "a file that does not open counts 0";
}

TEST(BlockBuffer, QueuesBlocksAndCountsWhatStartsInAPayload)
{
    // Static, because a member function of a local class cannot reach ordinary local variables. It
    // is set to 0 separately, since the initialisation happens once even if the test is repeated
    // in one process.
    static int released;
    released = 0;
    struct Release {
        static void block(void* p)
        {
            ++released;
            delete[] static_cast<unsigned char*>(p);
        }
    };
    // Copies the bytes into memory from new[], matching the delete[] in the release function. The
    // caller passes the same pointer twice to addBlock, as the data and as what is handed back on
    // release.
    auto block = [](const Bytes& b) {
        unsigned char* p = new unsigned char[b.size()];
        memcpy(p, b.data(), b.size());
        return p;
    };
    {
        BlockBuffer buffer(Release::block);
        // True means failure in this class: a null block is refused here, and so is a write that
        // asks for more than is queued.
        EXPECT_TRUE(buffer.addBlock(nullptr, 10, nullptr));
        // Two pictures; the second start code runs across the blocks and past
        // the first payload's end.
        const Bytes one = {0, 0, 1, 0xB8, 0, 0, 0, 0, 0, 0, 1, 0x00, 0x00, 0x48, 9, 9, 0, 0};
        // The first block is 18 bytes and ends with the two zeros that open the second picture's
        // start code; this one goes on with 01 00. The code therefore begins at offset 16 of the
        // 26 bytes queued.
        const Bytes two = {1, 0x00, 0x00, 0x10, 7, 7, 7, 7};
        unsigned char* b1 = block(one);
        unsigned char* b2 = block(two);
        EXPECT_FALSE(buffer.addBlock(b1, (int)one.size(), b1));
        EXPECT_FALSE(buffer.addBlock(b2, (int)two.size(), b2));
        EXPECT_EQ(buffer.videoLeft(), 26);
        unsigned char out[32];
        BlockBuffer::VideoCounters c;
        // The refused write consumes nothing, since the next one still starts at the first byte.
        EXPECT_TRUE(buffer.writeVideo(out, 27, &c)) << "more than is queued";
        // Takes offsets 0 to 16, so just the first zero of the second start code is inside.
        // Counting that picture and reading its temporal reference needs a look ahead at offsets
        // 17 to 21, which lie in the next block.
        EXPECT_FALSE(buffer.writeVideo(out, 17, &c));
        EXPECT_EQ(c.groups, 1);
        EXPECT_EQ(c.pictures, 2) << "a picture whose code begins in the payload counts there";
        EXPECT_EQ(c.firstPicture, 0);
        EXPECT_EQ(c.firstTempRef, 1);
        EXPECT_EQ(c.lastTempRef, 0);
        EXPECT_EQ(memcmp(out, one.data(), 17), 0);
        // One byte of the first block is still unread, so it must not be handed back yet.
        EXPECT_EQ(released, 0);
        // Takes offsets 17 and 18, the last byte of the first block and the first of the second.
        // No picture begins there, hence -1, while the picture count runs on from the previous
        // call.
        EXPECT_FALSE(buffer.writeVideo(out, 2, &c));
        EXPECT_EQ(c.firstPicture, -1);
        EXPECT_EQ(c.pictures, 2);
        EXPECT_EQ(released, 1) << "the first block is consumed";
        EXPECT_EQ(buffer.peek(0), 0x00);
        EXPECT_EQ(buffer.peek(6), 7);
        // Seven bytes are left, at offsets 0 to 6, and a look beyond them gives -1 instead of a
        // byte.
        EXPECT_EQ(buffer.peek(7), -1);
    }
    EXPECT_EQ(released, 2) << "the destructor hands back what was left";

    // Audio frames by their headers: MPEG-1 Layer II, 224 kbit/s, 48 kHz.
    BlockBuffer audio(Release::block);
    Bytes frames;
    for (int i = 0; i < 4; ++i) {
        // A frame is 144 * 224000 / 48000 = 672 bytes long, so no padding is needed.
        Bytes f(672, 0x55);
        f[0] = 0xFF;
        f[1] = 0xFD;
        f[2] = 0xB4;
        f[3] = 0x00;
        f[10] = 0xFF;  // a false sync inside the frame
        // FF F4 looks like the start of a header. Frames must be found by stepping from one header
        // to the next by the frame length; a search for sync bits would count too many.
        f[11] = 0xF4;
        frames.insert(frames.end(), f.begin(), f.end());
    }
    unsigned char* a = block(frames);
    ASSERT_FALSE(audio.addBlock(a, (int)frames.size(), a));
    BlockBuffer::AudioHeader header;
    ASSERT_EQ(audio.getAudioHeader(&header), 0);
    EXPECT_FALSE(header.ac3);
    EXPECT_EQ(header.sampleRate, 48000);
    EXPECT_EQ(header.bitRate, 224000);
    EXPECT_EQ(header.samplesPerFrame, 1152);
    std::vector<unsigned char> out(2000);
    BlockBuffer::AudioCounters c;
    // Frames start at 0, 672, 1344 and 2016. The first 1000 bytes hold two starts; the next 1000
    // hold the one at 1344, which is frame 2 counted from 0 and brings the total to 3.
    ASSERT_FALSE(audio.writeAudio(out.data(), 1000, &c));
    EXPECT_EQ(c.firstFrame, 0);
    EXPECT_EQ(c.frames, 2);
    ASSERT_FALSE(audio.writeAudio(out.data(), 1000, &c));
    EXPECT_EQ(c.firstFrame, 2);
    EXPECT_EQ(c.frames, 3);
}
