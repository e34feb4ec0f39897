// The frame-rate converter's page: the rate in frames per 100 s (edit 610)
// and the length in ms (edit 613). Apply takes whatever the edits hold, so
// a caller that fills them programmatically needs no typing to count.
#pragma once

#include <DShowBase.h>

#include "FrameRateFilter.h"

class FrameRatePage : public CBasePropertyPage {
public:
    explicit FrameRatePage(LPUNKNOWN outer);

    STDMETHODIMP Apply() override;

protected:
    HRESULT OnConnect(IUnknown* pUnknown) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    IFrameRateSettings* m_settings = nullptr;
};
