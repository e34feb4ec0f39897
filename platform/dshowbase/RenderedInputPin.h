// An input pin of a filter that renders its stream (a sink without output
// pins): it remembers end of stream and whether the graph was told of
// completion, so that EC_COMPLETE goes out once per run. A flush undoes end
// of stream; a new run may report completion again.
#pragma once

#include "BaseInputPin.h"

class CRenderedInputPin : public CBaseInputPin {
public:
    CRenderedInputPin(const char* pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName);

    // Marks end of stream while streaming; reports completion at once when
    // the filter runs (a paused filter reports it at Run).
    STDMETHODIMP EndOfStream() override;
    // The stream starts over: end of stream and completion are undone.
    STDMETHODIMP EndFlush() override;

    // Pause from Stopped: a new stream begins.
    HRESULT Active() override;
    // Completion of a stream that ended while paused is reported now.
    HRESULT Run(REFERENCE_TIME tStart) override;

    BOOL IsAtEndOfStream() const { return m_bAtEndOfStream; }
    BOOL IsCompleteNotified() const { return m_bCompleteNotified; }

protected:
    // Sends EC_COMPLETE unless this run already did.
    void DoCompleteHandling();

    volatile BOOL m_bAtEndOfStream;
    volatile BOOL m_bCompleteNotified;
};
