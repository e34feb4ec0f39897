/*
 * An input sample is decoded into m_pcm by Receive, and DeliverPcm spreads that PCM over as many
 * output buffers as it needs. The output type is proposed from the input's format, but the decoder
 * is built in StartStreaming from the type finally agreed, so rate and channels may differ between
 * the pins. Output times come from one base time and a running sample count. EndOfStream drains
 * the parser, and EndFlush drops buffered data and the base time, both under the receive lock
 * because they touch the same decoder and PCM.
 */
#include "AvAudioDecoder.h"

#include <DebugTrace.h>
#include <audio_subtypes.h>
#include <outside_filters.h>

#include <ks.h>
#include <ksmedia.h>
#include <mmreg.h>

#include <new>

namespace {

const int kDefaultRate = 48000;
const int kDefaultChannels = 2;
const int kMaxChannels = 8;

}  // namespace

CUnknown* WINAPI CAvAudioDecoder::CreateMpegInstance(LPUNKNOWN outer, HRESULT* phr)
{
    return Create(AudioFamily::Mpeg, outer, phr);
}

CUnknown* WINAPI CAvAudioDecoder::CreateAc3Instance(LPUNKNOWN outer, HRESULT* phr)
{
    return Create(AudioFamily::Ac3, outer, phr);
}

CAvAudioDecoder* CAvAudioDecoder::Create(AudioFamily family, LPUNKNOWN outer, HRESULT* phr)
{
    HRESULT hr = S_OK;
    CAvAudioDecoder* decoder = new (std::nothrow) CAvAudioDecoder(family, outer, &hr);
    if (decoder && FAILED(hr)) {
        delete decoder;
        decoder = nullptr;
    }
    // A null decoder with hr still a success can only mean that the allocation failed.
    if (phr)
        *phr = decoder ? S_OK : (FAILED(hr) ? hr : E_OUTOFMEMORY);
    return decoder;
}

CAvAudioDecoder::CAvAudioDecoder(AudioFamily family, LPUNKNOWN outer, HRESULT*)
    : CTransformFilter(family == AudioFamily::Ac3 ? "AC-3 decoder" : "MPEG audio decoder", outer,
                       family == AudioFamily::Ac3 ? CLSID_Ac3Decoder : CLSID_MpaDecoder),
      m_family(family)
{}

bool CAvAudioDecoder::TakesSubtype(AudioFamily family, const GUID& subtype)
{
    return family == AudioFamily::Ac3 ? IsAc3Subtype(subtype) : IsMpegAudioSubtype(subtype);
}

void CAvAudioDecoder::InputShape(const CMediaType* mt, int* rate, int* channels)
{
    *rate = 0;
    *channels = 0;
    // Another format kind or a block too short leaves both values at 0. CheckInputType lets 0
    // pass, and GetMediaType then puts in its defaults of 48000 Hz and two channels.
    if (*mt->FormatType() != FORMAT_WaveFormatEx || mt->FormatLength() < sizeof(WAVEFORMATEX))
        return;
    const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(mt->Format());
    *rate = static_cast<int>(wf->nSamplesPerSec);
    *channels = wf->nChannels;
}

HRESULT CAvAudioDecoder::CheckInputType(const CMediaType* mtIn)
{
    if (*mtIn->Type() != MEDIATYPE_Audio || !TakesSubtype(m_family, *mtIn->Subtype()))
        return VFW_E_TYPE_NOT_ACCEPTED;
    int rate = 0, channels = 0;
    InputShape(mtIn, &rate, &channels);
    // The rate was cast from an unsigned field, so a value from 0x80000000 up arrives negative and
    // is caught by the first test.
    if (rate < 0 || rate > 192000 || channels < 0 || channels > kMaxChannels)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CAvAudioDecoder::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    if (!m_pInput->IsConnected())
        return E_UNEXPECTED;
    int rate = 0, channels = 0;
    InputShape(&m_pInput->CurrentMediaType(), &rate, &channels);
    if (rate == 0)
        rate = kDefaultRate;
    if (channels == 0)
        channels = kDefaultChannels;

    // One structure serves both cases. Up to two channels only its leading WAVEFORMATEX is handed
    // over, and formatSize decides how much is copied.
    WAVEFORMATEXTENSIBLE wfx = {};
    WAVEFORMATEX& wf = wfx.Format;
    wf.nChannels = static_cast<WORD>(channels);
    wf.nSamplesPerSec = static_cast<DWORD>(rate);
    wf.wBitsPerSample = 16;
    // Two bytes per channel: 48000 Hz stereo gives blocks of 4 bytes and 192000 bytes per second.
    wf.nBlockAlign = static_cast<WORD>(channels * 2);
    wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
    ULONG formatSize = sizeof(WAVEFORMATEX);
    if (channels > 2) {
        // The speakers of libavutil's default layouts, in its channel
        // order (a 5.1 stream's side pair comes where the rear pair goes).
        static const DWORD masks[kMaxChannels + 1] = {0, 0x4, 0x3, 0x7, 0x107, 0x37, 0x3F, 0x70F, 0x63F};
        wf.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        wf.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
        wfx.Samples.wValidBitsPerSample = 16;
        // Each entry has as many bits set as its index, for example 0x3F with six bits for six
        // channels. CheckInputType's limit of eight keeps the index inside the table.
        wfx.dwChannelMask = masks[channels];
        wfx.SubFormat = MEDIASUBTYPE_PCM;
        formatSize = sizeof(WAVEFORMATEXTENSIBLE);
    } else {
        wf.wFormatTag = WAVE_FORMAT_PCM;
    }
    pMediaType->InitMediaType();
    pMediaType->SetType(&MEDIATYPE_Audio);
    pMediaType->SetSubtype(&MEDIASUBTYPE_PCM);
    pMediaType->SetFormatType(&FORMAT_WaveFormatEx);
    pMediaType->SetTemporalCompression(FALSE);
    pMediaType->SetSampleSize(wf.nBlockAlign);
    if (!pMediaType->SetFormat(reinterpret_cast<BYTE*>(&wfx), formatSize))
        return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT CAvAudioDecoder::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    if (FAILED(CheckInputType(mtIn)))
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (*mtOut->Type() != MEDIATYPE_Audio || *mtOut->Subtype() != MEDIASUBTYPE_PCM ||
        *mtOut->FormatType() != FORMAT_WaveFormatEx || mtOut->FormatLength() < sizeof(WAVEFORMATEX))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(mtOut->Format());
    // Rate and channel count are not compared with the input's, since CAudioFrameDecoder converts
    // to whatever is agreed here.
    if (wf->wBitsPerSample != 16 || wf->nChannels == 0 || wf->nChannels > kMaxChannels || wf->nSamplesPerSec == 0)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CAvAudioDecoder::DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop)
{
    const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(m_pOutput->CurrentMediaType().Format());
    // A quarter of a second per buffer: several frames of any layer.
    const long quarter = wf ? static_cast<long>(wf->nAvgBytesPerSec / 4) : 48000;
    // A larger request from downstream is kept; these are only minimums. For 48000 Hz stereo the
    // quarter second is 48000 bytes.
    pprop->cBuffers = pprop->cBuffers > 4 ? pprop->cBuffers : 4;
    pprop->cbBuffer = pprop->cbBuffer > quarter ? pprop->cbBuffer : quarter;
    if (pprop->cbAlign < 1)
        pprop->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAllocator->SetProperties(pprop, &actual);
    if (FAILED(hr))
        return hr;
    // The allocator may grant less than was asked. DeliverPcm splits its data to fit, so a buffer
    // below the quarter second still works, down to this floor.
    return actual.cbBuffer >= 4096 ? S_OK : E_FAIL;
}

HRESULT CAvAudioDecoder::StartStreaming()
{
    const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(m_pOutput->CurrentMediaType().Format());
    if (!wf)
        return E_UNEXPECTED;
    m_decoder.reset(new (std::nothrow)
                        CAudioFrameDecoder(m_family, static_cast<int>(wf->nSamplesPerSec), wf->nChannels));
    if (!m_decoder)
        return E_OUTOFMEMORY;
    // With no base time held, the first input sample that carries a time sets m_nextTime and
    // restarts m_samplesOut.
    m_haveTime = false;
    m_discontinuity = true;
    m_pcm.clear();
    return S_OK;
}

HRESULT CAvAudioDecoder::StopStreaming()
{
    m_decoder.reset();
    m_pcm.clear();
    return S_OK;
}

HRESULT CAvAudioDecoder::Receive(IMediaSample* pSample)
{
    if (!m_decoder)
        return VFW_E_WRONG_STATE;
    AM_SAMPLE2_PROPERTIES* const props = m_pInput->SampleProps();
    // Anything that is not media data passes on untouched.
    if (props->dwStreamId != AM_STREAM_MEDIA)
        return m_pOutput->Deliver(pSample);
    REFERENCE_TIME start = 0, stop = 0;
    // Later input times are ignored. The output times then follow each other without gaps or
    // overlaps, whatever the jitter of the input stamps.
    if (!m_haveTime && SUCCEEDED(pSample->GetTime(&start, &stop))) {
        m_nextTime = start;
        m_samplesOut = 0;
        m_haveTime = true;
    }
    BYTE* data = nullptr;
    HRESULT hr = pSample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    const long length = pSample->GetActualDataLength();
    // Damaged frames do not end up here. False means that the decoder could not be opened or the
    // PCM could not be converted, and the graph is told to stop.
    if (length > 0 && !m_decoder->Decode(data, static_cast<size_t>(length), m_pcm)) {
        DbgLog((LOG_ERROR, 1, "audio decoder: the stream cannot be decoded"));
        NotifyEvent(EC_ERRORABORT, VFW_E_INVALIDMEDIATYPE, 0);
        return E_FAIL;
    }
    return DeliverPcm();
}

HRESULT CAvAudioDecoder::DeliverPcm()
{
    const int channels = m_decoder->OutputChannels();
    const int rate = m_decoder->OutputRate();
    size_t at = 0;
    HRESULT hr = S_OK;
    while (at < m_pcm.size()) {
        IMediaSample* out = nullptr;
        hr = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
        if (FAILED(hr))
            break;
        BYTE* buffer = nullptr;
        out->GetPointer(&buffer);
        const size_t frameBytes = static_cast<size_t>(channels) * sizeof(int16_t);
        // Only whole frames are copied, a frame being one sample of every channel, so no buffer
        // ends between two channels. A stereo buffer of 48000 bytes takes 12000.
        size_t frames = static_cast<size_t>(out->GetSize()) / frameBytes;
        const size_t left = (m_pcm.size() - at) / static_cast<size_t>(channels);
        if (frames > left)
            frames = left;
        memcpy(buffer, m_pcm.data() + at, frames * frameBytes);
        out->SetActualDataLength(static_cast<long>(frames * frameBytes));
        // Both times are computed from the total count instead of adding up durations, so rounding
        // does not accumulate. At 44100 Hz with a base of 0, 1152 samples end at 261224 and 2304
        // at 522448, and each buffer begins where the last one ended.
        REFERENCE_TIME begin = m_nextTime + m_samplesOut * 10000000LL / rate;
        m_samplesOut += static_cast<LONGLONG>(frames);
        REFERENCE_TIME end = m_nextTime + m_samplesOut * 10000000LL / rate;
        out->SetTime(&begin, &end);
        out->SetSyncPoint(TRUE);
        // Only the first buffer after a start or a flush carries the mark.
        out->SetDiscontinuity(m_discontinuity ? TRUE : FALSE);
        m_discontinuity = false;
        hr = m_pOutput->Deliver(out);
        out->Release();
        at += frames * static_cast<size_t>(channels);
        // This stops on S_FALSE too, with which a downstream pin says that it wants no more data.
        if (hr != S_OK)
            break;
    }
    // PCM left over after a stopped delivery is dropped, so the next input sample starts with an
    // empty buffer.
    m_pcm.clear();
    return hr;
}

HRESULT CAvAudioDecoder::EndOfStream()
{
    {
        CAutoLock lock(&m_csReceive);
        // The result of this last delivery is not passed on; the end of stream goes downstream
        // either way.
        if (m_decoder && m_decoder->Flush(m_pcm))
            DeliverPcm();
    }
    return CTransformFilter::EndOfStream();
}

HRESULT CAvAudioDecoder::EndFlush()
{
    {
        // The inner block releases the lock before the base class is called.
        CAutoLock lock(&m_csReceive);
        if (m_decoder)
            m_decoder->Reset();
        m_pcm.clear();
        // After a seek, the next timed sample sets a new base.
        m_haveTime = false;
        m_discontinuity = true;
    }
    return CTransformFilter::EndFlush();
}
