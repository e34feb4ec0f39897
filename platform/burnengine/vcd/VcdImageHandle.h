/* One image job of the VCD image library: what the caller set through the
 * exports, kept until Create writes the image. */
#ifndef VCD_IMAGE_HANDLE_H
#define VCD_IMAGE_HANDLE_H

#include <windows.h>

typedef int(WINAPI* VcdLogFn)(int type, const char* text);
typedef int(WINAPI* VcdProgressFn)(int done, int total);

enum { VCD_MAX_TRACKS = 99 };

/* Types of the caller's log: 1 and 2 information, 3 error, 4 and 5 fatal. */
enum { VCD_MSG_DEBUG = 1, VCD_MSG_INFO = 2, VCD_MSG_ERROR = 3, VCD_MSG_FATAL = 4, VCD_MSG_ASSERT = 5 };

typedef struct VcdImageJob {
    char* tracks[VCD_MAX_TRACKS];
    int trackCount;
    char* cueFile;
    char* binFile;
    char* volumeName;
    char* menuFile;
    int type; /* 1 VCD 2.0, 2 SVCD */
    int cdSize; /* 0 74 min, 1 80 min, 2 90 min */
    int enableMenu;
    VcdLogFn log;
} VcdImageJob;

/* Writes the job's cue and bin files; 0 on success. Failures go to the
 * caller's log, the last of them as a fatal message. */
int VcdImageWrite(VcdImageJob* job, VcdProgressFn progress);

/* A message to the caller's log (or nowhere without one). */
void VcdImageLog(VcdImageJob* job, int type, const char* format, ...);

#endif
