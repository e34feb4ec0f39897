/*
 * Keeps one table of accepted video subtypes that serves both as pin registration data and,
 * through a linear search, as the input check, so a row added there changes both.
 */
#include "VideoInputTypes.h"

#include <uuids.h>

#include <dshow_subtypes.h>

const AMOVIESETUP_MEDIATYPE g_EncoderInputPinTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},  {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_ARGB32}, {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB565},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_YV12},   {&MEDIATYPE_Video, &MEDIASUBTYPE_I420},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2},
};
const UINT g_EncoderInputPinTypeCount = sizeof g_EncoderInputPinTypes / sizeof g_EncoderInputPinTypes[0];

bool IsEncoderInputSubtype(const GUID& subtype)
{
    for (UINT i = 0; i < g_EncoderInputPinTypeCount; ++i)
        if (*g_EncoderInputPinTypes[i].clsMinorType == subtype)
            return true;
    return false;
}

HRESULT SinglePage(CAUUID* pages, REFCLSID page)
{
    if (!pages)
        return E_POINTER;
    pages->cElems = 1;
    // The caller frees this array with CoTaskMemFree, so it must come from the COM task allocator.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems) {
        pages->cElems = 0;
        return E_OUTOFMEMORY;
    }
    pages->pElems[0] = page;
    return S_OK;
}
