// The audio encoder's page: the output sample rate ("same as input" for
// none) and internal resampling, applied through IAudioEncoderOptions.
#pragma once

#include <DShowBase.h>

#include <mpaudenc.h>

class MpaEncoderPropertyPage : public CBasePropertyPage {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    explicit MpaEncoderPropertyPage(LPUNKNOWN outer);

    // The list entry of a forced rate (6, "same as input", for any other)
    // and the rate of an entry (0 for "same as input").
    static int EntryOfRate(int rate);
    static int RateOfEntry(int entry);


protected:
    HRESULT OnConnect(IUnknown* unknown) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnDeactivate() override { return S_OK; }
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    IAudioEncoderOptions* options_ = nullptr;
};
