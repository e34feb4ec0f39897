/*
 * Implements a DirectShow sink filter whose input pins are made from the streams of a Windows
 * Media profile. ConfigureFilterUsingProfile reads the streams into specs and builds one pin for
 * each, in the same order; the pin's index is what ties its samples to a stream of the encoder.
 * Pause, from stopped, opens the encoder on the stored file name, so name and profile must be set
 * before. Receive then passes samples straight to the shared encoder, and the last end of stream,
 * or Stop, finishes the file. ReportError raises at most one abort event per run.
 */
#include "AsfWriterFilter.h"

#include <DebugTrace.h>
#include <VideoFrameLayout.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <mmreg.h>

#include <new>

namespace {

// Streams of a profile, read through the published profile interfaces.
bool ReadProfileStreams(IWMProfile* profile, std::vector<AsfStreamSpec>* specs)
{
    DWORD count = 0;
    // A profile is taken whole or not at all: a false from here makes ConfigureFilterUsingProfile
    // refuse it, and specs filled halfway go unused.
    if (FAILED(profile->GetStreamCount(&count)) || count == 0 || count > 16)
        return false;
    for (DWORD i = 0; i < count; ++i) {
        IWMStreamConfig* config = nullptr;
        if (FAILED(profile->GetStream(i, &config)) || !config)
            return false;
        IWMMediaProps* props = nullptr;
        DWORD bitrate = 0;
        // bitrate starts at 0, so a call that fails without setting it is caught by the bit rate
        // test at the end of the loop.
        config->GetBitrate(&bitrate);
        HRESULT hr = config->QueryInterface(__uuidof(IWMMediaProps), reinterpret_cast<void**>(&props));
        config->Release();
        if (FAILED(hr) || !props)
            return false;
        DWORD size = 0;
        // The format block makes the size vary, so the first call asks for the size and the second
        // reads the type. The buffer holds at least a WM_MEDIA_TYPE, because its fields are read
        // through a cast.
        hr = props->GetMediaType(nullptr, &size);
        std::vector<BYTE> buffer(size >= sizeof(WM_MEDIA_TYPE) ? size : sizeof(WM_MEDIA_TYPE));
        WM_MEDIA_TYPE* type = reinterpret_cast<WM_MEDIA_TYPE*>(buffer.data());
        if (SUCCEEDED(hr))
            hr = props->GetMediaType(type, &size);
        props->Release();
        if (FAILED(hr) || !type->pbFormat)
            return false;
        AsfStreamSpec spec;
        spec.bitrate = int(bitrate);
        if (type->majortype == MEDIATYPE_Audio && type->formattype == FORMAT_WaveFormatEx &&
            type->cbFormat >= sizeof(WAVEFORMATEX)) {
            const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
            spec.audio = true;
            spec.sampleRate = int(wf->nSamplesPerSec);
            spec.channels = wf->nChannels;
            if (spec.sampleRate <= 0 || spec.channels <= 0)
                return false;
        } else if (type->majortype == MEDIATYPE_Video && type->formattype == FORMAT_VideoInfo &&
                   type->cbFormat >= sizeof(VIDEOINFOHEADER)) {
            const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
            spec.width = vih->bmiHeader.biWidth;
            spec.height = vih->bmiHeader.biHeight < 0 ? -vih->bmiHeader.biHeight : vih->bmiHeader.biHeight;
            spec.frameTime = vih->AvgTimePerFrame;
            spec.keyFrameSpacing = 80000000;
            if (spec.width <= 0 || spec.height <= 0 || spec.frameTime <= 0)
                return false;
        } else {
            return false;
        }
        if (spec.bitrate <= 0)
            return false;
        specs->push_back(spec);
    }
    return true;
}

// Gives the libavutil format for a DirectShow subtype, or -1. CheckMediaType refuses a type on the
// -1, so a subtype has to be listed here before a pin can connect with it.
int PixelFormatOf(const GUID& subtype)
{
    if (subtype == MEDIASUBTYPE_RGB24)
        return AV_PIX_FMT_BGR24;
    if (subtype == MEDIASUBTYPE_RGB32 || subtype == MEDIASUBTYPE_ARGB32)
        return AV_PIX_FMT_BGR0;
    if (subtype == MEDIASUBTYPE_RGB565)
        return AV_PIX_FMT_RGB565LE;
    if (subtype == MEDIASUBTYPE_RGB555)
        return AV_PIX_FMT_RGB555LE;
    if (subtype == MEDIASUBTYPE_YUY2)
        return AV_PIX_FMT_YUYV422;
    if (subtype == MEDIASUBTYPE_UYVY)
        return AV_PIX_FMT_UYVY422;
    // The three-plane subtypes share YUV420P, which wants U before V. YV12 has them the other way
    // round and relies on the swap in Receive.
    if (subtype == MEDIASUBTYPE_YV12 || subtype == MEDIASUBTYPE_IYUV || subtype == MEDIASUBTYPE_I420 ||
        subtype == MEDIASUBTYPE_NV12)
        return subtype == MEDIASUBTYPE_NV12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    return -1;
}

}  // namespace

// ---- input pins --------------------------------------------------------------------

CAsfInputPin::CAsfInputPin(CAsfWriterFilter* filter, CCritSec* lock, HRESULT* phr, const std::wstring& name,
                           const AsfStreamSpec& spec, size_t index)
    : CRenderedInputPin("ASF writer input", filter, lock, phr, name.c_str()), m_writer(filter), m_spec(spec),
      m_index(index)
{}

// Audio must be 16-bit PCM with one to eight channels, but its rate and channel count may differ
// from the profile's, because Receive passes the connected values along with the samples. Receive
// casts the format in m_mt without testing it again, so the length and sample size checks must
// stay here.
HRESULT CAsfInputPin::CheckMediaType(const CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    if (m_spec.audio) {
        if (*pmt->Type() != MEDIATYPE_Audio || *pmt->Subtype() != MEDIASUBTYPE_PCM ||
            *pmt->FormatType() != FORMAT_WaveFormatEx || pmt->FormatLength() < sizeof(WAVEFORMATEX))
            return VFW_E_TYPE_NOT_ACCEPTED;
        const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(pmt->Format());
        return wf->wBitsPerSample == 16 && wf->nChannels >= 1 && wf->nChannels <= 8 && wf->nSamplesPerSec > 0
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    VideoFrameLayout layout;
    if (*pmt->Type() != MEDIATYPE_Video || !DescribeVideoFrame(pmt, &layout) || PixelFormatOf(layout.subtype) < 0)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

// Offers one preferred type, built from the profile's values. The other types that CheckMediaType
// accepts are not listed, so an upstream filter has to propose them itself.
HRESULT CAsfInputPin::GetMediaType(int position, CMediaType* pmt)
{
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    if (!m_spec.audio) {
        *pmt = MakeVideoInfoType(MEDIASUBTYPE_RGB24, m_spec.width, m_spec.height, m_spec.frameTime);
        return S_OK;
    }
    WAVEFORMATEX wf = {};
    wf.wFormatTag = WAVE_FORMAT_PCM;
    wf.nChannels = WORD(m_spec.channels);
    wf.nSamplesPerSec = DWORD(m_spec.sampleRate);
    wf.wBitsPerSample = 16;
    // Two bytes per sample: stereo at 44100 Hz gives blocks of 4 bytes and 44100 * 4 = 176400
    // bytes per second.
    wf.nBlockAlign = WORD(2 * m_spec.channels);
    wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
    pmt->InitMediaType();
    pmt->SetType(&MEDIATYPE_Audio);
    pmt->SetSubtype(&MEDIASUBTYPE_PCM);
    pmt->SetFormatType(&FORMAT_WaveFormatEx);
    pmt->SetSampleSize(wf.nBlockAlign);
    return pmt->SetFormat(reinterpret_cast<BYTE*>(&wf), sizeof wf) ? S_OK : E_OUTOFMEMORY;
}

// Works under the pin's own lock, which EndOfStream takes too, so the end cannot overtake a sample
// still being written. Only S_OK from the base class lets a sample through; other results go back
// to the caller unchanged.
STDMETHODIMP CAsfInputPin::Receive(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    CAutoLock lock(&m_receiveLock);
    HRESULT hr = CRenderedInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)))
        return E_FAIL;
    const long length = sample->GetActualDataLength();
    REFERENCE_TIME start = 0, stop = 0;
    const bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
    bool ok = true;
    if (m_spec.audio) {
        const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(m_mt.Format());
        // A frame is one 16-bit sample for each channel: 4096 bytes of stereo are 4096 / 4 = 1024
        // frames. Bytes behind the last full frame are dropped.
        const size_t frames = length > 0 ? size_t(length) / (size_t(wf->nChannels) * 2) : 0;
        ok = m_writer->Encoder().WriteAudio(m_index, reinterpret_cast<const int16_t*>(data), frames,
                                            int(wf->nSamplesPerSec), wf->nChannels);
    } else {
        VideoFrameLayout layout;
        if (!DescribeVideoFrame(&m_mt, &layout) || length < layout.frameBytes)
            return S_OK;  // a short picture is skipped
        if (timed && !m_haveStart) {
            m_firstStart = start;
            m_haveStart = true;
        }
        AsfPicture picture;
        picture.pixelFormat = PixelFormatOf(layout.subtype);
        picture.width = layout.width;
        picture.height = layout.height;
        for (int p = 0; p < layout.planeCount && p < 3; ++p) {
            picture.planes[p] = layout.Row(data, p, 0);
            picture.strides[p] = layout.DisplayStride(p);
        }
        // YV12 keeps V before U: swap the chroma planes for libswscale.
        if (layout.subtype == MEDIASUBTYPE_YV12) {
            std::swap(picture.planes[1], picture.planes[2]);
            std::swap(picture.strides[1], picture.strides[2]);
        }
        ok = m_writer->Encoder().WriteVideo(m_index, picture, timed ? start - m_firstStart : 0);
    }
    if (!ok) {
        m_writer->ReportError(m_writer->Encoder().LastError().c_str());
        return E_FAIL;
    }
    return S_OK;
}

// The end counts only while the pin is streaming, and only the first time. The last call goes to
// CBaseInputPin and passes over CRenderedInputPin, because completion is decided by CheckComplete
// for all pins together and not by one pin alone.
STDMETHODIMP CAsfInputPin::EndOfStream()
{
    CAutoLock lock(&m_receiveLock);
    if (CheckStreaming() == S_OK && !m_bAtEndOfStream) {
        m_bAtEndOfStream = TRUE;
        m_writer->CheckComplete();
    }
    return CBaseInputPin::EndOfStream();
}

// A stream that ended while the graph was paused is checked again here: its notified mark has just
// been cleared, and no second end of stream needs to arrive.
HRESULT CAsfInputPin::Run(REFERENCE_TIME)
{
    m_bCompleteNotified = FALSE;
    if (m_bAtEndOfStream)
        m_writer->CheckComplete();
    return S_OK;
}

// ---- filter ------------------------------------------------------------------------

CUnknown* WINAPI CAsfWriterFilter::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    HRESULT hr = S_OK;
    CAsfWriterFilter* filter = new (std::nothrow) CAsfWriterFilter(outer, &hr);
    if (phr)
        *phr = filter ? hr : E_OUTOFMEMORY;
    return filter;
}

CAsfWriterFilter::CAsfWriterFilter(LPUNKNOWN outer, HRESULT* phr)
    : CBaseFilter("WM ASF Writer", outer, &m_filterLock, CLSID_WMAsfWriterFilter, phr)
{}

CAsfWriterFilter::~CAsfWriterFilter()
{
    m_encoder.Finish();
    ClearPins();
    if (m_profile)
        m_profile->Release();
}

// The filter owns its pins through plain pointers, so none may be in use when this runs. The new
// pin version tells open enumerators that the set has changed.
void CAsfWriterFilter::ClearPins()
{
    for (CAsfInputPin* p : m_pins)
        delete p;
    m_pins.clear();
    IncrementPinVersion();
}

STDMETHODIMP CAsfWriterFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IFileSinkFilter)
        return GetInterface(static_cast<IFileSinkFilter*>(this), ppv);
    if (riid == IID_IConfigAsfWriter)
        return GetInterface(static_cast<IConfigAsfWriter*>(this), ppv);
    if (riid == IID_IAMFilterMiscFlags)
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* CAsfWriterFilter::GetPin(int n)
{
    return n >= 0 && n < int(m_pins.size()) ? m_pins[size_t(n)] : nullptr;
}

// Only stores the name; Pause makes the file. A name set during a run is used at the next start
// from stopped.
STDMETHODIMP CAsfWriterFilter::SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE*)
{
    if (!name)
        return E_POINTER;
    if (wcslen(name) >= MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    CAutoLock lock(&m_filterLock);
    m_fileName = name;
    return S_OK;
}

STDMETHODIMP CAsfWriterFilter::GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* mt)
{
    if (!name)
        return E_POINTER;
    if (mt)
        ZeroMemory(mt, sizeof *mt);
    CAutoLock lock(&m_filterLock);
    const size_t bytes = (m_fileName.size() + 1) * sizeof(wchar_t);
    *name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*name)
        return E_OUTOFMEMORY;
    CopyMemory(*name, m_fileName.c_str(), bytes);
    return S_OK;
}

// The checks all come before ClearPins, so a profile refused by them leaves the present pins and
// profile in place.
STDMETHODIMP CAsfWriterFilter::ConfigureFilterUsingProfile(IWMProfile* profile)
{
    if (!profile)
        return E_POINTER;
    CAutoLock lock(&m_filterLock);
    if (m_State != State_Stopped)
        return VFW_E_NOT_STOPPED;
    for (CAsfInputPin* p : m_pins)
        if (p->IsConnected())
            return VFW_E_ALREADY_CONNECTED;
    std::vector<AsfStreamSpec> specs;
    if (!ReadProfileStreams(profile, &specs))
        return E_INVALIDARG;
    ClearPins();
    int audio = 0, video = 0;
    HRESULT hr = S_OK;
    for (size_t i = 0; i < specs.size(); ++i) {
        // Audio and video are counted apart: audio, video, audio gives "Audio Input 01", "Video
        // Input 01", "Audio Input 02".
        const int number = specs[i].audio ? ++audio : ++video;
        const std::wstring name = std::wstring(specs[i].audio ? L"Audio Input " : L"Video Input ") +
                                  wchar_t(L'0' + number / 10 % 10) + wchar_t(L'0' + number % 10);
        CAsfInputPin* pin = new (std::nothrow) CAsfInputPin(this, &m_filterLock, &hr, name, specs[i], i);
        if (!pin || FAILED(hr)) {
            delete pin;
            ClearPins();
            return FAILED(hr) ? hr : E_OUTOFMEMORY;
        }
        m_pins.push_back(pin);
    }
    // AddRef comes before Release because the caller may pass the profile already held, whose last
    // reference could otherwise go.
    profile->AddRef();
    if (m_profile)
        m_profile->Release();
    m_profile = profile;
    return S_OK;
}

STDMETHODIMP CAsfWriterFilter::GetCurrentProfile(IWMProfile** profile)
{
    if (!profile)
        return E_POINTER;
    CAutoLock lock(&m_filterLock);
    *profile = m_profile;
    if (!m_profile)
        return E_FAIL;
    m_profile->AddRef();
    return S_OK;
}

STDMETHODIMP CAsfWriterFilter::SetIndexMode(BOOL index)
{
    m_indexMode = index;
    return S_OK;
}

STDMETHODIMP CAsfWriterFilter::GetIndexMode(BOOL* index)
{
    if (!index)
        return E_POINTER;
    *index = m_indexMode;
    return S_OK;
}

STDMETHODIMP CAsfWriterFilter::Pause()
{
    CAutoLock lock(&m_filterLock);
    if (m_State == State_Stopped) {
        // A new stream: the file is made from the connected inputs.
        bool any = false;
        for (CAsfInputPin* p : m_pins)
            any = any || p->IsConnected();
        if (!any)
            return E_UNEXPECTED;
        if (m_fileName.empty())
            return VFW_E_WRONG_STATE;
        std::vector<AsfStreamSpec> specs;
        // Unconnected pins are listed too, so that the place of each spec equals the index its pin
        // passes to WriteAudio or WriteVideo. Leaving one out would shift the streams behind it.
        for (CAsfInputPin* p : m_pins)
            specs.push_back(p->Spec());
        m_errorReported = false;
        // The encoder must be open before CBaseFilter::Pause, after which the pins take samples.
        if (!m_encoder.Open(m_fileName, specs)) {
            DbgLog((LOG_ERROR, 1, "ASF writer: %s", m_encoder.LastError().c_str()));
            m_encoder.Finish();
            DeleteFileW(m_fileName.c_str());
            return E_FAIL;
        }
    }
    return CBaseFilter::Pause();
}

// When all connected streams have ended, CheckComplete has already closed the file and IsOpen is
// false. Otherwise the file is finished here with what has arrived.
STDMETHODIMP CAsfWriterFilter::Stop()
{
    CAutoLock lock(&m_filterLock);
    if (m_encoder.IsOpen() && !FinishFile())
        ReportError(m_encoder.LastError().c_str());
    return CBaseFilter::Stop();
}

bool CAsfWriterFilter::FinishFile()
{
    return m_encoder.Finish();
}

// Called whenever a pin ends; it goes on only when no connected pin still expects data.
// Unconnected pins do not hold it back.
void CAsfWriterFilter::CheckComplete()
{
    for (CAsfInputPin* p : m_pins)
        if (p->IsConnected() && !p->IsAtEndOfStream())
            return;
    for (CAsfInputPin* p : m_pins)
        if (p->IsCompleteNotified())
            return;
    for (CAsfInputPin* p : m_pins)
        p->SetCompleteNotified(TRUE);
    // The file is finished before the event goes out, so an application that reacts to EC_COMPLETE
    // finds it closed. A failed finish raises an abort in its place.
    if (m_encoder.IsOpen() && !FinishFile()) {
        ReportError(m_encoder.LastError().c_str());
        return;
    }
    if (!m_errorReported)
        NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
}

// Only the first failure of a run is reported. Pause clears the mark at the next start from
// stopped; while it is set, CheckComplete sends no EC_COMPLETE.
void CAsfWriterFilter::ReportError(const char* what)
{
    if (m_errorReported)
        return;
    m_errorReported = true;
    DbgLog((LOG_ERROR, 1, "ASF writer: %s", what));
    // A file the system refused (a full disk) ends the run with its reason.
    const DWORD error = m_encoder.SystemError();
    // A full disk, system error 112, arrives as 0x80070070; without a system error the application
    // gets plain E_FAIL.
    NotifyEvent(EC_ERRORABORT, error ? HRESULT_FROM_WIN32(error) : E_FAIL, 0);
}
