// The filter object: state machine, graph membership, clock and events,
// pin enumeration, registration data.
#pragma once

#include "ClassFactory.h"
#include "ComBase.h"
#include "CritSec.h"
#include "RefTime.h"

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
public:
    // pLock is the filter lock (state changes, pin negotiation); the filter
    // does not own it.
    CBaseFilter(const char* pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid, HRESULT* phr = nullptr);
    ~CBaseFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Pins, in index order; a filter owns its pins.
    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int n) = 0;
    // Registration description; null when the filter registers otherwise.
    virtual LPAMOVIESETUP_FILTER GetSetupData();

    // Stream time: the clock's time minus the start time of Run.
    virtual HRESULT StreamTime(CRefTime& rtStream);
    // Sends an event to the graph (EC_COMPLETE carries the filter as its
    // second parameter). E_NOTIMPL outside a graph with an event sink.
    virtual HRESULT NotifyEvent(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2);

    // Increment when pins are added or removed (open pin enumerators then
    // report VFW_E_ENUM_OUT_OF_SYNC).
    virtual LONG GetPinVersion() { return m_PinVersion; }
    void IncrementPinVersion() { InterlockedIncrement(&m_PinVersion); }

    BOOL IsActive() const { return m_State != State_Stopped; }
    BOOL IsStopped() const { return m_State == State_Stopped; }
    FILTER_STATE State() const { return m_State; }
    IFilterGraph* GetFilterGraph() const { return m_pGraph; }
    // Asks the graph to reconnect a pin (with a type when it can).
    HRESULT ReconnectPin(IPin* pPin, const AM_MEDIA_TYPE* pmt);
    // Gives a connected output pin a new type: reconnected where the peer
    // accepts it, else both ends let go, so that no connection keeps a type
    // the filter no longer delivers. S_OK for an unconnected pin.
    HRESULT ReconnectOrRelease(IPin* pOutput, const AM_MEDIA_TYPE* pmt);

    // IPersist
    STDMETHODIMP GetClassID(CLSID* pClsID) override;
    // IMediaFilter
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP GetState(DWORD dwMSecs, FILTER_STATE* State) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;
    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins** ppEnum) override;
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) override;
    // IAMovieSetup: registers GetSetupData with the filter mapper.
    STDMETHODIMP Register() override;
    STDMETHODIMP Unregister() override;

protected:
    friend class CBasePin;

    FILTER_STATE m_State;
    IReferenceClock* m_pClock;  // holds a reference
    CRefTime m_tStart;
    CLSID m_clsid;
    CCritSec* m_pLock;
    WCHAR* m_pName;  // name in the graph
    // The graph holds the filter; the filter only points back (no
    // reference, or neither could be released).
    IFilterGraph* m_pGraph;
    IMediaEventSink* m_pSink;
    volatile LONG m_PinVersion;
};

// Enumerates a filter's pins; holds a reference on the filter.
class CEnumPins : public IEnumPins {
public:
    CEnumPins(CBaseFilter* pFilter, const CEnumPins* pEnumPins);
    virtual ~CEnumPins();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) override;
    STDMETHODIMP Skip(ULONG cPins) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumPins** ppEnum) override;

private:
    BOOL AreWeOutOfSync() const { return m_pFilter->GetPinVersion() != m_Version; }

    LONG m_cRef;
    int m_Position;
    int m_PinCount;
    CBaseFilter* m_pFilter;
    LONG m_Version;
};
