/*
 * Builds a track's conversion graph when the dialog opens and hands it to a media player.
 * OnInitDialog lists the VOB files, builds the graph and starts the player only when the build
 * succeeded. From then on OnCmdMsg passes button commands and update requests to the player, while
 * WindowProc paints the frame's background and unloads the player as the window goes. The track
 * and the profile must be set before DoModal, because the graph is built from both.
 */
#include "dlgPreview.h"

#include "DialogsResource.h"
#include "ShellResource.h"
#include "UiHelpers.h"
#include "kstConvertTrack.h"
#include "nLogger.h"
#include "nMediaPlayer.h"

namespace {

// Characters shown per VOB path, without the terminating zero.
const int kShownVobLength = 40;

}  // namespace

dlgPreview::dlgPreview(CWnd* parent) : CDialog(IDD_PREVIEW, parent), m_pPlayer(CreateMediaPlayer()) {}

dlgPreview::~dlgPreview()
{
    // The player is given back through its own Destroy, not with delete.
    if (m_pPlayer)
        m_pPlayer->Destroy();
}

BOOL dlgPreview::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString caption;
    if (caption.LoadString(IDD_PREVIEW))
        SetWindowText(caption);
    m_Background.Create(::GetDlgItem(m_hWnd, IDC_PREVIEW_WINDOW));
    FillVobList();
    // StartPreview dereferences the track and the preview pin, so it may run only after a
    // successful build. A failed build still leaves the dialog open, without a picture.
    if (BuildPreviewGraph())
        StartPreview();
    return TRUE;
}

void dlgPreview::FillVobList()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_PREVIEW_VOBS);
    // Without a track, or with one that is no DVD title, the list has nothing to show and is
    // hidden.
    if (!m_pTrack || !m_pTrack->m_DVDSource.isDVDSource) {
        ::ShowWindow(list, SW_HIDE);
        return;
    }
    const nArray<CString>& vobs = m_pTrack->m_DVDSource.vobfiles;
    for (int i = 0; i < vobs.GetSize(); ++i) {
        char shown[kShownVobLength + 1] = {};
        // The size passed is 41: 40 characters and the terminator.
        CompactPath(shown, vobs[i], sizeof(shown));
        ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown));
    }
    if (vobs.GetSize() > 0)
        ::SendMessageA(list, CB_SETCURSEL, 0, 0);
}

bool dlgPreview::BuildPreviewGraph()
{
    if (!m_pTrack)
        return false;
    m_Request.m_bFirstTrack = true;
    m_Request.m_nRequestMode = 0;
    m_Request.m_bEncodeAudioExtra = false;
    m_Request.m_nPass = 0;
    m_Request.m_Length = m_pTrack->length;
    // A pointer into the track, not a copy: the track must outlive the request.
    m_Request.m_pEditOptions = &m_pTrack->options;
    m_Request.m_SourcePath = m_pTrack->video.file;
    // A build-only request writes nothing; the destination only names where
    // a conversion's files would go.
    m_Request.m_OutputPath.SetSpecialFolder(0);
    m_Request.m_DvdSource = m_pTrack->m_DVDSource;
    m_Request.m_bBuildOnly = true;
    // A conversion that succeeds but leaves no preview pin counts as a failure too, since
    // StartPreview takes the graph from that pin.
    if (!m_Profile.Convert(&m_Request) || !m_Profile.m_pPreviewPin) {
        if (g_Logger)
            g_Logger->Warning("No preview of %s", m_Request.m_SourcePath.GetPath());
        return false;
    }
    return true;
}

void dlgPreview::StartPreview()
{
    if (m_pTrack->m_DVDSource.isDVDSource)
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PREVIEW_VOBS), TRUE);
    HWND frame = ::GetDlgItem(m_hWnd, IDC_PREVIEW_WINDOW);
    ::ShowWindow(frame, SW_SHOW);

    MediaPlayerControlIds ids;
    const UINT order[] = {IDC_PLAY,    IDC_PREVIEW_STOP, IDC_PAUSE,         IDC_FORWARD,
                          IDC_REWIND,  IDC_POSITION,     IDC_POSITION_TEXT, IDC_LENGTH_TEXT};
    // The array's order is the player's slot order: IDC_PLAY goes to slot 0, IDC_LENGTH_TEXT to
    // slot 7. Reordering it would swap the buttons' meanings.
    for (int i = 0; i < static_cast<int>(sizeof(order) / sizeof(order[0])); ++i)
        ids.id[i] = order[i];
    m_pPlayer->SetControlIds(&ids);
    m_pPlayer->SetWindows(m_hWnd, frame);

    // The graph the profile built into: the preprocessed pin's filter's.
    DirectShow::iGraphBuilder graph = m_Profile.m_pPreviewPin->GetFilter().GetGraph();
    MediaPlayerLoadOptions options(m_Request.m_SourcePath.GetPath());
    options.graph = static_cast<IGraphBuilder*>(graph);
    // Paused on the first picture: playback only from the PLAY button.
    options.autoRun = false;
    options.noAudio = true;
    options.canGrabBitmaps = true;
    if (m_pPlayer->Load(options))
        m_pPlayer->Pause();
}

BOOL dlgPreview::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // These three stay with the dialog itself; other ids never reach CDialog from here.
    if (id == IDOK || id == IDCANCEL || id == IDC_PREVIEW_VOBS)
        return CDialog::OnCmdMsg(id, code, extra, handlerInfo);
    if (handlerInfo || !m_pPlayer)
        return FALSE;
    CCmdUI control;
    // A plain command without extra data gets a CCmdUI naming its control, valid for this call
    // only. Update requests have a negative code and bring their own.
    if (!extra && code >= 0 && code <= 0x8000) {
        control.m_nID = id;
        control.m_pOther = CWnd::FromHandle(::GetDlgItem(m_hWnd, static_cast<int>(id)));
        extra = &control;
    }
    m_pPlayer->OnCmdMsg(id, code, extra, handlerInfo);
    // TRUE whatever the player answered, so routing ends here.
    return TRUE;
}

LRESULT dlgPreview::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        // The child windows still exist during WM_DESTROY, so the player lets go of the frame
        // before it disappears.
        if (m_pPlayer)
            m_pPlayer->Unload();
        break;
    case WM_ERASEBKGND: {
        // The default erase has to come first, or it would paint over the background copied below.
        // If the frame is missing, the rectangle stays empty and nothing is copied.
        CDialog::WindowProc(message, wParam, lParam);
        RECT r = {};
        if (HWND frame = ::GetDlgItem(m_hWnd, IDC_PREVIEW_WINDOW)) {
            ::GetWindowRect(frame, &r);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        }
        if (m_Background.GetDC())
            ::BitBlt(reinterpret_cast<HDC>(wParam), r.left, r.top, r.right - r.left, r.bottom - r.top,
                     m_Background.GetDC(), 0, 0, SRCCOPY);
        return 1;
    }
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
