// The calls of the burning SDK NeroAPI.dll that the burn dialog and the
// options dialog make, on records of this suite's own layout. The DLL is
// found through the registry value its registration writes and bound
// export by export (the glue, platform/neroapi/NeroGlue.h). Exports and
// callbacks use the C calling convention.
#pragma once

#include <stdint.h>

#define NEROAPI_DLL_NAME "NeroAPI.dll"
// Written by the DLL's registration under HKEY_LOCAL_MACHINE: the DLL's
// full path.
#define NEROAPI_REGISTRY_KEY "SOFTWARE\\Tervalis\\NeroAPI"
#define NEROAPI_REGISTRY_VALUE "NeroAPI"

#define NERO_CALL __cdecl

// NeroInit's results.
enum NeroInitResult {
    NEROAPI_INIT_OK = 0,
    NEROAPI_INIT_INVALID_ARGS = 1,
    NEROAPI_INIT_UNSPECIFIED_ERROR = 2,
    NEROAPI_INIT_INVALID_SERIAL_NUM = 3,
    NEROAPI_INIT_DEMOVERSION_EXPIRED = 4,
    NEROAPI_INIT_ALREADY_INITIALISED = 5,
    NEROAPI_INIT_CANNOT_LOCK = 6,
};

// NeroBurn's results.
enum NeroBurnResult {
    NEROAPI_BURN_OK = 0,
    NEROAPI_BURN_UNKNOWN_CD_FORMAT = 1,
    NEROAPI_BURN_INVALID_DRIVE = 2,
    NEROAPI_BURN_FAILED = 3,
    NEROAPI_BURN_FUNCTION_NOT_ALLOWED = 4,
    NEROAPI_BURN_DRIVE_NOT_ALLOWED = 5,
    NEROAPI_BURN_USER_ABORT = 6,
    NEROAPI_BURN_BAD_MESSAGE_FILE = 7,
};

// Media types of NeroGetAvailableDrivesEx, a bit each; 0 asks for every drive.
#define NERO_MEDIA_CD 1u
#define NERO_MEDIA_DVD 2u

// NeroBurn's formats.
#define NERO_BURN_FORMAT_IMAGE 2

// The user-dialog requests NeroBurn may make; the answers are the caller's.
enum NeroUserDialogRequest {
    NERO_DLG_AUX_CONFIRM = 2,
    NERO_DLG_DISC_NOT_EMPTY = 6,
    NERO_DLG_INSERT_DISC = 7,
    NERO_DLG_WAIT_CD_REMINDER = 10,
    NERO_DLG_WAIT_CD_DONE = 11,
    NERO_DLG_RESTART = 12,
    NERO_DLG_OVERBURN = 13,
    NERO_DLG_COPY_QUALITY_LOSS = 14,
    NERO_DLG_WAITCD = 15,               // data: the wait type, a number
    NERO_DLG_FILESEL_IMAGE = 20,        // data: a buffer of NERO_FILESEL_BUFFER chars
};
// The answer of request 20 when a file was chosen, and when not.
#define NERO_DLG_ANSWER_OK 1
#define NERO_DLG_ANSWER_CANCEL 21
// The size of request 20's buffer, its zero included.
#define NERO_FILESEL_BUFFER 260

typedef int(NERO_CALL* NeroIdleCallback)(void* userData);  // non-zero: abort
typedef int(NERO_CALL* NeroUserDialogCallback)(void* userData, int request, void* data);

struct NeroSettings {
    const char* neroFilesPath;
    const char* vendor;
    const char* software;
    const char* languageFile;
    NeroIdleCallback idle;
    void* idleUserData;
    NeroUserDialogCallback userDialog;
    void* userDialogUserData;
    int32_t enableOverburn;
    uint32_t overburnSize;
};

typedef int(NERO_CALL* NeroProgressCallback)(void* userData, uint32_t percent);  // non-zero: abort
typedef int(NERO_CALL* NeroAbortedCallback)(void* userData);                     // non-zero: abort
typedef void(NERO_CALL* NeroAddLogLineCallback)(void* userData, int textType, const char* text);
typedef void(NERO_CALL* NeroSetPhaseCallback)(void* userData, const char* text);
typedef void(NERO_CALL* NeroDisableAbortCallback)(void* userData, int disable);
typedef void(NERO_CALL* NeroSetMajorPhaseCallback)(void* userData, int phase, void* reserved);
typedef int(NERO_CALL* NeroSubTaskProgressCallback)(void* userData, int task, uint32_t percent);

// NeroBurn's major phases, in the order a burn passes them.
enum NeroMajorPhase {
    NERO_PHASE_START = 1,
    NERO_PHASE_WRITE = 2,
    NERO_PHASE_DONE = 3,
};
// Log-line text types.
enum NeroTextType {
    NERO_TEXT_INFO = 0,
    NERO_TEXT_ERROR = 2,
};

struct NeroProgress {
    NeroProgressCallback progress;
    NeroAbortedCallback aborted;
    NeroAddLogLineCallback addLogLine;
    NeroSetPhaseCallback setPhase;
    void* userData;
    NeroDisableAbortCallback disableAbort;
    NeroSetMajorPhaseCallback setMajorPhase;
    NeroSubTaskProgressCallback subTaskProgress;
};

#define NERO_DRIVE_NAME_MAX 64
struct NeroDriveInfo {
    char name[NERO_DRIVE_NAME_MAX];
    int32_t index;        // the drive's number in the list
    uint32_t mediaTypes;  // NERO_MEDIA_* bits it writes
    uint32_t capacityKB;  // of the blank medium in it; 0 for an image drive
};

// Handed out by NeroGetAvailableDrivesEx; released with NeroFreeMem.
struct NeroDriveList {
    uint32_t count;
    NeroDriveInfo drives[1];  // count entries
};

#define NERO_IMAGE_NAME_FIELD 252
struct NeroImageBurn {
    char fileName[NERO_IMAGE_NAME_FIELD];  // zero-terminated
    const char* longFileName;              // the full path, or 0
    int32_t version;                       // 1
};

typedef void* NeroDeviceHandle;

typedef int(NERO_CALL* NeroGetAPIVersionExFn)(uint16_t* major, uint16_t* minor, uint16_t* release, uint16_t* build,
                                              void* reserved);
typedef int(NERO_CALL* NeroInitFn)(const NeroSettings* settings, const char* reserved);
typedef NeroDriveList*(NERO_CALL* NeroGetAvailableDrivesExFn)(uint32_t mediaTypes, void* reserved);
typedef NeroDeviceHandle(NERO_CALL* NeroOpenDeviceFn)(const NeroDriveInfo* drive);
typedef void(NERO_CALL* NeroCloseDeviceFn)(NeroDeviceHandle device);
typedef int(NERO_CALL* NeroBurnFn)(NeroDeviceHandle device, int format, const void* record, uint32_t flags,
                                   uint32_t speed, NeroProgress* progress);
typedef char*(NERO_CALL* NeroGetErrorLogFn)(void);
typedef char*(NERO_CALL* NeroGetLocalizedWaitCDTextsFn)(int waitType);
typedef void(NERO_CALL* NeroFreeMemFn)(void* memory);
typedef void(NERO_CALL* NeroClearErrorsFn)(void);
typedef int(NERO_CALL* NeroDoneFn)(void);

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(NeroSettings) == 40, "settings record: ten words");
static_assert(sizeof(NeroProgress) == 32, "progress record: eight words");
static_assert(sizeof(NeroDriveInfo) == 76, "drive: name, three words");
static_assert(sizeof(NeroImageBurn) == 260, "image record: name field, two words");
#endif
