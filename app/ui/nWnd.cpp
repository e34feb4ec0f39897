/*
 * Routes a window's messages to an object through one static procedure and a table from handle to
 * object. The table holds plain pointers, so an object must live as long as its window gets
 * messages.
 */
#include "nWnd.h"

#include "nMap.h"

namespace {

// Every window subclassed here, until the process ends.
nMap<HWND, HWND, nWnd*, nWnd*>& WindowTable()
{
    static nMap<HWND, HWND, nWnd*, nWnd*> table;
    return table;
}

}  // namespace

bool nWnd::Subclass(HWND window)
{
    m_hWnd = window;
    // Entered before SharedProc is installed, which needs the entry to find the object.
    WindowTable()[window] = this;
    m_pPrevious = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&nWnd::SharedProc)));
    return true;
}

LRESULT nWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::CallWindowProcA(m_pPrevious, m_hWnd, message, wParam, lParam);
}

LRESULT CALLBACK nWnd::SharedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    nWnd* owner = nullptr;
    if (WindowTable().Lookup(window, owner) && owner)
        return owner->WindowProc(message, wParam, lParam);
    return ::DefWindowProcA(window, message, wParam, lParam);
}
