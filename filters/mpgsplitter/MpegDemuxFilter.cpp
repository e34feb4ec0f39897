/*
 * Connects the parser to the output pins. BuildOutputPins creates the parser and registers pins
 * under track ids; the parsing thread then runs InitDemux and RunDemux, and the parser calls back
 * through the sink methods to ask whether to stop, which tracks are wanted, and to hand over
 * payloads. DeliverPayload turns each payload into bytes on a queued packet or into a packet of
 * its own. The parser pointer is shared by all of these steps, so it may be replaced or deleted
 * only while no parsing thread uses it.
 */
#include "MpegDemuxFilter.h"

#include "MpegDemuxOutputPin.h"

#include <DebugTrace.h>

CUnknown* CALLBACK MpegDemuxFilter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    return CreateDemuxFilter<MpegDemuxFilter>(pUnk, phr);
}

MpegDemuxFilter::MpegDemuxFilter(LPUNKNOWN pUnk, HRESULT* phr) : DemuxFilterBase(nullptr, pUnk, phr, CLSID_MpegSplitter)
{}

MpegDemuxFilter::~MpegDemuxFilter()
{
    // The parsing thread reads through the parser: it ends first.
    EndParseThread();
    delete parser;
    parser = nullptr;
}

STDMETHODIMP MpegDemuxFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IAMStreamSelect)
        return GetInterface(static_cast<IAMStreamSelect*>(this), ppv);
    return DemuxFilterBase::NonDelegatingQueryInterface(riid, ppv);
}

const wchar_t* MpegDemuxFilter::PinName(MpegStreamKind kind)
{
    switch (kind) {
    case MpegStreamKind::Video:
        return L"Video";
    case MpegStreamKind::Audio:
        return L"Audio";
    default:
        return L"Subtitle";
    }
}

// --- output pins -------------------------------------------------------------------------

HRESULT MpegDemuxFilter::BuildOutputPins(IAsyncReader* reader)
{
    if (!reader)
        return E_POINTER;
    delete parser;
    parser = nullptr;

    HRESULT hr = E_FAIL;
    parser = new (std::nothrow) MpegStreamParser(reader, hr);
    if (!parser)
        return E_OUTOFMEMORY;
    if (FAILED(hr)) {
        DbgLog((LOG_TRACE, 1, "MpegDemuxFilter: input refused by the parser (0x%08lx)", hr));
        // A refused parser is not kept, so InitDemux and SeekDemux find null and do nothing.
        delete parser;
        parser = nullptr;
        return hr;
    }
    // Times left from an earlier input are cleared first; they stay 0 when the new one has no
    // random access or no known byte rate.
    duration = 0;
    segmentStop = 0;
    newStop = 0;
    currentPosition = 0;
    newStart = 0;

    for (int k = 0; k < kMpegStreamKindCount; ++k) {
        const MpegStreamKind kind = static_cast<MpegStreamKind>(k);
        // Entries are tried in list order until one gets a pin, so a kind ends up with one pin at
        // most. A later entry is tried only when those before it failed.
        for (size_t i = 0;; ++i) {
            MpegStreamEntry entry;
            if (!parser->GetStream(kind, i, entry))
                break;
            HRESULT hrPin = S_OK;
            MpegDemuxOutputPin* pin =
                new (std::nothrow) MpegDemuxOutputPin(&entry.mt, 1, PinName(kind), this, FilterLock(), &hrPin);
            if (pin && FAILED(hrPin)) {
                delete pin;
                pin = nullptr;
            }
            if (pin && SUCCEEDED(RegisterOutputPin(StreamTrackId(entry), pin)))
                break;
        }
    }

    const LONG byteRate = parser->GetByteRate();
    if (parser->IsRandomAccess() && byteRate != 0) {
        // The duration is estimated from the size in 100 ns units: 10,000,000 bytes at 500,000
        // bytes per second give 20 s, or 200,000,000. The test for a zero rate also guards this
        // division.
        duration = UNITS * parser->GetLength() / byteRate;
        segmentStop = duration;
        newStop = duration;
    }
    return GetOutputPinCount() > 0 ? S_OK : E_FAIL;
}

// --- parsing thread -------------------------------------------------------------------------
// The engine walks the input; the filter hands the payloads to its pins.

bool MpegDemuxFilter::InitDemux()
{
    if (!parser)
        return false;
    parser->BeginDemux();
    return true;
}

bool MpegDemuxFilter::RunDemux()
{
    // RunDemux does not test the parser itself; it relies on InitDemux having returned true.
    parser->Demultiplex(*this);
    return true;
}

bool MpegDemuxFilter::DemuxStopRequested()
{
    return CheckParseRequest();
}

bool MpegDemuxFilter::WantsTrack(DWORD track)
{
    return FindOutputPin(track) != nullptr;
}

void MpegDemuxFilter::DeliverPayload(DWORD track, LONGLONG length, bool hasPts, REFERENCE_TIME time)
{
    // A header that ends past its packet gives a negative length.
    if (length <= 0)
        return;
    // A payload cut off by the end of the input is shortened to what is left: with 300 bytes
    // remaining, a length of 2000 becomes 300.
    const LONGLONG left = parser->GetLength() - parser->GetPosition();
    if (length > left)
        length = left;
    if (length <= 0)
        return;
    // Most packs of a frame carry no time: their bytes go from the reader's
    // cache straight onto the frame's packet when it is still queued.
    if (!hasPts) {
        const BYTE* bytes = parser->PeekBytes(length);
        if (bytes && AppendContinuation(track, bytes, static_cast<size_t>(length))) {
            // The position moves on only after a pin's queue has taken the bytes. Otherwise the
            // payload is read below, from the same position, into a new packet.
            parser->SkipBytes(length);
            return;
        }
    }

    DemuxPacket* packet = new (std::nothrow) DemuxPacket;
    // When memory or the read fails, this payload is dropped and parsing goes on with the next
    // one.
    if (!packet || !packet->SetDataSize(static_cast<size_t>(length)) ||
        parser->ReadBytes(packet->GetData(), length) != S_OK) {
        delete packet;
        return;
    }
    packet->trackNumber = track;
    packet->syncPoint = hasPts;
    // An untimed packet may still be merged by the queue's Add, for instance when the bytes could
    // not be peeked above.
    packet->appendable = !hasPts;
    if (hasPts) {
        packet->start = time;
        // The real length is not known here, so the stop time is just one unit after the start:
        // 900,000 gives 900,001.
        packet->stop = packet->start + 1;
    }
    DeliverPacket(packet);
}

// --- seeking ------------------------------------------------------------------------------

void MpegDemuxFilter::SeekDemux(REFERENCE_TIME t)
{
    if (!parser)
        return;
    // The tracks to probe: connected video and audio streams. Copied
    // first, as probing may add streams to the lists.
    CAtlArray<DWORD> tracks;
    for (MpegStreamKind kind : {MpegStreamKind::Video, MpegStreamKind::Audio}) {
        MpegStreamEntry entry;
        for (size_t i = 0; parser->GetStream(kind, i, entry); ++i) {
            const DWORD track = StreamTrackId(entry);
            DemuxOutputPin* pin = FindOutputPin(track);
            // Streams without a pin, or whose pin is not connected, are left out of the probing.
            // The list may therefore be empty when it reaches the parser.
            if (pin && pin->IsConnected())
                tracks.Add(track);
        }
    }
    parser->SeekDemux(t, duration, tracks);
}
