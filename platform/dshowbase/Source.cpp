/*
 * Runs one worker thread per connected output pin and drives it by commands. Pausing the filter
 * calls Active, which creates the thread, sends CMD_INIT and then CMD_PAUSE; ThreadProc answers
 * and enters the loop that gets a buffer, fills it and delivers it. Inactive decommits the
 * allocator, then sends CMD_STOP and CMD_EXIT, in that order. Each command blocks its sender until
 * the worker replies, so every path through the worker has to answer exactly once. The filter's
 * pin array is guarded by the state lock.
 */
#include "Source.h"
#include "DebugTrace.h"

CSource::CSource(const char* pName, LPUNKNOWN lpunk, CLSID clsid, HRESULT*)
    : CBaseFilter(pName, lpunk, &m_cStateLock, clsid), m_iPins(0), m_paStreams(nullptr)
{}

// The loop ends only because RemovePin, called from the pin's destructor, lowers m_iPins. Deleting
// from the back spares RemovePin any shifting.
CSource::~CSource()
{
    // Each pin's destructor detaches it.
    while (m_iPins > 0)
        delete m_paStreams[m_iPins - 1];
    delete[] m_paStreams;
}

int CSource::GetPinCount()
{
    CAutoLock lock(&m_cStateLock);
    return m_iPins;
}

CBasePin* CSource::GetPin(int n)
{
    CAutoLock lock(&m_cStateLock);
    if (n < 0 || n >= m_iPins)
        return nullptr;
    return m_paStreams[n];
}

HRESULT CSource::AddPin(CSourceStream* pStream)
{
    CAutoLock lock(&m_cStateLock);
    CSourceStream** paStreams = new (std::nothrow) CSourceStream*[m_iPins + 1];
    if (!paStreams)
        return E_OUTOFMEMORY;
    // The new array is filled before the old one is freed, so a failed allocation leaves the pin
    // list as it was.
    for (int i = 0; i < m_iPins; i++)
        paStreams[i] = m_paStreams[i];
    paStreams[m_iPins] = pStream;
    delete[] m_paStreams;
    m_paStreams = paStreams;
    m_iPins++;
    IncrementPinVersion();
    return S_OK;
}

HRESULT CSource::RemovePin(CSourceStream* pStream)
{
    CAutoLock lock(&m_cStateLock);
    for (int i = 0; i < m_iPins; i++) {
        if (m_paStreams[i] != pStream)
            continue;
        // Closes the gap and keeps the order: removing index 1 of three pins moves index 2 down to
        // 1 and leaves m_iPins at 2. The array itself is not shrunk; the next AddPin copies only
        // the used entries.
        for (int j = i + 1; j < m_iPins; j++)
            m_paStreams[j - 1] = m_paStreams[j];
        m_iPins--;
        IncrementPinVersion();
        return S_OK;
    }
    return S_FALSE;
}

int CSource::FindPinNumber(IPin* iPin)
{
    CAutoLock lock(&m_cStateLock);
    for (int i = 0; i < m_iPins; i++)
        if (static_cast<IPin*>(m_paStreams[i]) == iPin)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------

CSourceStream::CSourceStream(const char* pObjectName, HRESULT* phr, CSource* ps, LPCWSTR pPinName)
    : CAMThread(phr), CBaseOutputPin(pObjectName, ps, ps->pStateLock(), phr, pPinName), m_pFilter(ps)
{
    HRESULT hr = m_pFilter->AddPin(this);
    if (FAILED(hr) && phr)
        *phr = hr;
}

CSourceStream::~CSourceStream()
{
    m_pFilter->RemovePin(this);
}

HRESULT CSourceStream::CheckMediaType(const CMediaType* pMediaType)
{
    CAutoLock lock(m_pFilter->pStateLock());
    // The search stops at the first index for which GetMediaType returns anything but S_OK, so an
    // override has to run out of types at some index.
    for (int i = 0;; i++) {
        CMediaType mt;
        if (GetMediaType(i, &mt) != S_OK)
            return E_FAIL;
        if (mt == *pMediaType)
            return S_OK;
    }
}

HRESULT CSourceStream::Active()
{
    CAutoLock lock(m_pFilter->pStateLock());
    // A filter that is already active has its workers, so a second thread is not created.
    if (m_pFilter->IsActive())
        return S_FALSE;
    if (!IsConnected())
        return S_OK;
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    if (!Create())
        return E_FAIL;
    hr = InitWorker();
    if (FAILED(hr)) {
        // The worker has ended after a failed OnThreadCreate.
        Close();
        return hr;
    }
    return PauseWorker();
}

HRESULT CSourceStream::Inactive()
{
    CAutoLock lock(m_pFilter->pStateLock());
    if (!IsConnected())
        return S_OK;
    HRESULT hr = CBaseOutputPin::Inactive();
    if (FAILED(hr))
        return hr;
    if (ThreadExists()) {
        hr = StopWorker();
        if (FAILED(hr))
            DbgLog((LOG_ERROR, 1, "Source worker refused to stop (0x%08lx)", hr));
        // CMD_EXIT has to follow CMD_STOP: the delivery loop answers an exit with E_UNEXPECTED and
        // carries on, and only ThreadProc's own loop acts on it.
        hr = ExitWorker();
        Close();
    }
    return S_OK;
}

DWORD CSourceStream::ThreadProc()
{
    DWORD com;
    // Until CMD_INIT arrives, every other command is refused, so OnThreadCreate runs before any
    // delivery.
    do {
        com = GetRequest();
        if (com != CMD_INIT)
            Reply(static_cast<DWORD>(E_UNEXPECTED));
    } while (com != CMD_INIT);

    HRESULT hr = OnThreadCreate();
    if (FAILED(hr)) {
        OnThreadDestroy();
        Reply(static_cast<DWORD>(hr));
        return 1;
    }
    Reply(S_OK);

    for (;;) {
        com = GetRequest();
        switch (com) {
        case CMD_EXIT:
            Reply(S_OK);
            OnThreadDestroy();
            return 0;
        case CMD_RUN:
        case CMD_PAUSE:
            // Replies before delivering; otherwise the sender, which holds the filter lock in
            // Active, would wait for the whole stream.
            Reply(S_OK);
            DoBufferProcessingLoop();
            break;
        // Reached both when delivery had already ended and when the loop left a stop pending,
        // which is why the loop does not reply to it.
        case CMD_STOP:
            Reply(S_OK);
            break;
        default:
            Reply(static_cast<DWORD>(E_NOTIMPL));
            break;
        }
    }
}

// Returns S_FALSE for a stop command, S_OK when the stream ends or downstream refuses, and the
// error when FillBuffer fails. ThreadProc ignores the value and waits for the next command in each
// case.
HRESULT CSourceStream::DoBufferProcessingLoop()
{
    OnThreadStartPlay();
    DWORD com;
    do {
        // CheckRequest only looks for a command without blocking, so commands are noticed between
        // samples, not during FillBuffer or Deliver.
        while (!CheckRequest(&com)) {
            IMediaSample* pSample = nullptr;
            HRESULT hr = GetDeliveryBuffer(&pSample, nullptr, nullptr, 0);
            if (FAILED(hr)) {
                // Decommitted on the way to a stop: wait for the command.
                Sleep(1);
                continue;
            }
            hr = FillBuffer(pSample);
            if (hr == S_OK) {
                hr = Deliver(pSample);
                pSample->Release();
                if (hr != S_OK) {
                    // Downstream refuses (flushing, stopping or failed):
                    // wait for the next command.
                    DbgLog((LOG_TRACE, 2, "Source delivery ended (0x%08lx)", hr));
                    return S_OK;
                }
            } else if (hr == S_FALSE) {
                pSample->Release();
                DeliverEndOfStream();
                return S_OK;
            } else {
                pSample->Release();
                DbgLog((LOG_ERROR, 1, "FillBuffer failed (0x%08lx)", hr));
                DeliverEndOfStream();
                m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
                return hr;
            }
        }
        // Commands that keep delivery going are answered here; a stop is
        // left pending for the thread procedure.
        if (com == CMD_RUN || com == CMD_PAUSE)
            Reply(S_OK);
        else if (com != CMD_STOP) {
            Reply(static_cast<DWORD>(E_UNEXPECTED));
        }
    } while (com != CMD_STOP);
    return S_FALSE;
}
