// The calling contract of the burn library vexaBurn.dll. The program loads
// it by file name (LoadBurnEngineDll) and binds every export by name with
// GetProcAddress, so each export has a pointer type here and no import
// library exists. Every export uses the standard (callee-cleans) calling
// convention; the options record's log callback is the one caller-cleans
// function.
//
//   HMODULE dll = LoadBurnEngineDll();
//   BurnGetInformationsFn info = dll ? (BurnGetInformationsFn)GetProcAddress(dll, BURN_EXPORT_GET_INFORMATIONS) : 0;
//   BurnDeviceList* list = 0;
//   if (info) info(&list);   // list->devices[0 .. list->count - 1]
//
// The layouts below are those of 32-bit Windows, word by word: the static
// checks at the end hold them there.
#pragma once

#include <stdint.h>

#define BURN_ENGINE_DLL_NAME "vexaBurn.dll"

#define BURN_EXPORT_INIT_OPTIONS "InitOptions"
#define BURN_EXPORT_SET_USE_INTERNAL "SetUseInternal"
#define BURN_EXPORT_GET_INFORMATIONS "GetInformations"
#define BURN_EXPORT_SET_LOG "SetLog"
#define BURN_EXPORT_SHOW "Show"
#define BURN_EXPORT_GET_VERSION "GetVersion"

// GetVersion's two buffers: at most this many characters, then the zero.
#define BURN_VERSION_TEXT_MAX 195

// One device of the engine. The engine owns it.
struct BurnDevice {
    const char* name;        // +0
    int32_t reserved;        // +4, not read by the program
    int32_t WriteCDR;        // +8; non-zero: the device writes that medium
    int32_t WriteCDRW;       // +12
    int32_t WriteDVDR;       // +16
    int32_t WriteDVDRAM;     // +20
    int32_t WriteDVDPLUSR;   // +24
    int32_t WriteDVDPLUSRW;  // +28
};

// What GetInformations hands out. The engine owns it and the program never
// frees it; a later call may hand out another list.
struct BurnDeviceList {
    BurnDevice** devices;  // +0: count pointers
    int32_t count;         // +4
};

// The capability flags in the order the program reports them, by name.
struct BurnCapability {
    const char* name;
    int32_t BurnDevice::*flag;
};
static const BurnCapability kBurnCapabilities[6] = {
    {"WriteCDR", &BurnDevice::WriteCDR},           {"WriteCDRW", &BurnDevice::WriteCDRW},
    {"WriteDVDR", &BurnDevice::WriteDVDR},         {"WriteDVDRAM", &BurnDevice::WriteDVDRAM},
    {"WriteDVDPLUSR", &BurnDevice::WriteDVDPLUSR}, {"WriteDVDPLUSRW", &BurnDevice::WriteDVDPLUSRW},
};

// What the record's mode asks Show to burn.
enum BurnMode {
    BURN_MODE_ISO_IMAGE = 0,  // path: the ISO image
    BURN_MODE_FILE_LIST = 1,  // files: a data disc of these files
    BURN_MODE_CUE_SHEET = 2,  // path: the cue sheet beside its bin file
};

// Called by the engine while it burns: reads no argument and answers 0.
typedef int(__cdecl* BurnLogCallback)(void);

// The options record: InitOptions hands out the engine's own, the program
// fills it and passes it to Show.
struct BurnOptions {
    int32_t mode;               // +0: BurnMode
    const char* path;           // +4: image or cue file
    const char* const* files;   // +8: null-terminated paths (file list) or 0
    int32_t zero;               // +12: 0
    const char* device;         // +16: device name, or 0 for the engine's choice
    int32_t engine20;           // +20: as the engine set it
    int32_t engine24;           // +24: as the engine set it
    const char* volumeName;     // +28: the disc's name (file list)
    BurnLogCallback log;        // +32
};

// The exports. Results the program does not read are still int, so that a
// replacement can report without changing a signature.
typedef int(__stdcall* BurnInitOptionsFn)(BurnOptions** options);
// 1: the engine's internal ASPI layer, 0: the system's.
typedef int(__stdcall* BurnSetUseInternalFn)(int useInternal);
typedef int(__stdcall* BurnGetInformationsFn)(BurnDeviceList** list);
// enable 1 and the log file's path.
typedef int(__stdcall* BurnSetLogFn)(int enable, const char* path);
// Burns as the record says; 0 on success.
typedef int(__stdcall* BurnShowFn)(BurnOptions* options);
// The engine's two version texts, each into a buffer of at least
// BURN_VERSION_TEXT_MAX + 1 characters; the result is not read.
typedef int(__stdcall* BurnGetVersionFn)(char* engineText, char* libraryText);

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(BurnDevice) == 32, "device record: name, one word, six flags");
static_assert(sizeof(BurnDeviceList) == 8, "device list: array at +0, count at +4");
static_assert(sizeof(BurnOptions) == 36, "options record: nine words");
#endif
