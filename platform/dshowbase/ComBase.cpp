/*
 * Holds the object and lock counts of the module and the reference counting its COM objects share.
 * CUnknown keeps its own count behind the non-delegating methods and, in m_pUnknown, the unknown
 * that controls its lifetime: the outer object's, or its own.
 */
#include "ComBase.h"

LONG CBaseObject::m_cObjects = 0;
HINSTANCE g_hInst = nullptr;
DWORD g_amPlatform = VER_PLATFORM_WIN32_NT;

namespace {
LONG g_cServerLocks = 0;
}

CBaseObject::CBaseObject(const char* pName) : m_pName(pName)
{
    InterlockedIncrement(&m_cObjects);
}

CBaseObject::~CBaseObject()
{
    InterlockedDecrement(&m_cObjects);
}

// The cast works because the non-delegating interface has the same vtable layout as IUnknown. The
// outer unknown isn't AddRef'd, since a reference from inner to outer would form a cycle.
CUnknown::CUnknown(const char* pName, LPUNKNOWN pUnk, HRESULT*)
    : CBaseObject(pName), m_cRef(0),
      m_pUnknown(pUnk ? pUnk : reinterpret_cast<LPUNKNOWN>(static_cast<PNDUNKNOWN>(this)))
{}

STDMETHODIMP CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // Returns the non-delegating side, so an outer object holding this pointer controls the inner
    // object's own count instead of its own.
    if (riid == IID_IUnknown)
        return GetInterface(reinterpret_cast<LPUNKNOWN>(static_cast<PNDUNKNOWN>(this)), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingAddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingRelease()
{
    LONG ref = InterlockedDecrement(&m_cRef);
    if (ref == 0) {
        // A destructor that queries and releases interfaces of this object
        // (aggregated parts, for instance) must not bring it back to zero.
        m_cRef = 1;
        delete this;
        return 0;
    }
    return static_cast<ULONG>(ref);
}

HRESULT GetInterface(LPUNKNOWN pUnk, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = pUnk;
    // The reference is taken through the pointer handed out, so an interface that delegates counts
    // on the outer object.
    pUnk->AddRef();
    return S_OK;
}

HINSTANCE ResourceInstance()
{
    // Until g_hInst is set, resources are looked up in the executable of the process.
    return g_hInst ? g_hInst : GetModuleHandleA(nullptr);
}

LONG ServerLocks()
{
    return g_cServerLocks;
}

void LockServerCount(BOOL fLock)
{
    if (fLock)
        InterlockedIncrement(&g_cServerLocks);
    else
        InterlockedDecrement(&g_cServerLocks);
}
