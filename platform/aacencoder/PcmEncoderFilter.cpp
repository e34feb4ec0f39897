/*
 * Wraps CPcmEncoder in a DirectShow transform. The option blocks set through SetOptions decide
 * rate, channels and bit rate; GetMediaType and CheckTransform build and test the output type from
 * them, and StartStreaming creates the encoder with them. Receive feeds PCM into the encoder,
 * which appends finished frames to m_frames, and DeliverFrames sends those out one per sample and
 * empties the list. EndOfStream flushes the padded remainder the same way, while EndFlush reopens
 * the encoder for a new stretch of input.
 */
#include "PcmEncoderFilter.h"

#include <DebugTrace.h>
#include <audio_subtypes.h>

#include <mmreg.h>

#include <cstring>
#include <new>

namespace {

// Both the type offered by GetMediaType and the check in CheckTransform derive the subtype from
// these tags, so the two stay in agreement.
const WORD kAacTag = 0x00FF;
const WORD kAmrTag = 0x00FE;

// SetOptions falls back to the same numbers as literals (6, 0, stereo, and 7 for AMR-NB), so a
// changed default has to be changed there as well.
QORV4_AacEncoderParams DefaultAac()
{
    QORV4_AacEncoderParams p = {};
    p.bitrateIndex = 6;  // 128 kbit/s
    p.sampleRateIndex = 0;
    p.channelMode = kAacChannelStereo;
    return p;
}

QORV4_AMRnEncoderParams DefaultAmr()
{
    QORV4_AMRnEncoderParams p = {};
    p.mode = 7;  // 12.2 kbit/s
    return p;
}

// Reports the allocation result, since the constructor leaves its HRESULT argument unused. The
// return converts the filter pointer to its CUnknown base, which is what a class factory expects.
template <class T> CUnknown* Make(T* object, HRESULT* phr)
{
    if (phr)
        *phr = object ? S_OK : E_OUTOFMEMORY;
    return object;
}

}  // namespace

CUnknown* WINAPI CPcmEncoderFilter::CreateAacInstance(LPUNKNOWN outer, HRESULT* phr)
{
    return Make(new (std::nothrow) CPcmEncoderFilter(PcmCodec::Aac, outer, phr), phr);
}

CUnknown* WINAPI CPcmEncoderFilter::CreateAmrInstance(LPUNKNOWN outer, HRESULT* phr)
{
    return Make(new (std::nothrow) CPcmEncoderFilter(PcmCodec::AmrNb, outer, phr), phr);
}

// The codec is fixed for the life of the filter and selects its name and CLSID. Both option blocks
// get defaults, but the code reads only the one that matches m_codec.
CPcmEncoderFilter::CPcmEncoderFilter(PcmCodec codec, LPUNKNOWN outer, HRESULT*)
    : CTransformFilter(codec == PcmCodec::Aac ? "AAC audio encoder" : "AMR-NB audio encoder", outer,
                       codec == PcmCodec::Aac ? CLSID_AacEncoder : CLSID_AmrNbEncoder),
      m_codec(codec), m_aac(DefaultAac()), m_amr(DefaultAmr())
{}

STDMETHODIMP CPcmEncoderFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IVexaCodecOpts)
        return GetInterface(static_cast<IVexaCodecOpts*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CPcmEncoderFilter::GetVersion(int32_t* version)
{
    if (!version)
        return E_POINTER;
    *version = 10;
    return S_OK;
}

STDMETHODIMP CPcmEncoderFilter::Reserved(void*, int32_t)
{
    return E_NOTIMPL;
}

// Hands out the reset values, not the options currently in force. The caller must pass the derived
// block that matches m_codec, because the assignment writes that whole structure.
STDMETHODIMP CPcmEncoderFilter::GetDefaultOptions(QORV4_BaseCodecOpts* block, int32_t)
{
    if (!block)
        return E_POINTER;
    if (m_codec == PcmCodec::Aac)
        *static_cast<QORV4_AacEncoderParams*>(block) = DefaultAac();
    else
        *static_cast<QORV4_AMRnEncoderParams*>(block) = DefaultAmr();
    return S_OK;
}

// Stores a corrected copy and reports S_OK even when a value was replaced. A running encoder keeps
// the settings it was built with; new ones reach it at the next StartStreaming.
STDMETHODIMP CPcmEncoderFilter::SetOptions(QORV4_BaseCodecOpts* block, int32_t)
{
    if (!block)
        return E_POINTER;
    CAutoLock lock(&m_csFilter);
    if (m_codec == PcmCodec::Aac) {
        QORV4_AacEncoderParams p = *static_cast<QORV4_AacEncoderParams*>(block);
        // Out-of-range values go back to the default and are not clamped to the nearest end: a
        // bitrateIndex of 20 becomes 6, not 14.
        if (p.bitrateIndex < 0 || p.bitrateIndex > 14)
            p.bitrateIndex = 6;
        if (p.sampleRateIndex < 0 || p.sampleRateIndex > 2)
            p.sampleRateIndex = 0;
        if (p.channelMode != kAacChannelMono)
            p.channelMode = kAacChannelStereo;
        m_aac = p;
    } else {
        QORV4_AMRnEncoderParams p = *static_cast<QORV4_AMRnEncoderParams*>(block);
        if (p.mode < 0 || p.mode > 7)
            p.mode = 7;
        m_amr = p;
    }
    return S_OK;
}

int CPcmEncoderFilter::OutputRate() const
{
    return m_codec == PcmCodec::Aac ? AacSampleRateOfIndex(m_aac.sampleRateIndex) : 8000;
}

// The conditional binds last, so this reads as (AAC and not mono) ? 2 : 1, and AMR-NB is mono
// whatever m_aac holds.
int CPcmEncoderFilter::OutputChannels() const
{
    return m_codec == PcmCodec::Aac && m_aac.channelMode != kAacChannelMono ? 2 : 1;
}

int CPcmEncoderFilter::Bitrate() const
{
    return m_codec == PcmCodec::Aac ? AacBitrateOfIndex(m_aac.bitrateIndex) : AmrNbBitrateOfMode(m_amr.mode);
}

HRESULT CPcmEncoderFilter::CheckInputType(const CMediaType* mtIn)
{
    if (*mtIn->Type() != MEDIATYPE_Audio || *mtIn->Subtype() != MEDIASUBTYPE_PCM ||
        *mtIn->FormatType() != FORMAT_WaveFormatEx || mtIn->FormatLength() < sizeof(WAVEFORMATEX))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(mtIn->Format());
    // The nonzero channel count matters later: Receive divides the sample length by it.
    if (wf->wBitsPerSample != 16 || wf->nChannels == 0 || wf->nChannels > 8 || wf->nSamplesPerSec == 0 ||
        wf->nSamplesPerSec > 192000)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

// Offers a single type, at position 0, and only once the input is connected, although its fields
// come from the options and not from the input format.
HRESULT CPcmEncoderFilter::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    if (!m_pInput->IsConnected())
        return E_UNEXPECTED;
    const int rate = OutputRate(), channels = OutputChannels();
    std::vector<uint8_t> config;
    if (m_codec == PcmCodec::Aac) {
        // A temporary encoder, not opened here, supplies the configuration bytes for the same rate
        // and channels that StartStreaming will use.
        CPcmEncoder probe(m_codec, rate, channels, Bitrate());
        config = probe.DecoderConfig();
    }
    // The configuration follows the WAVEFORMATEX directly and cbSize gives its length. For AMR-NB
    // it is empty and the block is the bare structure.
    std::vector<BYTE> format(sizeof(WAVEFORMATEX) + config.size());
    WAVEFORMATEX* wf = reinterpret_cast<WAVEFORMATEX*>(format.data());
    wf->wFormatTag = m_codec == PcmCodec::Aac ? kAacTag : kAmrTag;
    wf->nChannels = WORD(channels);
    wf->nSamplesPerSec = DWORD(rate);
    // Bits to bytes: 128000 bit/s is announced as 16000.
    wf->nAvgBytesPerSec = DWORD(Bitrate() / 8);
    wf->nBlockAlign = 1;
    wf->wBitsPerSample = 16;
    wf->cbSize = WORD(config.size());
    if (!config.empty())
        std::memcpy(format.data() + sizeof(WAVEFORMATEX), config.data(), config.size());
    pMediaType->InitMediaType();
    pMediaType->SetType(&MEDIATYPE_Audio);
    const GUID subtype = WaveTagSubtype(wf->wFormatTag);
    pMediaType->SetSubtype(&subtype);
    pMediaType->SetFormatType(&FORMAT_WaveFormatEx);
    pMediaType->SetTemporalCompression(FALSE);
    pMediaType->SetVariableSize();
    if (!pMediaType->SetFormat(format.data(), ULONG(format.size())))
        return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT CPcmEncoderFilter::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    if (FAILED(CheckInputType(mtIn)))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const WORD tag = m_codec == PcmCodec::Aac ? kAacTag : kAmrTag;
    if (*mtOut->Type() != MEDIATYPE_Audio || *mtOut->Subtype() != WaveTagSubtype(tag) ||
        *mtOut->FormatType() != FORMAT_WaveFormatEx || mtOut->FormatLength() < sizeof(WAVEFORMATEX))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(mtOut->Format());
    // The output type must match the current options, so a type agreed before SetOptions changed
    // the rate or channels no longer passes. Bit rate and configuration bytes are not compared.
    if (int(wf->nSamplesPerSec) != OutputRate() || wf->nChannels != OutputChannels())
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CPcmEncoderFilter::DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop)
{
    // An AAC frame holds at most 6144 bits per channel; AMR-NB frames are 32 bytes.
    const long size = m_codec == PcmCodec::Aac ? 2 * 6144 / 8 + 64 : 64;
    // The downstream request is kept where it is larger. For AAC the minimum is 2 * 6144 / 8 + 64
    // = 1600 bytes, reserved for stereo even when the output is mono.
    pprop->cBuffers = pprop->cBuffers > 8 ? pprop->cBuffers : 8;
    pprop->cbBuffer = pprop->cbBuffer > size ? pprop->cbBuffer : size;
    if (pprop->cbAlign < 1)
        pprop->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAllocator->SetProperties(pprop, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator may grant less than was asked, so the granted size is what counts.
    return actual.cbBuffer >= size ? S_OK : E_FAIL;
}

HRESULT CPcmEncoderFilter::StartStreaming()
{
    const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(m_pInput->CurrentMediaType().Format());
    if (!wf)
        return E_UNEXPECTED;
    // The options are read here once, and DeliverFrames later takes rate and frame length from the
    // encoder itself, so time stamps fit the frames even if the options change meanwhile.
    m_encoder.reset(new (std::nothrow) CPcmEncoder(m_codec, OutputRate(), OutputChannels(), Bitrate()));
    if (!m_encoder)
        return E_OUTOFMEMORY;
    if (!m_encoder->Open(int(wf->nSamplesPerSec), wf->nChannels)) {
        DbgLog((LOG_ERROR, 1, "audio encoder: %s", m_encoder->LastError().c_str()));
        m_encoder.reset();
        return E_FAIL;
    }
    m_haveTime = false;
    m_discontinuity = true;
    m_frames.clear();
    return S_OK;
}

// Samples still waiting in the encoder are discarded, not flushed. From here on Receive answers
// VFW_E_WRONG_STATE.
HRESULT CPcmEncoderFilter::StopStreaming()
{
    m_encoder.reset();
    m_frames.clear();
    return S_OK;
}

HRESULT CPcmEncoderFilter::Receive(IMediaSample* pSample)
{
    if (!m_encoder)
        return VFW_E_WRONG_STATE;
    // Samples of other streams than the media stream are passed on untouched and do not reach the
    // encoder.
    AM_SAMPLE2_PROPERTIES* const props = m_pInput->SampleProps();
    if (props->dwStreamId != AM_STREAM_MEDIA)
        return m_pOutput->Deliver(pSample);
    REFERENCE_TIME start = 0, stop = 0;
    // Only the first time stamp after a start or flush is used as the base; later input times are
    // ignored and output times follow from the frame count.
    if (!m_haveTime && SUCCEEDED(pSample->GetTime(&start, &stop))) {
        m_firstTime = start;
        m_haveTime = true;
    }
    BYTE* data = nullptr;
    HRESULT hr = pSample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(m_pInput->CurrentMediaType().Format());
    const long length = pSample->GetActualDataLength();
    // Counts samples per channel: 4096 bytes of stereo give 4096 / 4 = 1024. A trailing partial
    // group is left out by the division.
    const size_t frames = length > 0 ? size_t(length) / (size_t(wf->nChannels) * 2) : 0;
    if (!m_encoder->Encode(reinterpret_cast<const int16_t*>(data), frames, m_frames)) {
        DbgLog((LOG_ERROR, 1, "audio encoder: %s", m_encoder->LastError().c_str()));
        NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
        return E_FAIL;
    }
    return DeliverFrames();
}

HRESULT CPcmEncoderFilter::DeliverFrames()
{
    const int rate = m_encoder->OutputRate();
    const LONGLONG step = m_encoder->FrameSamples();
    HRESULT hr = S_OK;
    for (const EncodedFrame& f : m_frames) {
        IMediaSample* out = nullptr;
        hr = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
        if (FAILED(hr))
            break;
        BYTE* buffer = nullptr;
        out->GetPointer(&buffer);
        // Checked before the copy, and the sample is released on this path because the loop holds
        // a reference to it.
        if (long(f.data.size()) > out->GetSize()) {
            out->Release();
            hr = E_FAIL;
            break;
        }
        std::memcpy(buffer, f.data.data(), f.data.size());
        out->SetActualDataLength(long(f.data.size()));
        // Each time is computed from the frame index, not added to the previous one, so rounding
        // does not build up. With 1024 samples at 44100 Hz, frame 0 ends at 232199 and frame 1 at
        // 464399, in 100 ns units; each end equals the next begin.
        REFERENCE_TIME begin = m_firstTime + f.index * step * 10000000LL / rate;
        REFERENCE_TIME end = m_firstTime + (f.index + 1) * step * 10000000LL / rate;
        out->SetTime(&begin, &end);
        out->SetSyncPoint(TRUE);
        // Only the first sample after a start or flush carries the mark.
        out->SetDiscontinuity(m_discontinuity ? TRUE : FALSE);
        m_discontinuity = false;
        hr = m_pOutput->Deliver(out);
        out->Release();
        // S_FALSE also ends the loop, as it means downstream takes no more data.
        if (hr != S_OK)
            break;
    }
    // Frames left over after an early exit are dropped, so they are not sent again with the next
    // batch.
    m_frames.clear();
    return hr;
}

// The last frames must go out before the end-of-stream notice. The notice is passed on even when
// there is no encoder or the delivery fails, and the lock is released before that call.
HRESULT CPcmEncoderFilter::EndOfStream()
{
    {
        CAutoLock lock(&m_csReceive);
        if (m_encoder && m_encoder->Flush(m_frames))
            DeliverFrames();
    }
    return CTransformFilter::EndOfStream();
}

HRESULT CPcmEncoderFilter::EndFlush()
{
    {
        CAutoLock lock(&m_csReceive);
        // A seek starts the stream over: a fresh encoder at the next sample.
        const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(m_pInput->CurrentMediaType().Format());
        if (m_encoder && wf)
            m_encoder->Open(int(wf->nSamplesPerSec), wf->nChannels);
        // Frames from before the flush must not follow it, and the next time stamp becomes the new
        // base. This is done before the base class ends the flush, so new data meets the reset
        // state.
        m_frames.clear();
        m_haveTime = false;
        m_discontinuity = true;
    }
    return CTransformFilter::EndFlush();
}
