// The encoder filter's streaming settings, read from its settings key at
// every construction, the host it runs in, and its working picture planes.
#pragma once

#include <windows.h>
#include <stdint.h>

struct m2vOptions;

struct M2vStreamSettings {
    int allocBuffers;    // "AllocBuffers": input allocator buffers, 1..256
    int outBuffers;      // "OutBuffers": output buffers, 1..256
    int previewBuffers;  // "PreviewBuffers": preview buffers, 1..256
    int preview;         // "Preview": 1 copies pictures to the preview pin
    int timeCorrection;  // "TimeCorrection": frame numbers from the first time
    int bufferMode;      // "BufferMode": engine buffer interface and output stamping
    int printTimes;      // "PrintTimes"
};

// The settings in force (defaults until M2vLoadOptions).
M2vStreamSettings& M2vSettings();
// The key they come from, under HKEY_CURRENT_USER.
const char* M2vSettingsKeyName();

// Picks the settings key and defaults by the host program's file name.
void M2vDetectHost();
// Defaults, then the settings key: streaming settings and the options
// block. A missing key is created with the three buffer counts.
void M2vLoadOptions(m2vOptions* options);

// Two sets of three 16-bit planes, 32-byte aligned: the picture before
// resizing (at the input size) and before prefiltering (at the output
// size), each with room for 4:2:2 chroma.
struct M2vPlaneSet {
    uint16_t* plane[3];
};
// Sizes both sets for this input and output; false for sizes above
// 4096 or when out of memory.
bool M2vAllocPlanes(int inWidth, int inHeight, int outWidth, int outHeight);
void M2vFreePlanes();
M2vPlaneSet& M2vResizePlanes();
M2vPlaneSet& M2vPrefilterPlanes();

// Every message box of the module: tests replace it so that no headless
// host blocks. The handler gets what MessageBoxA would and answers as it.
typedef int (*M2vMessageBoxHandler)(const char* text, const char* caption, UINT type);
int M2vMessageBox(const char* text, const char* caption, UINT type);
extern "C" void __stdcall mp2vencode_SetMessageBoxHandler(M2vMessageBoxHandler handler);
