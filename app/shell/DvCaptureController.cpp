/*
 * Runs preview, recording and tape control of a DV camcorder through one DvCaptureGraph.
 * StartPreview finds the device and builds the graph; the window handles should be set before it,
 * and the output file before recording. OnCmdMsg then maps the page's command ids to tape modes
 * and switches the part of the graph behind the device between preview and file. m_nKind tells
 * which part is built, and m_nState follows a recording until TakeFinishedRecording collects it.
 */
#include "DvCaptureController.h"

#include <edevdefs.h>

#include <cstdio>

#include "DebugTrace.h"
#include "DvCaptureGraph.h"
#include "FileHelpers.h"
#include "nLogger.h"

namespace {

DvCaptureController g_Controller;

// The graph sends this message to the host window when an event waits in its queue.
const UINT kGraphNotifyMessage = 0x8002;

}  // namespace

DvCaptureController* g_pDvCaptureController = &g_Controller;

DvCaptureController::DvCaptureController()
    : m_pGraph(nullptr), m_pMessage(nullptr), m_bDeviceFound(false), m_hHost(nullptr), m_hVideoFrame(nullptr),
      m_nKind(KindPreview), m_Ids{}, m_szOutputFile{}, m_nState(StateIdle)
{}

DvCaptureController::~DvCaptureController() = default;

void DvCaptureController::Message(int level, const char* text)
{
    // A callback, when set, gets every message in place of the log.
    if (m_pMessage) {
        m_pMessage(level, text);
        return;
    }
    // The program shows these in its log: problems as warnings.
    if (!g_Logger)
        return;
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    if (level == 0)
        g_Logger->Warning("%s", text);
    else
        g_Logger->Log("%s", text);
}

bool DvCaptureController::SetWindows(HWND host, HWND videoFrame)
{
    m_hHost = host;
    m_hVideoFrame = videoFrame;
    return true;
}

void DvCaptureController::SetCommandIds(const DvCommandIds& ids)
{
    m_Ids = ids;
}

void DvCaptureController::SetOutputFile(const char* file)
{
    lstrcpynA(m_szOutputFile, file ? file : "", sizeof(m_szOutputFile));
}

bool DvCaptureController::TakeFinishedRecording()
{
    // Reports a finished recording once: the state goes back to idle, so the next call returns
    // false.
    if (m_nState != StateRecordingFinished)
        return false;
    m_nState = StateIdle;
    return true;
}

void DvCaptureController::DestroyGraph()
{
    if (m_pGraph)
        m_pGraph->Stop();
    delete m_pGraph;
    m_pGraph = nullptr;
}

// True for camera mode alone. StartPreview ignores the result, so a camera in VCR mode gives a
// message but still gets its preview.
bool DvCaptureController::RefreshDvMode()
{
    int mode = -1;
    if (!m_pGraph || FAILED(m_pGraph->GetDvMode(&mode)) || mode < 0) {
        Message(0, "Could not Refresh DV Mode.\nMaybe your DV Cam is not connected?");
        return false;
    }
    switch (mode) {
    case DvCaptureGraph::DvModeCamera:
        Message(2, "Camera Mode");
        return true;
    case DvCaptureGraph::DvModeTapePlayer:
        Message(0, "You camera is in VCR mode");
        return false;
    default:
        Message(0, "Cannot determine camera / VCR mode");
        Message(2, "Unknown Mode");
        return false;
    }
}

HRESULT DvCaptureController::StartPreview()
{
    DestroyGraph();
    m_pGraph = new (std::nothrow) DvCaptureGraph;
    if (!m_pGraph)
        return E_OUTOFMEMORY;
    if (m_pGraph->BuildBasicGraph() != S_OK) {
        Message(0, "There are no DV camcorder devices on this system");
        // A positive value is no failure to FAILED(), so callers must compare with S_OK to notice
        // a missing device.
        return 1;
    }
    m_bDeviceFound = true;
    RefreshDvMode();
    Message(2, m_pGraph->m_szDeviceName);
    HRESULT hr = m_pGraph->MakePreviewGraph();
    if (FAILED(hr)) {
        DestroyGraph();
        Message(0, "MakePreviewGraph() failed");
        return hr;
    }
    hr = m_pGraph->m_pEvent->SetNotifyWindow(reinterpret_cast<OAHWND>(m_hHost), kGraphNotifyMessage, 0);
    if (FAILED(hr)) {
        Message(0, "g_pGraph->m_pMediaEvent->SetNotifyWindow() failed");
        return hr;
    }
    // Records what is built, so that a later SwitchGraph to the preview has nothing to do.
    m_nKind = KindPreview;
    PlaceVideoWindow();
    if (m_hHost)
        ::SetWindowTextA(m_hHost, "DV- Capture");
    // The page shows the camera's picture from the start; play is for the
    // tape. The graph may still be on its way to running (S_FALSE).
    hr = m_pGraph->Run();
    if (FAILED(hr)) {
        Message(0, "Couldn't start preview");
        return hr;
    }
    return S_OK;
}

void DvCaptureController::PlaceVideoWindow()
{
    if (!m_pGraph || !m_pGraph->m_pVideoWindow || !m_hHost || !m_hVideoFrame)
        return;
    IVideoWindow* video = m_pGraph->m_pVideoWindow;
    // The video window needs its owner before it becomes a child, and is shown last, when it is
    // already in place.
    if (FAILED(video->put_Owner(reinterpret_cast<OAHWND>(m_hHost))))
        return;
    if (FAILED(video->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS)))
        return;
    RECT frame, host;
    ::GetWindowRect(m_hVideoFrame, &frame);
    ::GetWindowRect(m_hHost, &host);
    // Both rectangles are on the screen, so a frame that does not sit
    // directly on the host is placed right as well.
    if (FAILED(video->SetWindowPosition(frame.left - host.left, frame.top - host.top, frame.right - frame.left,
                                        frame.bottom - frame.top)))
        return;
    video->put_Visible(OATRUE);
}

HRESULT DvCaptureController::SetTransportMode(long mode)
{
    if (!m_pGraph)
        return E_FAIL;
    // A device without tape control is not an error: S_FALSE still passes SUCCEEDED.
    if (!m_pGraph->m_pTransport)
        return S_FALSE;
    return m_pGraph->m_pTransport->put_Mode(mode);
}

// Returns 0 when the wanted kind is built or was there already, and 1 on failure. The device's own
// filter stays, so the camera need not be searched for again.
int DvCaptureController::SwitchGraph(int kind)
{
    if (!m_pGraph)
        return 1;
    if (kind == m_nKind)
        return 0;
    // Filters cannot be reconnected while the graph runs, so it must stop first.
    if (m_pGraph->m_pControl && FAILED(m_pGraph->m_pControl->Stop()))
        return 1;
    m_pGraph->RemoveDownstream(m_pGraph->m_pCapture);
    m_nKind = kind;
    if (kind == KindPreview) {
        if (SUCCEEDED(m_pGraph->MakePreviewGraph())) {
            PlaceVideoWindow();
            return 0;
        }
        DestroyGraph();
        Message(0, "MakePreviewGraph() failed");
        return 1;
    }
    if (kind == KindRecording) {
        if (SUCCEEDED(m_pGraph->MakeDvToFileGraph_Type2(m_szOutputFile))) {
            PlaceVideoWindow();
            return 0;
        }
        // Unlike a failed preview, this keeps the graph, so play can still build the preview
        // again.
        Message(0, "MakeDvToFileGraph_Type2() failed");
        return 1;
    }
    return 1;
}

int DvCaptureController::StartRecording()
{
    // Rebuilds the file part for each recording. After a first one m_nKind is still KindRecording,
    // and SwitchGraph alone would return at once without taking up the current output file.
    if (!m_pGraph)
        return 1;
    if (m_pGraph->m_pControl && FAILED(m_pGraph->m_pControl->Stop()))
        return 1;
    m_pGraph->RemoveDownstream(m_pGraph->m_pCapture);
    // The graph below the device is gone: build the recording one even when
    // the kind already says so.
    m_nKind = -1;
    if (SwitchGraph(KindRecording) != 0)
        return 1;
    PlaceVideoWindow();
    return SUCCEEDED(m_pGraph->Run()) ? 0 : 1;
}

void DvCaptureController::ShowTimecode()
{
    if (!m_pGraph || !m_pGraph->m_pTimecode)
        return;
    TIMECODE_SAMPLE sample = {};
    sample.dwFlags = ED_DEVCAP_TIMECODE_READ;
    if (FAILED(m_pGraph->m_pTimecode->GetTimecode(&sample)))
        return;
    // The timecode is packed as two decimal digits per byte, so hexadecimal output shows it
    // correctly: 0x01234512 becomes 01:23:45:12.
    const DWORD f = sample.timecode.dwFrames;
    char text[32];
    std::snprintf(text, sizeof(text), "%.2x:%.2x:%.2x:%.2x", static_cast<unsigned>(f >> 24 & 0xFF),
                  static_cast<unsigned>(f >> 16 & 0xFF), static_cast<unsigned>(f >> 8 & 0xFF),
                  static_cast<unsigned>(f & 0xFF));
    if (m_hHost)
        ::SendDlgItemMessageA(m_hHost, m_Ids.timecodeText, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

// Empties the event queue without waiting and returns the first abort error, or S_OK if there was
// none. An abort whose parameter is not a failure code counts as E_FAIL.
HRESULT DvCaptureController::RecordingFailure()
{
    HRESULT failure = S_OK;
    IMediaEventEx* events = m_pGraph ? m_pGraph->m_pEvent : nullptr;
    long code = 0;
    LONG_PTR param1 = 0, param2 = 0;
    while (events && events->GetEvent(&code, &param1, &param2, 0) == S_OK) {
        if (code == EC_ERRORABORT && SUCCEEDED(failure))
            failure = FAILED(static_cast<HRESULT>(param1)) ? static_cast<HRESULT>(param1) : E_FAIL;
        // Each event fetched must be released, whatever its code, or its parameters leak.
        events->FreeEventParams(code, param1, param2);
    }
    return failure;
}

// A recording that the disk could not hold is no recording: the user learns
// where and why, and the part of it that was written goes.
void DvCaptureController::ReportFailedRecording(HRESULT failure)
{
    CString reason;
    // Win32 errors wrapped in an HRESULT are looked up by their plain code: 0x80070070 becomes
    // 112, disk full. Other codes, or a failed lookup, use the whole value.
    if (HRESULT_FACILITY(failure) != FACILITY_WIN32 || !GetSystemErrorText(HRESULT_CODE(failure), reason))
        GetSystemErrorText(static_cast<DWORD>(failure), reason);
    char text[MAX_PATH + 512];
    wsprintfA(text, "Could not record to %s: %s", m_szOutputFile, static_cast<const char*>(reason));
    Message(0, text);
    // Works only once the file is closed, so the graph must be stopped before this method is
    // called.
    DeleteFileA(m_szOutputFile);
}

// Stops the graph and the tape; without a graph both steps do nothing.
void DvCaptureController::StopCommand()
{
    if (m_pGraph)
        m_pGraph->Stop();
    SetTransportMode(ED_MODE_STOP);
}

BOOL DvCaptureController::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    // A non-null info means the caller is just looking for a handler, so no command may run.
    if (info || static_cast<int>(id) == -1)
        return FALSE;
    const int n = static_cast<int>(id);
    // The slot without function shares its id with step back, which wins.
    const int ids[] = {m_Ids.play,    m_Ids.stop,        m_Ids.pause,    m_Ids.fastForward, m_Ids.rewind,
                       m_Ids.shuttle, m_Ids.stepForward, m_Ids.stepBack, m_Ids.record};
    // Ids left at 0 are unassigned and match nothing.
    bool ours = false;
    for (int i : ids)
        ours = ours || (i != 0 && i == n);
    if (!ours)
        return FALSE;
    // All buttons of the page stay enabled, whatever the state of the graph.
    if (code == CN_UPDATE_COMMAND_UI && extra) {
        static_cast<CCmdUI*>(extra)->Enable(TRUE);
        return TRUE;
    }
    if (code < 0 || code > 0x8000)
        return FALSE;
    DbgLog((LOG_TRACE, 4, "ACTION %d", n));
    if (n == m_Ids.play) {
        SwitchGraph(KindPreview);
        SetTransportMode(ED_MODE_PLAY);
        // If the switch failed, the recording part may still be in place; the check on the kind
        // keeps play from starting it.
        if (m_pGraph && m_nKind == KindPreview)
            m_pGraph->Run();
    } else if (n == m_Ids.stop) {
        StopCommand();
    } else if (n == m_Ids.pause) {
        SetTransportMode(ED_MODE_FREEZE);
    } else if (n == m_Ids.fastForward) {
        SetTransportMode(ED_MODE_FF);
    } else if (n == m_Ids.rewind) {
        SetTransportMode(ED_MODE_REW);
    } else if (n == m_Ids.shuttle) {
        SetTransportMode(ED_MODE_SHUTTLE_DV);
    } else if (n == m_Ids.stepForward) {
        SetTransportMode(ED_MODE_STEP_FWD);
        ShowTimecode();
    } else if (n == m_Ids.stepBack) {
        SetTransportMode(ED_MODE_STEP_REV);
        ShowTimecode();
    } else if (n == m_Ids.record) {
        // The same command starts and ends a recording. At the end the events are read first, then
        // the graph is stopped, and only then may a failed file be deleted. A failure leads to the
        // idle state, so TakeFinishedRecording does not report it.
        if (m_nState == StateRecording) {
            const HRESULT failure = RecordingFailure();
            StopCommand();
            m_nState = FAILED(failure) ? StateIdle : StateRecordingFinished;
            if (FAILED(failure))
                ReportFailedRecording(failure);
        } else if (StartRecording() == 0) {
            m_nState = StateRecording;
        } else {
            Message(0, "Couldn't start record");
        }
    }
    // FALSE even after a command was carried out; TRUE answers update requests alone. A caller
    // cannot tell from the result whether a command ran.
    return FALSE;
}
