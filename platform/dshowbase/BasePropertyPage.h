// A property page over a dialog resource, as a plain COM object that a
// property frame drives through IPropertyPage. Derived pages react in the
// On... hooks and call SetDirty when the user changes something.
#pragma once

#include "ComBase.h"

class CBasePropertyPage : public IPropertyPage, public CUnknown {
public:
    // DialogId: the dialog template (a child dialog); TitleId: the string
    // with the page's title. Both are looked up in the module's resources.
    CBasePropertyPage(const char* pName, LPUNKNOWN pUnk, int DialogId, int TitleId);
    ~CBasePropertyPage() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPropertyPage
    STDMETHODIMP SetPageSite(LPPROPERTYPAGESITE pPageSite) override;
    STDMETHODIMP Activate(HWND hwndParent, LPCRECT prect, BOOL fModal) override;
    STDMETHODIMP Deactivate() override;
    STDMETHODIMP GetPageInfo(LPPROPPAGEINFO pPageInfo) override;
    // One object connects the page (OnConnect), none disconnects it.
    STDMETHODIMP SetObjects(ULONG cObjects, LPUNKNOWN* ppUnk) override;
    STDMETHODIMP Show(UINT nCmdShow) override;
    STDMETHODIMP Move(LPCRECT prect) override;
    STDMETHODIMP IsPageDirty() override { return m_bDirty ? S_OK : S_FALSE; }
    // OnApplyChanges when dirty; the page is clean after it succeeds.
    STDMETHODIMP Apply() override;
    STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(LPMSG) override { return E_NOTIMPL; }

    HWND Window() const { return m_hwnd; }

protected:
    virtual HRESULT OnConnect(IUnknown* pUnknown);
    virtual HRESULT OnDisconnect();
    virtual HRESULT OnActivate();
    virtual HRESULT OnDeactivate();
    virtual HRESULT OnApplyChanges();
    // Messages of the page's dialog; return TRUE for a handled message.
    virtual INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    // Marks the page changed and tells the page site.
    void SetDirty();
    void SetClean() { m_bDirty = FALSE; }

    HWND m_hwnd;
    IPropertyPageSite* m_pPageSite;
    BOOL m_bObjectSet;
    BOOL m_bDirty;
    int m_TitleId;
    int m_DialogId;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
};
