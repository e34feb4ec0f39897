// DvCaptureController: DV capture from a camcorder, the one object of the
// process that drives it. It owns the capture graph, shows the camera's
// picture in the DV page's video frame, drives the tape transport, shows
// the tape time code and records into an AVI file, which the application
// then adds to the convert list. The DV page's commands reach it through
// the application's routing; its messages go to the application log.
#pragma once

#include "AfxWin.h"

class DvCaptureGraph;

// The DV page's command ids, in the controller's order.
struct DvCommandIds {
    int play, stop, pause, fastForward, rewind, shuttle, unused, stepForward, stepBack, record, timecodeText;
};

class DvCaptureController {
public:
    enum { KindPreview = 0, KindRecording = 7 };
    enum { StateIdle = 0, StateRecording = 2, StateRecordingFinished = 3 };
    // Level 0 problems, 2 information.
    typedef void (*MessageFn)(int level, const char* text);

    DvCaptureController();
    // Lives as long as the process; the graph goes with it.
    ~DvCaptureController();

    bool SetWindows(HWND host, HWND videoFrame);
    void SetCommandIds(const DvCommandIds& ids);
    void SetOutputFile(const char* file);
    const char* GetOutputFile() const { return m_szOutputFile; }
    // Finds the camcorder and runs its preview on the host window; S_OK, 1
    // without a camcorder, or the failure.
    HRESULT StartPreview();
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo);
    // True once after a recording finished (the state goes back to idle).
    bool TakeFinishedRecording();
    // Null sends the messages to the application log.
    void SetMessageFn(MessageFn fn) { m_pMessage = fn; }

    int GetState() const { return m_nState; }
    int GetGraphKind() const { return m_nKind; }
    DvCaptureGraph* GetGraph() const { return m_pGraph; }

    // The transport mode to the device: E_FAIL without a graph, S_FALSE
    // without a transport.
    HRESULT SetTransportMode(long mode);
    int SwitchGraph(int kind);
    int StartRecording();
    void ShowTimecode();
    void PlaceVideoWindow();
    // Stops and drops the graph (the process-wide controller keeps its
    // graph until the next preview; others drop it when they go).
    void DestroyGraph();

private:
    void Message(int level, const char* text);
    bool RefreshDvMode();
    void StopCommand();
    // The first error a filter of the recording graph ended it with; S_OK
    // when none did.
    HRESULT RecordingFailure();
    void ReportFailedRecording(HRESULT failure);

    DvCaptureGraph* m_pGraph;
    MessageFn m_pMessage;
    bool m_bDeviceFound;
    HWND m_hHost;
    HWND m_hVideoFrame;
    int m_nKind;
    DvCommandIds m_Ids;
    char m_szOutputFile[260];
    int m_nState;
};

// The process-wide controller.
extern DvCaptureController* g_pDvCaptureController;
