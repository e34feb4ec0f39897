// DES::nMediaDetEx: still pictures from a media file or a DVD title. It
// builds its own graph (the source section, a sample grabber that turns
// the video into RGB24 and a null renderer), seeks, pauses and waits until
// the grabber has delivered the frame at that time:
//
//   DES::nMediaDetEx det;
//   DES::nMediaDetEx::GrabRequest r;
//   r.time = 20000000;                 // 2 s
//   r.source = "C:\\clip.avi";
//   r.width = 360; r.height = 288;     // fitted, keeping the proportions
//   if (det.GrabAt(r)) ... r.picture is the caller's ...
//   det.GrabFrame(20000000, "C:\\still.bmp");
//
// GrabAt runs on the UI thread and blocks it for up to five seconds; the
// frame arrives on the graph's streaming thread. Each detector waits on
// its own event, so grabs of two detectors on two threads do not end each
// other's waits, and a frame that arrives after its wait has ended is
// dropped instead of being written into the caller's picture.
#pragma once

#include "AfxString.h"
#include "AfxSync.h"
#include "nFilterGraph.h"
#include "nSampleGrabber.h"

class CDVDSource;
class nDib;

namespace DES {

// {C1F400A4-3F08-11D3-9F0B-006008039E37}
inline constexpr CLSID CLSID_NullRendererFilter = {
    0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

class nMediaDetEx : public DirectShow::iSampleGrabberCB, public DirectShow::iFilterGraphNotify {
public:
    struct GrabRequest {
        LONGLONG time = 0;                 // at or beyond the duration: the last picture
        CString source;                    // empty: the open file
        const char* bitmapFile = nullptr;  // set: written there, no picture handed out
        nDib* picture = nullptr;           // filled; null: a new one is made
        int width = 0, height = 0;         // both set: fitted inside, keeping the aspect
    };

    // How long a grab waits for its frame.
    static const DWORD kWaitMs = 5000;
    // How much of the media's end a grab of its last picture plays through.
    static const LONGLONG kTailSpan = 10000000;

    nMediaDetEx();
    explicit nMediaDetEx(const char* file);
    nMediaDetEx(const nMediaDetEx&) = delete;
    nMediaDetEx& operator=(const nMediaDetEx&) = delete;
    virtual ~nMediaDetEx();

    bool Open(const char* file, DirectShow::iBaseFilter* sourceOut, DirectShow::iPin* videoOut,
              DirectShow::iPin* audioOut);
    bool OpenDvd(const char* path, DirectShow::iPin* videoOut, DirectShow::iPin* audioOut, CDVDSource* description,
                 const char* subpictureFolder);
    bool GrabAt(GrabRequest& request);
    bool GrabFrame(LONGLONG time, const char* bitmapFile);
    LONGLONG GetDuration();
    IGraphBuilder* GetGraphBuilder();
    void Close();

    int GetState() const { return m_nState; }
    DirectShow::nFilterGraph& GetGraph() { return m_Graph; }
    // Tests shorten the wait for a frame.
    void SetWaitTime(DWORD ms) { m_dwWaitMs = ms; }

    void OnSample(double sampleTime, IMediaSample* sample) override;
    void OnBuffer(double sampleTime, BYTE* buffer, long length) override;
    void OnGraphEvent(DirectShow::nFilterGraph* graph, long code, LONGLONG param1, LONGLONG param2) override;

private:
    bool BuildGrabBranch();
    // Ends the current wait (streaming thread or UI thread); with a frame,
    // hands it over. Ignored when no wait is active.
    void EndWait(nDib* frame);
    // Waits while the tail plays: true once the stream has ended (or been
    // aborted) within the wait time.
    bool WaitForTailEnd();
    // The frame as the request wants it: scaled, written or handed out.
    bool Deliver(nDib* frame);

    DirectShow::nFilterGraph m_Graph;
    int m_nState = 0;
    GrabRequest m_Request;
    DirectShow::iPin m_VideoPin;
    DirectShow::iPin m_AudioPin;
    CString m_strFile;
    CDVDSource* m_pDvd = nullptr;

    DirectShow::nSampleGrabber m_Grabber;
    DWORD m_dwWaitMs = kWaitMs;
    // Guards the wait's state between the streaming thread and the waiter.
    CCriticalSection m_Lock;
    HANDLE m_hFrameEvent = nullptr;
    bool m_bWaiting = false;
    bool m_bKeepLast = false;        // the current wait keeps the last frame
    nDib* m_pFrame = nullptr;        // the frame of the current wait
    BITMAPINFOHEADER m_Format = {};  // the grabber's connected picture
};

}  // namespace DES
