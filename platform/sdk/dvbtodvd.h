// The calling contract of dvbtodvd.dll: one function, exported by ordinal 5
// without a name and imported through the library's import library, so the
// program does not start without the DLL. Both sides see it through this
// header alone; its calling convention is the caller-cleans C one.
//
//   int verdict = DvbToDvdFile(path, DVB_MODE_CHECK);   // DVB_CHECK_*
//   if (verdict == DVB_CHECK_PATCHABLE && userAgrees)
//       DvbToDvdFile(path, DVB_MODE_PATCH);
#pragma once

#define DVB_TO_DVD_DLL_NAME "dvbtodvd.dll"
#define DVB_TO_DVD_ORDINAL 5

// Modes.
#define DVB_MODE_CHECK 0  // read the packs and sequence headers of the file's start
#define DVB_MODE_PATCH 3  // rewrite the faulty header fields in place

// Results of DVB_MODE_CHECK.
#define DVB_CHECK_READY 0      // a DVD-ready MPEG-2 program stream
#define DVB_CHECK_PATCHABLE 1  // its only faults are header fields DVB_MODE_PATCH rewrites
#define DVB_CHECK_UNFIT 2      // anything else, an unreadable file too

// Results of DVB_MODE_PATCH.
#define DVB_PATCH_DONE 0        // every faulty field rewritten (or none was faulty)
#define DVB_PATCH_REFUSED 1     // the file is not one DVB_MODE_CHECK calls patchable; untouched
#define DVB_PATCH_IO_ERROR (-1) // the file could not be opened for writing or a write failed
#define DVB_BAD_MODE (-2)

#ifdef DVB_TO_DVD_BUILDING
#define DVB_TO_DVD_API __declspec(dllexport)
#else
#define DVB_TO_DVD_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

DVB_TO_DVD_API int __cdecl DvbToDvdFile(const char* path, int mode);

#ifdef __cplusplus
}
#endif
