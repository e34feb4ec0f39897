/*
 * Runs three jobs from one dialog. OnStart takes the file names from the fields and picks the
 * path: different video and audio texts go to mplexFilesEx, whose result is handled on return,
 * while equal texts or demultiplex mode start a DirectShow graph that runs on after OnStart.
 * OnGraphEvent reports the graph's progress and end, and EndGraph is the common way to stop it on
 * completion, abort, cancel or window destruction. m_bGraphRunning links these steps and blocks a
 * second start meanwhile.
 */
#include "CDlgMultiplex.h"

#include <string>
#include <vector>

#include "DialogsResource.h"
#include "MplexFrontEnd.h"
#include "OfflineMuxGraphs.h"
#include "ProcessUtilities.h"
#include "TranslateText.h"
#include "nDXError.h"
#include "nLogger.h"
#include "snipwise/MpegProbe.h"

namespace {

// The dialog the multiplexer's progress reaches; one tool runs at a time.
CDlgMultiplex* g_pOpenMultiplex = nullptr;

// The graph's progress tick only says that work goes on: a busy indicator
// that runs 0 ... 100 and starts again.
int g_nBusyTick = 0;

// Bits of qorvCheckMpegFileType that mean the file carries audio.
const int kAudioTypeBits = 0x66;

// The position is the standard's number: it is the combo box row, the value of m_nStandard and the
// case in MultiplexFormat.
const char* const kStandards[CDlgMultiplex::STANDARD_COUNT] = {"VCD", "SVCD", "DVD/VOB", "MPEG-1", "MPEG-2"};

// The first index is 0 for multiplexing and 1 for demultiplexing, the second is video, audio,
// stream. Separate names keep input files of one mode out of the other mode's lists.
const char* const kHistoryNames[2][3] = {
    {"MultiplexFilename1", "MultiplexFilename2", "MultiplexFilename3"},
    {"DeMultiplexFilename1", "DeMultiplexFilename2", "DeMultiplexFilename3"},
};

CString ComboText(CComboBox& combo)
{
    CString text;
    combo.GetWindowText(text);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgMultiplex, CDialog)
ON_BN_CLICKED(IDC_MUX_VIDEO_BROWSE, OnBrowseVideo)
ON_BN_CLICKED(IDC_MUX_AUDIO_BROWSE, OnBrowseAudio)
ON_BN_CLICKED(IDC_MUX_STREAM_BROWSE, OnBrowseStream)
ON_CBN_SELCHANGE(IDC_MUX_STANDARD, OnStandardChange)
ON_BN_CLICKED(IDC_MUX_START, OnStart)
ON_BN_CLICKED(IDC_MUX_CANCEL, OnCancelGraph)
ON_BN_CLICKED(IDC_MUX_CLEAR, OnClear)
ON_BN_CLICKED(IDC_MUX_CLOSE, OnClose)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgMultiplex::CDlgMultiplex(CWnd* parent) : CDialog(IDD_MULTIPLEX, parent)
{
    // The progress callback is static and gets no object pointer, so it finds its dialog through
    // this global.
    g_pOpenMultiplex = this;
}

CDlgMultiplex::~CDlgMultiplex()
{
    // A dialog created later may have taken over the pointer; destroying the older one must not
    // cut that one off.
    if (g_pOpenMultiplex == this)
        g_pOpenMultiplex = nullptr;
}

// The multiplexer numbers its formats differently from the list, so row 4 becomes format 3. The
// default also takes the -1 of a combo box without a selection.
int CDlgMultiplex::MultiplexFormat(int standard)
{
    switch (standard) {
    case 0:
        return 2;  // VCD
    case 1:
        return 5;  // SVCD
    case 2:
        return 8;  // DVD with navigation sectors
    case 3:
        return 0;  // MPEG-1
    default:
        return 3;  // MPEG-2
    }
}

void CDlgMultiplex::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MUX_STANDARD, m_Standard);
    DDX_Control(pDX, IDC_MUX_STREAM, m_StreamFile);
    DDX_Control(pDX, IDC_MUX_AUDIO, m_AudioFile);
    DDX_Control(pDX, IDC_MUX_VIDEO, m_VideoFile);
    DDX_Control(pDX, IDC_MUX_PROGRESS, m_Progress);
    DDX_Text(pDX, IDC_MUX_STATUS, m_strStatus);
    DDX_Text(pDX, IDC_MUX_VIDEO_LABEL, m_strVideoLabel);
    DDX_Text(pDX, IDC_MUX_AUDIO_LABEL, m_strAudioLabel);
    DDX_Text(pDX, IDC_MUX_STREAM_LABEL, m_strStreamLabel);
}

BOOL CDlgMultiplex::OnInitDialog()
{
    // The labels must be set before the base class call, which runs DoDataExchange and writes
    // these members to the controls.
    m_strVideoLabel = TranslateText(IDS_SELECT_VIDEO_FILE);
    m_strAudioLabel = TranslateText(IDS_SELECT_AUDIO_FILE);
    m_strStreamLabel = TranslateText(IDS_SELECT_MULTIPLEX_FILE);
    CDialog::OnInitDialog();
    // MODE_MULTIPLEX is 1 and has the low bit set, which gives row 0; MODE_DEMULTIPLEX is 2 and
    // gives row 1.
    const char* const* names = kHistoryNames[m_nMode & 1 ? 0 : 1];
    m_VideoFile.LoadHistory(names[0]);
    m_AudioFile.LoadHistory(names[1]);
    m_StreamFile.LoadHistory(names[2]);
    m_Standard.ResetContent();
    for (const char* standard : kStandards)
        m_Standard.AddString(standard);
    m_Standard.SetCurSel(m_nStandard);
    UpdateData(FALSE);
    return TRUE;
}

bool CDlgMultiplex::ChooseFile(const CString& filter, bool mustExist, CString& path)
{
    // The open dialog serves for output files as well. Without OFN_FILEMUSTEXIST the user can type
    // the name of a file that does not exist yet.
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | (mustExist ? OFN_FILEMUSTEXIST : 0), filter, this);
    if (dialog.DoModal() != IDOK)
        return false;
    path = dialog.GetPathName();
    return true;
}

void CDlgMultiplex::TakeVideoFile(const CString& path)
{
    m_VideoFile.SetWindowText(path);
    // Equal texts in both fields are what makes OnStart choose the remultiplex graph, so this line
    // also decides how the file will be processed.
    if (qorvCheckMpegFileType(path, 512000) & kAudioTypeBits)
        m_AudioFile.SetWindowText(path);
}

void CDlgMultiplex::OnBrowseVideo()
{
    CString path;
    // The video file is an input when multiplexing and must exist; when demultiplexing it is an
    // output and may be new.
    if (ChooseFile(TranslateText(IDS_MUX_VIDEO_FILTER), (m_nMode & 1) != 0, path))
        TakeVideoFile(path);
}

void CDlgMultiplex::OnBrowseAudio()
{
    CString path;
    if (ChooseFile(TranslateText(IDS_MUX_AUDIO_FILTER), (m_nMode & 1) != 0, path))
        m_AudioFile.SetWindowText(path);
}

void CDlgMultiplex::OnBrowseStream()
{
    CString path;
    // The stream file is the reverse case: input when demultiplexing, output when multiplexing.
    if (ChooseFile(CString(), m_nMode == MODE_DEMULTIPLEX, path))
        m_StreamFile.SetWindowText(path);
}

void CDlgMultiplex::OnStandardChange()
{
    m_nStandard = m_Standard.GetCurSel();
}

void CDlgMultiplex::OnClear()
{
    m_VideoFile.ClearHistory();
    m_AudioFile.ClearHistory();
    m_StreamFile.ClearHistory();
}

void CDlgMultiplex::ShowStatus(const CString& text)
{
    // The member is kept in step with the control, so a later UpdateData(FALSE) does not bring
    // back an old status.
    m_strStatus = text;
    SetDlgItemText(IDC_MUX_STATUS, text);
}

int WINAPI CDlgMultiplex::OnMultiplexProgress(int done, int)
{
    // A percentage, but called far more often than it changes.
    static ProgressPace pace;
    if (!pace.Due(done, 100))
        return 0;
    // The multiplexer may report while no dialog exists or before its progress bar has a window,
    // so both are checked.
    if (g_pOpenMultiplex && g_pOpenMultiplex->m_Progress.GetSafeHwnd())
        g_pOpenMultiplex->m_Progress.SetPos(done);
    return 0;
}

void CDlgMultiplex::OnStart()
{
    // m_Graph is a single object; starting again would replace the graph that is still at work.
    if (m_bGraphRunning)
        return;
    m_VideoFile.AddToHistory(nullptr);
    m_AudioFile.AddToHistory(nullptr);
    m_StreamFile.AddToHistory(nullptr);
    ShowStatus(TranslateText(IDS_PLEASE_WAIT));
    m_Progress.SetRange(0, 100);
    m_Progress.SetPos(0);
    CString video = ComboText(m_VideoFile);
    CString audio = ComboText(m_AudioFile);
    CString stream = ComboText(m_StreamFile);

    if (m_nMode & 1) {
        // This compares text, not files: the same file written in different letter case counts as
        // two inputs and goes to the multiplexer. Two empty fields are equal and go to the graph.
        if (video == audio) {
            StartGraph(false, video, audio, stream);
        } else {
            std::vector<std::string> written;
            int result = mplexFilesEx(stream, video, audio, MultiplexFormat(m_nStandard), 0, 0, OnMultiplexProgress,
                                      std::vector<int>(), &written);
            if (result != kMuxOk) {
                // Each failure names the file it is about.
                const char* about = stream;
                // The output stream is the default, so a failure that concerns neither input is
                // reported with the output's name. about points into the local strings and is
                // valid as long as they are.
                if (result == kMuxVideoFileError || result == kMuxVideoUnrecognised)
                    about = video;
                else if (result == kMuxAudioFileError || result == kMuxAudioUnrecognised)
                    about = audio;
                CString format = TranslateText(IDS_MULTIPLEX_ERROR);
                CString text;
                text.Format(format, about);
                if (g_Logger)
                    g_Logger->ErrorId(IDS_MULTIPLEX_ERROR, about);
                ShowStatus(text);
            } else {
                ShowStatus(CString());
            }
        }
    } else {
        StartGraph(true, video, audio, stream);
    }
    // Clears the bar after the multiplexer has returned. A graph started above is still running
    // and moves the bar again with its ticks.
    m_Progress.SetPos(0);
}

void CDlgMultiplex::StartGraph(bool demultiplex, const CString& video, const CString& audio, const CString& stream)
{
    m_Graph.Create();
    // The dialog is registered before the graph is built, so that it is in place for the first
    // event.
    m_Graph.SetNotifyWindow(this, true);
    // The remultiplex graph gets no audio name, because audio is the same file as video on that
    // path.
    int result =
        demultiplex ? BuildDemuxGraph(m_Graph, video, audio, stream) : RemuxFile(m_Graph, m_nStandard, video, stream);
    // Both report a running graph as 1 (the remultiplex graph's numbered
    // failures are told apart only in the log).
    m_bGraphRunning = result == 1;
    if (!m_bGraphRunning) {
        CString text = demultiplex ? "Demultiplex graph failed." : "Multiplex graph failed.";
        if (g_Logger)
            g_Logger->Error("%s", static_cast<const char*>(text));
        ShowStatus(text);
        // A partly built graph is released at once, so the next start begins with a new one and no
        // files stay held by its filters.
        m_Graph.Release();
    }
    if (CWnd* cancel = GetDlgItem(IDC_MUX_CANCEL))
        cancel->EnableWindow(m_bGraphRunning);
}

// Stops the graph before releasing it, since filters must not be released while they stream.
// Clearing the flag lets OnStart run again, and the window test allows a call when there are no
// controls.
void CDlgMultiplex::EndGraph()
{
    m_Graph.Stop();
    m_Graph.Release();
    m_bGraphRunning = false;
    if (GetSafeHwnd()) {
        if (CWnd* cancel = GetDlgItem(IDC_MUX_CANCEL))
            cancel->EnableWindow(FALSE);
        m_Progress.SetPos(0);
    }
}

void CDlgMultiplex::OnGraphEvent(DirectShow::nFilterGraph*, long code, LONGLONG param1, LONGLONG)
{
    if (code == EC_COMPLETE || code == EC_ERRORABORT) {
        EndGraph();
        // Both events carry an HRESULT in their first parameter; its value is put into the message
        // for an abort.
        HRESULT hr = static_cast<HRESULT>(param1);
        if (code == EC_COMPLETE) {
            Log("Filtergraph conversion complete.");
            ShowStatus(CString());
        } else {
            // An aborted graph leaves its output unfinished: never report it
            // as complete.
            CString text;
            text.Format("Filtergraph conversion aborted (%08lX): %s", static_cast<unsigned long>(hr),
                        static_cast<const char*>(nDXError::GetErrorDescription(hr)));
            if (g_Logger)
                g_Logger->Error("%s", static_cast<const char*>(text));
            ShowStatus(text);
        }
    } else if (code == DirectShow::EC_PROGRESS_TICK) {
        // Counts 0, 1 and so on to 100, then starts at 0 again, matching the range set in OnStart.
        g_nBusyTick = g_nBusyTick >= 100 ? 0 : g_nBusyTick + 1;
        if (m_Progress.GetSafeHwnd())
            m_Progress.SetPos(g_nBusyTick);
    }
}

void CDlgMultiplex::OnCancelGraph()
{
    ShowStatus(CString());
    EndGraph();
}

void CDlgMultiplex::OnClose()
{
    // No graph is stopped here: ending the dialog destroys the window, and OnDestroy does it.
    EndDialog(IDOK);
}

void CDlgMultiplex::OnDestroy()
{
    // At WM_DESTROY the child windows still exist, so EndGraph can reset the button and the bar.
    // This must come before the base class call.
    if (m_bGraphRunning)
        EndGraph();
    m_Graph.Release();
    CDialog::OnDestroy();
}
