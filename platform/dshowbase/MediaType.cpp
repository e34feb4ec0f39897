/*
 * Handles the two resources an AM_MEDIA_TYPE owns, the format block and the pUnk reference.
 * CopyMediaType makes the deep copy and FreeMediaType the release; the copying constructors, Set
 * and the destructor of CMediaType are built on these two. The format setters replace only the
 * block and keep pbFormat and cbFormat in step, null going with 0. CopyMediaType does not free
 * what its target held, so a live target goes through FreeMediaType first, as in Set.
 */
#include "MediaType.h"

#include <cstring>

// Leaves both pointers null and cbFormat 0, so a second call on the same structure does nothing.
// The structure itself is not freed.
void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt)
{
    if (mt.cbFormat != 0 || mt.pbFormat) {
        CoTaskMemFree(mt.pbFormat);
        mt.cbFormat = 0;
        mt.pbFormat = nullptr;
    }
    if (mt.pUnk) {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
}

void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt)
{
    if (!pmt)
        return;
    FreeMediaType(*pmt);
    CoTaskMemFree(pmt);
}

HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource)
{
    if (!pmtTarget || !pmtSource)
        return E_POINTER;
    if (pmtTarget == pmtSource)
        return S_OK;
    *pmtTarget = *pmtSource;
    // The structure copy has just put the source's pointer here; clearing it keeps a failed
    // allocation from leaving two owners of one block.
    pmtTarget->pbFormat = nullptr;
    if (pmtSource->cbFormat != 0 && pmtSource->pbFormat) {
        pmtTarget->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(pmtSource->cbFormat));
        if (!pmtTarget->pbFormat) {
            pmtTarget->cbFormat = 0;
            // No AddRef has been made yet, so the pointer is dropped; a later FreeMediaType would
            // otherwise release a reference that belongs to the source.
            pmtTarget->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        memcpy(pmtTarget->pbFormat, pmtSource->pbFormat, pmtSource->cbFormat);
    } else {
        pmtTarget->cbFormat = 0;
    }
    if (pmtTarget->pUnk)
        pmtTarget->pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* pSrc)
{
    AM_MEDIA_TYPE* pmt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!pmt)
        return nullptr;
    if (FAILED(CopyMediaType(pmt, pSrc))) {
        // Only the outer block goes: a failed copy owns nothing, and with a null pSrc the fields
        // were never written, so DeleteMediaType would act on garbage pointers.
        CoTaskMemFree(pmt);
        return nullptr;
    }
    return pmt;
}

CMediaType::CMediaType() : AM_MEDIA_TYPE()
{
    // InitMediaType frees before it clears, which works here because AM_MEDIA_TYPE() has already
    // zeroed the base.
    InitMediaType();
}

CMediaType::CMediaType(const GUID* type) : AM_MEDIA_TYPE()
{
    InitMediaType();
    majortype = *type;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& rt, HRESULT* phr) : AM_MEDIA_TYPE()
{
    InitMediaType();
    HRESULT hr = CopyMediaType(this, &rt);
    if (FAILED(hr) && phr)
        *phr = hr;
}

CMediaType::CMediaType(const CMediaType& rt, HRESULT* phr) : AM_MEDIA_TYPE()
{
    InitMediaType();
    HRESULT hr = CopyMediaType(this, &rt);
    if (FAILED(hr) && phr)
        *phr = hr;
}

CMediaType::~CMediaType()
{
    FreeMediaType(*this);
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& rt)
{
    if (&rt == static_cast<const AM_MEDIA_TYPE*>(this))
        return S_OK;
    FreeMediaType(*this);
    HRESULT hr = CopyMediaType(this, &rt);
    // The old contents are gone by now, so a failed copy ends as a new type, not as GUIDs without
    // their format block.
    if (FAILED(hr))
        InitMediaType();
    return hr;
}

HRESULT CMediaType::Set(const CMediaType& rt)
{
    return Set(static_cast<const AM_MEDIA_TYPE&>(rt));
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& rt)
{
    Set(rt);
    return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& rt)
{
    Set(rt);
    return *this;
}

bool CMediaType::operator==(const CMediaType& rt) const
{
    // Sample size, the compression flag and pUnk take no part in the comparison.
    return IsEqualGUID(majortype, rt.majortype) && IsEqualGUID(subtype, rt.subtype) &&
           IsEqualGUID(formattype, rt.formattype) && cbFormat == rt.cbFormat &&
           (cbFormat == 0 || (pbFormat && rt.pbFormat && memcmp(pbFormat, rt.pbFormat, cbFormat) == 0));
}

void CMediaType::SetSampleSize(ULONG sz)
{
    if (sz == 0) {
        SetVariableSize();
    } else {
        bFixedSizeSamples = TRUE;
        lSampleSize = sz;
    }
}

BOOL CMediaType::SetFormat(const BYTE* pformat, ULONG length)
{
    if (length == 0) {
        ResetFormatBuffer();
        return TRUE;
    }
    if (!pformat)
        return FALSE;
    BYTE* p = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!p)
        return FALSE;
    memcpy(p, pformat, length);
    // The old block goes only after the copy, so pformat may point into it, and a failed
    // allocation changes nothing.
    CoTaskMemFree(pbFormat);
    pbFormat = p;
    cbFormat = length;
    return TRUE;
}

// Null means either that length was 0 and the block was dropped, or that the allocation failed and
// the old block stayed. With keep, growing from 40 to 60 bytes copies 40 and leaves 20 zero;
// shrinking to 16 copies 16.
BYTE* CMediaType::ResizeFormatBuffer(ULONG length, bool keep)
{
    if (length == 0) {
        ResetFormatBuffer();
        return nullptr;
    }
    BYTE* p = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!p)
        return nullptr;  // the old block stays
    memset(p, 0, length);
    if (keep && pbFormat)
        memcpy(p, pbFormat, cbFormat < length ? cbFormat : length);
    CoTaskMemFree(pbFormat);
    pbFormat = p;
    cbFormat = length;
    return p;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length)
{
    return ResizeFormatBuffer(length, false);
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length)
{
    return ResizeFormatBuffer(length, true);
}

void CMediaType::ResetFormatBuffer()
{
    CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

void CMediaType::InitMediaType()
{
    FreeMediaType(*this);
    memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
    bFixedSizeSamples = TRUE;
    lSampleSize = 1;
}

BOOL CMediaType::IsPartiallySpecified() const
{
    return IsEqualGUID(majortype, GUID_NULL) || IsEqualGUID(subtype, GUID_NULL) || IsEqualGUID(formattype, GUID_NULL);
}

BOOL CMediaType::MatchesPartial(const CMediaType* pPartial) const
{
    if (!IsEqualGUID(pPartial->majortype, GUID_NULL) && !IsEqualGUID(majortype, pPartial->majortype))
        return FALSE;
    if (!IsEqualGUID(pPartial->subtype, GUID_NULL) && !IsEqualGUID(subtype, pPartial->subtype))
        return FALSE;
    // A null format type in the pattern skips the format block as well; otherwise length and bytes
    // must both be equal.
    if (!IsEqualGUID(pPartial->formattype, GUID_NULL)) {
        if (!IsEqualGUID(formattype, pPartial->formattype))
            return FALSE;
        if (cbFormat != pPartial->cbFormat)
            return FALSE;
        if (cbFormat && memcmp(pbFormat, pPartial->pbFormat, cbFormat) != 0)
            return FALSE;
    }
    return TRUE;
}
