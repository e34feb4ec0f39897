/*
 * Shows a rendered menu picture scaled into a placeholder's place and lets the mouse point at its
 * thumbnails. Pictures arrive as PictureMessage, are stretched into the memory DC m_Dc and reach
 * the screen when the background is erased. The cursor handlers and the click ask HitTest, which
 * maps a dialog point back to picture pixels, so drawing and hit test must keep the same scaling.
 * A click edits one track and then has the menu refresh. m_pMenu must be set before the dialog
 * opens, because OnInitDialog gives the menu its preview window.
 */
#include "dlgArchiveStartMenu.h"

#include "CDVDSource.h"
#include "DiscProjectEditorsResource.h"
#include "UiHelpers.h"
#include "dlgArchiveTrackEdit.h"
#include "iArchiveTrack.h"
#include "kstArchiveMenu.h"
#include "nRect.h"

BEGIN_MESSAGE_MAP(dlgArchiveStartMenu, CDialog)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

dlgArchiveStartMenu::dlgArchiveStartMenu(CWnd* parent) : CDialog(IDD_START_MENU, parent) {}

dlgArchiveStartMenu::~dlgArchiveStartMenu()
{
    if (m_Brush)
        ::DeleteObject(m_Brush);
}

RECT dlgArchiveStartMenu::PlaceholderRect() const
{
    return nRect(::GetDlgItem(m_hWnd, IDC_MENU_PLACEHOLDER), 1);
}

BOOL dlgArchiveStartMenu::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND placeholder = ::GetDlgItem(m_hWnd, IDC_MENU_PLACEHOLDER);
    m_Dc.Create(placeholder);
    nRect client(placeholder, 0);
    // The buffer is black until a first picture arrives. The placeholder is then hidden, as the
    // dialog draws in its place, but the window must stay: its rectangle is still the measure for
    // drawing and hit tests.
    if (m_Dc.GetDC())
        ::PatBlt(m_Dc.GetDC(), 0, 0, client.Width(), client.Height(), BLACKNESS);
    ::ShowWindow(placeholder, SW_HIDE);
    if (m_pMenu) {
        m_pMenu->SetPreviewWindow(m_hWnd);
        UpdateDialogControls(m_pMenu, FALSE);
    }
    return TRUE;
}

BOOL dlgArchiveStartMenu::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (!m_pMenu)
        return CDialog::OnCmdMsg(id, code, extra, handlerInfo);
    // With a menu set the answer is TRUE whatever the routing did, so callers can't tell an
    // unhandled command from a handled one.
    RouteCmdMsg(this, m_pMenu, id, code, extra, handlerInfo);
    return TRUE;
}

// Stretches the bitmap over the whole buffer without keeping its proportions. The bitmap is only
// read here, neither kept nor deleted. Nothing is drawn on the screen yet: the invalidated area,
// marked for erasing, brings WM_ERASEBKGND, which copies the buffer.
void dlgArchiveStartMenu::TakePicture(HBITMAP bitmap)
{
    BITMAP info = {};
    if (!bitmap || !m_Dc.GetDC() || !::GetObjectA(bitmap, sizeof(info), &info))
        return;
    nRect client(::GetDlgItem(m_hWnd, IDC_MENU_PLACEHOLDER), 0);
    HDC source = ::CreateCompatibleDC(m_Dc.GetDC());
    HGDIOBJ old = ::SelectObject(source, bitmap);
    ::SetStretchBltMode(m_Dc.GetDC(), HALFTONE);
    ::StretchBlt(m_Dc.GetDC(), 0, 0, client.Width(), client.Height(), source, 0, 0, info.bmWidth, info.bmHeight,
                 SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
    RECT area = PlaceholderRect();
    ::InvalidateRect(m_hWnd, &area, TRUE);
}

LRESULT dlgArchiveStartMenu::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SHOWWINDOW:
        // wParam is nonzero when the window is being shown, so hiding it asks for no preview.
        if (wParam && m_pMenu)
            m_pMenu->OnCmdMsg(IDC_MENU_PREVIEW, 0, nullptr, nullptr);
        break;
    case WM_PAINT: {
        // Opening the paint DC erases what was invalidated, and the erase
        // draws the picture (a new one invalidates its place); the dialog
        // itself paints nothing else (its controls paint themselves), and
        // never over the picture. Taking the place out of the update region
        // instead would keep the first picture on the screen for good.
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(m_hWnd, &paint);
        RECT area = PlaceholderRect();
        ::ExcludeClipRect(dc, area.left, area.top, area.right, area.bottom);
        ::EndPaint(m_hWnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        // The base class erases first; the picture goes on top, or the background would cover it.
        CDialog::WindowProc(message, wParam, lParam);
        RECT area = PlaceholderRect();
        if (m_Dc.GetDC())
            ::BitBlt(reinterpret_cast<HDC>(wParam), area.left, area.top, area.right - area.left, area.bottom - area.top,
                     m_Dc.GetDC(), 0, 0, SRCCOPY);
        return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
        UINT id = static_cast<UINT>(::GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
        if (m_pMenu && (id == IDC_MENU_HEADER_BOX || id == IDC_MENU_FOOTER_BOX || id == IDC_MENU_TITLE_BOX)) {
            // The menu writes the colour through the extra pointer. The control paints with the
            // brush after this handler has returned, so the brush is kept in m_Brush and freed at
            // the next request or in the destructor.
            COLORREF colour = 0;
            m_pMenu->OnCmdMsg(id, 0, &colour, nullptr);
            if (m_Brush)
                ::DeleteObject(m_Brush);
            m_Brush = ::CreateSolidBrush(colour);
            return reinterpret_cast<LRESULT>(m_Brush);
        }
        break;
    }
    case PictureMessage:
        TakePicture(reinterpret_cast<HBITMAP>(wParam));
        return 0;
    case WM_SETCURSOR:
        // wParam is the window under the cursor, so child controls keep their own cursors. TRUE
        // stops the default handling, which would set the class cursor again.
        if (reinterpret_cast<HWND>(wParam) == m_hWnd && LOWORD(lParam) == HTCLIENT) {
            POINT at;
            ::GetCursorPos(&at);
            ::ScreenToClient(m_hWnd, &at);
            if (HitTest(at.x, at.y) >= 0) {
                ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
                return TRUE;
            }
        }
        break;
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

int dlgArchiveStartMenu::HitTest(int x, int y)
{
    if (!m_pMenu || !m_pMenu->m_pPicture)
        return -1;
    HWND placeholder = ::GetDlgItem(m_hWnd, IDC_MENU_PLACEHOLDER);
    nRect client(placeholder, 0);
    RECT area = PlaceholderRect();
    // A placeholder of no size shows nothing to point at.
    if (client.Width() <= 0 || client.Height() <= 0)
        return -1;
    const MenuPicture& picture = *m_pMenu->m_pPicture;
    // Picture pixels per screen pixel: a picture 704 wide shown 352 wide gives 2, so a point 10 to
    // the right of the placeholder's left edge is picture column 20.
    const double sx = static_cast<double>(picture.width) / client.Width();
    const double sy = static_cast<double>(picture.height) / client.Height();
    const int px = static_cast<int>((x - area.left) * sx);
    const int py = static_cast<int>((y - area.top) * sy);
    const int n = m_pMenu->m_Sources.GetSize();
    int found = -1;
    for (int i = 0; i < n; ++i) {
        RECT r = {};
        picture.GetThumbRect(&r, n - 1, i, true);
        // Points on the border don't count, and a rectangle left at zero matches nothing. Where
        // thumbnails overlap, the last one wins, as the loop runs on.
        if (r.left < px && px < r.right && r.top < py && py < r.bottom)
            found = i;
    }
    return found;
}

void dlgArchiveStartMenu::OnMouseMove(UINT flags, CPoint point)
{
    ::SetCursor(::LoadCursor(nullptr, HitTest(point.x, point.y) >= 0 ? IDC_HAND : IDC_ARROW));
    CDialog::OnMouseMove(flags, point);
}

bool dlgArchiveStartMenu::EditTrack(const char* file, iDib* thumbnail, CString* title, CDVDSource* dvd)
{
    // Without a result struct the start and stop positions are not handed back; title and
    // thumbnail are.
    return dlgArchiveTrackEdit::EditTrack(file, thumbnail, title, dvd, nullptr);
}

void dlgArchiveStartMenu::OnLButtonDown(UINT flags, CPoint point)
{
    const int i = HitTest(point.x, point.y);
    kstArchiveMenu* menu = m_pMenu;
    // The index comes from m_Sources, while title, path and DVD source sit in lists of their own,
    // so it is checked against the size of each.
    if (i >= 0 && menu && menu->m_pTitles && menu->m_pSourcePaths && menu->m_pDvdSources &&
        i < menu->m_pTitles->GetSize() && i < menu->m_pSourcePaths->GetSize() && i < menu->m_pDvdSources->GetSize()) {
        CString* trackTitle = (*menu->m_pTitles)[i];
        nFilePath* path = (*menu->m_pSourcePaths)[i];
        iThumbSource* source = menu->m_Sources[i];
        // The editor works on a copy, which goes back into the track's title only when it reports
        // a change.
        CString title = trackTitle ? *trackTitle : CString();
        if (EditTrack(path ? path->GetPath() : "", source ? source->GetThumbnail() : nullptr, &title,
                      (*menu->m_pDvdSources)[i])) {
            if (trackTitle)
                *trackTitle = title;
            // The refresh hands the new picture over as message 0x8001.
            menu->RefreshPreview();
        }
    }
    CDialog::OnLButtonDown(flags, point);
}
