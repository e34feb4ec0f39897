// Feeds an MPEG-1/2 video elementary stream to the decoding engine and
// writes the displayed pictures as raw yuv420p, so that the Linux side can
// compare them with ffmpeg's. Usage:
//   mp2vdecode_harness.exe INPUT OUTPUT.yuv [--threads N] [--steps N]
//       [--window BYTES] [--types FILE] [--roi L,T,R,B]
// --types writes one picture-type letter (I, P, B) per displayed picture.
// Exit code 0 on success, 1 on bad arguments, 2 when a file fails.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "DebugTrace.h"
#include "EngineDriver.h"

int main(int argc, char** argv)
{
    DbgSetModuleName("mp2vdecode_harness");
    if (argc < 3) {
        fprintf(
            stderr,
            "usage: %s INPUT OUTPUT.yuv [--threads N] [--steps N] [--window BYTES] [--types FILE] [--roi L,T,R,B]\n",
            argv[0]);
        return 1;
    }
    EngineDriverOptions options;
    std::string typesPath;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) {
            fprintf(stderr, "missing value after %s\n", a.c_str());
            return 1;
        }
        const char* v = argv[++i];
        if (a == "--threads") {
            options.threads = atoi(v);
            options.parallel = options.threads > 1;
        } else if (a == "--steps") {
            options.steps = atoi(v);
        } else if (a == "--window") {
            options.window = (size_t)strtoul(v, nullptr, 10);
        } else if (a == "--types") {
            typesPath = v;
        } else if (a == "--roi") {
            options.roi = sscanf(v, "%d,%d,%d,%d", &options.roiRect[0], &options.roiRect[1], &options.roiRect[2],
                                 &options.roiRect[3]) == 4;
            if (!options.roi) {
                fprintf(stderr, "bad --roi %s\n", v);
                return 1;
            }
        } else {
            fprintf(stderr, "unknown option %s\n", a.c_str());
            return 1;
        }
    }
    std::vector<uint8_t> stream;
    if (!ReadWholeFile(argv[1], stream)) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    FILE* out = fopen(argv[2], "wb");
    if (!out) {
        fprintf(stderr, "cannot write %s\n", argv[2]);
        return 2;
    }
    std::string types;
    std::vector<uint8_t> frame;
    bool writeFailed = false;
    EngineDriver driver(options);
    const EngineRunCounts counts = driver.Decode(stream.data(), stream.size(), [&](const DisplayedFrame& f) {
        frame.clear();
        AppendYuv420(f, frame);
        if (fwrite(frame.data(), 1, frame.size(), out) != frame.size())
            writeFailed = true;
        types += f.type;
        types += '\n';
    });
    if (fclose(out) != 0)
        writeFailed = true;
    if (!typesPath.empty()) {
        FILE* t = fopen(typesPath.c_str(), "wb");
        if (!t || fwrite(types.data(), 1, types.size(), t) != types.size())
            writeFailed = true;
        if (t && fclose(t) != 0)
            writeFailed = true;
    }
    if (writeFailed) {
        fprintf(stderr, "writing the output failed\n");
        return 2;
    }
    printf("%d frames, %d invalid states, %d workers\n", counts.frames, counts.states[StateInvalid], driver.workers());
    return 0;
}
