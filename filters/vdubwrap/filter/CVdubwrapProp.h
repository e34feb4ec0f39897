// The plug-in host's page: pick a .vdf file, load it, open its dialog, and
// on Apply hand over the parameters and start the plug-in. It talks to the
// filter only through IVdubwrap.
#pragma once

#include <DShowBase.h>
#include <vdubwrap_interface.h>

class CVdubwrapProp : public CBasePropertyPage {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    explicit CVdubwrapProp(LPUNKNOWN outer);

    STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(LPMSG) override { return E_NOTIMPL; }

protected:
    HRESULT OnConnect(IUnknown* unknown) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnDeactivate() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void Message(const char* text, UINT icon) const;
    void Browse();
    // Configure with the input's format; false (after the message) when
    // the plug-in has no dialog.
    bool ConfigurePlugin();

    IVdubwrap* vdubwrap_ = nullptr;
    bool active_ = false;
    bool loaded_ = false;
    bool configured_ = false;
    char path_[MAX_PATH] = {};
    VdubwrapParameters parameters_ = {1, 0.5};
};
