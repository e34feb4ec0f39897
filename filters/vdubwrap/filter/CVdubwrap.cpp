/*
 * Hosts one video plug-in inside a transform filter and keeps media types, buffers and frames in
 * step with the plug-in's output size. LoadFilter comes first, then Configure or SetBlob if
 * wanted, then StartFilter, which needs a stopped filter and a connected RGB32 input. A successful
 * start sets running_, and that flag switches GetMediaType, DecideBufferSize and Transform from
 * the input's size and a plain copy to the plug-in's size and output. lock_ covers parameters_ and
 * the running of a frame, while loading and starting rely on the stopped state instead.
 */
#include "CVdubwrap.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include <uuids.h>

namespace {

const char kProfileSection[] = "vdubwrap";
constexpr size_t kNameLimit = 256;  // bytes GetFilterName writes, with the zero

bool IsAcceptedType(const AM_MEDIA_TYPE* mt)
{
    // The length test comes before the cast, so a format block too short for a VIDEOINFOHEADER is
    // never read as one.
    if (mt->majortype != MEDIATYPE_Video || mt->subtype != MEDIASUBTYPE_RGB32 || mt->formattype != FORMAT_VideoInfo ||
        !mt->pbFormat || mt->cbFormat < sizeof(VIDEOINFOHEADER))
        return false;
    const BITMAPINFOHEADER& h = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat)->bmiHeader;
    // Plug-ins work on bottom-up frames; a top-down or empty one has no
    // layout they could address.
    return h.biBitCount == 32 && h.biWidth > 0 && h.biHeight > 0;
}

}  // namespace

CUnknown* WINAPI CVdubwrap::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    HRESULT hr = S_OK;
    CVdubwrap* filter = new (std::nothrow) CVdubwrap(outer, &hr);
    if (!filter)
        hr = E_OUTOFMEMORY;
    if (phr)
        *phr = hr;
    return filter;
}

CVdubwrap::CVdubwrap(LPUNKNOWN outer, HRESULT* phr)
    : CTransformFilter("CVdubwrap", outer, CLSID_Vdubwrap), CPersistStream(outer, phr)
{
    // Missing profile entries give 1 and 0.5. WriteProfile then stores the values in use, so the
    // keys exist after the first construction.
    parameters_.Parameters1 = static_cast<int32_t>(GetProfileIntA(kProfileSection, "Parameters1", 1));
    char text[256];
    GetProfileStringA(kProfileSection, "Parameters2", "0.5", text, sizeof text);
    parameters_.Parameters2 = strtod(text, nullptr);
    WriteProfile();
}

CVdubwrap::~CVdubwrap()
{
    plugin_.Unload();
}

// The three interfaces added to the base filter must be named here, or a client's QueryInterface
// would not find them.
STDMETHODIMP CVdubwrap::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IVdubwrap)
        return GetInterface(static_cast<IVdubwrap*>(this), ppv);
    if (riid == IID_ISpecifyPropertyPages)
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    if (riid == IID_IPersistStream)
        return GetInterface(static_cast<IPersistStream*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

void CVdubwrap::WriteProfile() const
{
    char text[64];
    snprintf(text, sizeof text, "%d", static_cast<int>(parameters_.Parameters1));
    WriteProfileStringA(kProfileSection, "Parameters1", text);
    // %f keeps six decimals, so 0.1234567 is stored as 0.123457 and the next instance starts from
    // the rounded value.
    snprintf(text, sizeof text, "%f", parameters_.Parameters2);
    WriteProfileStringA(kProfileSection, "Parameters2", text);
}

STDMETHODIMP CVdubwrap::GetParameters(VdubwrapParameters* parameters)
{
    CAutoLock lock(&lock_);
    if (!parameters)
        return E_POINTER;
    *parameters = parameters_;
    return S_OK;
}

STDMETHODIMP CVdubwrap::SetParameters(const VdubwrapParameters* parameters)
{
    // Transform holds the same lock while it processes a frame, so a change made during streaming
    // waits for that frame to finish.
    CAutoLock lock(&lock_);
    if (!parameters)
        return E_POINTER;
    parameters_ = *parameters;
    // Marks the persistent stream as changed, so that a host asking IsDirty knows the filter needs
    // saving.
    SetDirty(TRUE);
    WriteProfile();
    return S_OK;
}

const VIDEOINFOHEADER* CVdubwrap::InputVideoInfo()
{
    if (!InputPin() || !InputPin()->IsConnected())
        return nullptr;
    // The returned header lies inside the pin's own media type, so use it at once and don't keep
    // it across a reconnection.
    const CMediaType& mt = InputPin()->CurrentMediaType();
    return IsAcceptedType(&mt) ? reinterpret_cast<const VIDEOINFOHEADER*>(mt.Format()) : nullptr;
}

STDMETHODIMP CVdubwrap::LoadFilter(const char* path)
{
    // Unloading frees the buffers frames run through.
    if (!Stopped())
        return S_FALSE;
    // Cleared before the load, so after a failed load frames pass through as plain copies until a
    // later StartFilter succeeds.
    running_ = false;
    if (!plugin_.Load(path)) {
        DbgLog((LOG_ERROR, 1, "vdubwrap: cannot load plug-in '%s': %s", path ? path : "", plugin_.LastError()));
        return S_FALSE;
    }
    return S_OK;
}

bool CVdubwrap::SetUpBitmapsFromInput()
{
    const VIDEOINFOHEADER* vih = InputVideoInfo();
    if (!vih)
        return false;
    // While the plug-in runs, the output size is the one it chose and the connection was made
    // with, so the input's size must not overwrite it.
    if (!running_) {
        outputWidth_ = vih->bmiHeader.biWidth;
        outputHeight_ = vih->bmiHeader.biHeight;
    }
    plugin_.SetUpBitmaps(vih->bmiHeader);
    return true;
}

STDMETHODIMP CVdubwrap::Configure(int useInputFormat)
{
    if (!plugin_.Loaded())
        return S_FALSE;
    // With useInputFormat zero, the dialog opens on whatever bitmaps the plug-in already has, and
    // no connected input is needed.
    if (useInputFormat && !SetUpBitmapsFromInput())
        return S_FALSE;
    return plugin_.Configure(nullptr) == 0 ? S_OK : S_FALSE;
}

STDMETHODIMP CVdubwrap::StartFilter()
{
    if (!Stopped() || !plugin_.Loaded())
        return S_FALSE;
    const VIDEOINFOHEADER* vih = InputVideoInfo();
    if (!vih)
        return S_FALSE;
    // No size is recorded yet if neither Configure nor SetBlob has set up the bitmaps. The input's
    // size then serves as the baseline for the comparison after the start.
    if (outputWidth_ <= 0 || outputHeight_ <= 0) {
        outputWidth_ = vih->bmiHeader.biWidth;
        outputHeight_ = vih->bmiHeader.biHeight;
    }
    if (!plugin_.Start(vih->bmiHeader)) {
        running_ = false;
        DbgLog((LOG_ERROR, 1, "vdubwrap: the plug-in did not start: %s", plugin_.LastError()));
        return S_FALSE;
    }
    // Must be set before RetypeOutput, because GetMediaType offers the plug-in's size only while
    // running_ is true.
    running_ = true;
    // A plug-in that halves a 720 x 576 frame reports 360 x 288 here, which differs from the
    // recorded size and forces a reconnection. Equal sizes leave the connection alone.
    if (plugin_.OutputWidth() != outputWidth_ || plugin_.OutputHeight() != outputHeight_) {
        const HRESULT hr = RetypeOutput();
        if (FAILED(hr)) {
            DbgLog((LOG_ERROR, 1, "vdubwrap: the output does not take the plug-in's size: 0x%08lx", hr));
            return S_FALSE;
        }
    }
    return S_OK;
}

HRESULT CVdubwrap::RetypeOutput()
{
    outputWidth_ = plugin_.OutputWidth();
    outputHeight_ = plugin_.OutputHeight();
    if (!OutputPin() || !OutputPin()->IsConnected() || !m_pGraph)
        return S_OK;  // the next connection proposes the new size
    IPin* peer = OutputPin()->GetConnected();
    // GetConnected adds no reference, and disconnecting drops the one our pin holds. This extra
    // reference keeps the peer alive until ConnectDirect is done.
    peer->AddRef();
    // The graph's Disconnect breaks only one end of a connection, so it is called for both pins.
    m_pGraph->Disconnect(OutputPin());
    m_pGraph->Disconnect(peer);
    CMediaType mt;
    HRESULT hr = GetMediaType(0, &mt);
    if (SUCCEEDED(hr))
        hr = m_pGraph->ConnectDirect(OutputPin(), peer, &mt);
    peer->Release();
    return hr;
}

STDMETHODIMP CVdubwrap::GetFilterName(char** buffer)
{
    if (!buffer || !*buffer)
        return E_POINTER;
    const char* name = plugin_.Name();
    if (!name)
        return E_UNEXPECTED;
    // Longer names are cut to 255 bytes plus the zero. The caller supplies the memory behind
    // *buffer, which must have room for 256 bytes.
    const size_t n = strnlen(name, kNameLimit - 1);
    memcpy(*buffer, name, n);
    (*buffer)[n] = 0;
    return S_OK;
}

STDMETHODIMP CVdubwrap::GetBlobSize(int* size)
{
    if (!size)
        return E_POINTER;
    // A plug-in without a dialog reports size 0 with S_FALSE, which SUCCEEDED counts as success,
    // so callers have to compare with S_OK.
    if (!plugin_.HasConfigDialog()) {
        *size = 0;
        return S_FALSE;
    }
    *size = plugin_.InstanceDataSize();
    return S_OK;
}

STDMETHODIMP CVdubwrap::GetBlob(void* buffer, int* size)
{
    if (!size)
        return E_POINTER;
    // *size is the buffer's capacity on entry and the bytes written on return: with 64 offered and
    // 40 needed, 40 are copied and *size becomes 40. On refusal it stays unchanged.
    const int need = plugin_.InstanceDataSize();
    if (!plugin_.Loaded() || *size < need || (need > 0 && !buffer))
        return S_FALSE;
    if (need > 0)
        memcpy(buffer, plugin_.InstanceData(), static_cast<size_t>(need));
    *size = need;
    return S_OK;
}

STDMETHODIMP CVdubwrap::SetBlob(const void* blob, int size)
{
    const int need = plugin_.InstanceDataSize();
    // A block shorter than the plug-in's settings is from another version
    // of it: taking it would read past its end.
    if (!plugin_.Loaded() || size < need || (need > 0 && !blob))
        return S_FALSE;
    // Once the input pin exists, it must be connected with an accepted type, so that the bitmaps
    // are set up before the settings arrive.
    if (InputPin() && !SetUpBitmapsFromInput())
        return S_FALSE;
    // A block longer than needed is accepted, and only its first need bytes are used.
    if (need > 0)
        memcpy(plugin_.InstanceData(), blob, static_cast<size_t>(need));
    return S_OK;
}

STDMETHODIMP CVdubwrap::GetPages(CAUUID* pages)
{
    if (!pages)
        return E_POINTER;
    pages->cElems = 1;
    // The caller owns this array and frees it with CoTaskMemFree, so it has to come from the COM
    // allocator.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems) {
        pages->cElems = 0;
        return E_OUTOFMEMORY;
    }
    pages->pElems[0] = CLSID_VdubwrapPropertyPage;
    return S_OK;
}

STDMETHODIMP CVdubwrap::GetClassID(CLSID* clsid)
{
    // Both CBaseFilter and CPersistStream bring in IPersist; this override settles both on the
    // filter's class id.
    return CBaseFilter::GetClassID(clsid);
}

HRESULT CVdubwrap::WriteToStream(IStream* stream)
{
    CAutoLock lock(&lock_);
    // The stream is 12 bytes, 4 for Parameters1 and then 8 for Parameters2. ReadFromStream depends
    // on this order and these widths. The plug-in's path and settings block are not part of it.
    HRESULT hr = stream->Write(&parameters_.Parameters1, 4, nullptr);
    if (SUCCEEDED(hr))
        hr = stream->Write(&parameters_.Parameters2, 8, nullptr);
    return hr;
}

HRESULT CVdubwrap::ReadFromStream(IStream* stream)
{
    VdubwrapParameters p;
    ULONG got1 = 0, got2 = 0;
    HRESULT hr = stream->Read(&p.Parameters1, 4, &got1);
    if (SUCCEEDED(hr))
        hr = stream->Read(&p.Parameters2, 8, &got2);
    if (FAILED(hr))
        return hr;
    if (got1 != 4 || got2 != 8)
        return E_FAIL;  // a short stream changes nothing
    // Taken only for the assignment, so a slow stream read doesn't hold up Transform.
    CAutoLock lock(&lock_);
    parameters_ = p;
    return S_OK;
}

HRESULT CVdubwrap::CheckInputType(const CMediaType* mt)
{
    return IsAcceptedType(mt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CVdubwrap::CheckTransform(const CMediaType* in, const CMediaType* out)
{
    if (!IsAcceptedType(out))
        return E_FAIL;
    // Width and height are left out of the comparison, so an output type with the plug-in's own
    // frame size passes.
    if (in->majortype != out->majortype || in->subtype != out->subtype ||
        in->bFixedSizeSamples != out->bFixedSizeSamples || in->bTemporalCompression != out->bTemporalCompression ||
        in->formattype != out->formattype || in->pUnk != out->pUnk)
        return E_FAIL;
    return S_OK;
}

HRESULT CVdubwrap::GetMediaType(int position, CMediaType* mt)
{
    if (!InputPin() || !InputPin()->IsConnected())
        return E_UNEXPECTED;
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    HRESULT hr = mt->Set(InputPin()->CurrentMediaType());
    if (FAILED(hr))
        return hr;
    const VIDEOINFOHEADER* in = InputVideoInfo();
    // Only a running plug-in that changes the size needs a new format; otherwise the copy of the
    // input type made above stands.
    if (running_ && in &&
        (in->bmiHeader.biWidth != plugin_.OutputWidth() || in->bmiHeader.biHeight != plugin_.OutputHeight())) {
        // This replaces mt's own format block. The pointer in refers to the pin's type, so it is
        // still valid for the copy that follows.
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
        if (!vih)
            return E_OUTOFMEMORY;
        *vih = *in;
        // The copied rectangles describe the input frame; empty ones stand for the whole frame at
        // the new size.
        SetRectEmpty(&vih->rcSource);
        SetRectEmpty(&vih->rcTarget);
        vih->bmiHeader.biWidth = plugin_.OutputWidth();
        vih->bmiHeader.biHeight = plugin_.OutputHeight();
        // Four bytes a pixel need no row padding: 352 x 288 gives 405504 bytes.
        vih->bmiHeader.biSizeImage = static_cast<DWORD>(plugin_.OutputWidth() * plugin_.OutputHeight() * 4);
        mt->SetType(&MEDIATYPE_Video);
        mt->SetSubtype(&MEDIASUBTYPE_RGB32);
        mt->SetFormatType(&FORMAT_VideoInfo);
        mt->SetSampleSize(vih->bmiHeader.biSizeImage);
    }
    return S_OK;
}

HRESULT CVdubwrap::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties)
{
    if (!InputPin() || !InputPin()->IsConnected())
        return E_UNEXPECTED;
    properties->cBuffers = 1;
    if (running_) {
        properties->cbBuffer = plugin_.OutputWidth() * plugin_.OutputHeight() * 4;
    } else {
        // Without a running plug-in, frames are copied as they are, so the output buffer takes the
        // size the input's allocator uses.
        IMemAllocator* upstream = nullptr;
        HRESULT hr = InputPin()->GetAllocator(&upstream);
        if (FAILED(hr))
            return hr;
        ALLOCATOR_PROPERTIES in;
        hr = upstream->GetProperties(&in);
        upstream->Release();
        if (FAILED(hr))
            return hr;
        properties->cbBuffer = in.cbBuffer;
    }
    // Allocators expect an alignment of at least 1, which places no constraint on the buffer
    // address.
    if (properties->cbAlign < 1)
        properties->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = allocator->SetProperties(properties, &actual);
    if (FAILED(hr))
        return hr;
    // SetProperties can succeed and still grant less than was asked, so the actual values are
    // checked too.
    if (actual.cBuffers < properties->cBuffers || actual.cbBuffer < properties->cbBuffer)
        return E_FAIL;
    return S_OK;
}

HRESULT CVdubwrap::StartStreaming()
{
    // Transform increments before use, so the plug-in sees the first frame of each run as number
    // 0.
    frame_ = -1;
    return S_OK;
}

HRESULT CVdubwrap::CopySampleProperties(IMediaSample* in, IMediaSample* out)
{
    REFERENCE_TIME start, stop;
    // S_OK means that both times are valid. A sample with only a start time returns a different
    // success code, and its time isn't copied.
    if (in->GetTime(&start, &stop) == S_OK)
        out->SetTime(&start, &stop);
    LONGLONG mstart, mstop;
    if (in->GetMediaTime(&mstart, &mstop) == S_OK)
        out->SetMediaTime(&mstart, &mstop);
    // These queries answer yes with S_OK and no with S_FALSE; anything else is an error and fails
    // the frame.
    HRESULT hr = in->IsSyncPoint();
    if (hr != S_OK && hr != S_FALSE)
        return E_UNEXPECTED;
    out->SetSyncPoint(hr == S_OK);
    hr = in->IsPreroll();
    if (hr != S_OK && hr != S_FALSE)
        return E_UNEXPECTED;
    out->SetPreroll(hr == S_OK);
    hr = in->IsDiscontinuity();
    if (hr != S_OK && hr != S_FALSE)
        return E_UNEXPECTED;
    out->SetDiscontinuity(hr == S_OK);
    return S_OK;
}

HRESULT CVdubwrap::Transform(IMediaSample* in, IMediaSample* out)
{
    HRESULT hr = CopySampleProperties(in, out);
    if (FAILED(hr))
        return hr;
    BYTE *src = nullptr, *dst = nullptr;
    if (FAILED(in->GetPointer(&src)) || FAILED(out->GetPointer(&dst)))
        return E_FAIL;
    const long inLength = in->GetActualDataLength();
    const long outSize = out->GetSize();
    CAutoLock lock(&lock_);
    if (!running_) {
        // The smaller length bounds the copy, so it neither reads past the input data nor writes
        // past the output buffer.
        const long n = inLength < outSize ? inLength : outSize;
        memcpy(dst, src, static_cast<size_t>(n));
        return out->SetActualDataLength(n);
    }
    ++frame_;
    long microsecs = 0;
    // AvgTimePerFrame counts 100 ns units: 400000, or 25 frames a second, becomes 40000
    // microseconds. Without a usable input type it stays 0.
    if (const VIDEOINFOHEADER* vih = InputVideoInfo())
        microsecs = static_cast<long>(vih->AvgTimePerFrame * 100 / 1000);
    const long written =
        plugin_.RunFrame(src, static_cast<size_t>(inLength), dst, static_cast<size_t>(outSize), frame_, microsecs);
    if (written < 0) {
        DbgLog((LOG_ERROR, 1, "vdubwrap: frame %ld failed in the plug-in: %s", frame_, plugin_.LastError()));
        // Upstream only sees a refused sample; the graph's owner learns why
        // the stream ended.
        NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
        return E_FAIL;
    }
    // The sample length comes from the plug-in's frame size; RunFrame's result only signals
    // failure, by being negative.
    return out->SetActualDataLength(plugin_.OutputWidth() * plugin_.OutputHeight() * 4);
}
