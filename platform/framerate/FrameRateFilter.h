// The frame-rate converter: uncompressed video in, the same pictures out
// at the rate its page sets, each input frame repeated or dropped so that
// output frame n (stamped n / rate) shows the input frame of that time, up
// to a set length. Without a rate set the frames pass unchanged.
#pragma once

#include <DShowBase.h>
#include <preprocessing_filters.h>

#include "FrameRatePlan.h"

#include <memory>
#include <vector>

// {5B963ED6-11FB-47E9-B6B9-9DEB9CD59AF9}: the page's way into the filter.
MVX_SELECTANY_GUID(IID_IFrameRateSettings, 0x5b963ed6, 0x11fb, 0x47e9, 0xb6, 0xb9, 0x9d, 0xeb, 0x9c, 0xd5, 0x9a, 0xf9);
// {DFE5B0B7-6CBC-4DE5-B45C-B620A3298AEE}
MVX_SELECTANY_GUID(CLSID_FrameRatePage, 0xdfe5b0b7, 0x6cbc, 0x4de5, 0xb4, 0x5c, 0xb6, 0x20, 0xa3, 0x29, 0x8a, 0xee);

MIDL_INTERFACE("5B963ED6-11FB-47E9-B6B9-9DEB9CD59AF9")
IFrameRateSettings : public IUnknown
{
public:
    // rate100: frames per 100 s, 0 keeps the input's rate; lengthMs 0: no end.
    virtual HRESULT STDMETHODCALLTYPE GetTarget(unsigned long* rate100, unsigned long long* lengthMs) = 0;
    // E_INVALIDARG for a rate above 0 and below 1 or above 240 frames/s.
    virtual HRESULT STDMETHODCALLTYPE SetTarget(unsigned long rate100, unsigned long long lengthMs) = 0;
};

class FrameRateFilter : public CSameTypeTransform, public IFrameRateSettings, public ISpecifyPropertyPages {
public:
    explicit FrameRateFilter(LPUNKNOWN outer);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP GetTarget(unsigned long* rate100, unsigned long long* lengthMs) override;
    STDMETHODIMP SetTarget(unsigned long rate100, unsigned long long lengthMs) override;
    STDMETHODIMP GetPages(CAUUID* pPages) override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT OutputTypeFor(const CMediaType& in, CMediaType* out) override;
    HRESULT Process(IMediaSample*, BYTE*, long) override { return S_OK; }
    HRESULT StartStreaming() override;
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT EndOfStream() override;
    HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

private:
    // Delivers the held picture as the next count output frames.
    HRESULT DeliverRepeats(int count);

    unsigned long m_rate100 = 0;        // under m_csFilter
    unsigned long long m_lengthMs = 0;  // under m_csFilter
    // Streaming state (under m_csReceive).
    std::unique_ptr<FrameRatePlan> m_plan;
    std::vector<BYTE> m_picture;  // the last input frame
    REFERENCE_TIME m_inputFrame = 0;
    REFERENCE_TIME m_nextInputStart = 0;
    bool m_discontinuity = true;
};
