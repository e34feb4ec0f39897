// The MPEG splitter filter: MPEG-1 system streams, MPEG-2 program and
// transport streams, PVA files and bare PES streams from its input pin,
// one output pin per stream kind (video, audio, subtitle), the
// demultiplexing loop of the parsing thread, seeking by time stamps and
// stream selection.
#pragma once

#include "DemuxFilterBase.h"
#include "MpegStreamParser.h"

class MpegDemuxFilter : public DemuxFilterBase, public IAMStreamSelect {
public:
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    ~MpegDemuxFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IAMStreamSelect: streams numbered across the video, audio and
    // subtitle lists; the group of a stream is its kind.
    STDMETHODIMP Count(DWORD* pcStreams) override;
    STDMETHODIMP Info(LONG lIndex, AM_MEDIA_TYPE** ppmt, DWORD* pdwFlags, LCID* plcid, DWORD* pdwGroup,
                      WCHAR** ppszName, IUnknown** ppObject, IUnknown** ppUnk) override;
    STDMETHODIMP Enable(LONG lIndex, DWORD dwFlags) override;

    // Pin names by stream kind.
    static const wchar_t* PinName(MpegStreamKind kind);

protected:
    MpegDemuxFilter(LPUNKNOWN pUnk, HRESULT* phr);

    HRESULT BuildOutputPins(IAsyncReader* reader) override;
    bool InitDemux() override;
    void SeekDemux(REFERENCE_TIME t) override;
    bool RunDemux() override;
    // One unit of the input: S_OK after a unit was handled, S_FALSE when
    // nothing could be read, E_FAIL on scrambled data.
    HRESULT DemuxNextUnit(REFERENCE_TIME offset);

private:
    HRESULT DemuxProgramStreamUnit(REFERENCE_TIME offset);
    HRESULT DemuxTransportPacket(REFERENCE_TIME offset);
    HRESULT DemuxPvaPacket(REFERENCE_TIME offset);
    // Reads `length` payload bytes from the current position into a new
    // packet for `track` and hands it on. Nothing is read or allocated for
    // a length that is not positive or runs past the input.
    void DeliverPayload(DWORD track, LONGLONG length, bool hasPts, REFERENCE_TIME pts, REFERENCE_TIME offset);
    // The entry behind a stream number, under the parser's stream lock:
    // S_OK with kind and entry, S_FALSE when no list holds the number,
    // E_UNEXPECTED when its list has no such entry.
    HRESULT FindStream(LONG index, MpegStreamKind& kind, MpegStreamEntry& entry);
    // The first entry of list `kind` whose track has an output pin.
    bool FirstEntryWithPin(MpegStreamKind kind, MpegStreamEntry& entry);
    // The master stream: the first entry of the first non-empty list.
    bool MasterStream(MpegStreamEntry& entry);

    MpegStreamParser* parser = nullptr;
    REFERENCE_TIME startOffset = 0;  // subtracted from every time stamp; 0: the first time stamp
};
