// The Wine-side producer of the multiplexer's outputs that
// fixtures/check_mux_outputs.sh judges on the host with outside tools
// (ffprobe, ffmpeg, spuunmux). Writes into <fixtures>\mpegdvd\mux.
#include "MuxTestUtil.h"

#include "support/GuardedBuffer.h"

#include "DvdCreateMux.h"
#include "FileUtil.h"

#include <cstdio>

int main()
{
    const std::string root = mvxtest::fixtureDir();
    if (root.empty()) {
        std::fprintf(stderr, "MVX_FIXTURE_DIR is not set\n");
        return 1;
    }
    const std::string in = root + "mpegdvd\\";
    const std::string out = in + "mux";
    qorv::makeDir(out);

    // Video, MPEG audio and AC-3 from the elementary streams.
    DvdTrack av;
    av.type = 2;
    av.file = in + "video.m2v";
    av.streams = {mpegdvdtest::makeStream(1, in + "audio.mp2"), mpegdvdtest::makeStream(3, in + "audio.ac3")};
    if (dvdcreate_multiplexFile(&av, out + "\\av.vob", nullptr, nullptr, nullptr) <= 0) {
        std::fprintf(stderr, "av.vob failed\n");
        return 1;
    }
    // The video starts 3600 ticks later than the audio.
    DvdTrack delayed = av;
    delayed.streams.pop_back();
    delayed.delay = 3600;
    if (dvdcreate_multiplexFile(&delayed, out + "\\delayed.vob", nullptr, nullptr, nullptr) <= 0) {
        std::fprintf(stderr, "delayed.vob failed\n");
        return 1;
    }
    // A disc's menu with two buttons painted into its sub-picture (the
    // rectangles are repeated in the host check).
    DvdAuthorParams params;
    params.workFolder = out + "\\disc";
    DvdTrack menu;
    menu.type = 2;
    menu.file = in + "video.m2v";
    menu.buttons = {mpegdvdtest::makeButton(100, 100, 300, 160, 0x40),
                    mpegdvdtest::makeButton(400, 300, 620, 380, 0x80)};
    params.menuTracks.push_back(menu);
    params.titleTracks.push_back(delayed);
    DvdVobList vobs;
    if (dvdcreate_multiplexFiles(&params, &vobs) != 0) {
        std::fprintf(stderr, "disc failed\n");
        return 1;
    }
    std::printf("multiplexer outputs written\n");
    return 0;
}
