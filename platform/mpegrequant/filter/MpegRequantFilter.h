// The requantiser filter: MPEG-1 or MPEG-2 video in, the same media type
// out, the bytes requantised by the engine to the share IRequantQuality
// sets. The engine holds a picture back until the next begins, so output
// samples do not match input samples one to one: each output sample
// carries the times and flags of the input sample its first unit came in.
#pragma once

#include <atomic>
#include <deque>
#include <vector>

#include <DShowBase.h>
#include <irequant.h>

#include "MpegRequantiser.h"

class MpegRequantFilter : public CTransformFilter, public IRequantQuality {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    explicit MpegRequantFilter(LPUNKNOWN outer);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IRequantQuality
    STDMETHODIMP SetQuality(int percent) override;
    STDMETHODIMP GetQuality(int* percent) override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) override;
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;

private:
    // What an input sample brought, for the output that begins in it.
    struct InputSample {
        uint64_t begin, end;  // byte offsets in the stream
        bool hasTime, hasStop;
        REFERENCE_TIME start, stop;
        bool sync, discontinuity, preroll;
        bool used;  // its times went out already
    };
    struct Chunk {
        size_t begin, end;  // in output_
        uint64_t inputOffset;
    };

    void Restart();
    HRESULT DeliverOutput();
    HRESULT DeliverBytes(const uint8_t* data, size_t size, InputSample* from);

    std::atomic<int> quality_{100};
    mpegrequant::MpegRequantiser engine_;
    uint64_t streamOffset_ = 0;
    std::deque<InputSample> inputs_;
    std::vector<uint8_t> output_;
    std::vector<Chunk> chunks_;
    bool discontinuity_ = false;  // the next delivery starts anew (after a flush)
};
