// The MPEG splitter's output pin: on top of the base pin's delivery it
// hides jumps in the presentation times, cuts AAC carried as ADTS into one
// raw frame per packet, and turns AVC with start codes into one access unit
// per packet with length-prefixed NAL units. Other types pass unchanged.
#pragma once

#include "DemuxOutputPin.h"

class MpegDemuxOutputPin : public DemuxOutputPin {
public:
    MpegDemuxOutputPin(const CMediaType* types, size_t count, LPCWSTR name, DemuxFilterBase* filter, CCritSec* lock,
                       HRESULT* phr);
    ~MpegDemuxOutputPin() override;

    HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    HRESULT DeliverEndFlush() override;
    HRESULT DeliverPacket(DemuxPacket* packet) override;

private:
    // A time jump of more than this between two time stamps is hidden.
    static constexpr REFERENCE_TIME kMaxTimeJump = 50000000;

    void RepairTime(DemuxPacket& p);
    HRESULT DeliverAdtsFrames(DemuxPacket* p);
    HRESULT DeliverAccessUnits(DemuxPacket* p);
    void DropPending();

    CCritSec m_lock;
    DemuxPacket* pendingPacket = nullptr;
    CAtlList<DemuxPacket*> nalQueue;  // owned
    REFERENCE_TIME lastStart = kDemuxNoTime;
    REFERENCE_TIME timeOffset = 0;
    bool sawAccessUnitDelimiter = false;
    // The subtype a switch to another stream brought with its first packet;
    // it decides the framing from then on (the connection keeps its type).
    GUID switchedSubtype = GUID_NULL;
    bool switched = false;
};
