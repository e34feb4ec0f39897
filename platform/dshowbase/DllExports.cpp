// The module exports that read the module's template table.
#include "ClassFactory.h"
#include "DebugTrace.h"

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** pv)
{
    if (!pv)
        return E_POINTER;
    *pv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory)
        return E_NOINTERFACE;
    for (int i = 0; i < g_cTemplates; i++) {
        const CFactoryTemplate* pT = &g_Templates[i];
        if (!pT->IsClassID(rclsid))
            continue;
        CClassFactory* pFactory = new (std::nothrow) CClassFactory(pT);
        if (!pFactory)
            return E_OUTOFMEMORY;
        return GetInterface(static_cast<IClassFactory*>(pFactory), pv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow()
{
    return (ServerLocks() == 0 && CBaseObject::ObjectsActive() == 0) ? S_OK : S_FALSE;
}

// The MinGW start-up code calls DllEntryPoint by itself before DllMain, and
// a module's DllMain calls it as well (as filter modules always have): the
// attach and detach work must still run once each.
extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID)
{
    static bool attached = false;
    switch (ulReason) {
    case DLL_PROCESS_ATTACH: {
        if (attached)
            break;
        attached = true;
        g_hInst = hInstance;
        DisableThreadLibraryCalls(hInstance);
        OSVERSIONINFOA info = {};
        info.dwOSVersionInfoSize = sizeof info;
        if (GetVersionExA(&info))
            g_amPlatform = info.dwPlatformId;
        DbgInitialise(hInstance);
        for (int i = 0; i < g_cTemplates; i++)
            if (g_Templates[i].m_lpfnInit)
                g_Templates[i].m_lpfnInit(TRUE, g_Templates[i].m_ClsID);
        break;
    }
    case DLL_PROCESS_DETACH:
        if (!attached)
            break;
        attached = false;
        for (int i = 0; i < g_cTemplates; i++)
            if (g_Templates[i].m_lpfnInit)
                g_Templates[i].m_lpfnInit(FALSE, g_Templates[i].m_ClsID);
        DbgTerminate();
        break;
    }
    return TRUE;
}
