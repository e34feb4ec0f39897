/*
 * Plays a script of samples held in memory through one output pin. The pin offers the configured
 * types, and its worker thread copies one script entry into each buffer until the list runs out.
 * The filter holds what the pin works from: the script, the index where playing starts and the
 * type chosen through SetFormat. Seeking and loading from a stream both set that start index, and
 * a new worker thread picks it up. The pin's own m_next then tracks progress.
 */
#include "PushSource.h"

#include <cstring>

namespace kit {

// Bytes count on across samples and wrap at 256: with size 3, sample 2 holds 6, 7, 8 and sample
// 100 starts at 44 (300 - 256). Samples 0, 3, 6 and so on are sync points, and the times follow
// each other without gaps.
std::vector<SampleScript> CountingSamples(int count, int size, REFERENCE_TIME duration)
{
    std::vector<SampleScript> out(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        SampleScript& s = out[static_cast<size_t>(i)];
        s.data.resize(static_cast<size_t>(size));
        for (int k = 0; k < size; k++)
            s.data[static_cast<size_t>(k)] = static_cast<BYTE>(i * size + k);
        s.start = i * duration;
        s.stop = (i + 1) * duration;
        s.sync = (i % 3) == 0;
    }
    return out;
}

// ---------------------------------------------------------------------------

PushSourcePin::PushSourcePin(HRESULT* phr, PushSource* pFilter)
    : CSourceStream(NAME("Kit push source pin"), phr, pFilter, L"Output"), m_pSource(pFilter), m_next(0),
      m_delivered(0), m_newSegmentDue(false)
{}

PushSourcePin::~PushSourcePin() = default;

STDMETHODIMP PushSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IAMStreamConfig)
        return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    if (riid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT PushSourcePin::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    if (iPosition < 0)
        return E_INVALIDARG;
    const std::vector<CMediaType>& types = m_pSource->m_config.types;
    // After SetFormat the chosen type is the one type offered, at position 0, so a connection
    // cannot settle on another entry of the list.
    if (m_pSource->m_formatOverride >= 0) {
        if (iPosition > 0)
            return VFW_S_NO_MORE_ITEMS;
        *pmt = types[static_cast<size_t>(m_pSource->m_formatOverride)];
        return S_OK;
    }
    if (static_cast<size_t>(iPosition) >= types.size())
        return VFW_S_NO_MORE_ITEMS;
    *pmt = types[static_cast<size_t>(iPosition)];
    return S_OK;
}

// Raises the peer's request to the configured minimum and keeps larger wishes: 1 buffer of 8192
// bytes against a configured 2 of 4096 becomes 2 of 8192.
HRESULT PushSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest)
{
    const PushSourceConfig& c = m_pSource->m_config;
    if (pRequest->cBuffers < c.buffers)
        pRequest->cBuffers = c.buffers;
    if (pRequest->cbBuffer < c.bufferSize)
        pRequest->cbBuffer = c.bufferSize;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(pRequest, &actual);
    if (FAILED(hr))
        return hr;
    // A smaller buffer than asked for is refused, while a smaller buffer count is accepted.
    return actual.cbBuffer < pRequest->cbBuffer ? E_FAIL : S_OK;
}

HRESULT PushSourcePin::OnThreadCreate()
{
    // Each new worker thread begins at the start index again, so a stop and a second run replay
    // the same samples.
    m_next = m_pSource->m_startIndex;
    m_newSegmentDue = false;
    return S_OK;
}

HRESULT PushSourcePin::FillBuffer(IMediaSample* pSample)
{
    const std::vector<SampleScript>& samples = m_pSource->m_config.samples;
    // S_FALSE tells CSourceStream that the stream has ended. A start index equal to the script's
    // size therefore gives an empty stream, not an error.
    if (m_next < 0 || static_cast<size_t>(m_next) >= samples.size())
        return S_FALSE;
    const SampleScript& s = samples[static_cast<size_t>(m_next)];
    // This sleeps on the worker thread, so the worker cannot answer a stop command until the delay
    // is over.
    if (s.delayMs)
        Sleep(s.delayMs);
    BYTE* p = nullptr;
    HRESULT hr = pSample->GetPointer(&p);
    if (FAILED(hr))
        return hr;
    if (static_cast<LONG>(s.data.size()) > pSample->GetSize())
        return VFW_E_BUFFER_OVERFLOW;
    if (!s.data.empty())
        memcpy(p, s.data.data(), s.data.size());
    pSample->SetActualDataLength(static_cast<LONG>(s.data.size()));
    // Allocator buffers are reused, so times and flags are written for each sample, and an untimed
    // one has its times cleared explicitly.
    REFERENCE_TIME start = s.start, stop = s.stop;
    if (s.hasTime)
        pSample->SetTime(&start, s.hasStop ? &stop : nullptr);
    else
        pSample->SetTime(nullptr, nullptr);
    pSample->SetSyncPoint(s.sync);
    pSample->SetDiscontinuity(s.discontinuity);
    pSample->SetPreroll(s.preroll);
    if (s.typeChange)
        pSample->SetMediaType(s.typeChange.get());
    m_next++;
    // Counts filled samples: the base class has not yet passed this one downstream.
    InterlockedIncrement(&m_delivered);
    return S_OK;
}

STDMETHODIMP PushSourcePin::SetFormat(AM_MEDIA_TYPE* pmt)
{
    if (!pmt)
        return E_POINTER;
    // The state lock keeps the connection check and the change of type together; a connected pin
    // keeps its type.
    CAutoLock lock(m_pSource->pStateLock());
    if (IsConnected())
        return VFW_E_ALREADY_CONNECTED;
    CMediaType wanted(*pmt);
    const std::vector<CMediaType>& types = m_pSource->m_config.types;
    for (size_t i = 0; i < types.size(); i++) {
        if (types[i] == wanted) {
            m_pSource->m_formatOverride = static_cast<int>(i);
            // Type enumerators handed out earlier become out of date, since the list of offered
            // types has just changed.
            IncrementTypeVersion();
            return S_OK;
        }
    }
    return VFW_E_TYPE_NOT_ACCEPTED;
}

STDMETHODIMP PushSourcePin::GetFormat(AM_MEDIA_TYPE** ppmt)
{
    if (!ppmt)
        return E_POINTER;
    CMediaType mt;
    HRESULT hr = IsConnected() ? mt.Set(m_mt) : GetMediaType(0, &mt);
    // GetMediaType answers an empty list with VFW_S_NO_MORE_ITEMS, which is a success code, so
    // anything but S_OK has to become a failure here.
    if (hr != S_OK)
        return FAILED(hr) ? hr : E_FAIL;
    *ppmt = CreateMediaType(&mt);
    return *ppmt ? S_OK : E_OUTOFMEMORY;
}

// Counts all configured types, whatever SetFormat chose. The size is 0 because GetStreamCaps fills
// no capability structure.
STDMETHODIMP PushSourcePin::GetNumberOfCapabilities(int* piCount, int* piSize)
{
    if (!piCount || !piSize)
        return E_POINTER;
    *piCount = static_cast<int>(m_pSource->m_config.types.size());
    *piSize = 0;
    return S_OK;
}

STDMETHODIMP PushSourcePin::GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE*)
{
    if (!ppmt)
        return E_POINTER;
    const std::vector<CMediaType>& types = m_pSource->m_config.types;
    if (iIndex < 0 || static_cast<size_t>(iIndex) >= types.size())
        return S_FALSE;
    *ppmt = CreateMediaType(&types[static_cast<size_t>(iIndex)]);
    return *ppmt ? S_OK : E_OUTOFMEMORY;
}

namespace {
const DWORD kSeekCaps =
    AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetCurrentPos;
}

STDMETHODIMP PushSourcePin::GetCapabilities(DWORD* pCapabilities)
{
    if (!pCapabilities)
        return E_POINTER;
    *pCapabilities = kSeekCaps;
    return S_OK;
}

STDMETHODIMP PushSourcePin::CheckCapabilities(DWORD* pCapabilities)
{
    if (!pCapabilities)
        return E_POINTER;
    // Leaves the supported part of the question in place: absolute plus backward seeking returns
    // S_FALSE with the absolute bit left, and backward alone returns E_FAIL.
    DWORD asked = *pCapabilities;
    *pCapabilities &= kSeekCaps;
    if (*pCapabilities == asked)
        return S_OK;
    return *pCapabilities ? S_FALSE : E_FAIL;
}

STDMETHODIMP PushSourcePin::GetDuration(LONGLONG* pDuration)
{
    if (!pDuration)
        return E_POINTER;
    // The last entry's stop time counts as the duration, so the script has to be in time order.
    const std::vector<SampleScript>& samples = m_pSource->m_config.samples;
    *pDuration = samples.empty() ? 0 : samples.back().stop;
    return S_OK;
}

STDMETHODIMP PushSourcePin::GetStopPosition(LONGLONG* pStop)
{
    return GetDuration(pStop);
}

STDMETHODIMP PushSourcePin::GetCurrentPosition(LONGLONG* pCurrent)
{
    if (!pCurrent)
        return E_POINTER;
    const std::vector<SampleScript>& samples = m_pSource->m_config.samples;
    // This is the position where playing starts, not how far the worker has come; a start index
    // past the last sample reads as 0.
    size_t i = static_cast<size_t>(m_pSource->m_startIndex);
    *pCurrent = i < samples.size() ? samples[i].start : 0;
    return S_OK;
}

STDMETHODIMP PushSourcePin::ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*)
{
    return E_NOTIMPL;
}

STDMETHODIMP PushSourcePin::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG*, DWORD)
{
    // Other positioning modes succeed without moving anything, and the stop position is not used.
    if ((dwCurrentFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_AbsolutePositioning)
        return S_OK;
    if (!pCurrent)
        return E_POINTER;
    const std::vector<SampleScript>& samples = m_pSource->m_config.samples;
    // Picks the first sample that starts at or after the wanted time. With starts 0, 100 and 200,
    // a seek to 150 gives index 2; a seek to 250 gives 3, one past the end, and the stream ends at
    // once.
    int index = static_cast<int>(samples.size());
    for (size_t i = 0; i < samples.size(); i++) {
        if (samples[i].start >= *pCurrent) {
            index = static_cast<int>(i);
            break;
        }
    }
    LONGLONG duration = 0;
    GetDuration(&duration);

    // Held while the worker is stopped and restarted, so FillBuffer must not take this lock or the
    // two could wait for each other.
    CAutoLock lock(m_pSource->pStateLock());
    m_pSource->m_startIndex = index;
    // Without a worker the stored index is enough: OnThreadCreate reads it when streaming starts.
    if (!ThreadExists())
        return S_OK;
    // Flush what is on its way downstream, restart the worker at the new
    // position and announce the new segment.
    DeliverBeginFlush();
    // The flush has to begin first, because it frees a worker blocked in a downstream call. It
    // ends only after the worker has stopped, so no old sample can follow it.
    StopWorker();
    m_next = index;
    DeliverEndFlush();
    // The segment starts at the time asked for, not at the chosen sample's start (150, not 200, in
    // the example above).
    DeliverNewSegment(*pCurrent, duration, 1.0);
    return PauseWorker();
}

STDMETHODIMP PushSourcePin::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop)
{
    if (pCurrent)
        GetCurrentPosition(pCurrent);
    if (pStop)
        GetDuration(pStop);
    return S_OK;
}

STDMETHODIMP PushSourcePin::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest)
{
    if (pEarliest)
        *pEarliest = 0;
    if (pLatest)
        GetDuration(pLatest);
    return S_OK;
}

STDMETHODIMP PushSourcePin::SetRate(double dRate)
{
    return dRate == 1.0 ? S_OK : E_INVALIDARG;
}

STDMETHODIMP PushSourcePin::GetRate(double* pdRate)
{
    if (!pdRate)
        return E_POINTER;
    *pdRate = 1.0;
    return S_OK;
}

STDMETHODIMP PushSourcePin::GetPreroll(LONGLONG* pllPreroll)
{
    if (!pllPreroll)
        return E_POINTER;
    *pllPreroll = 0;
    return S_OK;
}

// ---------------------------------------------------------------------------

PushSource::PushSource(const PushSourceConfig& config, HRESULT* phr)
    : CSource(NAME("Kit push source"), nullptr, config.classId, phr), CPersistStream(nullptr, phr), m_config(config),
      m_pPin(nullptr), m_startIndex(0), m_formatOverride(-1)
{
    // Counted before anything can fail, because CreateChecked deletes a half-built object and the
    // destructor then counts it down.
    CountConstruction();
    // The CSourceStream constructor adds the pin to the filter and CSource deletes it, so the
    // destructor here must not.
    m_pPin = new (std::nothrow) PushSourcePin(phr, this);
    if (!m_pPin && phr)
        *phr = E_OUTOFMEMORY;
}

PushSource::~PushSource()
{
    CountDestruction();
}

PushSource* PushSource::Create(const PushSourceConfig& config, HRESULT* phr)
{
    return CreateChecked<PushSource>(phr, [&](HRESULT* h) { return new (std::nothrow) PushSource(config, h); });
}

STDMETHODIMP PushSource::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IFileSourceFilter)
        return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
    if (riid == IID_IPersistStream)
        return GetInterface(static_cast<IPersistStream*>(this), ppv);
    return CSource::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP PushSource::GetClassID(CLSID* pClsid)
{
    // Both the filter base and CPersistStream bring in GetClassID; this picks the filter's, which
    // returns the configured class id.
    return CBaseFilter::GetClassID(pClsid);
}

STDMETHODIMP PushSource::Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE*)
{
    if (!pszFileName)
        return E_POINTER;
    CAutoLock lock(pStateLock());
    // The name is just remembered for GetCurFile; no file is opened and the samples still come
    // from the script.
    m_file = pszFileName;
    return S_OK;
}

STDMETHODIMP PushSource::GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt)
{
    if (!ppszFileName)
        return E_POINTER;
    CAutoLock lock(pStateLock());
    // Includes the terminating null: a three-character name takes 8 bytes. With no file loaded the
    // caller gets an empty string, not an error, and frees it with CoTaskMemFree.
    size_t bytes = (m_file.size() + 1) * sizeof(WCHAR);
    *ppszFileName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*ppszFileName)
        return E_OUTOFMEMORY;
    memcpy(*ppszFileName, m_file.c_str(), bytes);
    if (pmt) {
        CMediaType mt;
        m_pPin->GetMediaType(0, &mt);
        // Copies the format block too, so the caller has to free it with FreeMediaType.
        CopyMediaType(pmt, &mt);
    }
    return S_OK;
}

HRESULT PushSource::WriteToStream(IStream* pStream)
{
    // The start index is the whole saved state; the file name and the chosen type are not stored.
    return WriteInt(pStream, m_startIndex);
}

HRESULT PushSource::ReadFromStream(IStream* pStream)
{
    if (mPS_dwFileVersion != GetSoftwareVersion())
        return VFW_E_INVALID_FILE_VERSION;
    HRESULT hr = S_OK;
    int index = ReadInt(pStream, hr);
    if (FAILED(hr))
        return hr;
    // An index equal to the sample count is valid, since a seek past the end stores it: with 5
    // samples, 0 to 5 load and 6 is refused. On failure the old index stays.
    if (index < 0 || static_cast<size_t>(index) > m_config.samples.size())
        return VFW_E_INVALID_FILE_FORMAT;
    m_startIndex = index;
    return S_OK;
}

}  // namespace kit
