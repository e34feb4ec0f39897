/*
 * A DirectShow transform filter that scales uncompressed video frames. Type negotiation fixes
 * sizes, subtypes and chroma order in member fields, and DecideBufferSize() allocates the
 * conversion buffer from them before frames flow. For each frame Transform() settles the mode,
 * picks up a stride change from the output sample, checks that both buffers are large enough and
 * hands a parameter snapshot to the planar or RGB resizer. A size set through put_Size() takes
 * priority over the connected type and renegotiates a live output connection.
 */
#include "FastResizerFilter.h"

#include <new>

#include <dvdmedia.h>
#include <uuids.h>

#include <dshow_subtypes.h>

namespace {

struct OutputFormat {
    const GUID* subtype;
    DWORD compression;
    WORD bitCount;
};

// The index here is the position GetMediaType() offers downstream, so the order is the order of
// preference. YUY2 is listed because CheckInputType() accepts whatever this table holds;
// CheckTransform() still refuses it as an output.
const OutputFormat kOutputFormats[] = {
    {&MEDIASUBTYPE_YV12, MAKEFOURCC('Y', 'V', '1', '2'), 12},
    {&MEDIASUBTYPE_I420, MAKEFOURCC('I', '4', '2', '0'), 12},
    {&MEDIASUBTYPE_IYUV, MAKEFOURCC('I', 'Y', 'U', 'V'), 12},
    {&MEDIASUBTYPE_YUY2, MAKEFOURCC('Y', 'U', 'Y', '2'), 16},
    {&MEDIASUBTYPE_RGB24, BI_RGB, 24},
};
constexpr int kOutputFormatCount = sizeof kOutputFormats / sizeof kOutputFormats[0];

int FormatPosition(const GUID& subtype)
{
    for (int i = 0; i < kOutputFormatCount; ++i)
        if (subtype == *kOutputFormats[i].subtype)
            return i;
    return -1;
}

bool IsPlanar(const GUID& s)
{
    return s == MEDIASUBTYPE_I420 || s == MEDIASUBTYPE_YV12 || s == MEDIASUBTYPE_IYUV;
}
bool StoresUFirst(const GUID& s)
{
    // YUY2 counts as U first because its split fills the U plane before the V plane.
    return s == MEDIASUBTYPE_I420 || s == MEDIASUBTYPE_IYUV || s == MEDIASUBTYPE_YUY2;
}

// Only the two video info layouts carry the header this filter reads.
BITMAPINFOHEADER* VideoHeader(const AM_MEDIA_TYPE* mt)
{
    // The size checks keep a short format block from being read past its end. Callers must expect
    // null, which also stands for other format types.
    if (!mt->pbFormat)
        return nullptr;
    if (mt->formattype == FORMAT_VideoInfo && mt->cbFormat >= sizeof(VIDEOINFOHEADER))
        return &reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat)->bmiHeader;
    if (mt->formattype == FORMAT_VideoInfo2 && mt->cbFormat >= sizeof(VIDEOINFOHEADER2))
        return &reinterpret_cast<VIDEOINFOHEADER2*>(mt->pbFormat)->bmiHeader;
    return nullptr;
}

// The largest frame the filter takes or makes: twice it still fits the
// allocator's long buffer size, and every plane offset an int.
constexpr LONGLONG kMaxFrameBytes = 1LL << 28;

// A planar frame's height may be negative (top-down), which is how planar
// YUV is stored anyway.
LONG Rows(const BITMAPINFOHEADER& h)
{
    return h.biHeight < 0 ? -h.biHeight : h.biHeight;
}

LONGLONG DibImageSize(const BITMAPINFOHEADER& h)
{
    // Rows are padded to 32 bits: 350 pixels of 24 bits are 8400 bits, rounded up to 8416, or 1052
    // bytes. At 12 bits a 352x288 planar frame gives 528 x 288 = 152064 bytes.
    return ((static_cast<LONGLONG>(h.biWidth) * h.biBitCount + 31) & ~31LL) / 8 * Rows(h);
}

// Sizes whose frame (and YUY2 conversion buffer of width x height x 3)
// can be held at all.
bool FrameFits(const BITMAPINFOHEADER& h)
{
    const LONGLONG rows = Rows(h);
    // Each side is bounded before the products are formed, so the 64-bit multiplications cannot
    // overflow.
    return h.biWidth > 0 && rows > 0 && h.biWidth <= kMaxFrameBytes && rows <= kMaxFrameBytes &&
           static_cast<LONGLONG>(h.biWidth) * rows * 3 <= kMaxFrameBytes && DibImageSize(h) <= kMaxFrameBytes;
}

}  // namespace

CUnknown* WINAPI FastResizerFilter::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    FastResizerFilter* filter = new (std::nothrow) FastResizerFilter(outer);
    if (!filter && phr)
        *phr = E_OUTOFMEMORY;
    return filter;
}

FastResizerFilter::FastResizerFilter(LPUNKNOWN outer) : CTransformFilter("FastResizerFilter", outer, CLSID_FastResizer)
{}

STDMETHODIMP FastResizerFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IResize)
        return GetInterface(static_cast<IResize*>(this), ppv);
    if (riid == IID_IResizer2)
        return GetInterface(static_cast<IResizer2*>(this), ppv);
    if (riid == IID_ISpecifyPropertyPages)
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP FastResizerFilter::get_Size(int* width, int* height, long* mode)
{
    if (!width || !height || !mode)
        return E_POINTER;
    // One unset side is enough to report the input size for both.
    const bool useInput = outWidth_ <= 0 || outHeight_ <= 0;
    *width = useInput ? inWidth_ : outWidth_;
    *height = useInput ? inHeight_ : outHeight_;
    *mode = mode_;
    return S_OK;
}

STDMETHODIMP FastResizerFilter::get_InputSize(int* width, int* height)
{
    if (!width || !height)
        return E_POINTER;
    if (!InputPin() || !InputPin()->IsConnected()) {
        *width = *height = -1;
        return E_FAIL;
    }
    if (inWidth_ < 0 || inHeight_ < 0) {
        if (const BITMAPINFOHEADER* h = VideoHeader(&InputPin()->CurrentMediaType())) {
            inWidth_ = h->biWidth;
            inHeight_ = Rows(*h);
        }
    }
    *width = inWidth_;
    *height = inHeight_;
    return S_OK;
}

STDMETHODIMP FastResizerFilter::put_Size(int width, int height, long mode)
{
    // A side of zero or less keeps its earlier value, while the mode is taken as given. Without an
    // output connection the values just wait for the next negotiation.
    if (width > 0)
        outWidth_ = width;
    if (height > 0)
        outHeight_ = height;
    mode_ = mode;
    if (!OutputPin() || !OutputPin()->IsConnected())
        return S_OK;
    CMediaType current;
    HRESULT hr = OutputPin()->ConnectionMediaType(&current);
    if (FAILED(hr))
        return hr;
    // The position keeps the connected subtype, so the reconnection changes the size and not the
    // pixel format.
    int position = FormatPosition(current.subtype);
    if (position < 0)
        position = 0;
    CMediaType proposed;
    if (GetMediaType(position, &proposed) != S_OK)
        return E_FAIL;
    // Downstream keeps no half of a connection it refused to change.
    return ReconnectOrRelease(OutputPin(), &proposed);
}

STDMETHODIMP FastResizerFilter::get_MediaType(AM_MEDIA_TYPE* pmt)
{
    if (!pmt)
        return E_POINTER;
    if (OutputPin() && OutputPin()->IsConnected())
        return OutputPin()->ConnectionMediaType(pmt);
    CMediaType proposed;
    GetMediaType(0, &proposed);
    CopyMediaType(pmt, &proposed);
    return S_OK;
}

STDMETHODIMP FastResizerFilter::put_MediaType(const AM_MEDIA_TYPE*)
{
    return E_NOTIMPL;
}

STDMETHODIMP FastResizerFilter::SetInterpolation(int code)
{
    // An unlisted code leaves the earlier setting in force; an accepted one reaches the scaling
    // calls unchanged.
    if (code != 1 && code != 2 && code != 4 && code != 8)
        return E_FAIL;
    interpolation_ = code;
    return S_OK;
}

STDMETHODIMP FastResizerFilter::SetPalSifCrop(BOOL enable)
{
    palSifCrop_ = static_cast<BYTE>(enable);
    return S_OK;
}

STDMETHODIMP FastResizerFilter::GetPages(CAUUID* pPages)
{
    return GetSinglePage(pPages, CLSID_ResizerPropertyPage);
}

HRESULT FastResizerFilter::CheckInputType(const CMediaType* mt)
{
    if (mt->majortype != MEDIATYPE_Video)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const BITMAPINFOHEADER* h = VideoHeader(mt);
    // A type without a readable header passes this test, as its size is not known yet.
    if (h && !FrameFits(*h))
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (mt->subtype == MEDIASUBTYPE_I420)
        return S_OK;
    // I420 has already returned, so it alone may carry a negative height; the other formats need a
    // positive one.
    if (h && h->biHeight <= 0)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return FormatPosition(mt->subtype) >= 0 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT FastResizerFilter::CheckTransform(const CMediaType* in, const CMediaType* out)
{
    if (CheckInputType(in) != S_OK || CheckInputType(out) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const bool inYv12 = in->subtype == MEDIASUBTYPE_YV12, outYv12 = out->subtype == MEDIASUBTYPE_YV12;
    // This check also stores state: Params() hands the flag to the planar resizer, which then
    // writes the first source chroma plane to the second destination plane. YV12 to I420 sets it,
    // YV12 to YV12 does not.
    chromaSwap_ = (inYv12 && StoresUFirst(out->subtype)) || (outYv12 && StoresUFirst(in->subtype));
    const bool inRgb = in->subtype == MEDIASUBTYPE_RGB24, outRgb = out->subtype == MEDIASUBTYPE_RGB24;
    // RGB pairs with RGB only, since neither resizer converts between RGB and YUV.
    if (inRgb != outRgb)
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (out->subtype == MEDIASUBTYPE_YUY2)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT FastResizerFilter::GetMediaType(int position, CMediaType* mt)
{
    if (!InputPin() || !InputPin()->IsConnected())
        return E_UNEXPECTED;
    if (position < 0)
        return E_INVALIDARG;
    if (position >= kOutputFormatCount)
        return VFW_S_NO_MORE_ITEMS;
    // Starting from the input type carries over fields such as the frame rate; the size is
    // replaced only when both output sides are set.
    HRESULT hr = mt->Set(InputPin()->CurrentMediaType());
    if (FAILED(hr))
        return hr;
    const OutputFormat& f = kOutputFormats[position];
    if (BITMAPINFOHEADER* h = VideoHeader(mt)) {
        h->biBitCount = f.bitCount;
        if (outWidth_ > 0 && outHeight_ > 0) {
            auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);  // rectangles lead both layouts
            SetRectEmpty(&vih->rcSource);
            SetRectEmpty(&vih->rcTarget);
            h->biWidth = outWidth_;
            h->biHeight = outHeight_;
            if (mt->formattype == FORMAT_VideoInfo2) {
                auto* vih2 = reinterpret_cast<VIDEOINFOHEADER2*>(mt->pbFormat);
                vih2->dwPictAspectRatioX = outWidth_;
                vih2->dwPictAspectRatioY = outHeight_;
            }
        }
        // The bit count and the size must be in place by now, as both this test and the image size
        // depend on them.
        if (!FrameFits(*h))
            return E_FAIL;
        h->biSizeImage = static_cast<DWORD>(DibImageSize(*h));
        h->biCompression = f.compression;
        mt->SetSampleSize(h->biSizeImage);
    }
    mt->SetSubtype(f.subtype);
    return S_OK;
}

HRESULT FastResizerFilter::SetMediaType(PIN_DIRECTION direction, const CMediaType* mt)
{
    // New sizes may change the answer of ApplyPalSifRule(), so it has to be asked again.
    palSifDone_ = false;
    const BITMAPINFOHEADER* h = VideoHeader(mt);
    if (direction == PINDIR_INPUT) {
        if (h) {
            inWidth_ = h->biWidth;
            inHeight_ = Rows(*h);
        }
        inSubtype_ = mt->subtype;
        inPlanar_ = IsPlanar(mt->subtype);
    } else {
        outSubtype_ = mt->subtype;
        // The connected type fills in only a side that is still unset, so a size chosen through
        // put_Size() survives.
        if (h && outWidth_ <= 0)
            outWidth_ = h->biWidth;
        if (h && outHeight_ <= 0)
            outHeight_ = Rows(*h);
        outStride_ = outWidth_;
        outPlanar_ = IsPlanar(mt->subtype);
    }
    return S_OK;
}

HRESULT FastResizerFilter::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props)
{
    CMediaType mt;
    HRESULT hr = OutputPin()->ConnectionMediaType(&mt);
    if (FAILED(hr))
        return hr;
    const BITMAPINFOHEADER* h = VideoHeader(&mt);
    if (!h || !FrameFits(*h) || inWidth_ <= 0 || inHeight_ <= 0 ||
        static_cast<LONGLONG>(inWidth_) * inHeight_ * 3 > kMaxFrameBytes)
        return E_FAIL;
    // Doubling leaves room for a stride wider than the picture, which downstream may announce once
    // frames are running.
    props->cbBuffer = static_cast<long>(2 * DibImageSize(*h));
    try {
        // Three bytes per pixel cover the split, which needs two: 720x576 reserves 1244160 bytes
        // and uses 829440.
        conversion_.assign(static_cast<size_t>(inWidth_) * static_cast<size_t>(inHeight_) * 3, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (props->cBuffers == 0)
        props->cBuffers = 1;
    if (props->cbAlign == 0)
        props->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {};
    hr = alloc->SetProperties(props, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator may succeed and still grant less than was asked.
    return actual.cbBuffer < props->cbBuffer ? E_FAIL : S_OK;
}

void FastResizerFilter::ApplyPalSifRule()
{
    // While the option is off the rule is not marked as done, so switching it on later still acts
    // on the next frame.
    if (!palSifCrop_ || palSifDone_)
        return;
    // Mode 2 would scale this pair by 352 / 720 and leave bars above and below; mode 3 scales by
    // 0.5 and cuts 8 source columns at each side. The stored mode itself changes, so get_Size()
    // reports 3 afterwards.
    if (inWidth_ == 720 && inHeight_ == 576 && outWidth_ == 352 && outHeight_ == 288 && mode_ == 2)
        mode_ = 3;
    palSifDone_ = true;
}

void FastResizerFilter::TakeSampleStride(IMediaSample* pOut)
{
    AM_MEDIA_TYPE* changed = nullptr;
    // S_OK means the sample carries a new type, whose width is the surface's row length in pixels.
    // The copy belongs to the caller and must be freed. The stride stays in force for later
    // samples that carry no type.
    if (pOut->GetMediaType(&changed) == S_OK && changed) {
        if (const BITMAPINFOHEADER* h = VideoHeader(changed))
            outStride_ = h->biWidth;
        DeleteMediaType(changed);
    }
}

FrameResizeParams FastResizerFilter::Params() const
{
    FrameResizeParams p;
    p.inWidth = inWidth_;
    p.inHeight = inHeight_;
    p.outWidth = outWidth_;
    p.outHeight = outHeight_;
    p.outStride = outStride_;
    p.mode = mode_;
    p.interpolation = interpolation_;
    p.chromaSwap = chromaSwap_;
    p.yuy2Input = inSubtype_ == MEDIASUBTYPE_YUY2 && !inPlanar_;
    return p;
}

// A sample shorter than the frame its type describes would be read or
// written past its end: such frames are refused instead.
bool FastResizerFilter::SamplesHoldFrames(IMediaSample* pIn, IMediaSample* pOut, LONGLONG inRowBytes2,
                                          LONGLONG outRowBytes2) const
{
    // Row sizes arrive doubled because 4:2:0 takes one and a half bytes per pixel: 352x288 gives
    // 1056 x 288 / 2 = 152064 without fractions.
    return inWidth_ > 0 && inHeight_ > 0 && outWidth_ > 0 && outHeight_ > 0 && outStride_ >= outWidth_ &&
           pIn->GetSize() >= inRowBytes2 * inHeight_ / 2 && pOut->GetSize() >= outRowBytes2 * outHeight_ / 2;
}

HRESULT FastResizerFilter::Transform(IMediaSample* pIn, IMediaSample* pOut)
{
    ApplyPalSifRule();
    if (inSubtype_ == MEDIASUBTYPE_RGB24)
        return TransformRgb(pIn, pOut);
    BYTE* in = nullptr;
    BYTE* out = nullptr;
    HRESULT hr = pIn->GetPointer(&in);
    if (FAILED(hr))
        return hr;
    hr = pOut->GetPointer(&out);
    if (FAILED(hr))
        return hr;
    // The stride must be taken before the snapshot and the size check, so that both describe this
    // very sample.
    TakeSampleStride(pOut);
    const FrameResizeParams p = Params();
    if (!SamplesHoldFrames(pIn, pOut, static_cast<LONGLONG>(p.inWidth) * (p.yuy2Input ? 4 : 3),
                           static_cast<LONGLONG>(p.outStride) * 3))
        return E_FAIL;
    if (p.yuy2Input && conversion_.size() < Yuy2ConversionBytes(p.inWidth, p.inHeight))
        return E_UNEXPECTED;
    ResizePlanarFrame(in, out, conversion_.data(), p);
    return S_OK;
}

HRESULT FastResizerFilter::TransformRgb(IMediaSample* pIn, IMediaSample* pOut)
{
    BYTE* in = nullptr;
    BYTE* out = nullptr;
    HRESULT hr = pIn->GetPointer(&in);
    if (FAILED(hr))
        return hr;
    hr = pOut->GetPointer(&out);
    if (FAILED(hr))
        return hr;
    TakeSampleStride(pOut);
    // A whole RGB row is passed twice over to cancel the halving in the check: 350 pixels give 2 x
    // 1052 bytes.
    if (!SamplesHoldFrames(pIn, pOut, 2LL * RgbPitch(inWidth_), 2LL * RgbPitch(outStride_)))
        return E_FAIL;
    ResizeRgbFrame(in, out, Params());
    return S_OK;
}
