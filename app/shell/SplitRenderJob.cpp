/*
 * Cuts one time range out of a source file and writes it as a piece of its own. BuildGraph reads
 * the source's stream types, puts the range on a new timeline, lets the smart render engine build
 * the graph, attaches the writing section to its two output pins and hands over to RunToEnd. That
 * runs the graph on the calling thread and returns the event that ended it. Failures after the
 * first step leave through Fail, which logs, releases the graph and, once the writer has had the
 * file, deletes it. The setters must have supplied source and output before BuildGraph is called.
 */
#include "SplitRenderJob.h"

#include <uuids.h>

#include "nLogger.h"
#include "nMediaDetEx.h"
#include "nMediaType.h"
#include "qedit_supplement.h"

namespace {

// Stands between the render graph and the job's receiver: every event goes
// on, and the first that ends the graph is kept, so an error abort is not
// taken for a finished piece.
class EndWatch : public DirectShow::iFilterGraphNotify {
public:
    explicit EndWatch(DirectShow::iFilterGraphNotify* next) : m_pNext(next) {}
    void OnGraphEvent(DirectShow::nFilterGraph* graph, long code, LONGLONG param1, LONGLONG param2) override
    {
        // The first ending code wins: EC_ERRORABORT followed by EC_COMPLETE stays an error.
        if (!m_nEnd && (code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT))
            m_nEnd = code;
        if (m_pNext)
            m_pNext->OnGraphEvent(graph, code, param1, param2);
    }
    long End() const { return m_nEnd; }
    void SetEnd(long code)
    {
        // Same rule as in OnGraphEvent, so a code found by waiting does not replace one an event
        // already brought.
        if (!m_nEnd)
            m_nEnd = code;
    }

private:
    DirectShow::iFilterGraphNotify* m_pNext;
    long m_nEnd = 0;
};

// Clearing the pointer lets ReleaseGraph run repeatedly, as it does at the start of BuildGraph, in
// Fail and in the destructor.
template <class T> void ReleaseRaw(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

}  // namespace

SplitRenderJob::SplitRenderJob()
    : m_pGraph(nullptr),
      m_pTimelineObj(nullptr),
      m_pRenderEngine(nullptr),
      m_pBuilder(nullptr),
      m_pMediaControl(nullptr),
      m_pNotify(nullptr)
{
}

SplitRenderJob::~SplitRenderJob()
{
    ReleaseGraph();
}

// Lets go of the interfaces on the graph before the graph itself, and has the engine scrap its
// graph while the engine pointer is still held. m_pTimelineObj is left alone because m_Timeline
// owns it.
void SplitRenderJob::ReleaseGraph()
{
    ReleaseRaw(m_pMediaControl);
    ReleaseRaw(m_pBuilder);
    if (m_pRenderEngine)
        m_pRenderEngine->ScrapIt();
    ReleaseRaw(m_pRenderEngine);
    ReleaseRaw(m_pGraph);
}

void SplitRenderJob::SetAudioCompressor(const dsuAudioCompressor& compressor)
{
    m_AudioCompressor = compressor;
}

void SplitRenderJob::SetSourceFile(const char* path)
{
    m_strSource = path ? path : "";
}

void SplitRenderJob::SetOutputFile(const char* path)
{
    m_strOutput = path ? path : "";
}

void SplitRenderJob::SetNotifyReceiver(DirectShow::iFilterGraphNotify* receiver)
{
    m_pNotify = receiver;
}

int SplitRenderJob::Fail(const char* reason, bool writing)
{
    if (g_Logger)
        g_Logger->Error("Split: %s is not rendered: %s", static_cast<const char*>(m_strOutput), reason);
    // The graph must go before the file: a writer filter that still holds the file open would make
    // the deletion fail.
    ReleaseGraph();
    // Whatever the writer left is no piece of the movie; a file there
    // before the writer came is not the job's to delete.
    if (writing && !m_strOutput.IsEmpty())
        ::DeleteFileA(m_strOutput);
    return 1;
}

int SplitRenderJob::BuildGraph(REFERENCE_TIME timelineStart, REFERENCE_TIME timelineStop, REFERENCE_TIME mediaStart,
                               REFERENCE_TIME mediaStop)
{
    // Clears what an earlier run may have left, since the job can be used for several pieces in
    // turn.
    ReleaseGraph();
    if (m_strSource.IsEmpty() || m_strOutput.IsEmpty())
        return Fail("no source or output file");

    // The source's stream types; the detector's own graph goes with it.
    DirectShow::nMediaType videoType;
    DirectShow::nMediaType audioType;
    {
        DES::nMediaDetEx detector;
        DirectShow::iPin videoPin;
        DirectShow::iPin audioPin;
        if (!detector.Open(m_strSource, nullptr, &videoPin, &audioPin))
            return Fail("the source cannot be opened");
        if (videoPin.IsValid())
            videoType = videoPin.GetPreferredMediaType(false);
        if (audioPin.IsValid())
            audioType = audioPin.GetPreferredMediaType(false);
        // The pins belong to the detector's graph, so they are let go before it closes; the types
        // read from them live on in the outer scope.
        videoPin.Release();
        audioPin.Release();
        detector.Close();
    }
    if (videoType.IsEmpty())
        return Fail("the source has no video stream");
    // The audio group takes its rate from the source's sound.
    const WAVEFORMATEX* wave = audioType.formattype == FORMAT_WaveFormatEx && audioType.cbFormat >= sizeof(WAVEFORMATEX)
                                   ? reinterpret_cast<const WAVEFORMATEX*>(audioType.pbFormat)
                                   : nullptr;
    // wave points into audioType's format block, so audioType must stay unchanged until the audio
    // group has taken the rate. A format block too short for WAVEFORMATEX, or of another kind,
    // ends here as well.
    if (audioType.IsEmpty() || !wave || wave->nSamplesPerSec == 0)
        return Fail("the source has no audio stream");

    if (!m_Timeline.Create())
        return Fail("no timeline");
    m_pTimelineObj = m_Timeline.GetTimeline();
    // The order of the groups matters: video is added first and becomes group 0, audio group 1,
    // and the output pins are fetched below by these numbers.
    m_VideoGroup.Attach(m_Timeline.AddRecompressGroup(&videoType));
    m_VideoTrack.Attach(m_VideoGroup.m_Comp.AddTrack(m_pTimelineObj));
    m_AudioGroup.Attach(m_Timeline.AddGroup(static_cast<int>(wave->nSamplesPerSec)));
    m_AudioTrack.Attach(m_AudioGroup.m_Comp.AddTrack(m_pTimelineObj));
    // In 100 ns units, the second 60-second piece has media 600000000 to 1200000000 and place 0 to
    // 600000000, so its file starts at zero.
    DES::MediaTimes media(mediaStart, mediaStop);
    DES::MediaTimes place(timelineStart, timelineStop);
    if (!m_VideoTrack.AddSource(m_pTimelineObj, m_strSource, &media, &place, 2) ||
        !m_AudioTrack.AddSource(m_pTimelineObj, m_strSource, &media, &place, 0))
        return Fail("the timeline cannot take the source");

    // The engine needs its timeline before ConnectFrontEnd, and the graph fetched from it further
    // down exists only after that call.
    if (FAILED(CoCreateInstance(CLSID_SmartRenderEngine, nullptr, CLSCTX_INPROC_SERVER, IID_IRenderEngine,
                                reinterpret_cast<void**>(&m_pRenderEngine))) ||
        !m_pRenderEngine || FAILED(m_pRenderEngine->SetTimelineObject(m_pTimelineObj)) ||
        FAILED(m_pRenderEngine->ConnectFrontEnd()))
        return Fail("the smart render engine cannot take the timeline");
    if (FAILED(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                                reinterpret_cast<void**>(&m_pBuilder))) ||
        !m_pBuilder || FAILED(m_pRenderEngine->GetFilterGraph(&m_pGraph)) || !m_pGraph ||
        FAILED(m_pBuilder->SetFiltergraph(m_pGraph)))
        return Fail("no render graph");

    IPin* videoOut = nullptr;
    IPin* audioOut = nullptr;
    // The results need no test of their own: a pin that could not be had stays null and turns into
    // -1 below.
    m_pRenderEngine->GetGroupOutputPin(0, &videoOut);
    m_pRenderEngine->GetGroupOutputPin(1, &audioOut);
    // The video passes as the source has it; only the sound is compressed,
    // and stays PCM when no audio compressor is chosen (Wine has none).
    m_Profile.m_AudioCompressor = m_AudioCompressor;
    m_Profile.CompressVideo = false;
    m_Profile.CompressAudio = m_AudioCompressor.HasCompressor();
    // Zero is success. A code above 1 means the writer already had the output file, so Fail
    // deletes it; with -1 or 1 a file of that name is left in place.
    const int built = videoOut && audioOut ? m_Profile.BuildGraph(m_strOutput, videoOut, audioOut, 2, 2, nullptr) : -1;
    ReleaseRaw(videoOut);
    ReleaseRaw(audioOut);
    if (built != 0) {
        char reason[64];
        wsprintfA(reason, "the compression section failed (%d)", built);
        return Fail(reason, built > 1);
    }

    const long end = RunToEnd();
    if (end != EC_COMPLETE) {
        char reason[64];
        // With end at 0 the chosen text has no placeholder and the extra argument goes unused.
        wsprintfA(reason, end ? "the graph ended with event 0x%lx" : "the graph cannot run", end);
        return Fail(reason, true);
    }
    // Releasing here rather than in the destructor frees the piece's file as soon as BuildGraph
    // returns.
    ReleaseGraph();
    return 0;
}

// Blocks until the graph ends, learning of it in two ways: events dispatched to the watch through
// the notify window, and WaitForCompletion for an end the window did not deliver.
long SplitRenderJob::RunToEnd()
{
    DirectShow::nFilterGraph graph(m_pGraph);
    // The watch lives on this stack frame, so both ways out take it off the graph before
    // returning.
    EndWatch watch(m_pNotify);
    graph.SetNotifyWindow(&watch, true);
    IMediaEvent* events = nullptr;
    if (FAILED(m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pMediaControl))) ||
        FAILED(m_pGraph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events))) ||
        FAILED(m_pMediaControl->Run())) {
        // m_pMediaControl may be set already; it is a member and is released by ReleaseGraph when
        // the caller fails.
        ReleaseRaw(events);
        graph.SetNotifyWindow(nullptr, false);
        return 0;
    }
    // No time-out: a piece takes as long as its data. The graph's events
    // arrive at its notify window on this thread, so only that window's
    // messages are handled while the piece renders.
    const HWND notifyWindow = graph.GetNotifyWindow();
    for (;;) {
        MSG msg;
        // The handle is tested because PeekMessageA with a null window would take messages of the
        // thread's other windows too.
        while (notifyWindow && ::PeekMessageA(&msg, notifyWindow, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
        if (watch.End())
            break;
        long code = 0;
        // E_ABORT only says that 50 ms passed without an end; the loop then goes back to the
        // notify window's messages. Other failures count as an error abort, or the loop would
        // never finish.
        const HRESULT hr = events->WaitForCompletion(50, &code);
        if (hr == S_OK) {
            // A zero code is replaced because a zero result tells the caller that the graph could
            // not run.
            watch.SetEnd(code ? code : EC_COMPLETE);
            break;
        }
        if (hr != E_ABORT) {
            watch.SetEnd(EC_ERRORABORT);
            break;
        }
    }
    // A graph goes on running after EC_COMPLETE until it is stopped, and stopping lets the writer
    // finish its file before the graph is released.
    m_pMediaControl->Stop();
    ReleaseRaw(events);
    graph.SetNotifyWindow(nullptr, false);
    return watch.End();
}
