// Joined cuts as a player that paces itself by the stream's clock reads
// them: every pack arrives ahead of what it carries by at least the lead
// the source had over the same stretch, the clock never runs back, and
// audio time never steps back at a join, for MPEG-1 and MPEG-2, PAL and
// NTSC, MPEG audio, AC-3 and LPCM.
#include "CutRun.h"
#include "CutScenarios.h"
#include "Fixtures.h"

#include <PlayerClock.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct TimingCase {
    const char* what;
    const char* source;
    std::vector<std::pair<int, int>> intervals;  // ms
};

const TimingCase kCases[] = {
    {"PAL MP2, one interval from the start", "cut_dvd.mpg", {{0, 3000}}},
    {"PAL MP2, one interval inside", "cut_dvd.mpg", {{5000, 10000}}},
    {"PAL MP2, four of 3 s", "cut_dvd.mpg", {{1000, 4000}, {4500, 7500}, {8000, 11000}, {11500, 14500}}},
    {"PAL MP2, six",
     "cut_dvd.mpg",
     {{0, 1500}, {2500, 4000}, {4500, 6500}, {7000, 9000}, {10000, 11500}, {12000, 14500}}},
    {"PAL AC-3, three", "cut_dvd_ac3.mpg", {{0, 2000}, {3000, 5000}, {5500, 7000}}},
    {"PAL LPCM, two", "cut_dvd_lpcm.mpg", {{1000, 3000}, {4000, 7000}}},
    {"NTSC AC-3, two", "cut_ntsc_ac3.mpg", {{1000, 4000}, {5000, 8500}}},
    {"NTSC AC-3, five", "cut_ntsc_ac3.mpg", {{0, 1500}, {2000, 3500}, {4000, 5000}, {5500, 7000}, {7500, 9000}}},
    {"NTSC LPCM, three", "cut_ntsc_lpcm.mpg", {{0, 2000}, {2500, 4500}, {5000, 7000}}},
    {"NTSC SVCD (MP2), two", "svcd.mpg", {{0, 1200}, {1500, 2700}}},
    {"VCD (MPEG-1), two", "cut_vcd.mpg", {{1000, 3000}, {4000, 7000}}},
};

// Distance in ticks from the smallest to the largest PTS of one kind. Both ends are searched for,
// since pictures are stored in decode order and the first or last packet need not hold the
// extreme. Without a stamped packet the result is 0.
long long span(const testsupport::ClockReading& r, testsupport::StreamKind kind)
{
    long long first = -1, last = -1;
    for (const testsupport::ClockPacket& p : r.packets)
        if (p.kind == kind && p.hasPts) {
            if (first < 0 || p.pts < first)
                first = p.pts;
            last = std::max(last, p.pts);
        }
    return first < 0 ? 0 : last - first;
}

// A stream built by hand for the checker itself: MPEG-2 packs, each with
// one packet.
struct StreamBuilder {
    std::vector<unsigned char> bytes;
    // Writes a 33-bit time stamp as three groups of 3, 15 and 15 bits, each closed by a marker bit
    // of 1, with the prefix in the top four bits. With prefix 2, t = 135,000 becomes 21 00 09 1E
    // B1 in hex.
    static void stamp(unsigned char* b, int prefix, long long t)
    {
        b[0] = (unsigned char)(prefix << 4 | ((t >> 29) & 0x0E) | 1);
        b[1] = (unsigned char)(t >> 22);
        b[2] = (unsigned char)(((t >> 14) & 0xFE) | 1);
        b[3] = (unsigned char)(t >> 7);
        b[4] = (unsigned char)((t << 1) | 1);
    }
    void pack(long long scr)
    {
        // The SCR is split 3, 15 and 15 bits like a PTS, but with the MPEG-2 marker bits in
        // between. Its extension is 0, so the clock counts whole 90 kHz ticks, and the low three
        // bits of the last byte are 0: no stuffing follows.
        const unsigned char h[14] = {0,
                                     0,
                                     1,
                                     0xBA,
                                     (unsigned char)(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 3)),
                                     (unsigned char)(scr >> 20),
                                     (unsigned char)(((scr >> 12) & 0xF8) | 4 | ((scr >> 13) & 3)),
                                     (unsigned char)(scr >> 5),
                                     (unsigned char)(((scr << 3) & 0xF8) | 4),
                                     1,
                                     0x01,
                                     0x89,
                                     0xC3,
                                     0xF8};
        bytes.insert(bytes.end(), h, h + 14);
    }
    void packet(int code, long long pts, const std::vector<unsigned char>& payload)
    {
        // The length field counts what comes after it: two flag bytes, the header length byte and
        // five bytes of PTS make 8, so a payload of 4 gives 12. Only a PTS is flagged, so the
        // decode time equals it.
        const size_t length = 8 + payload.size();
        const unsigned char h[9] = {
            0, 0, 1, (unsigned char)code, (unsigned char)(length >> 8), (unsigned char)length, 0x81, 0x80, 5};
        bytes.insert(bytes.end(), h, h + 9);
        unsigned char t[5];
        stamp(t, 2, pts);
        bytes.insert(bytes.end(), t, t + 5);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
    }
};

// MPEG-1 layer II frames, 224 kbit/s at 48 kHz: 672 bytes, 2,160 ticks.
std::vector<unsigned char> mp2Frames(int n)
{
    std::vector<unsigned char> b;
    for (int i = 0; i < n; ++i) {
        const unsigned char h[4] = {0xFF, 0xFD, 0xB4, 0x00};
        b.insert(b.end(), h, h + 4);
        // With the four header bytes this makes 672 bytes: 224,000 bit/s for 24 ms is 5,376 bits.
        // The filler 0x55 cannot be taken for the 0xFF that begins a frame.
        b.insert(b.end(), 668, 0x55);
    }
    return b;
}

}  // namespace

TEST(CutClock, TheCheckerFindsWhatAPlayerStumblesOver)
{
    StreamBuilder s;
    // Each pack holds one packet, so a packet's lead is its stamp less the SCR just before it. The
    // faults are spread so that each expected message can be worked out from these numbers.
    s.pack(90000);
    s.packet(0xE0, 90000 + 45000, {0, 0, 1, 0xB3});  // 500 ms ahead
    s.pack(100000);
    s.packet(0xC0, 100000 + 9000, mp2Frames(2));    // 100 ms ahead, two frames
    s.pack(99000);                                  // the clock runs back
    s.packet(0xE0, 99000 + 9000, {0, 0, 1, 0x00});  // only 100 ms ahead
    s.pack(110000);
    s.packet(0xC0, 109000 + 4320 - 900, mp2Frames(1));  // starts 10 ms before the two frames end
    s.pack(120000);
    s.packet(0xC0, 109000, mp2Frames(1));  // steps back
    const testsupport::ClockReading r = testsupport::ReadPlayerClock(s.bytes);
    EXPECT_TRUE(r.problem.empty()) << r.problem;
    ASSERT_EQ(r.packs.size(), 5u);
    ASSERT_EQ(r.packets.size(), 5u);
    const testsupport::ClockLeads leads = testsupport::MeasureLeads(r);
    // The smallest lead of each kind counts. Video has 45,000 and 9,000; audio has 9,000, then
    // 112,420 - 110,000 = 2,420, then -11,000.
    EXPECT_EQ(leads.video, 9000);
    EXPECT_EQ(leads.audio, 109000 - 120000);

    testsupport::ClockLeads required;
    // These are the leads of the first video and the first audio packet, so those two pass and the
    // later, shorter leads are reported.
    required.video = 45000;
    required.audio = 9000;
    const std::vector<std::string> findings = testsupport::CheckPlayerClock(s.bytes, r, required);
    std::string all;
    for (const std::string& f : findings)
        all += f + "\n";
    // Milliseconds are cut off, not rounded: 2,420 ticks are 26.9 ms and -11,000 are -122.2 ms.
    // The first two audio frames end at 109,000 + 4,320 = 113,320, 900 after the next start; that
    // frame ends at 114,580, 5,580 after the last start.
    const char* expected[] = {"SCR steps back by 1000 ticks",
                              "stream 0xe0 arrives 100 ms before its decode time, not 500",
                              "stream 0xc0 arrives 26 ms before",
                              "stream 0xc0 arrives -122 ms before",
                              "PTS 109000 after 112420",
                              "starts 900 ticks before the frame before it ends",
                              "starts 5580 ticks before the frame before it ends"};
    for (const char* e : expected)
        EXPECT_NE(all.find(e), std::string::npos) << e << " in\n" << all;
    EXPECT_EQ(findings.size(), 7u) << all;

    // The same stream without its faults has none.
    StreamBuilder good;
    good.pack(90000);
    good.packet(0xE0, 90000 + 45000, {0, 0, 1, 0xB3});
    good.pack(100000);
    good.packet(0xC0, 100000 + 9000, mp2Frames(2));
    good.pack(101000);
    // Starts exactly where the two frames before it end, 113,320, and leads its pack by 12,320
    // ticks, more than the 9,000 required.
    good.packet(0xC0, 109000 + 4320, mp2Frames(1));
    EXPECT_TRUE(testsupport::CheckPlayerClock(good.bytes, testsupport::ReadPlayerClock(good.bytes), required).empty());
}

TEST(CutClock, JoinedCutsKeepTheSourcesLeadAndAudioTimeRunsOn)
{
    for (const TimingCase& c : kCases) {
        SCOPED_TRACE(c.what);
        swtest::CutScenario s{"timing", c.source, {}, 1};
        for (const auto& i : c.intervals)
            s.intervals.push_back({i.first, i.second, 0});
        swtest::ScratchFile out("timing_cut.mpg");
        const swtest::CutRunResult run = swtest::runCut(s, {out.path()});
        ASSERT_EQ(run.result, 0);
        const std::vector<unsigned char> bytes = swtest::readAll(out.path());
        const testsupport::ClockReading reading = testsupport::ReadPlayerClock(bytes);
        ASSERT_FALSE(reading.packs.empty());

        // What the source gives a player over the stretches the cut takes
        // (a second wider on both sides, where the cut may reach).
        const std::vector<unsigned char> sourceBytes = swtest::readAll(swtest::fixture(c.source));
        const testsupport::ClockReading source = testsupport::ReadPlayerClock(sourceBytes);
        // Interval times count from the source's first picture, while MeasureLeads takes absolute
        // ticks, so the first stamped video packet's decode time is the origin.
        long long firstDts = -1;
        for (const testsupport::ClockPacket& p : source.packets)
            if (p.kind == testsupport::StreamKind::Video && p.hasPts) {
                firstDts = p.dts;
                break;
            }
        ASSERT_GE(firstDts, 0);
        testsupport::ClockLeads required;
        for (const auto& i : c.intervals) {
            // There are 90 ticks to a millisecond. The interval 4,000 to 7,000 ms is measured from
            // 3,000 to 8,000 ms, which is firstDts + 270,000 to firstDts + 720,000.
            const testsupport::ClockLeads l = testsupport::MeasureLeads(source, firstDts + (i.first - 1000) * 90ll,
                                                                        firstDts + (i.second + 1000) * 90ll);
            // The smallest lead over all the intervals is what the whole output is held to, as the
            // checker takes one figure for each kind. LLONG_MAX left in place would mean that no
            // packet of that kind was measured.
            required.video = std::min(required.video, l.video);
            required.audio = std::min(required.audio, l.audio);
        }
        ASSERT_NE(required.audio, LLONG_MAX) << "the source has audio";

        const std::vector<std::string> findings = testsupport::CheckPlayerClock(bytes, reading, required);
        std::string all;
        for (const std::string& f : findings)
            all += "\n  " + f;
        EXPECT_TRUE(findings.empty()) << "source leads: video " << required.video / 90 << " ms, audio "
                                      << required.audio / 90 << " ms" << all;
        // Every interval keeps its audio.
        const long long video = span(reading, testsupport::StreamKind::Video);
        const long long audio = span(reading, testsupport::StreamKind::Audio);
        EXPECT_GT(video, 0);
        // Both spans are turned from ticks into seconds. Audio missing at the beginning or the end
        // of the output would shorten its span against the video's; 0.3 s leaves room for frames
        // that do not line up with pictures.
        EXPECT_NEAR((double)audio / 90000.0, (double)video / 90000.0, 0.3);
    }
}
