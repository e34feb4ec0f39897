// The platform's MPEG-2 Splitter as mpgsplitter: graphs that ask for the
// platform class by id (the splitter choices 0 and 1) get mpgsplitter. A
// platform class of its own, or another module's registration, is left in
// place: this module claims the id only where nobody has it.
#include <ForwardingFactory.h>
#include <ServerRegistration.h>
#include <outside_filters.h>
#include <selectany_guid.h>

namespace {

// {0994D1E8-B697-47DE-B1E3-36D26937D5B4} mpgsplitter
MVX_SELECTANY_GUID(CLSID_OwnMpegSplitter, 0x0994D1E8, 0xB697, 0x47DE, 0xB1, 0xE3, 0x36, 0xD2, 0x69, 0x37, 0xD5, 0xB4);

const comserver::ForwardedClass kClasses[] = {
    {&CLSID_PlatformMpeg2Splitter, &CLSID_OwnMpegSplitter, "MPEG-2 Splitter"},
};

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return comserver::GetForwardingFactory(kClasses, 1, clsid, riid, ppv);
}

STDAPI DllCanUnloadNow()
{
    return comserver::CanUnloadNow();
}

STDAPI DllRegisterServer()
{
    return comserver::RegisterServer(CLSID_PlatformMpeg2Splitter, kClasses[0].name, comserver::ThisModule(),
                                     comserver::Claim::WhereAbsent);
}

STDAPI DllUnregisterServer()
{
    return comserver::UnregisterServer(CLSID_PlatformMpeg2Splitter, comserver::ThisModule(),
                                       comserver::Claim::WhereAbsent);
}
