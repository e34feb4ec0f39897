// The reusable core of the splitter: a filter with one pull-mode input pin
// and any number of output pins, a parsing thread that cuts the input into
// packets and routes them to the pins by track number, the seeking state,
// flow control between the parsing thread and the pins' delivery threads,
// and the reporting interfaces and metadata bags of the filter.
//
// A derived filter supplies the format: BuildOutputPins (find the streams,
// register one pin per track), InitDemux, SeekDemux and RunDemux (the body
// of the parsing thread).
//
// Threads and locks: the graph's threads call the filter; the parsing
// thread demultiplexes and never takes the filter lock; each connected
// output pin delivers on its own thread. Lock order: filter lock, then the
// pin-map lock, then the new-type lock; queue locks are taken alone.
#pragma once

#include "DemuxInputPin.h"
#include "DemuxInterfaces.h"
#include "DemuxOutputPin.h"
#include "DemuxWorkerThread.h"
#include "SplitterBags.h"

#include <DShowBase.h>
#include <atlcoll.h>
#include <new>
#include <qnetwork_supplement.h>

// The class factory's creation of a derived filter (which befriends this
// function when its constructor is not public): the filter, or null with
// the failure in *phr.
template <class Filter> CUnknown* CreateDemuxFilter(LPUNKNOWN outer, HRESULT* phr)
{
    HRESULT hr = S_OK;
    Filter* filter = new (std::nothrow) Filter(outer, &hr);
    if (!filter)
        hr = E_OUTOFMEMORY;
    if (phr)
        *phr = hr;
    if (filter && FAILED(hr)) {
        delete filter;
        return nullptr;
    }
    return filter;
}

class DemuxFilterBase : public CBaseFilter,
                        public CMediaTimeSeeking,
                        public IAMOpenProgress,
                        public IAMMediaContent,
                        public IAMExtendedSeeking,
                        public ISplitterKeyFrameInfo,
                        public ISplitterBufferInfo {
public:
    // Commands of the parsing thread (and of the pins' delivery threads).
    enum ParseCommand : DWORD { ParseCommandExit = 0, ParseCommandSeek = 1 };

    DemuxFilterBase(const char* name, LPUNKNOWN pUnk, HRESULT* phr, REFCLSID clsid);
    ~DemuxFilterBase() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    LPAMOVIESETUP_FILTER GetSetupData() override { return nullptr; }

    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

    // --- for the derived filter and the pins ---------------------------------
    virtual HRESULT RemoveOutputPins();
    // Takes ownership of pin; a pin registered before under the track is
    // replaced in the map (it stays in the pin list).
    HRESULT RegisterOutputPin(DWORD track, DemuxOutputPin* pin);
    // Moves the pin of fromTrack to toTrack; with mt, the next packet of
    // toTrack announces that type. E_FAIL without a pin for fromTrack,
    // VFW_E_TYPE_NOT_ACCEPTED when the connected peer refuses mt.
    HRESULT RebindOutputPin(DWORD fromTrack, DWORD toTrack, const AM_MEDIA_TYPE* mt);
    DemuxOutputPin* FindOutputPin(DWORD track);
    // Parsing thread: routes one packet to its track's pin (taking
    // ownership). S_FALSE when the track has no active pin; a failure only
    // when the last active pin stopped taking packets.
    HRESULT DeliverPacket(DemuxPacket* packet);
    // Parsing thread: the bytes of an appendable payload without a time,
    // appended to the packet the track's pin queued last where DeliverPacket
    // would have merged them into it (no new type or discontinuity is due
    // on the track). True when they were taken; false when the caller is to
    // deliver them as a packet.
    bool AppendContinuation(DWORD track, const BYTE* bytes, size_t count);
    // Flow control, asked by the output pins before they queue a packet.
    bool PinsNeedData();
    // The seek behind every IMediaSeeking::SetPositions; requester tells
    // apart the pins (and the filter) that forward one seek. Always S_OK.
    virtual HRESULT ApplyPositions(void* requester, LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                   DWORD stopFlags);
    // The input-connection step (from the input pin's CompleteConnect).
    HRESULT CompleteInputConnection();
    // True when a command waits for the parsing thread. Asked once per unit
    // of input, so it reads a flag rather than the thread's event.
    bool CheckParseRequest() { return commandPosted != 0; }
    size_t GetOutputPinCount();

    // Filters alive in this module, for leak checks.
    static long LiveCount();

    // --- IMediaSeeking ------------------------------------------------------------
    STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP GetDuration(LONGLONG* pDuration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* pStop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
    STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
    STDMETHODIMP SetRate(double dRate) override;
    STDMETHODIMP GetRate(double* pdRate) override;
    STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override;

    // --- IAMOpenProgress ------------------------------------------------------------
    STDMETHODIMP QueryProgress(LONGLONG* pllTotal, LONGLONG* pllCurrent) override;
    STDMETHODIMP AbortOperation() override { return S_OK; }

    // --- IDispatch (of IAMMediaContent and IAMExtendedSeeking) ----------------------
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    // --- IAMMediaContent: from the property bag -----------------------------------
    STDMETHODIMP get_AuthorName(BSTR* p) override;
    STDMETHODIMP get_Title(BSTR* p) override;
    STDMETHODIMP get_Rating(BSTR* p) override;
    STDMETHODIMP get_Description(BSTR* p) override;
    STDMETHODIMP get_Copyright(BSTR* p) override;
    STDMETHODIMP get_BaseURL(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_LogoURL(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_LogoIconURL(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_WatermarkURL(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_MoreInfoURL(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_MoreInfoBannerImage(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_MoreInfoBannerURL(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_MoreInfoText(BSTR*) override { return E_NOTIMPL; }

    // --- IAMExtendedSeeking: chapter markers from the chapter bag, from 1 ---------
    STDMETHODIMP get_ExSeekCapabilities(long* pExCapabilities) override;
    STDMETHODIMP get_MarkerCount(long* pMarkerCount) override;
    STDMETHODIMP get_CurrentMarker(long* pCurrentMarker) override;
    STDMETHODIMP GetMarkerTime(long MarkerNum, double* pMarkerTime) override;
    STDMETHODIMP GetMarkerName(long MarkerNum, BSTR* pbstrMarkerName) override;
    STDMETHODIMP put_PlaybackSpeed(double) override { return E_NOTIMPL; }
    STDMETHODIMP get_PlaybackSpeed(double*) override { return E_NOTIMPL; }

    // --- ISplitterKeyFrameInfo ------------------------------------------------------
    STDMETHODIMP GetKeyFrameCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetKeyFrames(const GUID*, REFERENCE_TIME*, UINT*) override { return E_NOTIMPL; }

    // --- ISplitterBufferInfo --------------------------------------------------------
    STDMETHODIMP_(int) GetOutputCount() override;
    STDMETHODIMP GetQueueStatus(int index, int& packets, int& bytes) override;
    STDMETHODIMP_(int) GetDeliveryPriority() override { return priorityState; }

    SplitterPropertyBag& PropertyBag() { return propertyBag; }
    SplitterResourceBag& ResourceBag() { return resourceBag; }
    SplitterChapterBag& ChapterBag() { return chapterBag; }

protected:
    // --- the format, supplied by the derived filter --------------------------------
    virtual HRESULT BuildOutputPins(IAsyncReader* reader) = 0;
    virtual bool InitDemux() = 0;
    virtual void SeekDemux(REFERENCE_TIME start) = 0;
    virtual bool RunDemux() = 0;

    CCritSec* FilterLock() { return &filterLock; }
    // Ends the parsing thread (waiting for it); a derived filter's
    // destructor calls it before it frees what the thread uses.
    void EndParseThread();

    // Seeking state, read and written by the derived filter directly. The
    // parsing thread and the seeking threads share segmentStart,
    // segmentStop and currentPosition through LoadSharedTime and
    // StoreSharedTime.
    volatile REFERENCE_TIME duration = 0;
    volatile REFERENCE_TIME segmentStart = 0;
    volatile REFERENCE_TIME segmentStop = 0;
    volatile REFERENCE_TIME currentPosition = 0;
    REFERENCE_TIME newStart = 0;
    REFERENCE_TIME newStop = 0;
    double rate = 1.0;

private:
    DWORD ParseLoop();
    // Posts a command to the parsing thread and waits for its answer.
    void CallParseThread(ParseCommand command);
    // Seek and stop: flush every output pin around a command to the
    // parsing thread.
    void FlushAroundCommand(ParseCommand command);
    HRESULT MediaContentProperty(const wchar_t* key, BSTR* value);

    CCritSec filterLock;
    CCritSec pinMapLock;
    CAtlMap<DWORD, DemuxOutputPin*> pinMap;
    CCritSec newTypeLock;
    CAtlMap<DWORD, CMediaType*> pendingMediaTypes;  // owned copies
    CAtlList<DemuxOutputPin*> retiredPins;          // owned
    IAbortableReader* abortableReader = nullptr;
    DemuxInputPin* inputPin = nullptr;
    CAtlList<DemuxOutputPin*> outputPins;  // owned
    LONGLONG openProgress = 100;
    CAtlList<DWORD> discontinuitySent;
    CAtlList<DemuxOutputPin*> activePins;
    CAMEvent endFlushEvent;
    volatile LONG flushing = FALSE;
    volatile LONG commandPosted = FALSE;  // from posting a command until its answer
    volatile LONG priorityState = 0;
    REFERENCE_TIME lastSeekStart;
    REFERENCE_TIME lastSeekStop;
    CAtlList<void*> seekRequesters;
    SplitterPropertyBag propertyBag;
    SplitterResourceBag resourceBag;
    SplitterChapterBag chapterBag;
    DemuxWorkerThread<DemuxFilterBase, &DemuxFilterBase::ParseLoop> m_parseThread;
};
