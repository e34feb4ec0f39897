/*
 * Holds a reference to an input sample and scales it into its own buffer only when GetPointer
 * first asks for the bytes. An input nobody reads is released unscaled by DropInput.
 */
#include "DeferredMediaSample.h"

DeferredMediaSample::DeferredMediaSample(CBaseAllocator* allocator, HRESULT* phr, BYTE* buffer, LONG length,
                                         DeferredScaler* scaler)
    : CMediaSample("DeferredMediaSample", allocator, phr, buffer, length), scaler_(scaler)
{}

DeferredMediaSample::~DeferredMediaSample()
{
    DropInput();
}

HRESULT DeferredMediaSample::Attach(IMediaSample* input)
{
    // A held input must be used or dropped before the next is attached.
    if (input_)
        return E_FAIL;
    input_ = input;
    if (input_)
        input_->AddRef();
    return S_OK;
}

void DeferredMediaSample::DropInput()
{
    if (input_)
        input_->Release();
    input_ = nullptr;
}

STDMETHODIMP DeferredMediaSample::GetPointer(BYTE** ppBuffer)
{
    if (!ppBuffer)
        return E_POINTER;
    if (input_) {
        IMediaSample* input = input_;
        // Cleared before scaling, so each attached input is scaled at most once and later calls
        // just return the buffer.
        input_ = nullptr;
        BYTE* own = nullptr;
        CMediaSample::GetPointer(&own);
        const HRESULT hr = scaler_ ? scaler_->ScaleInto(input, own, GetSize()) : E_POINTER;
        // Released ahead of the error returns, so the reference is given up on every path.
        input->Release();
        if (!scaler_)
            return E_POINTER;
        if (FAILED(hr))
            return E_FAIL;
    }
    return CMediaSample::GetPointer(ppBuffer);
}
