/*
 * Joins two input pins and a file writer into one sink filter and ties the life of the output file
 * to the filter's state. Leaving the stopped state starts a new file, and Stop finishes it,
 * reporting a failure as an abort. Completion is decided in CheckComplete from the state of both
 * pins, and the completion and failure flags are reset at each start. The writer calls back
 * through the host methods at the end to learn the settings and connection types.
 */
#include "FilterMP4Muxer.h"

#include <DebugTrace.h>

#include <new>

CUnknown* WINAPI CFilterMP4Muxer::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    HRESULT hr = S_OK;
    CFilterMP4Muxer* f = new (std::nothrow) CFilterMP4Muxer(outer, &hr);
    if (f && FAILED(hr)) {
        delete f;
        f = nullptr;
    }
    // A null filter without a failure code can only mean that the allocation itself failed.
    if (phr)
        *phr = f ? S_OK : (FAILED(hr) ? hr : E_OUTOFMEMORY);
    return f;
}

CFilterMP4Muxer::CFilterMP4Muxer(LPUNKNOWN outer, HRESULT* phr)
    : CBaseFilter("MP4 multiplexer", outer, &m_filterLock, CLSID_Mp4Muxer, phr)
{
    m_videoPin = new (std::nothrow) CVideoInputPin(this, &m_filterLock, phr);
    m_audioPin = new (std::nothrow) CAudioInputPin(this, &m_filterLock, phr);
    m_writer = new (std::nothrow) CMP4FileWriter(this);
    // An error already set by the base class or a pin is kept rather than replaced by
    // E_OUTOFMEMORY.
    if (phr && SUCCEEDED(*phr))
        *phr = (m_videoPin && m_audioPin && m_writer) ? S_OK : E_OUTOFMEMORY;
}

CFilterMP4Muxer::~CFilterMP4Muxer()
{
    // Goes first because it was built on the video pin.
    delete m_position;
    delete m_writer;
    delete m_videoPin;
    delete m_audioPin;
}

STDMETHODIMP CFilterMP4Muxer::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMP4Mux)
        return GetInterface(static_cast<IMP4Mux*>(this), ppv);
    if (riid == IID_IFileSinkFilter)
        return GetInterface(static_cast<IFileSinkFilter*>(this), ppv);
    if (riid == IID_IMediaPosition || riid == IID_IMediaSeeking) {
        // The position object is made on the first request; the lock keeps two threads from each
        // creating one.
        CAutoLock lock(&m_filterLock);
        if (!m_position) {
            HRESULT hr = S_OK;
            CPosPassThru* p = new (std::nothrow) CPosPassThru(
                "MP4 multiplexer position", static_cast<IBaseFilter*>(this), &hr, static_cast<IPin*>(m_videoPin));
            if (!p)
                return E_OUTOFMEMORY;
            if (FAILED(hr)) {
                delete p;
                return hr;
            }
            m_position = p;
        }
        // The object has this filter as its outer unknown, so its plain QueryInterface would come
        // straight back here and recurse.
        return m_position->NonDelegatingQueryInterface(riid, ppv);
    }
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* CFilterMP4Muxer::GetPin(int n)
{
    if (n == 0)
        return m_videoPin;
    if (n == 1)
        return m_audioPin;
    return nullptr;
}

STDMETHODIMP CFilterMP4Muxer::Pause()
{
    CAutoLock lock(&m_filterLock);
    if (!m_videoPin->IsConnected() && !m_audioPin->IsConnected())
        return E_UNEXPECTED;
    // Pausing a running filter skips this block and goes on with the same file.
    if (m_State == State_Stopped) {
        m_videoPin->SetCompleteNotified(FALSE);
        m_audioPin->SetCompleteNotified(FALSE);
        m_syncStopped = FALSE;
        m_writeFailed = false;
        // The file and its tracks must exist before the base class activates the pins. On failure
        // the filter stays stopped.
        const HRESULT hr = m_writer->Start();
        if (FAILED(hr))
            return hr;
    }
    return CBaseFilter::Pause();
}

STDMETHODIMP CFilterMP4Muxer::Run(REFERENCE_TIME start)
{
    CAutoLock lock(&m_filterLock);
    const HRESULT hr = CBaseFilter::Run(start);
    // Only now is the filter running: a completion sent earlier, while the
    // graph was still starting, could be swallowed by the graph's own start.
    if (SUCCEEDED(hr))
        CheckComplete();
    return hr;
}

STDMETHODIMP CFilterMP4Muxer::Stop()
{
    CAutoLock lock(&m_filterLock);
    // Writes out the pending samples and the index; samples arriving later are dropped by the
    // writer. Without a started file this returns S_OK, so a repeated Stop does no harm.
    const HRESULT hr = m_writer->Finish();
    if (FAILED(hr))
        ReportWriteError(hr);
    return CBaseFilter::Stop();
}

void CFilterMP4Muxer::CheckComplete()
{
    // Both pins are tested and marked under one lock, so two streams ending together cannot both
    // send the event. An unconnected pin does not hold completion back.
    CAutoLock lock(&m_completeLock);
    if (m_State != State_Running)
        return;
    if (m_audioPin->IsConnected() && !m_audioPin->IsAtEndOfStream())
        return;
    if (m_videoPin->IsConnected() && !m_videoPin->IsAtEndOfStream())
        return;
    if (m_audioPin->IsCompleteNotified() || m_videoPin->IsCompleteNotified())
        return;
    // Marked before the failure test, so a failed run also counts as settled and later calls
    // return early.
    m_audioPin->SetCompleteNotified(TRUE);
    m_videoPin->SetCompleteNotified(TRUE);
    // A failed file was reported as an abort; it must not also complete.
    if (m_writeFailed)
        return;
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
}

void CFilterMP4Muxer::ReportWriteError(HRESULT hr)
{
    // The exchange lets only the first caller through, even when several threads fail at once.
    if (m_writeFailed.exchange(true))
        return;
    DbgLog((LOG_ERROR, 1, "writing the file failed (0x%08lx)", hr));
    NotifyEvent(EC_ERRORABORT, hr, 0);
}

STDMETHODIMP CFilterMP4Muxer::SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE*)
{
    if (!name)
        return E_POINTER;
    // A failure code: callers test the result with SUCCEEDED.
    if (wcslen(name) > CMP4FileWriter::kMaxName)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    // The writer keeps its own copy and reads it at its next Start, so a file already open keeps
    // its name.
    m_writer->SetFileName(name);
    return S_OK;
}

STDMETHODIMP CFilterMP4Muxer::GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* mt)
{
    if (!name)
        return E_POINTER;
    *name = nullptr;
    if (mt)
        ZeroMemory(mt, sizeof *mt);
    const wchar_t* current = m_writer->FileName();
    // Counts the terminator: five characters take 12 bytes. The caller frees the block with
    // CoTaskMemFree.
    const size_t bytes = (wcslen(current) + 1) * sizeof(wchar_t);
    *name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*name)
        return E_OUTOFMEMORY;
    CopyMemory(*name, current, bytes);
    return S_OK;
}

STDMETHODIMP CFilterMP4Muxer::SetOutputFormat(int format)
{
    // Read once when a file is started; a value outside the known kinds makes the writer go by the
    // file name instead.
    m_outputFormat = format;
    return S_OK;
}

STDMETHODIMP CFilterMP4Muxer::SetAVSync(int value)
{
    // Unlike the format, this is read again as samples are finished, so a change acts during a
    // run.
    m_avSync = value;
    return S_OK;
}

bool CFilterMP4Muxer::VideoConnected()
{
    return m_videoPin->IsConnected() != FALSE;
}

bool CFilterMP4Muxer::AudioConnected()
{
    return m_audioPin->IsConnected() != FALSE;
}

bool CFilterMP4Muxer::VideoMediaType(AM_MEDIA_TYPE* mt)
{
    // The copy has its own format block, which the receiver must free.
    return m_videoPin->IsConnected() && SUCCEEDED(CopyMediaType(mt, &m_videoPin->CurrentMediaType()));
}

bool CFilterMP4Muxer::AudioMediaType(AM_MEDIA_TYPE* mt)
{
    return m_audioPin->IsConnected() && SUCCEEDED(CopyMediaType(mt, &m_audioPin->CurrentMediaType()));
}
