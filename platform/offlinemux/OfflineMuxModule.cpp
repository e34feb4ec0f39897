// The offline multiplexer and the plain multiplexer of the conversion
// graphs are psmuxer under their own ids: a graph that creates either gets
// the psmuxer filter itself, configured through its IMux.
#include <ForwardingFactory.h>
#include <ServerRegistration.h>
#include <imux.h>
#include <outside_filters.h>

namespace {

const comserver::ForwardedClass kClasses[] = {
    {&CLSID_OfflineMuxer, &CLSID_MpegMuxer, "vexaPEG Offline Multiplexer/R"},
    {&CLSID_VexaMultiplexer, &CLSID_MpegMuxer, "vexaPEG Multiplexer"},
};
const int kClassCount = sizeof kClasses / sizeof kClasses[0];

}  // namespace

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
        const HRESULT hr =
            comserver::RegisterServer(*c.clsid, c.name, comserver::ThisModule(), comserver::Claim::Always);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

STDAPI DllUnregisterServer()
{
    HRESULT result = S_OK;
    for (const comserver::ForwardedClass& c : kClasses) {
        const HRESULT hr = comserver::UnregisterServer(*c.clsid, comserver::ThisModule(), comserver::Claim::Always);
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    return result;
}
