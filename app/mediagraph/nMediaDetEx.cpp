/*
 * Grabs single pictures from a media file or DVD title by driving a private graph to the wanted
 * time. The state climbs from 0 (nothing open) through 1 (source section open) to 2 (grab branch
 * built), and GrabAt raises it as needed, so later grabs from the same source reuse the graph.
 * GrabAt opens a wait, starts the graph and blocks; OnBuffer makes the picture on the streaming
 * thread and EndWait stores it under the lock and sets the event. Deliver then scales, saves or
 * hands out the picture.
 */
#include "nMediaDetEx.h"

#include "CDVDSource.h"
#include "DebugTrace.h"
#include "GrabbedPicture.h"
#include "ProcessUtilities.h"
#include "nBaseFilter.h"
#include "nDib.h"
#include "nLogger.h"

#include <cstring>

using namespace DirectShow;

namespace DES {

nMediaDetEx::nMediaDetEx() : m_Graph(nullptr) {}

nMediaDetEx::nMediaDetEx(const char* file) : m_Graph(nullptr), m_strFile(file ? file : "") {}

nMediaDetEx::~nMediaDetEx()
{
    Close();
    if (m_pFrame)
        m_pFrame->Release();
}

// The file name survives, so that a later GrabAt with an empty source can open the file again from
// state 0.
void nMediaDetEx::Close()
{
    m_Grabber.Release();
    m_VideoPin.Release();
    m_AudioPin.Release();
    m_Graph.Release();
    m_nState = 0;
}

bool nMediaDetEx::Open(const char* file, iBaseFilter* sourceOut, iPin* videoOut, iPin* audioOut)
{
    Close();
    if (!file || !m_Graph.Create())
        return false;
    // This has to follow Create, which drops the receiver.
    m_Graph.SetNotifyWindow(this, false);
    if (!m_Graph.AddSourceFilter(file, sourceOut, &m_VideoPin, &m_AudioPin, 2)) {
        Close();
        return false;
    }
    if (videoOut)
        *videoOut = m_VideoPin;
    if (audioOut)
        *audioOut = m_AudioPin;
    m_strFile = file;
    m_pDvd = nullptr;
    m_nState = 1;
    return true;
}

bool nMediaDetEx::OpenDvd(const char* path, iPin* videoOut, iPin* audioOut, CDVDSource* description,
                          const char* subpictureFolder)
{
    Close();
    if (!description || !m_Graph.Create())
        return false;
    m_Graph.SetNotifyWindow(this, false);
    // A title may be placed and still offer no usable stream; one valid pin, video or audio, is
    // enough.
    if (!m_Graph.AddDvdSource(path, &m_VideoPin, &m_AudioPin, *description, subpictureFolder) ||
        (!m_VideoPin.IsValid() && !m_AudioPin.IsValid())) {
        Close();
        return false;
    }
    if (videoOut)
        *videoOut = m_VideoPin;
    if (audioOut)
        *audioOut = m_AudioPin;
    m_strFile = path ? path : "";
    // Only the pointer is kept, and GrabAt reads the title's length through it, so the description
    // must outlive the grabs made from this title.
    m_pDvd = description;
    m_nState = 1;
    return true;
}

LONGLONG nMediaDetEx::GetDuration()
{
    return static_cast<iMediaSeeking&>(m_Graph).GetDuration();
}

IGraphBuilder* nMediaDetEx::GetGraphBuilder()
{
    return m_Graph.GetGraphBuilder();
}

bool nMediaDetEx::BuildGrabBranch()
{
    if (!m_VideoPin.IsValid())
        return false;
    if (!m_Grabber.Create())
        return false;
    m_Grabber.SetBufferSamples(TRUE);
    nMediaType rgb;
    rgb.SetRGBVideo(24, SIZE{0, 0});
    m_Grabber.SetMediaType(&rgb);
    iBaseFilter& grabber = m_Grabber;
    m_Graph.AddFilter(grabber, "Grabber");
    if (!m_Graph.ConnectPinToFilter(m_VideoPin, grabber)) {
        // Undoing the grabber leaves the state at 1, so the next grab can try again with a new
        // one.
        grabber.RemoveFromGraph(false);
        m_Grabber.Release();
        return false;
    }
    nBaseFilter renderer;
    if (renderer.CreateByCLSID(CLSID_NullRendererFilter)) {
        m_Graph.AddFilter(renderer, "Null Renderer");
        m_Graph.ConnectFilters(grabber, renderer);
    }
    // Without a reference clock the samples are not held back to their presentation times, so the
    // graph runs as fast as it can decode.
    static_cast<iMediaFilter&>(m_Graph).SetSyncSource(nullptr);

    // The picture format is read here, on the UI thread: the streaming
    // thread must not walk the graph while the waiter holds it paused.
    nMediaType connected;
    m_Format = BITMAPINFOHEADER{};
    if (m_Grabber.GetConnectedMediaType(&connected) && connected.GetBitmapInfoHeader())
        m_Format = *connected.GetBitmapInfoHeader();
    m_nState = 2;
    return true;
}

bool nMediaDetEx::GrabAt(GrabRequest& request)
{
    // The callbacks read the request from the member while the graph runs. Each way out below
    // copies it back, which is how a newly made picture reaches the caller.
    m_Request = request;
    if (!m_Request.source.IsEmpty() && m_Request.source != m_strFile)
        Close();
    if (m_nState == 0) {
        CString file = m_Request.source.IsEmpty() ? m_strFile : m_Request.source;
        Open(file, nullptr, nullptr, nullptr);
    }
    if (m_nState == 1 && !BuildGrabBranch()) {
        request = m_Request;
        return false;
    }
    if (m_nState != 2) {
        request = m_Request;
        return false;
    }
    m_Grabber.SetCallback(this, 1);

    Log("Getting Duration");
    // A DVD title's length is kept in seconds.
    LONGLONG duration = m_pDvd ? static_cast<LONGLONG>(m_pDvd->lengthinseconds) * 10000000 : GetDuration();
    // Nothing follows the end of the media: a seek there finds no picture
    // in an MPEG program stream. The last second is played through instead,
    // as fast as it decodes, and its last picture kept.
    const bool tail = duration > 0 && m_Request.time >= duration;
    // Times are in 100 ns units. In a 60 s file (600000000) a request for 600000000 starts at
    // 590000000 and plays the last second; in a file of 0.5 s it starts at 0. A request for
    // 20000000 in the long file is used as it is. An unknown duration of 0 never counts as the
    // tail.
    LONGLONG position = !tail ? m_Request.time : duration > kTailSpan ? duration - kTailSpan : 0;
    Log("SetPosition %I64d", position);
    static_cast<iMediaSeeking&>(m_Graph).SetPositions(position, AM_SEEKING_AbsolutePositioning);

    // The event exists before m_bWaiting is set, so a callback that finds the wait open also finds
    // its event.
    m_hFrameEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    {
        CSingleLock lock(&m_Lock, TRUE);
        if (m_pFrame)
            m_pFrame->Release();
        m_pFrame = nullptr;
        m_bWaiting = true;
        m_bKeepLast = tail;
    }
    bool signalled;
    if (tail) {
        Log("Playing the tail");
        static_cast<iMediaControl&>(m_Graph).Run();
        signalled = WaitForTailEnd();
    } else {
        Log("Setting Pause Mode");
        // Pausing cues the graph: the first picture after the seek passes the grabber and is then
        // held at the renderer, so the graph does not play on.
        static_cast<iMediaControl&>(m_Graph).Pause();
        signalled = m_hFrameEvent && WaitForSingleObject(m_hFrameEvent, m_dwWaitMs) == WAIT_OBJECT_0;
    }
    nDib* frame;
    {
        // From here on a late frame is dropped by the streaming thread.
        CSingleLock lock(&m_Lock, TRUE);
        m_bWaiting = false;
        m_bKeepLast = false;
        // The frame now belongs to this call. One that came in between the timeout and this lock
        // is still delivered, because the result depends on the frame and not on signalled; so is
        // the last picture kept from a tail that ran out of time.
        frame = m_pFrame;
        m_pFrame = nullptr;
    }
    if (!signalled) {
        PumpMessages(false);
        Log("WaitForBitmap timeout");
    }
    if (DbgCheckModuleLevel(LOG_TRACE, 1))
        m_Graph.SaveGraphFile(L"Grab.grf");

    m_Grabber.SetCallback(nullptr, 1);
    Log("Setting Stop Mode");
    m_Graph.Stop();
    // EndWait uses the handle only while m_bWaiting is set, and that was cleared under the lock
    // above.
    if (m_hFrameEvent)
        CloseHandle(m_hFrameEvent);
    m_hFrameEvent = nullptr;
    Log("Ok");

    bool delivered = frame && Deliver(frame);
    request = m_Request;
    return delivered;
}

bool nMediaDetEx::WaitForTailEnd()
{
    // The graph's completion is read from its queue here: the wait holds
    // the thread that would take it from the notify window.
    IMediaEvent* events = nullptr;
    if (!m_hFrameEvent || !m_Graph.GetGraphBuilder() ||
        FAILED(m_Graph.GetGraphBuilder()->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events))))
        return false;
    const DWORD started = GetTickCount();
    bool ended = false;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
    // it gives 512 ms.
    while (!ended && GetTickCount() - started < m_dwWaitMs) {
        long code = 0;
        LONG_PTR p1 = 0, p2 = 0;
        // A timeout of 0 only drains what is queued; the pause between rounds is the 10 ms wait on
        // the frame event below.
        while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
            events->FreeEventParams(code, p1, p2);
            if (code == EC_COMPLETE || code == EC_USERABORT || code == EC_ERRORABORT)
                EndWait(nullptr);
        }
        ended = WaitForSingleObject(m_hFrameEvent, 10) == WAIT_OBJECT_0;
    }
    events->Release();
    return ended;
}

// Takes over the frame: it is released after being saved or copied, or passed to the caller as the
// new picture. A bitmap file takes precedence, so a request that also names a picture leaves that
// picture untouched.
bool nMediaDetEx::Deliver(nDib* frame)
{
    if (m_Request.width && m_Request.height)
        frame->Scale(m_Request.width, m_Request.height, 2, nullptr);
    if (m_Request.bitmapFile) {
        bool saved = frame->SaveBmp(m_Request.bitmapFile) != FALSE;
        frame->Release();
        return saved;
    }
    if (m_Request.picture) {
        m_Request.picture->Create(frame->GetWidth(), frame->GetHeight(), frame->GetHeader().biBitCount,
                                  frame->GetPixels());
        frame->Release();
    } else {
        m_Request.picture = frame;
    }
    return true;
}

bool nMediaDetEx::GrabFrame(LONGLONG time, const char* bitmapFile)
{
    GrabRequest request;
    request.time = time;
    request.bitmapFile = bitmapFile;
    return GrabAt(request);
}

// Owns the frame from here on, whether it is stored or released. In a normal grab the first frame
// closes the wait. In a tail with pictures A, B and C, B replaces A and C replaces B, and the call
// without a frame at the end closes the wait with C in place.
void nMediaDetEx::EndWait(nDib* frame)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (!m_bWaiting) {
        // No wait, or the wait already has its frame.
        if (frame)
            frame->Release();
        return;
    }
    if (frame && m_pFrame)
        m_pFrame->Release();
    if (frame)
        m_pFrame = frame;
    // Playing the tail, each picture replaces the one before until the
    // stream ends.
    if (frame && m_bKeepLast)
        return;
    // Without a frame the wait ends too (the stream ended or was aborted),
    // but only the first answer counts.
    m_bWaiting = false;
    if (m_hFrameEvent)
        SetEvent(m_hFrameEvent);
}

void nMediaDetEx::OnBuffer(double, BYTE* buffer, long length)
{
    Log("OnGrabberSample");
    {
        // This early check saves building a picture nobody waits for. The lock is not held during
        // the conversion, so EndWait checks again in case the wait ended meanwhile.
        CSingleLock lock(&m_Lock, TRUE);
        if (!m_bWaiting)
            return;
    }
    nDib* frame = PictureFromBuffer(m_Format.biWidth, m_Format.biHeight, 24, buffer, length);
    if (!frame)
        DbgLog((LOG_ERROR, 1, "nMediaDetEx: a buffer of %ld bytes holds no %ld x %ld picture", length, m_Format.biWidth,
                m_Format.biHeight));
    // A null frame also ends the wait, so an unusable buffer does not make the caller sit out the
    // timeout.
    EndWait(frame);
}

void nMediaDetEx::OnSample(double sampleTime, IMediaSample*)
{
    Log("OnGrabberSample");
    // Seconds become 100 ns units to match the request: 2.0 gives 20000000. While the tail plays,
    // samples do not end the wait here.
    if (!m_bKeepLast && static_cast<LONGLONG>(sampleTime * 10000000) >= m_Request.time)
        EndWait(nullptr);
}

void nMediaDetEx::OnGraphEvent(nFilterGraph*, long code, LONGLONG, LONGLONG)
{
    // These events come through the notify window's messages, which are not dispatched while
    // GrabAt blocks that thread; one that arrives with no wait open is ignored by EndWait.
    if (code == EC_COMPLETE || code == EC_USERABORT || code == EC_ERRORABORT) {
        Log("OnGrabberSample");
        EndWait(nullptr);
    }
}

}  // namespace DES
