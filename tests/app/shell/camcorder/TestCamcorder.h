// The test camcorder and webcam: capture filters in the video input
// category, since no real device can be had here. The camcorder plays a
// PAL DV file as interleaved 'dvsd' on a capture and a preview pin, at the
// pace of the stream, and answers the device, transport and time-code
// interfaces from a script the test sets; the webcam offers RGB only.
#pragma once

#include <windows.h>

struct TestCamcorderScript {
    long deviceType;           // what IAMExtDevice answers for 4103
    HRESULT capabilityResult;  // its result
    DWORD timecodeFrames;      // hours, minutes, seconds, frames (a byte each)
    long modes[64];            // every put_Mode, in order
    int modeCount;
    char dvFile[MAX_PATH];     // the frames the camcorder plays
    int framesDelivered;       // by the capture pin
};

enum { TestDeviceCamcorder = 1, TestDeviceWebcam = 2 };

extern "C" {
// The script the camcorder follows, one shared by every process that has
// the camcorder loaded (a started program's graph too).
__declspec(dllexport) TestCamcorderScript* TestCamcorder_Script();
// Registers the devices of the mask in the video input category (and
// removes the others); 0 removes both. S_OK or the failure.
__declspec(dllexport) HRESULT TestCamcorder_Register(int devices);
}
