// Registration of a module's whole template table (reads g_Templates, so
// only modules that define one link it).
#include "ClassFactory.h"
#include "DebugTrace.h"

#include <ServerRegistration.h>

#include <vector>

namespace {

// COM may or may not be initialised on the registering thread (regsvr32
// does, a test calling the export directly may not).
struct ComScope {
    // Kept because the destructor may only balance a call that succeeded. S_FALSE, for a thread
    // that was already initialised, counts as success and needs its own CoUninitialize;
    // RPC_E_CHANGED_MODE does not.
    HRESULT hr;
    ComScope() : hr(CoInitialize(nullptr)) {}
    ~ComScope()
    {
        if (SUCCEEDED(hr))
            CoUninitialize();
    }
};

// Builds the skip list first, creates the filter mapper if some remaining entry needs it, then
// walks the table. With leaveForeign set, classes served by another module are passed over when
// registering and when unregistering alike.
HRESULT RegisterTable(BOOL bRegister, bool leaveForeign)
{
    WCHAR path[MAX_PATH] = {};
    if (!GetModuleFileNameW(g_hInst, path, MAX_PATH))
        return HRESULT_FROM_WIN32(GetLastError());
    std::vector<bool> skip(static_cast<size_t>(g_cTemplates), false);
    for (int i = 0; i < g_cTemplates; i++) {
        skip[i] = leaveForeign && comserver::ServedByAnother(*g_Templates[i].m_ClsID, g_hInst);
        if (skip[i])
            DbgLog((LOG_TRACE, 1, "Registration: template %d is served by another module, left alone", i));
    }

    // Lives until the function returns, so CoUninitialize runs after the mapper has been released.
    ComScope com;
    HRESULT hr = S_OK;
    IFilterMapper2* pMapper = nullptr;
    // A table without filter setup data can register its servers without a mapper.
    bool needMapper = false;
    for (int i = 0; i < g_cTemplates; i++)
        if (g_Templates[i].m_pAMovieSetup_Filter && !skip[i])
            needMapper = true;
    if (needMapper) {
        hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                              reinterpret_cast<void**>(&pMapper));
        if (FAILED(hr)) {
            DbgLog((LOG_ERROR, 0, "Registration: no filter mapper (0x%08lx)", hr));
            // No entry has been touched yet and no mapper was obtained, so there is nothing to
            // undo or release.
            return hr;
        }
    }

    // Registration stops at the first failure; unregistration removes what
    // it can and reports the first failure.
    for (int i = 0; i < g_cTemplates; i++) {
        if (skip[i])
            continue;
        const CFactoryTemplate& t = g_Templates[i];
        HRESULT hrStep = S_OK;
        if (bRegister) {
            hrStep = AMovieSetupRegisterServer(*t.m_ClsID, t.m_Name, path);
            if (SUCCEEDED(hrStep) && t.m_pAMovieSetup_Filter)
                hrStep = AMovieSetupRegisterFilter2(t.m_pAMovieSetup_Filter, pMapper, TRUE);
        } else {
            // The filter entry goes first, the reverse of the registration order, and the server
            // is removed even when this step fails.
            if (t.m_pAMovieSetup_Filter)
                hrStep = AMovieSetupRegisterFilter2(t.m_pAMovieSetup_Filter, pMapper, FALSE);
            HRESULT hrServer = AMovieSetupUnregisterServer(*t.m_ClsID);
            // A failure of the filter step came first, so it is kept over the server's result.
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

}  // namespace

STDAPI AMovieDllRegisterServer2(BOOL bRegister)
{
    return RegisterTable(bRegister, false);
}

STDAPI AMovieDllRegisterServerIfAbsent(BOOL bRegister)
{
    return RegisterTable(bRegister, true);
}

STDAPI AMovieDllRegisterServer()
{
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI AMovieDllUnregisterServer()
{
    return AMovieDllRegisterServer2(FALSE);
}
