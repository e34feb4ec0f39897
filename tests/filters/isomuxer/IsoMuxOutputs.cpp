// The Wine-side producer of the files check_outputs.sh judges on the host:
// every container kind from the fixtures' streams through the registered
// filter in Wine's graph. Each run must end in exactly one EC_COMPLETE, and
// a PCM audio pin (which gets no track) must leave the video file as it is
// without one.
#include "IsoMuxGraph.h"

#include <TestFiles.h>

#include <cstdio>

int main()
{
    if (mvxtest::fixtureDir().empty()) {
        std::fprintf(stderr, "MVX_FIXTURE_DIR is not set\n");
        return 1;
    }
    IsoComScope com;
    const auto h264 = LoadStream(IsoFixture("v.h264"), StreamCodec::H264);
    const auto mpeg4 = LoadStream(IsoFixture("v.m4v"), StreamCodec::Mpeg4);
    const auto mpeg2 = LoadStream(IsoFixture("v.m2v"), StreamCodec::Mpeg2);
    const auto aac = LoadStream(IsoFixture("a.aac"), StreamCodec::Aac);
    const auto mp2 = LoadStream(IsoFixture("a.mp2"), StreamCodec::Mp2);
    const auto amr = LoadStream(AmrFixture(), StreamCodec::Amr);
    const auto pcm = LoadStream(IsoFixture("a.pcm"), StreamCodec::Pcm);
    if (h264.samples.empty() || amr.samples.empty()) {
        std::fprintf(stderr, "fixtures missing (the media library tests leave audio.amr)\n");
        return 1;
    }
    CreateDirectoryA(IsoOutput("").c_str(), nullptr);
    CreateDirectoryA(IsoOutput("named.3gp").c_str(), nullptr);
    struct Case {
        const char* name;
        int kind;
        const kit::PushSourceConfig* video;
        const kit::PushSourceConfig* audio;
    } cases[] = {
        {"avc_aac.mp4", MP4_FORMAT_MP4, &h264, &aac},
        {"avc_aac.3gp", MP4_FORMAT_3GP, &h264, &aac},
        {"avc_aac.mov", MP4_FORMAT_MOV, &h264, &aac},
        {"avc_aac.m4v", MP4_FORMAT_M4V, &h264, &aac},
        {"avc_aac_psp.mp4", MP4_FORMAT_PSP, &h264, &aac},
        {"m4v_mp2.mp4", MP4_FORMAT_MP4, &mpeg4, &mp2},
        {"m4v_mp2.mov", MP4_FORMAT_BY_NAME, &mpeg4, &mp2},
        {"m4v_amr.3gp", MP4_FORMAT_3GP, &mpeg4, &amr},
        {"m2v.mp4", MP4_FORMAT_MP4, &mpeg2, nullptr},
        {"aac.mp4", 7, nullptr, &aac},  // out of range: chosen by the name
        {"named.3gp\\by_folder.mp4", MP4_FORMAT_BY_NAME, &mpeg4, &aac},
        {"by_name.Mov", MP4_FORMAT_BY_NAME, &mpeg4, &aac},
        {"avc.mp4", MP4_FORMAT_MP4, &h264, nullptr},
        {"avc_pcm.mp4", MP4_FORMAT_MP4, &h264, &pcm},
    };
    int failures = 0;
    for (const Case& c : cases) {
        const MuxRun r = MuxFiles(IsoOutput(c.name), c.kind, c.video, c.audio);
        if (r.pause != S_OK || r.endCode != EC_COMPLETE || r.completions != 1) {
            std::fprintf(stderr, "%s: start 0x%08lx, end event %ld, %d completions\n", c.name, r.pause, r.endCode,
                         r.completions);
            ++failures;
        }
    }
    if (mvxtest::readWholeFile(IsoOutput("avc.mp4")) != mvxtest::readWholeFile(IsoOutput("avc_pcm.mp4"))) {
        std::fprintf(stderr, "the PCM pin changed the video file\n");
        ++failures;
    }
    if (failures)
        return 1;
    std::printf("outputs written\n");
    return 0;
}
