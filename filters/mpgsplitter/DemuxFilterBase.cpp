/*
 * Runs a splitter filter around one parsing thread. Connecting the input builds the output pins;
 * Pause from the stopped state starts the thread, which takes a segment, announces it to the
 * connected pins and lets RunDemux produce the packets that DeliverPacket routes. Stop posts its
 * command between a begin and an end flush on the output pins, and endFlushEvent lets the loop go
 * on only once a flush is over. Track numbers lead to pins through pinMap, and a changed media
 * type waits in pendingMediaTypes until that track's next packet.
 */
#include "DemuxFilterBase.h"

#include <DebugTrace.h>

namespace {

volatile LONG g_liveFilters = 0;

// Flow control: a non-subtitle pin below both marks is running dry.
constexpr int kDryPackets = 10;
constexpr int kDryBytes = 102400;
// A dry pin that still holds this much does not lower the delivery threads.
constexpr int kLowPackets = 3;
constexpr int kLowBytes = 34133;
// Totals at which lowered delivery threads get normal priority back.
constexpr int kRestorePackets = 6666;
constexpr int kRestoreBytes = 3495253;
// Totals at which the parser is held back.
constexpr int kFullPackets = 10000;
constexpr int kFullBytes = 5242880;

template <typename T> bool ListContains(const CAtlList<T>& list, const T& value)
{
    return list.Find(value) != nullptr;
}

}  // namespace

DemuxFilterBase::DemuxFilterBase(const char* name, LPUNKNOWN pUnk, HRESULT* phr, REFCLSID clsid)
    : CBaseFilter(name, pUnk, &filterLock, clsid, phr), endFlushEvent(FALSE), lastSeekStart(kDemuxNoTime),
      lastSeekStop(kDemuxNoTime), propertyBag(static_cast<IBaseFilter*>(this)),
      resourceBag(static_cast<IBaseFilter*>(this)), chapterBag(static_cast<IBaseFilter*>(this)), m_parseThread(this)
{
    InterlockedIncrement(&g_liveFilters);
    HRESULT hrPin = S_OK;
    inputPin = new (std::nothrow) DemuxInputPin(this, &filterLock, &hrPin);
    // A filter without its input pin cannot work: the failure is reported
    // instead of the S_OK the caller would otherwise see.
    if (phr)
        *phr = !inputPin ? E_OUTOFMEMORY : FAILED(hrPin) ? hrPin : S_OK;
}

DemuxFilterBase::~DemuxFilterBase()
{
    // The thread must end first, since it uses the pins, the lists and the abortable reader freed
    // below.
    EndParseThread();
    seekRequesters.RemoveAll();
    activePins.RemoveAll();
    discontinuitySent.RemoveAll();
    while (!outputPins.IsEmpty())
        delete outputPins.RemoveHead();
    delete inputPin;
    inputPin = nullptr;
    if (abortableReader)
        abortableReader->Release();
    abortableReader = nullptr;
    while (!retiredPins.IsEmpty())
        delete retiredPins.RemoveHead();
    pinMap.RemoveAll();
    for (POSITION pos = pendingMediaTypes.GetStartPosition(); pos;)
        delete pendingMediaTypes.GetNext(pos)->m_value;
    pendingMediaTypes.RemoveAll();
    InterlockedDecrement(&g_liveFilters);
}

void DemuxFilterBase::CallParseThread(ParseCommand command)
{
    // The flag goes up before the command is sent and stays up until the answer, so a running
    // RunDemux can see through CheckParseRequest that it is to return.
    InterlockedExchange(&commandPosted, TRUE);
    m_parseThread.CallWorker(command);
    if (command == ParseCommandExit)
        m_parseThread.Close();
    InterlockedExchange(&commandPosted, FALSE);
}

void DemuxFilterBase::EndParseThread()
{
    CAutoLock lock(&filterLock);
    CallParseThread(ParseCommandExit);
}

long DemuxFilterBase::LiveCount()
{
    return g_liveFilters;
}

STDMETHODIMP DemuxFilterBase::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // The input comes only through the input pin.
    if (riid == IID_IFileSourceFilter)
        return E_NOINTERFACE;
    if (riid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    if (riid == IID_IAMOpenProgress)
        return GetInterface(static_cast<IAMOpenProgress*>(this), ppv);
    if (riid == __uuidof(IAMMediaContent))
        return GetInterface(static_cast<IAMMediaContent*>(this), ppv);
    if (riid == IID_IAMExtendedSeeking)
        return GetInterface(static_cast<IAMExtendedSeeking*>(this), ppv);
    if (riid == IID_ISplitterKeyFrameInfo)
        return GetInterface(static_cast<ISplitterKeyFrameInfo*>(this), ppv);
    if (riid == IID_ISplitterBufferInfo)
        return GetInterface(static_cast<ISplitterBufferInfo*>(this), ppv);
    if (propertyBag.QueryBagInterface(riid, ppv) == S_OK)
        return S_OK;
    if (resourceBag.QueryBagInterface(riid, ppv) == S_OK)
        return S_OK;
    if (chapterBag.QueryBagInterface(riid, ppv) == S_OK)
        return S_OK;
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

int DemuxFilterBase::GetPinCount()
{
    CAutoLock lock(&filterLock);
    return static_cast<int>(outputPins.GetCount()) + (inputPin ? 1 : 0);
}

CBasePin* DemuxFilterBase::GetPin(int n)
{
    CAutoLock lock(&filterLock);
    const int outputs = static_cast<int>(outputPins.GetCount());
    // Outputs come first and the input last: with three outputs, 0 to 2 are outputs and 3 is the
    // input.
    if (n >= 0 && n < outputs)
        return outputPins.GetAt(outputPins.FindIndex(static_cast<size_t>(n)));
    if (n == outputs)
        return inputPin;
    return nullptr;
}

size_t DemuxFilterBase::GetOutputPinCount()
{
    CAutoLock lock(&filterLock);
    return outputPins.GetCount();
}

// --- state changes ------------------------------------------------------------------

void DemuxFilterBase::FlushAroundCommand(ParseCommand command)
{
    // The begin flush goes out before the command, because the parsing thread may be held up by
    // pins that wait downstream and could not answer. The end flush follows the answer, and the
    // event comes last, so no new segment reaches a pin inside the flush.
    InterlockedExchange(&flushing, TRUE);
    for (POSITION pos = outputPins.GetHeadPosition(); pos;)
        outputPins.GetNext(pos)->DeliverBeginFlush();
    CallParseThread(command);
    for (POSITION pos = outputPins.GetHeadPosition(); pos;)
        outputPins.GetNext(pos)->DeliverEndFlush();
    InterlockedExchange(&flushing, FALSE);
    endFlushEvent.Set();
}

STDMETHODIMP DemuxFilterBase::Stop()
{
    CAutoLock lock(&filterLock);
    // The thread exits while the pins are still active; the base class deactivates them
    // afterwards.
    FlushAroundCommand(ParseCommandExit);
    HRESULT hr = CBaseFilter::Stop();
    return FAILED(hr) ? hr : S_OK;
}

STDMETHODIMP DemuxFilterBase::Pause()
{
    CAutoLock lock(&filterLock);
    // Read before the base call changes m_State: a pause from running must not create a second
    // thread.
    const bool wasStopped = m_State == State_Stopped;
    HRESULT hr = CBaseFilter::Pause();
    if (FAILED(hr))
        return hr;
    if (wasStopped && !m_parseThread.Create())
        DbgLog((LOG_ERROR, 0, "DemuxFilterBase: no parsing thread"));
    return S_OK;
}

STDMETHODIMP DemuxFilterBase::Run(REFERENCE_TIME tStart)
{
    CAutoLock lock(&filterLock);
    HRESULT hr = CBaseFilter::Run(tStart);
    return FAILED(hr) ? hr : S_OK;
}

// --- pins -------------------------------------------------------------------------------

HRESULT DemuxFilterBase::CompleteInputConnection()
{
    IAsyncReader* reader = inputPin ? inputPin->Reader() : nullptr;
    if (!reader)
        return VFW_E_NOT_CONNECTED;
    // Clears the pins, bags and abortable reader of an earlier connection first, so that the pins
    // are built into an empty filter and the reader pointer set below overwrites no held
    // reference.
    HRESULT hr = RemoveOutputPins();
    if (FAILED(hr))
        return hr;
    hr = BuildOutputPins(reader);
    if (FAILED(hr))
        return hr;
    chapterBag.SortChapters();
    if (FAILED(reader->QueryInterface(IID_IAbortableReader, reinterpret_cast<void**>(&abortableReader))))
        abortableReader = nullptr;
    return S_OK;
}

HRESULT DemuxFilterBase::RemoveOutputPins()
{
    duration = 0;
    // Pins retired by an earlier call go now, so a retired pin lasts until the next removal or the
    // filter's end.
    while (!retiredPins.IsEmpty())
        delete retiredPins.RemoveHead();

    CAutoLock lock(&filterLock);
    if (m_State != State_Stopped)
        return VFW_E_NOT_STOPPED;
    const bool hadPins = !outputPins.IsEmpty();
    while (!outputPins.IsEmpty()) {
        DemuxOutputPin* pin = outputPins.GetHead();
        // Disconnecting one pin leaves its peer connected, so both ends are told.
        if (IPin* peer = pin->GetConnected()) {
            peer->Disconnect();
            pin->Disconnect();
        }
        // The pin stays alive for callers that still hold it.
        if (!retiredPins.AddTail(pin))
            delete pin;
        outputPins.RemoveHeadNoReturn();
    }
    if (hadPins)
        IncrementPinVersion();

    // The map holds bare pointers to the pins just retired, and a pending type left over would be
    // attached to a new stream that reuses the track number.
    CAutoLock mapLock(&pinMapLock);
    pinMap.RemoveAll();
    {
        CAutoLock typeLock(&newTypeLock);
        for (POSITION pos = pendingMediaTypes.GetStartPosition(); pos;)
            delete pendingMediaTypes.GetNext(pos)->m_value;
        pendingMediaTypes.RemoveAll();
    }
    propertyBag.RemoveAllProperties();
    resourceBag.RemoveResources(0);
    chapterBag.RemoveAllChapters();
    if (abortableReader)
        abortableReader->Release();
    abortableReader = nullptr;
    return S_OK;
}

HRESULT DemuxFilterBase::RegisterOutputPin(DWORD track, DemuxOutputPin* pin)
{
    if (!pin)
        return E_INVALIDARG;
    CAutoLock lock(&pinMapLock);
    if (!outputPins.AddTail(pin)) {
        delete pin;
        return E_OUTOFMEMORY;
    }
    if (!pinMap.SetAt(track, pin)) {
        // The list entry is undone before the pin is deleted; on this failure too the pin is gone,
        // so the caller must not use it.
        outputPins.RemoveTailNoReturn();
        delete pin;
        return E_OUTOFMEMORY;
    }
    IncrementPinVersion();
    return S_OK;
}

HRESULT DemuxFilterBase::RebindOutputPin(DWORD fromTrack, DWORD toTrack, const AM_MEDIA_TYPE* mt)
{
    CAutoLock lock(&pinMapLock);
    DemuxOutputPin* pin = nullptr;
    if (!pinMap.Lookup(fromTrack, pin) || !pin)
        return E_FAIL;
    // The peer's refusal and the copy are settled before the map changes, so these failures leave
    // the binding as it was.
    if (mt && pin->IsConnected() && pin->GetConnected()->QueryAccept(mt) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    CMediaType* copy = nullptr;
    if (mt) {
        HRESULT hrCopy = S_OK;
        copy = new (std::nothrow) CMediaType(*mt, &hrCopy);
        if (!copy || FAILED(hrCopy)) {
            delete copy;
            return E_OUTOFMEMORY;
        }
    }
    if (!pinMap.SetAt(toTrack, pin)) {
        delete copy;
        return E_OUTOFMEMORY;
    }
    if (fromTrack != toTrack)
        pinMap.RemoveKey(fromTrack);
    if (copy) {
        CAutoLock typeLock(&newTypeLock);
        // A type that no packet has announced yet is replaced; if storing fails, the key goes too,
        // since its old value is already deleted.
        CMediaType* old = nullptr;
        if (pendingMediaTypes.Lookup(toTrack, old))
            delete old;
        if (!pendingMediaTypes.SetAt(toTrack, copy)) {
            pendingMediaTypes.RemoveKey(toTrack);
            delete copy;
        }
    }
    return S_OK;
}

DemuxOutputPin* DemuxFilterBase::FindOutputPin(DWORD track)
{
    CAutoLock lock(&pinMapLock);
    DemuxOutputPin* pin = nullptr;
    pinMap.Lookup(track, pin);
    return pin;
}

// --- parsing thread ---------------------------------------------------------------------

DWORD DemuxFilterBase::ParseLoop()
{
    if (abortableReader)
        abortableReader->SetAbortEvent(m_parseThread.GetRequestHandle());
    // When InitDemux fails the thread still answers each command until the exit, or the caller
    // would wait forever.
    if (!InitDemux()) {
        for (;;) {
            const DWORD command = m_parseThread.GetRequest();
            m_parseThread.Reply(S_OK);
            if (command == ParseCommandExit)
                return 0;
        }
    }
    // No flush precedes the first segment, so the thread sets the event itself to get through the
    // wait below.
    endFlushEvent.Set();
    InterlockedExchange(&flushing, FALSE);
    bool answerPending = false;
    for (;;) {
        InterlockedExchange(&priorityState, 0);
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
        StoreSharedTime(segmentStart, newStart);
        StoreSharedTime(segmentStop, newStop);
        SeekDemux(segmentStart);
        // A seeking caller waits until the derived filter has repositioned.
        if (answerPending)
            m_parseThread.Reply(S_OK);
        answerPending = false;
        // The answer has to come before this wait: FlushAroundCommand sets the event only after
        // CallParseThread returns, so the opposite order would leave both threads waiting.
        endFlushEvent.Wait();

        // Rebuilt for each segment, which brings back connected pins that DeliverPacket dropped in
        // the last one.
        activePins.RemoveAll();
        for (POSITION pos = outputPins.GetHeadPosition(); pos && !flushing;) {
            DemuxOutputPin* pin = outputPins.GetNext(pos);
            if (!pin->IsConnected())
                continue;
            activePins.AddTail(pin);
            pin->DeliverNewSegment(segmentStart, segmentStop, rate);
        }
        do {
            // When RunDemux returns false it runs again, and the emptied list marks the next
            // packet of each track as a discontinuity.
            discontinuitySent.RemoveAll();
        } while (!RunDemux());
        // End of stream goes out only while no command waits, since a command may have cut the
        // segment short before its data ended.
        for (POSITION pos = activePins.GetHeadPosition(); pos && !CheckParseRequest();)
            activePins.GetNext(pos)->EnqueueEndOfStream();

        const DWORD command = m_parseThread.GetRequest();
        if (command == ParseCommandExit) {
            m_parseThread.Reply(S_OK);
            return 0;
        }
        answerPending = true;
    }
}

HRESULT DemuxFilterBase::DeliverPacket(DemuxPacket* packet)
{
    if (!packet)
        return E_POINTER;
    DemuxOutputPin* pin = FindOutputPin(packet->trackNumber);
    POSITION active = pin && pin->IsConnected() ? activePins.Find(pin) : nullptr;
    if (!active) {
        delete packet;
        return S_FALSE;
    }
    if (packet->HasTime()) {
        // currentPosition keeps the absolute time, the packet gets the time within the segment:
        // with a segment start of 50 s, 52 s becomes 2 s.
        StoreSharedTime(currentPosition, packet->start);
        const REFERENCE_TIME base = segmentStart;
        packet->start -= base;
        if (packet->stop != kDemuxNoTime)
            packet->stop -= base;
    }
    {
        CAutoLock typeLock(&newTypeLock);
        CMediaType* pending = nullptr;
        if (pendingMediaTypes.Lookup(packet->trackNumber, pending)) {
            packet->SetMediaType(CreateMediaType(pending));
            delete pending;
            pendingMediaTypes.RemoveKey(packet->trackNumber);
        }
    }
    // Track and flag are read now because the packet belongs to the pin once it is queued.
    const DWORD track = packet->trackNumber;
    if (!ListContains(discontinuitySent, track))
        packet->discontinuity = TRUE;
    const BOOL discontinuity = packet->discontinuity;

    const HRESULT hr = pin->EnqueuePacket(packet);
    if (hr == S_OK) {
        if (discontinuity && !ListContains(discontinuitySent, track))
            discontinuitySent.AddTail(track);
        return S_OK;
    }
    // One refusing pin does not stop the others: it is dropped for the rest of the segment, and
    // its failure is returned only when no active pin is left.
    activePins.RemoveAt(active);
    return activePins.IsEmpty() ? hr : S_OK;
}

bool DemuxFilterBase::AppendContinuation(DWORD track, const BYTE* bytes, size_t count)
{
    DemuxOutputPin* pin = FindOutputPin(track);
    if (!pin || !pin->IsConnected() || !activePins.Find(pin) || !ListContains(discontinuitySent, track))
        return false;
    {
        CAutoLock typeLock(&newTypeLock);
        CMediaType* pending = nullptr;
        // A waiting type has to start with a packet of its own.
        if (pendingMediaTypes.Lookup(track, pending))
            return false;
    }
    return pin->AppendContinuation(bytes, count) == S_OK;
}

bool DemuxFilterBase::PinsNeedData()
{
    int totalPackets = 0;
    int totalBytes = 0;
    for (POSITION pos = activePins.GetHeadPosition(); pos;) {
        DemuxOutputPin* pin = activePins.GetNext(pos);
        int packets = 0, bytes = 0;
        pin->GetQueueStatus(packets, bytes);
        // Subtitle pins are not tested for dryness but do count in the totals. One dry pin is
        // enough to ask for data, whatever the other queues hold. A pin with 5 packets and 50000
        // bytes is dry but above both low marks, so priorities stay; one with 2 packets lowers the
        // delivery threads, once, until the totals restore them.
        if (!pin->IsSubtitlePin() && (packets < kDryPackets || bytes < kDryBytes)) {
            if (priorityState == -1)
                return true;
            if (packets >= kLowPackets && bytes >= kLowBytes)
                return true;
            for (POSITION p = outputPins.GetHeadPosition(); p;)
                outputPins.GetNext(p)->SetDeliveryPriority(THREAD_PRIORITY_BELOW_NORMAL);
            InterlockedExchange(&priorityState, -1);
            return true;
        }
        totalPackets += packets;
        totalBytes += bytes;
    }
    // The restore marks lie far above the dry marks, so priorities do not flip back and forth
    // around one level.
    if (priorityState != 0 && (totalPackets > kRestorePackets || totalBytes > kRestoreBytes)) {
        for (POSITION p = outputPins.GetHeadPosition(); p;)
            outputPins.GetNext(p)->SetDeliveryPriority(THREAD_PRIORITY_NORMAL);
        InterlockedExchange(&priorityState, 0);
    }
    return totalPackets < kFullPackets && totalBytes < kFullBytes;
}
