// Seeking pass-through: a filter that does not seek itself answers
// IMediaSeeking and IMediaPosition by forwarding every call to the pin
// connected to its input pin (so seeking travels upstream to the source).
#pragma once

#include "ComBase.h"
#include "SeekingParts.h"

// IMediaPosition's IDispatch part, for objects that offer the interface
// without a type library.
class CMediaPosition : public IMediaPosition, public CUnknown {
public:
    CMediaPosition(const char* pName, LPUNKNOWN pUnk, HRESULT* phr = nullptr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
    STDMETHODIMP GetTypeInfo(UINT itinfo, LCID lcid, ITypeInfo** pptinfo) override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgdispid) override;
    STDMETHODIMP Invoke(DISPID dispidMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pdispparams,
                        VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr) override;
};

class CPosPassThru : public CSeekingForwarder, public CMediaPosition {
public:
    // pPin is the filter's input pin; the pass-through belongs to the same
    // filter and takes no reference on it.
    CPosPassThru(const char* pName, LPUNKNOWN pUnk, HRESULT* phr, IPin* pPin);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMediaPosition
    STDMETHODIMP get_Duration(REFTIME* plength) override;
    STDMETHODIMP put_CurrentPosition(REFTIME llTime) override;
    STDMETHODIMP get_CurrentPosition(REFTIME* pllTime) override;
    STDMETHODIMP get_StopTime(REFTIME* pllTime) override;
    STDMETHODIMP put_StopTime(REFTIME llTime) override;
    STDMETHODIMP get_PrerollTime(REFTIME* pllTime) override;
    STDMETHODIMP put_PrerollTime(REFTIME llTime) override;
    STDMETHODIMP put_Rate(double dRate) override;
    STDMETHODIMP get_Rate(double* pdRate) override;
    STDMETHODIMP CanSeekForward(LONG* pCanSeekForward) override;
    STDMETHODIMP CanSeekBackward(LONG* pCanSeekBackward) override;

    // Binds to another input pin.
    void SetPin(IPin* pPin) { m_pPin = pPin; }

protected:
    // The upstream interfaces, with a reference; E_NOTIMPL when the input is
    // unconnected or the peer has none.
    HRESULT SeekingTarget(IMediaSeeking** ppMS) override;
    HRESULT GetPeer(IMediaPosition** ppMP);

private:
    IPin* m_pPin;
};

// Makes a pass-through aggregated into pAgg and returns its inner IUnknown.
HRESULT WINAPI CreatePosPassThru(LPUNKNOWN pAgg, BOOL bRenderer, IPin* pPin, IUnknown** ppPassThru);
