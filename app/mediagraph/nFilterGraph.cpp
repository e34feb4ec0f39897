/*
 * Owns a DirectShow filter graph and carries its events to a receiver. The constructor or Create
 * obtains the graph, enters it in the running object table and attaches the interface wrappers to
 * that one object; Release undoes this and lets the graph interface go last. SetNotifyWindow sets
 * up a hidden window: the graph posts WM_GRAPH_NOTIFY to it, WindowProc calls PumpEvents, and that
 * drains the event queue into OnGraphEvent. Timer ticks reach the receiver through DeliverTick. A
 * receiver may delete the graph inside its callback, so the code after a callback consults the
 * shared m_alive flag before it touches a member.
 */
#include "nFilterGraph.h"

#include <cwchar>

#include "DebugTrace.h"
#include "GraphEnumeration.h"
#include "GraphUtilities.h"
#include "iDirectShowLog.h"
#include "nRect.h"

namespace DirectShow {

void iFilterGraphNotify::OnGraphEvent(nFilterGraph*, long, LONGLONG, LONGLONG) {}

// The names are string literals, so callers neither free nor copy them. A code without a case
// gives "EC_UNKNOWN", which makes the result fit for logs but not for telling codes apart.
const char* GetEventName(long code)
{
    switch (code) {
    case 0:
        return "0";
    case EC_COMPLETE:
        return "EC_COMPLETE";
    case EC_USERABORT:
        return "EC_USERABORT";
    case EC_ERRORABORT:
        return "EC_ERRORABORT";
    case EC_REPAINT:
        return "EC_REPAINT";
    case EC_STREAM_ERROR_STOPPED:
        return "EC_STREAM_ERROR_STOPPED";
    case EC_STREAM_ERROR_STILLPLAYING:
        return "EC_STREAM_ERROR_STILLPLAYING";
    case EC_ERROR_STILLPLAYING:
        return "EC_ERROR_STILLPLAYING";
    case EC_PALETTE_CHANGED:
        return "EC_PALETTE_CHANGED";
    case EC_VIDEO_SIZE_CHANGED:
        return "EC_VIDEO_SIZE_CHANGED";
    case EC_QUALITY_CHANGE:
        return "EC_QUALITY_CHANGE";
    case EC_SHUTTING_DOWN:
        return "EC_SHUTTING_DOWN";
    case EC_CLOCK_CHANGED:
        return "EC_CLOCK_CHANGED";
    case EC_PAUSED:
        return "EC_PAUSED";
    case EC_OPENING_FILE:
        return "EC_OPENING_FILE";
    case EC_BUFFERING_DATA:
        return "EC_BUFFERING_DATA";
    case EC_FULLSCREEN_LOST:
        return "EC_FULLSCREEN_LOST";
    case EC_ACTIVATE:
        return "EC_ACTIVATE";
    case EC_NEED_RESTART:
        return "EC_NEED_RESTART";
    case EC_WINDOW_DESTROYED:
        return "EC_WINDOW_DESTROYED";
    case EC_DISPLAY_CHANGED:
        return "EC_DISPLAY_CHANGED";
    case EC_STARVATION:
        return "EC_STARVATION";
    case EC_OLE_EVENT:
        return "EC_OLE_EVENT";
    case EC_NOTIFY_WINDOW:
        return "EC_NOTIFY_WINDOW";
    case EC_STREAM_CONTROL_STOPPED:
        return "EC_STREAM_CONTROL_STOPPED";
    case EC_STREAM_CONTROL_STARTED:
        return "EC_STREAM_CONTROL_STARTED";
    case EC_END_OF_SEGMENT:
        return "EC_END_OF_SEGMENT";
    case EC_SEGMENT_STARTED:
        return "EC_SEGMENT_STARTED";
    case EC_LENGTH_CHANGED:
        return "EC_LENGTH_CHANGED";
    case EC_DEVICE_LOST:
        return "EC_DEVICE_LOST";
    case EC_STEP_COMPLETE:
        return "EC_STEP_COMPLETE";
    case EC_TIMECODE_AVAILABLE:
        return "EC_TIMECODE_AVAILABLE";
    case EC_EXTDEVICE_MODE_CHANGE:
        return "EC_EXTDEVICE_MODE_CHANGE";
    case EC_GRAPH_CHANGED:
        return "EC_GRAPH_CHANGED";
    case EC_SNDDEV_IN_ERROR:
        return "EC_SNDDEV_IN_ERROR";
    case EC_SNDDEV_OUT_ERROR:
        return "EC_SNDDEV_OUT_ERROR";
    case EC_USER:
        return "EC_USER";
    case EC_USER + 1:
        return "EC_USER+1";
    default:
        return "EC_UNKNOWN";
    }
}

// ---- lifecycle -----------------------------------------------------------------

nFilterGraph::nFilterGraph(IUnknown* existing)
    : m_NotifyWnd(this), m_pReceiver(nullptr), m_bProgressTimer(false), m_dwRotCookie(0), m_pGraph(nullptr)
{
    if (existing) {
        iGraphBuilder::Attach(existing);
        m_pGraph = existing;
    } else {
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      reinterpret_cast<void**>(iGraphBuilder::HeldAddress()));
        // A constructor has no result to return: on failure nothing is held and m_pGraph stays
        // null. Unlike Create, this path does not initialise COM, so the thread must have done so.
        if (FAILED(hr))
            return;
        m_pGraph = iGraphBuilder::GetHeld();
    }
    AddToRot();
    AttachInterfaces();
}

nFilterGraph::~nFilterGraph()
{
    *m_alive = false;
    // The graph is released before the window is destroyed, so that it has stopped posting to the
    // window by then. The flag was cleared earlier still, for a PumpEvents or DeliverTick that may
    // be waiting further up the stack.
    nFilterGraph::Release();
    if (m_NotifyWnd.GetSafeHwnd())
        m_NotifyWnd.DestroyWindow();
}

bool nFilterGraph::Create(IUnknown* existing)
{
    DbgLog((LOG_TRACE, 1, "nFilterGraph::Create"));
    nFilterGraph::Release();
    if (existing) {
        iGraphBuilder::Attach(existing);
        m_pGraph = existing;
    } else {
        HRESULT hr;
        bool initialised = false;
        // Runs at most twice. If the first try reports CO_E_NOTINITIALIZED, COM is initialised and
        // the second try's result stands, whatever it is; the initialised flag keeps a repeated
        // error from looping for ever.
        for (;;) {
            nFilterGraph::Release();
            hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(iGraphBuilder::HeldAddress()));
            // COM is initialised once for a thread that has not done so.
            if (hr != CO_E_NOTINITIALIZED || initialised)
                break;
            DbgLog((LOG_TRACE, 1, "nFilterGraph::Create CoInit"));
            CoInitialize(nullptr);
            initialised = true;
        }
        if (FAILED(hr)) {
            LogLine(0, hr, "Filtergraph - Could Not Create Instance");
            ThrowIfSwitched(hr);
            return false;
        }
        m_pGraph = iGraphBuilder::GetHeld();
    }
    // The result is ignored on purpose of use: the table entry only makes the graph visible to
    // other programs, and playback works without it.
    AddToRot();
    AttachInterfaces();
    return true;
}

void nFilterGraph::AttachInterfaces()
{
    iMediaSeeking::Attach(m_pGraph);
    iMediaControl::Attach(m_pGraph);
    iBasicVideo2::Attach(m_pGraph);
    iBasicAudio::Attach(m_pGraph);
    iVideoWindow::Attach(m_pGraph);
    {
        // Release drops the event interface under the same lock, so code that holds the lock never
        // sees the wrapper halfway through a change.
        CSingleLock lock(&GetEventLock(), TRUE);
        iMediaEventEx::Attach(m_pGraph);
    }
    iMediaFilter::Attach(m_pGraph);
}

void nFilterGraph::DetachNotify()
{
    iMediaEventEx::SetNotifyWindow(nullptr, 0, 0);
}

// Also serves as the reset at the start of Create and may be called with nothing held. The table
// entry goes first, since it was registered with a strong reference and would keep the graph alive
// after the wrappers let go.
bool nFilterGraph::Release()
{
    // The cookie is revoked once and then forgotten: the table hands the
    // same number to a later registration, which a second revocation from
    // here would remove.
    IRunningObjectTable* table = nullptr;
    if (m_dwRotCookie && SUCCEEDED(GetRunningObjectTable(0, &table)) && table) {
        table->Revoke(m_dwRotCookie);
        table->Release();
    }
    m_dwRotCookie = 0;

    // Notification is switched off while the event interface is still held, as DetachNotify works
    // through it. Clearing m_pReceiver also ends a PumpEvents loop whose receiver called Release
    // from its callback.
    if (m_pReceiver) {
        m_bProgressTimer = false;
        DetachNotify();
        m_pReceiver = nullptr;
    } else if (iMediaEventEx::GetHeld()) {
        DetachNotify();
    }

    {
        CSingleLock lock(&GetEventLock(), TRUE);
        iMediaEventEx::Release();
    }
    iMediaSeeking::Release();
    iMediaControl::Release();
    iBasicVideo2::Release();
    iBasicAudio::Release();
    // The video window must be hidden and cut loose from its owner before the interface goes;
    // otherwise the owner could go on receiving messages from it.
    if (IVideoWindow* window = iVideoWindow::GetHeld()) {
        window->put_Visible(OAFALSE);
        window->put_Owner(0);
    }
    iVideoWindow::Release();
    iMediaFilter::Release();
    iGraphBuilder::Release();
    m_pGraph = nullptr;
    return true;
}

HRESULT nFilterGraph::AddToRot()
{
    IRunningObjectTable* table = nullptr;
    if (FAILED(GetRunningObjectTable(0, &table)) || !table)
        return E_FAIL;
    IGraphBuilder* graph = GetGraphBuilder();
    wchar_t name[64];
    // This is the name pattern that GraphEdit looks for when it connects to a running graph, so
    // its wording and digits must stay. A graph at 0x0012ab40 in process 1234 is named
    // "FilterGraph 0012ab40 pid 000004d2". On 64-bit builds only the low half of the address
    // appears.
    std::swprintf(name, 64, L"FilterGraph %08x pid %08x", static_cast<unsigned>(reinterpret_cast<DWORD_PTR>(graph)),
                  static_cast<unsigned>(GetCurrentProcessId()));
    IMoniker* moniker = nullptr;
    HRESULT hr = CreateItemMoniker(L"!", name, &moniker);
    if (FAILED(hr)) {
        table->Release();
        return hr;
    }
    // The flag makes the table hold a strong reference to the graph until Release revokes the
    // cookie. If registration fails the cookie stays 0, and Release then skips the table.
    hr = graph ? table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, graph, moniker, &m_dwRotCookie) : E_POINTER;
    moniker->Release();
    table->Release();
    return hr;
}

// ---- events ---------------------------------------------------------------------

bool nFilterGraph::SetNotifyWindow(iFilterGraphNotify* receiver, bool progressTimer)
{
    // Only recorded here: the timer itself starts in Run, so a change made while the graph plays
    // adds no ticks until the next Run.
    m_bProgressTimer = progressTimer;
    if (receiver) {
        if (!m_NotifyWnd.GetSafeHwnd())
            m_NotifyWnd.CreateEx(0, "Static", "nFilterGraphNotifyWnd", 0, 5, 5, 30, 40, nullptr, nullptr);
        // Set before the window is registered, because WindowProc passes over graph messages while
        // there is no receiver. If the window or the registration fails, control falls through to
        // the code below, which drops the receiver again.
        m_pReceiver = receiver;
        if (m_NotifyWnd.GetSafeHwnd() &&
            iMediaEventEx::SetNotifyWindow(m_NotifyWnd.GetSafeHwnd(), static_cast<long>(WM_GRAPH_NOTIFY), 0))
            return true;
    }
    if (m_pReceiver) {
        DetachNotify();
        m_pReceiver = nullptr;
    }
    return true;
}

bool nFilterGraph::Run()
{
    LogLine(0, 0, "Filtergraph - Run()");
    bool ran = iMediaControl::Run();
    // Timer id 0 belongs to this window and is the one Stop kills. A second Run restarts that
    // timer and does not add another.
    if (m_pReceiver && m_bProgressTimer)
        m_NotifyWnd.SetTimer(0, PROGRESS_TICK_MS, nullptr);
    return ran;
}

bool nFilterGraph::Stop()
{
    bool stopped = iMediaControl::Stop();
    StopFiltersLeftRunning();
    if (m_pReceiver && m_bProgressTimer) {
        m_NotifyWnd.KillTimer(0);
        // A tick already queued before the timer died is not delivered.
        MSG pending;
        // The handle is tested because PeekMessage with a null window would remove the timer
        // messages of every window on this thread.
        while (m_NotifyWnd.GetSafeHwnd() &&
               PeekMessageA(&pending, m_NotifyWnd.GetSafeHwnd(), WM_TIMER, WM_TIMER, PM_REMOVE)) {
        }
    }
    return stopped;
}

void nFilterGraph::StopFiltersLeftRunning()
{
    // When a filter refuses to pause, the graph manager's start fails with
    // the filters before it paused, yet the manager stays stopped and its
    // Stop passes over them. Their pins then refuse to disconnect, and
    // Wine's manager retries its teardown for ever. The manager sorts its
    // filters downstream first when it starts, so this order does not stop
    // a source while a filter behind it still holds its thread.
    IGraphBuilder* graph = GetGraphBuilder();
    IEnumFilters* filters = nullptr;
    if (!graph || FAILED(graph->EnumFilters(&filters)) || !filters)
        return;
    IBaseFilter* filter = nullptr;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        FILTER_STATE state = State_Stopped;
        // The timeout 0 asks for the state without waiting for a transition to finish. A filter
        // that cannot report its state is stopped as well.
        if (FAILED(filter->GetState(0, &state)) || state != State_Stopped) {
            LogLine(1, 0, "Stopping a filter the graph left running");
            filter->Stop();
        }
        filter->Release();
    }
    filters->Release();
}

bool nFilterGraph::PumpEvents()
{
    // This copy of the pointer outlives the graph, so the flag can still be read after a callback
    // has deleted the object. It is tested before the loop condition, which reads members again.
    // False tells WindowProc that the graph and its window are gone.
    const std::shared_ptr<bool> alive = m_alive;
    long code = 0;
    LONG_PTR param1 = 0, param2 = 0;
    // One posted message can stand for several queued events, so the queue is read until it is
    // empty; the timeout 0 keeps this from blocking the window's thread.
    while (m_pReceiver && GetEvent(&code, &param1, &param2, 0)) {
        m_pReceiver->OnGraphEvent(this, code, static_cast<LONGLONG>(param1), static_cast<LONGLONG>(param2));
        if (!*alive)
            return false;
    }
    return true;
}

bool nFilterGraph::DeliverTick()
{
    if (!m_pReceiver)
        return true;
    const std::shared_ptr<bool> alive = m_alive;
    LONGLONG fraction = static_cast<LONGLONG>(GetPositionFraction());
    // A tick looks like any other graph event to the receiver: the position fraction, cut to a
    // whole number, comes first and the duration second.
    m_pReceiver->OnGraphEvent(this, EC_PROGRESS_TICK, fraction, GetDuration());
    return *alive;
}

LRESULT nFilterGraph::nFilterGraphNotifyWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pGraph->m_pReceiver) {
        // A receiver that deleted the graph took this window with it:
        // nothing of either may be touched any more.
        if (message == WM_GRAPH_NOTIFY && !m_pGraph->PumpEvents())
            return 0;
        if (message == WM_TIMER && !m_pGraph->DeliverTick())
            return 0;
    }
    // Reached after a handled message too, provided the graph survived it; without a receiver the
    // messages go straight here.
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- video window ---------------------------------------------------------------

bool nFilterGraph::SetOwnerWindow(HWND owner, const RECT* area, long windowStyle)
{
    iVideoWindow::put_Owner(reinterpret_cast<OAHWND>(owner));
    iVideoWindow::put_WindowStyle(owner ? windowStyle : 0);
    if (owner) {
        DbgLog((LOG_TRACE, 1, "nFilterGraph: owner found"));
        nRect r;
        if (area && (area->right > area->left || area->bottom > area->top))
            r = *area;
        else
            r.Set(owner, 0);
        iVideoWindow::SetWindowPosition(r);
        // The destination is relative to the video window, so the area is moved to the origin: 10,
        // 20, 330, 260 becomes 0, 0, 320, 240. The picture starts at the video's own size and is
        // fitted to that before it is set.
        RECT target = {0, 0, r.right - r.left, r.bottom - r.top};
        SIZE video = GetVideoSize();
        RECT picture = {0, 0, video.cx, video.cy};
        FitRectToAspect(&target, &picture);
        SetDestinationPosition(picture);
    } else {
        DbgLog((LOG_TRACE, 1, "nFilterGraph: owner NOT found"));
    }
    // Made visible last, so that the window first appears with its owner, style and position
    // already in place. Without an owner it is shown as a window of its own.
    iVideoWindow::put_Visible(OATRUE);
    return true;
}

// ---- diagnostics ----------------------------------------------------------------

void nFilterGraph::CheckSeekingSupport(CString& report)
{
    IGraphBuilder* graph = iGraphBuilder::GetHeld();
    if (!graph)
        return;
    // Each filter's name is listed, but the support line follows only if it offers IMediaSeeking
    // and can report its current position. Returning true keeps the walk going to the next filter.
    ForEachFilter(graph, [&](iBaseFilter& filter) {
        report += filter.GetName();
        report += "\n";
        IMediaSeeking* seeking = nullptr;
        if (filter.GetInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking))) {
            DWORD capabilities = 0;
            if (SUCCEEDED(seeking->GetCapabilities(&capabilities)) && (capabilities & AM_SEEKING_CanGetCurrentPos)) {
                report += "IMediaSeeking support.";
                report += "\n";
            }
            seeking->Release();
        }
        return true;
    });
    // The limit covers the whole report, including text the caller passed in. A longer one is cut
    // to 480 characters and marked, which makes 486 at most.
    const int kLimit = 480;
    if (report.GetLength() > kLimit)
        report = report.Left(kLimit) + " [...]";
}

}  // namespace DirectShow
