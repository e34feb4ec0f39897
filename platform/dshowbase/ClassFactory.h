// The class-factory table of a filter module and the exports built on it.
//
// Every module defines
//     CFactoryTemplate g_Templates[] = { { L"Name", &CLSID_X, CreateX, nullptr, &sudX }, ... };
//     int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
// and exports DllGetClassObject, DllCanUnloadNow, DllRegisterServer and
// DllUnregisterServer (the last two usually as AMovieDllRegisterServer2).
#pragma once

#include "ComBase.h"

#include <new>
#include <type_traits>

// Registration description of a filter, in the form IFilterMapper2 takes
// (pin and type records are the system's REGFILTERPINS and REGPINTYPES).
typedef REGPINTYPES AMOVIESETUP_MEDIATYPE;
typedef REGFILTERPINS AMOVIESETUP_PIN;
struct AMOVIESETUP_FILTER {
    const CLSID* clsID;
    const WCHAR* strName;
    DWORD dwMerit;
    UINT nPins;
    const AMOVIESETUP_PIN* lpPin;
};
typedef const AMOVIESETUP_FILTER* LPAMOVIESETUP_FILTER;

class CFactoryTemplate {
public:
    const WCHAR* m_Name;
    const CLSID* m_ClsID;
    LPFNNewCOMObject m_lpfnNew;
    LPFNInitRoutine m_lpfnInit;
    const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;

    BOOL IsClassID(REFCLSID rclsid) const { return m_ClsID && IsEqualCLSID(*m_ClsID, rclsid); }
    CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) const { return m_lpfnNew(pUnk, phr); }
};

extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;

// The class object handed out by DllGetClassObject for one template.
class CClassFactory : public IClassFactory, public CBaseObject {
public:
    explicit CClassFactory(const CFactoryTemplate* pTemplate);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** pv) override;
    STDMETHODIMP LockServer(BOOL fLock) override;

    // Creates an object of the template as COM expects: an outer object may
    // only ask for IUnknown; a creation that reports failure is deleted.
    static HRESULT CreateFromTemplate(const CFactoryTemplate* pTemplate, LPUNKNOWN pUnkOuter, REFIID riid, void** ppv);

private:
    const CFactoryTemplate* m_pTemplate;
    LONG m_cRef;
};

// The module's entry point: records the module handle, sets up the trace and
// runs the templates' load routines. A module whose DllMain is not its own
// gets one that calls this.
extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID pv);

// The creation function of a template for a class constructed from its
// outer unknown (and, where it has one, an HRESULT it reports through).
template <class T> CUnknown* WINAPI CreateInstanceOf(LPUNKNOWN outer, HRESULT* phr)
{
    HRESULT hr = S_OK;
    T* object;
    if constexpr (std::is_constructible<T, LPUNKNOWN, HRESULT*>::value)
        object = new (std::nothrow) T(outer, &hr);
    else
        object = new (std::nothrow) T(outer);
    if (object && FAILED(hr)) {
        delete object;
        object = nullptr;
    }
    if (phr)
        *phr = object ? S_OK : (FAILED(hr) ? hr : E_OUTOFMEMORY);
    return object;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** pv);
STDAPI DllCanUnloadNow();

// Writes (bRegister TRUE) or removes every template's server key
// (CLSID\{clsid} with its name, InprocServer32 = the module path and
// ThreadingModel "Both") and registers or unregisters every template that
// has setup data with the filter mapper, in the legacy filter category.
STDAPI AMovieDllRegisterServer2(BOOL bRegister);
STDAPI AMovieDllRegisterServer();
STDAPI AMovieDllUnregisterServer();
// For modules that stand in for a platform class: registers (or removes)
// only the classes that no other module serves, so that the platform's own
// or another vendor's registration always wins and is never removed. A
// class already served by a module of this module's file name counts as
// ours (a rebuilt or moved copy).
STDAPI AMovieDllRegisterServerIfAbsent(BOOL bRegister);

// The single steps, for modules that register more than the table says.
STDAPI AMovieSetupRegisterServer(const CLSID& clsServer, LPCWSTR szDescription, LPCWSTR szFileName,
                                 LPCWSTR szThreadingModel = L"Both", LPCWSTR szServerType = L"InprocServer32");
STDAPI AMovieSetupUnregisterServer(const CLSID& clsServer);
// Registers or unregisters one filter through IFilterMapper2 in a category
// (null: the legacy filter category).
STDAPI AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER* psetupdata, IFilterMapper2* pIFM2, BOOL bRegister,
                                  const CLSID* pCategory = nullptr);
