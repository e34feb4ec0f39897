/*
 * Moves the target rate and length between two text edits and the filter's settings interface.
 * Connecting obtains the interface, activation fills the edits from it, applying parses both edits
 * and passes the numbers on in one call, and disconnecting gives the reference back.
 */
#include "FrameRatePage.h"

#include "FrameRateResource.h"

#include <cstdio>
#include <cstdlib>

FrameRatePage::FrameRatePage(LPUNKNOWN outer)
    : CBasePropertyPage(NAME("Frame rate page"), outer, IDD_FRAMERATE_PAGE, IDS_FRAMERATE_TITLE)
{}

STDMETHODIMP FrameRatePage::Apply()
{
    // The base class skips OnApplyChanges on a page that is not dirty, so text set without a
    // change notification would be ignored.
    if (m_hwnd)
        m_bDirty = TRUE;
    return CBasePropertyPage::Apply();
}

HRESULT FrameRatePage::OnConnect(IUnknown* pUnknown)
{
    if (!pUnknown)
        return E_POINTER;
    return pUnknown->QueryInterface(IID_IFrameRateSettings, reinterpret_cast<void**>(&m_settings));
}

HRESULT FrameRatePage::OnDisconnect()
{
    if (m_settings)
        m_settings->Release();
    m_settings = nullptr;
    return S_OK;
}

HRESULT FrameRatePage::OnActivate()
{
    unsigned long rate = 0;
    unsigned long long length = 0;
    if (m_settings)
        m_settings->GetTarget(&rate, &length);
    char text[32];
    std::snprintf(text, sizeof text, "%lu", rate);
    SetDlgItemTextA(m_hwnd, IDC_FRAMERATE_RATE, text);
    std::snprintf(text, sizeof text, "%llu", length);
    SetDlgItemTextA(m_hwnd, IDC_FRAMERATE_LENGTH, text);
    // Filling the edits can itself raise EN_CHANGE and mark the page dirty, so the flag is cleared
    // last.
    SetClean();
    return S_OK;
}

HRESULT FrameRatePage::OnApplyChanges()
{
    if (!m_settings || !m_hwnd)
        return E_UNEXPECTED;
    char rateText[32] = {}, lengthText[32] = {};
    GetDlgItemTextA(m_hwnd, IDC_FRAMERATE_RATE, rateText, sizeof rateText);
    GetDlgItemTextA(m_hwnd, IDC_FRAMERATE_LENGTH, lengthText, sizeof lengthText);
    char* end = nullptr;
    const unsigned long rate = std::strtoul(rateText, &end, 10);
    // Without digits end stays at the start, and with trailing text it stops early: "" and "25x"
    // are refused, "2500" passes.
    if (end == rateText || *end)
        return E_INVALIDARG;
    const unsigned long long length = std::strtoull(lengthText, &end, 10);
    if (end == lengthText || *end)
        return E_INVALIDARG;
    return m_settings->SetTarget(rate, length);
}

INT_PTR FrameRatePage::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
        SetDirty();
        return TRUE;
    }
    return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}
