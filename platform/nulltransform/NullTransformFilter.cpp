/*
 * Accepts any input whose major type is video, without looking at its subtype or format.
 */
#include "NullTransformFilter.h"

#include <uuids.h>

NullTransformFilter::NullTransformFilter(LPUNKNOWN outer)
    : CSameTypeTransform(NAME("Tervalis NULL Filter"), outer, CLSID_NullTransform)
{}

HRESULT NullTransformFilter::CheckInputType(const CMediaType* mtIn)
{
    return IsEqualGUID(mtIn->majortype, MEDIATYPE_Video) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}
