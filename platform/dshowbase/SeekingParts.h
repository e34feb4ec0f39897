// The parts of IMediaSeeking that every seeking object here writes the same
// way: the time format of objects that seek in media time only, and the
// forwarding of every call to another object's IMediaSeeking.
#pragma once

#include "ComBase.h"

// Media time (100 ns units) as the only time format. Derived classes answer
// capabilities, positions and rates; ConvertTimeFormat converts media time
// to itself (a null format means the one in use).
class CMediaTimeSeeking : public IMediaSeeking {
public:
    STDMETHODIMP IsFormatSupported(const GUID* pFormat) override;
    STDMETHODIMP QueryPreferredFormat(GUID* pFormat) override;
    STDMETHODIMP GetTimeFormat(GUID* pFormat) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP SetTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                   const GUID* pSourceFormat) override;

protected:
    ~CMediaTimeSeeking() = default;
};

// Every IMediaSeeking call goes to the object SeekingTarget names: an
// upstream pin, or the filter a pin belongs to. A derived class may still
// answer a call itself by overriding it.
class CSeekingForwarder : public IMediaSeeking {
public:
    STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* pFormat) override;
    STDMETHODIMP QueryPreferredFormat(GUID* pFormat) override;
    STDMETHODIMP GetTimeFormat(GUID* pFormat) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP SetTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP GetDuration(LONGLONG* pDuration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* pStop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                   const GUID* pSourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
    STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
    STDMETHODIMP SetRate(double dRate) override;
    STDMETHODIMP GetRate(double* pdRate) override;
    STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override;

protected:
    ~CSeekingForwarder() = default;
    // The object the calls go to, with a reference the caller releases; a
    // failure (E_NOTIMPL when there is none) is every call's answer.
    virtual HRESULT SeekingTarget(IMediaSeeking** ppTarget) = 0;
};
