// The platform's DirectShow headers, made to live with the class library:
// dshow.h brings windowsx.h, whose function-like macros SubclassWindow and
// CopyRgn would rename members of CWnd and CRgn.
#pragma once

#include <windows.h>
#include <dshow.h>

#undef SubclassWindow
#undef CopyRgn
