/*
 * Serves one COM class from a DLL and writes or removes its registry entries. DllGetClassObject
 * hands out a single static factory, whose CreateInstance makes a new HarnessObject on each
 * successful call. Living objects and server locks are counted in two globals, and DllCanUnloadNow
 * agrees to unloading only when both are zero. DllMain has to store the module handle before
 * DllRegisterServer can ask for the DLL's own path.
 */
#include "comserver.h"
#include <cstdio>
#include <new>

namespace {

HMODULE g_module;
LONG g_objects;
LONG g_locks;

class HarnessObject : public IHarnessAnswer {
public:
    HarnessObject() { InterlockedIncrement(&g_objects); }
    virtual ~HarnessObject() { InterlockedDecrement(&g_objects); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IHarnessAnswer) {
            *ppv = static_cast<IHarnessAnswer*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&m_ref); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because m_ref is gone once the object has deleted itself.
        LONG r = InterlockedDecrement(&m_ref);
        if (r == 0)
            delete this;
        return r;
    }
    HRESULT STDMETHODCALLTYPE GetAnswer(LONG* value) override
    {
        if (!value)
            return E_POINTER;
        *value = 42;
        return S_OK;
    }

private:
    // A new object already carries its creator's reference.
    LONG m_ref = 1;
};

// Lives as long as the DLL, so its reference counts are constants and QueryInterface skips AddRef;
// only LockServer makes a client's hold on the server count.
class Factory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        HarnessObject* obj = new (std::nothrow) HarnessObject;
        if (!obj)
            return E_OUTOFMEMORY;
        // On success the count goes 1, 2, 1 and the caller owns the object. When the interface is
        // refused it goes from 1 to 0, and Release deletes the object.
        HRESULT hr = obj->QueryInterface(riid, ppv);
        obj->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            InterlockedIncrement(&g_locks);
        else
            InterlockedDecrement(&g_locks);
        return S_OK;
    }
};

Factory g_factory;

void clsidKey(char* buf, size_t size)
{
    LPOLESTR wide = nullptr;
    StringFromCLSID(CLSID_HarnessObject, &wide);
    char clsid[64] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, clsid, sizeof clsid, nullptr, nullptr);
    CoTaskMemFree(wide);
    snprintf(buf, size, "CLSID\\%s", clsid);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    if (clsid != CLSID_HarnessObject)
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}

STDAPI DllCanUnloadNow()
{
    return (g_objects == 0 && g_locks == 0) ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer()
{
    char key[128], path[MAX_PATH];
    clsidKey(key, sizeof key);
    // The DLL's handle is needed here; a null handle would give the path of the registering
    // program.
    GetModuleFileNameA(g_module, path, sizeof path);
    HKEY clsid, server;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_WRITE, nullptr, &clsid, nullptr) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    // The length includes the terminating zero: 14 characters and one more, as "Both" below is 4
    // and one.
    RegSetValueExA(clsid, nullptr, 0, REG_SZ, (const BYTE*)"Harness Object", 15);
    LONG rc = RegCreateKeyExA(clsid, "InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &server, nullptr);
    RegCloseKey(clsid);
    if (rc != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    RegSetValueExA(server, nullptr, 0, REG_SZ, (const BYTE*)path, (DWORD)strlen(path) + 1);
    RegSetValueExA(server, "ThreadingModel", 0, REG_SZ, (const BYTE*)"Both", 5);
    RegCloseKey(server);
    return S_OK;
}

STDAPI DllUnregisterServer()
{
    char key[128];
    clsidKey(key, sizeof key);
    LONG rc = RegDeleteTreeA(HKEY_CLASSES_ROOT, key);
    // A key that is already absent counts as success, so unregistering twice does no harm.
    return (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) ? S_OK : SELFREG_E_CLASS;
}
