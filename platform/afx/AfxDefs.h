// Basic definitions shared by every class of the layer: the Win32 headers,
// the printf-format check, POSITION and the assertion macros.
#pragma once

#include <windows.h>

#include "DebugTrace.h"  // ASSERT and EXECUTE_ASSERT live with the trace

// Formats follow the platform's C run-time (msvcrt), as in the trace.
#if defined(__GNUC__)
#define AFX_PRINTF(f, a) __attribute__((format(ms_printf, f, a)))
#else
#define AFX_PRINTF(f, a)
#endif

// Iteration position of the list classes (opaque).
struct __POSITION {};
typedef __POSITION* POSITION;

#ifndef VERIFY
#ifdef NDEBUG
#define VERIFY(f) ((void)(f))
#else
#define VERIFY(f) ASSERT(f)
#endif
#endif

#ifndef ASSERT_VALID
#define ASSERT_VALID(p) ((void)0)
#endif

#ifndef AFX_INLINE
#define AFX_INLINE inline
#endif
