/*
 * Takes DV video and PCM audio on two input pins and writes both through one CAviWriter. Pause
 * opens the file before the base changes state, each pin's Receive passes its sample to Write, and
 * Stop closes the file after the base has stopped. m_Lock guards the filter state and the file
 * name, m_WriteLock the AVI writer; where Pause needs both, m_Lock is taken first. The ends of the
 * two inputs are joined into a single completion test.
 */
#include "DvAviWriter.h"

#include <vector>

#include "DvClassIds.h"

namespace {

// The second test looks only at the first field of the subtype, so the upper-case code is accepted
// whatever the rest of the GUID holds.
bool IsDvVideo(const CMediaType* mt)
{
    return *mt->Type() == MEDIATYPE_Video &&
           (*mt->Subtype() == MEDIASUBTYPE_dvsd || mt->Subtype()->Data1 == MAKEFOURCC('D', 'V', 'S', 'D'));
}

// The format type and length are tested before the cast, so wBitsPerSample is read only from a
// block large enough to hold it.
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
{}

HRESULT CDvAviWriterInput::CheckMediaType(const CMediaType* mt)
{
    return (m_bAudio ? IsPcm(mt) : IsDvVideo(mt)) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

STDMETHODIMP CDvAviWriterInput::Receive(IMediaSample* sample)
{
    HRESULT hr = CBaseInputPin::Receive(sample);
    // Success codes other than S_OK also end here, so such a sample is not written.
    if (hr != S_OK)
        return hr;
    return m_pWriter->Write(this, sample);
}

STDMETHODIMP CDvAviWriterInput::EndOfStream()
{
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    // Set before the call, because InputEnded reads this flag to decide whether both inputs are
    // done.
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
    : CBaseFilter("DV AVI Writer", outer, &m_Lock, CLSID_DvAviWriter, phr), CAviMuxConfig(INTERLEAVE_NONE)
{
    HRESULT hr = S_OK;
    m_pVideo.reset(new CDvAviWriterInput(this, &hr, L"Input 01", false));
    m_pAudio.reset(new CDvAviWriterInput(this, &hr, L"Input 02", true));
    // Written only on failure, so an error already reported by the base constructor is not
    // replaced by S_OK.
    if (phr && FAILED(hr))
        *phr = hr;
}

CDvAviWriter::~CDvAviWriter()
{
    // Covers a filter that is released without a Stop.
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
        // Only leaving the stopped state makes a file; a pause from running goes on with the open
        // one. If Open fails, the base is not called.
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
    // The file is closed whatever the base returns, and the caller still gets the base's result.
    HRESULT hr = CBaseFilter::Stop();
    Close();
    return hr;
}

HRESULT CDvAviWriter::Open()
{
    CAutoLock lock(&m_WriteLock);
    m_Avi.Reset();
    if (m_FileName.empty())
        return E_FAIL;
    // An unconnected pin gets no stream and keeps -1. Video is added ahead of audio when both are
    // connected.
    m_nVideoStream = m_pVideo->IsConnected() ? m_Avi.AddStream(m_pVideo->CurrentMediaType()) : -1;
    m_nAudioStream = m_pAudio->IsConnected() ? m_Avi.AddStream(m_pAudio->CurrentMediaType()) : -1;
    m_Avi.SetInterleaved(true);
    HRESULT hr = m_Avi.Open(m_FileName);
    if (FAILED(hr))
        return hr;
    // Cleared for each new file; a flag left from the last recording would let the first input to
    // end complete the graph alone.
    m_pVideo->m_bEnded = m_pAudio->m_bEnded = false;
    return S_OK;
}

void CDvAviWriter::Close()
{
    CAutoLock lock(&m_WriteLock);
    m_Avi.Close();
}

HRESULT CDvAviWriter::Write(CDvAviWriterInput* pin, IMediaSample* sample)
{
    // Both pins come through here, so the lock keeps a video and an audio sample from being
    // written at the same time.
    CAutoLock lock(&m_WriteLock);
    // Turns away a sample that arrives after Close.
    if (!m_Avi.IsOpen())
        return VFW_E_WRONG_STATE;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)))
        return E_FAIL;
    const HRESULT hr =
        m_Avi.Write(pin->IsAudio() ? m_nAudioStream : m_nVideoStream, data, sample->GetActualDataLength(), true);
    if (FAILED(hr)) {
        // A disk that takes no more ends the recording as an error, with
        // the system's reason.
        NotifyEvent(EC_ERRORABORT, m_Avi.WriteFailure(hr), 0);
        return E_FAIL;
    }
    return S_OK;
}

void CDvAviWriter::InputEnded()
{
    // An unconnected input counts as done: with video alone, its end sends EC_COMPLETE at once;
    // with both connected, the first end sends nothing and the second does.
    const bool videoDone = !m_pVideo->IsConnected() || m_pVideo->m_bEnded;
    const bool audioDone = !m_pAudio->IsConnected() || m_pAudio->m_bEnded;
    if (videoDone && audioDone)
        NotifyEvent(EC_COMPLETE, S_OK, 0);
}

STDMETHODIMP CDvAviWriter::SetFileName(LPCOLESTR fileName, const AM_MEDIA_TYPE*)
{
    if (!fileName)
        return E_POINTER;
    // The media type is ignored. A new name takes effect at the next Open; a file already being
    // written keeps its own.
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
    // Counts the terminating null: a name of 8 characters takes 18 bytes. The caller owns the
    // block and releases it with CoTaskMemFree.
    const size_t bytes = (m_FileName.size() + 1) * sizeof(WCHAR);
    *fileName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*fileName)
        return E_OUTOFMEMORY;
    memcpy(*fileName, m_FileName.c_str(), bytes);
    if (type) {
        // Zeroing leaves the format pointer null and its length 0, so the caller has no format
        // block to free.
        ZeroMemory(type, sizeof(*type));
        type->majortype = MEDIATYPE_Stream;
        type->subtype = MEDIASUBTYPE_Avi;
    }
    return S_OK;
}

bool CDvAviWriter::IsStopped()
{
    CAutoLock lock(&m_Lock);
    return m_State == State_Stopped;
}
