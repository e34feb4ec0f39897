// Makes program streams with sub-pictures for the decoder's graph checks,
// from an MPEG-2 video elementary stream, with the DVD library's
// multiplexer (video packs beside private-stream-1 sub-picture packets):
//
//   subpicture_title.exe pgm VIDEO.m2v OUT.mpg IMAGE.pgm CONTRASTS PTS...
//       one DVD unit per PTS (90 kHz), coded by the library's sub-picture
//       encoder from a binary PGM; CONTRASTS, a comma list of one entry per
//       unit (4 hex digits each: emphasis 2, emphasis 1, pattern,
//       background), replace the encoder's zero contrasts, which would draw
//       nothing
//   subpicture_title.exe cvd|svcd VIDEO.m2v OUT.mpg PTS...
//       one CVD or SVCD unit per PTS: a filled rectangle of one colour
//       (CVD 40 x 20 of value 1, Y 235, contrast 12; SVCD 64 x 16 of value
//       2, Y 40, contrast 10), coded at (8, 8), lasting one second; the
//       packets carry sub-stream 0x00 (CVD) or 0x70 (SVCD, with the four
//       bytes that lead every SVCD sample)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <string>
#include <vector>

#include "DvdMuxer.h"
#include "SubpictureBuilders.h"
#include "SubpictureEncoder.h"
#include "TestFiles.h"

using namespace qorv;

namespace {

bool WriteFile(const std::string& path, const std::vector<u8>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

// The multiplexer numbers DVD sub-picture streams from 0x20; CVD and SVCD
// streams are the same packets under their own sub-stream ids.
int RenumberSubstream(std::vector<u8>& ps, u8 to)
{
    int packets = 0;
    for (size_t i = 0; i + 9 < ps.size(); i += 2048) {
        for (size_t p = i + 14 + (ps[i + 13] & 7); p + 9 < i + 2048 && p + 9 < ps.size();) {
            if (ps[p] != 0 || ps[p + 1] != 0 || ps[p + 2] != 1)
                break;
            const size_t length = size_t(ps[p + 4]) << 8 | ps[p + 5];
            if (ps[p + 3] == 0xBD) {
                const size_t sub = p + 9 + ps[p + 8];
                if (sub < ps.size() && ps[sub] == 0x20) {
                    ps[sub] = to;
                    ++packets;
                }
            }
            p += 6 + length;
        }
    }
    return packets;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: %s pgm|cvd|svcd VIDEO.m2v OUT.mpg ...\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1], video = argv[2], out = argv[3];
    std::vector<u8> unit;
    int firstPts = 4;
    size_t control = 0;
    std::vector<unsigned> contrasts;
    if (mode == "pgm") {
        if (argc < 7) {
            fprintf(stderr, "pgm needs IMAGE.pgm CONTRASTS PTS...\n");
            return 2;
        }
        unit.resize(kSpuBufferSize);
        const int size = readspu(unit.data(), int(unit.size()), argv[4], nullptr);
        if (size <= 0) {
            fprintf(stderr, "cannot encode %s\n", argv[4]);
            return 1;
        }
        unit.resize(size_t(size));
        control = size_t(unit[2]) << 8 | unit[3];
        // The encoder's only sequence: delay, next, 0x03 and its two bytes,
        // then 0x04 and the contrast bytes.
        if (control + 10 > unit.size() || unit[control + 7] != 0x04) {
            fprintf(stderr, "unexpected control sequence\n");
            return 1;
        }
        for (const char* p = argv[5]; *p;) {
            char* end = nullptr;
            contrasts.push_back(unsigned(strtoul(p, &end, 16)));
            p = *end == ',' ? end + 1 : end;
            if (end == p && *p)
                break;
        }
        firstPts = 6;
        if (contrasts.size() != size_t(argc - firstPts)) {
            fprintf(stderr, "%zu contrasts for %d units\n", contrasts.size(), argc - firstPts);
            return 2;
        }
    } else if (mode == "cvd") {
        const subpic::CvdColour colours[4] = {{0, 16}, {12, 235}, {0, 128}, {0, 128}};
        std::vector<u8> lines;
        for (int i = 0; i < 10; ++i)
            lines.push_back(0x05);  // fill the line with value 1
        unit = subpic::CvdUnit(lines, lines, 8, 8, 40, 20, colours, 90000);
    } else if (mode == "svcd") {
        const subpic::CvdColour colours[4] = {{0, 16}, {0, 128}, {10, 40}, {0, 128}};
        std::vector<u8> lines(8 * 16, 0xAA);  // 8 lines of a field, 64 pixels of value 2 each
        const std::vector<u8> svcd = subpic::SvcdUnit(lines, lines, 8, 8, 64, 16, colours, 90000);
        // The lead bytes of the sample: the multiplexer reads a unit's size
        // from its first two.
        unit = {u8((svcd.size() + 4) >> 8), u8(svcd.size() + 4), 0, 0};
        unit.insert(unit.end(), svcd.begin(), svcd.end());
    } else {
        fprintf(stderr, "unknown kind %s\n", mode.c_str());
        return 2;
    }

    std::vector<u8> stream;
    std::string timing;
    for (int i = firstPts; i < argc; ++i) {
        timing += std::to_string(stream.size()) + " " + argv[i] + " 0\n";
        if (!contrasts.empty()) {
            unit[control + 8] = u8(contrasts[size_t(i - firstPts)] >> 8);
            unit[control + 9] = u8(contrasts[size_t(i - firstPts)]);
        }
        stream.insert(stream.end(), unit.begin(), unit.end());
    }
    const std::string spuFile = out + ".spu", timingFile = out + ".spu.timing";
    if (!WriteFile(spuFile, stream) || !WriteFile(timingFile, std::vector<u8>(timing.begin(), timing.end()))) {
        fprintf(stderr, "cannot write beside %s\n", out.c_str());
        return 1;
    }
    MuxConfig config;
    config.output = out;
    config.inputs.emplace_back(MUX_VIDEO, video, 20145);
    config.inputs.emplace_back(MUX_SUBPICTURE, spuFile, atoi(argv[firstPts]), 0, timingFile);
    {
        DvdMuxer muxer;
        if (muxer.setup(config) != 0 || muxer.run() <= 0 || muxer.failed()) {
            fprintf(stderr, "multiplexing %s failed\n", out.c_str());
            return 1;
        }
    }
    if (mode != "pgm") {
        std::vector<u8> ps = mvxtest::readWholeFile(out);
        const int packets = RenumberSubstream(ps, mode == "cvd" ? 0x00 : 0x70);
        if (packets != argc - firstPts || !WriteFile(out, ps)) {
            fprintf(stderr, "%d sub-picture packets renumbered in %s\n", packets, out.c_str());
            return 1;
        }
    }
    remove(spuFile.c_str());
    remove(timingFile.c_str());
    printf("%s: %zu-byte units at", out.c_str(), unit.size());
    for (int i = firstPts; i < argc; ++i)
        printf(" %s", argv[i]);
    printf("\n");
    return 0;
}
