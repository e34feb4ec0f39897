/*
 * Composes the picture behind each skinned window and supplies it to the window and its children.
 * RenderSkinWindow builds a back buffer for a window that owns its background, aligned on the main
 * window so that separate windows show one continuous picture. SkinWindowProc renders on WM_SIZE,
 * paints on WM_ERASEBKGND and answers the two skin messages. A window without a picture of its own
 * passes those messages to its parent, until an owner answers.
 */
#include "SkinWindowInfo.h"

#include "AfxWin.h"
#include "CSkinEdit.h"
#include "SkinColors.h"
#include "SkinControlMaps.h"
#include "SkinManager.h"
#include "SkinMessages.h"
#include "nRect.h"

// Left alive at exit like the control maps, so messages that arrive late still find their entry.
nMap<HWND, HWND, SkinWindowInfo, SkinWindowInfo&>& SkinWindows()
{
    static auto* map = new nMap<HWND, HWND, SkinWindowInfo, SkinWindowInfo&>;
    return *map;
}

namespace {

// Looks up without creating, so asking about an unskinned window adds no entry.
SkinWindowInfo* FindInfo(HWND window)
{
    return SkinWindows().LookupValue(window);
}

bool HasPixels(const KitImage& image)
{
    return image.IsValid() && image.GetWidth() > 0 && image.GetHeight() > 0;
}

// WM_SKIN_PAINTBKGND: the part of the picture behind the asking child.
LRESULT PaintChildBackground(SkinWindowInfo& info, HDC dc, HWND child)
{
    // The original child is passed on unchanged, so the owner can map from it to itself in one
    // step, however many windows lie between.
    if (!info.IsBackgroundOwner())
        return ::SendMessageA(::GetParent(info.window), WM_SKIN_PAINTBKGND, (WPARAM)dc, (LPARAM)child);
    if (!HasPixels(info.backBuffer) || !dc)
        return 0;
    // For a child at (30, 40) in this window the origin becomes (30, 40), and Tile gets (-30,
    // -40), the window's corner as seen from the child.
    POINT origin = {0, 0};
    ::MapWindowPoints(child, info.window, &origin, 1);
    nRect client;
    client.Set(child, 0);
    info.backBuffer.Tile(dc, client, POINT{-origin.x, -origin.y});
    return 1;
}

// WM_SKIN_GETBKGND: the owner's back buffer; forwarding windows add their
// own place to the offset so that windows at any depth line up.
LRESULT GetBackground(SkinWindowInfo& info, POINT* offset, LPARAM lParam)
{
    if (lParam != 0)
        return 0;
    if (!info.IsBackgroundOwner()) {
        // A control at (10, 20) inside a forwarding window at (5, 60) arrives with (10, 20) and
        // leaves with (15, 80), its place in the next window up.
        if (offset) {
            nRect place;
            place.Set(info.window, 1);
            offset->x += place.left;
            offset->y += place.top;
        }
        return ::SendMessageA(::GetParent(info.window), WM_SKIN_GETBKGND, (WPARAM)offset, 0);
    }
    // The buffer stays the property of this entry; the asker gets a plain pointer, usable only
    // within the process.
    return HasPixels(info.backBuffer) ? reinterpret_cast<LRESULT>(&info.backBuffer) : 0;
}

}  // namespace

// Main corner minus own corner: with the main window at (100, 50) and this one at (140, 90) the
// result is (-40, -40), the place where the main window's picture starts as seen from this window.
POINT GetMainWindowOffset(HWND window)
{
    nRect main, own;
    CWinThread* thread = AfxGetThread();
    CWnd* mainWindow = thread ? thread->GetMainWnd() : nullptr;
    if (mainWindow && mainWindow->GetSafeHwnd())
        main.Set(mainWindow->m_hWnd, 5);
    own.Set(window, 5);
    return POINT{main.left - own.left, main.top - own.top};
}

// An owner copies its finished buffer. Any other window asks its parent for a buffer and tiles the
// part behind itself; without an answer nothing is painted.
void PaintSkinBackground(SkinWindowInfo& info, HDC dc)
{
    if (!dc)
        return;
    nRect client;
    client.Set(info.window, 0);
    if (!info.IsBackgroundOwner()) {
        // The offset pointer lets ancestors deeper than the parent add their
        // places too, so nested windows show the picture behind them.
        POINT offset = {0, 0};
        nRect place;
        place.Set(info.window, 1);
        offset.x = place.left;
        offset.y = place.top;
        auto* picture =
            reinterpret_cast<KitImage*>(::SendMessageA(::GetParent(info.window), WM_SKIN_GETBKGND, (WPARAM)&offset, 0));
        if (picture)
            picture->Tile(dc, client, POINT{-offset.x, -offset.y});
        return;
    }
    if (HasPixels(info.backBuffer))
        info.backBuffer.Draw(dc, client.left, client.top, client.Width(), client.Height());
}

// Does nothing for a window that shows its parent's picture. The layers go on in a fixed order,
// background, module overlay, group boxes, because each is laid over the one before.
void RenderSkinWindow(SkinWindowInfo& info)
{
    if (!info.IsBackgroundOwner())
        return;
    // Stored before the size check, so that a window with an empty client area also counts as up
    // to date in RefreshMovedWindows; the next WM_SIZE renders it.
    POINT offset = GetMainWindowOffset(info.window);
    info.offsetX = offset.x;
    info.offsetY = offset.y;
    nRect client;
    client.Set(info.window, 0);
    if (client.Width() <= 0 || client.Height() <= 0)
        return;
    SkinManager* manager = info.manager ? info.manager : &TheSkinManager();
    KitImage& buffer = info.backBuffer;
    // The buffer is made anew only when the size differs; otherwise its pixels and DC settings
    // carry over.
    if (buffer.GetWidth() != client.Width() || buffer.GetHeight() != client.Height()) {
        buffer.Create(client.Width(), client.Height());
        if (HDC dc = buffer.GetDC()) {
            ::SetBkMode(dc, TRANSPARENT);
            ::SetTextColor(dc, SkinColors.ModuleTextColor);
            if (HFONT font = manager->GetSkinFont())
                ::SelectObject(dc, font);
        }
    }
    if (!HasPixels(buffer))
        return;
    // Not cleared first: with the background switched off the previous
    // picture stays under the overlay and the group boxes.
    if (SkinBackgroundEnabled)
        manager->GetBackgroundImage().TileInto(buffer, offset);
    if (info.ownBackground)
        manager->GetModuleImage().BlendInto(buffer, RECT{0, 0, 300, 200}, POINT{0, 0});
    DrawSkinGroupBoxes(info);
}

// Draws the group boxes hidden by SkinChild. For each one a mask of grey levels is built, and the
// skin's foreground picture is then laid through it onto the back buffer. RenderSkinWindow must
// have set the buffer and the offsets before.
void DrawSkinGroupBoxes(SkinWindowInfo& info)
{
    SkinManager* manager = info.manager ? info.manager : &TheSkinManager();
    HFONT skinFont = manager->GetSkinFont();
    LOGFONTA bold = {};
    if (skinFont)
        ::GetObjectA(skinFont, sizeof bold, &bold);
    bold.lfWeight = 800;
    POSITION position = info.groupBoxes.GetStartPosition();
    while (position) {
        HWND box = info.groupBoxes.GetNext(position);
        nRect client, place;
        if (!::IsWindow(box))
            continue;
        client.Set(box, 0);
        place.Set(box, 1);
        if (client.Width() <= 0 || client.Height() <= 0)
            continue;
        KitImage mask;
        if (!mask.Create(client.Width(), client.Height()))
            continue;
        HDC dc = mask.GetDC();
        HFONT font = ::CreateFontIndirectA(&bold);
        HGDIOBJ oldFont = ::SelectObject(dc, font);
        auto level = [](int alpha) { return RGB(alpha, alpha, alpha); };
        // Equal red, green and blue carry the alpha: a level of 128 becomes RGB(128, 128, 128).
        // For a box of 100 x 60 the whole area gets the border level, then the body from (1, 15)
        // to (99, 59) and the caption from (1, 1) to (99, 15) are filled over it, which leaves a
        // border one pixel wide.
        mask.FillRect(client, level(SkinColors.GroupBorderAlpha));
        mask.FillRect(RECT{client.left + 1, 15, client.right - 1, client.bottom - 1},
                      level(SkinColors.GroupBackgroundAlpha));
        mask.FillRect(RECT{client.left + 1, 1, client.right - 1, 15}, level(SkinColors.GroupCaptionBackgroundAlpha));
        char text[256] = "";
        ::GetWindowTextA(box, text, sizeof text);
        DWORD style = static_cast<DWORD>(::GetWindowLongA(box, GWL_STYLE));
        UINT format = DT_SINGLELINE | DT_VCENTER | ((style & 1) ? DT_CENTER : 0) |
                      ((style & 0x8000) ? DT_PATH_ELLIPSIS : DT_WORD_ELLIPSIS);
        // White text means full opacity in the mask, so the caption shows the foreground picture
        // at full strength. GDI may batch its drawing, hence the flushes around it, and the font
        // is deselected before it is deleted.
        RECT caption = {client.left + 1, 1, client.right - 1, 15};
        ::GdiFlush();
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, RGB(255, 255, 255));
        ::DrawTextA(dc, text, -1, &caption, format);
        ::GdiFlush();
        ::SelectObject(dc, oldFont);
        ::DeleteObject(font);
        mask.GrayScale();
        // Uses the same offset as the background, so the foreground pattern also lines up between
        // windows.
        manager->GetForegroundImage().TileInto(info.backBuffer, POINT{info.offsetX, info.offsetY}, &place, &mask);
    }
}

// Messages that break out of the switch still reach the window's former procedure; those that
// return are settled here.
LRESULT CALLBACK SkinWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SkinWindowInfo* info = FindInfo(window);
    // Without a saved procedure there is nothing to forward to, so the default handling applies.
    if (!info || !info->previousProc)
        return ::DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_SIZE:
        RenderSkinWindow(*info);
        break;
    case WM_PAINT:
        // BeginPaint sends WM_ERASEBKGND when the background is due, and the picture is drawn
        // there. The former procedure then finds nothing left to paint.
        SkinValidatePaint(window);
        break;
    case WM_ERASEBKGND:
        PaintSkinBackground(*info, reinterpret_cast<HDC>(wParam));
        return 1;
    // The former procedure is called afterwards and may still change this height.
    case WM_MEASUREITEM:
        if (lParam)
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 20;
        break;
    // Not forwarded, so changes of the focus and shortcut-key cues stop at this window.
    case WM_UPDATEUISTATE:
        return 1;
    // A read-only or disabled edit sends WM_CTLCOLORSTATIC, so both messages are looked up among
    // the edits; a real static is not found there and goes on to the former procedure.
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        // Skinned edit fields are coloured here, by the window that holds
        // their picture, so that an edit another object already subclasses
        // is skinned as well.
        if (CSkinEdit* edit = SkinEdits().LookupValue(reinterpret_cast<HWND>(lParam)))
            return reinterpret_cast<LRESULT>(
                edit->PrepareColors(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)));
        break;
    case WM_SKIN_PAINTBKGND:
        return PaintChildBackground(*info, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SKIN_GETBKGND:
        return GetBackground(*info, reinterpret_cast<POINT*>(wParam), lParam);
    default:
        break;
    }
    return ::CallWindowProcA(info->previousProc, window, message, wParam, lParam);
}
