/*
 * Shows the multiplexer's settings in a dialog and passes changes on through IMux. OnConnect takes
 * the interface and remembers rate, delay and standard; OnActivate fills the controls;
 * OnReceiveMessage then writes each change to the multiplexer at once, without waiting for Apply.
 * OnApplyChanges therefore only renews the remembered values, and OnDisconnect writes them back,
 * which undoes whatever was not applied. Sliders work in percent, while the edit fields hold the
 * exact numbers.
 */
#include "MuxProperties.h"

#include "MuxResource.h"

#include <commctrl.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Ties each radio button to its MuxStandard value. OnActivate reads it to find the button to
// check, and the click handler reads it the other way round.
const struct {
    int id;
    int standard;
} kStandardButtons[] = {{IDC_MUX_DVD, 1},  {IDC_MUX_DVR, 4},   {IDC_MUX_VCD, 2},  {IDC_MUX_SVCD, 3},
                        {IDC_MUX_XVCD, 5}, {IDC_MUX_MPEG1, 6}, {IDC_MUX_MPEG2, 7}};

}  // namespace

CUnknown* WINAPI CMuxProperties::CreateInstance(LPUNKNOWN unk, HRESULT* phr)
{
    CMuxProperties* p = new (std::nothrow) CMuxProperties(unk);
    if (!p && phr)
        *phr = E_OUTOFMEMORY;
    return p;
}

CMuxProperties::CMuxProperties(LPUNKNOWN unk)
    : CBasePropertyPage("Multiplexer Property Page", unk, IDD_MUX_PROPERTIES, IDS_MUX_TITLE)
{}

// Repeats the maxRate column of the table in MuxStandards.cpp, so a change there is needed here
// too. The default branch serves DVD (1), DVR (4) and unknown numbers.
int CMuxProperties::MaxRate(int standard)
{
    switch (standard) {
    case 2:
        return 1411200;
    case 3:
    case 5:
        return 2788800;
    case 6:
    case 7:
        return 25000000;
    default:
        return 10080000;
    }
}

HRESULT CMuxProperties::OnConnect(IUnknown* unknown)
{
    if (!unknown)
        return E_POINTER;
    // The reference gained here is held until OnDisconnect releases it.
    const HRESULT hr = unknown->QueryInterface(IID_IMux, reinterpret_cast<void**>(&mux_));
    if (FAILED(hr))
        return hr;
    mux_->get_Bitrate(&savedBitrate_);
    mux_->get_Delay(&savedDelay_);
    mux_->get_Standard(&savedStandard_);
    return S_OK;
}

HRESULT CMuxProperties::OnDisconnect()
{
    // A second call finds mux_ null and does nothing. After Apply the remembered values are the
    // current ones, so writing them back changes nothing. Cbr, Force, the time-stamp mode and the
    // maximum delay are not put back.
    if (!mux_)
        return S_OK;
    // Cancelling undoes the rate, the delay and the standard.
    mux_->put_Bitrate(savedBitrate_);
    mux_->put_Delay(savedDelay_);
    mux_->put_Standard(savedStandard_);
    mux_->Release();
    mux_ = nullptr;
    return S_OK;
}

void CMuxProperties::ShowInt(int id, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    SetDlgItemTextA(m_hwnd, id, text);
}

// Accepts a whole decimal number only: an empty field or "12x" returns false and leaves *value as
// it was. Too large a number is clamped by strtol to the limit of long, so the callers' range
// checks still matter.
bool CMuxProperties::ReadInt(int id, int* value)
{
    char text[32] = {};
    GetDlgItemTextA(m_hwnd, id, text, sizeof text);
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != 0)
        return false;
    *value = int(v);
    return true;
}

void CMuxProperties::ShowTexts()
{
    char* text = nullptr;
    if (SUCCEEDED(mux_->get_StatusText(&text)) && text)
        SetDlgItemTextA(m_hwnd, IDC_MUX_STATUS_EDIT, text);
    if (SUCCEEDED(mux_->get_AudioTypeText(&text)) && text)
        SetDlgItemTextA(m_hwnd, IDC_MUX_AUDIOTYPE_EDIT, text);
    if (SUCCEEDED(mux_->get_VideoTypeText(&text)) && text)
        SetDlgItemTextA(m_hwnd, IDC_MUX_VIDEOTYPE_EDIT, text);
    int rate = 0;
    mux_->get_MuxRate(&rate);
    ShowInt(IDC_MUX_MUXRATE_EDIT, rate);
}

// Sets the rate to the maximum of the current standard, then shows what the multiplexer reports
// back. The standard has to be stored before this is called.
void CMuxProperties::ApplyRateRange()
{
    int standard = 1;
    mux_->get_Standard(&standard);
    const int maximum = MaxRate(standard);
    ShowInt(IDC_MUX_MAXRATE_EDIT, maximum);
    mux_->put_Bitrate(maximum);
    HWND slider = GetDlgItem(m_hwnd, IDC_MUX_BITRATE_SLIDER);
    SendMessageA(slider, TBM_SETRANGE, TRUE, MAKELONG(0, 100));
    SendMessageA(slider, TBM_SETTIC, 0, 50);
    SendMessageA(slider, TBM_SETPAGESIZE, 0, 1);
    int bitrate = 0;
    mux_->get_Bitrate(&bitrate);
    // The slider holds whole percent. The product needs 64 bits: 25000000 * 100 is 2500000000,
    // more than an int can hold.
    SendMessageA(slider, TBM_SETPOS, TRUE, LPARAM(int64_t(bitrate) * 100 / maximum));
    ShowInt(IDC_MUX_BITRATE_EDIT, bitrate > 50000000 ? 50000000 : bitrate);
}

HRESULT CMuxProperties::OnActivate()
{
    // While this is set OnReceiveMessage hands everything to the base class, so filling the
    // controls cannot write to the multiplexer or mark the page dirty.
    activating_ = true;
    HWND combo = GetDlgItem(m_hwnd, IDC_MUX_TIMESTAMP_COMBO);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    SendMessageA(combo, CB_ADDSTRING, 0, LPARAM("internal"));
    SendMessageA(combo, CB_ADDSTRING, 0, LPARAM("external"));
    int v = 0;
    mux_->get_TimeStampMode(&v);
    // The mode number is the list index, so "internal" has to stay entry 0 and "external" entry 1.
    SendMessageA(combo, CB_SETCURSEL, WPARAM(v), 0);
    int standard = 1;
    mux_->get_Standard(&standard);
    int checked = IDC_MUX_DVD;
    for (const auto& b : kStandardButtons)
        if (b.standard == standard)
            checked = b.id;
    CheckRadioButton(m_hwnd, IDC_MUX_DVD, IDC_MUX_MPEG2, checked);
    mux_->get_Force(&v);
    CheckDlgButton(m_hwnd, IDC_MUX_FORCE, v ? BST_CHECKED : BST_UNCHECKED);
    mux_->get_Cbr(&v);
    CheckDlgButton(m_hwnd, IDC_MUX_CBR, v ? BST_CHECKED : BST_UNCHECKED);
    ApplyRateRange();
    int delay = 0;
    mux_->get_Delay(&delay);
    mux_->get_MaxDelay(&maxDelay_);
    HWND slider = GetDlgItem(m_hwnd, IDC_MUX_DELAY_SLIDER);
    SendMessageA(slider, TBM_SETRANGE, TRUE, MAKELONG(0, 200));
    SendMessageA(slider, TBM_SETTIC, 0, 10);
    // Position 100 is no delay, 0 and 200 are the extremes: with a maximum of 100000, a delay of
    // -50000 gives -50 + 100 = 50. A maximum of 0 would divide by zero, so the slider is centred
    // instead.
    SendMessageA(slider, TBM_SETPOS, TRUE, maxDelay_ ? LPARAM(int64_t(delay) * 100 / maxDelay_ + 100) : 100);
    ShowInt(IDC_MUX_DELAY_EDIT, delay);
    ShowInt(IDC_MUX_MAXDELAY_EDIT, maxDelay_);
    ShowTexts();
    mux_->get_PauseOutput(&v);
    SetDlgItemTextA(m_hwnd, IDC_MUX_PAUSE, v ? "Start" : "Pause");
    activating_ = false;
    return S_OK;
}

HRESULT CMuxProperties::OnApplyChanges()
{
    mux_->get_Bitrate(&savedBitrate_);
    mux_->get_Delay(&savedDelay_);
    mux_->get_Standard(&savedStandard_);
    return S_OK;
}

// Takes over a typed value when the user leaves the field. Unreadable or out-of-range input is
// replaced by the value in force, and the page does not become dirty.
void CMuxProperties::OnEditKillFocus(int id)
{
    int v = 0;
    const bool ok = ReadInt(id, &v);
    if (id == IDC_MUX_BITRATE_EDIT) {
        int standard = 1;
        mux_->get_Standard(&standard);
        const int maximum = MaxRate(standard);
        if (ok && v >= 0 && v <= maximum) {
            // The slider gets the rounded percentage and the multiplexer the exact rate: 1000000
            // of 2788800 shows as 35, which as a slider position would mean 976080. TBM_SETPOS
            // sends no WM_HSCROLL, so the exact value is not overwritten.
            SendDlgItemMessageA(m_hwnd, IDC_MUX_BITRATE_SLIDER, TBM_SETPOS, TRUE, LPARAM(int64_t(v) * 100 / maximum));
            mux_->put_Bitrate(v);
            SetDirty();
        } else {
            mux_->get_Bitrate(&v);
            ShowInt(id, v);
        }
    } else if (id == IDC_MUX_DELAY_EDIT) {
        if (ok && v >= -maxDelay_ && v <= maxDelay_) {
            if (maxDelay_)
                SendDlgItemMessageA(m_hwnd, IDC_MUX_DELAY_SLIDER, TBM_SETPOS, TRUE,
                                    LPARAM(int64_t(v) * 100 / maxDelay_ + 100));
            mux_->put_Delay(v);
            SetDirty();
        } else {
            mux_->get_Delay(&v);
            ShowInt(id, v);
        }
    } else if (id == IDC_MUX_MAXDELAY_EDIT) {
        if (ok && v >= 0) {
            maxDelay_ = v;
            mux_->put_MaxDelay(v);
            SetDirty();
        } else {
            ShowInt(id, maxDelay_);
        }
    }
}

INT_PTR CMuxProperties::OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (activating_ || !mux_)
        return CBasePropertyPage::OnReceiveMessage(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (code == EN_KILLFOCUS) {
            OnEditKillFocus(id);
            return TRUE;
        }
        if (code == CBN_SELCHANGE && id == IDC_MUX_TIMESTAMP_COMBO) {
            mux_->put_TimeStampMode(int(SendMessageA(HWND(lParam), CB_GETCURSEL, 0, 0)));
            SetDirty();
            return TRUE;
        }
        if (code != BN_CLICKED)
            break;
        for (const auto& b : kStandardButtons)
            if (b.id == id) {
                // Stored first, because ApplyRateRange reads the standard back to find its
                // maximum. The rate chosen before is lost.
                mux_->put_Standard(b.standard);
                ApplyRateRange();
                SetDirty();
                return TRUE;
            }
        if (id == IDC_MUX_CBR || id == IDC_MUX_FORCE) {
            const int on = IsDlgButtonChecked(hwnd, id) == BST_CHECKED ? 1 : 0;
            id == IDC_MUX_CBR ? mux_->put_Cbr(on) : mux_->put_Force(on);
            SetDirty();
            return TRUE;
        }
        if (id == IDC_MUX_PAUSE) {
            char label[16] = {};
            GetDlgItemTextA(hwnd, id, label, sizeof label);
            // The caption holds the state: it names the action the next click takes. Pausing works
            // at once and is no setting to apply, hence no SetDirty.
            const bool pause = lstrcmpA(label, "Pause") == 0;
            mux_->put_PauseOutput(pause ? 1 : 0);
            SetDlgItemTextA(hwnd, id, pause ? "Start" : "Pause");
            return TRUE;
        }
        break;
    }
    case WM_HSCROLL: {
        const int code = LOWORD(wParam);
        // Page steps are not listed, but the TB_ENDTRACK that follows them brings their final
        // position here.
        if (code != TB_LINEUP && code != TB_LINEDOWN && code != TB_THUMBTRACK && code != TB_ENDTRACK)
            break;
        HWND slider = HWND(lParam);
        const int pos = int(SendMessageA(slider, TBM_GETPOS, 0, 0));
        if (GetDlgCtrlID(slider) == IDC_MUX_BITRATE_SLIDER) {
            int standard = 1;
            mux_->get_Standard(&standard);
            const int v = int(int64_t(MaxRate(standard)) * pos / 100);
            mux_->put_Bitrate(v);
            ShowInt(IDC_MUX_BITRATE_EDIT, v);
        } else {
            // Reverse of the mapping in OnActivate: position 75 with a maximum of 100000 gives -25
            // * 100000 / 100 = -25000.
            const int v = (pos - 100) * maxDelay_ / 100;
            mux_->put_Delay(v);
            ShowInt(IDC_MUX_DELAY_EDIT, v);
        }
        SetDirty();
        return TRUE;
    }
    default:
        break;
    }
    return CBasePropertyPage::OnReceiveMessage(hwnd, msg, wParam, lParam);
}
