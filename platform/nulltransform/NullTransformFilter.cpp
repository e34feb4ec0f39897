#include "NullTransformFilter.h"

#include <uuids.h>

CUnknown* WINAPI NullTransformFilter::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    auto* f = new (std::nothrow) NullTransformFilter(outer);
    if (phr)
        *phr = f ? S_OK : E_OUTOFMEMORY;
    return f;
}

NullTransformFilter::NullTransformFilter(LPUNKNOWN outer)
    : CSameTypeTransform(NAME("Tervalis NULL Filter"), outer, CLSID_NullTransform)
{}

HRESULT NullTransformFilter::CheckInputType(const CMediaType* mtIn)
{
    return IsEqualGUID(mtIn->majortype, MEDIATYPE_Video) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}
