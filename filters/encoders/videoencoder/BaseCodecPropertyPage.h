// The property page of both video encoder filters: no fixed controls; one
// labelled edit field, drop-down list or check box per row that the filter
// offers through IVexaPageProps. Edits change the pending settings at once,
// Apply makes them the active ones, disconnecting drops what was not
// applied.
#pragma once

#include <DShowBase.h>
#include <vexacodec.h>

class CBaseCodecPropertyPage : public CBasePropertyPage {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    explicit CBaseCodecPropertyPage(LPUNKNOWN outer);
    ~CBaseCodecPropertyPage() override;

    static const int kMaxRows = 128;
    static const int kLabelIdBase = 1000;

protected:
    HRESULT OnConnect(IUnknown* pUnknown) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    void BuildControls();
    HRESULT RereadControls();
    void HandleCommand(int id, int code);

    IVexaPageProps* m_pProps = nullptr;
    HFONT m_font = nullptr;
};
