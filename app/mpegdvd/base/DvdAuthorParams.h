// The parameter records that the disc-project module fills for the DVD
// library's multiplexing, authoring and image entry points. The caller owns
// every string and list; the entries read them and write back only where
// they say so (the DVD folder, a title's empty chapter list).
#pragma once

#include "DvdCallbacks.h"
#include "DvdTypes.h"

#include <string>
#include <vector>

struct DvdStream {
    // 1 MPEG audio, 2 LPCM, 3 AC-3; 4 DTS and 5 SDDS are refused.
    int type = 0;
    std::string file;
    std::string name2;
};

struct DvdSubpicture {
    // A binary PGM image for a menu, a file of sub-picture units for a title.
    std::string file;
    std::string name2;
    const qorv::u8* bitmap = nullptr;  // one byte per pixel, may be null
    int width = 0;
    int height = 0;
};

struct DvdMenuButton {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Neighbours, 1-based button numbers.
    int left = 0, right = 0, up = 0, down = 0;
    qorv::u8 paint = 0;
    // Program of the menu PGC to link to, title to jump to (0 = none).
    int program = 0;
    int title = 0;
};

struct DvdTrack {
    // 2 elementary streams to multiplex, 3 a program stream to demultiplex
    // and multiplex again, 4 a finished VOB to copy.
    int type = 0;
    std::string file;
    std::string name2;
    int extra = 0;
    std::vector<DvdStream> streams;
    std::vector<DvdSubpicture> subpictures;
    // Chapter start pictures, counted from the title's first picture.
    std::vector<qorv::u32> chapters;
    std::vector<DvdMenuButton> buttons;
    // 90 kHz: positive starts the video later, negative the audio.
    int delay = 0;
};

struct DvdAuthorParams {
    // The folder that receives VIDEO_TS; the authoring and image entries
    // write it back without a trailing separator.
    std::string dvdFolder;
    // dvdcreate_multiplexFiles creates it and writes every VOB into it.
    std::string workFolder;
    std::string imageFile;
    std::string volumeLabel;
    DvdProgressFn progress = nullptr;
    // The step callback: passed on to the multiplexers and scanners; none of
    // them calls it.
    DvdStepFn step = nullptr;
    DvdLogFn log = nullptr;
    std::vector<DvdTrack> menuTracks;
    std::vector<DvdTrack> titleTracks;
    // Not read by the entry points.
    int reserved1 = 0;
    int reserved2 = 0;
    // Bitmap size of painted menu sub-pictures.
    int menuWidth = 720;
    int menuHeight = 480;
    // Nonzero: the disc starts title 1 at once and links the titles in a ring.
    int playTitleFirst = 0;
};

// Filled by dvdcreate_multiplexFiles (appended to, never cleared).
struct DvdVobList {
    std::string vmgMenuVob;
    std::vector<std::string> menuVobs;
    std::vector<std::string> titleVobs;
};
