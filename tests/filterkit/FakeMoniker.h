// A device moniker stand-in: a property bag of named values, and a moniker
// whose BindToObject creates the object named by the bag's "CLSID" value and
// whose BindToStorage hands out the bag.
#pragma once

#include "KitTypes.h"

#include <map>
#include <string>

namespace kit {

class PropertyBag : public IPropertyBag {
public:
    static PropertyBag* Create();  // one reference

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // E_INVALIDARG for a missing name; the value converted to the caller's
    // type when pVar asks for one.
    STDMETHODIMP Read(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog* pErrorLog) override;
    STDMETHODIMP Write(LPCOLESTR pszPropName, VARIANT* pVar) override;

    HRESULT WriteString(LPCOLESTR name, LPCOLESTR value);
    HRESULT WriteInt(LPCOLESTR name, LONG value);

private:
    PropertyBag();
    virtual ~PropertyBag();
    LONG m_cRef;
    CCritSec m_lock;
    std::map<std::wstring, VARIANT> m_values;
};

class FakeMoniker : public IMoniker {
public:
    // Takes a reference on the bag; one reference on the moniker.
    static FakeMoniker* Create(PropertyBag* pBag, LPCOLESTR displayName);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IPersist / IPersistStream
    STDMETHODIMP GetClassID(CLSID* pClassID) override;
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
    STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    // IMoniker
    STDMETHODIMP BindToObject(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riidResult, void** ppvResult) override;
    STDMETHODIMP BindToStorage(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riid, void** ppvObj) override;
    STDMETHODIMP Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker**) override { return MK_S_REDUCED_TO_SELF; }
    STDMETHODIMP ComposeWith(IMoniker*, BOOL, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP Enum(BOOL, IEnumMoniker** ppenum) override;
    STDMETHODIMP IsEqual(IMoniker* pmkOtherMoniker) override;
    STDMETHODIMP Hash(DWORD* pdwHash) override;
    STDMETHODIMP IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return S_FALSE; }
    STDMETHODIMP GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override { return E_NOTIMPL; }
    STDMETHODIMP Inverse(IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP CommonPrefixWith(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP RelativePathTo(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP GetDisplayName(IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR* ppszDisplayName) override;
    STDMETHODIMP ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG*, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP IsSystemMoniker(DWORD* pdwMksys) override;

    LONG Binds() const { return m_binds; }

private:
    FakeMoniker(PropertyBag* pBag, LPCOLESTR displayName);
    virtual ~FakeMoniker();
    LONG m_cRef;
    PropertyBag* m_pBag;
    std::wstring m_name;
    LONG m_binds;
};

}  // namespace kit
