/*
 * Answers IMediaSeeking calls in two ways. The first group handles time formats locally with media
 * time as the sole format: nothing is stored, so getting, setting and converting a format are
 * comparisons or plain copies. The second group holds no position or rate of its own: each call
 * asks SeekingTarget for another object, makes the same call there and hands back that object's
 * result. The target is fetched afresh on every call, so it may change between calls.
 */
#include "SeekingParts.h"

namespace {

// Treats a null format as the one in use. Only ConvertTimeFormat relies on this; the other format
// methods answer a null pointer with E_POINTER.
bool IsMediaTime(const GUID* format)
{
    return !format || *format == TIME_FORMAT_MEDIA_TIME;
}

}  // namespace

STDMETHODIMP CMediaTimeSeeking::IsFormatSupported(const GUID* pFormat)
{
    if (!pFormat)
        return E_POINTER;
    // S_FALSE is a success code, so callers have to compare with S_OK; SUCCEEDED is true for both
    // answers.
    return *pFormat == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaTimeSeeking::QueryPreferredFormat(GUID* pFormat)
{
    return GetTimeFormat(pFormat);
}

STDMETHODIMP CMediaTimeSeeking::GetTimeFormat(GUID* pFormat)
{
    if (!pFormat)
        return E_POINTER;
    *pFormat = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

STDMETHODIMP CMediaTimeSeeking::IsUsingTimeFormat(const GUID* pFormat)
{
    // The format in use is the only supported one, so both questions have the same answer.
    return IsFormatSupported(pFormat);
}

STDMETHODIMP CMediaTimeSeeking::SetTimeFormat(const GUID* pFormat)
{
    if (!pFormat)
        return E_POINTER;
    // There is nothing to switch: media time is accepted without storing it, and another format is
    // a real failure here, not the S_FALSE of IsFormatSupported.
    return *pFormat == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

STDMETHODIMP CMediaTimeSeeking::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                                  const GUID* pSourceFormat)
{
    if (!pTarget)
        return E_POINTER;
    // Both ends must be media time, so the value passes through unchanged: a Source of 10,000,000
    // (one second in 100 ns units) gives 10,000,000. On a refusal pTarget is left untouched.
    if (!IsMediaTime(pTargetFormat) || !IsMediaTime(pSourceFormat))
        return E_INVALIDARG;
    *pTarget = Source;
    return S_OK;
}

// One forwarded call: take the target, call, release.
#define MVX_FORWARD_SEEKING(call)                                                                                      \
    IMediaSeeking* target = nullptr;                                                                                   \
    HRESULT hr = SeekingTarget(&target);                                                                               \
    if (FAILED(hr))                                                                                                    \
        return hr;                                                                                                     \
    hr = target->call;                                                                                                 \
    target->Release();                                                                                                 \
    return hr

// The macro declares its locals and returns, so it has to be the whole body of each forwarder. A
// failure from SeekingTarget is returned before anything is called or released.
STDMETHODIMP CSeekingForwarder::GetCapabilities(DWORD* p)
{
    MVX_FORWARD_SEEKING(GetCapabilities(p));
}
STDMETHODIMP CSeekingForwarder::CheckCapabilities(DWORD* p)
{
    MVX_FORWARD_SEEKING(CheckCapabilities(p));
}
STDMETHODIMP CSeekingForwarder::IsFormatSupported(const GUID* p)
{
    MVX_FORWARD_SEEKING(IsFormatSupported(p));
}
STDMETHODIMP CSeekingForwarder::QueryPreferredFormat(GUID* p)
{
    MVX_FORWARD_SEEKING(QueryPreferredFormat(p));
}
STDMETHODIMP CSeekingForwarder::GetTimeFormat(GUID* p)
{
    MVX_FORWARD_SEEKING(GetTimeFormat(p));
}
STDMETHODIMP CSeekingForwarder::IsUsingTimeFormat(const GUID* p)
{
    MVX_FORWARD_SEEKING(IsUsingTimeFormat(p));
}
STDMETHODIMP CSeekingForwarder::SetTimeFormat(const GUID* p)
{
    MVX_FORWARD_SEEKING(SetTimeFormat(p));
}
STDMETHODIMP CSeekingForwarder::GetDuration(LONGLONG* p)
{
    MVX_FORWARD_SEEKING(GetDuration(p));
}
STDMETHODIMP CSeekingForwarder::GetStopPosition(LONGLONG* p)
{
    MVX_FORWARD_SEEKING(GetStopPosition(p));
}
STDMETHODIMP CSeekingForwarder::GetCurrentPosition(LONGLONG* p)
{
    MVX_FORWARD_SEEKING(GetCurrentPosition(p));
}
// Formats are not checked here, unlike in CMediaTimeSeeking; the target decides which conversions
// it supports.
STDMETHODIMP CSeekingForwarder::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                                  const GUID* pSourceFormat)
{
    MVX_FORWARD_SEEKING(ConvertTimeFormat(pTarget, pTargetFormat, Source, pSourceFormat));
}
// The position pointers go through as they are, so whatever the target writes back reaches the
// caller directly.
STDMETHODIMP CSeekingForwarder::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                                             DWORD dwStopFlags)
{
    MVX_FORWARD_SEEKING(SetPositions(pCurrent, dwCurrentFlags, pStop, dwStopFlags));
}
STDMETHODIMP CSeekingForwarder::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop)
{
    MVX_FORWARD_SEEKING(GetPositions(pCurrent, pStop));
}
STDMETHODIMP CSeekingForwarder::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest)
{
    MVX_FORWARD_SEEKING(GetAvailable(pEarliest, pLatest));
}
STDMETHODIMP CSeekingForwarder::SetRate(double dRate)
{
    MVX_FORWARD_SEEKING(SetRate(dRate));
}
STDMETHODIMP CSeekingForwarder::GetRate(double* pdRate)
{
    MVX_FORWARD_SEEKING(GetRate(pdRate));
}
STDMETHODIMP CSeekingForwarder::GetPreroll(LONGLONG* p)
{
    MVX_FORWARD_SEEKING(GetPreroll(p));
}
