// Push sources: a filter of output pins, each with a worker thread that
// fills and delivers samples while the filter is paused or running.
#pragma once

#include "AMThread.h"
#include "BaseFilter.h"
#include "BaseOutputPin.h"

class CSourceStream;

class CSource : public CBaseFilter {
public:
    CSource(const char* pName, LPUNKNOWN lpunk, CLSID clsid, HRESULT* phr = nullptr);
    // Deletes the pins that are still attached.
    ~CSource() override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    // Pins attach themselves when constructed and detach when deleted.
    HRESULT AddPin(CSourceStream* pStream);
    HRESULT RemovePin(CSourceStream* pStream);
    // Index of a pin, or -1.
    int FindPinNumber(IPin* iPin);

    // The filter lock, shared with the pins. Worker threads must not take it:
    // the state changes that stop them hold it while they wait.
    CCritSec* pStateLock() { return &m_cStateLock; }

protected:
    int m_iPins;
    CSourceStream** m_paStreams;
    CCritSec m_cStateLock;
};

class CSourceStream : public CAMThread, public CBaseOutputPin {
public:
    CSourceStream(const char* pObjectName, HRESULT* phr, CSource* pms, LPCWSTR pName);
    ~CSourceStream() override;

    // Worker commands.
    enum Command { CMD_INIT, CMD_PAUSE, CMD_RUN, CMD_STOP, CMD_EXIT };

protected:
    // Fills one sample; S_FALSE ends the stream (end of stream goes
    // downstream), a failure ends it and aborts the graph.
    virtual HRESULT FillBuffer(IMediaSample* pSample) = 0;
    // Called on the worker thread when it starts and ends, and each time
    // delivery (re)starts.
    virtual HRESULT OnThreadCreate() { return S_OK; }
    virtual HRESULT OnThreadDestroy() { return S_OK; }
    virtual HRESULT OnThreadStartPlay() { return S_OK; }
    // Delivers until a command arrives, the stream ends or downstream refuses.
    virtual HRESULT DoBufferProcessingLoop();

    // Accepts exactly the types GetMediaType proposes.
    HRESULT CheckMediaType(const CMediaType* pMediaType) override;

    // Starts the worker (and delivery) when the filter pauses; stops it when
    // the filter stops, after decommitting so that a waiting worker wakes.
    HRESULT Active() override;
    HRESULT Inactive() override;

    HRESULT InitWorker() { return static_cast<HRESULT>(CallWorker(CMD_INIT)); }
    HRESULT ExitWorker() { return static_cast<HRESULT>(CallWorker(CMD_EXIT)); }
    HRESULT RunWorker() { return static_cast<HRESULT>(CallWorker(CMD_RUN)); }
    HRESULT PauseWorker() { return static_cast<HRESULT>(CallWorker(CMD_PAUSE)); }
    HRESULT StopWorker() { return static_cast<HRESULT>(CallWorker(CMD_STOP)); }

    DWORD ThreadProc() override;

    CSource* m_pFilter;
};
