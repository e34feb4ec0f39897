// The calling contract of realvidenc.dll, the RealVideo converter: three
// exports bound by name, each taking the parameter block below and
// returning a result code; all use the caller-cleans C calling convention,
// as does the block's progress callback.
//
//   RealVideoJob job = {};              // see the field notes for values
//   RvqConvertFn convert = (RvqConvertFn)GetProcAddress(dll, RVQ_EXPORT_CONVERT);
//   int result = convert(&job);         // RVQ_*
//
// The block is the DLL's interface, so its 32-bit layout binds; the static
// checks at the end hold every offset.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define REAL_VIDEO_DLL_NAME "realvidenc.dll"
#define RVQ_EXPORT_CONVERT "rvqConvert"
#define RVQ_EXPORT_STOP "rvqStop"
#define RVQ_EXPORT_CREATE_DIALOG "rvqCreateDialog"

// The plug-in the installation search looks for under the folder that the
// converter's registration records.
#define REAL_VIDEO_PLUGIN_FILE "plugins\\rmwrtr.dll"

#define RVQ_LOG_FILE_CHARS 255
#define RVQ_TEXT_CHARS 25
#define RVQ_PATH_CHARS 260

// The converter's settings (offset 580 points at them): the picture
// quality from 1 (smallest) to 5 (best) and the distance between key
// frames in seconds. The program's defaults are 3 and 10.
struct RealVideoSettings {
    int32_t quality;
    int32_t keyFrameSeconds;
};

// Percent done, 1 to 100; a non-zero return asks the converter to stop.
typedef int32_t(__cdecl* RealVideoProgressFn)(int32_t percent);

struct RealVideoJob {
    RealVideoProgressFn progress;           // +0
    int32_t writeLogs;                      // +4: non-zero: write the two log files
    int32_t withAudio;                      // +8: non-zero: AC-3 audio when the source has sound
    int32_t replaceOutput;                  // +12: non-zero: an existing output file is replaced
    char logFile[RVQ_LOG_FILE_CHARS];       // +16: the conversion's log (full path; empty: none)
    char errorLogFile[RVQ_LOG_FILE_CHARS];  // +271: errors only (full path; empty: none)
    char videoBitRate[RVQ_TEXT_CHARS];      // +526: kbit/s as text; "null": from the quality
    char audioBitRate[RVQ_TEXT_CHARS];      // +551: kbit/s as text; "null": 192
    int32_t keepPictureSize;                // +576: non-zero: the source's size; else 352 wide
    RealVideoSettings* settings;            // +580: null: quality 3, key frames every 10 s
    char* producerFolder;                   // +584: not read by this converter
    char* sourcePath;                       // +588
    char* outputPath;                       // +592
};

// Result codes of the three exports.
#define RVQ_OK 0
#define RVQ_BAD_BLOCK 1     // null block, missing paths or a setting out of range
#define RVQ_SOURCE_ERROR 2  // the source is missing, damaged or holds no video
#define RVQ_OUTPUT_ERROR                                                                                               \
    3                           // the output could not be written (exists without replaceOutput too);
                                // the calling thread's last error says why
#define RVQ_ENCODE_ERROR 4      // the encoders refused the source's format
#define RVQ_STOPPED 5           // the callback or rvqStop asked to stop; no output is left
#define RVQ_DIALOG_CANCELLED 6  // rvqCreateDialog: the user cancelled
#define RVQ_BUSY 7              // another conversion of this process is running

typedef int32_t(__cdecl* RvqConvertFn)(RealVideoJob* job);
typedef int32_t(__cdecl* RvqStopFn)(RealVideoJob* job);
typedef int32_t(__cdecl* RvqCreateDialogFn)(RealVideoJob* job);

#if defined(__cplusplus) && defined(_WIN32) && !defined(_WIN64)
static_assert(offsetof(RealVideoJob, progress) == 0, "RealVideoJob layout");
static_assert(offsetof(RealVideoJob, writeLogs) == 4, "RealVideoJob layout");
static_assert(offsetof(RealVideoJob, withAudio) == 8, "RealVideoJob layout");
static_assert(offsetof(RealVideoJob, replaceOutput) == 12, "RealVideoJob layout");
static_assert(offsetof(RealVideoJob, logFile) == 16, "RealVideoJob layout");
static_assert(offsetof(RealVideoJob, errorLogFile) == 271, "RealVideoJob layout");
static_assert(offsetof(RealVideoJob, videoBitRate) == 526, "RealVideoJob layout");
static_assert(offsetof(RealVideoJob, audioBitRate) == 551, "RealVideoJob layout");
static_assert(offsetof(RealVideoJob, keepPictureSize) == 576, "RealVideoJob layout");
static_assert(offsetof(RealVideoJob, settings) == 580, "RealVideoJob layout");
static_assert(offsetof(RealVideoJob, producerFolder) == 584, "RealVideoJob layout");
static_assert(offsetof(RealVideoJob, sourcePath) == 588, "RealVideoJob layout");
static_assert(offsetof(RealVideoJob, outputPath) == 592, "RealVideoJob layout");
static_assert(sizeof(RealVideoJob) == 596, "RealVideoJob layout");
#endif
