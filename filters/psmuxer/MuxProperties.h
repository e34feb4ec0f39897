// The multiplexer's property page: standard, bit rate and delay with their
// sliders, Cbr and Force, the time-stamp mode, the Pause/Start button and
// the live status, types and chosen mux rate.
#pragma once

#include <imux.h>

#include <DShowBase.h>

class CMuxProperties : public CBasePropertyPage {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN unk, HRESULT* phr);
    explicit CMuxProperties(LPUNKNOWN unk);

    // The standard's maximum rate as the page shows it.
    static int MaxRate(int standard);

protected:
    HRESULT OnConnect(IUnknown* unknown) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void ApplyRateRange();
    void ShowInt(int id, int value);
    bool ReadInt(int id, int* value);
    void ShowTexts();
    void OnEditKillFocus(int id);

    IMux* mux_ = nullptr;
    bool activating_ = false;
    int savedBitrate_ = 0;
    int savedDelay_ = 0;
    int savedStandard_ = 1;
    int maxDelay_ = 100000;
};
