// nWnd: one window subclassed with a virtual window procedure, for windows
// that have no framework object of their own.
//
//   class Watcher : public nWnd {
//       LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override { ...; return nWnd::WindowProc(m, w, l); }
//   };
#pragma once

#include <windows.h>

class nWnd {
public:
    nWnd() = default;
    nWnd(const nWnd&) = delete;
    nWnd& operator=(const nWnd&) = delete;
    virtual ~nWnd() = default;

    virtual bool Subclass(HWND window);
    // The window's previous procedure.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    HWND GetHwnd() const { return m_hWnd; }

private:
    static LRESULT CALLBACK SharedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    WNDPROC m_pPrevious = nullptr;
};
