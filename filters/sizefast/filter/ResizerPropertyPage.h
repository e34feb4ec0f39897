// The fast resizer's page: the input size, the output size in two edits
// and the geometry mode as radio buttons; Apply hands them to IResize.
#pragma once

#include <DShowBase.h>
#include <resize_interfaces.h>

class ResizerPropertyPage : public CBasePropertyPage {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    explicit ResizerPropertyPage(LPUNKNOWN outer);

protected:
    HRESULT OnConnect(IUnknown* pUnknown) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    IResize* resize_ = nullptr;
    // -1 keeps the filter's value on Apply.
    int pendingWidth_ = -1;
    int pendingHeight_ = -1;
    long pendingMode_ = 0;
};
