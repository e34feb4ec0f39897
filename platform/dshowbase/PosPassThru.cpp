/*
 * Answers seeking calls by asking the pin connected to m_pPin for the matching interface and
 * passing the call on. CMediaPosition supplies the IDispatch part and the interface lookup, and
 * CPosPassThru adds the forwarding. SeekingTarget and GetPeer find the peer afresh for each
 * request and return a reference that the user of the pointer must release. Nothing about the peer
 * is cached, so a reconnection or a call to SetPin takes effect with the next request.
 */
#include "PosPassThru.h"

CMediaPosition::CMediaPosition(const char* pName, LPUNKNOWN pUnk, HRESULT*) : CUnknown(pName, pUnk) {}

// IDispatch is handed out through the IMediaPosition base; other interfaces are left to CUnknown.
STDMETHODIMP CMediaPosition::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMediaPosition)
        return GetInterface(static_cast<IMediaPosition*>(this), ppv);
    if (riid == IID_IDispatch)
        return GetInterface(static_cast<IDispatch*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// A count of 0 tells automation clients that there is no type information, in line with the
// E_NOTIMPL of the three methods below.
STDMETHODIMP CMediaPosition::GetTypeInfoCount(UINT* pctinfo)
{
    if (!pctinfo)
        return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

STDMETHODIMP CMediaPosition::GetTypeInfo(UINT, LCID, ITypeInfo** pptinfo)
{
    if (pptinfo)
        *pptinfo = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CMediaPosition::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CMediaPosition::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return E_NOTIMPL;
}

// ---------------------------------------------------------------------------

CPosPassThru::CPosPassThru(const char* pName, LPUNKNOWN pUnk, HRESULT* phr, IPin* pPin)
    : CMediaPosition(pName, pUnk), m_pPin(pPin)
{
    // A constructor cannot return a failure, so a null pin is reported through phr;
    // CreatePosPassThru checks it and deletes the object.
    if (!pPin && phr)
        *phr = E_POINTER;
}

STDMETHODIMP CPosPassThru::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // Only IMediaSeeking is added here; IMediaPosition and the rest are found by the base class.
    if (riid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CMediaPosition::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CPosPassThru::SeekingTarget(IMediaSeeking** ppMS)
{
    *ppMS = nullptr;
    IPin* pConnected = nullptr;
    // A missing pin, a failed ConnectedTo and a null result all count as unconnected and give the
    // same E_NOTIMPL.
    if (!m_pPin || FAILED(m_pPin->ConnectedTo(&pConnected)) || !pConnected)
        return E_NOTIMPL;
    HRESULT hr = pConnected->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(ppMS));
    // ConnectedTo returned the pin with a reference. The queried interface holds its own, so the
    // pin can be released whether or not the query worked.
    pConnected->Release();
    if (FAILED(hr)) {
        *ppMS = nullptr;
        return E_NOTIMPL;
    }
    return S_OK;
}

// Works as SeekingTarget does, but for IMediaPosition. The forwarding macro releases the result
// after its one call.
HRESULT CPosPassThru::GetPeer(IMediaPosition** ppMP)
{
    *ppMP = nullptr;
    IPin* pConnected = nullptr;
    if (!m_pPin || FAILED(m_pPin->ConnectedTo(&pConnected)) || !pConnected)
        return E_NOTIMPL;
    HRESULT hr = pConnected->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(ppMP));
    pConnected->Release();
    if (FAILED(hr)) {
        *ppMP = nullptr;
        return E_NOTIMPL;
    }
    return S_OK;
}

// Every IMediaPosition method: forward to the upstream peer.
#define MVX_FORWARD_POSITION(call)                                                                                     \
    IMediaPosition* pMP = nullptr;                                                                                     \
    HRESULT hr = GetPeer(&pMP);                                                                                        \
    if (FAILED(hr))                                                                                                    \
        return hr;                                                                                                     \
    hr = pMP->call;                                                                                                    \
    pMP->Release();                                                                                                    \
    return hr

// The macro is the whole body, including the return. The peer's own result comes back unchanged,
// while E_NOTIMPL from GetPeer means that no call was made. The argument goes to the peer
// unchecked.
STDMETHODIMP CPosPassThru::get_Duration(REFTIME* p)
{
    MVX_FORWARD_POSITION(get_Duration(p));
}
STDMETHODIMP CPosPassThru::put_CurrentPosition(REFTIME t)
{
    MVX_FORWARD_POSITION(put_CurrentPosition(t));
}
STDMETHODIMP CPosPassThru::get_CurrentPosition(REFTIME* p)
{
    MVX_FORWARD_POSITION(get_CurrentPosition(p));
}
STDMETHODIMP CPosPassThru::get_StopTime(REFTIME* p)
{
    MVX_FORWARD_POSITION(get_StopTime(p));
}
STDMETHODIMP CPosPassThru::put_StopTime(REFTIME t)
{
    MVX_FORWARD_POSITION(put_StopTime(t));
}
STDMETHODIMP CPosPassThru::get_PrerollTime(REFTIME* p)
{
    MVX_FORWARD_POSITION(get_PrerollTime(p));
}
STDMETHODIMP CPosPassThru::put_PrerollTime(REFTIME t)
{
    MVX_FORWARD_POSITION(put_PrerollTime(t));
}
STDMETHODIMP CPosPassThru::put_Rate(double r)
{
    MVX_FORWARD_POSITION(put_Rate(r));
}
STDMETHODIMP CPosPassThru::get_Rate(double* p)
{
    MVX_FORWARD_POSITION(get_Rate(p));
}
STDMETHODIMP CPosPassThru::CanSeekForward(LONG* p)
{
    MVX_FORWARD_POSITION(CanSeekForward(p));
}
STDMETHODIMP CPosPassThru::CanSeekBackward(LONG* p)
{
    MVX_FORWARD_POSITION(CanSeekBackward(p));
}

// The BOOL argument is ignored. On failure *ppPassThru stays null.
HRESULT WINAPI CreatePosPassThru(LPUNKNOWN pAgg, BOOL, IPin* pPin, IUnknown** ppPassThru)
{
    if (!ppPassThru)
        return E_POINTER;
    *ppPassThru = nullptr;
    HRESULT hr = S_OK;
    CPosPassThru* p = new (std::nothrow) CPosPassThru(NAME("Seeking pass-through"), pAgg, &hr, pPin);
    if (!p)
        return E_OUTOFMEMORY;
    // A null pPin ends here with E_POINTER, before any reference has been given out.
    if (FAILED(hr)) {
        delete p;
        return hr;
    }
    // The inner IUnknown: releasing it deletes the pass-through.
    *ppPassThru = reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(p));
    // The caller's reference must go on the object's own count; a plain AddRef would be delegated
    // to pAgg and leave the inner object uncounted.
    p->NonDelegatingAddRef();
    return S_OK;
}
