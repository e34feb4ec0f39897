// Helpers of the property page tests: the page window inside a frame, a
// page activated in a window of the test's own with the test's page site
// (Wine's frames never pass Apply on to their pages), and a window's
// picture as a 24-bit BMP file for the screenshots.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <stdio.h>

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

inline void SaveWindowShot(HWND window, const std::string& path)
{
    RECT r;
    GetWindowRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const DWORD size = (DWORD)((w * 3 + 3) & ~3) * h;
    BITMAPFILEHEADER fh = {0x4d42, (DWORD)(sizeof fh + sizeof bi.bmiHeader + size), 0, 0,
                           (DWORD)(sizeof fh + sizeof bi.bmiHeader)};
    if (FILE* f = fopen(path.c_str(), "wb")) {
        fwrite(&fh, sizeof fh, 1, f);
        fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f);
        fwrite(bits, size, 1, f);
        fclose(f);
    }
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

}  // namespace mvxtest
