// A renderer that records what reaches its input pin: every sample (bytes,
// times, flags, attached type) and every stream event, in arrival order.
// It accepts chosen subtypes, states chosen allocator requirements, can
// hold back its first samples (as a renderer queue does until a flush),
// reports EC_COMPLETE at end of stream while running and passes seeking
// upstream.
#pragma once

#include "KitTypes.h"

#include <vector>

namespace kit {

struct CapturedSample {
    std::vector<BYTE> data;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    bool hasTime = false;
    bool hasStop = false;
    bool sync = false;
    bool discontinuity = false;
    bool preroll = false;
    bool hasMediaTime = false;
    LONGLONG mediaStart = 0;
    LONGLONG mediaStop = 0;
    bool typeChanged = false;
    CMediaType type;  // the attached type when typeChanged
};

enum class EventKind { Sample, EndOfStream, BeginFlush, EndFlush, NewSegment };

struct SinkEvent {
    EventKind kind;
    int sample;            // index into Samples() for EventKind::Sample
    REFERENCE_TIME start;  // NewSegment
    REFERENCE_TIME stop;
    double rate;
};

struct CaptureSinkConfig {
    GUID majortype = MEDIATYPE_KitTest;      // GUID_NULL: any
    std::vector<GUID> subtypes;              // empty: any
    ALLOCATOR_PROPERTIES requirements = {};  // cBuffers 0: none stated
    int holdSamples = 0;                     // samples kept back until a flush or stop
    HRESULT answer = S_OK;                   // what Receive returns once a sample is recorded
};

class CaptureSink;

class CaptureSinkPin : public CBaseInputPin {
public:
    CaptureSinkPin(CaptureSink* pFilter, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    HRESULT Inactive() override;

private:
    CaptureSink* m_pSink;
};

class CaptureSink : public CBaseFilter, public IAMFilterMiscFlags {
public:
    static CaptureSink* Create(const CaptureSinkConfig& config, HRESULT* phr);
    ~CaptureSink() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;

    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    CaptureSinkPin* Pin() const { return m_pPin; }

    // Snapshots, safe while streaming.
    std::vector<CapturedSample> Samples();
    std::vector<SinkEvent> Events();
    int HeldCount();
    int DroppedCount();
    bool EndOfStreamSeen();
    // Clears the records (not the hold count) before another run.
    void ClearRecords();
    // Waits until n samples arrived (received or held); false on time-out.
    bool WaitForSamples(int n, DWORD timeoutMs);
    bool WaitForEndOfStream(DWORD timeoutMs);

    // A sink of any major type added to graph under name and connected
    // directly behind output; *filter holds the caller's reference (the
    // sink's interface pointer is valid as long as it). The connection's
    // result.
    static HRESULT ConnectBehind(IGraphBuilder* graph, IPin* output, const wchar_t* name, CaptureSink** sink,
                                 IBaseFilter** filter);

private:
    friend class CaptureSinkPin;
    CaptureSink(const CaptureSinkConfig& config, HRESULT* phr);

    void Record(IMediaSample* pSample);
    void AddEvent(EventKind kind, REFERENCE_TIME start = 0, REFERENCE_TIME stop = 0, double rate = 0);
    void DropHeld();

    CaptureSinkConfig m_config;
    CCritSec m_csFilter;
    CCritSec m_csRecords;  // innermost
    CaptureSinkPin* m_pPin;
    IUnknown* m_pPosition;  // seeking pass-through to upstream
    std::vector<CapturedSample> m_samples;
    std::vector<SinkEvent> m_events;
    std::vector<IMediaSample*> m_held;
    int m_heldTotal;  // samples held so far (the hold budget used)
    int m_dropped;
    bool m_eos;
    bool m_completePending;  // end of stream arrived while paused
    HANDLE m_hChanged;       // pulsed on every record
};

}  // namespace kit
