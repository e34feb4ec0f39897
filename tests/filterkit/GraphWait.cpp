/*
 * Follows a filter graph through its event queue until it completes or aborts, within a time
 * limit. WaitForGraphEnd sleeps on the queue's handle and then drains the queue; RunGraphToEnd
 * puts Run before that wait and Stop after it.
 */
#include "GraphWait.h"

namespace kit {

HRESULT WaitForGraphEnd(IUnknown* graph, long* code, DWORD timeoutMs, LONG_PTR* param1)
{
    *code = 0;
    if (param1)
        *param1 = 0;
    IMediaEvent* events = nullptr;
    if (!graph || FAILED(graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events))) || !events)
        return E_NOINTERFACE;
    HANDLE queue = nullptr;
    HRESULT hr = events->GetEventHandle(reinterpret_cast<OAEVENT*>(&queue));
    const DWORD deadline = GetTickCount() + timeoutMs;
    while (SUCCEEDED(hr) && *code == 0) {
        const DWORD now = GetTickCount();
        // The signed difference survives the tick counter's wrap: deadline 0x10 and now 0xFFFFFFF0
        // leave 32 ms. The time-out must therefore stay below 2^31 ms.
        if (static_cast<LONG>(deadline - now) <= 0) {
            hr = E_ABORT;
            break;
        }
        if (WaitForSingleObject(queue, deadline - now) != WAIT_OBJECT_0)
            continue;
        long ev = 0;
        LONG_PTR p1 = 0, p2 = 0;
        // A zero time-out keeps GetEvent from blocking. The queue is emptied even after an ending
        // event, so the last one found is reported.
        while (events->GetEvent(&ev, &p1, &p2, 0) == S_OK) {
            events->FreeEventParams(ev, p1, p2);
            if (ev == EC_COMPLETE || ev == EC_ERRORABORT || ev == EC_USERABORT) {
                *code = ev;
                if (param1)
                    *param1 = p1;
            }
        }
    }
    events->Release();
    return hr;
}

HRESULT RunGraphToEnd(IUnknown* graph, long* code, DWORD timeoutMs)
{
    *code = 0;
    IMediaControl* control = nullptr;
    if (!graph || FAILED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control))) || !control)
        return E_NOINTERFACE;
    HRESULT hr = control->Run();
    if (SUCCEEDED(hr))
        hr = WaitForGraphEnd(graph, code, timeoutMs);
    // Reached after a failed Run or a time-out too.
    control->Stop();
    control->Release();
    return hr;
}

}  // namespace kit
