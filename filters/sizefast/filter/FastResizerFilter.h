// The fast resizer: a transform filter that crops, pads and scales planar
// 4:2:0, YUY2 and RGB24 frames to the size its controller sets through
// IResize (width before height) and IResizer2.
#pragma once

#include <vector>

#include <DShowBase.h>
#include <resize_interfaces.h>

#include "FrameResizer.h"

// {9346E888-1E1B-4F85-8862-B92BAE5BAC0A}
MVX_SELECTANY_GUID(CLSID_FastResizer, 0x9346e888, 0x1e1b, 0x4f85, 0x88, 0x62, 0xb9, 0x2b, 0xae, 0x5b, 0xac, 0x0a);
// {785D10A5-C417-476C-A8BF-9E251A620E36}
MVX_SELECTANY_GUID(CLSID_ResizerPropertyPage, 0x785d10a5, 0xc417, 0x476c, 0xa8, 0xbf, 0x9e, 0x25, 0x1a, 0x62, 0x0e,
                   0x36);

class FastResizerFilter : public CTransformFilter, public IResize, public IResizer2, public ISpecifyPropertyPages {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    explicit FastResizerFilter(LPUNKNOWN outer);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IResize, width first.
    STDMETHODIMP get_Size(int* width, int* height, long* mode) override;
    STDMETHODIMP get_InputSize(int* width, int* height) override;
    STDMETHODIMP put_Size(int width, int height, long mode) override;
    STDMETHODIMP get_MediaType(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP put_MediaType(const AM_MEDIA_TYPE* pmt) override;
    // IResizer2
    STDMETHODIMP SetInterpolation(int code) override;
    STDMETHODIMP SetPalSifCrop(BOOL enable) override;
    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pPages) override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;
    HRESULT TransformRgb(IMediaSample* pIn, IMediaSample* pOut);

    bool ChromaSwap() const { return chromaSwap_; }
    long Mode() const { return mode_; }
    int Interpolation() const { return interpolation_; }

private:
    // Applied once per media type: PAL 720 x 576 to SIF 352 x 288 with
    // bars becomes the cropping mode.
    void ApplyPalSifRule();
    // Output stride from a type downstream attached to the sample.
    void TakeSampleStride(IMediaSample* pOut);
    FrameResizeParams Params() const;
    // Bytes of a row (of the input width, of the output stride) are given
    // doubled, so that 4:2:0 rows of one and a half bytes a pixel are whole.
    bool SamplesHoldFrames(IMediaSample* pIn, IMediaSample* pOut, LONGLONG inRowBytes2, LONGLONG outRowBytes2) const;

    int inWidth_ = -1;
    int inHeight_ = -1;
    int outWidth_ = -1;
    int outHeight_ = -1;
    long mode_ = 0;
    int interpolation_ = 2;
    bool chromaSwap_ = false;
    int outStride_ = 0;
    BYTE palSifCrop_ = 1;
    bool palSifDone_ = false;
    std::vector<uint8_t> conversion_;
    bool inPlanar_ = false;
    bool outPlanar_ = false;
    GUID inSubtype_ = GUID_NULL;
    GUID outSubtype_ = GUID_NULL;
};
