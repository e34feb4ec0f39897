/*
 * Relabels MPEG audio as MPEG-1 audio payload and copies its bytes into output buffers. While the
 * pins connect, GetMediaType builds the one offered type from the input's through FormatOfInput
 * and MakeOutputType, and CheckTransform holds the output to a full MPEG1WAVEFORMAT.
 * StartStreaming then sets m_firstSample, and Receive searches the first media data for a frame
 * header whose format may replace the offered one.
 */
#include "AudioNullFilter.h"

#include <audio_subtypes.h>
#include <outside_filters.h>

#include <cstring>
#include <new>

namespace {

const long kBufferSize = 64 * 1024;

}  // namespace

CUnknown* WINAPI CAudioNullFilter::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    // With nothrow a failed allocation gives null, which phr reports as E_OUTOFMEMORY.
    CAudioNullFilter* filter = new (std::nothrow) CAudioNullFilter(outer);
    if (phr)
        *phr = filter ? S_OK : E_OUTOFMEMORY;
    return filter;
}

CAudioNullFilter::CAudioNullFilter(LPUNKNOWN outer) : CTransformFilter("audio null", outer, CLSID_AudioNull) {}

HRESULT CAudioNullFilter::CheckInputType(const CMediaType* mt)
{
    return *mt->Type() == MEDIATYPE_Audio && IsMpegAudioSubtype(*mt->Subtype()) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

MPEG1WAVEFORMAT CAudioNullFilter::FormatOfInput(const CMediaType* mt)
{
    // Defaults for an input that states nothing usable: 48 kHz stereo MPEG-1, Layer 3 when the
    // subtype says so and Layer 2 otherwise.
    MPEG1WAVEFORMAT format = {};
    WAVEFORMATEX& wf = format.wfx;
    wf.wFormatTag = WAVE_FORMAT_MPEG;
    wf.nChannels = 2;
    wf.nSamplesPerSec = 48000;
    wf.nBlockAlign = 1;
    wf.cbSize = sizeof(MPEG1WAVEFORMAT) - sizeof(WAVEFORMATEX);
    format.fwHeadLayer = *mt->Subtype() == WaveTagSubtype(WAVE_FORMAT_MPEGLAYER3) ? ACM_MPEG_LAYER3 : ACM_MPEG_LAYER2;
    format.fwHeadMode = ACM_MPEG_STEREO;
    format.wHeadEmphasis = 1;
    format.fwHeadFlags = ACM_MPEG_ID_MPEG1;
    // Without a whole WAVEFORMATEX there is nothing to read, so the defaults stand.
    if (*mt->FormatType() != FORMAT_WaveFormatEx || mt->FormatLength() < sizeof(WAVEFORMATEX))
        return format;
    const WAVEFORMATEX* in = reinterpret_cast<const WAVEFORMATEX*>(mt->Format());
    if (in->wFormatTag == WAVE_FORMAT_MPEG && mt->FormatLength() >= sizeof(MPEG1WAVEFORMAT)) {
        // A complete MPEG1WAVEFORMAT is taken over as it is; only cbSize is set again, to match
        // the fixed size that MakeOutputType copies.
        std::memcpy(&format, in, sizeof format);
        format.wfx.cbSize = sizeof(MPEG1WAVEFORMAT) - sizeof(WAVEFORMATEX);
        return format;
    }
    // A zero channel count or rate counts as not stated and keeps the default.
    if (in->nChannels)
        wf.nChannels = in->nChannels;
    if (in->nSamplesPerSec)
        wf.nSamplesPerSec = in->nSamplesPerSec;
    wf.nAvgBytesPerSec = in->nAvgBytesPerSec;
    // Bytes to bits: 16000 bytes per second give 128000 bits per second.
    format.dwHeadBitrate = in->nAvgBytesPerSec * 8;
    if (wf.nChannels == 1)
        format.fwHeadMode = ACM_MPEG_SINGLECHANNEL;
    return format;
}

void CAudioNullFilter::MakeOutputType(const MPEG1WAVEFORMAT& format, CMediaType* mt)
{
    mt->InitMediaType();
    mt->SetType(&MEDIATYPE_Audio);
    mt->SetSubtype(&MEDIASUBTYPE_MPEG1AudioPayload);
    mt->SetFormatType(&FORMAT_WaveFormatEx);
    mt->SetTemporalCompression(FALSE);
    mt->SetVariableSize();
    mt->SetFormat(reinterpret_cast<const BYTE*>(&format), sizeof format);
}

HRESULT CAudioNullFilter::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    // The offered type is derived from the input's, so the input has to be connected first.
    if (!m_pInput->IsConnected())
        return E_UNEXPECTED;
    MakeOutputType(FormatOfInput(&m_pInput->CurrentMediaType()), pMediaType);
    return S_OK;
}

HRESULT CAudioNullFilter::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    if (FAILED(CheckInputType(mtIn)))
        return VFW_E_TYPE_NOT_ACCEPTED;
    // Receive reads this format block as an MPEG1WAVEFORMAT, so a shorter one is refused here.
    if (*mtOut->Type() != MEDIATYPE_Audio || *mtOut->Subtype() != MEDIASUBTYPE_MPEG1AudioPayload ||
        *mtOut->FormatType() != FORMAT_WaveFormatEx || mtOut->FormatLength() < sizeof(MPEG1WAVEFORMAT))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CAudioNullFilter::DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop)
{
    // Raises the request to at least 4 buffers of 64 KB and keeps larger values already asked for.
    pprop->cBuffers = pprop->cBuffers > 4 ? pprop->cBuffers : 4;
    pprop->cbBuffer = pprop->cbBuffer > kBufferSize ? pprop->cbBuffer : kBufferSize;
    if (pprop->cbAlign < 1)
        pprop->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAllocator->SetProperties(pprop, &actual);
    if (FAILED(hr))
        return hr;
    // Any positive size will do, because Receive splits what does not fit.
    return actual.cbBuffer > 0 ? S_OK : E_FAIL;
}

HRESULT CAudioNullFilter::StartStreaming()
{
    // Makes each run look at its first data anew.
    m_firstSample = true;
    return S_OK;
}

HRESULT CAudioNullFilter::Receive(IMediaSample* pSample)
{
    AM_SAMPLE2_PROPERTIES* const props = m_pInput->SampleProps();
    // Samples of another stream id carry no audio, so they go on as they are, without a copy.
    if (props->dwStreamId != AM_STREAM_MEDIA)
        return m_pOutput->Deliver(pSample);
    BYTE* data = nullptr;
    HRESULT hr = pSample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    long left = pSample->GetActualDataLength();
    bool first = true;
    // With 65536-byte buffers a sample of 150000 bytes goes out as 65536, 65536 and 18928. An
    // empty sample delivers nothing and succeeds.
    while (left > 0) {
        IMediaSample* out = nullptr;
        // InitializeOutputSample carries the input's times and flags over, which only the first
        // piece should have; later pieces take a plain buffer and have their times cleared below.
        hr = first ? InitializeOutputSample(pSample, &out) : m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
        if (FAILED(hr))
            return hr;
        if (m_firstSample) {
            // The format of the first frame when it differs from the one offered.
            MPEG1WAVEFORMAT format;
            if (MpegAudioFormatOfFrame(data, static_cast<size_t>(left), &format)) {
                const MPEG1WAVEFORMAT* current =
                    reinterpret_cast<const MPEG1WAVEFORMAT*>(m_pOutput->CurrentMediaType().Format());
                if (!current || current->wfx.nSamplesPerSec != format.wfx.nSamplesPerSec ||
                    current->wfx.nChannels != format.wfx.nChannels || current->fwHeadLayer != format.fwHeadLayer) {
                    CMediaType changed;
                    MakeOutputType(format, &changed);
                    // The new type is used only if the connected pin accepts it with exactly S_OK;
                    // otherwise the data goes out under the agreed type.
                    if (m_pOutput->GetConnected() && m_pOutput->GetConnected()->QueryAccept(&changed) == S_OK) {
                        // The type travels on the sample itself, so it takes effect with these
                        // very bytes.
                        out->SetMediaType(&changed);
                        m_pOutput->CurrentMediaType() = changed;
                    }
                }
            }
            // Cleared even when no header was found: only the first piece of a run is searched.
            m_firstSample = false;
        }
        BYTE* buffer = nullptr;
        out->GetPointer(&buffer);
        const long piece = left < out->GetSize() ? left : out->GetSize();
        std::memcpy(buffer, data, static_cast<size_t>(piece));
        out->SetActualDataLength(piece);
        if (!first)
            out->SetTime(nullptr, nullptr);
        hr = m_pOutput->Deliver(out);
        out->Release();
        // S_FALSE also ends the loop, since it means that downstream wants no more data.
        if (hr != S_OK)
            return hr;
        data += piece;
        left -= piece;
        first = false;
    }
    return S_OK;
}
