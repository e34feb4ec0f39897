// The offline multiplexer and the plain multiplexer of the conversion
// graphs are psmuxer under their own ids: a graph that creates either gets
// the psmuxer filter itself, configured through its IMux.
#include <ForwardingFactory.h>
#include <ServerRegistration.h>
#include <imux.h>
#include <outside_filters.h>

namespace {

HMODULE g_module = nullptr;

const comserver::ForwardedClass kClasses[] = {
    {&CLSID_OfflineMuxer, &CLSID_MpegMuxer, "vexaPEG Offline Multiplexer/R"},
    {&CLSID_VexaMultiplexer, &CLSID_MpegMuxer, "vexaPEG Multiplexer"},
};
const int kClassCount = sizeof kClasses / sizeof kClasses[0];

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
    return comserver::GetForwardingFactory(kClasses, kClassCount, clsid, riid, ppv);
}

STDAPI DllCanUnloadNow()
{
    return comserver::CanUnloadNow();
}

STDAPI DllRegisterServer()
{
    for (const comserver::ForwardedClass& c : kClasses) {
        const HRESULT hr = comserver::RegisterServer(*c.clsid, c.name, g_module, comserver::Claim::Always);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

STDAPI DllUnregisterServer()
{
    HRESULT result = S_OK;
    for (const comserver::ForwardedClass& c : kClasses) {
        const HRESULT hr = comserver::UnregisterServer(*c.clsid, g_module, comserver::Claim::Always);
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    return result;
}
