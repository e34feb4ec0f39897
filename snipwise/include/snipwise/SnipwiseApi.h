// Export decoration of the cut library's classes, probes and tables.
//
// SNIPWISE_BUILD     the library's own sources (snipwise_core, the DLL):
//                    everything marked SNIPWISE_API is exported when the
//                    objects are linked into Snipwise.dll.
// SNIPWISE_IMPORT    callers that link Snipwise.dll by import.
// neither            callers that link the static core directly (tests).
#ifndef SNIPWISE_SNIPWISEAPI_H
#define SNIPWISE_SNIPWISEAPI_H

// Positions and sizes are __int64, as the Win32 compilers spell it.
#include <windows.h>

#if defined(SNIPWISE_BUILD)
#define SNIPWISE_API __declspec(dllexport)
#elif defined(SNIPWISE_IMPORT)
#define SNIPWISE_API __declspec(dllimport)
#else
#define SNIPWISE_API
#endif

#endif
