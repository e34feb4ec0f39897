/*
 * Shows the resizer's sizes and mode in a dialog and writes the user's choice back through
 * IResize. OnConnect obtains the interface pointer that the other methods use, and OnDisconnect
 * gives it up. OnActivate fills the controls and resets the pending values, OnReceiveMessage
 * collects edits into them, and OnApplyChanges sends them in a single put_Size call.
 */
#include "ResizerPropertyPage.h"

#include <cstdio>
#include <new>

#include "ResizerResource.h"

CUnknown* WINAPI ResizerPropertyPage::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    ResizerPropertyPage* page = new (std::nothrow) ResizerPropertyPage(outer);
    if (!page && phr)
        *phr = E_OUTOFMEMORY;
    return page;
}

ResizerPropertyPage::ResizerPropertyPage(LPUNKNOWN outer)
    : CBasePropertyPage("ResizerPropertyPage", outer, IDD_RESIZER_PAGE, IDS_RESIZER_TITLE)
{}

HRESULT ResizerPropertyPage::OnConnect(IUnknown* unknown)
{
    if (!unknown)
        return E_POINTER;
    // QueryInterface adds the reference that OnDisconnect releases, and its failure code goes back
    // to the caller unchanged.
    return unknown->QueryInterface(IID_IResize, reinterpret_cast<void**>(&resize_));
}

HRESULT ResizerPropertyPage::OnDisconnect()
{
    if (resize_)
        resize_->Release();
    resize_ = nullptr;
    return S_OK;
}

HRESULT ResizerPropertyPage::OnActivate()
{
    // The size stays at -1 until an edit loses focus, so applying a mode change alone sends no
    // size read from the dialog.
    pendingWidth_ = pendingHeight_ = -1;
    if (!resize_)
        return E_UNEXPECTED;
    char text[64];
    int w = -1, h = -1;
    resize_->get_InputSize(&w, &h);
    std::snprintf(text, sizeof text, "%d * %d", w, h);
    SetDlgItemTextA(m_hwnd, IDC_RESIZER_INPUT_SIZE, text);
    long mode = 0;
    resize_->get_Size(&w, &h, &mode);
    std::snprintf(text, sizeof text, "%d", w);
    SetDlgItemTextA(m_hwnd, IDC_RESIZER_WIDTH, text);
    std::snprintf(text, sizeof text, "%d", h);
    SetDlgItemTextA(m_hwnd, IDC_RESIZER_HEIGHT, text);
    pendingMode_ = mode;
    // The radio button ids must be consecutive and in mode order: mode 2 checks
    // IDC_RESIZER_MODE_FIRST + 2. A mode outside 0 to 3 has no button and checks none.
    if (mode >= 0 && mode <= 3)
        CheckRadioButton(m_hwnd, IDC_RESIZER_MODE_FIRST, IDC_RESIZER_MODE_LAST, IDC_RESIZER_MODE_FIRST + mode);
    return S_OK;
}

HRESULT ResizerPropertyPage::OnApplyChanges()
{
    if (!resize_)
        return E_UNEXPECTED;
    const HRESULT hr = resize_->put_Size(pendingWidth_, pendingHeight_, pendingMode_);
    SetClean();
    return hr;
}

INT_PTR ResizerPropertyPage::OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && resize_) {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (code == BN_CLICKED && id >= IDC_RESIZER_MODE_FIRST && id <= IDC_RESIZER_MODE_LAST) {
            pendingMode_ = id - IDC_RESIZER_MODE_FIRST;
            SetDirty();
            return TRUE;
        }
        // Both edits are read whichever one lost focus, so a new width is never sent with -1 as
        // the height, or the reverse.
        if (code == EN_KILLFOCUS && (id == IDC_RESIZER_WIDTH || id == IDC_RESIZER_HEIGHT)) {
            pendingWidth_ = static_cast<int>(GetDlgItemInt(hwnd, IDC_RESIZER_WIDTH, nullptr, FALSE));
            pendingHeight_ = static_cast<int>(GetDlgItemInt(hwnd, IDC_RESIZER_HEIGHT, nullptr, FALSE));
            int w = 0, h = 0;
            long mode = 0;
            resize_->get_Size(&w, &h, &mode);
            // Merely tabbing through the edits leaves the page clean, because only a size that
            // differs from the filter's marks it dirty.
            if (pendingWidth_ != w || pendingHeight_ != h)
                SetDirty();
            return TRUE;
        }
    }
    return CBasePropertyPage::OnReceiveMessage(hwnd, msg, wParam, lParam);
}
