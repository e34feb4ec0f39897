// nBmpDC: an off-screen device context with a bitmap of its own, for
// flicker-free drawing: draw into it, then copy it to the screen.
//
//   nBmpDC cell;
//   cell.CreateForDC(width, height, target);
//   ... draw into cell.GetDC() ...
//   BitBlt(target, x, y, width, height, cell.GetDC(), 0, 0, SRCCOPY);
#pragma once

#include <windows.h>

class nBmpDC {
public:
    nBmpDC() = default;
    nBmpDC(const nBmpDC&) = delete;
    nBmpDC& operator=(const nBmpDC&) = delete;
    virtual ~nBmpDC();

    // A context and bitmap of the window's client size.
    bool Create(HWND window);
    // A context and bitmap of the given size, compatible with reference.
    bool CreateForDC(int width, int height, HDC reference);
    // Selects into the memory context; the first object replaced this way
    // is selected back on release.
    HGDIOBJ SelectObject(HGDIOBJ object);
    // FALSE when there is no context (or the bitmap cannot be deleted).
    BOOL Release();
    HDC GetDC() const { return m_hDC; }
    // Copies the picture at (0, 0) of target, as large as the window's
    // client area; false without a context.
    bool CopyTo(HDC target, HWND window) const;

    // Drawing over the window's client area (nBmpDCDrawing.cpp); a null
    // rectangle means the whole client rectangle.
    void GetClientRect(RECT* rect) const;
    // Rings from the outside in, each one step closer to the to colour
    // (steps 0: half the smaller side); the last ring stops one step short.
    bool GradientRect(COLORREF from, COLORREF to, const RECT* rect = nullptr, int steps = 0);
    // The rectangle in one colour (the first colour is not used).
    bool FillRect(COLORREF unused, COLORREF color, const RECT* rect = nullptr, int width = 0);
    // Copies of the bitmap across the client area, shifted by the offsets.
    bool TileBitmap(HBITMAP bitmap, int xOffset = 0, int yOffset = 0, DWORD rop = SRCCOPY);

private:
    HDC m_hDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HWND m_hWnd = nullptr;
    HGDIOBJ m_hFirstReplaced = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
};
