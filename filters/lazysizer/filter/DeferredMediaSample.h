// Output samples of the deferred resizer: each holds its input frame and
// scales it only when someone first asks for the data, so frames dropped
// unread cost nothing.
#pragma once

#include <DShowBase.h>

// What scales a held input frame into an output sample's buffer (the filter).
class DeferredScaler {
public:
    virtual HRESULT ScaleInto(IMediaSample* input, BYTE* output, LONG outputSize) = 0;

protected:
    ~DeferredScaler() = default;
};

class DeferredMediaSample : public CMediaSample {
public:
    DeferredMediaSample(CBaseAllocator* allocator, HRESULT* phr, BYTE* buffer, LONG length, DeferredScaler* scaler);
    ~DeferredMediaSample() override;

    // Keeps a reference to the input; E_FAIL when one is held already.
    HRESULT Attach(IMediaSample* input);
    // Drops a held input unread.
    void DropInput();

    // Scales a held input first (once: the reference moves out of the sample).
    STDMETHODIMP GetPointer(BYTE** ppBuffer) override;

private:
    DeferredScaler* scaler_;
    IMediaSample* input_ = nullptr;
};
