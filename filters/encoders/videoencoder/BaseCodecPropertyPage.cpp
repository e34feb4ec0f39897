/*
 * Builds a settings page at run time from the rows a filter describes, and writes each edit back
 * into them. OnConnect takes the filter's interface, OnActivate creates the controls, and from
 * then on HandleCommand carries control changes to the filter while RereadControls carries values
 * the other way. A row's index is also its control's id, which is how both directions find their
 * partner. Everything rests on m_pProps, held from OnConnect to OnDisconnect; without it no
 * controls are built and no edits are handled.
 */
#include "BaseCodecPropertyPage.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "CodecPageResource.h"

CUnknown* WINAPI CBaseCodecPropertyPage::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    auto* page = new (std::nothrow) CBaseCodecPropertyPage(outer);
    if (!page && phr)
        *phr = E_OUTOFMEMORY;
    return page;
}

CBaseCodecPropertyPage::CBaseCodecPropertyPage(LPUNKNOWN outer)
    : CBasePropertyPage("CodecPropertyPage", outer, IDD_CODEC_PAGE, IDS_CODEC_TITLE)
{
    HDC dc = GetDC(nullptr);
    // A negative height asks for the character height, here 8 points: at 96 dpi, 8 * 96 / 72
    // rounds to 11, so -11.
    const int height = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(nullptr, dc);
    m_font = CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
}

CBaseCodecPropertyPage::~CBaseCodecPropertyPage()
{
    // A frame that lets the page go without disconnecting it first.
    CBaseCodecPropertyPage::OnDisconnect();
    if (m_font)
        DeleteObject(m_font);
}

HRESULT CBaseCodecPropertyPage::OnConnect(IUnknown* unknown)
{
    if (!unknown)
        return E_POINTER;
    // A successful query adds a reference, which OnDisconnect gives back.
    return unknown->QueryInterface(IID_IVexaPageProps, reinterpret_cast<void**>(&m_pProps));
}

// Also run by the destructor. The revert needs the interface, so it comes before the release, and
// the cleared pointer turns a second call into a no-op.
HRESULT CBaseCodecPropertyPage::OnDisconnect()
{
    if (m_pProps) {
        // What was edited but not applied falls back to the active settings.
        m_pProps->RevertProperties();
        m_pProps->Release();
        m_pProps = nullptr;
    }
    return S_OK;
}

HRESULT CBaseCodecPropertyPage::OnActivate()
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
    if (!InitCommonControlsEx(&icc))
        return E_FAIL;
    BuildControls();
    return S_OK;
}

void CBaseCodecPropertyPage::BuildControls()
{
    if (!m_pProps)
        return;
    RECT rc = {};
    GetClientRect(m_hwnd, &rc);
    const int w = rc.right - rc.left, half = w / 2;
    HINSTANCE inst = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(m_hwnd, GWLP_HINSTANCE));
    int y = 10;
    for (int i = 0; i < kMaxRows; ++i) {
        CodecPropertyDesc* row = nullptr;
        // Rows are numbered without gaps: the first index the filter refuses ends the list.
        if (m_pProps->GetProperty(i, &row) != S_OK || !row)
            break;
        const HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(i));
        if (row->label) {
            // Label ids start at 1000, above the 128 row ids, so GetDlgItem with a row index finds
            // the control and HandleCommand ignores labels.
            HWND label =
                CreateWindowExA(0, "STATIC", row->label, WS_CHILD | WS_VISIBLE, 10, y + 5, half - 10, 15, m_hwnd,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLabelIdBase + i)), inst, nullptr);
            SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
        }
        HWND control = nullptr;
        const int value = int(row->value);
        if (row->kind == kCodecPropNumber) {
            char text[32];
            std::snprintf(text, sizeof text, "%d", value);
            control = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", text,
                                      WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, half - 1, y,
                                      w - 10 - (half - 1), 23, m_hwnd, id, inst, nullptr);
        } else if (row->kind == kCodecPropChoice) {
            // For a drop-down list the height includes the opened list: a maximum of 3 gives 3 *
            // 20 + 40 = 100 pixels.
            control =
                CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
                                half, y, w - 10 - half, row->maximum * 20 + 40, m_hwnd, id, inst, nullptr);
            // Every piece between bars is an entry, an empty one too.
            const std::string choices = row->choices ? row->choices : "";
            // Cuts the text at each bar: "Low||High" gives Low, an empty entry and High at
            // positions 0 to 2. The row's value is such a position, so dropping the empty entry
            // would shift those after it.
            size_t from = 0;
            for (;;) {
                const size_t bar = choices.find('|', from);
                const std::string entry = choices.substr(from, bar == std::string::npos ? bar : bar - from);
                SendMessageA(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
                if (bar == std::string::npos)
                    break;
                from = bar + 1;
            }
            SendMessageA(control, CB_SETITEMHEIGHT, WPARAM(-1), 16);
            SendMessageA(control, CB_SETITEMHEIGHT, 0, 16);
            const LRESULT count = SendMessageA(control, CB_GETCOUNT, 0, 0);
            if (value >= 0 && value < count)
                SendMessageA(control, CB_SETCURSEL, WPARAM(value), 0);
        } else if (row->kind == kCodecPropSwitch) {
            control = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, half, y,
                                      w - 10 - half, 23, m_hwnd, id, inst, nullptr);
            SendMessageA(control, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        if (control)
            SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
        y += 24;
    }
}

// Writes the pending values into the controls that exist, and stops at the first row the filter
// does not give. The result is then that call's own, which need not be S_OK even after a complete
// pass.
HRESULT CBaseCodecPropertyPage::RereadControls()
{
    if (!m_pProps)
        return E_UNEXPECTED;
    for (int i = 0; i < kMaxRows; ++i) {
        CodecPropertyDesc* row = nullptr;
        const HRESULT hr = m_pProps->GetProperty(i, &row);
        if (hr != S_OK || !row)
            return hr;
        HWND control = GetDlgItem(m_hwnd, i);
        if (!control)
            continue;
        const int value = int(row->value);
        if (row->kind == kCodecPropNumber) {
            char text[32];
            std::snprintf(text, sizeof text, "%d", value);
            SetWindowTextA(control, text);
        } else if (row->kind == kCodecPropChoice) {
            SendMessageA(control, CB_SETCURSEL, WPARAM(value), 0);
        } else if (row->kind == kCodecPropSwitch) {
            SendMessageA(control, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    return S_OK;
}

// Edits already sit in the pending settings, so applying needs no reading of the controls;
// rereading first only replaces typed text with the value actually held, such as 51 for a typed 60
// in a row that ends at 51.
HRESULT CBaseCodecPropertyPage::OnApplyChanges()
{
    RereadControls();
    if (m_pProps)
        m_pProps->ApplyProperties();
    return S_OK;
}

void CBaseCodecPropertyPage::HandleCommand(int id, int code)
{
    if (!m_pProps || id < 0 || id >= kMaxRows)
        return;
    CodecPropertyDesc* row = nullptr;
    if (m_pProps->GetProperty(id, &row) != S_OK || !row)
        return;
    HWND control = GetDlgItem(m_hwnd, id);
    switch (code) {
    case BN_CLICKED:
        SetDirty();
        if (row->kind != kCodecPropSwitch)
            return;
        {
            // A BS_CHECKBOX button does not change its own mark on a click, so the state read is
            // the old one; the opposite is stored and then shown.
            const int now = SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
            row->value = now ? 0 : 1;
            SendMessageA(control, BM_SETCHECK, row->value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        break;
    case CBN_SELCHANGE:
        SetDirty();
        row->value = SendMessageA(control, CB_GETCURSEL, 0, 0);
        break;
    case EN_CHANGE: {
        SetDirty();
        char text[256] = {};
        GetWindowTextA(control, text, 255);
        // The leading decimal number, held to the row's range; the field
        // keeps showing what was typed until the rows are read again.
        long v = std::strtol(text, nullptr, 10);
        // Text without a leading number parses as 0 and is then held to the range too: an emptied
        // field in a row from 1 to 51 stores 1.
        if (v < row->minimum)
            v = row->minimum;
        if (v > row->maximum)
            v = row->maximum;
        row->value = v;
        break;
    }
    default:
        return;
    }
    m_pProps->SetProperty(id, row);
    // Rows marked refresh have the whole page reread, so values the filter altered while taking
    // this one show up.
    if (row->refresh)
        RereadControls();
}

INT_PTR CBaseCodecPropertyPage::OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        HandleCommand(LOWORD(wParam), HIWORD(wParam));
        return 1;
    }
    return CBasePropertyPage::OnReceiveMessage(hwnd, msg, wParam, lParam);
}
