/*
 * Draws fills, gradients and tiles into the memory DC of an nBmpDC. Without an explicit rectangle
 * the area is the client area of the window given to Create; after CreateForDC there is no window
 * to measure.
 */
#include "nBmpDC.h"

#include "nRect.h"

#include <algorithm>

namespace {

void Fill(HDC dc, const RECT& rect, COLORREF color)
{
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
}

// The first copy's position for a tile offset: 0 for no offset, else the
// offset brought into the tile, a positive one a whole tile further left.
int FirstCopy(int offset, int size)
{
    if (offset == 0 || size <= 0)
        return 0;
    // The result is never positive, so the left or top edge is always covered: for a 100-pixel
    // tile, 30 gives -70 and -30 stays -30.
    return offset % size - (offset > 0 ? size : 0);
}

}  // namespace

void nBmpDC::GetClientRect(RECT* rect) const
{
    if (!rect)
        return;
    nRect client;
    if (m_hWnd)
        client.Set(m_hWnd, 0);
    *rect = client;
}

bool nBmpDC::GradientRect(COLORREF from, COLORREF to, const RECT* rect, int steps)
{
    RECT ring;
    if (rect)
        ring = *rect;
    else
        GetClientRect(&ring);
    if (steps == 0)
        steps = std::min(ring.right - ring.left, ring.bottom - ring.top) / 2;
    // Each pass fills the whole remaining rectangle, and the next covers all but a one-pixel frame
    // of it. With 4 steps from 0 to 200 a channel takes 0, 50, 100 and 150.
    for (int i = 0; i < steps; ++i) {
        double t = static_cast<double>(i) / steps;
        auto channel = [t](int a, int b) { return static_cast<int>(a + (b - a) * t); };
        Fill(m_hDC, ring,
             RGB(channel(GetRValue(from), GetRValue(to)), channel(GetGValue(from), GetGValue(to)),
                 channel(GetBValue(from), GetBValue(to))));
        ::InflateRect(&ring, -1, -1);
    }
    return true;
}

bool nBmpDC::FillRect(COLORREF, COLORREF color, const RECT* rect, int width)
{
    RECT area;
    if (rect)
        area = *rect;
    else
        GetClientRect(&area);
    Fill(m_hDC, area, color);
    if (width == 0)
        width = std::min(area.right - area.left, area.bottom - area.top) / 2;
    ::InflateRect(&area, -width, -width);
    Fill(m_hDC, area, color);
    return true;
}

bool nBmpDC::TileBitmap(HBITMAP bitmap, int xOffset, int yOffset, DWORD rop)
{
    BITMAP info = {};
    // Nothing to tile counts as success. The size test also keeps the loops below moving, as they
    // advance by the bitmap's width and height.
    if (!bitmap || !::GetObjectA(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0)
        return true;
    HDC screen = ::GetDC(nullptr);
    HDC source = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    // GDI allows a bitmap in only one DC at a time, so the caller's must not be selected elsewhere
    // during this call.
    HGDIOBJ previous = ::SelectObject(source, bitmap);
    RECT area;
    GetClientRect(&area);
    int startX = FirstCopy(xOffset, info.bmWidth), startY = FirstCopy(yOffset, info.bmHeight);
    if (startX <= area.right)
        for (int y = startY; y < area.bottom; y += info.bmHeight)
            for (int x = startX; x < area.right; x += info.bmWidth)
                ::BitBlt(m_hDC, x, y, info.bmWidth, info.bmHeight, source, 0, 0, rop);
    ::SelectObject(source, previous);
    ::DeleteDC(source);
    return true;
}
