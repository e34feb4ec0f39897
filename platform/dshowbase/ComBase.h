// COM object plumbing shared by every filter module: object counting for
// DllCanUnloadNow, a non-delegating IUnknown with aggregation, and the
// interface-table helpers that filter classes build on.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <dvdmedia.h>
#include <olectl.h>
#include <new>

// Object names are debugging aids only (ANSI, like the rest of the system).
#ifndef NAME
#define NAME(x) (x)
#endif

// The IUnknown of an object that may be aggregated. Its three slots have the
// same layout as IUnknown's, so a pointer to it can stand in for the owner
// when the object is not aggregated.
struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};
typedef INonDelegatingUnknown* PNDUNKNOWN;

// Every object of a module counts itself here, so that DllCanUnloadNow can
// answer while objects or class factories are alive.
class CBaseObject {
public:
    explicit CBaseObject(const char* pName);
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;
    virtual ~CBaseObject();

    static LONG ObjectsActive() { return m_cObjects; }
    const char* ObjectName() const { return m_pName; }

private:
    const char* m_pName;
    static LONG m_cObjects;
};

class CUnknown : public INonDelegatingUnknown, public CBaseObject {
public:
    // pUnk is the controlling (outer) IUnknown when aggregated, else null.
    CUnknown(const char* pName, LPUNKNOWN pUnk, HRESULT* phr = nullptr);

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    // The object that answers QueryInterface, AddRef and Release.
    LPUNKNOWN GetOwner() const { return m_pUnknown; }
    LONG RefCount() const { return m_cRef; }

protected:
    volatile LONG m_cRef;

private:
    LPUNKNOWN const m_pUnknown;
};

// Hands out an interface pointer with a reference added.
HRESULT GetInterface(LPUNKNOWN pUnk, void** ppv);

// The three IUnknown methods of a class derived from CUnknown and from COM
// interfaces: they go to the owner, so aggregation works.
#define DECLARE_IUNKNOWN                                                                                               \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override                                                      \
    {                                                                                                                  \
        return GetOwner()->QueryInterface(riid, ppv);                                                                  \
    }                                                                                                                  \
    STDMETHODIMP_(ULONG) AddRef() override                                                                             \
    {                                                                                                                  \
        return GetOwner()->AddRef();                                                                                   \
    }                                                                                                                  \
    STDMETHODIMP_(ULONG) Release() override                                                                            \
    {                                                                                                                  \
        return GetOwner()->Release();                                                                                  \
    }

// Creation function of a class factory entry: returns the new object (its
// reference count 0) or null, and sets *phr on failure.
typedef CUnknown*(CALLBACK* LPFNNewCOMObject)(LPUNKNOWN pUnkOuter, HRESULT* phr);
// Called for every entry when the module loads (TRUE) and unloads (FALSE).
typedef void(CALLBACK* LPFNInitRoutine)(BOOL bLoading, const CLSID* rclsid);

// Module handle of the DLL (or null in an exe), set by DllEntryPoint.
extern HINSTANCE g_hInst;
// Platform id of the running system (VER_PLATFORM_WIN32_NT under Wine).
extern DWORD g_amPlatform;
// The module handle to load resources from: g_hInst, or the exe when null.
HINSTANCE ResourceInstance();

// Counts IClassFactory::LockServer calls.
LONG ServerLocks();
void LockServerCount(BOOL fLock);
