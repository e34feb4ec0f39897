// DirectShow::nFilterGraph: the program's filter graph. One object owns a
// filter graph manager and the eight graph-level interfaces the program
// uses on it, registers the graph in the running object table (as
// "FilterGraph %08x pid %08x", so a graph viewer can attach) and turns the
// graph's events into calls on a receiver on the thread that asked for them:
//
//   class Converter : public DirectShow::iFilterGraphNotify {
//       void OnGraphEvent(DirectShow::nFilterGraph* graph, long code, LONGLONG p1, LONGLONG p2) override;
//   };
//   DirectShow::nFilterGraph graph;                 // a new graph manager
//   graph.AddFilter(source, "Source"); ...          // graph building
//   graph.SetNotifyWindow(&converter, true);        // events + 300 ms tick
//   graph.Run();                                    // OnGraphEvent(..., 0x8001, ...) every 300 ms
//   ...                                             // EC_COMPLETE arrives as a message
//   graph.Stop();
//
// Events reach a hidden window of the thread that called SetNotifyWindow as
// message 2008; one message drains every queued event. While the graph runs
// with the progress timer, a window timer delivers code 0x8001 (EC_USER + 1)
// with GetPositionFraction (truncated) and the duration. The thread needs a
// message loop. Release (and Create, which begins with it) drops the
// receiver.
//
// The object is each of its eight wrappers; name the base to reach one
// (static_cast<DirectShow::iMediaControl&>(graph)), or use the members below.
#pragma once

#include "AfxWin.h"
#include "WrappersFilter.h"
#include "WrappersGraph.h"

#include <memory>

class CDVDSource;

namespace DirectShow {

class nFilterGraph;
class nBaseFilter;

// The receiver of graph events; the default does nothing.
class iFilterGraphNotify {
public:
    virtual void OnGraphEvent(nFilterGraph* graph, long code, LONGLONG param1, LONGLONG param2);

protected:
    ~iFilterGraphNotify() = default;
};

// The window message that carries graph events, and the tick's event code.
const UINT WM_GRAPH_NOTIFY = 2008;
const long EC_PROGRESS_TICK = EC_USER + 1;  // 0x8001
const UINT PROGRESS_TICK_MS = 300;

// The constant name of an event code for log lines: "EC_COMPLETE", ...,
// "EC_USER+1"; "0" for 0; "EC_UNKNOWN" for codes without a name.
const char* GetEventName(long code);

class nFilterGraph : public iGraphBuilder,
                     public iMediaSeeking,
                     public iMediaControl,
                     public iBasicVideo2,
                     public iBasicAudio,
                     public iVideoWindow,
                     public iMediaEventEx,
                     public iMediaFilter {
public:
    // With existing, wraps that graph (borrowed); without, creates a new
    // graph manager at once (one attempt, quietly).
    explicit nFilterGraph(IUnknown* existing = nullptr);
    ~nFilterGraph() override;
    nFilterGraph(const nFilterGraph&) = delete;
    nFilterGraph& operator=(const nFilterGraph&) = delete;

    using iGraphBuilder::Attach;
    using iGraphBuilder::IsValid;
    using iGraphBuilder::IsValidAnd;
    using iGraphBuilder::QueryInterface;

    // (Re)creates the graph: releases everything, creates a graph manager
    // (initialising COM once when the thread has not) or wraps existing,
    // registers it and points every wrapper at it. False when no graph
    // manager can be made.
    bool Create(IUnknown* existing = nullptr);
    // Ends everything the object holds (the notify window stays); true.
    bool Release() override;

    // The graph manager (null when empty).
    IGraphBuilder* GetGraphBuilder() { return static_cast<iGraphBuilder&>(*this); }
    IUnknown* GetGraphUnknown() const { return m_pGraph; }

    // Starts (receiver) or ends (null) event delivery; progressTimer makes
    // Run start and Stop end the 300 ms tick. Always true.
    bool SetNotifyWindow(iFilterGraphNotify* receiver, bool progressTimer);
    iFilterGraphNotify* GetReceiver() const { return m_pReceiver; }
    HWND GetNotifyWindow() const { return m_NotifyWnd.GetSafeHwnd(); }

    bool Run();
    // Stops the graph, and then any filter of it left paused or running by
    // a start that failed part way.
    bool Stop();
    using iMediaControl::GetState;
    using iMediaControl::Pause;

    // Puts the video window into owner (WS_CHILD and the like in style)
    // over area (the owner's client area when null or empty), fits the
    // picture into it keeping its aspect and shows it. Always true.
    bool SetOwnerWindow(HWND owner, const RECT* area, long windowStyle);

    // Appends each filter's name and, when it reports its position,
    // "IMediaSeeking support."; a report beyond 480 characters is cut there
    // and ends in " [...]".
    void CheckSeekingSupport(CString& report);
    // Registers the graph in the running object table.
    HRESULT AddToRot();

    // ---- graph building: each reports to the log sink
    // "Adding filter: %s"; a null name lets the graph manager choose one.
    bool AddFilter(IBaseFilter* filter, const char* name);
    // "Removing filter: %s" with the filter's own name.
    bool RemoveFilter(IBaseFilter* filter);
    // Intelligent connection: "Connecting: %s/%s -> %s/%s", and on failure
    // "Connect failed. (%x . %s)" at level 1. A null pin: false, no line.
    bool ConnectPins(IPin* output, IPin* input);
    // The source's output pin and the destination's input pin of the indexes.
    bool ConnectFilters(IBaseFilter* source, IBaseFilter* destination, int outputIndex = 0, int inputIndex = 0);
    bool ConnectPinToFilter(IPin* output, IBaseFilter* destination);
    bool ConnectFilterToPin(IBaseFilter* source, IPin* input);
    // Disconnects every connected pin of every filter.
    bool DisconnectAllFilters();
    // Removes every filter without a connected pin, in enumeration order.
    bool RemoveUnconnectedFilters();

    // ---- source sections (SourceSelection.h, DvdTitleSource.h)
    // The source filter (and splitter) of a media file; hands out the last
    // filter of the section and its video and audio output pins (each
    // argument may be null). True when a requested pin was found.
    bool AddSourceFilter(const char* fileName, iBaseFilter* sourceOut, iPin* videoPinOut, iPin* audioPinOut,
                         int splitterChoice);
    using iGraphBuilder::AddSourceFilter;
    // A registered filter that takes the type, added and connected directly
    // behind output pin 0 of upstream; candidate holds it on success.
    static bool AutoAddSplitter(nFilterGraph& graph, nMediaType& type, iBaseFilter& upstream, nBaseFilter& candidate);
    // A DVD title through the multiple-file source and the MPEG-2 Splitter;
    // false only when the multiple-file source could not be placed.
    bool AddDvdSource(const char* fileName, iPin* videoPinOut, iPin* audioPinOut, const CDVDSource& dvd,
                      const char* subpictureFolder);
    // The first output pin of the filter that offers the major type, into
    // pinOut; false only when the pins cannot be enumerated.
    bool FindOutputPinByMajorType(IBaseFilter* filter, iPin* pinOut, GUID majorType);

private:
    class nFilterGraphNotifyWnd : public CWnd {
    public:
        explicit nFilterGraphNotifyWnd(nFilterGraph* graph) : m_pGraph(graph) {}
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    private:
        nFilterGraph* const m_pGraph;
    };

    // Points the seven other wrappers at the graph.
    void AttachInterfaces();
    // The detaching SetNotifyWindow(0, 0, 0) on the event interface.
    void DetachNotify();
    // Both hand the receiver what is due and answer false when the
    // receiver deleted this graph on the way (a finished track's handler
    // may start the next, which retires this graph).
    bool PumpEvents();
    bool DeliverTick();
    // Stops every filter of the graph that is not stopped, in the graph's
    // own order.
    void StopFiltersLeftRunning();

    nFilterGraphNotifyWnd m_NotifyWnd;
    iFilterGraphNotify* m_pReceiver;
    bool m_bProgressTimer;
    DWORD m_dwRotCookie;
    IUnknown* m_pGraph;  // the graph pointer every wrapper queries from (not a reference)
    // Cleared when the graph is destroyed, so that a delivery on the stack
    // learns it must not touch the graph again.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace DirectShow

// Creates the filter by class id into the wrapper and, when that worked,
// adds it to the graph under the name; false when either failed.
bool AddFilterByCLSID(DirectShow::nFilterGraph& graph, DirectShow::nBaseFilter& filter, CLSID clsid, const char* name);
