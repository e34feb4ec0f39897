// The filter's IMediaSeeking (media time only) and the seek behind it.
#include "DemuxFilterBase.h"

namespace {

// AM_SEEKING_CanSeekAbsolute | CanSeekForwards | CanSeekBackwards |
// CanGetStopPos | CanGetDuration: no current position.
constexpr DWORD kSeekingCaps = 0x37;

}  // namespace

STDMETHODIMP DemuxFilterBase::GetCapabilities(DWORD* pCapabilities)
{
    if (!pCapabilities)
        return E_POINTER;
    *pCapabilities = kSeekingCaps;
    return S_OK;
}

STDMETHODIMP DemuxFilterBase::CheckCapabilities(DWORD* pCapabilities)
{
    if (!pCapabilities)
        return E_POINTER;
    if (*pCapabilities == 0)
        return S_OK;
    // Asking for AM_SEEKING_CanGetCurrentPos (0x8) alone fails here, since 0x8 & 0x37 is 0.
    if ((*pCapabilities & kSeekingCaps) == 0)
        return E_FAIL;
    return *pCapabilities == kSeekingCaps ? S_OK : S_FALSE;
}

STDMETHODIMP DemuxFilterBase::GetDuration(LONGLONG* pDuration)
{
    if (!pDuration)
        return E_POINTER;
    *pDuration = LoadSharedTime(duration);
    return S_OK;
}

STDMETHODIMP DemuxFilterBase::GetStopPosition(LONGLONG* pStop)
{
    return GetDuration(pStop);
}

STDMETHODIMP DemuxFilterBase::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags)
{
    // The filter passes itself as the requester, which keeps a seek made on it distinct from one
    // forwarded by an output pin.
    return ApplyPositions(this, pCurrent, dwCurrentFlags, pStop, dwStopFlags);
}

STDMETHODIMP DemuxFilterBase::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop)
{
    if (pCurrent)
        *pCurrent = LoadSharedTime(currentPosition);
    if (pStop)
        *pStop = LoadSharedTime(segmentStop);
    return S_OK;
}

STDMETHODIMP DemuxFilterBase::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest)
{
    if (pEarliest)
        *pEarliest = 0;
    // pEarliest may be null, but GetDuration answers a null pLatest with E_POINTER.
    return GetDuration(pLatest);
}

STDMETHODIMP DemuxFilterBase::SetRate(double dRate)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative rates.
    if (!(dRate > 0))
        return E_INVALIDARG;
    rate = dRate;
    return S_OK;
}

STDMETHODIMP DemuxFilterBase::GetRate(double* pdRate)
{
    if (!pdRate)
        return E_POINTER;
    *pdRate = rate;
    return S_OK;
}

STDMETHODIMP DemuxFilterBase::GetPreroll(LONGLONG* pllPreroll)
{
    if (!pllPreroll)
        return E_POINTER;
    *pllPreroll = 0;
    return S_OK;
}

// Turns the two requests into absolute times, drops those that change nothing or repeat the seek
// just made, and otherwise records the new range and restarts a running parse thread.
HRESULT DemuxFilterBase::ApplyPositions(void* requester, LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                        DWORD stopFlags)
{
    CAutoLock lock(&filterLock);
    if (!current && !stop)
        return S_OK;
    if (((currentFlags | stopFlags) & AM_SEEKING_PositioningBitsMask) == 0)
        return S_OK;

    const REFERENCE_TIME position = LoadSharedTime(currentPosition);
    const REFERENCE_TIME stopNow = LoadSharedTime(segmentStop);
    REFERENCE_TIME newCurrent = position;
    REFERENCE_TIME newStopValue = stopNow;
    if (current) {
        switch (currentFlags & AM_SEEKING_PositioningBitsMask) {
        case AM_SEEKING_AbsolutePositioning:
            newCurrent = *current;
            break;
        case AM_SEEKING_RelativePositioning:
        case AM_SEEKING_IncrementalPositioning:
            // For the current position both modes mean the same: an offset from where playback is
            // now.
            newCurrent = position + *current;
            break;
        default:
            break;
        }
    }
    if (stop) {
        // The stop is resolved after the current position because the incremental mode builds on
        // it. With the stop at 60 s and a new position of 20 s, an offset of 5 s gives 65 s when
        // relative and 25 s when incremental.
        switch (stopFlags & AM_SEEKING_PositioningBitsMask) {
        case AM_SEEKING_AbsolutePositioning:
            newStopValue = *stop;
            break;
        case AM_SEEKING_RelativePositioning:
            newStopValue = stopNow + *stop;
            break;
        case AM_SEEKING_IncrementalPositioning:
            newStopValue = newCurrent + *stop;
            break;
        default:
            break;
        }
    }
    // A request that resolves to the present range costs no flush.
    if (newCurrent == position && newStopValue == stopNow)
        return S_OK;

    // Every output pin forwards the graph's one seek: the first requester
    // seeks, the others only join, and a requester that asks again seeks again.
    if (newCurrent == lastSeekStart && newStopValue == lastSeekStop && !seekRequesters.Find(requester)) {
        seekRequesters.AddTail(requester);
        return S_OK;
    }
    // A real seek restarts the list with this requester alone, so another pin repeating the same
    // range joins, while this one repeating it seeks again.
    lastSeekStart = newCurrent;
    lastSeekStop = newStopValue;
    seekRequesters.RemoveAll();
    seekRequesters.AddTail(requester);

    // The position and both targets are stored before ParseCommandSeek goes out. With no parse
    // thread they are simply kept.
    StoreSharedTime(currentPosition, newCurrent);
    newStart = newCurrent;
    newStop = newStopValue;
    if (m_parseThread.ThreadExists())
        FlushAroundCommand(ParseCommandSeek);
    return S_OK;
}
