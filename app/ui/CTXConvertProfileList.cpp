/*
 * Shows a list whose lines run parallel to m_entries, so that the selected line number finds the
 * format and profile. OnInitDialog subclasses the list box, fits it to the client area and then
 * skins its scroll bar; before that the selection queries answer -1. Picking a line sends the
 * registered message to the parent, and showing, hiding and placing the window is left to callers.
 */
#include "CTXConvertProfileList.h"

#include "CSkinScrollWnd.h"

CTXConvertProfileList::CTXConvertProfileList(CWnd* parent)
    : CDialog(IDD, parent), m_nCloseMessage(::RegisterWindowMessageA("CloseCTXConvertProfileList"))
{}

CTXConvertProfileList::~CTXConvertProfileList()
{
    if (m_hScrollBitmap)
        ::DeleteObject(m_hScrollBitmap);
}

BOOL CTXConvertProfileList::OnInitDialog()
{
    CDialog::OnInitDialog();
    LOGFONTA font = {};
    font.lfHeight = -10;
    font.lfWeight = 800;
    lstrcpynA(font.lfFaceName, "Trebuchet MS", LF_FACESIZE);
    m_font.CreateFontIndirect(&font);
    if (m_list.SubclassDlgItem(IDC_LIST, this)) {
        // The list only borrows the font, so m_font has to live as long as the list uses it.
        m_list.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), FALSE);
        FitList();
        m_hScrollBitmap = ::LoadBitmapA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_SCROLLBAR));
        if (m_hScrollBitmap)
            SkinWndScroll(m_list.m_hWnd, m_hScrollBitmap);
    }
    return TRUE;
}

void CTXConvertProfileList::FitList()
{
    // WM_SIZE can arrive before OnInitDialog has subclassed the list.
    if (!m_list.GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(&client);
    // Skinned, the list box sits in its frame, which takes its place.
    HWND place = m_list.m_hWnd;
    if (HWND frame = ::GetDlgItem(m_hWnd, IDC_LIST))
        place = frame;
    ::MoveWindow(place, 0, 0, client.right, client.bottom, TRUE);
}

const nConvertFormatProfile* CTXConvertProfileList::SelectedEntry()
{
    if (!m_list.GetSafeHwnd() || m_list.GetCount() <= 0)
        return nullptr;
    int selected = m_list.GetCurSel();
    // Covers LB_ERR for no selection as well as a line that has no entry.
    if (selected < 0 || selected >= m_entries.GetSize())
        return nullptr;
    return m_entries[selected];
}

int CTXConvertProfileList::GetSelectedProfile()
{
    const nConvertFormatProfile* entry = SelectedEntry();
    // A format's header line has an entry too: its profile is -1, while GetSelectedFormat still
    // gives its format code.
    return entry ? entry->profileIndex : -1;
}

int CTXConvertProfileList::GetSelectedFormat()
{
    const nConvertFormatProfile* entry = SelectedEntry();
    return entry ? entry->formatCode : -1;
}

int CTXConvertProfileList::HideList()
{
    if (GetSafeHwnd() && IsWindowVisible())
        ShowWindow(SW_HIDE);
    return 0;
}

int CTXConvertProfileList::GetCurSel()
{
    if (!m_list.GetSafeHwnd() || m_list.GetCount() <= 0)
        return -1;
    return m_list.GetCurSel();
}

int CTXConvertProfileList::Toggle()
{
    if (GetSafeHwnd())
        ShowWindow(IsWindowVisible() ? SW_HIDE : SW_SHOW);
    return ToggleResult;
}

void CTXConvertProfileList::MoveTo(int x, int y, int, int)
{
    if (!GetSafeHwnd())
        return;
    // SetWindowPos places a child in its parent's client area: with that area's corner at (200,
    // 100) on the screen, (250, 130) becomes (50, 30).
    POINT place = {x, y};
    if (HWND parent = ::GetParent(m_hWnd))
        ::ScreenToClient(parent, &place);
    ::SetWindowPos(m_hWnd, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CTXConvertProfileList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE: {
        LRESULT result = CDialog::WindowProc(message, wParam, lParam);
        FitList();
        return result;
    }
    case WM_MOUSEWHEEL:
        if (m_list.GetSafeHwnd())
            m_list.SendMessage(message, wParam, lParam);
        break;
    case WM_COMMAND:
        // Both notifications end here and do not reach CDialog. The dialog does not hide itself;
        // that is up to the parent.
        if (LOWORD(wParam) == IDC_LIST && (HIWORD(wParam) == LBN_SELCHANGE || HIWORD(wParam) == LBN_DBLCLK)) {
            if (HWND parent = ::GetParent(m_hWnd))
                ::SendMessageA(parent, m_nCloseMessage, 1, 0);
            return 0;
        }
        break;
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
