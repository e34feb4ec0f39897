// The settings of a capture-and-encode front end, kept as registry values
// under the module's settings key. Constructing (or init) makes the
// object's subkey the process-wide one (see TvStandardCheck.h).
#pragma once

#include "SmpteTimecode.h"

class vexaPumpOptions {
public:
    static const int kNameSize = 200;
    static const int kPathSize = 256;

    explicit vexaPumpOptions(const char* name = "", const char* subkey = "vexaPEG");
    // Resets the object as the constructor does, with the given mode; 0.
    int init(const char* name, const char* subkey, int mode);
    // Reads the settings; 0.
    int loadOptions();
    // Writes the settings to the current user's registry (the second group
    // only when mode is 2 or more); 0.
    int saveOptions();
    // Copies every field; defined out of line so the module can export it.
    vexaPumpOptions& operator=(const vexaPumpOptions& other);

    int mode;  // 2 or more: saveOptions stores the second group too
    int InputDevice;
    int TVMode;  // 0 PAL, 1 NTSC
    int Profile;
    int Bitrate;
    int bitrateIndex;
    int Frames;
    int N;
    int M;
    int Width;
    int Height;
    int CodedHeight;
    int FrameRate;  // frames per 1000 s
    int CodingSpeed;
    int MotionSpeed;
    int Interlaced;
    int SearchRange;
    int MMX_Mode;
    int OutputPreview;
    int InputPreview;
    int PreviewX;
    int PreviewY;
    int PreviewWidth;
    int PreviewHeight;
    int writeFile;
    int Audio;
    int Multiplex;
    int TimeCode;
    int VITC_Line;
    int VITC_Pos;
    float VITC_Stride;
    SmpteTimecode StartTimecode;
    int burninTimecode;
    char OutputEE[kPathSize];
    int d10_h_phase;
    int d10_v_phase;
    char InputPath[kPathSize];
    char OutputPath[kPathSize];
    char InputAudio[kPathSize];
    char OutputAudio[kPathSize];
    char name[kNameSize];
    char subkey[kNameSize];
    int logging;
    int guilogging;

private:
    void Reset(const char* name, const char* subkey, int mode);
};
