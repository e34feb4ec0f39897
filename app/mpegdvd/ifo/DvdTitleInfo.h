// The title information query: describes one title set information file
// (VTS_nn_0.IFO) for the program's list of DVD titles: picture size and
// aspect ratio, the audio and sub-picture streams of the title domain, and
// the playback time, streams and cells of every title PGC.
#pragma once

#include "IfoReader.h"

#include <string>
#include <utility>
#include <vector>

struct DvdTitleInfo {
    struct Audio {
        int codingMode = 0;  // 0 AC-3, 2 MPEG-1, 3 MPEG-2 extended, 4 LPCM, 6 DTS
        int sampleRate = 0;  // Hz; 0 for the undefined sampling codes 2 and 3
        int channels = 0;
        char language[2] = {0, 0};  // as stored, not terminated
    };
    struct Cell {
        int hours = 0, minutes = 0, seconds = 0, frames = 0;
        int frameRateCode = 0;  // 0x40 25 fps, 0xC0 30 fps
        int firstVobuStart = 0, lastVobuStart = 0;
        // 1-based positions of those sectors in the VOBU address map; 0 when
        // not found.
        int firstVobuIndex = 0, lastVobuIndex = 0;
    };
    struct Pgc {
        int hours = 0, minutes = 0, seconds = 0, frames = 0;
        int frameRate = 0;                              // 25, 30, or 1 without a frame rate
        std::vector<std::pair<int, int>> audioStreams;  // (control index, stream number)
        std::vector<unsigned> subpictureStreams;        // control indexes
        std::vector<Cell> cells;
    };

    int aspectRatio = 0;  // 0 4:3, 3 16:9
    int width = 0;        // 720, 704, 352, or 0 when not recognised
    int height = 0;       // 480/240 NTSC, 576/288 PAL, or 0
    int reserved1 = 0;    // not written by the query
    int reserved2 = 0;
    std::vector<Audio> audio;
    std::vector<std::pair<char, char>> subpictureLanguages;
    std::vector<Pgc> pgcs;
};

// Reads the file whole (at most kTitleInfoFileLimit bytes) and fills the
// record; writes its trace and messages to standard output. 1 when the
// file is missing, empty or too large; 0 otherwise (also when it is not a
// title set information file, the record then untouched).
constexpr long kTitleInfoFileLimit = 1000000;
int dvdtrackinfo(std::string path, DvdTitleInfo* info);

namespace qorv {
namespace ifo {

// Appends to and sets the record from a parsed title set file; returns 0.
int fillTitleInfo(const Vtsi& vtsi, DvdTitleInfo* info);

}  // namespace ifo
}  // namespace qorv
