#include "MpegDemuxFilter.h"

#include "MpegDemuxOutputPin.h"

#include <DebugTrace.h>

#include <climits>

namespace {

constexpr REFERENCE_TIME kSecond = 10000000;
// A growing input is demultiplexed while this much lies ahead.
constexpr LONGLONG kReadAhead = 512000;
// Where a growing input is joined: this far before its current end.
constexpr LONGLONG kStreamingTail = 102400;
// How far a start code is looked for in a program stream.
constexpr LONGLONG kStartCodeSearch = 65536;
// Time-stamp probes per stream when seeking.
constexpr int kSeekProbes = 10;
// The parser's cache while demultiplexing, and the one it was opened with.
constexpr int kDemuxCacheSize = 262144;
constexpr int kParseCacheSize = 2048;

} // namespace

CUnknown* CALLBACK MpegDemuxFilter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    HRESULT hr = S_OK;
    MpegDemuxFilter* filter = new (std::nothrow) MpegDemuxFilter(pUnk, &hr);
    if (!filter) hr = E_OUTOFMEMORY;
    if (phr) *phr = hr;
    if (filter && FAILED(hr)) {
        delete filter;
        return nullptr;
    }
    return filter;
}

MpegDemuxFilter::MpegDemuxFilter(LPUNKNOWN pUnk, HRESULT* phr)
    : DemuxFilterBase(nullptr, pUnk, phr, CLSID_MpegSplitter) {}

MpegDemuxFilter::~MpegDemuxFilter() {
    // The parsing thread reads through the parser: it ends first.
    EndParseThread();
    delete parser;
    parser = nullptr;
}

STDMETHODIMP MpegDemuxFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IAMStreamSelect) return GetInterface(static_cast<IAMStreamSelect*>(this), ppv);
    return DemuxFilterBase::NonDelegatingQueryInterface(riid, ppv);
}

const wchar_t* MpegDemuxFilter::PinName(MpegStreamKind kind) {
    switch (kind) {
    case MpegStreamKind::Video: return L"Video";
    case MpegStreamKind::Audio: return L"Audio";
    default: return L"Subtitle";
    }
}

// --- output pins -------------------------------------------------------------------------

HRESULT MpegDemuxFilter::BuildOutputPins(IAsyncReader* reader) {
    if (!reader) return E_POINTER;
    delete parser;
    parser = nullptr;

    HRESULT hr = E_FAIL;
    parser = new (std::nothrow) MpegStreamParser(reader, hr);
    if (!parser) return E_OUTOFMEMORY;
    if (FAILED(hr)) {
        DbgLog((LOG_TRACE, 1, "MpegDemuxFilter: input refused by the parser (0x%08lx)", hr));
        delete parser;
        parser = nullptr;
        return hr;
    }
    duration = 0;
    segmentStop = 0;
    newStop = 0;
    currentPosition = 0;
    newStart = 0;

    for (int k = 0; k < kMpegStreamKindCount; ++k) {
        const MpegStreamKind kind = static_cast<MpegStreamKind>(k);
        for (size_t i = 0;; ++i) {
            MpegStreamEntry entry;
            if (!parser->GetStream(kind, i, entry)) break;
            HRESULT hrPin = S_OK;
            MpegDemuxOutputPin* pin =
                new (std::nothrow) MpegDemuxOutputPin(&entry.mt, 1, PinName(kind), this, FilterLock(), &hrPin);
            if (pin && FAILED(hrPin)) {
                delete pin;
                pin = nullptr;
            }
            if (pin && SUCCEEDED(RegisterOutputPin(StreamTrackId(entry), pin))) break;
        }
    }

    const LONG byteRate = parser->GetByteRate();
    if (parser->IsRandomAccess() && byteRate != 0) {
        duration = UNITS * parser->GetLength() / byteRate;
        segmentStop = duration;
        newStop = duration;
    }
    return GetOutputPinCount() > 0 ? S_OK : E_FAIL;
}

// --- parsing thread -------------------------------------------------------------------------

bool MpegDemuxFilter::InitDemux() {
    if (!parser) return false;
    startOffset = 0;
    // Demultiplexing reads the input straight through: a large cache saves
    // most of the reader's calls (each a round trip through the source).
    if (!parser->SetCacheSize(kDemuxCacheSize)) parser->SetCacheSize(kParseCacheSize);
    return true;
}

bool MpegDemuxFilter::RunDemux() {
    const REFERENCE_TIME offset = startOffset ? startOffset : parser->GetFirstTimestamp();
    while (!CheckParseRequest()) {
        const LONGLONG before = parser->GetPosition();
        HRESULT hr = parser->HasMoreData(kReadAhead, 1);
        if (hr == S_OK) {
            hr = DemuxNextUnit(offset);
            if (hr == S_FALSE) {
                // Damaged input must not hold the loop at one place.
                if (parser->GetPosition() == before) parser->Seek(before + 1);
                Sleep(1);
            }
        }
        if (FAILED(hr)) break;
    }
    return true;
}

HRESULT MpegDemuxFilter::DemuxNextUnit(REFERENCE_TIME offset) {
    switch (parser->GetContainerType()) {
    case MpegContainerType::ProgramStream:
    case MpegContainerType::PesStream: return DemuxProgramStreamUnit(offset);
    case MpegContainerType::TransportStream: return DemuxTransportPacket(offset);
    case MpegContainerType::PvaStream: return DemuxPvaPacket(offset);
    default: return S_OK;
    }
}

HRESULT MpegDemuxFilter::DemuxProgramStreamUnit(REFERENCE_TIME offset) {
    BYTE code = 0;
    if (!parser->NextStartCode(code, kStartCodeSearch)) return S_FALSE;
    if (code == 0xBA) {
        PackHeader pack;
        return parser->ReadPackHeader(pack) ? S_OK : S_FALSE;
    }
    if (code == 0xBB) {
        SystemHeader system;
        return parser->ReadSystemHeader(system) ? S_OK : S_FALSE;
    }
    if (code < 0xBD || code >= 0xF0) return S_OK;

    PesHeader pes = {};
    if (!parser->ReadPesHeader(pes, code) || pes.length == 0) return S_FALSE;
    if (pes.syntaxType == 2 && pes.scrambling != 0) return E_FAIL;
    const LONGLONG pos = parser->GetPosition();
    const DWORD track = parser->IdentifyStream(0, code, pes.length);
    if (FindOutputPin(track))
        DeliverPayload(track, pos + pes.length - parser->GetPosition(), pes.ptsPresent != 0, pes.pts, offset);
    parser->Seek(pos + pes.length);
    return S_OK;
}

HRESULT MpegDemuxFilter::DemuxTransportPacket(REFERENCE_TIME offset) {
    TransportPacketHeader header;
    if (!parser->ReadTransportPacketHeader(header, true)) return S_FALSE;
    const LONGLONG pos = parser->GetPosition();
    if (header.payload) {
        if (header.payloadUnitStart) {
            parser->ParseProgramTables(header);
            parser->Seek(pos);
        }
        if (header.pid >= 16 && header.pid < 0x1FFF && header.scrambling == 0) {
            DWORD track = header.pid;
            PesHeader pes = {};
            BYTE code = 0;
            if (header.payloadUnitStart && parser->NextStartCode(code, 4)) {
                if (parser->ReadPesHeader(pes, code)) {
                    if (pes.syntaxType == 2 && pes.scrambling != 0) return E_FAIL;
                    track = parser->IdentifyStream(header.pid, code,
                                                   header.payloadBytes - static_cast<int>(parser->GetPosition() - pos));
                } else {
                    pes = PesHeader{};
                }
            }
            if (FindOutputPin(track))
                DeliverPayload(track, header.payloadBytes - (parser->GetPosition() - pos), pes.ptsPresent != 0,
                               pes.pts, offset);
        }
    }
    parser->Seek(header.nextPacketPos);
    return S_OK;
}

HRESULT MpegDemuxFilter::DemuxPvaPacket(REFERENCE_TIME offset) {
    PvaHeader header;
    if (!parser->ReadPvaHeader(header, true)) return S_FALSE;
    const DWORD track = header.streamId;
    const LONGLONG pos = parser->GetPosition();
    // Video (1) and audio (2) are the streams of a PVA input; stream number
    // 0 would land on the sub-picture pin's empty entry, track 0.
    const bool stream = track == 1 || track == 2;
    if (stream && FindOutputPin(track))
        DeliverPayload(track, header.length, header.ptsPresent != 0, header.pts, offset);
    parser->Seek(pos + header.length);
    return S_OK;
}

void MpegDemuxFilter::DeliverPayload(DWORD track, LONGLONG length, bool hasPts, REFERENCE_TIME pts,
                                     REFERENCE_TIME offset) {
    // A header that ends past its packet gives a negative length.
    if (length <= 0) return;
    const LONGLONG left = parser->GetLength() - parser->GetPosition();
    if (length > left) length = left;
    if (length <= 0) return;

    DemuxPacket* packet = new (std::nothrow) DemuxPacket;
    if (!packet || !packet->SetDataSize(static_cast<size_t>(length)) ||
        parser->ReadBytes(packet->GetData(), length) != S_OK) {
        delete packet;
        return;
    }
    packet->trackNumber = track;
    packet->syncPoint = hasPts;
    packet->appendable = !hasPts;
    if (hasPts) {
        packet->start = pts - offset;
        packet->stop = packet->start + 1;
    }
    DeliverPacket(packet);
}

// --- seeking ------------------------------------------------------------------------------

bool MpegDemuxFilter::MasterStream(MpegStreamEntry& entry) {
    for (int k = 0; k < kMpegStreamKindCount; ++k)
        if (parser->GetStream(static_cast<MpegStreamKind>(k), 0, entry)) return true;
    return false;
}

void MpegDemuxFilter::SeekDemux(REFERENCE_TIME t) {
    if (!parser) return;
    MpegStreamEntry master;
    if (!MasterStream(master)) return;
    const DWORD masterTrack = StreamTrackId(master);

    if (parser->IsStreaming()) {
        const LONGLONG from = parser->GetLength() - kStreamingTail;
        parser->Seek(from > 0 ? from : 0);
        startOffset = parser->GetFirstTimestamp() + parser->FindNextTimestamp(masterTrack);
        return;
    }
    const REFERENCE_TIME total = duration;
    if (t <= kSecond || total <= 0) {
        parser->Seek(0);
        return;
    }

    const LONGLONG len = parser->GetLength();
    const LONGLONG target = static_cast<LONGLONG>(static_cast<double>(t) / total * len);
    const REFERENCE_TIME hi = t - kSecond;
    const REFERENCE_TIME lo = t - kSecond * 3 / 2;
    LONGLONG best = LLONG_MAX;

    if (startOffset == 0) {
        // The tracks to probe: connected video and audio streams. Copied
        // first, as probing may add streams to the lists.
        CAtlArray<DWORD> tracks;
        for (MpegStreamKind kind : {MpegStreamKind::Video, MpegStreamKind::Audio}) {
            MpegStreamEntry entry;
            for (size_t i = 0; parser->GetStream(kind, i, entry); ++i) {
                const DWORD track = StreamTrackId(entry);
                DemuxOutputPin* pin = FindOutputPin(track);
                if (pin && pin->IsConnected()) tracks.Add(track);
            }
        }
        for (size_t i = 0; i < tracks.GetCount(); ++i) {
            parser->Seek(target);
            REFERENCE_TIME prev = LLONG_MIN;
            for (int probe = 0; probe < kSeekProbes; ++probe) {
                const REFERENCE_TIME ts = parser->FindNextTimestamp(tracks[i]);
                if (ts < 0) break;
                REFERENCE_TIME dt = ts - hi;
                if (dt > 0 && dt == prev) dt = kSecond;
                if ((lo <= ts && ts <= hi) || (prev > 0 && dt < 0)) {
                    if (parser->GetPosition() < best) best = parser->GetPosition();
                    break;
                }
                parser->Seek(parser->GetPosition() - static_cast<LONGLONG>(static_cast<double>(dt) / total * len));
                prev = dt;
            }
        }
    }
    if (best != LLONG_MAX) {
        parser->Seek(best);
        return;
    }

    // No stream reached its window: go by bytes, and let the first time
    // stamp found there stand for one second before t.
    const REFERENCE_TIME before = t - kSecond;
    const LONGLONG q = static_cast<LONGLONG>(static_cast<double>(before) / total * len);
    parser->Seek(q);
    startOffset = parser->GetFirstTimestamp() + parser->FindNextTimestamp(masterTrack) - before;
    parser->Seek(q);
}
