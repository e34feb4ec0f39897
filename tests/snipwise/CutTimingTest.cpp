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
  std::vector<std::pair<int, int>> intervals; // ms
};

const TimingCase kCases[] = {
    {"PAL MP2, one interval from the start", "cut_dvd.mpg", {{0, 3000}}},
    {"PAL MP2, one interval inside", "cut_dvd.mpg", {{5000, 10000}}},
    {"PAL MP2, four of 3 s", "cut_dvd.mpg", {{1000, 4000}, {4500, 7500}, {8000, 11000}, {11500, 14500}}},
    {"PAL MP2, six", "cut_dvd.mpg",
     {{0, 1500}, {2500, 4000}, {4500, 6500}, {7000, 9000}, {10000, 11500}, {12000, 14500}}},
    {"PAL AC-3, three", "cut_dvd_ac3.mpg", {{0, 2000}, {3000, 5000}, {5500, 7000}}},
    {"PAL LPCM, two", "cut_dvd_lpcm.mpg", {{1000, 3000}, {4000, 7000}}},
    {"NTSC AC-3, two", "cut_ntsc_ac3.mpg", {{1000, 4000}, {5000, 8500}}},
    {"NTSC AC-3, five", "cut_ntsc_ac3.mpg", {{0, 1500}, {2000, 3500}, {4000, 5000}, {5500, 7000}, {7500, 9000}}},
    {"NTSC LPCM, three", "cut_ntsc_lpcm.mpg", {{0, 2000}, {2500, 4500}, {5000, 7000}}},
    {"NTSC SVCD (MP2), two", "svcd.mpg", {{0, 1200}, {1500, 2700}}},
    {"VCD (MPEG-1), two", "cut_vcd.mpg", {{1000, 3000}, {4000, 7000}}},
};

long long span(const testsupport::ClockReading& r, testsupport::StreamKind kind) {
  long long first = -1, last = -1;
  for (const testsupport::ClockPacket& p : r.packets)
    if (p.kind == kind && p.hasPts) {
      if (first < 0 || p.pts < first)
        first = p.pts;
      last = std::max(last, p.pts);
    }
  return first < 0 ? 0 : last - first;
}

} // namespace

TEST(CutClock, JoinedCutsKeepTheSourcesLeadAndAudioTimeRunsOn) {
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
    long long firstDts = -1;
    for (const testsupport::ClockPacket& p : source.packets)
      if (p.kind == testsupport::StreamKind::Video && p.hasPts) {
        firstDts = p.dts;
        break;
      }
    ASSERT_GE(firstDts, 0);
    testsupport::ClockLeads required;
    for (const auto& i : c.intervals) {
      const testsupport::ClockLeads l =
          testsupport::MeasureLeads(source, firstDts + (i.first - 1000) * 90ll, firstDts + (i.second + 1000) * 90ll);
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
    EXPECT_NEAR((double)audio / 90000.0, (double)video / 90000.0, 0.3);
  }
}
