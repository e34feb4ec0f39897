/*
 * Works on a window or one of its dialog items through plain window messages. Each control
 * operation first resolves the handle with Target; those that serve several kinds of control then
 * ask KindOf and choose their messages by kind, with AddEntry and Empty doing so for FillFromMap
 * and FillFromModel. Embedding acts on the window itself, and the message names come from a static
 * table that needs no window.
 */
#include "nWndHelper.h"

#include "iMapServer.h"

#include <commctrl.h>

#include <cstring>

// IsWindow is asked at each call because the helper keeps only a handle, and the window can be
// destroyed between calls. GetDlgItem gives null for a missing id, so one null check in the
// callers covers both cases.
HWND nWndHelper::Target(UINT controlId) const
{
    if (!::IsWindow(m_hWnd))
        return nullptr;
    return controlId ? ::GetDlgItem(m_hWnd, static_cast<int>(controlId)) : m_hWnd;
}

// Compares the exact class name. Anything but the two known names counts as a list view, even a
// failed query, which leaves the buffer zeroed.
nWndHelper::ControlKind nWndHelper::KindOf(HWND control)
{
    char name[256] = {};
    ::GetClassNameA(control, name, 255);
    if (std::strcmp(name, "ComboBox") == 0)
        return KindCombo;
    if (std::strcmp(name, "ListBox") == 0)
        return KindList;
    return KindListView;
}

// Sends combo box messages without asking KindOf, so the id must name a combo box. True means that
// the control and the model exist; the results of the insertions are not looked at.
bool nWndHelper::FillCombo(iMapServer* model, UINT controlId)
{
    HWND combo = Target(controlId);
    if (!combo || !model)
        return false;
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0, n = model->GetCount(); i < n; ++i)
        ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(model->GetItemText(i, 0)));
    return true;
}

namespace {

// Appends one entry to a combo box, list box or list view; the data goes
// with it when given.
void AddEntry(HWND control, int kind, const char* text, const int* data)
{
    // The numbers are those of ControlKind, KindCombo 0 and KindList 1, which is private to the
    // class; reordering that enum would send the wrong messages here and in Empty.
    if (kind == 0 || kind == 1) {
        UINT add = kind == 0 ? CB_ADDSTRING : LB_ADDSTRING, set = kind == 0 ? CB_SETITEMDATA : LB_SETITEMDATA;
        LRESULT index = ::SendMessageA(control, add, 0, reinterpret_cast<LPARAM>(text));
        // The control answers with the entry's real place, which in a sorted box need not be the
        // last, so the data lands on the right entry. A negative answer is an error code.
        if (data && index >= 0)
            ::SendMessageA(control, set, static_cast<WPARAM>(index), *data);
        return;
    }
    LVITEMA item = {};
    item.mask = LVIF_TEXT | (data ? LVIF_PARAM : 0);
    // The present count is the index after the last item: with items 0 to 2 the new one asks for
    // 3.
    item.iItem = static_cast<int>(::SendMessageA(control, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<char*>(text ? text : "");
    item.lParam = data ? *data : 0;
    ::SendMessageA(control, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

void Empty(HWND control, int kind)
{
    ::SendMessageA(control, kind == 0 ? CB_RESETCONTENT : kind == 1 ? LB_RESETCONTENT : LVM_DELETEALLITEMS, 0, 0);
}

}  // namespace

// Entries arrive in the map's traversal order. The key kept as item data leads from a chosen entry
// back to its map element, whatever place the entry has in the control.
bool nWndHelper::FillFromMap(TextMap& map, UINT controlId)
{
    HWND control = Target(controlId);
    if (!control)
        return false;
    int kind = KindOf(control);
    Empty(control, kind);
    POSITION position = map.GetStartPosition();
    while (position) {
        const int* key = nullptr;
        const CString& text = map.GetNext(position, key);
        AddEntry(control, kind, text, key);
    }
    return true;
}

bool nWndHelper::FillFromModel(iMapServer* model, UINT controlId)
{
    HWND control = Target(controlId);
    if (!control || !model)
        return false;
    int kind = KindOf(control);
    Empty(control, kind);
    for (int i = 0, n = model->GetCount(); i < n; ++i)
        AddEntry(control, kind, model->GetItemText(i, 0), nullptr);
    return true;
}

// An index of -1 clears the selection of a combo box or a single-selection list box. For a list
// view nothing is sent, and the answer is still true.
bool nWndHelper::SetCurSel(UINT controlId, int index)
{
    HWND control = Target(controlId);
    if (!control)
        return false;
    ControlKind kind = KindOf(control);
    if (kind == KindCombo)
        ::SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    else if (kind == KindList)
        ::SendMessageA(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    return true;
}

// Without a selection a combo box or single-selection list box answers -1, while 0 stands for the
// first entry as well as for a missing control or a list view.
int nWndHelper::GetCurSel(UINT controlId)
{
    HWND control = Target(controlId);
    if (!control)
        return 0;
    ControlKind kind = KindOf(control);
    if (kind == KindCombo)
        return static_cast<int>(::SendMessageA(control, CB_GETCURSEL, 0, 0));
    if (kind == KindList)
        return static_cast<int>(::SendMessageA(control, LB_GETCURSEL, 0, 0));
    return 0;
}

HWND nWndHelper::Embed(HWND newParent)
{
    if (!::IsWindow(m_hWnd))
        return nullptr;
    // The parent changes first, because MoveWindow takes a child's position in its parent's client
    // coordinates. A client area of 320 by 200 gives the window that size once; later resizing of
    // the parent is not followed here.
    HWND previous = ::SetParent(m_hWnd, newParent);
    RECT client = {};
    ::GetClientRect(newParent, &client);
    ::MoveWindow(m_hWnd, 0, 0, client.right, client.bottom, TRUE);
    return previous;
}

// SetParent does not change the style bits, so WS_CHILD is set beforehand. The style is replaced
// as a whole: caption, border and popup bits are dropped, and the old value is not kept for a way
// back.
HWND nWndHelper::EmbedAsChild(HWND newParent)
{
    if (!::IsWindow(m_hWnd))
        return nullptr;
    ::SetWindowLongA(m_hWnd, GWL_STYLE, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
    return Embed(newParent);
}

// Searches the table from the start and returns a string constant, not to be freed. A number with
// several platform names has the one listed here: 0x1A is given as WM_WININICHANGE, not
// WM_SETTINGCHANGE.
const char* nWndHelper::GetMessageName(UINT message)
{
    struct Name {
        UINT number;
        const char* name;
    };
// The # operator takes the argument unexpanded, so WM_SIZE yields the number 5 and the text
// "WM_SIZE"; passing it through another macro first would turn the text into the number.
#define MVX_MESSAGE(m)                                                                                                 \
    {                                                                                                                  \
        m, #m                                                                                                          \
    }
    // WM_KEYLAST is written with its number, so that entry stays 0x108 whatever value the platform
    // headers give the name.
    static const Name names[] = {
        MVX_MESSAGE(WM_NULL),
        MVX_MESSAGE(WM_CREATE),
        MVX_MESSAGE(WM_DESTROY),
        MVX_MESSAGE(WM_MOVE),
        MVX_MESSAGE(WM_SIZE),
        MVX_MESSAGE(WM_ACTIVATE),
        MVX_MESSAGE(WM_SETFOCUS),
        MVX_MESSAGE(WM_KILLFOCUS),
        MVX_MESSAGE(WM_ENABLE),
        MVX_MESSAGE(WM_SETREDRAW),
        MVX_MESSAGE(WM_SETTEXT),
        MVX_MESSAGE(WM_GETTEXT),
        MVX_MESSAGE(WM_GETTEXTLENGTH),
        MVX_MESSAGE(WM_PAINT),
        MVX_MESSAGE(WM_CLOSE),
        MVX_MESSAGE(WM_QUERYENDSESSION),
        MVX_MESSAGE(WM_QUIT),
        MVX_MESSAGE(WM_QUERYOPEN),
        MVX_MESSAGE(WM_ERASEBKGND),
        MVX_MESSAGE(WM_SYSCOLORCHANGE),
        MVX_MESSAGE(WM_ENDSESSION),
        MVX_MESSAGE(WM_SHOWWINDOW),
        MVX_MESSAGE(WM_WININICHANGE),
        MVX_MESSAGE(WM_DEVMODECHANGE),
        MVX_MESSAGE(WM_ACTIVATEAPP),
        MVX_MESSAGE(WM_FONTCHANGE),
        MVX_MESSAGE(WM_TIMECHANGE),
        MVX_MESSAGE(WM_CANCELMODE),
        MVX_MESSAGE(WM_SETCURSOR),
        MVX_MESSAGE(WM_MOUSEACTIVATE),
        MVX_MESSAGE(WM_CHILDACTIVATE),
        MVX_MESSAGE(WM_GETMINMAXINFO),
        MVX_MESSAGE(WM_PAINTICON),
        MVX_MESSAGE(WM_ICONERASEBKGND),
        MVX_MESSAGE(WM_NEXTDLGCTL),
        MVX_MESSAGE(WM_SPOOLERSTATUS),
        MVX_MESSAGE(WM_DRAWITEM),
        MVX_MESSAGE(WM_MEASUREITEM),
        MVX_MESSAGE(WM_DELETEITEM),
        MVX_MESSAGE(WM_VKEYTOITEM),
        MVX_MESSAGE(WM_CHARTOITEM),
        MVX_MESSAGE(WM_SETFONT),
        MVX_MESSAGE(WM_GETFONT),
        MVX_MESSAGE(WM_SETHOTKEY),
        MVX_MESSAGE(WM_GETHOTKEY),
        MVX_MESSAGE(WM_QUERYDRAGICON),
        MVX_MESSAGE(WM_COMPAREITEM),
        MVX_MESSAGE(WM_GETOBJECT),
        MVX_MESSAGE(WM_COMPACTING),
        MVX_MESSAGE(WM_COMMNOTIFY),
        MVX_MESSAGE(WM_WINDOWPOSCHANGING),
        MVX_MESSAGE(WM_WINDOWPOSCHANGED),
        MVX_MESSAGE(WM_POWER),
        MVX_MESSAGE(WM_COPYDATA),
        MVX_MESSAGE(WM_CANCELJOURNAL),
        MVX_MESSAGE(WM_NOTIFY),
        MVX_MESSAGE(WM_INPUTLANGCHANGEREQUEST),
        MVX_MESSAGE(WM_INPUTLANGCHANGE),
        MVX_MESSAGE(WM_TCARD),
        MVX_MESSAGE(WM_HELP),
        MVX_MESSAGE(WM_USERCHANGED),
        MVX_MESSAGE(WM_NOTIFYFORMAT),
        MVX_MESSAGE(WM_CONTEXTMENU),
        MVX_MESSAGE(WM_STYLECHANGING),
        MVX_MESSAGE(WM_STYLECHANGED),
        MVX_MESSAGE(WM_DISPLAYCHANGE),
        MVX_MESSAGE(WM_GETICON),
        MVX_MESSAGE(WM_SETICON),
        MVX_MESSAGE(WM_NCCREATE),
        MVX_MESSAGE(WM_NCDESTROY),
        MVX_MESSAGE(WM_NCCALCSIZE),
        MVX_MESSAGE(WM_NCHITTEST),
        MVX_MESSAGE(WM_NCPAINT),
        MVX_MESSAGE(WM_NCACTIVATE),
        MVX_MESSAGE(WM_GETDLGCODE),
        MVX_MESSAGE(WM_SYNCPAINT),
        MVX_MESSAGE(WM_NCMOUSEMOVE),
        MVX_MESSAGE(WM_NCLBUTTONDOWN),
        MVX_MESSAGE(WM_NCLBUTTONUP),
        MVX_MESSAGE(WM_NCLBUTTONDBLCLK),
        MVX_MESSAGE(WM_NCRBUTTONDOWN),
        MVX_MESSAGE(WM_NCRBUTTONUP),
        MVX_MESSAGE(WM_NCRBUTTONDBLCLK),
        MVX_MESSAGE(WM_NCMBUTTONDOWN),
        MVX_MESSAGE(WM_NCMBUTTONUP),
        MVX_MESSAGE(WM_NCMBUTTONDBLCLK),
        MVX_MESSAGE(WM_KEYDOWN),
        MVX_MESSAGE(WM_KEYUP),
        MVX_MESSAGE(WM_CHAR),
        MVX_MESSAGE(WM_DEADCHAR),
        MVX_MESSAGE(WM_SYSKEYDOWN),
        MVX_MESSAGE(WM_SYSKEYUP),
        MVX_MESSAGE(WM_SYSCHAR),
        MVX_MESSAGE(WM_SYSDEADCHAR),
        {0x108, "WM_KEYLAST"},
        MVX_MESSAGE(WM_INITDIALOG),
        MVX_MESSAGE(WM_COMMAND),
        MVX_MESSAGE(WM_SYSCOMMAND),
        MVX_MESSAGE(WM_TIMER),
        MVX_MESSAGE(WM_HSCROLL),
        MVX_MESSAGE(WM_VSCROLL),
        MVX_MESSAGE(WM_INITMENU),
        MVX_MESSAGE(WM_INITMENUPOPUP),
        MVX_MESSAGE(WM_MENUSELECT),
        MVX_MESSAGE(WM_MENUCHAR),
        MVX_MESSAGE(WM_ENTERIDLE),
        MVX_MESSAGE(WM_MENURBUTTONUP),
        MVX_MESSAGE(WM_MENUDRAG),
        MVX_MESSAGE(WM_MENUGETOBJECT),
        MVX_MESSAGE(WM_UNINITMENUPOPUP),
        MVX_MESSAGE(WM_MENUCOMMAND),
        MVX_MESSAGE(WM_CTLCOLORMSGBOX),
        MVX_MESSAGE(WM_CTLCOLOREDIT),
        MVX_MESSAGE(WM_CTLCOLORLISTBOX),
        MVX_MESSAGE(WM_CTLCOLORBTN),
        MVX_MESSAGE(WM_CTLCOLORDLG),
        MVX_MESSAGE(WM_CTLCOLORSCROLLBAR),
        MVX_MESSAGE(WM_CTLCOLORSTATIC),
        MVX_MESSAGE(WM_MOUSEMOVE),
        MVX_MESSAGE(WM_LBUTTONDOWN),
        MVX_MESSAGE(WM_LBUTTONUP),
        MVX_MESSAGE(WM_LBUTTONDBLCLK),
        MVX_MESSAGE(WM_RBUTTONDOWN),
        MVX_MESSAGE(WM_RBUTTONUP),
        MVX_MESSAGE(WM_RBUTTONDBLCLK),
        MVX_MESSAGE(WM_MBUTTONDOWN),
        MVX_MESSAGE(WM_MBUTTONUP),
        MVX_MESSAGE(WM_MBUTTONDBLCLK),
        MVX_MESSAGE(WM_MOUSEWHEEL),
        MVX_MESSAGE(WM_PARENTNOTIFY),
        MVX_MESSAGE(WM_ENTERMENULOOP),
        MVX_MESSAGE(WM_EXITMENULOOP),
        MVX_MESSAGE(WM_NEXTMENU),
        MVX_MESSAGE(WM_SIZING),
        MVX_MESSAGE(WM_CAPTURECHANGED),
        MVX_MESSAGE(WM_MOVING),
        MVX_MESSAGE(WM_POWERBROADCAST),
    };
#undef MVX_MESSAGE
    // Adding or removing an entry means changing this count too, or the build stops.
    static_assert(sizeof names / sizeof names[0] == 137, "the standard messages up to WM_POWERBROADCAST");
    for (const Name& entry : names)
        if (entry.number == message)
            return entry.name;
    return "";
}
