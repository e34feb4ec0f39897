/*
 * Queues packets from the parsing thread and delivers them downstream on the pin's own thread.
 * EnqueuePacket and AppendContinuation fill m_queue, with WaitForQueueRoom holding the parser
 * back; DeliveryLoop empties it and DeliverPacket copies each packet into an allocator sample.
 * Both sides watch m_deliveryResult: once it leaves S_OK, the parser is turned away and queued
 * packets are discarded, until a flush ends or the thread starts anew. Each flush also raises
 * m_flushGeneration, by which a packet taken before the flush is recognised and not handed on
 * after it.
 */
#include "DemuxOutputPin.h"

#include "DemuxFilterBase.h"

#include <cstring>

namespace {

volatile LONG g_livePins = 0;

// Queue size at which one pin holds the parser back on its own.
constexpr int kMaxQueueBytes = 524288000;
// A stream whose samples must come from at least two buffers.
const GUID kTwoBufferSubtype = {0xCDDCA2D5, 0x6D75, 0x4F98, {0x84, 0x0E, 0x73, 0x7B, 0xED, 0xD5, 0xC6, 0x3B}};
const GUID kTwoBufferFormat = {0x6BDDFA7E, 0x9F22, 0x46A9, {0xAB, 0x5E, 0x88, 0x4E, 0xFF, 0x29, 0x4D, 0x9F}};
const char kScriptCommandRendererClsid[] = "{48025243-2D39-11CE-875D-00608CB78066}";

CLSID ScriptCommandRendererClsid()
{
    WCHAR text[64];
    MultiByteToWideChar(CP_ACP, 0, kScriptCommandRendererClsid, -1, text, 64);
    CLSID clsid = GUID_NULL;
    CLSIDFromString(text, &clsid);
    return clsid;
}

// The first output pin of the filter that owns `pin`, with a reference; null when none.
IPin* FirstOutputPinOfFilter(IPin* pin)
{
    PIN_INFO info = {};
    if (FAILED(pin->QueryPinInfo(&info)) || !info.pFilter)
        return nullptr;
    IPin* found = nullptr;
    IEnumPins* pins = nullptr;
    if (SUCCEEDED(info.pFilter->EnumPins(&pins))) {
        IPin* candidate = nullptr;
        // The reference on the pin that is found passes to the caller; each other candidate is
        // released as the loop goes on.
        while (!found && pins->Next(1, &candidate, nullptr) == S_OK) {
            PIN_DIRECTION dir;
            if (SUCCEEDED(candidate->QueryDirection(&dir)) && dir == PINDIR_OUTPUT)
                found = candidate;
            else
                candidate->Release();
        }
        pins->Release();
    }
    // QueryPinInfo returned the filter with a reference, which has to be given back here.
    info.pFilter->Release();
    return found;
}

}  // namespace

DemuxOutputPin::DemuxOutputPin(const CMediaType* types, size_t count, LPCWSTR name, DemuxFilterBase* filter,
                               CCritSec* lock, HRESULT* phr, int bufferCount)
    : CBaseOutputPin(NAME("DemuxOutputPin"), filter, lock, phr, name), m_demuxFilter(filter),
      m_propertyBag(static_cast<IPin*>(this)), m_thread(this), m_bufferCount(bufferCount > 1 ? bufferCount : 1),
      m_deliveryResult(S_OK), m_flushing(FALSE), m_flushed(FALSE), m_endFlushEvent(TRUE), m_markTime(kDemuxNoTime)
{
    InterlockedIncrement(&g_livePins);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = m_mediaTypes.Add(types[i]);
        // Copying a media type can fail to allocate its format block and still add an entry. The
        // differing format length reveals that, and the incomplete type is taken out again. An
        // error already in *phr is kept.
        if (at == m_mediaTypes.InvalidIndex || m_mediaTypes[at].FormatLength() != types[i].FormatLength()) {
            if (at != m_mediaTypes.InvalidIndex)
                m_mediaTypes.RemoveAt(at);
            if (phr && SUCCEEDED(*phr))
                *phr = E_OUTOFMEMORY;
            break;
        }
    }
}

DemuxOutputPin::~DemuxOutputPin()
{
    // The thread uses the queue and other members, so it has to be gone before they are.
    EndDeliveryThread();
    m_queue.RemoveAll();
    InterlockedDecrement(&g_livePins);
}

long DemuxOutputPin::LiveCount()
{
    return g_livePins;
}

STDMETHODIMP DemuxOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    if (riid == IID_ISplitterBitRateInfo)
        return GetInterface(static_cast<ISplitterBitRateInfo*>(this), ppv);
    // The property bag is asked before the base class; any answer but S_OK falls through to the
    // base.
    if (m_propertyBag.QueryBagInterface(riid, ppv) == S_OK)
        return S_OK;
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT DemuxOutputPin::CheckMediaType(const CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    // The list needs its own lock because DeliverPacket replaces it on the delivery thread when
    // the format changes.
    CAutoLock lock(&m_typesLock);
    for (size_t i = 0; i < m_mediaTypes.GetCount(); ++i)
        if (m_mediaTypes[i] == *pmt)
            return S_OK;
    return E_INVALIDARG;
}

HRESULT DemuxOutputPin::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    CAutoLock lock(&m_typesLock);
    if (iPosition < 0)
        return E_INVALIDARG;
    if (static_cast<size_t>(iPosition) >= m_mediaTypes.GetCount())
        return VFW_S_NO_MORE_ITEMS;
    return pmt->Set(m_mediaTypes[static_cast<size_t>(iPosition)]);
}

HRESULT DemuxOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProps)
{
    if (!pAlloc || !pProps)
        return E_POINTER;
    pProps->cBuffers = m_bufferCount;
    // A buffer is at least one byte. A type with lSampleSize 0 starts with 1-byte buffers, and the
    // first larger packet makes DeliverPacket call GrowAllocator.
    pProps->cbBuffer = m_mt.lSampleSize > 1 ? static_cast<long>(m_mt.lSampleSize) : 1;
    if (m_mt.subtype == kTwoBufferSubtype && m_mt.formattype == kTwoBufferFormat && pProps->cBuffers < 2)
        pProps->cBuffers = 2;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pProps, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator may succeed and still grant less than was asked, so the granted size is
    // compared too.
    return actual.cbBuffer < pProps->cbBuffer ? E_FAIL : S_OK;
}

HRESULT DemuxOutputPin::Active()
{
    CAutoLock lock(m_pLock);
    // The allocator is committed before the thread can ask it for samples.
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    if (IsConnected() && !m_thread.ThreadExists() && !m_thread.Create())
        return E_FAIL;
    return hr;
}

HRESULT DemuxOutputPin::Inactive()
{
    CAutoLock lock(m_pLock);
    // A delivery thread waiting for a buffer that downstream holds wakes
    // once the allocator is decommitted, so it can take the exit command.
    if (m_pAllocator)
        m_pAllocator->Decommit();
    EndDeliveryThread();
    return CBaseOutputPin::Inactive();
}

void DemuxOutputPin::EndDeliveryThread()
{
    if (!m_thread.ThreadExists())
        return;
    // Nothing is delivered while a flush is open; the thread must not be
    // left waiting for its end.
    m_endFlushEvent.Set();
    // CallWorker blocks until DeliveryLoop replies, and Close then waits for the thread to finish.
    // The loop looks for the request between bursts of packets, not after each one.
    m_thread.CallWorker(DemuxFilterBase::ParseCommandExit);
    m_thread.Close();
}

void DemuxOutputPin::SetDeliveryPriority(int priority)
{
    HANDLE h = m_thread.GetThreadHandle();
    if (h)
        SetThreadPriority(h, priority);
}

bool DemuxOutputPin::IsSubtitlePin()
{
    const GUID& major = m_mt.majortype;
    const GUID& sub = m_mt.subtype;
    return major == MEDIATYPE_Text || major == MEDIATYPE_ScriptCommand || major == MEDIATYPE_Subtitle ||
           sub == MEDIASUBTYPE_DVD_SUBPICTURE || sub == MEDIASUBTYPE_CVD_SUBPICTURE ||
           sub == MEDIASUBTYPE_SVCD_SUBPICTURE;
}

// --- parsing thread -----------------------------------------------------------

HRESULT DemuxOutputPin::WaitForQueueRoom()
{
    // Both limits must allow more data: the filter's view across its pins and this pin's own size.
    // The loop also ends when m_deliveryResult changes, which is how DeliverBeginFlush frees a
    // parser stuck on a full queue.
    while (m_deliveryResult == S_OK) {
        if (m_demuxFilter->PinsNeedData() && m_queue.GetSize() <= kMaxQueueBytes)
            break;
        // The 1 ms poll, cut short when this pin's thread takes a packet.
        Sleep(1);
    }
    return m_deliveryResult;
}

HRESULT DemuxOutputPin::AppendContinuation(const BYTE* bytes, size_t count)
{
    if (!m_thread.ThreadExists())
        return S_FALSE;
    const HRESULT result = WaitForQueueRoom();
    if (result != S_OK)
        return result;
    // S_FALSE here means the queue did not take the bytes.
    return m_queue.AppendToTail(bytes, count) ? S_OK : S_FALSE;
}

// Takes over the packet: if no thread runs or the wait ends in a refusal, it is deleted here and
// the caller must not touch it again. A null packet is the end-of-stream mark that DeliveryLoop
// looks for.
HRESULT DemuxOutputPin::EnqueuePacket(DemuxPacket* packet)
{
    if (!m_thread.ThreadExists()) {
        delete packet;
        return S_FALSE;
    }
    const HRESULT result = WaitForQueueRoom();
    if (result != S_OK) {
        delete packet;
        return result;
    }
    if (!m_queue.Add(packet))
        return E_OUTOFMEMORY;
    return result;
}

HRESULT DemuxOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    // Clearing the mark makes UpdateBitRate start a new interval at the next timed packet;
    // otherwise the jump in time made by a seek would count as elapsed playing time.
    StoreSharedTime(m_markTime, kDemuxNoTime);
    if (m_flushing)
        return S_FALSE;
    m_segmentStart = tStart;
    if (!m_thread.ThreadExists())
        return S_FALSE;
    HRESULT hr = CBaseOutputPin::DeliverNewSegment(tStart, tStop, dRate);
    if (hr != S_OK)
        return hr;
    NudgeScriptCommandRenderer();
    return S_OK;
}

// Walks downstream from this pin, going on through the first output pin of each filter it meets,
// until it finds the script command renderer or the chain ends. If found, one packet holding a
// single wide space is queued on this pin.
void DemuxOutputPin::NudgeScriptCommandRenderer()
{
    static const CLSID renderer = ScriptCommandRendererClsid();
    IPin* current = static_cast<IPin*>(this);
    // The extra reference lets every pass release current in the same way, whether it is this pin
    // or one from FirstOutputPinOfFilter.
    current->AddRef();
    while (current) {
        IPin* peer = nullptr;
        current->ConnectedTo(&peer);
        current->Release();
        current = nullptr;
        if (!peer)
            break;
        if (GetPinFilterClassId(peer) == renderer) {
            peer->Release();
            DemuxPacket* p = new (std::nothrow) DemuxPacket;
            static const BYTE kWideSpace[2] = {0x20, 0x00};
            if (p && p->AppendData(kWideSpace, sizeof kWideSpace)) {
                p->trackNumber = 0xFFFFFFFF;
                p->start = -1;
                p->stop = 0;
                EnqueuePacket(p);
            } else {
                delete p;
            }
            break;
        }
        current = FirstOutputPinOfFilter(peer);
        peer->Release();
    }
}

// --- flushing (graph threads) -----------------------------------------------

HRESULT DemuxOutputPin::DeliverBeginFlush()
{
    // The event is reset before m_flushing is raised, so a delivery thread that sees the flag
    // really waits. The S_FALSE result then turns the parser away from the queue.
    m_endFlushEvent.Reset();
    InterlockedExchange(&m_flushed, FALSE);
    InterlockedExchange(&m_flushing, TRUE);
    InterlockedExchange(&m_deliveryResult, S_FALSE);
    {
        // Emptying the queue and raising the generation under one lock leaves no gap: a packet is
        // either removed here or was already taken with the old generation, which the check before
        // hand-on rejects.
        CAutoLock take(&m_takeLock);
        InterlockedIncrement(&m_flushGeneration);
        m_queue.RemoveAll();
    }
    if (!IsConnected())
        return S_OK;
    HRESULT hr = GetConnected()->BeginFlush();
    // The peer's flush releases a sample it blocks on; once a hand-on under
    // way has returned, every later one sees the new generation.
    {
        CAutoLock handedOn(&m_handOnLock);
    }
    // When the peer did not accept the flush, the delivery thread is released at once instead of
    // waiting for the flush to end.
    if (hr != S_OK)
        m_endFlushEvent.Set();
    return hr;
}

HRESULT DemuxOutputPin::DeliverEndFlush()
{
    if (!m_thread.ThreadExists())
        return S_FALSE;
    HRESULT hr = IsConnected() ? GetConnected()->EndFlush() : S_OK;
    // The result and flags are set before the event, because the woken thread reads m_flushed to
    // decide whether its failed delivery still counts.
    InterlockedExchange(&m_deliveryResult, S_OK);
    InterlockedExchange(&m_flushing, FALSE);
    InterlockedExchange(&m_flushed, TRUE);
    m_endFlushEvent.Set();
    return hr;
}

// --- delivery thread ------------------------------------------------------------

DWORD DemuxOutputPin::DeliveryLoop()
{
    // Clears what an earlier run left behind; an old failure would otherwise make WaitForQueueRoom
    // refuse every packet.
    InterlockedExchange(&m_deliveryResult, S_OK);
    InterlockedExchange(&m_flushing, FALSE);
    InterlockedExchange(&m_flushed, FALSE);
    m_endFlushEvent.Set();
    for (;;) {
        // Packets that arrive meanwhile merge in the queue, so downstream
        // gets fewer, larger samples.
        Sleep(1);
        if (m_thread.CheckRequest(nullptr)) {
            m_thread.GetRequest();
            m_thread.Reply(S_OK);
            return 0;
        }
        size_t count;
        do {
            DemuxPacket* slot = nullptr;
            // The count is read before the removal and drives the inner loop. With three packets
            // queued and none arriving, the passes see 3, 2 and 1, and then the loop goes back to
            // sleep.
            count = m_queue.GetCount();
            bool taken;
            {
                CAutoLock take(&m_takeLock);
                taken = count > 0 && m_queue.Remove(slot);
                // Recorded under the same lock as the removal, so the generation belongs to the
                // packet just taken.
                m_slotGeneration = m_flushGeneration;
            }
            // A peer that refused further samples (S_FALSE or a failure)
            // still gets the end of the stream, or the graph never completes.
            if (taken && (m_deliveryResult == S_OK || (!slot && !m_flushing))) {
                // Cleared before the delivery, so that finding it TRUE afterwards means a flush
                // ended in the meantime.
                InterlockedExchange(&m_flushed, FALSE);
                HRESULT hr;
                if (slot) {
                    hr = DeliverPacket(slot);
                    // DeliverPacket has already deleted the packet; clearing the pointer keeps the
                    // delete below from doing so twice.
                    slot = nullptr;
                } else {
                    CAutoLock handOn(&m_handOnLock);
                    hr = m_slotGeneration == m_flushGeneration ? DeliverEndOfStream() : S_FALSE;
                }
                // Nothing is delivered while a flush is open, and a failure is
                // judged only once the flush has ended.
                if (hr != S_OK || m_flushing)
                    m_endFlushEvent.Wait();
                // A failure during which a flush completed is put down to the flush and forgotten.
                // Any other is stored, which stops further packets from being delivered.
                if (hr != S_OK && !m_flushed) {
                    InterlockedExchange(&m_deliveryResult, hr);
                    break;
                }
            }
            // Frees a packet that was taken but not delivered because an earlier result had ended
            // delivery.
            delete slot;
        } while (count > 1);
    }
}

// Measures over intervals of more than one second of stream time. Bytes of untimed packets count
// as well, but the packet that sets the first mark does not. With the mark at 0, a packet starting
// at 20,000,000 (2 s) and 1,000,000 bytes gathered, the recent rate is 1,000,000 * 8 / 2 =
// 4,000,000 bit/s.
void DemuxOutputPin::UpdateBitRate(const DemuxPacket& packet, size_t bytes)
{
    m_bytesSinceMark += static_cast<LONGLONG>(bytes);
    if (!packet.HasTime())
        return;
    const REFERENCE_TIME mark = LoadSharedTime(m_markTime);
    if (mark == kDemuxNoTime) {
        StoreSharedTime(m_markTime, packet.start);
        m_bytesSinceMark = 0;
    } else if (packet.start - mark > UNITS) {
        const REFERENCE_TIME dt = packet.start - mark;
        // The mean is taken from running totals of all closed intervals, which a new segment does
        // not reset.
        m_totalTime += dt;
        m_totalBytes += m_bytesSinceMark;
        m_recentBitRate = static_cast<LONG>(static_cast<double>(m_bytesSinceMark) * 8.0 / (dt * 1e-7));
        m_meanBitRate = static_cast<LONG>(static_cast<double>(m_totalBytes) * 8.0 / (m_totalTime * 1e-7));
        StoreSharedTime(m_markTime, packet.start);
        m_bytesSinceMark = 0;
    }
}

HRESULT DemuxOutputPin::GrowAllocator(long needed, IMediaSample** sample)
{
    ALLOCATOR_PROPERTIES props = {};
    HRESULT hr = m_pAllocator->GetProperties(&props);
    if (hr != S_OK)
        return hr;
    // Half as much again is requested, so that slightly larger packets do not each force a new
    // round: 100,000 bytes needed gives buffers of 150,000.
    props.cbBuffer = needed + needed / 2;
    // The base class versions are called on purpose. This class's DeliverBeginFlush would empty
    // the queue and raise the generation, and the packet in hand would then be dropped as stale.
    if (props.cBuffers > 1) {
        // The peer gives back the samples it holds.
        CBaseOutputPin::DeliverBeginFlush();
        CBaseOutputPin::DeliverEndFlush();
    }
    // Buffer sizes can be changed only while the allocator is decommitted, and no sample can be
    // had until it is committed again.
    hr = m_pAllocator->Decommit();
    if (hr != S_OK)
        return hr;
    ALLOCATOR_PROPERTIES actual = {};
    hr = m_pAllocator->SetProperties(&props, &actual);
    if (hr != S_OK)
        return hr;
    hr = m_pAllocator->Commit();
    if (hr != S_OK)
        return hr;
    return GetDeliveryBuffer(sample, nullptr, nullptr, 0);
}

// Takes over the packet and deletes it on every path. An error skips the remaining steps through
// hr, so the sample and packet are still released at the end.
HRESULT DemuxOutputPin::DeliverPacket(DemuxPacket* packet)
{
    const size_t n = packet->GetDataSize();
    if (n == 0) {
        delete packet;
        return S_OK;
    }
    UpdateBitRate(*packet, n);
    REFERENCE_TIME start = packet->start;
    REFERENCE_TIME stop = packet->stop;
    if (packet->HasTime()) {
        double r = 1.0;
        if (SUCCEEDED(static_cast<IMediaSeeking*>(m_demuxFilter)->GetRate(&r)) && r > 0) {
            // Times are divided by the playback rate: at rate 2.0 a start of 40,000,000 goes out
            // as 20,000,000.
            start = static_cast<REFERENCE_TIME>(start / r);
            stop = static_cast<REFERENCE_TIME>(stop / r);
        }
    }

    HRESULT hr = S_OK;
    IMediaSample* sample = nullptr;
    // The limit also keeps GrowAllocator's needed + needed / 2 within a long: at most
    // 1,073,741,823 + 536,870,911.
    if (n > static_cast<size_t>(LONG_MAX / 2))
        hr = E_OUTOFMEMORY;
    if (hr == S_OK)
        hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (hr == S_OK && static_cast<LONGLONG>(n) > sample->GetSize()) {
        // The small sample has to go back first, because the allocator cannot be resized while a
        // buffer is outstanding.
        sample->Release();
        sample = nullptr;
        hr = GrowAllocator(static_cast<long>(n), &sample);
        // An allocator that would not grow far enough gets no sample to overrun.
        if (hr == S_OK && static_cast<LONGLONG>(n) > sample->GetSize())
            hr = E_FAIL;
    }
    // A format change travels with the sample and marks it as a discontinuity. The pin's list is
    // then replaced, so CheckMediaType and GetMediaType offer the new type alone.
    if (hr == S_OK && packet->mediaType) {
        hr = sample->SetMediaType(packet->mediaType);
        packet->discontinuity = TRUE;
        CMediaType changed(*packet->mediaType);
        CAutoLock lock(&m_typesLock);
        m_mediaTypes.RemoveAll();
        m_mediaTypes.Add(changed);
    }
    BYTE* buffer = nullptr;
    if (hr == S_OK)
        hr = sample->GetPointer(&buffer);
    if (hr == S_OK) {
        std::memcpy(buffer, packet->GetData(), n);
        hr = sample->SetActualDataLength(static_cast<long>(n));
    }
    if (hr == S_OK) {
        if (packet->HasTime())
            sample->SetTime(&start, &stop);
        else
            sample->SetTime(nullptr, nullptr);
        sample->SetMediaTime(nullptr, nullptr);
        sample->SetDiscontinuity(packet->discontinuity);
        sample->SetSyncPoint(packet->syncPoint);
        // Judged by the packet's own start: a timed packet that begins before zero is marked as
        // preroll.
        sample->SetPreroll(packet->HasTime() && packet->start < 0);
        // Held through Deliver, so DeliverBeginFlush can wait for a hand-on under way. The
        // generation is compared inside the lock; checked earlier, a flush could slip in between.
        CAutoLock handOn(&m_handOnLock);
        hr = m_slotGeneration == m_flushGeneration ? Deliver(sample) : S_FALSE;
    }
    if (sample)
        sample->Release();
    delete packet;
    return hr;
}

// --- IMediaSeeking: the filter's ---------------------------------------------

HRESULT DemuxOutputPin::SeekingTarget(IMediaSeeking** ppTarget)
{
    *ppTarget = static_cast<IMediaSeeking*>(m_demuxFilter);
    (*ppTarget)->AddRef();
    return S_OK;
}

STDMETHODIMP DemuxOutputPin::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags)
{
    // Passing this pin as the requester lets ApplyPositions tell the pin that starts a seek from
    // those that forward the same one.
    return m_demuxFilter->ApplyPositions(this, pCurrent, dwCurrentFlags, pStop, dwStopFlags);
}
