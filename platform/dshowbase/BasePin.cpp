/*
 * Negotiates, holds and ends connections between pins, and enumerates the media types a pin
 * offers. Connect leads through AgreeMediaType and TryMediaTypes to AttemptConnection, which calls
 * ReceiveConnection on the peer; both ends run CheckConnect, CheckMediaType, SetMediaType and
 * CompleteConnect in that order, and undo a failure with BreakConnect. m_Connected and m_mt hold
 * the result, and m_pLock guards the connecting and disconnecting. CEnumMediaTypes walks
 * GetMediaType by index and refuses to go on once the pin's type version has changed.
 */
#include "BasePin.h"
#include "ComGuard.h"
#include "DebugTrace.h"

#include <cstring>
#include <cwchar>

namespace {
WCHAR* CopyName(LPCWSTR pName)
{
    // Null comes back both for a null name and for a failed allocation; the constructor tells them
    // apart by looking at pName. The copy is freed with delete[].
    if (!pName)
        return nullptr;
    size_t len = wcslen(pName) + 1;
    WCHAR* p = new (std::nothrow) WCHAR[len];
    if (p)
        wmemcpy(p, pName, len);
    return p;
}

// S_FALSE from a type check means "no" as much as a failure code does.
HRESULT TypeRefusal(HRESULT hr)
{
    // Without this, S_FALSE would pass the SUCCEEDED test on the connecting pin, which would then
    // hold a connection this pin had refused.
    return hr == S_FALSE ? VFW_E_TYPE_NOT_ACCEPTED : hr;
}
}  // namespace

CBasePin::CBasePin(const char* pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName,
                   PIN_DIRECTION dir)
    : CUnknown(pObjectName, nullptr), m_pName(CopyName(pName)), m_Connected(nullptr), m_dir(dir), m_pLock(pLock),
      m_bRunTimeError(FALSE), m_bCanReconnectWhenActive(FALSE), m_bTryMyTypesFirst(FALSE), m_pFilter(pFilter),
      m_pQSink(nullptr), m_TypeVersion(1), m_tStart(0), m_tStop(MAX_TIME), m_dRate(1.0)
{
    // *phr is written only on failure, so an error already stored by another constructor survives.
    if (pName && !m_pName && phr)
        *phr = E_OUTOFMEMORY;
}

CBasePin::~CBasePin()
{
    // A filter that is destroyed while connected drops the reference only;
    // the peer disconnects itself when its own filter goes.
    if (m_Connected) {
        m_Connected->Release();
        m_Connected = nullptr;
    }
    delete[] m_pName;
}

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IPin)
        return GetInterface(static_cast<IPin*>(this), ppv);
    if (riid == IID_IQualityControl)
        return GetInterface(static_cast<IQualityControl*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef()
{
    // A pin has no lifetime of its own: references to it count on the filter, so whoever holds a
    // pin keeps the whole filter alive.
    return m_pFilter->AddRef();
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease()
{
    return m_pFilter->Release();
}

HRESULT CBasePin::SetMediaType(const CMediaType* pmt)
{
    return m_mt.Set(*pmt);
}

HRESULT CBasePin::CheckConnect(IPin* pPin)
{
    PIN_DIRECTION pd;
    HRESULT hr = pPin->QueryDirection(&pd);
    if (FAILED(hr))
        return hr;
    // Two inputs or two outputs cannot be joined. Overrides call this first and then add their own
    // demands, as CBaseOutputPin does for its transport.
    if (pd == m_dir)
        return VFW_E_INVALID_DIRECTION;
    return S_OK;
}

HRESULT CBasePin::BreakConnect()
{
    return S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin*)
{
    return S_OK;
}

HRESULT CBasePin::GetMediaType(int, CMediaType*)
{
    // As CEnumMediaTypes ends its list at anything but S_OK, a pin that does not override this
    // offers an empty list.
    return E_UNEXPECTED;
}

HRESULT CBasePin::Run(REFERENCE_TIME)
{
    return S_OK;
}

STDMETHODIMP CBasePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt)
{
    if (!pReceivePin)
        return E_POINTER;
    // Held through the whole negotiation, so no other Connect or Disconnect on this pin can step
    // in between two attempts.
    CAutoLock lock(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive)
        return VFW_E_NOT_STOPPED;
    CMediaType partial;
    if (pmt)
        partial = *pmt;
    // A null type stays null here rather than becoming an empty CMediaType, as null tells
    // AgreeMediaType that there is no wish at all.
    HRESULT hr = AgreeMediaType(pReceivePin, pmt ? &partial : nullptr);
    if (FAILED(hr)) {
        DbgLog((LOG_TRACE, 2, "Connect failed (0x%08lx)", hr));
        return hr;
    }
    return S_OK;
}

HRESULT CBasePin::AttemptConnection(IPin* pReceivePin, const CMediaType* pmt)
{
    // One complete attempt with one concrete type. It leaves the pin either connected or ready for
    // the next candidate, which TryMediaTypes relies on when it calls this in a loop.
    HRESULT hr = GuardCom("CheckConnect", [&] { return CheckConnect(pReceivePin); });
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    hr = GuardCom("CheckMediaType", [&] { return CheckMediaType(pmt); });
    // S_FALSE is a refusal too, hence the test against S_OK; it is turned into a failure code so
    // that callers can use SUCCEEDED.
    if (hr != S_OK) {
        BreakConnect();
        return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Set before the remaining steps, so that SetMediaType and CompleteConnect overrides already
    // see the peer. From here on each failure has to give this reference back.
    m_Connected = pReceivePin;
    m_Connected->AddRef();
    hr = GuardCom("SetMediaType", [&] { return SetMediaType(pmt); });
    if (SUCCEEDED(hr)) {
        // The peer runs its own checks and completes its side inside this call, so CompleteConnect
        // below works with a peer that is already connected.
        hr = pReceivePin->ReceiveConnection(static_cast<IPin*>(this), pmt);
        if (SUCCEEDED(hr)) {
            hr = GuardCom("CompleteConnect", [&] { return CompleteConnect(pReceivePin); });
            if (SUCCEEDED(hr))
                return hr;
            // The receiver took the connection: undo it there too.
            pReceivePin->Disconnect();
        }
    }
    m_Connected->Release();
    m_Connected = nullptr;
    BreakConnect();
    return hr;
}

HRESULT CBasePin::TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum)
{
    // Starts the list at its first type and takes over the pin's current type version, so the
    // enumerator is not out of sync from the outset.
    HRESULT hr = pEnum->Reset();
    if (FAILED(hr))
        return hr;
    // The most telling failure wins over a plain refusal of a type.
    HRESULT hrFailure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (;;) {
        AM_MEDIA_TYPE* pMediaType = nullptr;
        ULONG fetched = 0;
        hr = pEnum->Next(1, &pMediaType, &fetched);
        if (hr != S_OK || fetched != 1 || !pMediaType) {
            if (pMediaType)
                DeleteMediaType(pMediaType);
            // The end of the list is the normal way out after no type has worked.
            return hrFailure;
        }
        // The enumerator's record is ours to free; copying it first means that each path below is
        // free of that duty.
        CMediaType candidate(*pMediaType);
        DeleteMediaType(pMediaType);
        // A partial type acts as a filter: one that names just a major type lets through the
        // candidates of that major type. Null lets all through.
        if (pmt && !candidate.MatchesPartial(pmt))
            continue;
        hr = AttemptConnection(pReceivePin, &candidate);
        if (SUCCEEDED(hr))
            return hr;
        // These three codes say little more than "not this type". If the first candidate fails
        // with VFW_E_TYPE_NOT_ACCEPTED and the second with VFW_E_NO_TRANSPORT, the caller gets
        // VFW_E_NO_TRANSPORT. Of several telling codes the last one is kept.
        if (hr != E_FAIL && hr != E_INVALIDARG && hr != VFW_E_TYPE_NOT_ACCEPTED)
            hrFailure = hr;
    }
}

HRESULT CBasePin::AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt)
{
    // A fully specified type leaves nothing to negotiate: it is tried once, and neither pin's list
    // is consulted.
    if (pmt && !pmt->IsPartiallySpecified())
        return AttemptConnection(pReceivePin, pmt);

    HRESULT hrFailure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (int pass = 0; pass < 2; pass++) {
        // Pass 0 uses the receiving pin's types, unless this pin prefers its own.
        bool mine = (pass == 0) == (m_bTryMyTypesFirst != FALSE);
        IEnumMediaTypes* pEnum = nullptr;
        HRESULT hr = mine ? EnumMediaTypes(&pEnum) : pReceivePin->EnumMediaTypes(&pEnum);
        // A pin that cannot list its types does not end the search; the other pin's list may still
        // hold a match.
        if (FAILED(hr) || !pEnum)
            continue;
        hr = TryMediaTypes(pReceivePin, pmt, pEnum);
        pEnum->Release();
        if (SUCCEEDED(hr))
            return hr;
        if (hr != VFW_E_NO_ACCEPTABLE_TYPES)
            hrFailure = hr;
    }
    return hrFailure;
}

STDMETHODIMP CBasePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt)
{
    if (!pConnector || !pmt)
        return E_POINTER;
    // The mirror of AttemptConnection on the pin being connected to. It takes the type as given
    // and does not search for another.
    CAutoLock lock(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive)
        return VFW_E_NOT_STOPPED;
    HRESULT hr = GuardCom("CheckConnect", [&] { return CheckConnect(pConnector); });
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    CMediaType mt(*pmt);
    hr = GuardCom("CheckMediaType", [&] { return CheckMediaType(&mt); });
    if (hr != S_OK) {
        BreakConnect();
        return TypeRefusal(hr);
    }
    m_Connected = pConnector;
    m_Connected->AddRef();
    hr = GuardCom("SetMediaType", [&] { return SetMediaType(&mt); });
    if (SUCCEEDED(hr)) {
        hr = GuardCom("CompleteConnect", [&] { return CompleteConnect(pConnector); });
        if (SUCCEEDED(hr))
            return S_OK;
    }
    // Undoes the steps in the same way as AttemptConnection: the peer's reference goes first, then
    // whatever BreakConnect has to release.
    m_Connected->Release();
    m_Connected = nullptr;
    BreakConnect();
    return hr;
}

HRESULT CBasePin::DisconnectInternal()
{
    // S_FALSE tells the caller that there was nothing to disconnect, without making it an error.
    if (!m_Connected)
        return S_FALSE;
    // Called while m_Connected is still set, so an override can still reach the peer. If it fails,
    // the connection and its type stay as they are.
    HRESULT hr = BreakConnect();
    if (FAILED(hr))
        return hr;
    m_Connected->Release();
    m_Connected = nullptr;
    // Clears the agreed type, so that it does not outlast the connection.
    m_mt.InitMediaType();
    return S_OK;
}

STDMETHODIMP CBasePin::Disconnect()
{
    CAutoLock lock(m_pLock);
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    // DisconnectInternal checks neither the lock nor the state; both have been dealt with here.
    return DisconnectInternal();
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** ppPin)
{
    if (!ppPin)
        return E_POINTER;
    IPin* pPin = m_Connected;
    *ppPin = pPin;
    if (!pPin)
        return VFW_E_NOT_CONNECTED;
    // The caller receives a reference of its own and has to release it.
    pPin->AddRef();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt)
{
    if (!pmt)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (!m_Connected) {
        // Even on failure the record is well defined: all zero apart from fixed samples of size 1,
        // with no format block for the caller to free.
        memset(pmt, 0, sizeof *pmt);
        pmt->bFixedSizeSamples = TRUE;
        pmt->lSampleSize = 1;
        return VFW_E_NOT_CONNECTED;
    }
    // A deep copy, format block included, which the caller frees.
    return CopyMediaType(pmt, &m_mt);
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* pInfo)
{
    if (!pInfo)
        return E_POINTER;
    pInfo->pFilter = m_pFilter;
    // The reference passes to the caller, who must release pFilter after use.
    if (m_pFilter)
        m_pFilter->AddRef();
    if (m_pName) {
        // wcsncpy writes no terminator when the name fills the space, so a longer name is cut and
        // the last element is set by hand.
        wcsncpy(pInfo->achName, m_pName, MAX_PIN_NAME - 1);
        pInfo->achName[MAX_PIN_NAME - 1] = L'\0';
    } else {
        pInfo->achName[0] = L'\0';
    }
    pInfo->dir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* pPinDir)
{
    if (!pPinDir)
        return E_POINTER;
    *pPinDir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* Id)
{
    if (!Id)
        return E_POINTER;
    LPCWSTR name = m_pName ? m_pName : L"";
    // The pin's name serves as its id. The size includes the terminator, so "Out" takes 4
    // characters, and a pin without a name yields an empty string, not null. The caller frees it
    // with CoTaskMemFree.
    size_t bytes = (wcslen(name) + 1) * sizeof(WCHAR);
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*Id)
        return E_OUTOFMEMORY;
    memcpy(*Id, name, bytes);
    return S_OK;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt)
{
    if (!pmt)
        return E_POINTER;
    // The copy is made inside the guarded call, so it runs under GuardCom just as the check does.
    HRESULT hr = GuardCom("QueryAccept", [&] {
        CMediaType mt(*pmt);
        return CheckMediaType(&mt);
    });
    // Failure codes are folded into S_FALSE: the question is only whether the type would do.
    return hr == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    CEnumMediaTypes* pEnum = new (std::nothrow) CEnumMediaTypes(this, nullptr);
    *ppEnum = pEnum;
    if (!pEnum)
        return E_OUTOFMEMORY;
    // The enumerator starts with a count of 0, so this first reference is the one the caller
    // releases.
    pEnum->AddRef();
    return S_OK;
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin**, ULONG*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::EndOfStream()
{
    return S_OK;
}

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    // Stores the values and passes nothing on; forwarding a segment downstream is up to derived
    // code. Until the first call the segment runs from 0 to MAX_TIME at rate 1.0.
    m_tStart = tStart;
    m_tStop = tStop;
    m_dRate = dRate;
    return S_OK;
}

STDMETHODIMP CBasePin::Notify(IBaseFilter*, Quality)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::SetSink(IQualityControl* piqc)
{
    CAutoLock lock(m_pLock);
    // No reference is taken, so the sink has to be cleared with null before it goes away. With
    // null, CBaseInputPin::PassNotify falls back to the connected pin.
    m_pQSink = piqc;
    return S_OK;
}

// ---------------------------------------------------------------------------

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pPin, const CEnumMediaTypes* pEnumMediaTypes)
    : m_cRef(0), m_Position(0), m_pPin(pPin), m_Version(0)
{
    // Keeps the pin, and through it the filter, alive while the enumerator exists.
    m_pPin->AddRef();
    if (pEnumMediaTypes) {
        // A clone takes over the version along with the position, so it goes out of sync at the
        // same change as its source.
        m_Position = pEnumMediaTypes->m_Position;
        m_Version = pEnumMediaTypes->m_Version;
    } else {
        m_Version = m_pPin->GetMediaTypeVersion();
    }
}

CEnumMediaTypes::~CEnumMediaTypes()
{
    m_pPin->Release();
}

STDMETHODIMP CEnumMediaTypes::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IEnumMediaTypes)
        return GetInterface(static_cast<IEnumMediaTypes*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumMediaTypes::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CEnumMediaTypes::Release()
{
    // The result is kept in a local because m_cRef is gone after the delete.
    LONG ref = InterlockedDecrement(&m_cRef);
    if (ref == 0)
        delete this;
    return static_cast<ULONG>(ref);
}

STDMETHODIMP CEnumMediaTypes::Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched)
{
    if (!ppMediaTypes)
        return E_POINTER;
    // Without a count the caller could not tell how many of several records were filled, so null
    // is allowed for a single type only.
    if (!pcFetched && cMediaTypes > 1)
        return E_INVALIDARG;
    if (pcFetched)
        *pcFetched = 0;
    if (AreWeOutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG fetched = 0;
    while (fetched < cMediaTypes) {
        CMediaType mt;
        // Anything but S_OK ends the list. Asking for 5 types of a pin that has 3 stores 3
        // records, sets the count to 3 and returns S_FALSE.
        if (GuardCom("GetMediaType", [&] { return m_pPin->GetMediaType(m_Position, &mt); }) != S_OK)
            break;
        m_Position++;
        AM_MEDIA_TYPE* p = CreateMediaType(&mt);
        if (!p) {
            // The count still reads 0 at this point, so the caller will not free the records
            // already stored; they are freed here.
            for (ULONG i = 0; i < fetched; i++)
                DeleteMediaType(ppMediaTypes[i]);
            return E_OUTOFMEMORY;
        }
        ppMediaTypes[fetched++] = p;
    }
    if (pcFetched)
        *pcFetched = fetched;
    return fetched == cMediaTypes ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumMediaTypes::Skip(ULONG cMediaTypes)
{
    if (AreWeOutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    while (cMediaTypes > 0) {
        CMediaType mt;
        // The position keeps what was skipped before the end: Skip(4) from the start of a 3-type
        // list returns S_FALSE and leaves it at 3, where Next finds nothing.
        if (m_pPin->GetMediaType(m_Position, &mt) != S_OK)
            return S_FALSE;
        m_Position++;
        cMediaTypes--;
    }
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Reset()
{
    m_Position = 0;
    // Taking the current version makes Reset the way back after VFW_E_ENUM_OUT_OF_SYNC.
    m_Version = m_pPin->GetMediaTypeVersion();
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Clone(IEnumMediaTypes** ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    // A stale enumerator is not cloned, as the copy would inherit the old version and be just as
    // unusable until a Reset.
    if (AreWeOutOfSync()) {
        *ppEnum = nullptr;
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    CEnumMediaTypes* pEnum = new (std::nothrow) CEnumMediaTypes(m_pPin, this);
    *ppEnum = pEnum;
    if (!pEnum)
        return E_OUTOFMEMORY;
    pEnum->AddRef();
    return S_OK;
}
