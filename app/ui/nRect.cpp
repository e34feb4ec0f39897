/*
 * Reads the window's rectangle into a local first and assigns it to the object only once the query
 * has succeeded, so a failed call leaves the previous values in place.
 */
#include "nRect.h"

nRect& nRect::Set(HWND window, int mode)
{
    RECT r;
    switch (mode) {
    case 0:
        if (::GetClientRect(window, &r))
            *static_cast<RECT*>(this) = r;
        break;
    case 1:
        if (::GetWindowRect(window, &r)) {
            HWND parent = ::GetAncestor(window, GA_PARENT);  // the desktop for a top-level window
            if (parent)
                ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
            *static_cast<RECT*>(this) = r;
        }
        break;
    case 2:
        if (::GetWindowRect(window, &r))
            *static_cast<RECT*>(this) = r;
        break;
    case 4:
    case 5: {
        RECT window_rect;
        if (!::GetClientRect(window, &r))
            break;
        ::MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
        // r is in screen coordinates here, as window_rect is, so the difference is the client
        // area's offset inside the frame: a client corner at (108, 130) in a window at (100, 100)
        // gives (8, 30).
        if (mode == 4) {
            if (!::GetWindowRect(window, &window_rect))
                break;
            ::OffsetRect(&r, -window_rect.left, -window_rect.top);
        }
        *static_cast<RECT*>(this) = r;
        break;
    }
    case 6:
        if (::GetWindowRect(window, &r))
            *static_cast<RECT*>(this) = {0, 0, r.right - r.left, r.bottom - r.top};
        break;
    default:
        break;  // 3 and above 6: unchanged
    }
    return *this;
}
