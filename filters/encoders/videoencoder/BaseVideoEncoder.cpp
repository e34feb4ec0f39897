/*
 * Takes uncompressed video samples, brings each to the encoder's size in YUV 4:2:0, encodes it and
 * delivers the coded frame downstream. StartStreaming builds the encoder parameters from the
 * active settings and the input type; Receive then copies, preprocesses and encodes each frame,
 * and EndOfStream drains what the encoder still holds. Settings live in two sets: property calls
 * edit the pending one, and ApplyProperties copies it to the active one. A setup failure does not
 * stop the start but is kept and reported at the first frame. One lock, m_csVideo, serialises
 * starting, stopping, receiving and draining.
 */
#include "BaseVideoEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <dvdmedia.h>
#include <uuids.h>

#include <dshow_subtypes.h>

#include "DebugTrace.h"
#include "VideoInputTypes.h"

namespace {

const int32_t kInterfaceVersion = 10;

// The colour format code of an input subtype, -1 for others.
int ColorFormatOf(const GUID& subtype)
{
    if (subtype == MEDIASUBTYPE_RGB32 || subtype == MEDIASUBTYPE_ARGB32)
        return UMC::RGB32;
    if (subtype == MEDIASUBTYPE_RGB24)
        return UMC::RGB24;
    if (subtype == MEDIASUBTYPE_RGB565)
        return UMC::RGB565;
    if (subtype == MEDIASUBTYPE_YV12)
        return UMC::YV12;
    if (subtype == MEDIASUBTYPE_I420)
        return UMC::YUV420;
    if (subtype == MEDIASUBTYPE_YUY2)
        return UMC::YUY2;
    return -1;
}

bool IsRgb(int format)
{
    return format == UMC::RGB32 || format == UMC::RGB24 || format == UMC::RGB565;
}

// For failures only: UMC_OK would come out as E_FAIL.
HRESULT ResultOf(UMC::Status s)
{
    return s == UMC::UMC_ERR_INVALID_PARAMS ? E_INVALIDARG : s == UMC::UMC_ERR_ALLOC ? E_OUTOFMEMORY : E_FAIL;
}

}  // namespace

CBaseVideoEncoder::CBaseVideoEncoder(const char* name, LPUNKNOWN outer, REFCLSID clsid, HRESULT* phr)
    : CBaseVideoFilter(name, outer, clsid, phr)
{}

CBaseVideoEncoder::~CBaseVideoEncoder() = default;

STDMETHODIMP CBaseVideoEncoder::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_ISpecifyPropertyPages)
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    if (riid == IID_IVexaPageProps)
        return GetInterface(static_cast<IVexaPageProps*>(this), ppv);
    if (riid == IID_IVexaCodecOpts)
        return GetInterface(static_cast<IVexaCodecOpts*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

// ---------------------------------------------------------------------------
// Option interfaces

STDMETHODIMP CBaseVideoEncoder::GetVersion(int32_t* version)
{
    if (!version)
        return E_POINTER;
    *version = kInterfaceVersion;
    return S_OK;
}

STDMETHODIMP CBaseVideoEncoder::Reserved(void* p, int32_t n)
{
    if (!p)
        return E_POINTER;
    return m_pActive ? m_pActive->Reserved(p, n) : E_FAIL;
}

STDMETHODIMP CBaseVideoEncoder::GetDefaultOptions(QORV4_BaseCodecOpts* block, int32_t n)
{
    if (!block)
        return E_POINTER;
    return m_pActive ? m_pActive->GetDefaultOptions(block, n) : E_FAIL;
}

STDMETHODIMP CBaseVideoEncoder::SetOptions(QORV4_BaseCodecOpts* block, int32_t n)
{
    if (!block)
        return E_POINTER;
    return m_pActive ? m_pActive->SetOptions(block, n) : E_FAIL;
}

// Rows come from the pending set, so a page shows and edits values the encoder does not yet use.
STDMETHODIMP CBaseVideoEncoder::GetProperty(int32_t index, CodecPropertyDesc** row)
{
    if (!row)
        return E_POINTER;
    if (index < 0 || !m_pPending)
        return E_FAIL;
    return m_pPending->GetProperty(index, row);
}

STDMETHODIMP CBaseVideoEncoder::SetProperty(int32_t index, CodecPropertyDesc* row)
{
    if (!m_pPending)
        return E_FAIL;
    return m_pPending->SetProperty(index, row);
}

STDMETHODIMP CBaseVideoEncoder::ApplyProperties()
{
    if (!m_pActive || !m_pPending)
        return E_FAIL;
    // The copy comes first because the output type is built from the active settings.
    m_pActive->CopyFrom(m_pPending);
    return RebuildOutputType();
}

STDMETHODIMP CBaseVideoEncoder::RevertProperties()
{
    if (m_pActive && m_pPending)
        m_pPending->CopyFrom(m_pActive);
    return S_OK;
}

// ---------------------------------------------------------------------------
// Output type

HRESULT CBaseVideoEncoder::BuildOutputType(const GUID& subtype, CMediaType* mt)
{
    if (!m_pActive)
        return E_FAIL;
    mt->InitMediaType();
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(&subtype);
    mt->SetFormatType(&FORMAT_MPEG2Video);
    mt->SetVariableSize();
    auto* info = reinterpret_cast<MPEG2VIDEOINFO*>(mt->AllocFormatBuffer(sizeof(MPEG2VIDEOINFO)));
    if (!info)
        return E_OUTOFMEMORY;
    std::memset(info, 0, sizeof *info);
    VIDEOINFOHEADER2& h = info->hdr;
    const CMediaType& in = m_pInput->CurrentMediaType();
    // The input type supplies size and frame time first, as a fallback; the settings below
    // override them where they hold values. The cbFormat tests keep the frame time from being read
    // past the end of a short format block.
    if (m_pInput->IsConnected() && in.majortype == MEDIATYPE_Video && in.pbFormat) {
        const BITMAPINFOHEADER bih = BitmapHeaderOf(&in);
        REFERENCE_TIME avg = 0;
        if (in.formattype == FORMAT_VideoInfo && in.cbFormat >= sizeof(VIDEOINFOHEADER))
            avg = reinterpret_cast<const VIDEOINFOHEADER*>(in.pbFormat)->AvgTimePerFrame;
        else if (in.formattype == FORMAT_VideoInfo2 && in.cbFormat >= sizeof(VIDEOINFOHEADER2))
            avg = reinterpret_cast<const VIDEOINFOHEADER2*>(in.pbFormat)->AvgTimePerFrame;
        if (in.formattype == FORMAT_VideoInfo || in.formattype == FORMAT_VideoInfo2) {
            h.AvgTimePerFrame = avg > 0 ? avg : 400000;
            h.bmiHeader.biWidth = bih.biWidth;
            h.bmiHeader.biHeight = bih.biHeight;
        }
    }
    const EncoderOutputDescription d = m_pActive->Output();
    h.dwPictAspectRatioX = DWORD(d.aspectX);
    h.dwPictAspectRatioY = DWORD(d.aspectY);
    h.dwBitRate = DWORD(d.kbit) * 1000;
    // The rate the encoder is given, exactly: 333667 for 29.97.
    if (const REFERENCE_TIME avg = UMC::FrameDuration100ns(d.frameRate))
        h.AvgTimePerFrame = avg;
    if (d.width > 0 && d.height > 0) {
        h.bmiHeader.biWidth = d.width;
        h.bmiHeader.biHeight = d.height;
    }
    h.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    h.bmiHeader.biCompression = MAKEFOURCC('I', '4', '2', '0');
    info->cbSequenceHeader = 0;
    return S_OK;
}

HRESULT CBaseVideoEncoder::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition >= 2)
        return VFW_S_NO_MORE_ITEMS;
    if (!pMediaType)
        return E_POINTER;
    // Position 0 offers the coded video with full format details, position 1 the same subtype as a
    // plain byte stream without a format block.
    if (iPosition == 0)
        return BuildOutputType(OutputSubtype(), pMediaType);
    pMediaType->InitMediaType();
    pMediaType->SetType(&MEDIATYPE_Stream);
    pMediaType->SetSubtype(&OutputSubtype());
    pMediaType->SetFormatType(&FORMAT_None);
    return S_OK;
}

// Only the subtype decides here; major type and format are checked in StartStreaming.
HRESULT CBaseVideoEncoder::CheckInputType(const CMediaType* mtIn)
{
    return mtIn && IsEncoderInputSubtype(mtIn->subtype) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CBaseVideoEncoder::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    return CheckInputType(mtIn) == S_OK && CheckOutputType(mtOut) == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Deletes the encoder, preprocessor, parameters and both settings sets, closing the first two
// beforehand. Clearing the pointers lets a second call pass without effect and makes the option
// methods answer E_FAIL instead of using freed objects.
HRESULT CBaseVideoEncoder::ReleaseCodec()
{
    if (m_pEncoder)
        m_pEncoder->Close();
    delete m_pEncoder;
    delete m_pParams;
    if (m_pPreproc)
        m_pPreproc->Close();
    delete m_pPreproc;
    delete m_pActive;
    delete m_pPending;
    m_pEncoder = nullptr;
    m_pParams = nullptr;
    m_pPreproc = nullptr;
    m_pActive = m_pPending = nullptr;
    return S_OK;
}

HRESULT CBaseVideoEncoder::RebuildOutputType()
{
    if (!m_pOutput)
        return E_FAIL;
    // Without a connection there is nothing to renegotiate: the next one asks GetMediaType, which
    // reads the active settings afresh.
    if (!m_pOutput->IsConnected())
        return S_OK;
    if (!m_pActive)
        return E_FAIL;
    CMediaType mt;
    HRESULT hr = GetMediaType(0, &mt);
    if (FAILED(hr))
        return hr;
    m_pOutput->SetMediaType(&mt);
    IPin* peer = m_pOutput->GetConnected();
    if (FAILED(peer->QueryAccept(&mt)))
        return S_FALSE;
    ReconnectPin(m_pOutput, &mt);
    return S_OK;
}

// ---------------------------------------------------------------------------
// Streaming

HRESULT CBaseVideoEncoder::StartStreaming()
{
    CAutoLock lock(&m_csVideo);
    m_lastGoodStart = 0;
    m_delivered = 0;
    // m_ready turns true only at the very end. Each early return leaves it false with a reason in
    // m_notReady, which Receive passes to AbortStream.
    m_ready = false;
    m_aborted = false;
    // The reason set here serves the checks that return S_OK without naming their own.
    m_notReady = VFW_E_TYPE_NOT_ACCEPTED;
    const CMediaType& in = m_pInput->CurrentMediaType();
    if (!m_pInput->IsConnected()) {
        DbgLog((LOG_TRACE, 0, "StartStreaming - error input not connected"));
        return S_OK;
    }
    if (in.majortype != MEDIATYPE_Video) {
        DbgLog((LOG_TRACE, 0, "StartStreaming - error invalid input majortype"));
        return S_OK;
    }
    if ((in.formattype != FORMAT_VideoInfo && in.formattype != FORMAT_VideoInfo2) || !in.pbFormat) {
        DbgLog((LOG_TRACE, 0, "StartStreaming - error invalid format type"));
        return S_OK;
    }
    if (!m_pParams) {
        DbgLog((LOG_TRACE, 0, "StartStreaming - error setting params"));
        return NotReady(E_UNEXPECTED);
    }
    // Order matters from here: the settings fill the parameters, the input type fills what they
    // leave open, the encoder starts on the result, and the settings then take back the values in
    // use.
    if (m_pActive)
        m_pActive->StoreToEncoderParams(m_pParams);
    else
        DbgLog((LOG_TRACE, 0, "StartStreaming - error invalid m_Props"));
    UMC::VideoStreamInfo& info = m_pParams->info;
    if (info.bitrate == 0) {
        DbgLog((LOG_TRACE, 0, "StartStreaming - error invalid bitrate"));
        return NotReady(E_INVALIDARG);
    }
    const BITMAPINFOHEADER bih = BitmapHeaderOf(&in);
    // A size is taken whole: if either side is 0, both come from the input, and a top-down picture
    // brings a negative height along.
    if (info.width == 0 || info.height == 0) {
        info.width = bih.biWidth;
        info.height = bih.biHeight;
    }
    if (info.framerate <= 0) {
        const REFERENCE_TIME avg = in.formattype == FORMAT_VideoInfo
                                       ? reinterpret_cast<const VIDEOINFOHEADER*>(in.pbFormat)->AvgTimePerFrame
                                       : reinterpret_cast<const VIDEOINFOHEADER2*>(in.pbFormat)->AvgTimePerFrame;
        // Frame time to rate: 400000 gives 10000000 / 400000 = 25 frames a second, also the value
        // for an input without a frame time.
        info.framerate = avg > 0 ? 10000000.0 / double(avg) : 25.0;
    }
    m_colorFormat = ColorFormatOf(in.subtype);
    if (m_colorFormat < 0) {
        DbgLog((LOG_TRACE, 0, "StartStreaming - error identifying input colorspace"));
        return NotReady(VFW_E_TYPE_NOT_ACCEPTED);
    }
    const UMC::Status encoderInit = m_pEncoder ? m_pEncoder->Init(m_pParams) : UMC::UMC_ERR_NOT_INITIALIZED;
    if (encoderInit != UMC::UMC_OK) {
        DbgLog((LOG_TRACE, 0, "StartStreaming - error initializing video encoder"));
        return NotReady(ResultOf(encoderInit));
    }
    // DeliverEncoded adds this to each start time to get the stop time.
    m_frameDuration = UMC::FrameDuration100ns(info.framerate);
    if (m_pActive)
        m_pActive->LoadFromEncoderParams(m_pParams);

    m_ppParams.interpolation = 16;
    m_ppParams.deinterlacing = 0;
    m_structure = UMC::PS_FRAME;
    // Only FORMAT_VideoInfo2 carries interlace flags, so other input counts as progressive frames.
    if (in.formattype == FORMAT_VideoInfo2 && in.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        const DWORD flags = reinterpret_cast<const VIDEOINFOHEADER2*>(in.pbFormat)->dwInterlaceFlags;
        if (flags & AMINTERLACE_IsInterlaced) {
            m_ppParams.deinterlacing = 1;
            const bool first = (flags & AMINTERLACE_Field1First) != 0;
            // One field per sample names the field itself; otherwise the sample holds both and the
            // structure tells which comes first. Interlaced with Field1First set and two fields
            // per sample gives PS_TOP_FIELD_FIRST.
            if (flags & AMINTERLACE_1FieldPerSample)
                m_structure = first ? UMC::PS_TOP_FIELD : UMC::PS_BOTTOM_FIELD;
            else
                m_structure = first ? UMC::PS_TOP_FIELD_FIRST : UMC::PS_BOTTOM_FIELD_FIRST;
        }
    }
    const UMC::Status preprocInit = m_pPreproc ? m_pPreproc->Init(&m_ppParams) : UMC::UMC_ERR_NOT_INITIALIZED;
    if (preprocInit != UMC::UMC_OK) {
        DbgLog((LOG_TRACE, 0, "StartStreaming - error init preprocessor"));
        return NotReady(ResultOf(preprocInit));
    }
    m_ready = true;
    return S_OK;
}

// S_FALSE is a success code, so the filter still goes into streaming with m_ready false, and the
// first frame brings up the stored reason.
HRESULT CBaseVideoEncoder::NotReady(HRESULT why)
{
    m_notReady = why;
    return S_FALSE;
}

// Notifies the graph once per run, since StartStreaming clears m_aborted, however many frames
// follow. S_FALSE from Receive tells the upstream filter to send no more.
HRESULT CBaseVideoEncoder::AbortStream(HRESULT why)
{
    if (!m_aborted) {
        m_aborted = true;
        NotifyEvent(EC_ERRORABORT, why, 0);
    }
    return S_FALSE;
}

HRESULT CBaseVideoEncoder::StopStreaming()
{
    CAutoLock lock(&m_csVideo);
    if (m_pEncoder)
        m_pEncoder->Reset();
    m_lastGoodStart = 0;
    return S_OK;
}

// Fills the input frame, for RGB top-down and without row padding. A sample that is too short
// leaves zeros in the rest, and one that is too long is cut, so the copy stays within both
// buffers.
void CBaseVideoEncoder::CopyInputFrame(const BYTE* data, long length)
{
    uint8_t* dst = m_inFrame.GetBufferPointer();
    const size_t frameSize = m_inFrame.FrameSize();
    const size_t available = size_t(length);
    const BITMAPINFOHEADER bih = BitmapHeaderOf(&m_pInput->CurrentMediaType());
    if (m_inFrame.PlaneCount() == 1 && IsRgb(m_colorFormat)) {
        // DIB rows are padded to four bytes; a positive height is bottom-up.
        const int bpp = UMC::PackedBytesPerPixel(UMC::ColorFormat(m_colorFormat));
        const size_t row = size_t(m_inFrame.Width()) * bpp;
        // Bits rounded up to a multiple of 32, then turned into bytes: 5 pixels of RGB24 make a
        // row of 15 bytes and a stride of (120 + 31) / 32 * 4 = 16.
        const size_t stride = (size_t(m_inFrame.Width()) * bpp * 8 + 31) / 32 * 4;
        const int h = m_inFrame.Height();
        const bool bottomUp = bih.biHeight > 0;
        if (bottomUp)
            DbgLog((LOG_TRACE, 5, "receive - performing RGB topdown correction"));
        for (int y = 0; y < h; ++y) {
            // In a bottom-up picture of 480 rows, output row 0 reads source row 479.
            const size_t from = size_t(bottomUp ? h - 1 - y : y) * stride;
            uint8_t* to = dst + size_t(y) * row;
            // Tests the row without its padding, so a last row sent unpadded is still copied.
            if (from + row <= available)
                std::memcpy(to, data + from, row);
            else
                std::memset(to, 0, row);
        }
        return;
    }
    // YUV data, including packed YUY2, is copied as it lies, with no flip.
    const size_t n = std::min(available, frameSize);
    std::memcpy(dst, data, n);
    if (n < frameSize)
        std::memset(dst + n, 0, frameSize - n);
}

HRESULT CBaseVideoEncoder::Receive(IMediaSample* pSample)
{
    CAutoLock lock(&m_csVideo);
    if (!pSample)
        return E_UNEXPECTED;
    DbgLog((LOG_TRACE, 5, "receive -->>"));
    // Samples of other streams are not video and pass on unchanged.
    if (m_pInput->SampleProps()->dwStreamId != AM_STREAM_MEDIA)
        return m_pOutput->Deliver(pSample);

    AM_MEDIA_TYPE* pmt = nullptr;
    // A type on the sample announces a format change. The pin takes it before the frame is copied,
    // since CopyInputFrame reads the row order from the pin's type. CMediaType makes its own deep
    // copy, so the original can be deleted at once.
    if (pSample->GetMediaType(&pmt) == S_OK && pmt) {
        CMediaType mt(*pmt);
        DeleteMediaType(pmt);
        m_pInput->SetMediaType(&mt);
    }
    REFERENCE_TIME start = 0, stop = 0;
    pSample->GetTime(&start, &stop);
    // A start of 0, or a sample without times, keeps the last positive start, so the frame repeats
    // that time rather than jumping back to 0.
    if (start > 0)
        m_lastGoodStart = start;
    const double frameTime = double(m_lastGoodStart) * 0.0000001;

    const long length = pSample->GetActualDataLength();
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    if (length <= 0 || !data)
        return E_UNEXPECTED;
    // Comes after the stream and data checks, so only a media sample with data raises the abort.
    if (!m_ready)
        return AbortStream(m_notReady);

    DbgLog((LOG_TRACE, 2, "receive - Init MediaSrc: %d  %d  %d", m_in.width, m_in.height, m_colorFormat));
    UMC::Status s = m_inFrame.Init(m_in.width, m_in.height, UMC::ColorFormat(m_colorFormat));
    if (s == UMC::UMC_OK)
        s = m_inFrame.Alloc();
    if (s != UMC::UMC_OK) {
        DbgLog((LOG_TRACE, 0, "receive - Preprocessing failed"));
        return AbortStream(ResultOf(s));
    }
    DbgLog((LOG_TRACE, 2, "receive - copy buffer: %p  %p  %ld", data, m_inFrame.GetBufferPointer(), length));
    CopyInputFrame(data, length);
    m_inFrame.SetTime(frameTime, 0);
    m_inFrame.SetFrameType(UMC::NONE_PICTURE);
    m_inFrame.SetPictureStructure(m_structure);

    DbgLog((LOG_TRACE, 2, "receive - Init MediaPreProc"));
    // The height may be negative for a top-down input, such as -576; the frame buffer takes 576.
    const int ew = std::abs(m_pParams->info.width), eh = std::abs(m_pParams->info.height);
    s = m_ppFrame.Init(ew, eh, UMC::YUV420);
    if (s == UMC::UMC_OK)
        s = m_ppFrame.Alloc();
    if (s != UMC::UMC_OK) {
        DbgLog((LOG_TRACE, 0, "receive - Preprocessing failed"));
        return AbortStream(ResultOf(s));
    }
    m_ppFrame.SetTime(frameTime);
    DbgLog((LOG_TRACE, 2, "receive - Getting MediaPreProc"));
    s = m_pPreproc->GetFrame(&m_inFrame, &m_ppFrame);
    if (s != UMC::UMC_OK) {
        DbgLog((LOG_TRACE, 0, "receive - Preprocessing failed"));
        return AbortStream(ResultOf(s));
    }
    // The program asks for a key frame once, after the first 25 delivered.
    m_ppFrame.SetFrameType(m_delivered == 25 ? UMC::I_PICTURE : UMC::NONE_PICTURE);
    return EncodeAndDeliver(&m_ppFrame);
}

// Results steer the callers: S_OK means go on, even if the encoder gave nothing out yet, and
// S_FALSE means stop. A null frame asks the encoder for what it still holds.
HRESULT CBaseVideoEncoder::EncodeAndDeliver(UMC::MediaData* frame)
{
    // A coded frame may outgrow its picture (intra frames at low quantisers).
    const size_t need = m_ppFrame.FrameSize() * 2 + 65536;
    // The buffer only ever grows: a picture of 622080 bytes needs 2 * 622080 + 65536 = 1309696.
    if (m_bitstreamBuffer.size() < need)
        m_bitstreamBuffer.resize(need);
    m_bitstream.SetBufferPointer(m_bitstreamBuffer.data(), m_bitstreamBuffer.size());
    DbgLog((LOG_TRACE, 2, "receive - MediaEncoded"));
    const UMC::Status s = m_pEncoder->GetFrame(frame, &m_bitstream);
    // While draining, a lack of data is the normal end and raises no abort.
    if (!frame && s == UMC::UMC_ERR_NOT_ENOUGH_DATA)
        return S_FALSE;
    if (s != UMC::UMC_OK) {
        DbgLog((LOG_TRACE, 0, "encoding frame failed"));
        return AbortStream(ResultOf(s));
    }
    if (m_bitstream.GetDataSize() == 0) {
        DbgLog((LOG_TRACE, 2, "receive no encoded frame available"));
        return S_OK;
    }
    ++m_delivered;
    const HRESULT hr = DeliverEncoded(&m_bitstream);
    m_bitstream.SetBufferPointer(nullptr, 0);
    // No error event here: delivery also fails when the filters downstream are being stopped or
    // flushed.
    if (FAILED(hr)) {
        DbgLog((LOG_TRACE, 2, "receive <<-- failed"));
        return S_FALSE;
    }
    DbgLog((LOG_TRACE, 5, "receive <<-- OK"));
    return S_OK;
}

HRESULT CBaseVideoEncoder::EndOfStream()
{
    {
        // The enclosing braces end the lock before end of stream is passed on.
        CAutoLock lock(&m_csVideo);
        // The encoder's look-ahead and B pictures hold frames: they go out
        // first, in order, then end of stream.
        if (m_ready && m_pEncoder)
            while (EncodeAndDeliver(nullptr) == S_OK) {
            }
    }
    return CTransformFilter::EndOfStream();
}

// Runs with m_csVideo held by its callers; GetDeliveryBuffer may block until downstream returns a
// buffer, and whoever wants the lock waits as well.
HRESULT CBaseVideoEncoder::DeliverEncoded(UMC::MediaData* bitstream)
{
    DbgLog((LOG_TRACE, 5, "deliver -->>"));
    IMediaSample* out = nullptr;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
    if (FAILED(hr) || !out) {
        DbgLog((LOG_TRACE, 5, "deliver <<-- OK"));
        return hr;
    }
    AM_MEDIA_TYPE* pmt = nullptr;
    // Downstream can attach a new type to the buffer it hands out; the output pin adopts it before
    // this frame is filled in.
    if (out->GetMediaType(&pmt) == S_OK && pmt) {
        CMediaType mt(*pmt);
        DeleteMediaType(pmt);
        m_pOutput->SetMediaType(&mt);
    }
    BYTE* dst = nullptr;
    out->GetPointer(&dst);
    if (!dst) {
        DbgLog((LOG_TRACE, 5, "deliver <<-- OK"));
        out->Release();
        return S_OK;
    }
    // Rounded, so that times survive the trip through seconds exactly.
    REFERENCE_TIME start = REFERENCE_TIME(std::llround(bitstream->GetTime() * 10000000.0));
    if (start < 0)
        start = 0;
    // At 25 frames a second a start of 800000 gives a stop of 1200000.
    REFERENCE_TIME stop = start + m_frameDuration;
    out->SetTime(&start, &stop);
    long n = long(bitstream->GetDataSize());
    if (n > out->GetSize()) {
        DbgLog((LOG_TRACE, 0, "deliver - coded frame of %ld bytes cut to the buffer's %ld", n, out->GetSize()));
        n = out->GetSize();
    }
    out->SetActualDataLength(n);
    out->SetSyncPoint(bitstream->GetFrameType() == UMC::I_PICTURE);
    std::memcpy(dst, bitstream->GetBufferPointer(), size_t(n));
    hr = m_pOutput->Deliver(out);
    DbgLog((LOG_TRACE, 5, "deliver <<-- OK"));
    out->Release();
    return hr;
}
