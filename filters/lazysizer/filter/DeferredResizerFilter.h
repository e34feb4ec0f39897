// The deferred resizer: its transform step only attaches the input frame to
// an output sample of its own allocator, which scales on first read. It is
// controlled through IResize in the published order, height first.
#pragma once

#include <DShowBase.h>
#include <resize_interfaces.h>

#include "DeferredMemAlloc.h"

// {2FE68B48-010A-4F34-A5F6-75C22CFE9AEC}
MVX_SELECTANY_GUID(CLSID_DeferredResizer, 0x2fe68b48, 0x010a, 0x4f34, 0xa5, 0xf6, 0x75, 0xc2, 0x2c, 0xfe, 0x9a, 0xec);

class DeferredResizerFilter : public CTransformFilter, public IResize, public DeferredScaler {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    DeferredResizerFilter(LPUNKNOWN outer, HRESULT* phr);
    ~DeferredResizerFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IResize, height first.
    STDMETHODIMP get_Size(int* height, int* width, long* mode) override;
    STDMETHODIMP get_InputSize(int* height, int* width) override;
    STDMETHODIMP put_Size(int height, int width, long mode) override;
    STDMETHODIMP get_MediaType(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP put_MediaType(const AM_MEDIA_TYPE* pmt) override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;
    HRESULT BreakConnect(PIN_DIRECTION dir) override;
    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;

    HRESULT ScaleInto(IMediaSample* input, BYTE* output, LONG outputSize) override;

    DeferredMemAlloc* Allocator() const { return allocator_; }

private:
    CCritSec lock_;
    CMediaType inputType_;
    CMediaType outputType_;
    DeferredMemAlloc* allocator_ = nullptr;
    long mode_ = 0;
    CMediaType requested_;
};
