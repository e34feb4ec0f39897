// The virtual recorder: the burner every stand-in of this suite burns on.
// Its devices, with the media they write and the size of the blank medium
// in them, and the folder that receives the "disc" come from the stand-ins'
// registry key (StandinRegistry.h). A burn copies the image (an ISO image,
// or a cue sheet with the files it names) into that folder under the
// files' own names; a refused or failed burn leaves none of its files
// there.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

enum RecorderResult {
    RECORDER_OK = 0,
    RECORDER_NO_IMAGE = 1,        // the image or cue sheet cannot be read
    RECORDER_NO_BIN = 2,          // a file the cue sheet names is missing
    RECORDER_TOO_LARGE = 3,       // more than the device's medium holds
    RECORDER_WRITE_ERROR = 4,     // the write failed (or was scripted to)
    RECORDER_NO_DEVICE = 5,       // no such device, or it writes no medium
    RECORDER_NO_DISC_FOLDER = 6,  // the key names no disc folder
    RECORDER_ABORTED = 7,         // the progress callback asked to stop
};

enum RecorderImageKind {
    RECORDER_ISO_IMAGE,
    RECORDER_CUE_SHEET,
};

struct RecorderDrive {
    std::string name;
    int flags[6];  // in the order of kBurnCapabilities
    uint64_t mediumBytes;
    bool WritesCD() const { return flags[0] || flags[1]; }
    bool WritesDVD() const { return flags[2] || flags[3] || flags[4] || flags[5]; }
};

// A blank medium's size when the key names none.
const uint64_t kRecorderDvdBytes = 2295104ull * 2048;
const uint64_t kRecorderCdBytes = 359846ull * 2048;

std::vector<RecorderDrive> RecorderDrives();

// Called before the first byte and as the burn goes on, percent 0..100;
// answers false to stop the burn.
typedef bool (*RecorderProgressFn)(void* context, int percent);

// Burns the image on the device of that name (null or empty: the first
// device that writes any medium). Returns a RecorderResult.
int RecorderBurn(const char* device, RecorderImageKind kind, const char* imagePath,
                 RecorderProgressFn progress = 0, void* context = 0);

// The kind a path asks for by its ending: ".cue" in any case is a cue sheet.
RecorderImageKind RecorderKindOf(const char* imagePath);

const char* RecorderResultText(int result);
