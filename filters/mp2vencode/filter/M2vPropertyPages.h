// The encoder's two pages: the information page (name and version, its
// media fields unknown) and the options page over the process's options
// block, which Apply hands to the filter through IM2vEncoderOptions2.
#pragma once

#include <DShowBase.h>

#include <m2vencoder.h>

class M2vInfoPage : public CBasePropertyPage {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    explicit M2vInfoPage(LPUNKNOWN outer);

protected:
    HRESULT OnConnect(IUnknown*) override { return S_OK; }
    HRESULT OnDisconnect() override { return E_UNEXPECTED; }
    HRESULT OnActivate() override;
};

class M2vOptionsPage : public CBasePropertyPage {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    explicit M2vOptionsPage(LPUNKNOWN outer);
    ~M2vOptionsPage() override;

protected:
    HRESULT OnConnect(IUnknown* pUnknown) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowOptions();
    void EnableCustom(bool on);
    void MarkDirty();

    IM2vEncoderOptions2* m_pOptions;
    bool m_bInitialising;
};

// The page's debug switch (only the page reads it).
int M2vDebugFlag();
// Reads a number as the page does: leading blanks, an optional sign, then
// digits up to the first other character; 0 without a digit there.
int M2vParsePageNumber(const char* text);
