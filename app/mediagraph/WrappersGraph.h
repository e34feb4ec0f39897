// The wrappers of the graph-level interfaces: the ones nFilterGraph is made
// of, and the filter enumerator. Every method follows the call rule of
// DSIntWrapper.h unless its comment says otherwise.
#pragma once

#include <windows.h>
#include "DShowHeaders.h"

#include "AfxSync.h"
#include "DSIntWrapper.h"

namespace DirectShow {

class iBaseFilter;

class iGraphBuilder : public DSIntWrapper<IGraphBuilder, IID_IGraphBuilder> {
    MVX_DS_WRAPPER(iGraphBuilder, IGraphBuilder)

    // Builds the rest of the graph downstream of an output pin.
    bool Render(IPin* output)
    {
        return Call([&](IGraphBuilder* p) { return p->Render(output); });
    }
    // One side of a connection.
    bool Disconnect(IPin* pin)
    {
        return Call([&](IGraphBuilder* p) { return p->Disconnect(pin); });
    }
    // A direct connection with the given type (or any, when null): no
    // intermediate filters, no log line.
    bool ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type)
    {
        return Call([&](IGraphBuilder* p) { return p->ConnectDirect(output, input, type); });
    }
    // The platform's source filter for a file, added under the given name
    // (the file name when null); an empty wrapper when that fails.
    iBaseFilter AddSourceFilter(const char* fileName, const char* filterName = nullptr);
    // The first filter of the graph that answers riid, without a reference
    // (the graph keeps it alive); null when none does.
    IBaseFilter* FindFilterInterface(REFIID riid);
    // Writes the graph to a graph file; a relative name goes to the graph
    // file folder (GraphDiagnostics.h). Uses only what the wrapper already
    // holds.
    bool SaveGraphFile(const wchar_t* fileName);
};

class iMediaControl : public DSIntWrapper<IMediaControl, IID_IMediaControl> {
    MVX_DS_WRAPPER(iMediaControl, IMediaControl)

    bool Run()
    {
        return Call([](IMediaControl* p) { return p->Run(); });
    }
    bool Stop()
    {
        return Call([](IMediaControl* p) { return p->Stop(); });
    }
    // True only when the graph paused at once (S_OK); a pause that completes
    // later (S_FALSE) gives false. Never throws.
    bool Pause() { return IsValid() && m_pHeld->Pause() == S_OK; }
    // 0 stopped, 1 paused, 2 running (0 when the call reports none), -1
    // without the interface. Never throws.
    long GetState(long timeoutMs);
};

class iMediaSeeking : public DSIntWrapper<IMediaSeeking, IID_IMediaSeeking> {
    MVX_DS_WRAPPER(iMediaSeeking, IMediaSeeking)

    bool IsFormatSupported(const GUID* format)
    {
        return Call([&](IMediaSeeking* p) { return p->IsFormatSupported(format); });
    }
    bool SetTimeFormat(const GUID* format)
    {
        return Call([&](IMediaSeeking* p) { return p->SetTimeFormat(format); });
    }
    // The getters never throw and answer 0 without the interface.
    DWORD GetCapabilities();
    LONGLONG GetDuration();
    LONGLONG GetCurrentPosition();
    // Position / duration; 0.0 when either is 0.
    double GetPositionFraction();
    // Sets the current position; the stop position stays.
    bool SetPositions(LONGLONG position, DWORD flags);
    // Seeks to duration × fraction; false only without the interface.
    bool SetPositionFraction(double fraction);
    // [0] none, [1] frame, [2] sample, [3] field, [4] byte, [5] media time:
    // each true when the format is supported (S_OK). Unchanged without the
    // interface.
    void GetTimeFormats(bool formats[6]);
};

class iMediaEventEx : public DSIntWrapper<IMediaEventEx, IID_IMediaEventEx> {
    MVX_DS_WRAPPER(iMediaEventEx, IMediaEventEx)

    bool SetNotifyWindow(HWND window, long message, LONG_PTR instance)
    {
        return Call(
            [&](IMediaEventEx* p) { return p->SetNotifyWindow(reinterpret_cast<OAHWND>(window), message, instance); });
    }
    // Takes one event under the event lock and frees its parameters at
    // once: only their numeric values come out. False when none was taken.
    // Owners that poll on a worker thread call it with timeout 0 (a
    // blocking wait inside the platform's graph keeps other threads from
    // running).
    bool GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long timeoutMs);

    // Serialises taking events against releasing the interface.
    CCriticalSection& GetEventLock() { return m_EventLock; }

private:
    CCriticalSection m_EventLock;
};

class iBasicAudio : public DSIntWrapper<IBasicAudio, IID_IBasicAudio> {
    MVX_DS_WRAPPER(iBasicAudio, IBasicAudio)

    // Hundredths of a decibel, -10000 silent.
    bool put_Volume(long volume)
    {
        return Call([&](IBasicAudio* p) { return p->put_Volume(volume); });
    }
    // 0 without the interface; never throws.
    long get_Volume();
};

class iBasicVideo2 : public DSIntWrapper<IBasicVideo2, IID_IBasicVideo2> {
    MVX_DS_WRAPPER(iBasicVideo2, IBasicVideo2)

    // The native video size; 0 × 0 without the interface. Never throws.
    SIZE GetVideoSize();
    bool SetDestinationPosition(const RECT& rect)
    {
        return Call([&](IBasicVideo2* p) {
            return p->SetDestinationPosition(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        });
    }
};

class iVideoWindow : public DSIntWrapper<IVideoWindow, IID_IVideoWindow> {
    MVX_DS_WRAPPER(iVideoWindow, IVideoWindow)

    bool put_Owner(OAHWND owner)
    {
        return Call([&](IVideoWindow* p) { return p->put_Owner(owner); });
    }
    bool put_WindowStyle(long style)
    {
        return Call([&](IVideoWindow* p) { return p->put_WindowStyle(style); });
    }
    // -1 (OATRUE) shown, 0 hidden.
    bool put_Visible(long visible)
    {
        return Call([&](IVideoWindow* p) { return p->put_Visible(visible); });
    }
    bool put_MessageDrain(OAHWND drain)
    {
        return Call([&](IVideoWindow* p) { return p->put_MessageDrain(drain); });
    }
    bool put_FullScreenMode(long mode)
    {
        return Call([&](IVideoWindow* p) { return p->put_FullScreenMode(mode); });
    }
    bool SetWindowPosition(const RECT& rect)
    {
        return Call([&](IVideoWindow* p) {
            return p->SetWindowPosition(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        });
    }
};

class iMediaFilter : public DSIntWrapper<IMediaFilter, IID_IMediaFilter> {
    MVX_DS_WRAPPER(iMediaFilter, IMediaFilter)

    // Null runs the graph without a clock.
    bool SetSyncSource(IReferenceClock* clock)
    {
        return Call([&](IMediaFilter* p) { return p->SetSyncSource(clock); });
    }
};

class iEnumFilters : public DSIntWrapper<IEnumFilters, IID_IEnumFilters> {
    MVX_DS_WRAPPER(iEnumFilters, IEnumFilters)
};

}  // namespace DirectShow
