// The decoder filter's pins: the video input "Video" and the output
// "Output" over the transform pins and the "~CC" caption output, which
// offers its one type and passes only stream events (the "SubPicture"
// input is in SubpictureInputPin.h).
#pragma once

#include <DShowBase.h>
#include <TransformFilter.h>

#include <videoacc_supplement.h>

#include <stdint.h>

class MPEG2Decoder;

class MPEG2DecoderInputPin : public CTransformInputPin {
public:
    MPEG2DecoderInputPin(MPEG2Decoder* filter, HRESULT* phr, LPCWSTR name);
};

class MPEG2DecoderOutputPin : public CTransformOutputPin {
public:
    MPEG2DecoderOutputPin(MPEG2Decoder* filter, HRESULT* phr);

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // The filter's output test first (a frame size must be readable), then
    // the transform check against the input type.
    HRESULT CheckMediaType(const CMediaType* mt) override;

private:
    MPEG2Decoder* decoder_;
};

class ClosedCaptionOutputPin : public CBaseOutputPin {
public:
    ClosedCaptionOutputPin(MPEG2Decoder* filter, CCritSec* lock, HRESULT* phr);

    STDMETHODIMP QueryId(LPWSTR* id) override;
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
};

// The accelerator notification the filter and its output pin answer: it
// forwards to a target when one is held; the filter holds none.
class AcceleratorNotify : public IAMVideoAcceleratorNotify {
public:
    explicit AcceleratorNotify(IUnknown* owner) : owner_(owner) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return owner_->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return owner_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return owner_->Release(); }
    STDMETHODIMP GetUncompSurfacesInfo(const GUID* guid, LPAMVAUncompBufferInfo info) override;
    STDMETHODIMP SetUncompSurfacesInfo(DWORD allocated) override;
    STDMETHODIMP GetCreateVideoAcceleratorData(const GUID* guid, LPDWORD size, LPVOID* data) override;

    IAMVideoAcceleratorNotify* target = nullptr;

private:
    IUnknown* owner_;
};
