#pragma once
// Waits for a graph to queue EC_COMPLETE or an abort, on the event queue's
// handle: a blocking IMediaEvent::GetEvent of Wine's keeps the process's
// other threads from progressing.
#include <dshow.h>

namespace kit {

// S_OK with *code = the ending event (and *param1 its first parameter,
// the error of an abort); E_ABORT after the time-out.
HRESULT WaitForGraphEnd(IUnknown* graph, long* code, DWORD timeoutMs, LONG_PTR* param1 = nullptr);

// Runs the graph, waits for its end as above and stops it.
HRESULT RunGraphToEnd(IUnknown* graph, long* code, DWORD timeoutMs);

}  // namespace kit
