// The MPEG splitter filter: MPEG-1 system streams, MPEG-2 program and
// transport streams, PVA files and bare PES streams from its input pin,
// one output pin per stream kind (video, audio, subtitle) and stream
// selection. The parser walks, demultiplexes and seeks; the filter turns
// the payloads it is handed into packets for its pins.
#pragma once

#include "DemuxFilterBase.h"
#include "MpegStreamParser.h"

class MpegDemuxFilter : public DemuxFilterBase, public IAMStreamSelect, private MpegDemuxSink {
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
    template <class Filter> friend CUnknown* CreateDemuxFilter(LPUNKNOWN, HRESULT*);
    MpegDemuxFilter(LPUNKNOWN pUnk, HRESULT* phr);

    HRESULT BuildOutputPins(IAsyncReader* reader) override;
    bool InitDemux() override;
    void SeekDemux(REFERENCE_TIME t) override;
    bool RunDemux() override;

private:
    // MpegDemuxSink: the parsing thread's requests end the loop; a track
    // is wanted when it has an output pin.
    bool DemuxStopRequested() override;
    bool WantsTrack(DWORD track) override;
    // Reads `length` payload bytes from the current position into a new
    // packet for `track` and hands it on. Nothing is read or allocated for
    // a length that is not positive or runs past the input.
    void DeliverPayload(DWORD track, LONGLONG length, bool hasPts, REFERENCE_TIME time) override;
    // The entry behind a stream number, under the parser's stream lock:
    // S_OK with kind and entry, S_FALSE when no list holds the number,
    // E_UNEXPECTED when its list has no such entry.
    HRESULT FindStream(LONG index, MpegStreamKind& kind, MpegStreamEntry& entry);
    // The first entry of list `kind` whose track has an output pin.
    bool FirstEntryWithPin(MpegStreamKind kind, MpegStreamEntry& entry);

    MpegStreamParser* parser = nullptr;
};
