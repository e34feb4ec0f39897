// The one options block of the process (every encoder filter of a process
// shares it) and the setters the filter's option interfaces forward to.
#pragma once

#include <windows.h>

#include "M2vOptions.h"

// The trailer callback: fills one picture's Y, U and V planes; 0 when it
// has no more pictures.
typedef int(__stdcall* M2vTrailerCallback)(uint16_t* y, uint16_t* u, uint16_t* v);

// The process-wide block.
m2vOptions* M2vProcessOptions();

// The older setter: stores the thirteen values into the process block, in
// this order, and checks it as M2vSetOptions2 does.
HRESULT M2vSetOptions(int codec, int profile, int bitrate, int N, int M, int speed, int motionEstimation, int frameRate,
                      int interlaced, int width, int height, int resize, int ntsc);
// Copies the caller's block (176 bytes when its version is below 2, else
// 208) into the process block and repairs it: the m2vCheckOptions result,
// or E_POINTER for a null block (the process block is then left as it is).
HRESULT M2vSetOptions2(const m2vOptions* options);

// Trailer pictures served before the first received picture.
HRESULT M2vSetTrailer(int frames, M2vTrailerCallback callback);
int M2vTrailerCount();
M2vTrailerCallback M2vTrailerSource();
// One trailer picture served: the count goes down by one.
void M2vTrailerTaken();
