/*
 * Runs one DirectShow graph per call, taking a video stream from its source through a sample
 * grabber and the requantiser into a file writer, and blocks until that graph ends. RequantFile
 * fills a request, Start builds and runs the graph, and the polling loop hands graph events to
 * OnGraphEvent, whose change of the state back to idle ends the loop. Samples reach OnSample on
 * their way and are counted there. Two process-wide events carry a cancel from one call to the
 * next, so ResetRequantEvents has to come before the first call of a new job.
 */
#include "CRequantDVD.h"

#include "FileHelpers.h"
#include "GrabbedSampleProgress.h"
#include "OfflineMuxGraphs.h"
#include "nBaseFilter.h"
#include "nDXError.h"
#include "nLogger.h"

#include <DebugTrace.h>
#include <irequant.h>
#include <outside_filters.h>

namespace {

// "File not found: \n%s"
const UINT IDS_REQUANT_FILE_NOT_FOUND = 5022;

const DWORD POLL_MS = 100;

void SaveErrorGraph(DirectShow::nFilterGraph& graph)
{
    graph.SaveGraphFile(L"qz_error.grf");
}

// Sets the share the requantiser keeps, when it takes one.
void SetRequantQuality(IBaseFilter* requantiser, int percent)
{
    IRequantQuality* quality = nullptr;
    // A requantiser without this interface keeps its own setting, and the build goes on.
    if (!requantiser ||
        FAILED(requantiser->QueryInterface(IID_IRequantQuality, reinterpret_cast<void**>(&quality))) || !quality)
        return;
    quality->SetQuality(percent);
    quality->Release();
}

}  // namespace

// Indexed by the State values, so the order has to follow the enum: StateNames[STATE_MUXING] is
// "MUXING".
const char* const CRequantDVD::StateNames[3] = {"IDLE", "ENCODING", "MUXING"};

RequantRequest::RequantRequest()
    : m_pGrabberCallback(nullptr), m_bFlag1(true), m_bFlag2(true), m_nQuality(100), m_pObserver(nullptr)
{}

nEvent& RequantStopRequest()
{
    // A function-local static is made on the first call, so other static objects may use it at any
    // time during start-up.
    static nEvent event(true);
    return event;
}

nEvent& RequantStopped()
{
    static nEvent event(true);
    return event;
}

void ResetRequantEvents()
{
    // Both are needed, since RequantFile returns -3 while either one is set.
    RequantStopRequest().Reset();
    RequantStopped().Reset();
}

CRequantDVD::CRequantDVD()
    : m_nState(STATE_IDLE),
      m_bFailed(false),
      m_pNotify(nullptr),
      m_bFirstSample(true),
      m_rtFirstSample(0),
      m_llBytesSeen(0),
      m_rtMediaTimeSeen(0),
      m_llDuration(0)
{}

CRequantDVD::~CRequantDVD()
{
    ReleaseGraph();
}

void CRequantDVD::ReleaseGraph()
{
    // Lets the destructor run after Abort or OnGraphEvent has already released the graph, or when
    // none was created.
    if (!m_Graph.GetGraphUnknown())
        return;
    // The filters have to be stopped before the graph lets go of them, as streaming threads may
    // still be delivering samples to OnSample.
    m_Graph.Stop();
    StopEveryFilter(m_Graph);
    m_Graph.Release();
}

bool CRequantDVD::Start(RequantRequest& request)
{
    // Cleared ahead of the early return, so a skipped call reports no bytes of a previous run.
    m_llBytesSeen = 0;
    m_rtMediaTimeSeen = 0;
    m_bFirstSample = true;
    m_pNotify = request.m_pObserver;
    if (RequantStopped().Wait(0))
        return true;

    // Replaces whatever callback the caller had put in the request.
    request.m_pGrabberCallback = this;
    m_bFailed = false;
    if (!m_Graph.Create()) {
        if (g_Logger)
            g_Logger->Error("Requant: no filter graph can be made");
        return false;
    }
    if (BuildGraph(request)) {
        // The receiver is set before Run, so that an end event that comes at once already has
        // somewhere to go.
        m_Graph.SetNotifyWindow(this, true);
        // A graph that does not start would send no end event and the
        // caller would wait for ever: it counts as not built.
        if (m_Graph.Run()) {
            InterlockedExchange(&m_nState, STATE_ENCODING);
            return true;
        }
        DbgLog((LOG_ERROR, 1, "Requant: the graph does not run"));
        if (g_Logger)
            g_Logger->Error("Requant: the graph does not run");
    }
    // A failed build and a failed run both end here. The graph is saved first, because nothing is
    // left to save after the release.
    SaveErrorGraph(m_Graph);
    ReleaseGraph();
    return false;
}

// Builds downstream from the source; video holds the open end of the chain, first the source's pin
// and later the grabber's output. The first failing step returns and leaves the partial graph to
// Start, which saves and releases it.
bool CRequantDVD::BuildGraph(RequantRequest& request)
{
    DirectShow::NoThrowScope noThrow;
    if (!request.m_Source.IsFile()) {
        if (g_Logger)
            g_Logger->ErrorId(IDS_REQUANT_FILE_NOT_FOUND, request.m_Source.GetPath());
        return false;
    }

    DbgLog((LOG_TRACE, 1, "Adding Stream Source"));
    DirectShow::iBaseFilter source;
    DirectShow::iPin video, audio;
    if (!m_Graph.AddSourceFilter(request.m_Source.GetPath(), &source, &video, &audio, 1) || !video.IsValid())
        return false;

    {
        IPin* held = video;
        DirectShow::iMediaSeeking seeking(held);
        bool formats[6] = {};
        seeking.GetTimeFormats(formats);
    }
    // Has to be read here, while video is still the source's own pin.
    m_llDuration = GetStreamDuration(video);
    Log("Adding MPEG Video Requant Filter");

    DirectShow::nSampleGrabber grabber;
    if (!grabber.Create() || !m_Graph.AddFilter(static_cast<DirectShow::iBaseFilter&>(grabber), "grab"))
        return false;
    DirectShow::iBaseFilter& grabberFilter = grabber;
    if (!m_Graph.ConnectPins(video, grabberFilter.GetInputPin(0))) {
        if (g_Logger)
            g_Logger->Warning("Could not connect requant filter");
        return false;
    }
    // With 0 the grabber calls back with the media sample itself instead of a copied buffer, which
    // is the form OnSample takes.
    static_cast<DirectShow::iSampleGrabber&>(grabber).SetCallback(request.m_pGrabberCallback, 0);
    video = grabberFilter.GetOutputPin(0);
    if (!video.IsValid()) {
        if (g_Logger)
            g_Logger->Warning("Could not get requant filter output pin");
        return false;
    }

    DirectShow::nBaseFilter requantiser;
    if (!requantiser.CreateByCLSID(CLSID_MpegRequant))
        return false;
    if (!m_Graph.AddFilter(requantiser, "Tervalis MPEG Requant")) {
        if (g_Logger)
            g_Logger->Error("Could not configure requant filter");
        return false;
    }
    SetRequantQuality(requantiser, request.m_nQuality);

    DirectShow::nBaseFilter writer;
    if (!AddStreamFileWriter(m_Graph, writer, request.m_Destination.GetPath(), "Tervalis Dump"))
        return false;

    if (!m_Graph.ConnectPinToFilter(video, requantiser)) {
        SaveErrorGraph(m_Graph);
        return false;
    }
    if (!m_Graph.ConnectFilterToPin(requantiser, writer.GetInputPin(0))) {
        SaveErrorGraph(m_Graph);
        return false;
    }
    return true;
}

// Stopped is set last, so whoever waits for it finds the graph released and the state idle.
void CRequantDVD::Abort()
{
    RequantStopRequest().Set();
    ReleaseGraph();
    InterlockedExchange(&m_nState, STATE_IDLE);
    RequantStopped().Set();
}

void CRequantDVD::OnGraphEvent(DirectShow::nFilterGraph*, long code, LONGLONG param1, LONGLONG param2)
{
    if (code == DirectShow::EC_PROGRESS_TICK) {
        if (m_pNotify)
            m_pNotify->OnRequantTick(param1, param2);
        return;
    }
    // Other events leave the state at encoding, so the loop in RequantFile goes on.
    if (code != EC_COMPLETE && code != EC_ERRORABORT)
        return;
    ReleaseGraph();
    DbgLog((LOG_TRACE, 2, "Requant graph released"));
    Log("Filtergraph conversion complete.");
    m_Results.clear();
    if (code == EC_ERRORABORT) {
        // For EC_ERRORABORT the first parameter is the HRESULT that ended the graph.
        nDXError error(static_cast<HRESULT>(param1));
        if (g_Logger)
            g_Logger->LogException(error.m_Code, error.m_Name, error.m_Description, error.m_bLogged);
        m_bFailed = true;
    } else {
        m_bFailed = false;
    }
    // Comes after the graph's release and after m_bFailed is set, because RequantFile reads
    // Failed() as soon as the state is no longer encoding.
    InterlockedExchange(&m_nState, STATE_IDLE);
    if (m_pNotify)
        m_pNotify->OnRequantEnd(m_Results);
}

void CRequantDVD::OnSample(double, IMediaSample* sample)
{
    CountGrabbedSample(sample, m_bFirstSample, m_rtFirstSample, m_rtMediaTimeSeen, m_llBytesSeen, 0);
}

int RequantFile(const char* inputFile, const char* outputFile, double factor)
{
    // A stopped job writes nothing more; its later calls are stopped too.
    if (RequantStopped().Wait(0) || RequantStopRequest().Wait(0))
        return -3;

    LONGLONG size = 0;
    // The limit itself is requantised: 204,799 bytes are copied, 204,800 go through the graph. The
    // copy ignores factor and replaces an existing output.
    if (GetFileSize64(inputFile, &size) < REQUANT_MIN_SIZE)
        return CopyFileA(inputFile, outputFile, FALSE) ? 0 : -9;

    RequantRequest request;
    request.m_Source = inputFile;
    request.m_Destination = outputFile;
    request.m_nQuality = RequantQualityForFactor(factor);

    CRequantDVD job;
    if (!job.Start(request))
        return -1;
    // Start also returns true when it skipped the work, which leaves the state idle; the stopped
    // event then tells this case apart.
    if (job.GetState() != CRequantDVD::STATE_ENCODING)
        return RequantStopped().Wait(0) ? -3 : (job.Failed() ? -2 : 0);

    DirectShow::nFilterGraph& graph = job.GetGraph();
    // Each pass takes at most one event without waiting and then sleeps, so a cancel is noticed
    // after about 100 ms.
    while (job.GetState() == CRequantDVD::STATE_ENCODING) {
        long code = 0;
        LONG_PTR param1 = 0, param2 = 0;
        if (static_cast<DirectShow::iMediaEventEx&>(graph).GetEvent(&code, &param1, &param2, 0)) {
            DirectShow::iFilterGraphNotify* receiver = graph.GetReceiver();
            if (receiver)
                receiver->OnGraphEvent(&graph, code, param1, param2);
            // Leaves before the stop test, so a cancel arriving after the end does not delete a
            // finished output.
            if (job.GetState() != CRequantDVD::STATE_ENCODING)
                break;
        }
        Sleep(POLL_MS);
        if (RequantStopRequest().Wait(0)) {
            // The graph has to go before the delete, which would fail while the writer still holds
            // the file open.
            job.Abort();
            DeleteFileA(outputFile);  // what was written is no usable stream
            return -3;
        }
    }
    if (job.Failed()) {
        DeleteFileA(outputFile);
        return -2;
    }
    return 0;
}
