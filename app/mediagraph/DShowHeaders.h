// The platform's DirectShow headers, made to live with the class library:
// dshow.h brings windowsx.h, whose function-like macros SubclassWindow and
// CopyRgn would rename members of CWnd and CRgn, and its strsafe.h would
// rename the C library's wide printf functions.
#pragma once

#ifndef STRSAFE_NO_DEPRECATE
#define STRSAFE_NO_DEPRECATE
#endif
#include <windows.h>
#include <dshow.h>

#undef SubclassWindow
#undef CopyRgn
