/*
 * Declares a property page that edits one value of a connected property bag, built through its
 * static factory because the constructor is private.
 */
#pragma once

#include "DShowBase.h"

class TestPage : public CBasePropertyPage {
public:
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    ~TestPage() override;

protected:
    HRESULT OnConnect(IUnknown* pUnknown) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    explicit TestPage(LPUNKNOWN pUnk);
    /* Owned reference, null while no object is connected. */
    IPropertyBag* m_pBag;
    bool m_bLoading;
};
