// nRect: a CRect filled from a window in one of its coordinate systems.
//
//   nRect r;
//   r.Set(hwnd, 0);   // client rectangle at (0, 0)
//
// Modes: 0 client rectangle; 1 window rectangle in the parent's client
// coordinates (screen coordinates without a parent); 2 window rectangle on
// the screen; 4 the client area relative to the window's own top-left
// corner; 5 client rectangle on the screen; 6 the window's size at (0, 0).
// Mode 3 and modes above 6 leave the rectangle as it was.
#pragma once

#include <windows.h>

#include "AfxGeometry.h"

class nRect : public CRect {
public:
    nRect() = default;
    nRect(const RECT& r) : CRect(r) {}  // NOLINT: rectangles convert
    nRect(int l, int t, int r, int b) : CRect(l, t, r, b) {}
    // The window's rectangle in one of the modes of Set; empty for a mode
    // that Set leaves alone.
    nRect(HWND window, int mode) : CRect(0, 0, 0, 0) { Set(window, mode); }

    nRect& Set(HWND window, int mode);
};
