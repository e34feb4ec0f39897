// A renderer without a clock for decoder graphs: accepts uncompressed video
// of chosen subtypes, hands every sample's bytes and times to a callback,
// accepts (or refuses) a new type while connected, and reports EC_COMPLETE
// at the end of the stream. Optional: a quality message after every n-th
// sample, as a renderer that falls behind sends.
#pragma once

#include <DShowBase.h>

#include <functional>
#include <vector>

struct RawVideoSinkConfig {
    std::vector<GUID> subtypes;      // empty: any video subtype
    bool acceptReconnection = true;  // a new type while connected
    int lateEvery = 0;               // send a quality message after every n-th sample
    REFERENCE_TIME lateness = 0;     // its lateness
    std::function<void(const BYTE* data, long length, REFERENCE_TIME start, REFERENCE_TIME stop, bool timed)> onSample;
};

class RawVideoSink;

class RawVideoSinkPin : public CBaseInputPin {
public:
    RawVideoSinkPin(RawVideoSink* sink, CCritSec* lock, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* mt) override;
    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;

private:
    RawVideoSink* sink_;
    long received_ = 0;
};

class RawVideoSink : public CBaseFilter, public IAMFilterMiscFlags {
public:
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // A renderer: the graph waits for its EC_COMPLETE.
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }
    static RawVideoSink* Create(const RawVideoSinkConfig& config, HRESULT* phr);
    ~RawVideoSink() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? pin_ : nullptr; }

    const RawVideoSinkConfig& Config() const { return config_; }
    RawVideoSinkPin* Pin() const { return pin_; }
    // The type the sink holds now (after any reconnection).
    CMediaType CurrentType();
    long Samples() const { return samples_; }
    bool EndSeen() const { return ended_; }
    int Reconnections() const { return reconnections_; }

private:
    friend class RawVideoSinkPin;
    RawVideoSink(const RawVideoSinkConfig& config, HRESULT* phr);

    CCritSec lock_;
    RawVideoSinkConfig config_;
    RawVideoSinkPin* pin_ = nullptr;
    volatile long samples_ = 0;
    volatile bool ended_ = false;
    int reconnections_ = 0;
};
