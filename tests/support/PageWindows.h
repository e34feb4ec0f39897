// Helpers of the property page tests: the page window inside a frame, a
// page activated in a window of the test's own with the test's page site
// (Wine's frames never pass Apply on to their pages), a window's picture
// as a 24-bit BMP file for the screenshots, a wait for a top-level window
// and a pixel probe of a window in another process.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <stdio.h>

#include <initializer_list>
#include <string>

namespace mvxtest {

struct PageSearch {
    int id;
    HWND found;
};

inline BOOL CALLBACK VisitPageCandidate(HWND w, LPARAM p)
{
    auto* s = reinterpret_cast<PageSearch*>(p);
    if (!GetDlgItem(w, s->id))
        return TRUE;
    s->found = w;
    return FALSE;
}

// The descendant of parent that holds a control with the given id (the
// page's dialog inside a property frame or a host window), or null.
inline HWND FindPageWithControl(HWND parent, int controlId)
{
    PageSearch search = {controlId, nullptr};
    EnumChildWindows(parent, VisitPageCandidate, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The page of class pageClass on one object, shown in a host window; ok
// tells whether every step worked. Everything is undone on destruction.
struct HostedPage {
    HostedPage(REFCLSID pageClass, IUnknown* object, IPropertyPageSite* site)
    {
        if (FAILED(CoCreateInstance(pageClass, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                    reinterpret_cast<void**>(&page))) ||
            FAILED(page->SetPageSite(site)) || FAILED(page->SetObjects(1, &object)))
            return;
        parent = CreateWindowA("STATIC", "page host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 420, 260, nullptr,
                               nullptr, nullptr, nullptr);
        RECT rc = {0, 0, 400, 220};
        ok = parent && page->Activate(parent, &rc, FALSE) == S_OK;
    }
    ~HostedPage()
    {
        if (page) {
            page->Deactivate();
            page->SetObjects(0, nullptr);
            page->SetPageSite(nullptr);
            page->Release();
        }
        if (parent)
            DestroyWindow(parent);
    }
    HostedPage(const HostedPage&) = delete;
    HostedPage& operator=(const HostedPage&) = delete;

    IPropertyPage* page = nullptr;
    HWND parent = nullptr;
    bool ok = false;
};

enum class ShotArea {
    Window,  // the whole window, frame and all
    Client,  // its client area only
};

// The 24-bit rows (bottom-up, each padded to four bytes) of a rectangle
// of a device context; empty for an empty rectangle.
inline std::string ReadPixels(HDC source, int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
        return std::string();
    HDC dc = CreateCompatibleDC(source);
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    BitBlt(dc, 0, 0, w, h, source, x, y, SRCCOPY);
    GdiFlush();
    const size_t size = ((size_t(w) * 3 + 3) & ~size_t(3)) * size_t(h);
    std::string pixels = bits ? std::string(static_cast<const char*>(bits), size) : std::string();
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    return pixels;
}

// A window's picture as a 24-bit BMP file, for a person to look at. It is
// drawn afresh and read from the window's own device context, so other
// windows lying on top of it on the screen do not show. True when the file
// was written and the picture is not one flat colour.
inline bool SaveWindowShot(HWND window, const std::string& path, ShotArea area = ShotArea::Window)
{
    RECT r = {};
    if (area == ShotArea::Window)
        GetWindowRect(window, &r);
    else
        GetClientRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return false;
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    HDC source = area == ShotArea::Window ? GetWindowDC(window) : GetDC(window);
    const std::string pixels = ReadPixels(source, 0, 0, w, h);
    ReleaseDC(window, source);
    const size_t size = pixels.size();
    const BYTE* p = reinterpret_cast<const BYTE*>(pixels.data());
    bool varied = false;
    for (size_t i = 3; i < size && !varied; ++i)
        varied = p[i] != p[i % 3];
    BITMAPINFOHEADER header = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    BITMAPFILEHEADER fh = {0x4d42, (DWORD)(sizeof fh + sizeof header + size), 0, 0, (DWORD)(sizeof fh + sizeof header)};
    bool written = false;
    if (FILE* f = size ? fopen(path.c_str(), "wb") : nullptr) {
        written = fwrite(&fh, sizeof fh, 1, f) == 1 && fwrite(&header, sizeof header, 1, f) == 1 &&
                  fwrite(pixels.data(), size, 1, f) == 1;
        written = fclose(f) == 0 && written;
    }
    return written && varied;
}

// The top-level window of the title once one is there; null after the
// time-out.
inline HWND WaitTopWindow(const char* title, int milliseconds = 30000)
{
    for (int waited = 0; waited < milliseconds; waited += 100) {
        if (HWND window = FindWindowA(nullptr, title))
            return window;
        Sleep(100);
    }
    return FindWindowA(nullptr, title);
}

// True when the screen point shows the window's own top-level window: no
// other window lies on top of it there.
inline bool ScreenPointIsOurs(HWND window, POINT screenPoint)
{
    HWND hit = WindowFromPoint(screenPoint);
    return hit && GetAncestor(hit, GA_ROOT) == GetAncestor(window, GA_ROOT);
}

// The colour (0xRRGGBB) a window shows at a client point, once it is one
// of the accepted ones or the time is up; the last colour seen otherwise.
// The window belongs to another process, so its pixels can only be read
// from the screen, and the suite's tests share one display: another test's
// window, often topmost as well, may cover ours at any moment. Each try
// raises our top-level window, repaints, and counts a read only when the
// point was ours before and after it, so a colour never comes from another
// window and a missing picture still fails.
inline unsigned ProbeColour(HWND window, int x, int y, std::initializer_list<unsigned> accepted,
                            DWORD timeoutMs = 10000)
{
    POINT p = {x, y};
    ClientToScreen(window, &p);
    HWND top = GetAncestor(window, GA_ROOT);
    unsigned colour = 0;
    const DWORD start = GetTickCount();
    for (;;) {
        SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // The page also paints only after a switch has returned: look until it has.
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        if (ScreenPointIsOurs(window, p)) {
            HDC screen = GetDC(nullptr);
            const COLORREF c = GetPixel(screen, p.x, p.y);
            ReleaseDC(nullptr, screen);
            if (c != CLR_INVALID && ScreenPointIsOurs(window, p)) {
                colour = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
                for (unsigned a : accepted)
                    if (colour == a)
                        return colour;
            }
        }
        if (GetTickCount() - start >= timeoutMs)
            return colour;
        Sleep(100);
    }
}

// The share (0 to 1) of a video area's pixels on the screen that are
// neither black nor the background of the area's parent, a moment after
// the whole top-level window was erased and repainted: a picture that
// lasts only until the next repaint counts for nothing. The window may be
// another process's.
inline double PictureShare(HWND video)
{
    HWND top = video ? GetAncestor(video, GA_ROOT) : nullptr;
    if (!top)
        return 0;
    SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(300);
    RECT area;
    GetWindowRect(video, &area);
    POINT outside = {1, 1};  // the parent's own background
    ClientToScreen(GetParent(video), &outside);
    const POINT centre = {(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    const int w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0 || !ScreenPointIsOurs(top, centre))
        return 0;
    HDC screen = GetDC(nullptr);
    const COLORREF background = GetPixel(screen, outside.x, outside.y);
    const std::string pixels = ReadPixels(screen, area.left, area.top, w, h);
    ReleaseDC(nullptr, screen);
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    if (pixels.size() < stride * size_t(h))
        return 0;
    size_t picture = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const BYTE* p = reinterpret_cast<const BYTE*>(pixels.data()) + stride * y + x * 3;
            if (RGB(p[2], p[1], p[0]) != background && (p[0] > 16 || p[1] > 16 || p[2] > 16))
                ++picture;
        }
    return static_cast<double>(picture) / (double(w) * h);
}

}  // namespace mvxtest
