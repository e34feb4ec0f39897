// Registration of a module's whole template table (reads g_Templates, so
// only modules that define one link it).
#include "ClassFactory.h"
#include "DebugTrace.h"

namespace {

// COM may or may not be initialised on the registering thread (regsvr32
// does, a test calling the export directly may not).
struct ComScope {
    HRESULT hr;
    ComScope() : hr(CoInitialize(nullptr)) {}
    ~ComScope()
    {
        if (SUCCEEDED(hr))
            CoUninitialize();
    }
};

}  // namespace

STDAPI AMovieDllRegisterServer2(BOOL bRegister)
{
    WCHAR path[MAX_PATH] = {};
    if (!GetModuleFileNameW(g_hInst, path, MAX_PATH))
        return HRESULT_FROM_WIN32(GetLastError());

    ComScope com;
    HRESULT hr = S_OK;
    IFilterMapper2* pMapper = nullptr;
    bool needMapper = false;
    for (int i = 0; i < g_cTemplates; i++)
        if (g_Templates[i].m_pAMovieSetup_Filter)
            needMapper = true;
    if (needMapper) {
        hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                              reinterpret_cast<void**>(&pMapper));
        if (FAILED(hr)) {
            DbgLog((LOG_ERROR, 0, "Registration: no filter mapper (0x%08lx)", hr));
            return hr;
        }
    }

    // Registration stops at the first failure; unregistration removes what
    // it can and reports the first failure.
    for (int i = 0; i < g_cTemplates; i++) {
        const CFactoryTemplate& t = g_Templates[i];
        HRESULT hrStep = S_OK;
        if (bRegister) {
            hrStep = AMovieSetupRegisterServer(*t.m_ClsID, t.m_Name, path);
            if (SUCCEEDED(hrStep) && t.m_pAMovieSetup_Filter)
                hrStep = AMovieSetupRegisterFilter2(t.m_pAMovieSetup_Filter, pMapper, TRUE);
        } else {
            if (t.m_pAMovieSetup_Filter)
                hrStep = AMovieSetupRegisterFilter2(t.m_pAMovieSetup_Filter, pMapper, FALSE);
            HRESULT hrServer = AMovieSetupUnregisterServer(*t.m_ClsID);
            if (SUCCEEDED(hrStep))
                hrStep = hrServer;
        }
        if (FAILED(hrStep)) {
            DbgLog((LOG_ERROR, 0, "Registration of template %d failed (0x%08lx)", i, hrStep));
            if (SUCCEEDED(hr))
                hr = hrStep;
            if (bRegister)
                break;
        }
    }
    if (pMapper)
        pMapper->Release();
    return hr;
}

STDAPI AMovieDllRegisterServer()
{
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI AMovieDllUnregisterServer()
{
    return AMovieDllRegisterServer2(FALSE);
}
