// The sizefast module: its class factory table and registration. The merit
// keeps automatic graph building from ever picking the resizer.
#include "FastResizerFilter.h"
#include "ResizerPropertyPage.h"

#include <uuids.h>

#include <dshow_subtypes.h>

namespace {

// These types only describe the pins in the registration data. Whether a connection is accepted is
// decided at run time by the filter's CheckInputType and CheckTransform.
const AMOVIESETUP_MEDIATYPE sudPinTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_YV12},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_I420},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_IYUV},
};

// The second of the four flags is bOutput, the only one that differs between the two pins.
const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, const_cast<LPWSTR>(L"Output"),
     sizeof sudPinTypes / sizeof sudPinTypes[0], sudPinTypes},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, const_cast<LPWSTR>(L"Input"),
     sizeof sudPinTypes / sizeof sudPinTypes[0], sudPinTypes},
};

const AMOVIESETUP_FILTER sudResizer = {&CLSID_FastResizer, L"Tervalis Video Resizer 2", MERIT_DO_NOT_USE,
                                       sizeof sudPins / sizeof sudPins[0], sudPins};

}  // namespace

// The base classes find this table and its count by these exact names. Only the filter's entry has
// setup data; the page is registered as a plain COM class.
CFactoryTemplate g_Templates[] = {
    {L"Tervalis Video Resizer 2", &CLSID_FastResizer, FastResizerFilter::CreateInstance, nullptr, &sudResizer},
    {L"Resize Filter Property Page", &CLSID_ResizerPropertyPage, ResizerPropertyPage::CreateInstance, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    // TRUE registers and FALSE unregisters what g_Templates lists, so both exports follow the
    // table.
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI DllUnregisterServer()
{
    return AMovieDllRegisterServer2(FALSE);
}
