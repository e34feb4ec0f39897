/*
 * Negotiates picture formats and buffers for the encoder's three pins and hands incoming samples
 * to the filter. The input pin's type check stores the picture header in the filter and the size
 * in the shared options block, and both are what the output and preview pins build their own types
 * and buffer sizes from. So the input has to be connected before the preview pin offers or accepts
 * a type. Samples come out of an allocator that lists what it has handed out under its lock, which
 * lets the filter force back the ones still missing when it goes. End of stream and flush enter at
 * the input pin and are carried on to the engine and the receivers.
 */
#include "M2vEncoderPins.h"

#include <dvdmedia.h>
#include <uuids.h>

#include "DebugTrace.h"
#include "M2vEncoderFilter.h"
#include "M2vFilterSettings.h"
#include "M2vProcessOptions.h"
#include "PlanarYuvConverters.h"

namespace {

// Both on unless the options page switched RGB off.
bool g_allowYuv = true;
bool g_allowRgb = true;

bool IsYuvSubtype(const GUID& s)
{
    return s == MEDIASUBTYPE_YUY2 || s == MEDIASUBTYPE_UYVY || s == MEDIASUBTYPE_YV12 || s == MEDIASUBTYPE_IYUV ||
           s == MEDIASUBTYPE_I420 || s == MEDIASUBTYPE_YUV420SE;
}

bool IsRgbSubtype(const GUID& s)
{
    return s == MEDIASUBTYPE_RGB24 || s == MEDIASUBTYPE_RGB32;
}

// Asks the allocator for count buffers of size bytes; E_INVALIDARG when it
// grants fewer or smaller ones.
HRESULT RequestBuffers(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES want, long count, long size)
{
    ALLOCATOR_PROPERTIES actual = {};
    // The request came by value, so the caller's structure keeps its own count and size.
    want.cBuffers = count;
    want.cbBuffer = size;
    // The base classes' allocator refuses an alignment of 0 with VFW_E_BADALIGN; 1 stands for no
    // constraint.
    if (want.cbAlign < 1)
        want.cbAlign = 1;
    DbgLog((LOG_TRACE, 1, "DecideBufferSize (%d Bytes)", static_cast<int>(size)));
    const HRESULT hr = pAlloc->SetProperties(&want, &actual);
    if (FAILED(hr))
        return hr;
    // A larger grant passes: asked for 16 buffers of 32760 bytes, 16 of 32768 will do, while 15 of
    // any size fail the connection.
    return actual.cBuffers < want.cBuffers || actual.cbBuffer < want.cbBuffer ? E_INVALIDARG : S_OK;
}

}  // namespace

void M2vAllowInputs(bool yuv, bool rgb)
{
    // CheckMediaType reads both flags at its next call; a connection already made is not
    // negotiated again.
    g_allowYuv = yuv;
    g_allowRgb = rgb;
}

bool M2vRgbAllowed()
{
    return g_allowRgb;
}

// --- input allocator ----------------------------------------------------------

m2vInputAllocator::m2vInputAllocator(m2vEnc* pFilter, HRESULT* phr)
    : CMemAllocator("m2vInputAllocator", nullptr, phr), m_pFilter(pFilter)
{}

// Overrides the buffer count upstream asked for, on a copy, and passes size, alignment and prefix
// through. With a setting of 16, a request for 1 buffer becomes 16 and pActual reports what was
// really granted. In preview mode the requested count stands.
STDMETHODIMP m2vInputAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual)
{
    if (!pRequest)
        return E_POINTER;
    ALLOCATOR_PROPERTIES request = *pRequest;
    if (!m_pFilter->PreviewMode())
        request.cBuffers = M2vSettings().allocBuffers;
    return CMemAllocator::SetProperties(&request, pActual);
}

// Tries first without waiting, so that a shortage of free samples shows up in the trace, and then
// waits if the caller allows it. What is handed out goes on the list that ReleaseBuffer and
// ReleaseHandedOut work from.
STDMETHODIMP m2vInputAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                                          DWORD dwFlags)
{
    {
        CAutoLock lock(&m_Lock);
        DbgLog((LOG_TRACE, 3, "Alloc: GetBuffer: Wait %d Count %d Alloc %d Size %d", static_cast<int>(m_lWaiting),
                m_lFree.GetCount(), static_cast<int>(m_lAllocated), static_cast<int>(m_lSize)));
    }
    HRESULT hr = CMemAllocator::GetBuffer(ppBuffer, pStartTime, pEndTime, dwFlags | AM_GBF_NOWAIT);
    // A caller that set AM_GBF_NOWAIT itself gets the timeout back. For the others the second call
    // blocks until a sample returns or the allocator is decommitted; m_Lock is not held here,
    // because ReleaseBuffer on another thread needs it to take a sample off the list.
    if (hr == VFW_E_TIMEOUT && !(dwFlags & AM_GBF_NOWAIT)) {
        DbgLog((LOG_TRACE, 2, "Waiting for Allocator"));
        hr = CMemAllocator::GetBuffer(ppBuffer, pStartTime, pEndTime, dwFlags);
    }
    if (hr == S_OK) {
        CAutoLock lock(&m_Lock);
        // The list adds no reference of its own. The sample cannot come back before it is listed,
        // as the caller has not received it yet.
        m_HandedOut.push_back(*ppBuffer);
    }
    return hr;
}

STDMETHODIMP m2vInputAllocator::ReleaseBuffer(IMediaSample* pBuffer)
{
    if (!pBuffer)
        return E_POINTER;
    DbgLog((LOG_TRACE, 4, "Alloc::ReleaseBuffer"));
    {
        CAutoLock lock(&m_Lock);
        DbgLog((LOG_TRACE, 4, "Alloc::Locked"));
        // The entry goes before the base class frees the sample. Once free, it could be handed out
        // again on another thread and stand in the list twice.
        for (auto it = m_HandedOut.begin(); it != m_HandedOut.end(); ++it)
            if (*it == pBuffer) {
                m_HandedOut.erase(it);
                break;
            }
    }
    // Last: the sample's return may drop the allocator's last reference.
    return CMemAllocator::ReleaseBuffer(pBuffer);
}

std::deque<IMediaSample*> m2vInputAllocator::HandedOut()
{
    // The caller gets a copy, a snapshot whose pointers carry no references and may be out of date
    // as soon as the lock is released.
    CAutoLock lock(&m_Lock);
    return m_HandedOut;
}

void m2vInputAllocator::ReleaseHandedOut()
{
    // Each release may be the sample's last and take it off the list. The
    // list is read anew each time, since a release that returns the last
    // sample may free the allocator's memory; the allocator itself stays
    // alive through the filter's own reference.
    for (;;) {
        IMediaSample* sample = nullptr;
        {
            CAutoLock lock(&m_Lock);
            if (m_HandedOut.empty())
                return;
            // The front entry stays listed until its last reference goes and ReleaseBuffer erases
            // it. A sample held twice is therefore met twice: the first pass takes its count from
            // 2 to 1, the second returns it and the next sample moves to the front.
            sample = m_HandedOut.front();
        }
        sample->Release();
    }
}

// --- input pin ----------------------------------------------------------------

m2vInputPin::m2vInputPin(m2vEnc* pFilter, CCritSec* pLock, HRESULT* phr)
    : CBaseInputPin("Video Input Pin", pFilter, pLock, phr, L"Video In"), m_OutputFrameTime(400000), m_ReceiveCount(0),
      m_EncodeCount(0), m_AvgTimePerFrame(0), m_bHasAvgTime(false), m_bInterlaced(false), m_pEnc(pFilter)
{}

// Accepts or refuses a type and also records what it finds in it: frame time, picture header and,
// without resizing, the encode size. The output pin and startEncoder read these later. S_FALSE
// counts as a refusal, since the base classes connect on S_OK alone.
HRESULT m2vInputPin::CheckMediaType(const CMediaType* pmt)
{
    if (*pmt->Type() != MEDIATYPE_Video)
        return S_FALSE;
    bool yuv = g_allowYuv, rgb = g_allowRgb;
    if (!yuv && !rgb)
        yuv = true;
    const GUID& sub = *pmt->Subtype();
    if (!(IsYuvSubtype(sub) && yuv) && !(IsRgbSubtype(sub) && rgb))
        return S_FALSE;

    // Cleared first, so that a type without a frame time does not inherit the one from an earlier
    // check.
    m_bInterlaced = false;
    m_AvgTimePerFrame = 0;
    m_bHasAvgTime = false;
    const BITMAPINFOHEADER* bmi = nullptr;
    // The length is tested before the cast, because a shorter format block would be read past its
    // end.
    if (*pmt->FormatType() == FORMAT_VideoInfo && pmt->FormatLength() >= sizeof(VIDEOINFOHEADER)) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->Format());
        bmi = &vih->bmiHeader;
        // Zero means the source does not state its rate. The flag then stays false and the output
        // pin falls back to its own default.
        if (vih->AvgTimePerFrame > 0) {
            m_AvgTimePerFrame = vih->AvgTimePerFrame;
            m_bHasAvgTime = true;
        }
    } else if (*pmt->FormatType() == FORMAT_VideoInfo2 && pmt->FormatLength() >= sizeof(VIDEOINFOHEADER2)) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER2*>(pmt->Format());
        bmi = &vih->bmiHeader;
        if (vih->AvgTimePerFrame > 0) {
            m_AvgTimePerFrame = vih->AvgTimePerFrame;
            m_bHasAvgTime = true;
        }
        if (vih->dwInterlaceFlags & AMINTERLACE_IsInterlaced) {
            DbgLog((LOG_TRACE, 1, "CheckMediaType: Interlaced"));
            if (vih->dwInterlaceFlags & AMINTERLACE_Field1First)
                DbgLog((LOG_TRACE, 1, "CheckMediaType: Interlaced Field1first"));
        }
    }
    if (bmi)
        m_pEnc->SetInputHeader(*bmi);
    const BITMAPINFOHEADER& h = m_pEnc->InputHeader();
    m2vOptions* o = M2vProcessOptions();
    // The encode size follows the input unless resizing is on and both sizes are set. Resizing to
    // 720x0 thus counts as no resizing, and a 720x576 input overwrites both values.
    if (!(o->resize && o->width && o->height)) {
        o->width = h.biWidth;
        o->height = h.biHeight;
    }
    // A negative height marks a top-down picture, which is not taken.
    if (h.biHeight < 0)
        return S_FALSE;
    // Frame times are in units of 100 ns, so dividing by 10000 gives milliseconds: 400000 is
    // traced as 40.
    DbgLog((LOG_TRACE, 1, "CheckMediaType ok: %dx%d timePerFrame %d", o->width, o->height,
            static_cast<int>(m_AvgTimePerFrame / 10000)));
    return S_OK;
}

STDMETHODIMP m2vInputPin::GetAllocator(IMemAllocator** ppAllocator)
{
    if (!ppAllocator)
        return E_POINTER;
    *ppAllocator = m_pEnc->InputAllocator();
    (*ppAllocator)->AddRef();
    // The reference added above belongs to the caller, who has to release it.
    return S_OK;
}

// Upstream may settle on an allocator of its own instead of the one GetAllocator offers, so the
// buffer count is applied here once more. Size, alignment and prefix go back as they were read.
STDMETHODIMP m2vInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly)
{
    if (!pAllocator)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    ALLOCATOR_PROPERTIES props = {}, actual = {};
    if (SUCCEEDED(pAllocator->GetProperties(&props)) && props.cBuffers != M2vSettings().allocBuffers) {
        props.cBuffers = M2vSettings().allocBuffers;
        // The result is not looked at: an allocator that refuses the change keeps its own count
        // and is still accepted.
        pAllocator->SetProperties(&props, &actual);
    }
    return CBaseInputPin::NotifyAllocator(pAllocator, bReadOnly);
}

STDMETHODIMP m2vInputPin::Receive(IMediaSample* pSample)
{
    // CBaseInputPin::Receive, with its checks for flushing, a stopped filter and a type change in
    // the sample, is not called; the filter's Receive gets the sample as it came.
    return m_pEnc->Receive(pSample);
}

STDMETHODIMP m2vInputPin::EndOfStream()
{
    DbgLog((LOG_TRACE, 1, "EndOfStream"));
    // Blocks the upstream thread until the engine has coded the pictures it holds or a stop cuts
    // that short. The end of stream goes downstream from exitEncoder, after the coded data.
    m_pEnc->finishEncoder();
    return S_OK;
}

STDMETHODIMP m2vInputPin::BeginFlush()
{
    CAutoLock lock(m_pLock);
    DbgLog((LOG_TRACE, 1, "BeginFlush"));
    // The base class marks the pin as flushing before the receivers are told and the events are
    // set, so a thread woken by either event finds the flush under way.
    CBaseInputPin::BeginFlush();
    const HRESULT hr = m_pEnc->m_pOutputPin->DeliverBeginFlush();
    SetEvent(m_pEnc->m_evEncoderHasImage);
    SetEvent(m_pEnc->m_evFlush);
    return hr;
}

// --- output pin ---------------------------------------------------------------

m2vOutputPin::m2vOutputPin(m2vEnc* pFilter, CCritSec* pLock, HRESULT* phr)
    : CBaseOutputPin("Video Output Pin", pFilter, pLock, phr, L"MPEG Video Out")
{}

// Offers types in order of preference and ends the enumeration after position 2. Profile 1 or
// codec 1 selects the MPEG-1 form of the types at positions 0 and 2.
HRESULT m2vOutputPin::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 2)
        return VFW_S_NO_MORE_ITEMS;
    const m2vOptions* o = M2vProcessOptions();
    pmt->InitMediaType();
    if (iPosition == 2) {
        // The picture size and rate of the encode, as far as they are known
        // at connection: the options' own, else the input's.
        const m2vEnc* enc = static_cast<const m2vEnc*>(m_pFilter);
        const BITMAPINFOHEADER& input = enc->InputHeader();
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(pmt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
        if (!vih)
            return E_OUTOFMEMORY;
        // A new format block holds arbitrary bytes; this leaves the fields not set below, such as
        // the rectangles and the bit rate, at zero.
        ZeroMemory(vih, sizeof(VIDEOINFOHEADER));
        const m2vInputPin* in = enc->InputPin();
        // frame_rate counts thousandths of a frame per second and the result is in 100 ns units:
        // 29970 gives 333667, about 33.4 ms. Without one the input's frame time is used, and
        // failing that 400000, or 25 frames per second.
        if (o->frame_rate > 0)
            vih->AvgTimePerFrame = 10000000000LL / o->frame_rate;
        else if (in->m_bHasAvgTime)
            vih->AvgTimePerFrame = in->m_AvgTimePerFrame;
        else
            vih->AvgTimePerFrame = 400000;
        BITMAPINFOHEADER& h = vih->bmiHeader;
        h.biSize = sizeof(BITMAPINFOHEADER);
        h.biWidth = o->width > 0 ? o->width : input.biWidth;
        h.biHeight = o->height > 0 ? o->height : input.biHeight;
        h.biPlanes = 1;
        h.biBitCount = 24;
        h.biCompression = o->profile == 1 || o->codec == 1 ? MAKEFOURCC('m', 'p', 'g', '1') : MAKEFOURCC('m', 'p', 'g', '2');
        // The size of the picture as uncompressed 24-bit video: 720x576 gives 1244160 bytes. The
        // sign of the height is dropped so that the product stays positive.
        h.biSizeImage = static_cast<DWORD>(h.biWidth * (h.biHeight < 0 ? -h.biHeight : h.biHeight) * 3);
        // The standard way to make a subtype from a FourCC: the code goes in the first field,
        // before the fixed tail. Subtype and biCompression therefore agree.
        const GUID subtype = {h.biCompression, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
        pmt->SetType(&MEDIATYPE_Video);
        pmt->SetSubtype(&subtype);
        pmt->SetFormatType(&FORMAT_VideoInfo);
        pmt->SetTemporalCompression(TRUE);
        pmt->SetVariableSize();
        return S_OK;
    }
    if (iPosition == 0) {
        pmt->SetType(&MEDIATYPE_Video);
        const bool mpeg1 = o->profile == 1 || o->codec == 1;
        pmt->SetSubtype(mpeg1 ? &MEDIASUBTYPE_MPEG1Video : &MEDIASUBTYPE_MPEG2_VIDEO);
    } else {
        pmt->SetType(&MEDIATYPE_Stream);
        pmt->SetSubtype(&MEDIASUBTYPE_MPEG2_VIDEO);
    }
    // Without a format block PictureFramed() is false for these two types, and the stream is cut
    // into small samples regardless of picture limits.
    pmt->SetFormatType(&FORMAT_None);
    pmt->SetVariableSize();
    return S_OK;
}

HRESULT m2vOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest)
{
    // The base classes ask for this once the pin is connected and its type set, which
    // PictureFramed() relies on. Whole pictures get 2097152 bytes per sample, a plain stream
    // 32760.
    return RequestBuffers(pAlloc, *pRequest, M2vSettings().outBuffers, PictureFramed() ? kPictureSampleSize : 32760);
}

// --- preview pin --------------------------------------------------------------

m2vPreviewPin::m2vPreviewPin(m2vEnc* pFilter, CCritSec* pLock, HRESULT* phr)
    : CBaseOutputPin("Preview Output Pin", pFilter, pLock, phr, L"Preview"), m_pEnc(pFilter)
{}

HRESULT m2vPreviewPin::CheckMediaType(const CMediaType* pmt)
{
    m2vInputPin* in = m_pEnc->InputPin();
    // The preview passes pictures on unconverted, so nothing but the input's exact current type
    // will do.
    return in->IsConnected() && *pmt == in->CurrentMediaType() ? S_OK : S_FALSE;
}

HRESULT m2vPreviewPin::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (iPosition < 0)
        return E_INVALIDARG;
    m2vInputPin* in = m_pEnc->InputPin();
    if (iPosition > 0 || !in->IsConnected())
        return VFW_S_NO_MORE_ITEMS;
    *pmt = in->CurrentMediaType();
    return S_OK;
}

HRESULT m2vPreviewPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest)
{
    // The size comes from the header that the input's type check stored, plus one byte: 829440
    // becomes 829441.
    return RequestBuffers(pAlloc, *pRequest, M2vSettings().previewBuffers,
                          static_cast<long>(m_pEnc->InputHeader().biSizeImage) + 1);
}

// Sends a preview renderer's quality message past the encoder to the pin that feeds the input,
// with this filter named as sender. VFW_E_NOT_FOUND tells the renderer that nobody upstream takes
// such messages.
STDMETHODIMP m2vPreviewPin::Notify(IBaseFilter*, Quality q)
{
    m2vInputPin* in = m_pEnc->InputPin();
    if (!in->IsConnected())
        return VFW_E_NOT_FOUND;
    IQualityControl* qc = nullptr;
    if (FAILED(in->GetConnected()->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&qc))) || !qc)
        return VFW_E_NOT_FOUND;
    const HRESULT hr = qc->Notify(static_cast<IBaseFilter*>(m_pEnc), q);
    // Balances the QueryInterface above; GetConnected() adds no reference, so there is none to
    // give back for the pin.
    qc->Release();
    return hr;
}
