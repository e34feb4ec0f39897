/*
 * Builds and runs a chain of source section, sample grabber and null renderer. Build has to
 * succeed before RunToEnd, which waits for the graph's completion event while the recorder takes
 * the buffers on the streaming thread.
 */
#include "GrabberRun.h"

#include "nBaseFilter.h"
#include "qedit_supplement.h"

void BufferRecorder::OnBuffer(double, BYTE*, long length)
{
    // Only the streaming thread writes; the test reads after the run.
    threads.insert(GetCurrentThreadId());
    lastLength = length;
    InterlockedIncrement(&buffers);
}

bool GrabberRun::Build(const char* file, const GUID& major, const GUID& subtype, bool audio)
{
    DirectShow::iPin pin;
    if (!graph.AddSourceFilter(file, nullptr, audio ? nullptr : &pin, audio ? &pin : nullptr, 0))
        return false;
    if (!grabber.Create())
        return false;
    AM_MEDIA_TYPE wanted = {};
    wanted.majortype = major;
    wanted.subtype = subtype;
    DirectShow::iBaseFilter& filter = grabber;
    // The wanted type has to be set before the pins are connected, because it decides which
    // connection the grabber accepts.
    if (!grabber.SetMediaType(&wanted) || !graph.AddFilter(filter, "Sample Grabber"))
        return false;
    DirectShow::iPin input = filter.GetInputPin(0);
    if (!graph.ConnectPins(pin, input))
        return false;
    if (!renderer.CreateByCLSID(CLSID_NullRenderer) || !graph.AddFilter(renderer, "Null Renderer") ||
        !graph.ConnectFilters(filter, renderer, 0, 0))
        return false;
    // Method 1 selects the callback that receives buffers; without a sync source the samples run
    // through without waiting for their times.
    return grabber.SetBufferSamples(TRUE) && grabber.SetCallback(&recorder, 1) &&
           static_cast<DirectShow::iMediaFilter&>(graph).SetSyncSource(nullptr);
}

bool GrabberRun::RunToEnd(DWORD timeoutMs)
{
    IMediaEventEx* events = static_cast<DirectShow::iMediaEventEx&>(graph);
    if (!events || !graph.Run())
        return false;
    // The graph is stopped on a time-out too. An aborted run can also return S_OK, hence the check
    // of the event code.
    HRESULT hr = events->WaitForCompletion(static_cast<long>(timeoutMs), &completion);
    graph.Stop();
    return hr == S_OK && completion == EC_COMPLETE;
}
