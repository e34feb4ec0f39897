#include "MpegDemuxOutputPin.h"

#include <dshow_subtypes.h>
#include <mpegcore/StartCodes.h>

#include <cstring>

namespace {

bool IsAdtsFrameStart(BYTE second)
{
    return (second & 0xF6) == 0xF0;
}

// The first start code prefix 00 00 01 in b[from .. count-3], or -1. A
// four-byte code is found by its last three bytes; the zero before them
// ends the unit in front like any trailing zero.
long FindStartCode(const BYTE* b, size_t count, size_t from)
{
    if (from >= count)
        return -1;
    const int at = mpegcore::findPrefix(b, int(from), int(count));
    return at < int(count) ? at : -1;
}

// A length-prefixed NAL unit of type 5.
bool IsIdrSlice(const DemuxPacket& nal)
{
    return nal.GetDataSize() > 4 && (nal.GetData()[4] & 0x1F) == 5;
}

// Moves the flags, times and media type of `from` into `to` (from keeps
// cleared flags, no time and no media type).
void MoveAttributes(DemuxPacket& from, DemuxPacket& to)
{
    to.discontinuity = from.discontinuity;
    to.syncPoint = from.syncPoint;
    to.start = from.start;
    to.stop = from.stop;
    to.SetMediaType(from.DetachMediaType());
    from.discontinuity = FALSE;
    from.syncPoint = FALSE;
    from.start = kDemuxNoTime;
    from.stop = kDemuxNoTime;
}

}  // namespace

MpegDemuxOutputPin::MpegDemuxOutputPin(const CMediaType* types, size_t count, LPCWSTR name, DemuxFilterBase* filter,
                                       CCritSec* lock, HRESULT* phr)
    : DemuxOutputPin(types, count, name, filter, lock, phr, 0)
{}

MpegDemuxOutputPin::~MpegDemuxOutputPin()
{
    DropPending();
}

void MpegDemuxOutputPin::DropPending()
{
    delete pendingPacket;
    pendingPacket = nullptr;
    while (!nalQueue.IsEmpty())
        delete nalQueue.RemoveHead();
}

HRESULT MpegDemuxOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    {
        CAutoLock lock(&m_lock);
        lastStart = kDemuxNoTime;
        timeOffset = 0;
    }
    return DemuxOutputPin::DeliverNewSegment(tStart, tStop, dRate);
}

HRESULT MpegDemuxOutputPin::DeliverEndFlush()
{
    {
        CAutoLock lock(&m_lock);
        DropPending();
    }
    return DemuxOutputPin::DeliverEndFlush();
}

void MpegDemuxOutputPin::RepairTime(DemuxPacket& p)
{
    if (!p.HasTime())
        return;
    const REFERENCE_TIME rt = p.start + timeOffset;
    if (lastStart != kDemuxNoTime) {
        const REFERENCE_TIME jump = rt - lastStart;
        if (jump > kMaxTimeJump || jump < -kMaxTimeJump)
            timeOffset += lastStart - rt;
    }
    p.start += timeOffset;
    if (p.stop != kDemuxNoTime)
        p.stop += timeOffset;
    lastStart = p.start;
}

HRESULT MpegDemuxOutputPin::DeliverPacket(DemuxPacket* p)
{
    CAutoLock lock(&m_lock);
    RepairTime(*p);
    if (p->mediaType) {
        switchedSubtype = p->mediaType->subtype;
        switched = true;
    }
    const GUID subtype = switched ? switchedSubtype : CurrentMediaType().subtype;
    if (subtype == MEDIASUBTYPE_AAC)
        return DeliverAdtsFrames(p);
    if (subtype == MEDIASUBTYPE_AVC1 || subtype == MEDIASUBTYPE_avc1)
        return DeliverAccessUnits(p);
    DropPending();
    return DemuxOutputPin::DeliverPacket(p);
}

HRESULT MpegDemuxOutputPin::DeliverAdtsFrames(DemuxPacket* p)
{
    // A lone pending sync byte stays only when p continues the frame start.
    if (pendingPacket && pendingPacket->GetDataSize() == 1 && pendingPacket->GetData()[0] == 0xFF &&
        !(p->GetDataSize() > 0 && IsAdtsFrameStart(p->GetData()[0]))) {
        delete pendingPacket;
        pendingPacket = nullptr;
    }

    bool adopted = false;
    if (!pendingPacket) {
        const size_t n = p->GetDataSize();
        const BYTE* b = p->GetData();
        size_t i = 0;
        while (i < n && !(b[i] == 0xFF && (i + 1 == n || IsAdtsFrameStart(b[i + 1]))))
            ++i;
        if (i == n) {
            delete p;
            return S_OK;
        }
        p->RemoveFront(i);
        pendingPacket = p;
        adopted = true;
    } else if (!pendingPacket->AppendData(p->GetData(), p->GetDataSize())) {
        delete pendingPacket;
        pendingPacket = nullptr;
        delete p;
        return E_OUTOFMEMORY;
    }
    DemuxPacket* input = adopted ? nullptr : p;

    while (pendingPacket && pendingPacket->GetDataSize() > 9) {
        const BYTE* b = pendingPacket->GetData();
        const long frameLength = ((b[3] & 3) << 11) | (b[4] << 3) | (b[5] >> 5);
        const long headerSize = (b[1] & 1) ? 7 : 9;
        const long payload = frameLength - headerSize;
        const long behind = static_cast<long>(pendingPacket->GetDataSize()) - headerSize;
        if (behind < payload)
            break;
        // A frame that is not followed by the next frame start means the
        // bytes are not ADTS after all: all of them go.
        if (payload <= 0 || (behind >= payload + 2 &&
                             !(b[headerSize + payload] == 0xFF && IsAdtsFrameStart(b[headerSize + payload + 1])))) {
            delete pendingPacket;
            pendingPacket = nullptr;
            delete input;
            return S_OK;
        }
        DemuxPacket* frame = new (std::nothrow) DemuxPacket;
        if (!frame || !frame->SetDataSize(static_cast<size_t>(payload))) {
            delete frame;
            delete input;
            return E_OUTOFMEMORY;
        }
        frame->trackNumber = pendingPacket->trackNumber;
        MoveAttributes(*pendingPacket, *frame);
        frame->syncPoint = frame->HasTime();
        frame->appendable = FALSE;
        std::memcpy(frame->GetData(), b + headerSize, static_cast<size_t>(payload));
        pendingPacket->RemoveFront(static_cast<size_t>(headerSize + payload));
        const HRESULT hr = DemuxOutputPin::DeliverPacket(frame);
        if (hr != S_OK) {
            delete input;
            return hr;
        }
    }

    if (pendingPacket && input) {
        if (!pendingPacket->discontinuity)
            pendingPacket->discontinuity = input->discontinuity;
        if (!pendingPacket->syncPoint)
            pendingPacket->syncPoint = input->syncPoint;
        if (!pendingPacket->HasTime()) {
            pendingPacket->start = input->start;
            pendingPacket->stop = input->stop;
        }
        // A format change waiting in the pending bytes is not undone by a
        // packet that brings none.
        if (input->mediaType)
            pendingPacket->SetMediaType(input->DetachMediaType());
    }
    delete input;
    return S_OK;
}

HRESULT MpegDemuxOutputPin::DeliverAccessUnits(DemuxPacket* p)
{
    if (!pendingPacket) {
        pendingPacket = new (std::nothrow) DemuxPacket;
        if (!pendingPacket) {
            delete p;
            return E_OUTOFMEMORY;
        }
        pendingPacket->trackNumber = p->trackNumber;
        // The format change travels with the first unit that begins in p.
        MoveAttributes(*p, *pendingPacket);
    }
    if (!pendingPacket->AppendData(p->GetData(), p->GetDataSize())) {
        DropPending();
        delete p;
        return E_OUTOFMEMORY;
    }

    // Units are split at every start code, of three bytes or of four: x264
    // and others write SEI and slices behind three-byte codes. A unit runs
    // up to the zeros in front of the next code.
    const BYTE* b = pendingPacket->GetData();
    const size_t c = pendingPacket->GetDataSize();
    long s = FindStartCode(b, c, 0);
    if (s < 0) {
        // The last three bytes may begin a start code the next packet completes.
        if (c > 3)
            pendingPacket->RemoveFront(c - 3);
    } else {
        for (;;) {
            const size_t begin = static_cast<size_t>(s) + 3;
            const long e = FindStartCode(b, c, begin);
            if (e < 0 || static_cast<size_t>(e) + 3 == c)
                break;
            size_t end = static_cast<size_t>(e);
            while (end > begin && b[end - 1] == 0)
                --end;
            s = e;
            if (end == begin)
                continue;  // an empty unit: nothing to deliver
            const DWORD length = static_cast<DWORD>(end - begin);
            const BYTE prefix[4] = {static_cast<BYTE>(length >> 24), static_cast<BYTE>(length >> 16),
                                    static_cast<BYTE>(length >> 8), static_cast<BYTE>(length)};
            DemuxPacket* nal = new (std::nothrow) DemuxPacket;
            if (!nal || !nal->AppendData(prefix, 4) || !nal->AppendData(b + begin, length) || !nalQueue.AddTail(nal)) {
                delete nal;
                DropPending();
                delete p;
                return E_OUTOFMEMORY;
            }
            nal->trackNumber = pendingPacket->trackNumber;
            MoveAttributes(*pendingPacket, *nal);
            // What is left of p belongs to the unit that begins next.
            if (p->HasTime()) {
                pendingPacket->start = p->start;
                pendingPacket->stop = p->stop;
                p->start = kDemuxNoTime;
            }
            if (p->discontinuity) {
                pendingPacket->discontinuity = TRUE;
                p->discontinuity = FALSE;
            }
            if (p->syncPoint) {
                pendingPacket->syncPoint = TRUE;
                p->syncPoint = FALSE;
            }
            pendingPacket->SetMediaType(p->DetachMediaType());
        }
        if (s > 0)
            pendingPacket->RemoveFront(static_cast<size_t>(s));
    }

    // An access unit ends before a delimiter or, in a stream without
    // delimiters, before a unit that carries a time.
    POSITION pos = nalQueue.GetHeadPosition();
    if (pos)
        nalQueue.GetNext(pos);
    while (pos) {
        const POSITION at = pos;
        DemuxPacket* x = nalQueue.GetNext(pos);
        const int type = x->GetDataSize() > 4 ? (x->GetData()[4] & 0x1F) : 0;
        if (type == 9)
            sawAccessUnitDelimiter = true;
        if (type != 9 && (sawAccessUnitDelimiter || !x->HasTime()))
            continue;
        DemuxPacket* unit = nalQueue.RemoveHead();
        // A decoder can start at a unit only when it holds an IDR slice.
        bool idr = IsIdrSlice(*unit);
        bool ok = true;
        while (nalQueue.GetHeadPosition() != at) {
            DemuxPacket* part = nalQueue.RemoveHead();
            idr = idr || IsIdrSlice(*part);
            ok = ok && unit->AppendData(part->GetData(), part->GetDataSize());
            delete part;
        }
        unit->syncPoint = idr ? TRUE : FALSE;
        const HRESULT hr = ok ? DemuxOutputPin::DeliverPacket(unit) : E_OUTOFMEMORY;
        if (!ok)
            delete unit;
        if (hr != S_OK) {
            delete p;
            return hr;
        }
    }
    delete p;
    return S_OK;
}
