/*
 * Brings video to a set frame rate by repeating or skipping pictures, and can hold the last one
 * until a set length. StartStreaming makes m_plan when a rate is set; without a plan, Receive
 * leaves samples to the base class. Otherwise Receive keeps a copy of the picture and asks the
 * plan how many output frames are due by its stop time, and DeliverRepeats sends them with stamps
 * from the plan's frame number. EndOfStream fills up to the length the same way before passing the
 * end on.
 */
#include "FrameRateFilter.h"

#include <VideoFrameLayout.h>

#include <dvdmedia.h>
#include <uuids.h>

#include <cstring>

FrameRateFilter::FrameRateFilter(LPUNKNOWN outer)
    : CSameTypeTransform(NAME("Frame Rate Converter"), outer, CLSID_FrameRateConverter)
{}

STDMETHODIMP FrameRateFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IFrameRateSettings)
        return GetInterface(static_cast<IFrameRateSettings*>(this), ppv);
    if (riid == IID_ISpecifyPropertyPages)
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    return CSameTypeTransform::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP FrameRateFilter::GetTarget(unsigned long* rate100, unsigned long long* lengthMs)
{
    if (!rate100 || !lengthMs)
        return E_POINTER;
    CAutoLock lock(&m_csFilter);
    *rate100 = m_rate100;
    *lengthMs = m_lengthMs;
    return S_OK;
}

STDMETHODIMP FrameRateFilter::SetTarget(unsigned long rate100, unsigned long long lengthMs)
{
    // Zero passes the range check because it turns the conversion off.
    if (rate100 != 0 && (rate100 < 100 || rate100 > 24000))
        return E_INVALIDARG;
    CAutoLock lock(&m_csFilter);
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    // Compared before the old rate is overwritten. A new length alone does not alter the media
    // type, so it needs no reconnection.
    const bool rateChanged = rate100 != m_rate100;
    m_rate100 = rate100;
    m_lengthMs = lengthMs;
    // A connected output learns the new frame duration.
    if (rateChanged && OutputPin() && OutputPin()->IsConnected()) {
        CMediaType proposed;
        if (GetMediaType(0, &proposed) == S_OK)
            return ReconnectOrRelease(OutputPin(), &proposed);
    }
    return S_OK;
}

STDMETHODIMP FrameRateFilter::GetPages(CAUUID* pPages)
{
    return GetSinglePage(pPages, CLSID_FrameRatePage);
}

HRESULT FrameRateFilter::CheckInputType(const CMediaType* mtIn)
{
    VideoFrameLayout layout;
    return DescribeVideoFrame(mtIn, &layout) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT FrameRateFilter::OutputTypeFor(const CMediaType& in, CMediaType* out)
{
    HRESULT hr = out->Set(in);
    if (FAILED(hr))
        return hr;
    // The output type is the input's with another frame duration; at rate 0 even that stays. The
    // plan here is a temporary one, made for its duration alone.
    if (m_rate100)
        if (REFERENCE_TIME* avg = AvgTimePerFrameField(out))
            *avg = FrameRatePlan(m_rate100, 0).OutputDuration();
    return S_OK;
}

HRESULT FrameRateFilter::StartStreaming()
{
    // A fresh plan for every start, so numbering begins anew; null means pass-through.
    m_plan.reset(m_rate100 ? new FrameRatePlan(m_rate100, m_lengthMs) : nullptr);
    m_picture.clear();
    const REFERENCE_TIME avg = AvgTimePerFrameOf(&InputPin()->CurrentMediaType());
    // Untimed frames of a type without a duration: PAL's.
    m_inputFrame = avg > 0 ? avg : 400000;
    m_nextInputStart = 0;
    m_discontinuity = true;
    return S_OK;
}

HRESULT FrameRateFilter::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    // A new segment (a seek) stamps from zero again, as its samples do.
    {
        // Keeps the restart from falling into the middle of a Receive. The lock is released before
        // the segment is passed on.
        CAutoLock lock(&m_csReceive);
        if (m_plan)
            m_plan->Restart();
        m_nextInputStart = 0;
        m_discontinuity = true;
    }
    return CSameTypeTransform::NewSegment(tStart, tStop, dRate);
}

HRESULT FrameRateFilter::Receive(IMediaSample* pSample)
{
    if (!m_plan)
        return CSameTypeTransform::Receive(pSample);
    AM_SAMPLE2_PROPERTIES* const props = InputPin()->SampleProps();
    // Samples of another stream id are not pictures; they go on as they are and do not count in
    // the plan.
    if (props->dwStreamId != AM_STREAM_MEDIA)
        return OutputPin()->Deliver(pSample);
    // Untimed frames follow each other at the input type's rate.
    REFERENCE_TIME start = m_nextInputStart, stop = m_nextInputStart + m_inputFrame;
    // A missing stop time is filled in from the input's frame duration: with 400,000, a start of
    // 1,200,000 gives a stop of 1,600,000.
    if (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) {
        start = props->tStart;
        stop = (props->dwSampleFlags & AM_SAMPLE_STOPVALID) ? props->tStop : start + m_inputFrame;
    }
    m_nextInputStart = stop;
    BYTE* data = nullptr;
    if (FAILED(pSample->GetPointer(&data)))
        return E_POINTER;
    // Copied because EndOfStream may need the picture again after the sample has gone back to its
    // allocator.
    m_picture.assign(data, data + pSample->GetActualDataLength());
    // A count of zero skips the picture; more than one repeats it.
    return DeliverRepeats(m_plan->FramesUntil(stop));
}

HRESULT FrameRateFilter::EndOfStream()
{
    // Without a picture there is nothing to repeat, and the end is passed straight on.
    if (m_plan && !m_picture.empty()) {
        // The last picture stands until the set length.
        HRESULT hr = DeliverRepeats(m_plan->FramesToLength());
        if (FAILED(hr))
            return hr;
    }
    return CSameTypeTransform::EndOfStream();
}

HRESULT FrameRateFilter::DeliverRepeats(int count)
{
    const REFERENCE_TIME d = m_plan->OutputDuration();
    for (int i = 0; i < count; i++) {
        // Multiplying the frame number keeps stamps free of gaps: at a duration of 400,000, frame
        // 3 runs from 1,200,000 to 1,600,000.
        REFERENCE_TIME start = m_plan->Next() * d, stop = start + d;
        IMediaSample* out = nullptr;
        HRESULT hr = OutputPin()->GetDeliveryBuffer(&out, &start, &stop, 0);
        if (FAILED(hr))
            return hr;
        BYTE* dst = nullptr;
        if (FAILED(out->GetPointer(&dst)) || out->GetSize() < static_cast<long>(m_picture.size())) {
            out->Release();
            return E_FAIL;
        }
        std::memcpy(dst, m_picture.data(), m_picture.size());
        out->SetActualDataLength(static_cast<long>(m_picture.size()));
        out->SetTime(&start, &stop);
        out->SetSyncPoint(TRUE);
        out->SetDiscontinuity(m_discontinuity);
        // Just the first frame after a start or a new segment carries the mark.
        m_discontinuity = false;
        m_plan->Advance(1);
        hr = OutputPin()->Deliver(out);
        out->Release();
        // S_FALSE also ends the repeats: downstream wants no more, and Receive hands that answer
        // upstream.
        if (hr != S_OK)
            return hr;
    }
    return S_OK;
}
