// A filter module with one inverting transform, built on the base classes'
// COM server plumbing and registered with regsvr32 like every filter.
#include "ByteTransform.h"
#include "TestFilterIds.h"
#include "TestPage.h"

#ifdef TEST_FILTERS_CYCLE
#define TEST_FILTER_CLSID CLSID_TestInvertFilterCycle
#define TEST_FILTER_NAME L"Morvantix Test Invert Filter (registration cycle)"
#else
#define TEST_FILTER_CLSID CLSID_TestInvertFilter
#define TEST_FILTER_NAME L"Morvantix Test Invert Filter"
#endif

namespace {

const AMOVIESETUP_MEDIATYPE sudPinTypes[] = {
    {&kit::MEDIATYPE_KitTest, &kit::MEDIASUBTYPE_KitA},
    {&kit::MEDIATYPE_KitTest, &kit::MEDIASUBTYPE_KitB},
};

const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 2, sudPinTypes},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 2, sudPinTypes},
};

const AMOVIESETUP_FILTER sudFilter = {&TEST_FILTER_CLSID, TEST_FILTER_NAME, MERIT_DO_NOT_USE, 2, sudPins};

CUnknown* CALLBACK CreateInvertFilter(LPUNKNOWN pUnk, HRESULT* phr)
{
    kit::ByteTransformConfig config;
    config.invert = true;
    config.inputSubtypes = {kit::MEDIASUBTYPE_KitA, kit::MEDIASUBTYPE_KitB};
    return kit::ByteTransform::Create(config, pUnk, TEST_FILTER_CLSID, phr);
}

}  // namespace

// Counts the module's attach and detach calls of the template init routine.
static LONG g_initCalls;
static LONG g_exitCalls;
static void WINAPI CountInit(BOOL loading, const CLSID*)
{
    InterlockedIncrement(loading ? &g_initCalls : &g_exitCalls);
}

extern "C" LONG WINAPI TestInitCalls()
{
    return g_initCalls;
}

CFactoryTemplate g_Templates[] = {
    {TEST_FILTER_NAME, &TEST_FILTER_CLSID, CreateInvertFilter, CountInit, &sudFilter},
#ifndef TEST_FILTERS_CYCLE
    // A property page is a plain COM class: a server key, no filter data.
    {L"Morvantix Test Property Page", &CLSID_TestPropertyPage, TestPage::CreateInstance, nullptr, nullptr},
#endif
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI DllUnregisterServer()
{
    return AMovieDllRegisterServer2(FALSE);
}
