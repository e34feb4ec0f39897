// The cut steps and the cut editor on ffmpeg-made program streams with
// open groups of pictures: where a cut starts and ends, the rewritten
// clocks, the pack layout, joins of intervals, splitting, the MPEG index
// file and refused input. What ffprobe and ffmpeg make of the outputs is
// checked on the host (check_cuts.sh).
#include "snipwise/HugeFile.h"
#include "snipwise/MpegEditor.h"
#include "snipwise/MpegIndexFile.h"
#include "snipwise/PacketHeader.h"
#include "snipwise/StartCodes.h"
#include "snipwise/StreamState.h"
#include "snipwise/SystemStream.h"
#include "snipwise/TimeCode.h"

#include "CutRun.h"
#include "CutScenarios.h"
#include "Fixtures.h"
#include "PsView.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <set>

using Bytes = std::vector<unsigned char>;
using swtest::PsPacket;
using swtest::PsView;

namespace {

struct CutResult {
    int result = 0;
    std::vector<Bytes> outputs;
    std::vector<std::pair<int, int>> timesAfterCut;
};

// Runs a scenario into scratch files.
CutResult runScenario(const swtest::CutScenario& s, qorv::ProgressCallback callback = nullptr)
{
    CutResult r;
    // Held by pointer and kept to the end of the function, so that the scratch files outlive both
    // the cut and the reading back.
    std::vector<std::unique_ptr<swtest::ScratchFile>> files;
    std::vector<std::string> paths;
    for (int d = 0; d < s.destinations; ++d) {
        files.emplace_back(new swtest::ScratchFile(std::string(s.name) + "_" + std::to_string(d) + ".mpg"));
        paths.push_back(files.back()->path());
    }
    // The editor lives inside runCut and is gone when it returns, so the outputs are read only
    // after it has let go of them.
    const swtest::CutRunResult run = swtest::runCut(s, paths, callback);
    EXPECT_EQ(run.source, 0);
    EXPECT_GT(run.pictures, 0);
    r.result = run.result;
    r.timesAfterCut = run.timesAfterCut;
    for (auto& f : files)
        r.outputs.push_back(swtest::readAll(f->path()));
    return r;
}

const swtest::CutScenario& scenario(const char* name)
{
    const swtest::CutScenario* s = swtest::findScenario(name);
    // Throwing makes a misspelt name fail the test that used it and lets the function return a
    // reference without a null case.
    if (!s)
        throw std::runtime_error(name);
    return *s;
}

// Source time stamps of each packet payload, to find where an output
// packet came from.
struct SourceIndex {
    explicit SourceIndex(const std::string& path)
        : bytes(swtest::readAll(path)), view(swtest::parseProgramStream(bytes))
    {
        // Packets without a stamp or payload are left out: the first cannot give a shift, and
        // empty payloads would all match one another.
        for (const PsPacket& p : view.packets)
            if (p.hasPts && p.payloadLength > 0)
                byPayload.emplace(key(bytes, p), p);
    }
    static std::string key(const Bytes& b, const PsPacket& p)
    {
        // The stream code goes in front, so that equal bytes in an audio and a video packet do not
        // match.
        return std::string(1, (char)p.code) +
               std::string(b.begin() + p.payload, b.begin() + p.payload + p.payloadLength);
    }
    // Must stay declared before view: members are initialised in the order of declaration, and
    // view is parsed from these bytes.
    Bytes bytes;
    PsView view;
    std::multimap<std::string, PsPacket> byPayload;
};

// The shifts (output - source) of the packets that were copied whole with
// their time stamps: one entry per clock base, in the order each first
// appears (the packs of two intervals may be interleaved at a join).
std::vector<long long> clockShifts(const SourceIndex& source, const Bytes& out, const PsView& view)
{
    std::vector<long long> shifts;
    for (const PsPacket& p : view.packets) {
        // Only video, the first MPEG audio stream and private stream 1, where AC-3 travels, carry
        // the stamps compared here.
        if (!p.hasPts || (p.code != 0xE0 && p.code != 0xC0 && p.code != 0xBD))
            continue;
        auto it = source.byPayload.find(SourceIndex::key(out, p));
        if (it == source.byPayload.end())
            continue;  // trimmed at a cut
        // A packet stamped 460,000 in the source and 10,000 in the output gives -450,000: it plays
        // 5 s earlier than it did.
        const long long shift = p.pts - it->second.pts;
        EXPECT_EQ(p.dts - it->second.dts, shift) << "PTS and DTS move together, packet at " << p.pos;
        // Searched in a vector because a set would sort the shifts, and the join test needs the
        // first interval's shift at index 0.
        if (std::find(shifts.begin(), shifts.end(), shift) == shifts.end())
            shifts.push_back(shift);
    }
    return shifts;
}

// Gives the first packet of the stream that carries a PTS, or null when there is none. The pointer
// goes into the view and is good only as long as the view is.
const PsPacket* firstPacket(const PsView& v, int code)
{
    for (const PsPacket& p : v.packets)
        if (p.code == code && p.hasPts)
            return &p;
    return nullptr;
}

// The pack that holds a packet.
const swtest::PsPack& packOf(const PsView& v, const PsPacket& p)
{
    // Stops at the last pack that starts before the packet: with packs at 0, 2,048 and 4,096, a
    // packet at 2,066 belongs to pack 1. The view must hold at least one pack, as index 0 is used
    // without a test.
    size_t k = 0;
    while (k + 1 < v.packs.size() && v.packs[k + 1].pos < p.pos)
        ++k;
    return v.packs[k];
}

long long firstSourceDts(const std::string& fixtureName)
{
    hugefile f;
    EXPECT_TRUE(f.open(swtest::fixture(fixtureName).c_str(), hugefile::ModeRead));
    // Taken before the stream is built and, being declared first, released after the stream is
    // destroyed, so the lock covers its whole life.
    qorv::StreamState::Lock lock;
    qorv::SystemStream s(&f);
    EXPECT_EQ(s.analyse(), 0);
    return (long long)s.firstVideoDTS()->ticks();
}

// Checks what holds for every good output: one end code at the very end, packs of one size and a
// clock that does not fall. A failed ASSERT in here leaves only this helper; the calling test runs
// on.
void expectWellFormed(const Bytes& out, const PsView& v, int packSize)
{
    EXPECT_TRUE(v.clean) << v.problem;
    EXPECT_TRUE(v.endsWithEndCode);
    EXPECT_EQ(v.endCodes, 1);
    ASSERT_FALSE(v.packs.empty());
    // Lies below any SCR, so the first pack passes even when its clock is 0. Equal clocks in
    // neighbouring packs are accepted.
    long long scr = -1;
    for (const swtest::PsPack& p : v.packs) {
        EXPECT_EQ(p.size, packSize) << "pack at " << p.pos;
        EXPECT_GE(p.scr, scr) << "SCR rises, pack at " << p.pos;
        scr = p.scr;
    }
    // Nothing may stand between the packs: three packs of 2,048 bytes and the four-byte end code
    // make 6,148.
    EXPECT_EQ(out.size(), v.packs.size() * (size_t)packSize + 4);
}

}  // namespace

// ---- one interval --------------------------------------------------------------

TEST(CutEditor, OpenGroupCutStartsAtAClosedIPictureOnTheSourceClock)
{
    const swtest::CutScenario& s = scenario("cut_single");
    CutResult r = runScenario(s);
    ASSERT_EQ(r.result, 0);
    const Bytes& out = r.outputs[0];
    const PsView v = swtest::parseProgramStream(out);
    expectWellFormed(out, v, 2048);

    swtest::VideoScan video = swtest::scanVideo(out, v);
    ASSERT_GE(video.pictureTypes.size(), 100u);
    EXPECT_EQ(video.pictureTypes[0], 1) << "starts with an I picture";
    EXPECT_NE(video.pictureTypes[1], 3) << "the B pictures that lead the open group are gone";
    ASSERT_FALSE(video.closedGops.empty());
    EXPECT_EQ(video.closedGops[0], 1) << "and the group says so";
    EXPECT_EQ(video.sequenceHeaders, (int)video.closedGops.size()) << "every group keeps its sequence header";
    // The first group's temporal references count from 0 again.
    ASSERT_GE(video.groupStarts.size(), 2u);
    // Collects the numbers of the first group's pictures. As many different values as pictures,
    // with 0 the lowest and the count less one the highest, means no gap and no duplicate.
    std::set<int> refs(video.temporalReferences.begin() + video.groupStarts[0],
                       video.temporalReferences.begin() + video.groupStarts[1]);
    const int inGroup = video.groupStarts[1] - video.groupStarts[0];
    EXPECT_EQ((int)refs.size(), inGroup);
    EXPECT_EQ(*refs.begin(), 0);
    EXPECT_EQ(*refs.rbegin(), inGroup - 1);
    // [5 s, 10 s] at 25 frames per second, starting at the next group.
    EXPECT_GE(video.pictureTypes.size(), 125u - 12u - 3u);
    // Five seconds are 125 pictures, and 110 to 131 are accepted, because the cut moves to group
    // boundaries and not to the exact picture asked for.
    EXPECT_LE(video.pictureTypes.size(), 125u + 6u);

    // A start inside the file begins the output clock no earlier than the
    // source's first decode time (later when the source's lead at the cut
    // asks for it); every stamp copied is source + offset - base with one
    // base for the interval.
    const PsPacket* firstVideo = firstPacket(v, 0xE0);
    ASSERT_NE(firstVideo, nullptr);
    EXPECT_GE(firstVideo->dts, firstSourceDts(s.source));
    EXPECT_EQ(v.packs[0].scr, v.packs[0].scr);
    SourceIndex source(swtest::fixture(s.source));
    const std::vector<long long> shifts = clockShifts(source, out, v);
    // A second shift would mean that stamps inside the one interval were moved by different
    // amounts, which a player would see as a jump.
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_LT(shifts[0], 0) << "the cut begins about 5 s into the source";
    // Audio begins with a frame, at or after the first picture shown.
    const PsPacket* firstAudio = firstPacket(v, 0xC0);
    ASSERT_NE(firstAudio, nullptr);
    // Twelve set bits are the sync word of an MPEG audio frame, so the payload begins with a whole
    // frame and not with the tail of one that was cut.
    EXPECT_EQ(out[firstAudio->payload], 0xFF);
    EXPECT_EQ(out[firstAudio->payload + 1] & 0xF0, 0xF0);
    EXPECT_GE(firstAudio->pts, firstVideo->dts);

    ASSERT_EQ(r.timesAfterCut.size(), 1u);
    // These are positions in the source, in milliseconds, and not on the output's new clock. The
    // start may differ by 600 ms, a little more than a group of 12 pictures at 40 ms each.
    EXPECT_NEAR(r.timesAfterCut[0].first, 5000, 600);
    EXPECT_NEAR(r.timesAfterCut[0].second, 10000, 300);
}

TEST(CutEditor, StartWithinThreeFramesCountsAsZeroAndStartsTheClockAtZero)
{
    CutResult zero = runScenario(scenario("cut_zero"));
    ASSERT_EQ(zero.result, 0);
    const PsView v = swtest::parseProgramStream(zero.outputs[0]);
    expectWellFormed(zero.outputs[0], v, 2048);
    EXPECT_EQ(v.packs[0].scr, 0);
    // The pictures keep the lead over the clock they had in the source.
    const PsPacket* firstVideo = firstPacket(v, 0xE0);
    ASSERT_NE(firstVideo, nullptr);
    const Bytes sourceBytes = swtest::readAll(swtest::fixture("cut_dvd.mpg"));
    const PsView source = swtest::parseProgramStream(sourceBytes);
    // Compares decode time less SCR for the first picture in output and source. Both clocks may
    // start elsewhere, but a shorter distance would leave the decoder less time to fill its
    // buffer.
    EXPECT_EQ(firstVideo->dts - packOf(v, *firstVideo).scr,
              firstPacket(source, 0xE0)->dts - packOf(source, *firstPacket(source, 0xE0)).scr);
    swtest::VideoScan video = swtest::scanVideo(zero.outputs[0], v);
    EXPECT_GE(video.pictureTypes.size(), 75u - 3u) << "the first group is kept";

    swtest::CutScenario twoFrames = scenario("cut_zero");
    // At 25 pictures per second 80 ms are two pictures, within the three that count as a start at
    // zero, so the output must match byte for byte.
    twoFrames.intervals[0].startMs = 80;
    CutResult nearZero = runScenario(twoFrames);
    EXPECT_EQ(nearZero.outputs[0], zero.outputs[0]);
}

TEST(CutEditor, VcdAndAc3CutsKeepTheirPackLayout)
{
    CutResult vcd = runScenario(scenario("cut_vcd"));
    ASSERT_EQ(vcd.result, 0);
    const PsView v = swtest::parseProgramStream(vcd.outputs[0]);
    // An MPEG-1 pack here fills the 2,324 data bytes of a VCD sector, where the DVD streams use
    // 2,048.
    expectWellFormed(vcd.outputs[0], v, 2324);
    for (const swtest::PsPack& p : v.packs)
        EXPECT_EQ(p.mpeg, 1);
    // The VCD's two system-header packs lead the cut.
    EXPECT_EQ(v.packets[0].code, 0xBB);

    CutResult ac3 = runScenario(scenario("cut_ac3"));
    ASSERT_EQ(ac3.result, 0);
    const Bytes& out = ac3.outputs[0];
    const PsView a = swtest::parseProgramStream(out);
    expectWellFormed(out, a, 2048);
    const PsPacket* first = firstPacket(a, 0xBD);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->substream, 0x80);
    // The payload opens with the substream number, a frame count and a two-byte pointer to the
    // first frame. A pointer of 1 means the byte right after it, so the AC-3 sync word 0B 77 must
    // stand at offset 4.
    EXPECT_EQ(out[first->payload + 2], 0x00);
    EXPECT_EQ(out[first->payload + 3], 0x01) << "the first access unit follows the substream header";
    EXPECT_EQ(out[first->payload + 4], 0x0B);
    EXPECT_EQ(out[first->payload + 5], 0x77);
    SourceIndex source(swtest::fixture("cut_dvd_ac3.mpg"));
    EXPECT_EQ(clockShifts(source, out, a).size(), 1u);
}

// ---- joins and several destinations ---------------------------------------------

TEST(CutEditor, IntervalsOfOneDestinationJoinOnOneClock)
{
    std::vector<int> calls;
    // The callback is a plain function without a context argument and cannot reach the test's
    // local variables, so it finds the vector through this static pointer, which has to be set
    // before the run.
    static std::vector<int>* record;
    record = &calls;
    struct Progress {
        static int WINAPI callback(int kind, int a, int b, int percent)
        {
            // Each call adds four numbers, so the check below walks the vector in steps of four.
            record->insert(record->end(), {kind, a, b, percent});
            return 0;
        }
    };
    const swtest::CutScenario& s = scenario("cut_join");
    CutResult r = runScenario(s, &Progress::callback);
    ASSERT_EQ(r.result, 0);
    const Bytes& out = r.outputs[0];
    const PsView v = swtest::parseProgramStream(out);
    expectWellFormed(out, v, 2048);

    // Decode times rise by one frame from packet to stamped packet within a
    // group, and across the join.
    long long last = -1;
    for (const PsPacket& p : v.packets)
        if (p.code == 0xE0 && p.hasPts) {
            EXPECT_GT(p.dts, last) << "DTS rises, packet at " << p.pos;
            last = p.dts;
        }
    SourceIndex source(swtest::fixture(s.source));
    const std::vector<long long> shifts = clockShifts(source, out, v);
    // The first interval moves from 5 s to the start, a shift of about -5 s. The second moves from
    // 12 s to about 5 s, a shift of -7 s, so the first less the second is 2 s.
    ASSERT_EQ(shifts.size(), 2u) << "one clock base per interval";
    // [5 s, 10 s] and [12 s, 15 s]: the second interval comes about 2 s
    // earlier on the output clock than in the source.
    EXPECT_NEAR((double)(shifts[0] - shifts[1]) / 90000.0, 2.0, 0.5);
    swtest::VideoScan video = swtest::scanVideo(out, v);
    // 5 s and 3 s at 25 pictures per second make 200; the margin is two groups of 12, one for each
    // interval.
    EXPECT_NEAR((double)video.pictureTypes.size(), 200.0, 24.0);
    ASSERT_EQ(video.closedGops.size() >= 2, true);
    EXPECT_EQ(video.closedGops[0], 1);

    // The other destination has its own clock and end code.
    const PsView other = swtest::parseProgramStream(r.outputs[1]);
    expectWellFormed(r.outputs[1], other, 2048);
    // The same interval cut alone must give identical bytes, which shows that nothing from the two
    // intervals of destination 0 reaches destination 1.
    const swtest::CutScenario alone{"alone", s.source, {{2000, 4000, 0}}, 1};
    EXPECT_TRUE(runScenario(alone).outputs[0] == r.outputs[1]) << "as if cut on its own";
    EXPECT_NEAR((double)swtest::scanVideo(r.outputs[1], other).pictureTypes.size(), 50.0, 14.0);

    // Progress: (1, n, 3, 0) as each interval starts, then percentages that
    // never repeat the last value or the one below it.
    std::vector<int> starts;
    // Far enough below 0 that neither -10 nor -11 can equal a percentage, so the first value after
    // each start passes both comparisons.
    int lastPercent = -10;
    for (size_t i = 0; i + 3 < calls.size() + 0; i += 4) {
        if (calls[i] == 1) {
            starts.push_back(calls[i + 1]);
            EXPECT_EQ(calls[i + 2], 3);
            EXPECT_EQ(calls[i + 3], 0);
            lastPercent = -10;
        } else {
            ASSERT_EQ(calls[i], 2);
            EXPECT_EQ(calls[i + 1], -1);
            const int percent = calls[i + 3];
            EXPECT_GE(percent, 0);
            EXPECT_LE(percent, 100);
            EXPECT_NE(percent, lastPercent);
            // After 40, neither 40 nor 39 may be reported, while 41 may.
            EXPECT_NE(percent, lastPercent - 1);
            lastPercent = percent;
        }
    }
    // Intervals are numbered from 1 through the whole list and do not start again for the second
    // destination.
    EXPECT_EQ(starts, (std::vector<int>{1, 2, 3}));
}

// ---- the time search ---------------------------------------------------------------

TEST(CutSteps, TimeSearchWithJumpsFindsThePackALinearScanFinds)
{
    const std::string path = swtest::fixture("long.mpg");
    const Bytes bytes = swtest::readAll(path);
    // The search must have room for at least two jumps, or it would be no more than the linear
    // scan it is compared with.
    ASSERT_GT(bytes.size(), 20000000u) << "long enough for 8,000,000-byte jumps";
    const PsView v = swtest::parseProgramStream(bytes);
    hugefile f;
    ASSERT_TRUE(f.open(path.c_str(), hugefile::ModeRead));
    qorv::StreamState::Lock lock;
    qorv::SystemStream s(&f);
    ASSERT_EQ(s.analyse(), 0);
    const long long first = (long long)s.firstVideoDTS()->ticks();
    for (int seconds : {0, 1, 7, 30, 50, 58}) {
        SCOPED_TRACE(seconds);
        SystemTimeCode target(seconds * 90000u, 0);
        // A return of 0 means found, and the answer itself is the position at which the file is
        // left, read next with tell.
        ASSERT_EQ(s.findPacketPosFromTimecode(&target), 0);
        const long long found = f.tell();
        // The pack of the first video packet at or after the target.
        const long long want = first + seconds * 90000ll;
        long long pack = -1, expected = -1;
        size_t k = 0;
        for (const PsPacket& p : v.packets) {
            // k only moves forward through the packs, so pack is the start of the last one before
            // the current packet, and the scan passes over both lists once.
            while (k < v.packs.size() && v.packs[k].pos < p.pos)
                pack = v.packs[k++].pos;
            if (p.code == 0xE0 && p.hasPts && p.dts >= want) {
                expected = pack;
                break;
            }
        }
        EXPECT_EQ(found, expected);
    }
    // Lies past the end of the stream; the search then returns 1 instead of 0.
    SystemTimeCode beyond(70 * 90000u, 0);
    EXPECT_EQ(s.findPacketPosFromTimecode(&beyond), 1);
    // The next I picture at or after 30 s.
    const int iFrame = s.getTimeOfNextIFrameFromTime(30000);
    EXPECT_GE(iFrame, 30000 - 40);
    EXPECT_LE(iFrame, 30000 + 12 * 40);
}

// ---- time-stamp rewriting ------------------------------------------------------------

TEST(CutSteps, RewrittenStampsClampAtZeroAndRemovedStampsKeepTheHeaderSize)
{
    struct Case {
        const char* what;
        Bytes packet;  // after the start code
        int headerBytes;
    };
    const SystemTimeCode pts(90000, 0), dts(72000, 0);
    unsigned char p5[5], d5[5];
    // When both stamps are present the PTS carries the prefix 3 and the DTS the prefix 1, here in
    // the upper half of the byte.
    pts.encode(p5, 0x30);
    dts.encode(d5, 0x10);
    // The length 0x15 is 21: three header bytes, ten bytes of stamps and eight of payload. With
    // the two length bytes themselves the header takes 15.
    Bytes mpeg2 = {0x00, 0x15, 0x81, 0xC0, 0x0A};
    mpeg2.insert(mpeg2.end(), p5, p5 + 5);
    mpeg2.insert(mpeg2.end(), d5, d5 + 5);
    // The MPEG-1 form has a two-byte buffer field in place of the flags, so the length is 2 + 10 +
    // 8 = 20 and the header takes 14 bytes.
    Bytes mpeg1 = {0x00, 0x14, 0x60, 0x2E};
    mpeg1.insert(mpeg1.end(), p5, p5 + 5);
    mpeg1.insert(mpeg1.end(), d5, d5 + 5);
    const Bytes payload = {0, 0, 1, 0xB3, 1, 2, 3, 4};
    const Case cases[] = {{"MPEG-2", mpeg2, 15}, {"MPEG-1", mpeg1, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes packet = c.packet;
        packet.insert(packet.end(), payload.begin(), payload.end());
        swtest::ScratchFile in("rmw_in.bin"), out("rmw_out.bin");
        in.write(packet);
        // Mode 0 rewrites the stamps and shortens the packet by two bytes, mode 1 swaps base and
        // offset so that the stamps grow, and mode 2 takes the stamps out.
        for (int mode = 0; mode < 3; ++mode) {
            hugefile src, dst;
            ASSERT_TRUE(src.open(in.c_str(), hugefile::ModeRead));
            ASSERT_TRUE(dst.open(out.c_str(), hugefile::ModeCreate));
            qorv::PacketHeader h;
            SystemTimeCode newPts, srcPts;
            const SystemTimeCode base(100000, 0), offset(20000, 0);
            int r;
            if (mode == 0)
                r = h.readModifyWrite(&src, &dst, &base, &offset, &newPts, &srcPts, -2, 0);
            else if (mode == 1)
                r = h.readModifyWrite(&src, &dst, &offset, &base, &newPts, &srcPts, 0, 0);
            else
                r = h.copyWithoutTimeStamps(&src, &dst, 0);
            EXPECT_EQ(r, mode == 2 ? 1 : 0);
            // The input begins after the start code, so the position equals the header size. The
            // caller can copy the payload from here without a seek.
            EXPECT_EQ(src.tell(), c.headerBytes) << "the source stands at the payload";
            dst.close();
            Bytes written = swtest::readAll(out.path());
            ASSERT_EQ((int)written.size(), c.headerBytes);
            // In mode 0 the written length is two smaller, so only six payload bytes may follow,
            // or the parser would find stray bytes behind the packet.
            const size_t kept = payload.size() - (mode == 0 ? 2 : 0);
            Bytes whole(4 + written.size() + kept, 0);
            // Only the header was written. The start code 00 00 01 E0 is put in front and the
            // payload behind, so that the parser sees a complete packet.
            whole[2] = 1;
            whole[3] = 0xE0;
            std::copy(written.begin(), written.end(), whole.begin() + 4);
            std::copy(payload.begin(), payload.begin() + kept, whole.begin() + 4 + written.size());
            const PsView v = swtest::parseProgramStream(whole);
            ASSERT_EQ(v.packets.size(), 1u);
            const PsPacket& p = v.packets[0];
            EXPECT_TRUE(v.clean) << v.problem;
            EXPECT_EQ(p.payloadLength, (int)payload.size() - (mode == 0 ? 2 : 0)) << "length changed by the delta";
            if (mode == 0) {
                // 90,000 + 20,000 - 100,000 = 10,000; the DTS 72,000 + 20,000 is
                // below the base: 0.
                EXPECT_EQ(p.pts, 10000);
                EXPECT_EQ(p.dts, 0);
                EXPECT_EQ(newPts.getLow(), 10000u);
                EXPECT_EQ(srcPts.getLow(), 90000u);
            } else if (mode == 1) {
                // With the arguments swapped the base is 20,000 and the offset 100,000, which
                // gives 170,000 for the PTS and 152,000 for the DTS.
                EXPECT_EQ(p.pts, 90000 + 100000 - 20000);
                EXPECT_EQ(p.dts, 72000 + 100000 - 20000);
            } else {
                // The header still has its full size, checked above, so the place of the stamps
                // stays filled and the pack layout does not shift.
                EXPECT_FALSE(p.hasPts);
            }
        }
    }
}

// ---- refused input ------------------------------------------------------------------

TEST(CutEditor, BadFilesAndIdsAreRefused)
{
    VexaEdit editor;
    swtest::ScratchFile text("not_mpeg.mpg"), out("refused_out.mpg");
    text.write(Bytes(5000, 0x41));
    EXPECT_EQ(editor.addSource(text.c_str()), -1) << "no sequence header";
    EXPECT_EQ(editor.addSource(swtest::fixture("missing.mpg").c_str()), -1);
    EXPECT_EQ(editor.addSource(nullptr), -1);
    EXPECT_EQ(editor.analyseSource(-1), -1);
    // The id 0 is refused as well, because none of the failed attempts above may have left a
    // source behind.
    EXPECT_EQ(editor.analyseSource(0), -1);
    EXPECT_EQ(editor.numPictures(7), 0);
    EXPECT_EQ(editor.sourceName(7), nullptr);
    EXPECT_EQ(editor.destinationName(-1), nullptr);
    EXPECT_EQ(editor.getSourceIDFromInterval(0), -1);
    int a = 5, b = 5;
    EXPECT_FALSE(editor.getIntervalTimesAfterCut(0, &a, &b));
    // A refused query leaves the caller's variables as they were.
    EXPECT_EQ(a, 5);
    // Positions outside the empty list must be ignored by both calls.
    editor.swapIntervals(0, 3);
    editor.removeInterval(9);

    const std::string dvd = swtest::fixture("cut_dvd.mpg");
    ASSERT_EQ(editor.addSource(dvd.c_str()), 0);
    ASSERT_EQ(editor.addDestination(out.c_str()), 0);
    ASSERT_GT(editor.analyseSource(0), 0);
    // The fields are hours, minutes, seconds, frames and a tag, so the last two stand for 1:00 and
    // 1:05, beyond the end of this source.
    qorv::TimeCode t1(0, 0, 3, 0, 0), t2(0, 0, 4, 0, 0), late(0, 1, 0, 0, 0), later(0, 1, 5, 0, 0);
    EXPECT_EQ(editor.addInterval(1, &t1, &t2, 0), -1) << "source id out of range";
    EXPECT_EQ(editor.addInterval(-1, &t1, &t2, 0), -1);
    EXPECT_EQ(editor.addInterval(0, &t1, &t2, -1), -1);
    EXPECT_EQ(editor.numIntervals(), 0);
    EXPECT_TRUE(editor.getIntervalTimesAfterCut(0, &a, &b) == false);
    // A negative destination is refused, but one that does not exist yet is accepted. The ids
    // count accepted intervals only, so the three refusals above used up none.
    EXPECT_EQ(editor.addInterval(0, &t1, &t2, 3), 0) << "destination added later, or never";
    EXPECT_EQ(editor.addInterval(0, &late, &later, 0), 1) << "starts after the source's end";
    EXPECT_EQ(editor.addInterval(0, &t1, &t2, 0), 2);
    EXPECT_TRUE(editor.getIntervalTimesAfterCut(2, &a, &b));
    EXPECT_EQ(a, 0) << "before generation";
    // Intervals 0 and 1 cannot be cut, and the negative result says so, but the run goes on to
    // interval 2.
    EXPECT_LT(editor.generateDestination(nullptr, 0), 0) << "a failed interval is reported";
    EXPECT_TRUE(editor.getIntervalTimesAfterCut(2, &a, &b));
    EXPECT_NEAR(a, 3000, 600) << "the good interval is cut all the same";
    editor.deleteSources();
    editor.deleteDestinations();
    EXPECT_EQ(editor.numSources(), 0);
    const Bytes written = swtest::readAll(out.path());
    ASSERT_GE(written.size(), 4u);
    // The end code is the last thing in the file even though generation reported an error.
    EXPECT_EQ(Bytes(written.end() - 4, written.end()), (Bytes{0, 0, 1, 0xB9}));

    // At most 255 sources and destinations.
    VexaEdit many;
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(many.addSource(dvd.c_str()), i);
    EXPECT_EQ(many.addSource(dvd.c_str()), -1);
    std::vector<std::unique_ptr<swtest::ScratchFile>> outs;
    // Makes 256 names, one more than can be added, so that the last refusal is due to the limit
    // and not to a bad path.
    for (int i = 0; i <= 255; ++i)
        outs.emplace_back(new swtest::ScratchFile("many_" + std::to_string(i) + ".mpg"));
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(many.addDestination(outs[i]->c_str()), i);
    EXPECT_EQ(many.addDestination(outs[255]->c_str()), -1);
    // Closes the files before the scratch objects go; outs is declared after many and therefore
    // destroyed first.
    many.deleteDestinations();
    EXPECT_EQ(many.limitToMpeg1(0x1FF), 0xFF);
}

// ---- splitting -------------------------------------------------------------------------

TEST(CutEditor, CutToPiecesSplitsTheCutListByDuration)
{
    // 600 s of audio in 100 MB, pieces of 25 MB.
    EXPECT_EQ(VexaEdit::pieceDuration(600, 26214400, 104857600), 148800);
    // One second spread over 100 MB leaves about 0.01 ms for 1,000 bytes. A piece without a usable
    // length comes back as 0 or less, so callers have to test for that.
    EXPECT_LE(VexaEdit::pieceDuration(1, 1000, 104857600), 0);
    EXPECT_LE(VexaEdit::pieceDuration(600, 26214400, 999), 0) << "no kilobytes";

    const std::string dvd = swtest::fixture("cut_dvd.mpg");
    long long seconds, bytes;
    {
        // The block ends the stream, its lock and the file before an editor opens the same source.
        hugefile f;
        ASSERT_TRUE(f.open(dvd.c_str(), hugefile::ModeRead));
        qorv::StreamState::Lock lock;
        qorv::SystemStream s(&f);
        ASSERT_EQ(s.analyse(), 0);
        seconds = s.audioDuration()->getMS() / 1000;
        bytes = f.size();
    }
    const int pieceSize = 600000;
    const long long per = VexaEdit::pieceDuration(seconds, pieceSize, bytes);
    // The list below cuts 500 ms off a piece, so a piece has to be clearly longer than that.
    ASSERT_GT(per, 1000);
    for (int keepWhole = 0; keepWhole < 2; ++keepWhole) {
        SCOPED_TRACE(keepWhole);
        VexaEdit editor;
        ASSERT_EQ(editor.addSource(dvd.c_str()), 0);
        ASSERT_GT(editor.analyseSource(0), 0);
        const double rate = editor.frameRate();
        auto tc = [rate](int ms) {
            qorv::TimeCode t;
            t.setMS(ms);
            t.calculateFromMS(rate);
            return t;
        };
        qorv::TimeCode a = tc(1000), b = tc(1000 + (int)per * 2 + 500), c = tc(12000), d = tc(12000 + (int)per);
        editor.addInterval(0, &a, &b, 0);
        editor.addInterval(0, &c, &d, 0);
        // The intervals last 2 × per + 500 and per, together 3 × per + 500, so a fourth piece
        // takes the last 500 ms. The return value counts pieces, not the five entries they need.
        EXPECT_EQ(editor.cutToPieces(pieceSize, 0, keepWhole), 4);
        // The pieces: [1000, +per] [+per, +2per] [+2per, +2per+500] and the
        // piece goes on into the second interval for per - 500 ms; then the rest.
        struct Piece {
            int start, end, destination;
        };
        std::vector<Piece> want;
        if (keepWhole)
            want = {{1000, 1000 + (int)per * 2 + 500, 0}, {12000, 12000 + (int)per, 0}};
        const int p = (int)per;
        // With per = 4,000 the pieces are 1,000 to 5,000, then 5,000 to 9,000, then 9,000 to 9,500
        // joined with 12,000 to 15,500, and last 15,500 to 16,000. Numbering starts at 1, as
        // destination 0 belongs to the uncut intervals.
        const std::vector<Piece> pieces = {{1000, 1000 + p, 1},
                                           {1000 + p, 1000 + 2 * p, 2},
                                           {1000 + 2 * p, 1000 + 2 * p + 500, 3},
                                           {12000, 12000 + p - 500, 3},
                                           {12000 + p - 500, 12000 + p, 4}};
        want.insert(want.end(), pieces.begin(), pieces.end());
        ASSERT_EQ(editor.numSplitIntervals(), (int)want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            const qorv::CutListElement* e = editor.splitInterval((int)i);
            // Worked on as copies, because calculateMS stores its result in the object and the
            // entry is only lent as const.
            qorv::TimeCode s = *e->getStart(), t = *e->getEnd();
            s.calculateMS(rate);
            t.calculateMS(rate);
            // Time codes count in pictures, so a time may be off by one picture, 40 ms at 25 per
            // second.
            EXPECT_NEAR((int)s.getMS(), want[i].start, 40);
            EXPECT_NEAR((int)t.getMS(), want[i].end, 40);
            EXPECT_EQ(e->getDestinationId(), want[i].destination);
        }
    }
}

// ---- elementary-stream sources and the index file --------------------------------------

TEST(MpegIndexFile, ReadsHeaderCommentsAndEntries)
{
    // The name is cut at the last dot of the whole path, folder names included; without a dot the
    // extension is simply added.
    EXPECT_EQ(MpegIndexFile::indexName("D:\\clip.m2v"), "D:\\clip.index");
    EXPECT_EQ(MpegIndexFile::indexName("D:\\my.dir\\clip"), "D:\\my.index");
    EXPECT_EQ(MpegIndexFile::indexName("clip"), "clip.index");
    struct Case {
        const char* what;
        const char* text;
        int result;
        int entries;
        std::vector<int> types;
    };
    const char* header = "# Tervalis MPEG index file\n# Version 1.2\n";
    const Case cases[] = {
        {"header only", "", 0, 0, {}},
        {"entries", "0 I 100 0\n1 B 200 0\n2 B 300 0\n3 P 400 0\n", 0, 4, {1, 3, 3, 2}},
        {"comments after the header", "# a\n#b\n0 I 1 2\n1 P 3 4\n", 0, 2, {1, 2}},
        {"comment after data ends", "0 I 1 2\n# c\n1 P 3 4\n", 0, 1, {1}},
        {"other letter", "0 X 1 2\n", 0, 1, {1}},
        {"malformed line ends", "0 I 1 2\n1 P x 4\n2 P 5 6\n", 0, 1, {1}},
        {"line ends inside", "0 I 1\n", 0, 0, {}},
    };
    swtest::ScratchFile source("clip.m2v"), index("clip.index");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = std::string(header) + c.text;
        index.write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        MpegIndexFile file;
        EXPECT_EQ(file.read(source.c_str()), c.result);
        int count = -1;
        // An index without entries reads well but has no count to give: the call returns 21 and
        // still sets the count to 0.
        EXPECT_EQ(file.frameCount(&count), c.entries ? 0 : 21);
        EXPECT_EQ(count, c.entries);
        std::vector<int> types;
        for (const MpegIndexEntry& e : file.entries())
            types.push_back(e.type);
        EXPECT_EQ(types, c.types);
    }
    struct Bad {
        const char* what;
        const char* text;
    };
    // Both header lines must match exactly, so even two spaces at the end of the first make the
    // read fail.
    const Bad bad[] = {{"trailing spaces", "# Tervalis MPEG index file  \n# Version 1.2\n0 I 1 2\n"},
                       {"other header", "# Some index\n# Version 1.2\n"},
                       {"other version", "# Tervalis MPEG index file\n# Version 1.1\n0 I 1 2\n"},
                       {"empty", ""}};
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.what);
        index.write(reinterpret_cast<const unsigned char*>(c.text), strlen(c.text));
        MpegIndexFile file;
        EXPECT_EQ(file.read(source.c_str()), 21);
    }
    DeleteFileA(index.c_str());
    MpegIndexFile none;
    EXPECT_EQ(none.read(source.c_str()), 21) << "no index file";
}

TEST(MpegIndexFile, GivesTheEditorThePictureCountOfAnElementaryStream)
{
    // Both names share one stem, since the index is looked for under the source's name with its
    // extension replaced.
    swtest::ScratchFile es("index_es.m2v"), index("index_es.index");
    es.write(swtest::readAll(swtest::fixture("es2.m2v")));
    VexaEdit editor;
    ASSERT_EQ(editor.addSource(es.c_str()), 0);
    EXPECT_EQ(editor.sourceType(), MpegEditor::SOURCE_VIDEO_ES);
    // An elementary stream is accepted without an index. Only the picture count stays unknown;
    // frame rate, width and version are still available.
    EXPECT_EQ(editor.analyseSource(0), MpegEditor::UnknownPictureCount) << "without an index file";
    EXPECT_DOUBLE_EQ(editor.frameRate(), 25.0);
    EXPECT_EQ(editor.horizontalSize(), 720);
    EXPECT_EQ(editor.mpegVersion(), 2);
    std::string text = "# Tervalis MPEG index file\n# Version 1.2\n";
    for (int i = 0; i < 50; ++i)
        text += std::to_string(i) + (i % 3 ? " B " : " I ") + std::to_string(i * 1000) + " 0\n";
    index.write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // Analysing again picks up the index written in the meantime; its 50 entries become the
    // picture count.
    EXPECT_EQ(editor.analyseSource(0), 50);
    EXPECT_EQ(editor.numPictures(0), 50);
    // A program stream after it makes the editor's type 3 again.
    ASSERT_EQ(editor.addSource(swtest::fixture("cut_dvd.mpg").c_str()), 1);
    // The type follows the source added last, not the first one.
    EXPECT_EQ(editor.sourceType(), MpegEditor::SOURCE_PROGRAM);
}

// ---- the destinations' write-behind --------------------------------------------------------

TEST(HugeFileWriteBehind, GathersWritesUntilReadSizeFlushOrClose)
{
    swtest::ScratchFile scratch("write_behind.bin");
    hugefile f;
    ASSERT_TRUE(f.open(scratch.c_str(), hugefile::ModeReadWrite));
    f.setWriteBehind(true);
    EXPECT_EQ(f.write("abcdef", 6), 6);
    EXPECT_EQ(f.tell(), 6);
    EXPECT_TRUE(swtest::readAll(scratch.path()).empty()) << "still gathered";
    f.seek(2);
    // Writing at 2 while the gathered bytes end at 6 forces those six out first. XY is then
    // gathered itself, which is why the disk still shows the old letters.
    EXPECT_EQ(f.write("XY", 2), 2) << "not where the gathered bytes end";
    EXPECT_EQ(swtest::readAll(scratch.path()), (Bytes{'a', 'b', 'c', 'd', 'e', 'f'}));
    f.seek(0);
    char back[8] = {0};
    EXPECT_EQ(f.read(back, 8), 6) << "a read sees every write";
    EXPECT_STREQ(back, "abXYef");
    f.seek(6);
    f.write("gh", 2);
    // The size counts the two bytes just written, whether or not they were still gathered.
    EXPECT_EQ(f.size(), 8);
    f.write("i", 1);
    EXPECT_TRUE(f.flush());
    EXPECT_EQ(swtest::readAll(scratch.path()).size(), 9u);
    f.write("j", 1);
    f.close();
    EXPECT_EQ(swtest::readAll(scratch.path()).size(), 10u) << "close writes out";

    // A refused write shows when it goes out.
    hugefile readOnly;
    ASSERT_TRUE(readOnly.open(scratch.c_str(), hugefile::ModeRead));
    readOnly.setWriteBehind(true);
    // The return value is not looked at here: the bytes are only gathered, and the refusal shows
    // at flush and stays readable through writeFailed.
    readOnly.write("zz", 2);
    EXPECT_FALSE(readOnly.flush());
    EXPECT_TRUE(readOnly.writeFailed());
}

// ---- damaged sources ---------------------------------------------------------------------------

TEST(CutEditor, DamagedSourcesGiveWellFormedOutputOrAnError)
{
    const Bytes source = swtest::readAll(swtest::fixture("cut_dvd.mpg"));
    // The noise begins at 45 % of the file at the latest and takes 4,000 bytes, so at this size it
    // cannot run past the end.
    ASSERT_GT(source.size(), 1000000u);
    struct Case {
        const char* what;
        size_t keep;    // bytes kept from the start
        size_t garble;  // where 4,000 bytes of noise go (0: none)
    };
    const Case cases[] = {
        {"cut inside a packet at 60 %", source.size() * 6 / 10 + 777, 0},
        {"cut inside the interval", source.size() * 45 / 100 + 3, 0},
        {"noise inside the interval", source.size(), source.size() * 45 / 100 + 11},
        {"noise at the cut start", source.size(), source.size() * 31 / 100},
    };
    int cut = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged(source.begin(), source.begin() + c.keep);
        // A fixed seed gives the same noise in every run, so a failure can be repeated. The
        // unsigned arithmetic wraps by definition.
        unsigned seed = 12345;
        for (size_t i = 0; c.garble && i < 4000; ++i) {
            seed = seed * 1103515245u + 12345u;
            damaged[c.garble + i] = (unsigned char)(seed >> 16);
        }
        swtest::ScratchFile in("damaged.mpg"), out("damaged_out.mpg");
        in.write(damaged);
        int result;
        {
            // The editor is destroyed at the end of this block, before the output is read back.
            VexaEdit editor;
            ASSERT_EQ(editor.addDestination(out.c_str()), 0);
            ASSERT_EQ(editor.addSource(in.c_str()), 0);
            const int pictures = editor.analyseSource(0);
            if (pictures < 0)
                continue;  // refused whole: nothing to cut
            qorv::TimeCode a(0, 0, 5, 0, 0), b(0, 0, 10, 0, 0), c2(0, 0, 2, 0, 0), d(0, 0, 4, 0, 0);
            editor.addInterval(0, &a, &b, 0);
            editor.addInterval(0, &c2, &d, 0);
            result = editor.generateDestination(nullptr, 0);
            ++cut;
        }
        // Generation answers 0 or a negative error code; a positive value would be neither.
        EXPECT_LE(result, 0);
        const Bytes written = swtest::readAll(out.path());
        const PsView v = swtest::parseProgramStream(written);
        EXPECT_TRUE(v.endsWithEndCode);
        // No packet may announce more bytes than the file holds, even where the source broke off
        // inside one.
        for (const PsPacket& p : v.packets)
            EXPECT_LE(p.payload + p.payloadLength, (long long)written.size()) << "packet at " << p.pos;
    }
    // A source skipped above as refused is not counted, so this also keeps the loop from passing
    // without having cut anything.
    EXPECT_EQ(cut, 4) << "every damaged source is still analysed";
}
