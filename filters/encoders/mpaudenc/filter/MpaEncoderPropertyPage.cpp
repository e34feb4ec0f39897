/*
 * Shows the forced output rate and the resampling switch in a dialog and writes them back to the
 * filter. OnConnect obtains the options interface that the other steps work through, and
 * OnDisconnect gives it up. The dialog's first message fills the list, OnActivate then selects the
 * current rate, and OnApplyChanges reads both controls. List positions stand for rates by way of
 * two parallel tables.
 */
#include "MpaEncoderPropertyPage.h"

#include <new>

#include "MpaEncoderResource.h"

namespace {

// Both tables must keep the same order, with "same as input" last at index 6: entry 2 is 32000 in
// each.
const int kRates[] = {48000, 44100, 32000, 24000, 22050, 16000};
const char* const kEntries[] = {"48000", "44100", "32000", "24000", "22050", "16000", "same as input"};

}  // namespace

CUnknown* WINAPI MpaEncoderPropertyPage::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    MpaEncoderPropertyPage* page = new (std::nothrow) MpaEncoderPropertyPage(outer);
    if (!page && phr)
        *phr = E_OUTOFMEMORY;
    return page;
}

MpaEncoderPropertyPage::MpaEncoderPropertyPage(LPUNKNOWN outer)
    : CBasePropertyPage("MpaEncoderPropertyPage", outer, IDD_MPAENC_PAGE, IDS_MPAENC_PAGE_TITLE)
{}

int MpaEncoderPropertyPage::EntryOfRate(int rate)
{
    for (int i = 0; i < 6; ++i)
        if (kRates[i] == rate)
            return i;
    return 6;
}

int MpaEncoderPropertyPage::RateOfEntry(int entry)
{
    // The range test also catches the -1 that CB_GETCURSEL returns when nothing is selected, which
    // then means no forced rate.
    return entry >= 0 && entry < 6 ? kRates[entry] : 0;
}


HRESULT MpaEncoderPropertyPage::OnConnect(IUnknown* unknown)
{
    if (!unknown)
        return E_POINTER;
    // A successful query adds a reference, which OnDisconnect releases.
    if (FAILED(unknown->QueryInterface(IID_IAudioEncoderOptions, reinterpret_cast<void**>(&options_))) || !options_) {
        options_ = nullptr;
        return E_NOINTERFACE;
    }
    return S_OK;
}

HRESULT MpaEncoderPropertyPage::OnDisconnect()
{
    if (!options_)
        return E_UNEXPECTED;
    options_->Release();
    options_ = nullptr;
    return S_OK;
}

HRESULT MpaEncoderPropertyPage::OnActivate()
{
    if (!options_)
        return E_UNEXPECTED;
    int32_t rate = 0;
    options_->GetSampleRate(&rate);
    SendDlgItemMessageA(m_hwnd, IDC_MPAENC_RATE_LIST, CB_SETCURSEL, EntryOfRate(rate), 0);
    SetDirty();
    return S_OK;
}

HRESULT MpaEncoderPropertyPage::OnApplyChanges()
{
    if (!options_)
        return E_UNEXPECTED;
    const int entry = (int)SendDlgItemMessageA(m_hwnd, IDC_MPAENC_RATE_LIST, CB_GETCURSEL, 0, 0);
    options_->SetSampleRate(RateOfEntry(entry));
    options_->SetResampling(IsDlgButtonChecked(m_hwnd, IDC_MPAENC_RESAMPLING) == BST_CHECKED ? 1 : 0);
    return S_OK;
}

INT_PTR MpaEncoderPropertyPage::OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        // The strings must be in the list before OnActivate selects one by index, so they are
        // added while the dialog is being created.
        for (const char* entry : kEntries)
            SendDlgItemMessageA(hwnd, IDC_MPAENC_RATE_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        int32_t on = 0;
        if (options_)
            options_->GetResampling(&on);
        CheckDlgButton(hwnd, IDC_MPAENC_RESAMPLING, on ? BST_CHECKED : BST_UNCHECKED);
    } else if (msg == WM_COMMAND) {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if ((id == IDC_MPAENC_RATE_LIST && code == CBN_SELCHANGE) || (id == IDC_MPAENC_RESAMPLING && code == BN_CLICKED))
            SetDirty();
    }
    return CBasePropertyPage::OnReceiveMessage(hwnd, msg, wParam, lParam);
}
