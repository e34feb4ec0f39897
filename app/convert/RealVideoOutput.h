// RealVideo output: the outside converter realvidenc.dll, bound by name,
// converts one source on a worker thread. Before the first conversion of a
// program run (and whenever the RealVideo settings open) the converter is
// bound and the installation searched; one conversion runs at a time, since
// the parameter block, the bound entries and the cancel event are
// process-wide.
//
//   if (RealVideoConvert() == 0) ...            // 0 ready, 1 no usable DLL, 3 no installation
//   profile.Convert(&request);                  // format 512: StartRealVideo
#pragma once

#include <windows.h>

#include <cstdint>

#include <realvidenc.h>

// The installation's folder buffer is this long.
const int kRealProducerFolderChars = 250;

extern bool g_RealProducerFound;

// Binds the DLL, fills the parameter block and searches the installation.
int RealVideoConvert();
// The installation search over the three keys, each under userRoot first
// and machineRoot second: 0 with folder filled when a key's folder holds
// the plug-in, 3 when none does.
int FindRealProducer(HKEY userRoot, HKEY machineRoot, char (&folder)[kRealProducerFolderChars]);
// The process-wide block (bound or not) and the bound "rvqCreateDialog".
RealVideoJob& GetRealVideoJob();
RvqCreateDialogFn GetRealVideoDialog();

// The worker and the converter's progress callback.
DWORD WINAPI RealVideoThread(LPVOID jobRecord);
int32_t __cdecl RealVideoProgress(int32_t percent);
