/*
 * Resizes RGB video by postponing the work: Transform hands the input sample to an output sample,
 * and ScaleInto runs when that sample's data is first read. requested_ is the type the output must
 * match; CheckInputType seeds it from the input, and put_Size or put_MediaType changes it.
 * inputType_ and outputType_ are what the pins agreed on, and ScaleInto works from those, so a new
 * size takes effect only once the output pin reconnects. The input pin has to be connected first,
 * since type offers and buffer sizing fail without it.
 */
#include "DeferredResizerFilter.h"

#include <cstdlib>
#include <new>

#include <uuids.h>

#include "DibScaler.h"

namespace {

constexpr HRESULT kNotVideoInfo = static_cast<HRESULT>(0x80040248);

// Points into the type's own format block, so the header is valid only while that block stays, and
// writes through it change the type. Null for an empty type, another format or a block too short
// for the structure.
BITMAPINFOHEADER* InfoHeader(const AM_MEDIA_TYPE& mt)
{
    if (mt.formattype != FORMAT_VideoInfo || !mt.pbFormat || mt.cbFormat < sizeof(VIDEOINFOHEADER))
        return nullptr;
    return &reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
}

DWORD HeaderImageBytes(const BITMAPINFOHEADER& h)
{
    // A negative height marks a top-down image, so the row count is its absolute value.
    return static_cast<DWORD>(DibPitch(h.biWidth, h.biBitCount)) * static_cast<DWORD>(std::abs(h.biHeight));
}

// The input proposes the filter's types; the output always uses the
// filter's own allocator, whose samples scale on first read. (The base pins
// already name themselves "In" and "Out".)
class DeferredInputPin : public CTransformInputPin {
public:
    DeferredInputPin(DeferredResizerFilter* filter, HRESULT* phr)
        : CTransformInputPin("DeferredInputPin", filter, phr, L"Input"), filter_(filter)
    {}
    HRESULT GetMediaType(int position, CMediaType* mt) override { return filter_->GetMediaType(position, mt); }

private:
    DeferredResizerFilter* filter_;
};

class DeferredOutputPin : public CTransformOutputPin {
public:
    DeferredOutputPin(DeferredResizerFilter* filter, HRESULT* phr)
        : CTransformOutputPin("DeferredOutputPin", filter, phr, L"Output"), filter_(filter)
    {}

    // Goes straight to the filter's allocator without asking the downstream pin for its own,
    // because Transform casts the output sample to DeferredMediaSample. A downstream pin that
    // refuses it fails the connection.
    HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** ppAlloc) override
    {
        if (!pin || !ppAlloc)
            return E_POINTER;
        IMemAllocator* alloc = filter_->Allocator();
        if (!alloc)
            return E_POINTER;
        ALLOCATOR_PROPERTIES props = {};
        // The result is ignored: a pin may decline to answer and leave the zeros, and an alignment
        // of 0 then becomes 1, meaning none.
        pin->GetAllocatorRequirements(&props);
        if (props.cbAlign == 0)
            props.cbAlign = 1;
        if (FAILED(filter_->DecideBufferSize(alloc, &props)))
            return E_FAIL;
        if (FAILED(pin->NotifyAllocator(alloc, FALSE)))
            return E_FAIL;
        alloc->AddRef();
        *ppAlloc = alloc;
        return S_OK;
    }

private:
    DeferredResizerFilter* filter_;
};

}  // namespace

CUnknown* WINAPI DeferredResizerFilter::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    HRESULT hr = S_OK;
    DeferredResizerFilter* filter = new (std::nothrow) DeferredResizerFilter(outer, &hr);
    if (filter && FAILED(hr)) {
        delete filter;
        filter = nullptr;
    }
    if (phr)
        *phr = filter ? S_OK : (FAILED(hr) ? hr : E_OUTOFMEMORY);
    return filter;
}

DeferredResizerFilter::DeferredResizerFilter(LPUNKNOWN outer, HRESULT* phr)
    : CTransformFilter("DeferredResizerFilter", outer, CLSID_DeferredResizer)
{
    HRESULT hr = S_OK;
    allocator_ = new (std::nothrow) DeferredMemAlloc(this, &hr);
    if (!allocator_) {
        *phr = E_OUTOFMEMORY;
        return;
    }
    // The allocator starts with a count of zero; this reference keeps it until the destructor
    // releases it.
    allocator_->AddRef();
    m_pInput = new (std::nothrow) DeferredInputPin(this, &hr);
    m_pOutput = new (std::nothrow) DeferredOutputPin(this, &hr);
    if (!m_pInput || !m_pOutput)
        *phr = E_OUTOFMEMORY;
}

DeferredResizerFilter::~DeferredResizerFilter()
{
    if (allocator_)
        allocator_->Release();
}

STDMETHODIMP DeferredResizerFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IResize)
        return GetInterface(static_cast<IResize*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP DeferredResizerFilter::get_Size(int* height, int* width, long* mode)
{
    CAutoLock lock(&lock_);
    if (!height || !width)
        return E_POINTER;
    // Before any type is requested the size reads as 0 by 0 and the call still succeeds.
    const BITMAPINFOHEADER* h = InfoHeader(requested_);
    *height = h ? h->biHeight : 0;
    *width = h ? h->biWidth : 0;
    if (mode)
        *mode = mode_;
    return S_OK;
}

STDMETHODIMP DeferredResizerFilter::get_InputSize(int* height, int* width)
{
    CAutoLock lock(&lock_);
    const BITMAPINFOHEADER* h = InfoHeader(inputType_);
    if (!height || !width || !h)
        return E_POINTER;
    *height = h->biHeight;
    *width = h->biWidth;
    return S_OK;
}

STDMETHODIMP DeferredResizerFilter::put_Size(int height, int width, long mode)
{
    CAutoLock lock(&lock_);
    // Stored before the checks, so a change of mode alone needs no reconnection: ScaleInto reads
    // it for the next frame it scales.
    mode_ = mode;
    BITMAPINFOHEADER* h = InfoHeader(requested_);
    // Nothing to size yet: neither a requested type nor an input type.
    if (!h)
        return E_UNEXPECTED;
    if (h->biHeight == height && h->biWidth == width)
        return S_OK;
    h->biHeight = height;
    h->biWidth = width;
    // DecideBufferSize takes a nonzero biSizeImage as it is, so the old value would size buffers
    // for the old frame.
    h->biSizeImage = HeaderImageBytes(*h);
    requested_.SetSampleSize(h->biSizeImage);
    // The graph may reconnect at once, inside this call: it must find the
    // new size already there.
    if (OutputPin() && OutputPin()->IsConnected() && m_pGraph)
        m_pGraph->Reconnect(OutputPin());
    return S_OK;
}

STDMETHODIMP DeferredResizerFilter::get_MediaType(AM_MEDIA_TYPE* pmt)
{
    CAutoLock lock(&lock_);
    if (!pmt)
        return E_POINTER;
    return CopyMediaType(pmt, &requested_);
}

STDMETHODIMP DeferredResizerFilter::put_MediaType(const AM_MEDIA_TYPE* pmt)
{
    CAutoLock lock(&lock_);
    // A connected pin has agreed on a type checked against requested_, so that may not be replaced
    // now.
    if ((InputPin() && InputPin()->IsConnected()) || (OutputPin() && OutputPin()->IsConnected()))
        return VFW_E_ALREADY_CONNECTED;
    if (!pmt || pmt->majortype != MEDIATYPE_Video || pmt->formattype != FORMAT_VideoInfo || !pmt->pbFormat)
        return kNotVideoInfo;
    return FAILED(requested_.Set(*pmt)) ? E_FAIL : S_OK;
}

HRESULT DeferredResizerFilter::CheckInputType(const CMediaType* mt)
{
    if (!mt)
        return E_POINTER;
    if (mt->majortype != MEDIATYPE_Video || mt->formattype != FORMAT_VideoInfo)
        return E_FAIL;
    // An input of another subtype replaces the whole requested type, size included. With RGB24 at
    // 640x480 requested, an RGB24 input of 320x240 leaves 640x480, while an RGB32 input of 320x240
    // makes the request RGB32 at 320x240.
    if (mt->subtype != requested_.subtype && FAILED(requested_.Set(*mt)))
        return E_FAIL;
    const BITMAPINFOHEADER* h = InfoHeader(*mt);
    // Bottom-up images only: a top-down one has a negative height and is refused.
    return h && h->biHeight > 0 && h->biWidth != 0 ? S_OK : E_FAIL;
}

HRESULT DeferredResizerFilter::CheckTransform(const CMediaType* in, const CMediaType* out)
{
    // This check runs first because it may change requested_, which the output is compared with
    // below.
    if (CheckInputType(in) != S_OK || !out)
        return E_FAIL;
    if (out->majortype != requested_.majortype || out->subtype != requested_.subtype ||
        out->formattype != requested_.formattype)
        return E_FAIL;
    const BITMAPINFOHEADER* o = InfoHeader(*out);
    const BITMAPINFOHEADER* r = InfoHeader(requested_);
    if (!o || !r || o->biHeight != r->biHeight || o->biWidth != r->biWidth)
        return E_FAIL;
    return S_OK;
}

HRESULT DeferredResizerFilter::GetMediaType(int position, CMediaType* mt)
{
    if (!mt)
        return E_POINTER;
    if (!InputPin() || !InputPin()->IsConnected())
        return E_UNEXPECTED;
    if (position > 1)
        return VFW_S_NO_MORE_ITEMS;
    // Position 1 offers the requested type, position 0 a fixed RGB24 one of 320x240.
    // CheckTransform accepts the fixed one as output only when the request has that subtype and
    // size.
    if (position != 0)
        return mt->Set(requested_);
    mt->InitMediaType();
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(&MEDIASUBTYPE_RGB24);
    mt->SetFormatType(&FORMAT_VideoInfo);
    mt->SetTemporalCompression(FALSE);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (!vih)
        return E_OUTOFMEMORY;
    // Zeroing also sets biCompression to BI_RGB, the only kind ScaleInto accepts.
    ZeroMemory(vih, sizeof *vih);
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = 320;
    vih->bmiHeader.biHeight = 240;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = 24;
    vih->bmiHeader.biSizeImage = HeaderImageBytes(vih->bmiHeader);
    mt->SetSampleSize(vih->bmiHeader.biSizeImage);
    return S_OK;
}

HRESULT DeferredResizerFilter::SetMediaType(PIN_DIRECTION direction, const CMediaType* mt)
{
    CAutoLock lock(&lock_);
    return (direction == PINDIR_INPUT ? inputType_ : outputType_).Set(*mt);
}

HRESULT DeferredResizerFilter::BreakConnect(PIN_DIRECTION direction)
{
    // An emptied type has no header, so ScaleInto fails until that pin connects again.
    CAutoLock lock(&lock_);
    (direction == PINDIR_INPUT ? inputType_ : outputType_) = CMediaType();
    return S_OK;
}

HRESULT DeferredResizerFilter::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props)
{
    if (!alloc || !props)
        return E_POINTER;
    if (!InputPin() || !InputPin()->IsConnected())
        return E_UNEXPECTED;
    const BITMAPINFOHEADER* r = InfoHeader(requested_);
    if (!r)
        return E_FAIL;
    // With a single buffer, the next GetBuffer waits until the previous sample has come back.
    props->cBuffers = 1;
    props->cbBuffer = static_cast<long>(r->biSizeImage ? r->biSizeImage : HeaderImageBytes(*r));
    ALLOCATOR_PROPERTIES actual = {};
    if (FAILED(alloc->SetProperties(props, &actual)))
        return E_FAIL;
    return actual.cBuffers < props->cBuffers || actual.cbBuffer < props->cbBuffer ? E_FAIL : S_OK;
}

HRESULT DeferredResizerFilter::Transform(IMediaSample* in, IMediaSample* out)
{
    out->SetPreroll(in->IsPreroll() == S_OK);
    // The length is announced now although the pixels are written later, at the first GetPointer.
    if (const BITMAPINFOHEADER* o = InfoHeader(OutputPin()->CurrentMediaType()))
        out->SetActualDataLength(static_cast<long>(HeaderImageBytes(*o)));
    // Samples of the filter's own allocator only: anything else has no
    // deferred step and would lose the frame.
    return static_cast<DeferredMediaSample*>(static_cast<CMediaSample*>(out))->Attach(in) == S_OK ? S_OK : E_FAIL;
}

HRESULT DeferredResizerFilter::ScaleInto(IMediaSample* input, BYTE* output, LONG outputSize)
{
    BYTE* in = nullptr;
    if (FAILED(input->GetPointer(&in)))
        return E_FAIL;
    CMediaType inType, outType;
    {
        // Copies taken under the lock keep both headers valid if a reconnection replaces the types
        // meanwhile, and the lock is free again during the scaling.
        CAutoLock lock(&lock_);
        inType = inputType_;
        outType = outputType_;
    }
    const BITMAPINFOHEADER* ih = InfoHeader(inType);
    const BITMAPINFOHEADER* oh = InfoHeader(outType);
    if (!ih || !oh || ih->biCompression != BI_RGB || oh->biCompression != BI_RGB)
        return E_FAIL;
    // Both buffers must hold the frames their headers describe.
    if (static_cast<DWORD>(input->GetSize()) < HeaderImageBytes(*ih) ||
        static_cast<DWORD>(outputSize) < HeaderImageBytes(*oh))
        return E_FAIL;
    DibFrame src{in, ih->biWidth, ih->biHeight, ih->biBitCount};
    DibFrame dst{output, oh->biWidth, oh->biHeight, oh->biBitCount};
    ScaleDibFrame(src, dst, mode_);
    return S_OK;
}
