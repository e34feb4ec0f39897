/*
 * Runs the cutting timeline: the user marks a start and a stop in the player, adds that range to a
 * list of clips, and plays or renders the list with an output profile. OnCmdMsg sorts messages
 * into update requests for OnUpdate and commands for OnCommand; both work on the current marks,
 * the clip list and the target path. Rendering opens a modal dialog whose controls have their
 * commands handled here too, and OnConvertComplete closes it through EndRender. The lossless
 * switch, its progress and the dialog's window handle are static, so timelines share them.
 */
#include "kstTimeline.h"

#include <shlwapi.h>

#include <type_traits>
#include <utility>

#include "ArchiveItemFile.h"
#include "DebugTrace.h"
#include "ShellResource.h"
#include "TimelineResource.h"
#include "TranslateText.h"
#include "dlgTimelineRender.h"
#include "kstApp.h"
#include "kstOptions.h"
#include "nLogger.h"

int kstTimeline::s_nLosslessMode = 0;
int kstTimeline::s_nLosslessProgress = 0;
HWND kstTimeline::s_hRenderDialog = nullptr;

namespace {

// The render dialog object outlives its window until the next render
// dialog or the end of the timeline.
dlgTimelineRender* g_pRenderDialog = nullptr;

CCmdUI* UpdateOf(int code, void* extra, UINT id)
{
    return code == CN_UPDATE_COMMAND_UI && id && extra ? static_cast<CCmdUI*>(extra) : nullptr;
}

void Info(const char* text)
{
    if (g_Logger)
        g_Logger->Log("%s", text);
}

// OnCmdMsg asks this before passing anything on, so a new command needs its id here as well as in
// OnCommand or OnUpdate.
bool IsTimelineCommand(UINT id)
{
    switch (id) {
    case ID_OPEN_VIDEO:
    case ID_TIMELINE_START:
    case ID_TIMELINE_STOP:
    case ID_TIMELINE_ADD:
    case IDC_POSITION:
    case ID_DELETE_SELECTED:
    case ID_FRAME_BACK:
    case ID_FRAME_FORWARD:
    case ID_TIMELINE_PLAY:
    case ID_TIMELINE_RENDER:
    case ID_TIMELINE_ADD_SELECTION:
    case IDD_TIMELINE_RENDER:
    case IDC_RENDER_COMPRESSION:
    case IDC_RENDER_FORMAT:
    case IDC_RENDER_TARGET:
    case IDC_RENDER_BROWSE:
    case IDC_RENDER_PROGRESS:
    case IDC_RENDER_START:
    case IDC_RENDER_STOP:
    case IDCANCEL:
    case IDC_RENDER_LOSSLESS:
    case ID_TIMELINE_FILE_OPEN:
    case ID_TIMELINE_FILE_SAVE: return true;
    }
    return false;
}

}  // namespace

// Returns null when memory runs out, since this form of new does not throw. Destroy is what frees
// the object.
iEditModule* CreateTimelineModule()
{
    kstTimeline* timeline = new (std::nothrow) kstTimeline;
    return timeline;
}

kstTimeline::kstTimeline()
    : m_Clips(10),
      m_Size{0, 0},
      m_bAutoSize(false),
      m_dFramesPerSecond(25.0),
      m_bMaxFps(false),
      m_bSmartCompress(false),
      m_bAllowLossless(false),
      m_bRendering(false),
      m_hRenderDialog(nullptr),
      m_pPlayerRef(g_pApp ? g_pApp->m_pPlayer : nullptr),
      m_pRenderDialog(nullptr)
{
    // The player pointer is taken once, so the application and its player have to exist before the
    // timeline. Otherwise it stays null, and the methods using it test for that.
    if (m_pPlayerRef)
        m_pPlayerRef->SetNotify(this, true);
}

kstTimeline::~kstTimeline()
{
    // Another timeline may have set the shared handle since, so it is cleared only when it is
    // still this one's.
    if (s_hRenderDialog == m_hRenderDialog)
        s_hRenderDialog = nullptr;
}

void kstTimeline::Destroy()
{
    // The dialog goes first because its m_pTarget points to a timeline. After "delete this" no
    // member may be touched, and the object must have come from new.
    delete g_pRenderDialog;
    g_pRenderDialog = nullptr;
    m_pRenderDialog = nullptr;
    delete this;
}

void kstTimeline::Serialize(iArchive* archive)
{
    SerializeString(archive, "name", m_strName);
    SerializeBinary(archive, "szImg", m_Size);
    SerializeBinary(archive, "autoSize", m_bAutoSize);
    SerializeBinary(archive, "fps", m_dFramesPerSecond);
    SerializeBinary(archive, "maxFps", m_bMaxFps);
    SerializeBinary(archive, "smartCompress", m_bSmartCompress);
    SerializeBinary(archive, "allowLossless", m_bAllowLossless);
    archive->SerializeItem("target", &m_Target);
    archive->SerializeItem("clips", &m_Clips);
}

void kstTimeline::OnPlayerEvent(int event)
{
    // Event 4 replaces the marks with the whole media, from 0 to the player's duration.
    if (event != 4)
        return;
    *m_Current.m_pStart = 0;
    *m_Current.m_pStop = m_pPlayerRef ? m_pPlayerRef->GetDuration() : 0;
}

int kstTimeline::CountClipsOfFile(const char* path)
{
    // Starts at 1 to count the clip about to be added: with two clips of the file already in the
    // list the result is 3.
    int count = 1;
    for (int i = 0; i < m_Clips.GetCount(); ++i)
        if (kstClip* clip = m_Clips.GetAtIndex(i))
            if (std::strcmp(clip->m_File, path ? path : "") == 0)
                ++count;
    return count;
}

bool kstTimeline::UpdateAllowLossless()
{
    // One clip whose flag is not 1 turns the answer to false; an empty list leaves it true.
    bool all = true;
    for (int i = 0; i < m_Clips.GetCount(); ++i)
        if (kstClip* clip = m_Clips.GetAtIndex(i))
            if (clip->m_bMpegProgram != 1)
                all = false;
    m_bAllowLossless = all;
    return all;
}

int kstTimeline::MediaState() const
{
    return kstApp::PlayerState(-1);
}

void kstTimeline::AppendClip(kstClip& clip)
{
    clip.ProbeMedia();
    // Has to come before the clip enters the list, or the clip would be counted twice.
    clip.m_nSourceIndex = CountClipsOfFile(clip.m_File);
    m_Clips.SetAt(0, clip);
}

void kstTimeline::SetTargetExtension()
{
    m_Target.RenameExtension(m_Profile.GetFormatFileExtension(false));
}

// ---- outside effects ------------------------------------------------------------

CString kstTimeline::ChooseFile(UINT filterId, bool open)
{
    const char* chosen = FileDialog(filterId, open, nullptr);
    return chosen ? CString(chosen) : CString();
}

void kstTimeline::ShowMessage(UINT stringId, UINT type)
{
    AfxMessageBox(TranslateText(stringId), type);
}

namespace {

// The output profile's conversion interface, used where the profile has it
// (the conversion graphs bring it); until then a render is refused.
template <class P, class = void> struct TakesRequests : std::false_type {};
// Chosen only when P has a Convert that accepts a PreviewSource pointer; otherwise the
// substitution fails silently and the false version above applies. The expression is only
// type-checked, never run.
template <class P>
struct TakesRequests<P, std::void_t<decltype(std::declval<P&>().Convert(static_cast<PreviewSource*>(nullptr)))>>
    : std::true_type {};
template <class P, class = void> struct Stops : std::false_type {};
template <class P> struct Stops<P, std::void_t<decltype(std::declval<P&>().Stop())>> : std::true_type {};
template <class P, class = void> struct TellsProgress : std::false_type {};
template <class P>
struct TellsProgress<P, std::void_t<decltype(std::declval<P&>().GetProgressFraction())>> : std::true_type {};

template <class P> bool ConvertThrough(P& profile, PreviewSource& request)
{
    // The test must sit in a template: there the branch not taken is dropped, while in a plain
    // function a call to an absent Convert would not compile.
    if constexpr (TakesRequests<P>::value) {
        return profile.Convert(&request);
    } else {
        (void)profile;
        (void)request;
        if (g_Logger)
            g_Logger->Error("The output profile cannot render a timeline yet.");
        return false;
    }
}

template <class P> void StopThrough(P& profile)
{
    if constexpr (Stops<P>::value)
        profile.Stop();
    else
        (void)profile;
}

template <class P> double ProgressThrough(P& profile)
{
    if constexpr (TellsProgress<P>::value) {
        return profile.GetProgressFraction();
    } else {
        (void)profile;
        return 0.0;
    }
}

}  // namespace

bool kstTimeline::Convert(PreviewSource& request)
{
    return ConvertThrough(m_Profile, request);
}

void kstTimeline::StopConversion()
{
    StopThrough(m_Profile);
}

double kstTimeline::GetProgressFraction()
{
    return ProgressThrough(m_Profile);
}

void kstTimeline::RunRenderDialog()
{
    if (m_pRenderDialog)
        m_pRenderDialog->DoModal();
}

bool kstTimeline::ArchiveProject(bool load)
{
    return ArchiveItemFile(this, load, ITEMFILE_TIMELINE_FILTER, ITEMFILE_TIMELINE_TAG, ITEMFILE_TIMELINE_EXT);
}

// ---- commands -------------------------------------------------------------------

BOOL kstTimeline::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    // A call with handler info only asks who handles the id; it is declined so that no command
    // runs.
    if (info)
        return FALSE;
    if (CCmdUI* ui = UpdateOf(code, extra, id)) {
        if (!IsTimelineCommand(id))
            return FALSE;
        return OnUpdate(id, ui) ? TRUE : FALSE;
    }
    if (!IsCommand(code) || !IsTimelineCommand(id))
        return FALSE;
    // The target edit sends a message with each change, which would fill the trace.
    if (id != IDC_RENDER_TARGET)
        DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
    OnCommand(id, code, extra);
    return FALSE;
}

bool kstTimeline::OnCommand(UINT id, int code, void* extra)
{
    iMediaPlayer* player = m_pPlayerRef;
    switch (id) {
    case ID_OPEN_VIDEO: {
        Info("Timeline: Open");
        CString file = ChooseFile(IDS_VIDEO_FILTER, true);
        if (file.IsEmpty())
            break;
        if (g_pApp)
            g_pApp->PlayFile(file);
        if (player)
            player->Pause();
        // With D:\Movies and C:\in\trip.avi the target starts as D:\Movies\Cut-trip.avi; the
        // profile's extension is then added after the source's own.
        CString target = static_cast<const char*>(g_Options.m_MovieDir);
        target += "\\Cut-";
        target += PathFindFileNameA(file);
        target += m_Profile.GetFormatFileExtension(true);
        m_Target = static_cast<const char*>(target);
        break;
    }
    case ID_TIMELINE_START:
    case ID_TIMELINE_STOP:
        Info("Timeline: Stop");
        if (player)
            *(id == ID_TIMELINE_START ? m_Current.m_pStart : m_Current.m_pStop) = player->GetCurrentPosition();
        break;
    case ID_TIMELINE_ADD: {
        Info("Timeline: Add");
        if (g_pApp)
            m_Current.m_File = g_pApp->m_CurrentFile;
        kstClip clip(m_Current);
        AppendClip(clip);
        break;
    }
    case ID_DELETE_SELECTED:
        Info("Timeline: Delete");
        m_Clips.RemoveSelected(0);
        break;
    case ID_FRAME_BACK:
    case ID_FRAME_FORWARD:
        Info(id == ID_FRAME_BACK ? "Timeline: PrevFrame" : "Timeline: NextFrame");
        if (player) {
            // Read before pausing, so the step counts from where playback stood when the command
            // came: 1000000 becomes 600000 backwards or 1400000 forwards.
            LONGLONG position = player->GetCurrentPosition();
            player->Pause();
            player->SetPosition(position + (id == ID_FRAME_BACK ? -400000 : 400000));
            player->Pause();
        }
        break;
    case ID_TIMELINE_PLAY:
        Info("Timeline: Play");
        PlayTimeline();
        break;
    case ID_TIMELINE_RENDER:
        Info("Timeline: TimelineRender");
        // g_pRenderDialog owns the dialog and m_pRenderDialog is only a second pointer to it, so
        // just the first is ever deleted.
        delete g_pRenderDialog;
        g_pRenderDialog = new dlgTimelineRender(nullptr);
        m_pRenderDialog = g_pRenderDialog;
        m_pRenderDialog->m_pTarget = this;
        // Worked out anew at each opening, because clips may have been added or removed since.
        m_pRenderDialog->m_bAllowLossless = UpdateAllowLossless();
        RunRenderDialog();
        break;
    case ID_TIMELINE_ADD_SELECTION:
        Info("Timeline: AddFromPlaylist");
        if (g_pApp) {
            kstPlaylist& playlist = g_pApp->m_Playlist;
            for (int i = 0; i < playlist.GetCount(); ++i) {
                if (!playlist.IsSelected(i))
                    continue;
                kstMedia* entry = playlist.GetAtIndex(i);
                if (!entry)
                    continue;
                kstClip clip;
                clip.m_File = entry->GetPath();
                AppendClip(clip);
            }
        }
        break;
    case IDD_TIMELINE_RENDER:
        Info("Timeline: Render");
        if (extra) {
            // Here the extra pointer leads to the dialog's window handle. It is kept twice: the
            // member for reading the target box, the static for RefreshRenderDialog.
            m_hRenderDialog = *static_cast<HWND*>(extra);
            s_hRenderDialog = m_hRenderDialog;
        }
        break;
    case IDC_RENDER_COMPRESSION:
        Info("Timeline: Encoding");
        m_Profile.EditOptions();
        SetTargetExtension();
        break;
    case IDC_RENDER_FORMAT: Info("Timeline: Format"); break;
    case IDC_RENDER_TARGET:
        if (code == EN_CHANGE && m_hRenderDialog) {
            HWND box = ::GetDlgItem(m_hRenderDialog, IDC_RENDER_TARGET);
            // Only typed text is taken: OnUpdate writes this box too, and that also raises
            // EN_CHANGE.
            if (box && ::GetFocus() == box) {
                char text[MAX_PATH] = {};
                ::GetWindowTextA(box, text, MAX_PATH);
                m_Target = text;
                Info("Timeline: Dest");
                SetTargetExtension();
            }
        }
        break;
    case IDC_RENDER_BROWSE: {
        Info("Timeline: Select");
        CString file = ChooseFile(IDS_VIDEO_FILTER, false);
        if (!file.IsEmpty()) {
            m_Target = static_cast<const char*>(file);
            SetTargetExtension();
        }
        break;
    }
    case IDC_RENDER_START:
        Info("Timeline: RenderStart");
        Render(true);
        break;
    case IDC_RENDER_STOP:
    case IDCANCEL:
        Info(id == IDCANCEL ? "Timeline: Cancel" : "Timeline: RenderStop");
        StopConversion();
        Render(false);
        break;
    case IDC_RENDER_LOSSLESS:
        // OnUpdate keeps the switch enabled at all times, so a click while the clips do not allow
        // it still arrives here and is answered with the reason.
        if (m_bAllowLossless) {
            if (g_Logger)
                g_Logger->Log("Snipwise switch %d", s_nLosslessMode ? 0 : 1);
            s_nLosslessMode = s_nLosslessMode ? 0 : 1;
        } else if (g_Logger) {
            g_Logger->ErrorId(IDS_TIMELINE_MIXED_FORMATS);
        }
        break;
    case ID_TIMELINE_FILE_OPEN:
    case ID_TIMELINE_FILE_SAVE: {
        Info("Timeline: FileOpen");
        const bool load = id == ID_TIMELINE_FILE_OPEN;
        bool otherVersion = false;
        try {
            ArchiveProject(load);
        } catch (CArchiveException* e) {
            // MFC throws archive exceptions by pointer, so the handler has to call Delete. The
            // message waits until that is done.
            otherVersion = true;
            e->Delete();
        }
        if (otherVersion)
            ShowMessage(IDS_TIMELINE_OTHER_VERSION, MB_OK | MB_ICONSTOP);
        // Loading changes the clips without the list's clients knowing, so they are refreshed.
        // This also runs after a load that threw, which may have read part of the file.
        if (load)
            m_Clips.RefreshClients();
        RefreshRenderDialog();
        break;
    }
    }
    return false;
}

bool kstTimeline::OnUpdate(UINT id, CCmdUI* ui)
{
    const bool playing = MediaState() == 2;
    switch (id) {
    case ID_TIMELINE_START:
    case ID_TIMELINE_STOP: ui->Enable(playing); break;
    case ID_TIMELINE_ADD: ui->Enable(playing && *m_Current.m_pStop > *m_Current.m_pStart); break;
    case IDC_POSITION: {
        ui->Enable(TRUE);
        LONGLONG duration = m_pPlayerRef ? m_pPlayerRef->GetDuration() : 0;
        int start = 0, stop = 0;
        const int mode = g_pApp ? g_pApp->GetUIMode() : 0;
        // The marks are scaled to 0..1000 of the duration: a mark at 30000000 in 120000000 gives
        // 250. A duration of 0 is excluded because it is the divisor; then, and outside the cutter
        // mode, both ends stay at 0.
        if (duration != 0 && mode == UIMODE_CUTTER) {
            start = static_cast<int>(*m_Current.m_pStart * 1000 / duration);
            stop = static_cast<int>(*m_Current.m_pStop * 1000 / duration);
        }
        if (CWnd* slider = ui->m_pOther) {
            // The first message asks for no redraw and the second does, so the slider is painted
            // once, with both ends set.
            slider->SendMessage(TBM_SETSELSTART, FALSE, start);
            slider->SendMessage(TBM_SETSELEND, TRUE, stop);
        }
        break;
    }
    case ID_DELETE_SELECTED: ui->Enable(m_Clips.GetSelectedCount() > 0); break;
    case ID_TIMELINE_PLAY:
    case ID_TIMELINE_RENDER: ui->Enable(m_Clips.GetCount() > 0); break;
    case ID_TIMELINE_ADD_SELECTION:
        ui->Enable(g_pApp && g_pApp->m_Playlist.GetSelectedCount() > 0);
        break;
    case IDC_RENDER_FORMAT: {
        ui->Enable(TRUE);
        const char* name = m_Profile.GetText(0);
        if (name && *name)
            ui->SetText(name);
        break;
    }
    case IDC_RENDER_TARGET: {
        ui->Enable(TRUE);
        CWnd* box = ui->m_pOther;
        // The box is not rewritten while the user types in it, or the caret would jump.
        if (!box || ::GetFocus() != box->GetSafeHwnd())
            ui->SetText(m_Target);
        break;
    }
    case IDC_RENDER_PROGRESS: {
        ui->Enable(TRUE);
        // The lossless counter is used as it is, while the profile's fraction becomes a whole
        // percentage, rounded down: 0.5 gives 50 and 0.999 gives 99.
        int position = s_nLosslessMode ? s_nLosslessProgress : static_cast<int>(GetProgressFraction() * 100.0);
        if (CWnd* bar = ui->m_pOther)
            bar->SendMessage(PBM_SETPOS, position, 0);
        break;
    }
    case IDC_RENDER_START: ui->Enable(!m_bRendering); break;
    case IDC_RENDER_STOP:
    case IDCANCEL: ui->Enable(m_bRendering); break;
    case IDC_RENDER_LOSSLESS:
        ui->Enable(TRUE);
        ui->SetCheck(s_nLosslessMode ? 1 : 0);
        break;
    default: ui->Enable(TRUE); break;
    }
    return true;
}

void kstTimeline::RefreshRenderDialog()
{
    if (!s_hRenderDialog || !::IsWindow(s_hRenderDialog))
        return;
    // Finds only a window MFC already wraps and creates no temporary object. FALSE keeps controls
    // without a handler from being disabled.
    if (CWnd* dialog = CWnd::FromHandlePermanent(s_hRenderDialog))
        dialog->UpdateDialogControls(g_pApp ? static_cast<CCmdTarget*>(g_pApp) : nullptr, FALSE);
}

void kstTimeline::OnConvertProgress()
{
    RefreshRenderDialog();
}

void kstTimeline::OnConvertComplete(ConvertResultArray&)
{
    // The results are not looked at: whatever they hold, the render ends the same way.
    EndRender();
}

void kstTimeline::EndRender()
{
    // The dialog is closed last, so the refresh reaches its controls while the window still
    // exists. EndDialog only ends DoModal; the object stays until the next render dialog or
    // Destroy deletes it.
    Render(false);
    RefreshRenderDialog();
    if (m_pRenderDialog && m_pRenderDialog->GetSafeHwnd())
        m_pRenderDialog->EndDialog(0);
}
