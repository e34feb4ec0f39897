/*
 * Splits interleaved DV samples into a video copy and PCM audio. CheckMediaType on the input pin
 * stores the picture system and audio rate, from which the output pins build their types. Receive
 * hands a sample to Split, which copies the whole frame to the video pin and lets DeliverAudio
 * extract the sound. Audio stamps are counted on from the first timed sample until EndFlush clears
 * that base. m_ReceiveLock keeps Split, EndOfStream and EndFlush apart, while BeginFlush goes
 * without it.
 */
#include "DvSplitter.h"

#include <dvdmedia.h>

#include "AskBuffers.h"
#include "DvClassIds.h"
#include "DvFrame.h"

namespace {

const DWORD kDvsd = MAKEFOURCC('d', 'v', 's', 'd');

// The four-character code is the first field of the GUID, so the capital spelling is recognised by
// Data1 alone, whatever the remaining fields hold.
bool IsDvSubtype(const GUID& subtype)
{
    return subtype == MEDIASUBTYPE_dvsd || subtype.Data1 == MAKEFOURCC('D', 'V', 'S', 'D');
}

}  // namespace

// ---- pins ---------------------------------------------------------------------------

CDvSplitterInput::CDvSplitterInput(CDvSplitter* filter, HRESULT* phr)
    : CBaseInputPin("DV splitter input", filter, &filter->m_Lock, phr, L"Input"), m_pSplitter(filter)
{
}

HRESULT CDvSplitterInput::CheckMediaType(const CMediaType* mt)
{
    if (*mt->Type() != MEDIATYPE_Interleaved || !IsDvSubtype(*mt->Subtype()))
        return VFW_E_TYPE_NOT_ACCEPTED;
    // The output pins derive their types from what is stored here, so this has to happen before
    // they are asked for one.
    m_pSplitter->TakeInputType(mt);
    return S_OK;
}

STDMETHODIMP CDvSplitterInput::Receive(IMediaSample* sample)
{
    HRESULT hr = CBaseInputPin::Receive(sample);
    // The base class answers S_FALSE while the pin is flushing. That is a success code, so a
    // FAILED test would let the sample through to Split.
    if (hr != S_OK)
        return hr;
    return m_pSplitter->Split(sample);
}

STDMETHODIMP CDvSplitterInput::EndOfStream()
{
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    return m_pSplitter->EndOfStream();
}

STDMETHODIMP CDvSplitterInput::BeginFlush()
{
    // The pin is marked as flushing first, so that no new sample gets in while the outputs pass
    // the flush downstream.
    CBaseInputPin::BeginFlush();
    return m_pSplitter->BeginFlush();
}

STDMETHODIMP CDvSplitterInput::EndFlush()
{
    // The reverse of BeginFlush: the outputs leave flushing and the audio base is cleared before
    // the pin takes samples again.
    m_pSplitter->EndFlush();
    return CBaseInputPin::EndFlush();
}

CDvSplitterOutput::CDvSplitterOutput(CDvSplitter* filter, HRESULT* phr, LPCWSTR name, bool audio)
    : CBaseOutputPin("DV splitter output", filter, &filter->m_Lock, phr, name), m_pSplitter(filter), m_bAudio(audio)
{
}

HRESULT CDvSplitterOutput::GetMediaType(int position, CMediaType* mt)
{
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    mt->InitMediaType();
    if (m_bAudio) {
        WAVEFORMATEX wf = {};
        wf.wFormatTag = WAVE_FORMAT_PCM;
        wf.nChannels = static_cast<WORD>(m_pSplitter->AudioChannels());
        wf.nSamplesPerSec = static_cast<DWORD>(m_pSplitter->AudioRate());
        wf.wBitsPerSample = 16;
        // Two bytes for each of two channels make 4; at 48,000 Hz that gives 192,000 bytes a
        // second.
        wf.nBlockAlign = static_cast<WORD>(wf.nChannels * 2);
        wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
        mt->SetType(&MEDIATYPE_Audio);
        mt->SetSubtype(&MEDIASUBTYPE_PCM);
        mt->SetFormatType(&FORMAT_WaveFormatEx);
        mt->SetSampleSize(wf.nBlockAlign);
        return mt->SetFormat(reinterpret_cast<BYTE*>(&wf), sizeof(wf)) ? S_OK : E_OUTOFMEMORY;
    }
    const bool pal = m_pSplitter->IsPal();
    VIDEOINFOHEADER vih = {};
    // In units of 100 ns: 400,000 is 40 ms, or 25 frames a second, and 333,667 is about 29.97
    // frames a second.
    vih.AvgTimePerFrame = pal ? 400000 : 333667;
    vih.dwBitRate = 25000000;
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = 720;
    vih.bmiHeader.biHeight = pal ? 576 : 480;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = 24;
    vih.bmiHeader.biCompression = kDvsd;
    vih.bmiHeader.biSizeImage = pal ? 144000 : 120000;
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(&MEDIASUBTYPE_dvsd);
    mt->SetFormatType(&FORMAT_VideoInfo);
    mt->SetSampleSize(vih.bmiHeader.biSizeImage);
    return mt->SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof(vih)) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CDvSplitterOutput::CheckMediaType(const CMediaType* mt)
{
    // Major type and subtype are compared with the type this pin offers; a differing format block
    // leads to no refusal.
    CMediaType ours;
    if (GetMediaType(0, &ours) != S_OK)
        return E_UNEXPECTED;
    return *mt->Type() == *ours.Type() && *mt->Subtype() == *ours.Subtype() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// At 48 kHz a PAL frame's 1,920 stereo samples take 7,680 bytes, so 16,384 leaves room for more
// than twice that.
HRESULT CDvSplitterOutput::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    // A frame's worth: 144,000 bytes of video, or its 1,920 stereo samples.
    return AskBuffers(allocator, request, 4, m_bAudio ? 16384 : 144000);
}

// ---- the filter ---------------------------------------------------------------------

CUnknown* WINAPI CDvSplitter::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    CDvSplitter* splitter = new (std::nothrow) CDvSplitter(outer, phr);
    if (!splitter && phr)
        *phr = E_OUTOFMEMORY;
    return splitter;
}

CDvSplitter::CDvSplitter(LPUNKNOWN outer, HRESULT* phr)
    : CBaseFilter("DV Splitter", outer, &m_Lock, CLSID_DvSplitterStandIn, phr)
{
    // The pins report construction errors into a local result, because phr may be null; it is
    // copied out once the three exist.
    HRESULT hr = S_OK;
    m_pInput.reset(new CDvSplitterInput(this, &hr));
    m_pVideo.reset(new CDvSplitterOutput(this, &hr, L"DVVidOut0", false));
    m_pAudio.reset(new CDvSplitterOutput(this, &hr, L"AudOut00", true));
    if (phr && FAILED(hr))
        *phr = hr;
}

CDvSplitter::~CDvSplitter() = default;

CBasePin* CDvSplitter::GetPin(int n)
{
    // The numbers run from 0 to GetPinCount() - 1. The pointers are lent: the filter keeps
    // ownership of its pins.
    switch (n) {
    case 0: return m_pInput.get();
    case 1: return m_pVideo.get();
    case 2: return m_pAudio.get();
    }
    return nullptr;
}

void CDvSplitter::TakeInputType(const CMediaType* mt)
{
    // Without a complete DVINFO the values held so far stay, which are PAL and 48 kHz if none was
    // taken before.
    if (*mt->FormatType() != FORMAT_DvInfo || mt->FormatLength() < sizeof(DVINFO))
        return;
    const DVINFO* info = reinterpret_cast<const DVINFO*>(mt->Format());
    // VAUX source pack: the 50/60 flag; AAUX source pack: the rate code.
    m_bPal = (info->dwDVVAuxSrc & 0x00200000) != 0;
    // The rate code sits in bits 27 to 29: 0x08000000 shifts down to 1 and gives 44,100 Hz. Codes
    // other than 1 and 2 fall back to 48,000.
    switch ((info->dwDVAAuxSrc >> 27) & 7) {
    case 1: m_nRate = 44100; break;
    case 2: m_nRate = 32000; break;
    default: m_nRate = 48000; break;
    }
}

HRESULT CDvSplitter::Split(IMediaSample* sample)
{
    CAutoLock lock(&m_ReceiveLock);
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)))
        return E_FAIL;
    const long length = sample->GetActualDataLength();
    REFERENCE_TIME start = 0, stop = 0;
    // A sample with a start but no stop time also counts as timed, since GetTime reports that with
    // a success code.
    const bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
    // The base is taken once, so later input stamps do not move the audio clock; from here it runs
    // on by the number of samples sent.
    if (!m_bHaveBase && timed) {
        m_audioBase = start;
        m_audioSamples = 0;
        m_bHaveBase = true;
    }

    HRESULT hr = S_OK;
    if (m_pVideo->IsConnected()) {
        IMediaSample* out = nullptr;
        hr = m_pVideo->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
        if (FAILED(hr))
            return hr;
        BYTE* buffer = nullptr;
        out->GetPointer(&buffer);
        const long n = length < out->GetSize() ? length : out->GetSize();
        memcpy(buffer, data, static_cast<size_t>(n));
        out->SetActualDataLength(n);
        if (timed)
            out->SetTime(&start, &stop);
        out->SetSyncPoint(TRUE);
        // IsDiscontinuity says no with S_FALSE, which SUCCEEDED would take for a yes, hence the
        // comparison with S_OK.
        out->SetDiscontinuity(sample->IsDiscontinuity() == S_OK ? TRUE : FALSE);
        hr = m_pVideo->Deliver(out);
        out->Release();
        if (FAILED(hr))
            return hr;
    }
    if (m_pAudio->IsConnected())
        hr = DeliverAudio(data, length, start);
    // An S_FALSE from one output becomes S_OK, so that upstream goes on sending for the sake of
    // the other output.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CDvSplitter::DeliverAudio(const BYTE* frame, long length, REFERENCE_TIME)
{
    DvAudio audio;
    if (!ExtractDvAudio(frame, static_cast<size_t>(length), audio))
        return S_OK;  // a frame without audio adds none
    const int channels = AudioChannels();
    // A frame of another layout is brought to the connection's stereo.
    std::vector<int16_t> pcm;
    // Samples per channel: 3,840 interleaved stereo values are 1,920 of them.
    const size_t frames = audio.pcm.size() / static_cast<size_t>(audio.channels);
    pcm.resize(frames * static_cast<size_t>(channels));
    // A channel the source lacks repeats its first one, so mono lands on both sides; channels past
    // the second are left out.
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[i * channels + c] = audio.pcm[i * audio.channels + (c < audio.channels ? c : 0)];
    IMediaSample* out = nullptr;
    HRESULT hr = m_pAudio->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr;
    BYTE* buffer = nullptr;
    out->GetPointer(&buffer);
    size_t bytes = pcm.size() * sizeof(int16_t);
    // Cut to whole stereo samples, since half of one would swap left and right: a 10,002-byte
    // buffer takes 10,000 bytes.
    if (bytes > static_cast<size_t>(out->GetSize()))
        bytes = static_cast<size_t>(out->GetSize()) / (channels * 2) * (channels * 2);
    memcpy(buffer, pcm.data(), bytes);
    out->SetActualDataLength(static_cast<long>(bytes));
    const int rate = AudioRate();
    // Both stamps come from the running total, so rounding errors do not add up and one block's
    // end is the next one's begin. With 1,920 samples at 48 kHz the first block runs from 0 to
    // 400,000 past the base, the second to 800,000.
    REFERENCE_TIME begin = m_audioBase + m_audioSamples * 10000000LL / rate;
    m_audioSamples += static_cast<LONGLONG>(bytes / (channels * 2));
    REFERENCE_TIME end = m_audioBase + m_audioSamples * 10000000LL / rate;
    out->SetTime(&begin, &end);
    out->SetSyncPoint(TRUE);
    hr = m_pAudio->Deliver(out);
    // The reference from GetDeliveryBuffer has to be given back, or the allocator would run out of
    // buffers.
    out->Release();
    return hr;
}

HRESULT CDvSplitter::EndOfStream()
{
    // Waits for a Split in progress, so the end cannot overtake the last frame.
    CAutoLock lock(&m_ReceiveLock);
    if (m_pVideo->IsConnected())
        m_pVideo->DeliverEndOfStream();
    if (m_pAudio->IsConnected())
        m_pAudio->DeliverEndOfStream();
    return S_OK;
}

HRESULT CDvSplitter::BeginFlush()
{
    // Runs without m_ReceiveLock on purpose: Split may hold it while blocked downstream or waiting
    // for a buffer, and this flush is what sets it free. Taking the lock here could deadlock.
    if (m_pVideo->IsConnected())
        m_pVideo->DeliverBeginFlush();
    if (m_pAudio->IsConnected())
        m_pAudio->DeliverBeginFlush();
    return S_OK;
}

HRESULT CDvSplitter::EndFlush()
{
    // By now the flush has released a blocked Split; the lock waits until it has left before the
    // base changes.
    CAutoLock lock(&m_ReceiveLock);
    m_bHaveBase = false;
    if (m_pVideo->IsConnected())
        m_pVideo->DeliverEndFlush();
    if (m_pAudio->IsConnected())
        m_pAudio->DeliverEndFlush();
    return S_OK;
}
