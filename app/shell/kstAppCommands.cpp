// The application's commands: the last station of command routing. It
// handles the program-wide menu commands, forwards the mode-dependent ones
// to the convert module, the playlist or the timeline, lets the player, the
// timeline and the DV capture controller see every command, then hands over
// to the view and playlist handlers.
#include "kstApp.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <memory>
#include <vector>

#include "AfxFileDialog.h"
#include "AppRegistry.h"
#include "ArchiveItemFile.h"
#include "Branding.h"
#include "CNeroBurn.h"
#include "DebugTrace.h"
#include "DiscProjectResource.h"
#include "ShellNeighbours.h"
#include "ShellDialogs.h"
#include "ShellResource.h"
#include "TranslateText.h"
#include "iSkinManager.h"
#include "kstArchiveModule.h"
#include "kstMainDlg.h"
#include "kstOptions.h"
#include "nDXError.h"
#include "nMenu.h"

#ifndef ID_FILE_OPEN
// The framework's usual values for these two ids, needed only where its resource header isn't
// included.
#define ID_FILE_OPEN 0xE101
#define ID_FILE_SAVE 0xE103
#endif

namespace {

void Trace(UINT id)
{
    DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
}

CCmdUI* UpdateOf(int code, void* extra, UINT id)
{
    // Null means that this is no usable update request; callers then treat it as a command or drop
    // it. An update request without an id or without its CCmdUI counts as unusable.
    return code == CN_UPDATE_COMMAND_UI && id && extra ? static_cast<CCmdUI*>(extra) : nullptr;
}

// Taking the array by reference lets the compiler count the ids, so the tables below can grow
// without a separate length.
template <size_t N> bool OneOf(const UINT (&ids)[N], UINT id)
{
    for (UINT known : ids)
        if (known == id)
            return true;
    return false;
}

// The ids of the application's own table (a handler query answers TRUE
// for them without running anything).
bool IsAppCommand(UINT id)
{
    // Also holds ids that OnViewCommand and OnPlaylistCommand run. An id added to one of the
    // handlers belongs here too, otherwise a handler query doesn't report it.
    static const UINT ids[] = {ID_OPTIONS_FOLDERS, ID_FILE_MEDIA, ID_FILE_LOAD_SETTINGS, ID_FILE_SAVE_SETTINGS,
                               ID_EDIT_DELETE, ID_OPEN_TARGET_FOLDER, ID_EDIT_START_MENU, ID_FILE_DVD, ID_SAVE_LOG,
                               ID_CLEAR_LOG, ID_FORMAT_OPTIONS, ID_BURN_IMAGE, ID_PLAYER_NAME, ID_PLAYLIST_CONVERT,
                               ID_TITLE_MENU, ID_DV_RECORDED, ID_BACK_TO_CONVERTER, ID_MULTIPLEX, ID_DEMULTIPLEX,
                               ID_MODE_CONVERTER, ID_MODE_PLAYER, ID_MODE_CUTTER, ID_ARCHIVE_BURN, ID_HOMEPAGE,
                               ID_HELPDESK, ID_SHOW_CODECS, ID_UPDATE, ID_SUPPORT, ID_ENCODING_PRIORITY,
                               ID_UDF_IMAGE, ID_ABOUT, ID_HELP_FILE, ID_OPEN_VIDEO, ID_SNAPSHOT, ID_FRAME_BACK,
                               ID_FRAME_FORWARD, ID_FULL_SCREEN, ID_FLOAT_VIDEO, ID_TAB_CONVERTER, ID_TAB_PLAYER,
                               ID_TAB_CUTTER, ID_DELETE_SELECTED, ID_PLAYLIST_CLEAR, ID_PLAYLIST_ADD,
                               ID_PLAYLIST_2254, ID_PLAYLIST_NEXT, ID_PLAYLIST_PREV, ID_PLAYLIST_MOVE_PREV,
                               ID_PLAYLIST_MOVE_NEXT};
    return OneOf(ids, id);
}

// The Convert menu's output formats.
bool IsFormatCommand(UINT id)
{
    static const UINT ids[] = {ID_FORMAT_VCD,  ID_FORMAT_SVCD, ID_FORMAT_DVD, ID_FORMAT_AVI,
                               ID_FORMAT_REAL, ID_FORMAT_WMV,  ID_FORMAT_3GP, ID_FORMAT_MP4};
    return OneOf(ids, id);
}

// The ids of the application's own table whose update requests it enables.
bool IsTableCommand(UINT id)
{
    // Shorter than the table above: ids whose state depends on the mode or the player, such as
    // ID_MODE_PLAYER, have their own cases, and the view and playlist ids are answered by their
    // handlers.
    static const UINT ids[] = {ID_OPTIONS_FOLDERS, ID_FILE_LOAD_SETTINGS, ID_FILE_SAVE_SETTINGS, ID_EDIT_START_MENU,
                               ID_SAVE_LOG, ID_CLEAR_LOG, ID_FORMAT_OPTIONS, ID_BURN_IMAGE, ID_PLAYLIST_CONVERT,
                               ID_TITLE_MENU, ID_DV_RECORDED, ID_BACK_TO_CONVERTER, ID_MULTIPLEX, ID_DEMULTIPLEX,
                               ID_ARCHIVE_BURN, ID_HOMEPAGE, ID_HELPDESK, ID_SHOW_CODECS, ID_UPDATE, ID_SUPPORT,
                               ID_ENCODING_PRIORITY, ID_UDF_IMAGE, ID_ABOUT, ID_HELP_FILE};
    return OneOf(ids, id);
}

}  // namespace

HINSTANCE kstApp::ShellOpen(HWND owner, const char* file)
{
    return ShellExecuteA(owner, "open", file, nullptr, nullptr, SW_SHOWNORMAL);
}

int kstApp::ShowMessage(UINT stringId, UINT type)
{
    CString text;
    text.LoadString(stringId);
    CWnd* main = GetMainWnd();
    return MessageBoxA(main ? main->GetSafeHwnd() : nullptr, text, g_szProductTitle, type);
}

bool kstApp::BrowseMediaFiles(UINT filterTextId, nArray<CString, const CString&>& paths, const char* folderKey)
{
    return BrowseForMediaFiles(filterTextId, paths, folderKey);
}

int kstApp::ChoosePriority(int current)
{
    return ChoosePriorityIndex(current);
}

bool BrowseForMediaFiles(UINT filterTextId, nArray<CString, const CString&>& paths, const char* folderKey)
{
    return BrowseForMediaFiles(TranslateText(filterTextId), paths, folderKey);
}

bool BrowseForMediaFiles(const CString& filter, nArray<CString, const CString&>& paths, const char* folderKey)
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, filter);
    dialog.m_ofn.Flags |= OFN_EXPLORER;
    // With multiple selection the folder and all chosen names share this one buffer, so it has to
    // be far larger than a single path.
    std::vector<char> names(24000, 0);
    dialog.m_ofn.lpstrFile = names.data();
    dialog.m_ofn.nMaxFile = static_cast<DWORD>(names.size());
    // Declared outside the block because the dialog keeps only a pointer to its text until DoModal
    // returns.
    CString start;
    if (folderKey && g_pApp) {
        start = g_pApp->m_Settings[folderKey];
        dialog.m_ofn.lpstrInitialDir = start;
    }
    // After a cancel the caller's list and the remembered folder are unchanged.
    if (dialog.DoModal() != IDOK)
        return false;
    POSITION position = dialog.GetStartPosition();
    bool first = true;
    while (position) {
        CString path = dialog.GetNextPathName(position);
        if (first && g_pApp) {
            CString folder = path;
            DWORD attributes = GetFileAttributesA(path);
            // Only an existing file has its name cut off: C:\Video\a.avi is remembered as
            // C:\Video. A folder, or a path whose attributes can't be read, is kept whole.
            if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                int slash = folder.ReverseFind('\\');
                if (slash >= 0)
                    folder = folder.Left(slash);
            }
            g_pApp->m_Settings[folderKey ? folderKey : ""] = folder;
        }
        first = false;
        paths.Add(path);
    }
    return true;
}

void kstApp::OpenLink(const char* suffix)
{
    CString link = g_szHomepageLink;
    // Callers pass either nothing, for the homepage itself, or a further query parameter beginning
    // with "&".
    link += suffix;
    nLogger::Log("Starting Homepage: %s", static_cast<const char*>(link));
    HINSTANCE result = ShellOpen(nullptr, link);
    // ShellExecute reports success with a value above 32; smaller ones are error codes, such as 2
    // for a file not found.
    if (reinterpret_cast<INT_PTR>(result) <= 32)
        nLogger::Log("Error opening homepage: %d", static_cast<int>(reinterpret_cast<INT_PTR>(result)));
}

void kstApp::OpenHelp()
{
    nLogger::Log("Starting Help");
    CString file = g_szProgramFolder;
    char lang[100] = "";
    if (AppRegGetString(REGVAL_LANG, lang, sizeof(lang)) == 0 && lstrcmpA(lang, "en") != 0)
        file += "\\Morvantix Hilfe.chm";
    else
        file += "\\Morvantix Help.chm";
    CWnd* main = GetMainWnd();
    HINSTANCE result = ShellOpen(main ? main->GetSafeHwnd() : nullptr, file);
    if (reinterpret_cast<INT_PTR>(result) <= 32)
        nLogger::Log("Error starting help: %d", static_cast<int>(reinterpret_cast<INT_PTR>(result)));
}

void kstApp::SetPriority()
{
    int chosen = ChoosePriority(m_nPriority);
    // A cancelled choice, -1, changes nothing here, and the priority already held is simply
    // applied again below.
    if (chosen >= 0 && chosen <= 2) {
        m_nPriority = chosen;
        // Needs the three priority texts to have consecutive ids in the order high, normal, idle,
        // the same order as the table below.
        CString text = TranslateText(IDS_PRIORITY_HIGH + chosen);
        nLogger::Log("Selected Priority Value: %d (%s)", chosen, static_cast<const char*>(text));
    }
    static const DWORD classes[] = {HIGH_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS, IDLE_PRIORITY_CLASS};
    // An index outside 0 to 2 falls back to entry 1, normal priority.
    SetPriorityClass(GetCurrentProcess(), classes[m_nPriority >= 0 && m_nPriority <= 2 ? m_nPriority : 1]);
}

void kstApp::PlaylistFile(bool load)
{
    int result = ArchiveItemFile(&m_Playlist, load, "Quastelle Playlists (*.pro.qzpl)|*.pro.qzpl||", "QZPL_PRO_201",
                                 "pro.qzpl");
    // Of the results, only -1 leads to a message: the file belongs to another version of the
    // playlist format.
    if (result == -1)
        ShowMessage(IDS_PLAYLIST_OTHER_VERSION, MB_OK | MB_ICONSTOP);
    // The views are refreshed after each load attempt; saving doesn't change the list.
    if (load)
        m_Playlist.RefreshClients();
}

bool kstApp::PlayFile(const char* path)
{
    // State 2 means that an earlier call started a file, so that one is stopped before the next is
    // loaded.
    if (PlayerState(-1) == 2 && m_pPlayer)
        m_pPlayer->Stop();
    // Null plays the current file again.
    if (path)
        m_CurrentFile = path;
    Log("Play file: %s", static_cast<const char*>(m_CurrentFile));
    if (m_pPlayer) {
        try {
            m_pPlayer->LoadFile(m_CurrentFile, true, nullptr);
        } catch (nDXError& error) {
            // A file that fails to load is logged here and the exception goes no further, so
            // neither command handlers nor player events have to deal with it.
            LogException(error);
        }
    }
    PlayerState(2);
    return true;
}

void kstApp::AddToPlaylist(const char* path)
{
    // The path is both the key and the content of the entry; the key is what lets FindPosition
    // locate the current file later.
    kstMedia& entry = m_Playlist[path];
    entry.SetPath(path);
}

void kstApp::PlayNeighbour(int step)
{
    int count = m_Playlist.GetCount();
    int i = m_Playlist.FindPosition(m_CurrentFile);
    int next = i + step;
    // Keeps the step within the list. With three entries and the last one current, i is 2: a step
    // of 1 fails at 2 < 2 and plays nothing, while a step of -1 passes and plays entry 1. A
    // negative position fails both tests.
    bool inside = step > 0 ? (i >= 0 && i < count - 1) : (i > 0 && i < count);
    if (inside) {
        if (kstMedia* entry = m_Playlist.GetValueAt(next)) {
            // Copied first, so the path no longer depends on the playlist entry while PlayFile
            // runs.
            CString path = static_cast<const char*>(entry->GetPath());
            PlayFile(path);
        }
        m_Playlist.Select(next, true, 0);
    }
    // Done at the ends of the list as well, where nothing new is played.
    m_Playlist.UpdateItems(-1, 0);
    m_Playlist.RefreshClients();
}

BOOL kstApp::RunAppCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info, bool& taken)
{
    CCmdUI* ui = UpdateOf(code, extra, id);
    const bool command = IsCommand(code);
    if (!command && !ui)
        return FALSE;
    CCmdTarget* convert = m_pConvertModule ? m_pConvertModule->GetCmdTarget() : nullptr;
    CCmdTarget* timeline = m_pEditModule ? m_pEditModule->GetCmdTarget() : nullptr;
    // Assumed from here on; branches that leave the id to others set it back. OnCmdMsg uses the
    // return value only when taken is true and otherwise asks the next stations.
    taken = true;

    // Forwards to the target of the mode (mode 1: the application itself).
    auto forward = [&](UINT newId, CCmdTarget* mode0, CCmdTarget* mode2) -> BOOL {
        // In player mode the command comes back to this object under its new id and ends up in
        // OnPlaylistCommand. DV mode has no target, so the command is left to the later stations.
        CCmdTarget* target = m_nUIMode == UIMODE_CONVERTER ? mode0
                             : m_nUIMode == UIMODE_PLAYER  ? static_cast<CCmdTarget*>(this)
                             : m_nUIMode == UIMODE_CUTTER  ? mode2
                                                           : nullptr;
        if (!target) {
            taken = false;
            return FALSE;
        }
        BOOL result = target->OnCmdMsg(newId, code, extra, info);
        // A target that declines leaves the command open for the others.
        taken = result != FALSE;
        return result;
    };

    // The output formats belong to the converter: in its mode they go to
    // the convert module, which checks the current one; elsewhere they are
    // greyed and do nothing.
    if (IsFormatCommand(id)) {
        if (m_nUIMode == UIMODE_CONVERTER && convert) {
            convert->OnCmdMsg(id, code, extra, info);
            // Refreshing starts an update pass of its own, so an update request must not set one
            // off.
            if (!ui)
                RefreshConverterPage();
        } else if (ui) {
            ui->Enable(FALSE);
        }
        return TRUE;
    }

    switch (id) {
    case ID_FILE_MEDIA:
        // One menu item with two meanings: in player mode it adds to the playlist, in converter
        // and cutter mode it opens a video.
        return forward(m_nUIMode == UIMODE_PLAYER ? ID_PLAYLIST_ADD : ID_OPEN_VIDEO, convert, timeline);
    case ID_EDIT_DELETE:
        return forward(ID_DELETE_SELECTED, convert, timeline);
    case ID_OPEN_TARGET_FOLDER:
        // The convert module's answer is final here, because taken stays true even if it declines.
        if (m_nUIMode == UIMODE_CONVERTER && convert)
            return convert->OnCmdMsg(id, code, extra, info);
        taken = false;
        return FALSE;
    }

    // Update requests are answered completely in this block; falling through would run the command
    // while only its state was asked for.
    if (ui) {
        switch (id) {
        case ID_FILE_DVD: ui->Enable(m_nUIMode == UIMODE_CONVERTER); break;
        case ID_PLAYER_NAME:
            ui->Enable(TRUE);
            // Shows the name without its folder: C:\Video\a.avi appears as a.avi.
            ui->SetText(m_CurrentFile.IsEmpty() ? "" : PathFindFileNameA(m_CurrentFile));
            break;
        case ID_MODE_CONVERTER: ui->Enable(TRUE); ui->SetCheck(m_nUIMode == UIMODE_CONVERTER); break;
        case ID_MODE_PLAYER: ui->Enable(TRUE); ui->SetCheck(m_nUIMode == UIMODE_PLAYER); break;
        case ID_MODE_CUTTER: ui->Enable(TRUE); ui->SetCheck(m_nUIMode == UIMODE_CUTTER); break;
        default:
            // Ids unknown to the table are passed on, so the player, the timeline or a later
            // handler can set their state.
            if (!IsTableCommand(id)) {
                taken = false;
                return FALSE;
            }
            ui->Enable(TRUE);
            break;
        }
        return TRUE;
    }

    if (id == ID_FILE_LOAD_SETTINGS || id == ID_FILE_SAVE_SETTINGS) {
        Trace(ID_FILE_LOAD_SETTINGS);
        const bool load = id == ID_FILE_LOAD_SETTINGS;
        const UINT fileId = load ? ID_FILE_OPEN : ID_FILE_SAVE;
        // Loading and saving act on whatever the mode shows: the convert module's file, the
        // playlist or the timeline. In DV mode the command is taken without effect.
        if (m_nUIMode == UIMODE_CONVERTER) {
            if (convert)
                convert->OnCmdMsg(fileId, code, extra, info);
        } else if (m_nUIMode == UIMODE_PLAYER) {
            PlaylistFile(load);
        } else if (m_nUIMode == UIMODE_CUTTER && timeline) {
            timeline->OnCmdMsg(fileId, code, extra, info);
            // Loading can change the clips, so their views are told; saving leaves them as they
            // are.
            if (load)
                if (iMapServer* clips = m_pEditModule->GetClipList())
                    clips->RefreshClients();
        }
        return TRUE;
    }

    if (id == ID_DV_RECORDED) {
        // OnCmdMsg raises this command once a recording is finished. The captured file goes into
        // the convert list, then the converter page comes up.
        if (m_pConvertModule && m_pDvCapture)
            m_pConvertModule->AddFile(m_pDvCapture->GetOutputFile());
        SetUIMode(UIMODE_CONVERTER, true);
        return TRUE;
    }

    switch (id) {
    case ID_OPTIONS_FOLDERS:
        Trace(id);
        g_Options.ShowDialog();
        return TRUE;
    case ID_FILE_DVD:
        Trace(id);
        // The convert module knows this under another id. In the other modes the command does
        // nothing, but still counts as handled.
        if (m_nUIMode == UIMODE_CONVERTER && convert)
            convert->OnCmdMsg(ID_ADD_DVD_FOLDER, code, extra, info);
        return TRUE;
    case ID_SAVE_LOG:
        Trace(id);
        // Called on this object, because the application is itself the log.
        SaveToFile();
        return TRUE;
    case ID_CLEAR_LOG:
        Trace(id);
        RemoveAll();
        return TRUE;
    case ID_FORMAT_OPTIONS:
        Trace(id);
        if (m_pConvertModule)
            m_pConvertModule->Refresh();
        return TRUE;
    case ID_PLAYER_NAME:
        Trace(id);
        return TRUE;
    case ID_PLAYLIST_CONVERT: {
        Trace(id);
        nArray<CString, const CString&> paths;
        // The paths are copied out before the mode changes. With nothing selected an empty list is
        // handed over, and the converter page still appears.
        for (int i = 0; i < m_Playlist.GetCount(); ++i)
            if (m_Playlist.IsSelected(i))
                if (kstMedia* entry = m_Playlist.GetValueAt(i))
                    paths.Add(CString(static_cast<const char*>(entry->GetPath())));
        if (m_pConvertModule)
            m_pConvertModule->AddFilesFromDialog(&paths, true);
        SetUIMode(UIMODE_CONVERTER, true);
        return TRUE;
    }
    case ID_TITLE_MENU:
        Trace(id);
        if (convert)
            convert->OnCmdMsg(id, code, extra, info);
        return TRUE;
    case ID_BACK_TO_CONVERTER:
        Trace(id);
        // Sends ID_MODE_CONVERTER to the main window, so the page changes along with the mode.
        SetUIMode(UIMODE_CONVERTER, true);
        return TRUE;
    case ID_MODE_CONVERTER:
        Trace(id);
        // Only the change to the converter unloads the player's file; going to the player or the
        // cutter keeps it.
        if (m_pPlayer)
            m_pPlayer->Unload();
        // Must be false in the three mode commands: this already is the command, and true would
        // send it again without end.
        SetUIMode(UIMODE_CONVERTER, false);
        return TRUE;
    case ID_MODE_PLAYER:
        Trace(id);
        SetUIMode(UIMODE_PLAYER, false);
        return TRUE;
    case ID_MODE_CUTTER:
        Trace(id);
        SetUIMode(UIMODE_CUTTER, false);
        return TRUE;
    case ID_HOMEPAGE:
        Trace(id);
        OpenLink("");
        return TRUE;
    case ID_UPDATE:
        Trace(id);
        OpenLink("&a=update");
        return TRUE;
    case ID_SUPPORT:
        Trace(id);
        OpenLink("&a=support");
        return TRUE;
    case ID_HELPDESK:
        Trace(id);
        Error("There is currently no helpdesk available.");
        nLogger::Log("Error starting helpdesk: %d", 0);
        return TRUE;
    case ID_HELP_FILE:
        Trace(id);
        OpenHelp();
        return TRUE;
    case ID_ENCODING_PRIORITY:
        Trace(id);
        SetPriority();
        return TRUE;
    case ID_MULTIPLEX:
    case ID_DEMULTIPLEX:
    case ID_SHOW_CODECS:
    case ID_ABOUT:
        Trace(id);
        // The id picks the dialog; this object is handed over along with it.
        RunCommandDialog(*this, id);
        return TRUE;
    case ID_BURN_IMAGE: {
        Trace(id);
        CNeroBurn burn(GetMainWnd());
        burn.SetInitialFolder(g_Options.m_ItemDir.GetPath());
        burn.DoModal();
        return TRUE;
    }
    case ID_ARCHIVE_BURN:
        Trace(id);
        DoArchive(nullptr);
        return TRUE;
    case ID_EDIT_START_MENU:
        // The disc project's start menu in its preview dialog, run modally
        // without a parent, on the project's tracks.
        Trace(id);
        g_ArchiveModule.OnCmdMsg(IDC_TRACKS_EDIT_MENU, CN_COMMAND, nullptr, nullptr);
        return TRUE;
    case ID_UDF_IMAGE:
        Trace(id);
        DoArchiveUdfImage(0);
        return TRUE;
    }
    // Nothing above matched, so OnCmdMsg offers the command to the other stations.
    taken = false;
    return FALSE;
}

BOOL kstApp::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    // Codes above 0x8000 are no commands, so neither the skins nor any module sees them.
    if (code > 0x8000)
        return CCmdTarget::OnCmdMsg(id, code, extra, info);
    // A handler query only asks: nothing runs.
    if (info) {
        // The format commands count as handled only in converter mode, matching RunAppCommand,
        // which does nothing with them elsewhere.
        if (IsAppCommand(id) || (IsFormatCommand(id) && m_nUIMode == UIMODE_CONVERTER))
            return TRUE;
        // For ids outside the tables, the part that belongs to the current mode is asked whether
        // it has a handler.
        if (m_nUIMode == UIMODE_PLAYER && m_pPlayer && m_pPlayer->OnCmdMsg(id, code, extra, info))
            return TRUE;
        if (m_nUIMode == UIMODE_CUTTER && m_pEditModule)
            if (CCmdTarget* timeline = m_pEditModule->GetCmdTarget())
                if (timeline->OnCmdMsg(id, code, extra, info))
                    return TRUE;
        return CCmdTarget::OnCmdMsg(id, code, extra, info);
    }

    // The skins see each command and update request before the others do; their answer is ignored,
    // so they can't stop it.
    if (m_pSkins)
        m_pSkins->OnCmdMsg(this, id, code, extra, info);
    CCmdUI* ui = UpdateOf(code, extra, id);
    const bool command = IsCommand(code);

    bool taken = false;
    BOOL result = RunAppCommand(id, code, extra, info, taken);
    // A taken command ends here even when its result is FALSE.
    if (taken)
        return result;

    if (command || ui) {
        // In player mode just the player is asked. In cutter mode the player comes first and the
        // timeline second, so an id known to both goes to the player.
        if (m_nUIMode == UIMODE_PLAYER && m_pPlayer) {
            if (m_pPlayer->OnCmdMsg(id, code, extra, info))
                return TRUE;
        } else if (m_nUIMode == UIMODE_CUTTER) {
            if (m_pPlayer && m_pPlayer->OnCmdMsg(id, code, extra, info))
                return TRUE;
            if (CCmdTarget* timeline = m_pEditModule ? m_pEditModule->GetCmdTarget() : nullptr)
                if (timeline->OnCmdMsg(id, code, extra, info))
                    return TRUE;
        }
        // Asked in every mode, but only after the mode's own target has declined.
        if (m_pDvCapture && m_pDvCapture->OnCmdMsg(id, code, extra, info)) {
            // The finished recording is handled as its own command, once.
            if (m_pDvCapture->TakeFinishedRecording())
                RunAppCommand(ID_DV_RECORDED, CN_COMMAND, nullptr, nullptr, taken);
            return TRUE;
        }
        if (OnViewCommand(id, code, extra, info) || OnPlaylistCommand(id, code, extra, info))
            return TRUE;
    }
    if (ui) {
        // An update request that nobody answered enables its control, so items unknown to all
        // stations stay usable.
        ui->Enable(TRUE);
        return TRUE;
    }
    // Neither a command nor a usable update request: reported as handled, without effect.
    if (!command)
        return TRUE;
    return CCmdTarget::OnCmdMsg(id, code, extra, info);
}

BOOL kstApp::OnViewCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO*)
{
    CCmdUI* ui = UpdateOf(code, extra, id);
    // State 0 tells whether something is loaded; state 1, used below, whether the picture fills
    // the screen.
    const bool loaded = m_pPlayer && m_pPlayer->GetState(0);
    if (ui) {
        switch (id) {
        case ID_OPEN_VIDEO:
        case ID_SNAPSHOT:
        case ID_FRAME_BACK:
        case ID_FRAME_FORWARD: ui->Enable(TRUE); return TRUE;
        case ID_FULL_SCREEN:
            ui->Enable(loaded);
            ui->SetCheck(m_pPlayer && m_pPlayer->GetState(1));
            return TRUE;
        case ID_FLOAT_VIDEO: ui->Enable(loaded); return TRUE;
        case ID_TAB_CONVERTER: ui->Enable(TRUE); ui->SetCheck(m_nUIMode == UIMODE_CONVERTER); return TRUE;
        case ID_TAB_PLAYER: ui->Enable(TRUE); ui->SetCheck(m_nUIMode == UIMODE_PLAYER); return TRUE;
        case ID_TAB_CUTTER: ui->Enable(TRUE); ui->SetCheck(m_nUIMode == UIMODE_CUTTER); return TRUE;
        }
        return FALSE;
    }
    if (!IsCommand(code))
        return FALSE;
    CWnd* main = GetMainWnd();
    switch (id) {
    case ID_OPEN_VIDEO: {
        Trace(id);
        CString file = FileDialog(IDS_VIDEO_FILTER, true, nullptr);
        // A cancelled dialog returns an empty name, and then both the mode and the current file
        // stay as they were.
        if (!file.IsEmpty()) {
            // SendMessage returns only after the main window has dealt with the mode command, so
            // the switch is complete before the file is loaded.
            SetUIMode(UIMODE_PLAYER, true);
            PlayFile(file);
        }
        return TRUE;
    }
    case ID_SNAPSHOT:
    case ID_FRAME_BACK:
    case ID_FRAME_FORWARD: Trace(id); return TRUE;
    case ID_FULL_SCREEN:
        Trace(id);
        if (m_pPlayer)
            m_pPlayer->ToggleFullScreen();
        return TRUE;
    case ID_FLOAT_VIDEO:
        Trace(id);
        RunCommandDialog(*this, id);
        return TRUE;
    case ID_TAB_CONVERTER:
    case ID_TAB_PLAYER:
    case ID_TAB_CUTTER: {
        Trace(id);
        static const UINT modes[] = {ID_MODE_CONVERTER, ID_MODE_PLAYER, ID_MODE_CUTTER};
        // The tab ids must be consecutive and in the table's order: ID_TAB_CUTTER minus
        // ID_TAB_CONVERTER has to be 2 to reach ID_MODE_CUTTER. The command goes through the main
        // window, so its page changes too.
        if (main)
            main->SendMessage(WM_COMMAND, modes[id - ID_TAB_CONVERTER], 0);
        return TRUE;
    }
    }
    return FALSE;
}

BOOL kstApp::OnPlaylistCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO*)
{
    CCmdUI* ui = UpdateOf(code, extra, id);
    const int count = m_Playlist.GetCount();
    if (ui) {
        switch (id) {
        // Follows the selection, whereas the commands for moving and stepping need at least two
        // entries.
        case ID_DELETE_SELECTED: ui->Enable(m_Playlist.GetSelectedCount() > 0); return TRUE;
        case ID_PLAYLIST_CLEAR:
        case ID_PLAYLIST_ADD:
        case ID_PLAYLIST_2254: ui->Enable(TRUE); return TRUE;
        case ID_PLAYLIST_NEXT:
        case ID_PLAYLIST_PREV:
        case ID_PLAYLIST_MOVE_PREV:
        case ID_PLAYLIST_MOVE_NEXT: ui->Enable(count > 1); return TRUE;
        }
        return FALSE;
    }
    if (!IsCommand(code))
        return FALSE;
    switch (id) {
    case ID_DELETE_SELECTED:
        Trace(id);
        if (count > 0)
            m_Playlist.RemoveSelected(0);
        return TRUE;
    case ID_PLAYLIST_CLEAR:
        Trace(id);
        m_Playlist.RemoveAll();
        return TRUE;
    case ID_PLAYLIST_ADD: {
        Trace(id);
        nArray<CString, const CString&> paths;
        // A cancelled dialog adds nothing, but the mode below is set all the same.
        if (BrowseMediaFiles(IDS_VIDEO_FILTER, paths, nullptr))
            for (int i = 0; i < paths.GetSize(); ++i)
                AddToPlaylist(paths[i]);
        // The cutter keeps its mode; from any other mode the player comes up.
        SetUIMode(m_nUIMode == UIMODE_CUTTER ? UIMODE_CUTTER : UIMODE_PLAYER, true);
        return TRUE;
    }
    case ID_PLAYLIST_2254: Trace(id); return TRUE;
    case ID_PLAYLIST_NEXT:
        Trace(id);
        m_Playlist.MoveNext();
        PlayNeighbour(1);
        return TRUE;
    case ID_PLAYLIST_PREV:
        Trace(id);
        m_Playlist.MovePrev();
        PlayNeighbour(-1);
        return TRUE;
    case ID_PLAYLIST_MOVE_PREV: Trace(id); m_Playlist.MovePrev(); return TRUE;
    case ID_PLAYLIST_MOVE_NEXT: Trace(id); m_Playlist.MoveNext(); return TRUE;
    }
    return FALSE;
}

// ---- drops and player events ------------------------------------------------

void kstApp::OnDropFiles(HWND window, nArray<nFilePath>& files)
{
    // The id of the control under the drop decides where the files go; drops on other windows are
    // ignored.
    switch (GetWindowLongA(window, GWL_ID)) {
    case IDC_CONVERT_LIST: {
        nArray<CString, const CString&> paths;
        for (int i = 0; i < files.GetSize(); ++i)
            paths.Add(CString(static_cast<const char*>(files[i])));
        if (m_pConvertModule)
            m_pConvertModule->AddFilesFromDialog(&paths, false);
        break;
    }
    case IDC_PLAYLIST:
        // Dropped files are added to the playlist without changing the mode or starting playback.
        for (int i = 0; i < files.GetSize(); ++i)
            AddToPlaylist(files[i]);
        break;
    }
}

void kstApp::ShowPlayerMenu()
{
    nMenu menu(true, false);
    // The list of ids is closed by -10; 0 can't end it, as it stands between the groups of
    // commands.
    menu.AppendCommands(IDC_PLAY, IDC_PAUSE, IDC_STOP, 0, ID_PLAYLIST_PREV, ID_PLAYLIST_NEXT, 0, ID_FULL_SCREEN,
                        IDC_MUTE, -10);
    menu.TrackPopup(TPM_LEFTALIGN | TPM_RIGHTBUTTON, GetMainWnd());
}

void kstApp::RefreshConverterPage()
{
    // The page's format buttons show the format the menu chose.
    kstMainDlg* main = static_cast<kstMainDlg*>(GetMainDlg());
    // A format command can arrive before the main window or its page exists, for example from the
    // command line during start-up.
    if (!main || !main->GetSafeHwnd() || !m_pConvertModule)
        return;
    nCmdDialog& page = main->m_Pages.GetDialog(ID_MODE_CONVERTER);
    // The convert module is asked directly, not through the application. FALSE leaves controls
    // without a handler as they are instead of greying them.
    if (page.GetSafeHwnd())
        page.UpdateDialogControls(m_pConvertModule->GetCmdTarget(), FALSE);
}

void kstApp::UpdateMainWindowControls()
{
    if (CWnd* main = GetMainWnd())
        if (main->GetSafeHwnd())
            main->UpdateDialogControls(main, FALSE);
}

void kstApp::OnPlayerEvent(int event)
{
    // Event 1 moves on to the next entry. With three entries and the first one current, i is 0 and
    // entry 1 is played; after the last, 2 < 2 fails and playback isn't continued.
    if (event == 1) {
        int i = m_Playlist.FindPosition(m_CurrentFile);
        if (i < m_Playlist.GetCount() - 1)
            if (kstMedia* entry = m_Playlist.GetValueAt(i + 1)) {
                CString path = static_cast<const char*>(entry->GetPath());
                PlayFile(path);
            }
    } else if (event == 3) {
        ShowPlayerMenu();
    }
    // Runs after every event, including those without a branch above, so the buttons follow the
    // player's state.
    UpdateMainWindowControls();
}
