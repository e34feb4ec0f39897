// The filter's reports: open progress, media content from the property
// bag, chapter markers from the chapter bag, and the output queues.
#include "DemuxFilterBase.h"

// The total is fixed at 100, so openProgress goes out as a percentage.
STDMETHODIMP DemuxFilterBase::QueryProgress(LONGLONG* pllTotal, LONGLONG* pllCurrent)
{
    if (!pllTotal || !pllCurrent)
        return E_POINTER;
    *pllTotal = 100;
    *pllCurrent = openProgress;
    return S_OK;
}

HRESULT DemuxFilterBase::MediaContentProperty(const wchar_t* key, BSTR* value)
{
    return propertyBag.GetStringProperty(key, value);
}

STDMETHODIMP DemuxFilterBase::get_AuthorName(BSTR* p)
{
    return MediaContentProperty(MediaContentKey::AuthorName, p);
}
STDMETHODIMP DemuxFilterBase::get_Title(BSTR* p)
{
    return MediaContentProperty(MediaContentKey::Title, p);
}
STDMETHODIMP DemuxFilterBase::get_Rating(BSTR* p)
{
    return MediaContentProperty(MediaContentKey::Rating, p);
}
STDMETHODIMP DemuxFilterBase::get_Description(BSTR* p)
{
    return MediaContentProperty(MediaContentKey::Description, p);
}
STDMETHODIMP DemuxFilterBase::get_Copyright(BSTR* p)
{
    return MediaContentProperty(MediaContentKey::Copyright, p);
}

STDMETHODIMP DemuxFilterBase::get_ExSeekCapabilities(long* pExCapabilities)
{
    if (!pExCapabilities)
        return E_POINTER;
    *pExCapabilities = AM_EXSEEK_CANSEEK;
    // Marker seeking is offered once the bag holds at least one chapter; with none, the caller
    // sees AM_EXSEEK_CANSEEK alone.
    if (chapterBag.GetChapterCount() > 0)
        *pExCapabilities |= AM_EXSEEK_MARKERSEEK;
    return S_OK;
}

STDMETHODIMP DemuxFilterBase::get_MarkerCount(long* pMarkerCount)
{
    if (!pMarkerCount)
        return E_POINTER;
    *pMarkerCount = static_cast<long>(chapterBag.GetChapterCount());
    return S_OK;
}

STDMETHODIMP DemuxFilterBase::get_CurrentMarker(long* pCurrentMarker)
{
    if (!pCurrentMarker)
        return E_POINTER;
    REFERENCE_TIME t = LoadSharedTime(currentPosition);
    // FindChapter takes the time by pointer, so it gets the local copy and cannot disturb
    // currentPosition. Chapters count from 0 and markers from 1, so index 0 is reported as marker
    // 1. A negative index gives E_FAIL and leaves the caller's value unwritten.
    const long index = chapterBag.FindChapter(&t, nullptr);
    if (index < 0)
        return E_FAIL;
    *pCurrentMarker = index + 1;
    return S_OK;
}

STDMETHODIMP DemuxFilterBase::GetMarkerTime(long MarkerNum, double* pMarkerTime)
{
    if (!pMarkerTime)
        return E_POINTER;
    REFERENCE_TIME t = 0;
    // MarkerNum counts from 1, so marker 1 reads chapter 0. The chapter time is in 100 ns units:
    // 15,000,000 becomes 1.5 seconds.
    if (FAILED(chapterBag.GetChapter(static_cast<DWORD>(MarkerNum - 1), &t, nullptr)))
        return E_FAIL;
    *pMarkerTime = t * 1e-7;
    return S_OK;
}

STDMETHODIMP DemuxFilterBase::GetMarkerName(long MarkerNum, BSTR* pbstrMarkerName)
{
    return chapterBag.GetChapter(static_cast<DWORD>(MarkerNum - 1), nullptr, pbstrMarkerName);
}

STDMETHODIMP_(int) DemuxFilterBase::GetOutputCount()
{
    return static_cast<int>(GetOutputPinCount());
}

STDMETHODIMP DemuxFilterBase::GetQueueStatus(int index, int& packets, int& bytes)
{
    // The lock is held across both the range check and the use of the pin. A negative index is
    // tested before the cast, which would turn it into a huge unsigned value.
    CAutoLock lock(&filterLock);
    if (index < 0 || static_cast<size_t>(index) >= outputPins.GetCount())
        return E_INVALIDARG;
    DemuxOutputPin* pin = outputPins.GetAt(outputPins.FindIndex(static_cast<size_t>(index)));
    pin->GetQueueStatus(packets, bytes);
    return pin->IsConnected() ? S_OK : S_FALSE;
}
