#include "DvAviWriter.h"

#include <vector>

#include "DvClassIds.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace {

bool IsDvVideo(const CMediaType* mt)
{
    return *mt->Type() == MEDIATYPE_Video &&
           (*mt->Subtype() == MEDIASUBTYPE_dvsd || mt->Subtype()->Data1 == MAKEFOURCC('D', 'V', 'S', 'D'));
}

bool IsPcm(const CMediaType* mt)
{
    return *mt->Type() == MEDIATYPE_Audio && *mt->Subtype() == MEDIASUBTYPE_PCM &&
           *mt->FormatType() == FORMAT_WaveFormatEx && mt->FormatLength() >= sizeof(WAVEFORMATEX) &&
           reinterpret_cast<const WAVEFORMATEX*>(mt->Format())->wBitsPerSample == 16;
}

}  // namespace

// ---- inputs ---------------------------------------------------------------------

CDvAviWriterInput::CDvAviWriterInput(CDvAviWriter* writer, HRESULT* phr, LPCWSTR name, bool audio)
    : CBaseInputPin("DV AVI writer input", writer, &writer->m_Lock, phr, name), m_pWriter(writer), m_bAudio(audio)
{
}

HRESULT CDvAviWriterInput::CheckMediaType(const CMediaType* mt)
{
    return (m_bAudio ? IsPcm(mt) : IsDvVideo(mt)) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

STDMETHODIMP CDvAviWriterInput::Receive(IMediaSample* sample)
{
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    return m_pWriter->Write(this, sample);
}

STDMETHODIMP CDvAviWriterInput::EndOfStream()
{
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    m_bEnded = true;
    m_pWriter->InputEnded();
    return S_OK;
}

// ---- the writer -----------------------------------------------------------------

CUnknown* WINAPI CDvAviWriter::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    CDvAviWriter* writer = new (std::nothrow) CDvAviWriter(outer, phr);
    if (!writer && phr)
        *phr = E_OUTOFMEMORY;
    return writer;
}

CDvAviWriter::CDvAviWriter(LPUNKNOWN outer, HRESULT* phr)
    : CBaseFilter("DV AVI Writer", outer, &m_Lock, CLSID_DvAviWriter, phr)
{
    HRESULT hr = S_OK;
    m_pVideo.reset(new CDvAviWriterInput(this, &hr, L"Input 01", false));
    m_pAudio.reset(new CDvAviWriterInput(this, &hr, L"Input 02", true));
    if (phr && FAILED(hr))
        *phr = hr;
}

CDvAviWriter::~CDvAviWriter()
{
    Close();
}

STDMETHODIMP CDvAviWriter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IFileSinkFilter)
        return GetInterface(static_cast<IFileSinkFilter*>(this), ppv);
    if (riid == IID_IConfigAviMux)
        return GetInterface(static_cast<IConfigAviMux*>(this), ppv);
    if (riid == IID_IConfigInterleaving)
        return GetInterface(static_cast<IConfigInterleaving*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* CDvAviWriter::GetPin(int n)
{
    return n == 0 ? m_pVideo.get() : n == 1 ? m_pAudio.get() : nullptr;
}

STDMETHODIMP CDvAviWriter::Pause()
{
    {
        CAutoLock lock(&m_Lock);
        if (m_State == State_Stopped) {
            HRESULT hr = Open();
            if (FAILED(hr))
                return hr;
        }
    }
    return CBaseFilter::Pause();
}

STDMETHODIMP CDvAviWriter::Stop()
{
    HRESULT hr = CBaseFilter::Stop();
    Close();
    return hr;
}

HRESULT CDvAviWriter::Open()
{
    CAutoLock lock(&m_WriteLock);
    Close();
    if (m_FileName.empty())
        return E_FAIL;
    int n = WideCharToMultiByte(CP_UTF8, 0, m_FileName.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> path(static_cast<size_t>(n > 0 ? n : 1));
    WideCharToMultiByte(CP_UTF8, 0, m_FileName.c_str(), -1, path.data(), n, nullptr, nullptr);
    if (avformat_alloc_output_context2(&m_pFormat, nullptr, "avi", path.data()) < 0 || !m_pFormat)
        return E_FAIL;
    m_nVideoStream = m_nAudioStream = -1;
    m_nVideoFrames = m_nAudioSamples = 0;
    if (m_pVideo->IsConnected()) {
        const CMediaType& mt = m_pVideo->CurrentMediaType();
        AVStream* s = avformat_new_stream(m_pFormat, nullptr);
        if (!s)
            return E_OUTOFMEMORY;
        s->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        s->codecpar->codec_id = AV_CODEC_ID_DVVIDEO;
        s->codecpar->codec_tag = MAKEFOURCC('d', 'v', 's', 'd');
        s->codecpar->width = 720;
        s->codecpar->height = 576;
        REFERENCE_TIME frame = 400000;
        if (*mt.FormatType() == FORMAT_VideoInfo && mt.FormatLength() >= sizeof(VIDEOINFOHEADER)) {
            const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.Format());
            s->codecpar->width = vih->bmiHeader.biWidth;
            s->codecpar->height = vih->bmiHeader.biHeight < 0 ? -vih->bmiHeader.biHeight : vih->bmiHeader.biHeight;
            if (vih->AvgTimePerFrame > 0)
                frame = vih->AvgTimePerFrame;
        }
        s->time_base = frame == 400000 ? AVRational{1, 25} : AVRational{1001, 30000};
        s->avg_frame_rate = AVRational{s->time_base.den, s->time_base.num};
        m_nVideoStream = s->index;
    }
    if (m_pAudio->IsConnected()) {
        const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(m_pAudio->CurrentMediaType().Format());
        AVStream* s = avformat_new_stream(m_pFormat, nullptr);
        if (!s)
            return E_OUTOFMEMORY;
        s->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        s->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
        s->codecpar->sample_rate = static_cast<int>(wf->nSamplesPerSec);
        av_channel_layout_default(&s->codecpar->ch_layout, wf->nChannels);
        s->codecpar->bits_per_coded_sample = 16;
        s->codecpar->block_align = wf->nBlockAlign;
        s->time_base = AVRational{1, static_cast<int>(wf->nSamplesPerSec)};
        m_nAudioBlock = wf->nBlockAlign ? wf->nBlockAlign : 4;
        m_nAudioStream = s->index;
    }
    if (avio_open(&m_pFormat->pb, path.data(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(m_pFormat, nullptr) < 0) {
        Close();
        return E_FAIL;
    }
    m_pVideo->m_bEnded = m_pAudio->m_bEnded = false;
    return S_OK;
}

void CDvAviWriter::Close()
{
    CAutoLock lock(&m_WriteLock);
    if (!m_pFormat)
        return;
    if (m_pFormat->pb) {
        av_write_trailer(m_pFormat);
        avio_closep(&m_pFormat->pb);
    }
    avformat_free_context(m_pFormat);
    m_pFormat = nullptr;
}

HRESULT CDvAviWriter::Write(CDvAviWriterInput* pin, IMediaSample* sample)
{
    CAutoLock lock(&m_WriteLock);
    if (!m_pFormat)
        return VFW_E_WRONG_STATE;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)))
        return E_FAIL;
    const long length = sample->GetActualDataLength();
    if (length <= 0)
        return S_OK;
    AVPacket* packet = av_packet_alloc();
    if (!packet || av_new_packet(packet, length) < 0) {
        av_packet_free(&packet);
        return E_OUTOFMEMORY;
    }
    memcpy(packet->data, data, static_cast<size_t>(length));
    if (pin->IsAudio()) {
        packet->stream_index = m_nAudioStream;
        packet->pts = packet->dts = m_nAudioSamples;
        packet->duration = length / m_nAudioBlock;
        m_nAudioSamples += packet->duration;
    } else {
        packet->stream_index = m_nVideoStream;
        packet->pts = packet->dts = m_nVideoFrames++;
        packet->duration = 1;
        packet->flags |= AV_PKT_FLAG_KEY;
    }
    const int written = av_interleaved_write_frame(m_pFormat, packet);
    av_packet_free(&packet);
    if (written < 0) {
        // A disk that takes no more ends the recording as an error.
        NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
        return E_FAIL;
    }
    return S_OK;
}

void CDvAviWriter::InputEnded()
{
    const bool videoDone = !m_pVideo->IsConnected() || m_pVideo->m_bEnded;
    const bool audioDone = !m_pAudio->IsConnected() || m_pAudio->m_bEnded;
    if (videoDone && audioDone)
        NotifyEvent(EC_COMPLETE, S_OK, 0);
}

STDMETHODIMP CDvAviWriter::SetFileName(LPCOLESTR fileName, const AM_MEDIA_TYPE*)
{
    if (!fileName)
        return E_POINTER;
    CAutoLock lock(&m_Lock);
    m_FileName = fileName;
    return S_OK;
}

STDMETHODIMP CDvAviWriter::GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type)
{
    if (!fileName)
        return E_POINTER;
    CAutoLock lock(&m_Lock);
    *fileName = nullptr;
    if (m_FileName.empty())
        return S_FALSE;
    const size_t bytes = (m_FileName.size() + 1) * sizeof(WCHAR);
    *fileName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*fileName)
        return E_OUTOFMEMORY;
    memcpy(*fileName, m_FileName.c_str(), bytes);
    if (type) {
        ZeroMemory(type, sizeof(*type));
        type->majortype = MEDIATYPE_Stream;
        type->subtype = MEDIASUBTYPE_Avi;
    }
    return S_OK;
}

STDMETHODIMP CDvAviWriter::SetMasterStream(LONG stream)
{
    m_nMasterStream = stream;
    return S_OK;
}

STDMETHODIMP CDvAviWriter::GetMasterStream(LONG* stream)
{
    if (!stream)
        return E_POINTER;
    *stream = m_nMasterStream;
    return S_OK;
}

STDMETHODIMP CDvAviWriter::SetOutputCompatibilityIndex(BOOL oldIndex)
{
    m_bOldIndex = oldIndex;
    return S_OK;
}

STDMETHODIMP CDvAviWriter::GetOutputCompatibilityIndex(BOOL* oldIndex)
{
    if (!oldIndex)
        return E_POINTER;
    *oldIndex = m_bOldIndex;
    return S_OK;
}

STDMETHODIMP CDvAviWriter::put_Mode(InterleavingMode mode)
{
    m_Mode = mode;
    return S_OK;
}

STDMETHODIMP CDvAviWriter::get_Mode(InterleavingMode* mode)
{
    if (!mode)
        return E_POINTER;
    *mode = m_Mode;
    return S_OK;
}

STDMETHODIMP CDvAviWriter::put_Interleaving(const REFERENCE_TIME*, const REFERENCE_TIME*)
{
    return S_OK;
}

STDMETHODIMP CDvAviWriter::get_Interleaving(REFERENCE_TIME* leaving, REFERENCE_TIME* preroll)
{
    if (leaving)
        *leaving = 10000000;
    if (preroll)
        *preroll = 0;
    return S_OK;
}
