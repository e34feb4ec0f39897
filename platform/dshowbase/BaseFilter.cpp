/*
 * Implements the state, clock, graph membership and pin lookup that filters share, plus the
 * enumerator that walks a filter's pins. Stop, Pause and Run drive the connected pins through
 * GetPinCount and GetPin, which a derived filter supplies, and change m_State after the pins have
 * been called. Run goes through Pause when the filter is stopped, so pins are activated before
 * they run. The clock is reference counted, while the graph and its event sink are held as plain
 * pointers. CEnumPins keeps its filter alive and notes the pin version, so it can refuse to
 * continue after the pins change.
 */
#include "BaseFilter.h"
#include "BasePin.h"
#include "ComGuard.h"
#include "DebugTrace.h"

#include <cwchar>

CBaseFilter::CBaseFilter(const char* pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid, HRESULT*)
    : CUnknown(pName, pUnk), m_State(State_Stopped), m_pClock(nullptr), m_clsid(clsid), m_pLock(pLock),
      m_pName(nullptr), m_pGraph(nullptr), m_pSink(nullptr), m_PinVersion(1)
{}

// Only the clock is released: the graph and sink pointers hold no reference of their own.
CBaseFilter::~CBaseFilter()
{
    delete[] m_pName;
    if (m_pClock)
        m_pClock->Release();
}

STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IBaseFilter)
        return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    if (riid == IID_IMediaFilter)
        return GetInterface(static_cast<IMediaFilter*>(this), ppv);
    if (riid == IID_IPersist)
        return GetInterface(static_cast<IPersist*>(this), ppv);
    if (riid == IID_IAMovieSetup)
        return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

LPAMOVIESETUP_FILTER CBaseFilter::GetSetupData()
{
    // By default there is no setup data, which makes Register and Unregister return S_FALSE
    // without touching the filter mapper.
    return nullptr;
}

// Stream time is the clock's time minus the start given to Run: a clock at 70,000,000 and a start
// of 50,000,000 give 20,000,000, or 2 seconds.
HRESULT CBaseFilter::StreamTime(CRefTime& rtStream)
{
    if (!m_pClock)
        return VFW_E_NO_CLOCK;
    REFERENCE_TIME now = 0;
    HRESULT hr = m_pClock->GetTime(&now);
    if (FAILED(hr))
        return hr;
    rtStream = now - m_tStart.m_time;
    return S_OK;
}

HRESULT CBaseFilter::NotifyEvent(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2)
{
    IMediaEventSink* pSink = m_pSink;
    if (!pSink)
        return E_NOTIMPL;
    // For EC_COMPLETE the caller's second parameter is replaced, so the graph always learns which
    // filter finished.
    if (EventCode == EC_COMPLETE)
        EventParam2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
    return pSink->Notify(EventCode, EventParam1, EventParam2);
}

// An unconnected pin has nothing to renegotiate and gives S_OK. S_OK also comes back when the peer
// refuses the type and the connection is dropped, so success doesn't mean that the pins are still
// connected.
HRESULT CBaseFilter::ReconnectOrRelease(IPin* pOutput, const AM_MEDIA_TYPE* pmt)
{
    IPin* peer = nullptr;
    if (!pOutput || FAILED(pOutput->ConnectedTo(&peer)) || !peer)
        return S_OK;
    HRESULT hr = S_OK;
    // QueryAccept refuses with S_FALSE, which is a success code, so only an exact S_OK counts.
    if (peer->QueryAccept(pmt) == S_OK) {
        hr = ReconnectPin(pOutput, pmt);
    } else {
        // Disconnect acts on one pin only, so each end needs its own call.
        pOutput->Disconnect();
        peer->Disconnect();
    }
    peer->Release();
    return hr;
}

HRESULT CBaseFilter::ReconnectPin(IPin* pPin, const AM_MEDIA_TYPE* pmt)
{
    if (!m_pGraph)
        return E_NOINTERFACE;
    IFilterGraph2* pGraph2 = nullptr;
    // ReconnectEx can carry the wanted type. The older Reconnect below takes only the pin, so pmt
    // is lost there and the pins negotiate anew.
    if (SUCCEEDED(m_pGraph->QueryInterface(IID_IFilterGraph2, reinterpret_cast<void**>(&pGraph2)))) {
        HRESULT hr = pGraph2->ReconnectEx(pPin, pmt);
        pGraph2->Release();
        return hr;
    }
    return m_pGraph->Reconnect(pPin);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* pClsID)
{
    if (!pClsID)
        return E_POINTER;
    *pClsID = m_clsid;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Stop()
{
    CAutoLock lock(m_pLock);
    HRESULT hr = S_OK;
    if (m_State != State_Stopped) {
        // Every connected pin goes inactive, even after a failure.
        int cPins = GetPinCount();
        for (int c = 0; c < cPins; c++) {
            CBasePin* pPin = GetPin(c);
            if (pPin && pPin->IsConnected()) {
                HRESULT hrPin = GuardCom("Inactive", [&] { return pPin->Inactive(); });
                // Keeps the first failure while the remaining pins are still stopped. The filter
                // ends in State_Stopped even when an error is returned.
                if (FAILED(hrPin) && SUCCEEDED(hr))
                    hr = hrPin;
            }
        }
    }
    m_State = State_Stopped;
    return hr;
}

STDMETHODIMP CBaseFilter::Pause()
{
    CAutoLock lock(m_pLock);
    // Pins are activated only when coming from stopped; pausing a running filter changes just the
    // state.
    if (m_State == State_Stopped) {
        int cPins = GetPinCount();
        for (int c = 0; c < cPins; c++) {
            CBasePin* pPin = GetPin(c);
            if (pPin && pPin->IsConnected()) {
                HRESULT hr = GuardCom("Active", [&] { return pPin->Active(); });
                // Returns before m_State changes, so the filter still reports State_Stopped.
                if (FAILED(hr)) {
                    DbgLog((LOG_ERROR, 1, "Pause: pin %d failed to activate (0x%08lx)", c, hr));
                    return hr;
                }
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME tStart)
{
    CAutoLock lock(m_pLock);
    // Set before any pin runs, so that StreamTime is right for a pin that asks from its Run.
    // Calling Run on a running filter changes only this start time.
    m_tStart = tStart;
    if (m_State == State_Stopped) {
        // Pause takes m_pLock again on this thread, so the lock has to allow nested entry.
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    if (m_State != State_Running) {
        int cPins = GetPinCount();
        for (int c = 0; c < cPins; c++) {
            CBasePin* pPin = GetPin(c);
            if (pPin && pPin->IsConnected()) {
                HRESULT hr = GuardCom("Run", [&] { return pPin->Run(tStart); });
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Running;
    return S_OK;
}

// The timeout is ignored: state changes finish inside Stop, Pause and Run, so the current state is
// given at once.
STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE* State)
{
    if (!State)
        return E_POINTER;
    *State = m_State;
    return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* pClock)
{
    CAutoLock lock(m_pLock);
    // The new clock is referenced before the old one is released; setting the same clock again
    // could otherwise destroy it in between.
    if (pClock)
        pClock->AddRef();
    if (m_pClock)
        m_pClock->Release();
    m_pClock = pClock;
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** pClock)
{
    if (!pClock)
        return E_POINTER;
    // The lock keeps SetSyncSource from releasing the clock between the test and the AddRef.
    // Without a clock the caller gets null and S_OK.
    CAutoLock lock(m_pLock);
    if (m_pClock)
        m_pClock->AddRef();
    *pClock = m_pClock;
    return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    CEnumPins* pEnum = new (std::nothrow) CEnumPins(this, nullptr);
    *ppEnum = pEnum;
    if (!pEnum)
        return E_OUTOFMEMORY;
    // An enumerator starts with a count of 0, so this is the caller's reference.
    pEnum->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin)
{
    if (!ppPin)
        return E_POINTER;
    *ppPin = nullptr;
    if (!Id)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    int cPins = GetPinCount();
    for (int i = 0; i < cPins; i++) {
        CBasePin* pPin = GetPin(i);
        if (!pPin)
            continue;
        LPWSTR pinId = nullptr;
        if (SUCCEEDED(pPin->QueryId(&pinId)) && pinId) {
            bool match = wcscmp(pinId, Id) == 0;
            // QueryId hands over a string that the caller frees, so it goes right after the
            // comparison, match or not.
            CoTaskMemFree(pinId);
            // GetInterface adds a reference, which the caller must release.
            if (match)
                return GetInterface(static_cast<IPin*>(pPin), reinterpret_cast<void**>(ppPin));
        }
    }
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo)
{
    if (!pInfo)
        return E_POINTER;
    if (m_pName) {
        // wcsncpy writes no terminator when the name fills the space, so the last element is set
        // by hand. Longer names are cut.
        wcsncpy(pInfo->achName, m_pName, MAX_FILTER_NAME - 1);
        pInfo->achName[MAX_FILTER_NAME - 1] = L'\0';
    } else {
        pInfo->achName[0] = L'\0';
    }
    pInfo->pGraph = m_pGraph;
    // The caller owns this reference and has to release pGraph when it is not null.
    if (m_pGraph)
        m_pGraph->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName)
{
    CAutoLock lock(m_pLock);
    // Kept without AddRef: the graph holds references to its filters, and one in return would form
    // a cycle that never frees. A null pGraph means the filter is leaving, which clears the sink
    // as well.
    m_pGraph = pGraph;
    m_pSink = nullptr;
    if (pGraph) {
        IMediaEventSink* pSink = nullptr;
        if (SUCCEEDED(pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&pSink)))) {
            // The sink is part of the graph, which outlives our membership.
            m_pSink = pSink;
            pSink->Release();
        }
    }
    delete[] m_pName;
    m_pName = nullptr;
    if (pName) {
        size_t len = wcslen(pName) + 1;
        m_pName = new (std::nothrow) WCHAR[len];
        if (!m_pName)
            return E_OUTOFMEMORY;
        wmemcpy(m_pName, pName, len);
    }
    return S_OK;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR*)
{
    return E_NOTIMPL;
}

namespace {
HRESULT RegisterWithMapper(LPAMOVIESETUP_FILTER psetupdata, BOOL bRegister)
{
    // S_FALSE tells a filter without setup data apart from a registration that was carried out.
    if (!psetupdata)
        return S_FALSE;
    IFilterMapper2* pMapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&pMapper));
    if (FAILED(hr))
        return hr;
    hr = AMovieSetupRegisterFilter2(psetupdata, pMapper, bRegister);
    pMapper->Release();
    return hr;
}
}  // namespace

STDMETHODIMP CBaseFilter::Register()
{
    return RegisterWithMapper(GetSetupData(), TRUE);
}

STDMETHODIMP CBaseFilter::Unregister()
{
    return RegisterWithMapper(GetSetupData(), FALSE);
}

// ---------------------------------------------------------------------------

CEnumPins::CEnumPins(CBaseFilter* pFilter, const CEnumPins* pEnumPins)
    : m_cRef(0), m_Position(0), m_PinCount(0), m_pFilter(pFilter), m_Version(0)
{
    // Keeps the filter alive for as long as the enumerator exists, since every call goes back to
    // it.
    m_pFilter->AddRef();
    if (pEnumPins) {
        // A clone continues from the same position and keeps the version its source recorded, so
        // it goes out of sync at the same pin change.
        m_Position = pEnumPins->m_Position;
        m_PinCount = pEnumPins->m_PinCount;
        m_Version = pEnumPins->m_Version;
    } else {
        m_PinCount = m_pFilter->GetPinCount();
        m_Version = m_pFilter->GetPinVersion();
    }
}

CEnumPins::~CEnumPins()
{
    m_pFilter->Release();
}

STDMETHODIMP CEnumPins::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IEnumPins)
        return GetInterface(static_cast<IEnumPins*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumPins::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CEnumPins::Release()
{
    LONG ref = InterlockedDecrement(&m_cRef);
    if (ref == 0)
        delete this;
    return static_cast<ULONG>(ref);
}

STDMETHODIMP CEnumPins::Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched)
{
    if (!ppPins)
        return E_POINTER;
    // Without pcFetched the caller couldn't tell how many of several pins were returned, so it may
    // be left out only for requests of at most one.
    if (!pcFetched && cPins > 1)
        return E_INVALIDARG;
    if (pcFetched)
        *pcFetched = 0;
    if (AreWeOutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG fetched = 0;
    while (fetched < cPins && m_Position < m_PinCount) {
        // The position moves on even when the filter gives no pin, so a gap is passed over without
        // counting as fetched.
        CBasePin* pPin = m_pFilter->GetPin(m_Position++);
        if (!pPin)
            continue;
        ppPins[fetched] = pPin;
        pPin->AddRef();
        fetched++;
    }
    if (pcFetched)
        *pcFetched = fetched;
    // Asking for 3 when one pin is left stores that pin, sets the count to 1 and returns S_FALSE.
    // The caller still has to release it.
    return fetched == cPins ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumPins::Skip(ULONG cPins)
{
    if (AreWeOutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG left = static_cast<ULONG>(m_PinCount - m_Position);
    // Skipping too far leaves the position alone: with 2 left, Skip(3) returns S_FALSE and the
    // next call to Next still yields those 2.
    if (cPins > left)
        return S_FALSE;
    m_Position += static_cast<int>(cPins);
    return S_OK;
}

STDMETHODIMP CEnumPins::Reset()
{
    // Taking the current version and count is how an enumerator recovers from
    // VFW_E_ENUM_OUT_OF_SYNC, so no sync check is made here.
    m_Version = m_pFilter->GetPinVersion();
    m_PinCount = m_pFilter->GetPinCount();
    m_Position = 0;
    return S_OK;
}

STDMETHODIMP CEnumPins::Clone(IEnumPins** ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    if (AreWeOutOfSync()) {
        *ppEnum = nullptr;
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    CEnumPins* pEnum = new (std::nothrow) CEnumPins(m_pFilter, this);
    *ppEnum = pEnum;
    if (!pEnum)
        return E_OUTOFMEMORY;
    pEnum->AddRef();
    return S_OK;
}
