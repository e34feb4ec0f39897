/*
 * Runs the main window from creation to shutdown. CreateMainDlg makes the object, and OnInitDialog
 * then builds the rest in a fixed order: skin defaults, pages, fonts, lists, convert panel, player
 * and start mode, since later steps use what earlier ones set. Commands arrive in OnCmdMsg, which
 * gives them to the page manager, then to the window's own switch, then to the application.
 * SetMode records the current mode and hands the player or the capture controller the windows of
 * the page in use. Much of the work goes through g_pApp, which is tested for null before use, so
 * the window can open without it.
 */
#include "kstMainDlg.h"

#include "Branding.h"
#include "DiscProjectResource.h"
#include "PagesResource.h"
#include "TranslateText.h"
#include "CTrayIcon.h"
#include "DebugTrace.h"
#include "ShellNeighbours.h"
#include "ShellResource.h"
#include "UiHelpers.h"
#include "dlgArchiveProgress.h"
#include "dlgLog.h"
#include "iSkinManager.h"
#include "iSkinPanel.h"
#include "kstApp.h"
#include "kstOptions.h"

// Made by the first OnInitDialog and kept from then on; a later main window reuses it for its
// lists.
HFONT g_hListFont = nullptr;
// Made anew by every OnInitDialog, which first deletes the font of the run before.
HFONT g_hSkinFont = nullptr;

namespace {

// Set by CreateMainDlg and cleared by the destructor, but only if it still points at the object
// being destroyed.
kstMainDlg* g_pMainDlg = nullptr;
// The log window: made once, it outlives the main window.
dlgLog* g_pLogWindow = nullptr;

// The size of the client area, not of the window: OnInitDialog adds the frame, caption and menu to
// it.
const int kClientWidth = 778;
const int kClientHeight = 568;

// RegisterWindowMessage returns the same number for the same string throughout the session, so
// sender and receiver need to share only the text. The number is known at run time only, so
// WindowProc compares it under default instead of in a case label.
UINT CloseProfileListMessage()
{
    static const UINT message = RegisterWindowMessageA("CloseCTXConvertProfileList");
    return message;
}

// Gives the CCmdUI of an update pass, or null for real commands, for id 0 and for a missing
// object. The cast holds only because the code is tested first: with other codes extra points at
// something else or at nothing.
CCmdUI* UpdateOf(int code, void* extra, UINT id)
{
    return code == CN_UPDATE_COMMAND_UI && id && extra ? static_cast<CCmdUI*>(extra) : nullptr;
}

// Must list the same ids as the switch in OnCmdMsg. An id in the switch alone would never reach
// its case, and a handler query would not report it as handled here.
bool IsOwnCommand(UINT id)
{
    switch (id) {
    case ID_MODE_CONVERTER:
    case ID_MODE_PLAYER:
    case ID_MODE_CUTTER:
    case ID_MODE_DV:
    case ID_TRAY_RESTORE:
    case IDOK:
    case IDCANCEL:
    case ID_SHOW_LOG:
    case ID_MINIMIZE_TO_TRAY:
    case ID_ALWAYS_ON_TOP: return true;
    }
    return false;
}

}  // namespace

// Registers the class before any window exists, because a dialog whose template names an
// unregistered window class fails to open. The object comes from new, as Destroy requires.
kstMainDlg* CreateMainDlg()
{
    // The tab strip's window class: a plain window that the skin engine
    // leaves alone (it skins every static), so that it can become the
    // skinned panel of the tabs.
    WNDCLASSA strip = {};
    strip.lpfnWndProc = ::DefWindowProcA;
    strip.hInstance = AfxGetInstanceHandle();
    strip.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    strip.lpszClassName = "MvxTabStrip";
    AfxRegisterClass(&strip);
    g_pMainDlg = new kstMainDlg;
    return g_pMainDlg;
}

iMainDlg* GetMainDlg()
{
    return g_pMainDlg;
}

// Does nothing before the window is created or after it is gone. The zero high word of wParam and
// the zero lParam make it look like a menu choice.
void SendMainWindowCommand(UINT id)
{
    if (g_pMainDlg && g_pMainDlg->GetSafeHwnd())
        ::SendMessageA(g_pMainDlg->GetSafeHwnd(), WM_COMMAND, id, 0);
}

// The font face, font height and text colours are fallbacks, which stay in force when no skin
// replaces them in OnInitDialog. The negative height asks for a character height of 14, not a line
// height.
kstMainDlg::kstMainDlg()
    : CDialog(IDD_MAIN, nullptr),
      m_Lists(10),
      m_nListColumnWidth(0),
      m_nMode(UIMODE_CONVERTER),
      m_strFontFace("Trebuchet MS"),
      m_nFontHeight(-14),
      m_TextColor(0xCCCCCC),
      m_DisabledTextColor(0xAAAAAA),
      m_pTrayIcon(nullptr),
      m_hAccelerators(nullptr),
      m_pTabs(nullptr)
{
}

kstMainDlg::~kstMainDlg()
{
    delete m_pTrayIcon;
    if (g_pMainDlg == this)
        g_pMainDlg = nullptr;
}

void kstMainDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
}

// Only for an object made with new, and the caller must not touch it afterwards. The pointer is
// set to null so that the destructor, which deletes the tray icon too, does not free it twice.
void kstMainDlg::Destroy()
{
    delete m_pTrayIcon;
    m_pTrayIcon = nullptr;
    delete this;
}

int kstMainDlg::SetTrayTooltip(const char* text)
{
    if (m_pTrayIcon)
        m_pTrayIcon->SetTooltipText(text ? text : g_szProductTitle);
    return 0;
}

void kstMainDlg::HideProfileList()
{
    m_ProfileList.HideList();
}

// Makes the four pages, then the panels of three of them. The converter's panel waits for
// OnInitDialog, which calls CreateConvertPanel after AttachLists. The panels use the font and text
// colours, so the skin's defaults must have been read by now.
void kstMainDlg::CreatePages()
{
    iSkinManager* skins = g_pApp ? g_pApp->m_pSkins : nullptr;
    if (skins)
        skins->ApplyPosition(this, IDC_PAGE_AREA);
    m_Pages.Init(this, this, GetDlgItem(IDC_PAGE_AREA));
    iConvertModule* convert = g_pApp ? g_pApp->m_pConvertModule : nullptr;
    CCmdTarget* convertTarget = convert ? convert->GetCmdTarget() : nullptr;
    CCmdTarget* app = g_pApp;
    struct Page {
        UINT templateId;
        UINT pageId;
        CCmdTarget* target;
    } pages[] = {{IDD_PAGE_CONVERT, ID_MODE_CONVERTER, convertTarget ? convertTarget : app},
                 {IDD_PAGE_PLAYER, ID_MODE_PLAYER, app},
                 {IDD_PAGE_CUTTER, ID_MODE_CUTTER, app},
                 {IDD_PAGE_DV, ID_MODE_DV, app}};
    // A page that cannot be created is skipped and the others are still made; later code tests a
    // page's window handle before using it.
    for (const Page& page : pages)
        if (nCmdDialog* dialog = m_Pages.CreateDialog(page.templateId, page.pageId))
            dialog->SetCommandTarget(page.target);
    CreatePlayerPanel();
    CreateCutterPanel();
    CreateDvPanel();
}

// Needs the pages, whose controls it subclasses, and g_hListFont, so it runs after both exist.
void kstMainDlg::AttachLists()
{
    const int ids[] = {IDC_CONVERT_LIST, IDC_PLAYLIST, IDC_CUT_LIST};
    for (int id : ids) {
        CWnd* control = m_Pages.FindDlgItem(static_cast<UINT>(id));
        if (!control)
            continue;
        // The entry is touched only once its control was found, so the Lookup tests below and at
        // WM_DESTROY pass over a list that is not there.
        nDataList& list = m_Lists[id];
        list.SubclassWindow(control->GetSafeHwnd());
        list.SetExtendedStyle(LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
        if (g_hListFont)
            list.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(g_hListFont), TRUE);
        list.SetBkColor(0x333333);
        list.SetTextBkColor(0x333333);
        list.SetTextColor(0xE6E6E6);
        if (g_pApp && g_pApp->m_pSkins)
            g_pApp->m_pSkins->ApplyListColors(&list);
    }
    if (m_Lists.Lookup(IDC_PLAYLIST) && g_pApp) {
        nDataList& playlist = m_Lists[IDC_PLAYLIST];
        CRect client;
        playlist.GetClientRect(&client);
        // Leaves 16 pixels of the client width free: a list 300 wide gets a column of 284. The cut
        // list takes the same value, so the playlist has to come first.
        m_nListColumnWidth = client.Width() - 16;
        playlist.SetWindowText("Player");
        playlist.InsertColumn(0, TranslateText(IDS_LIST_NAME), LVCFMT_LEFT, m_nListColumnWidth, 0);
        // Each entry shows its file's shell icon.
        playlist.UseSystemImageList();
        // The columns must exist before their stored layout is applied. The name has to match the
        // one WM_DESTROY stores under, or the user's layout is lost.
        g_pApp->m_Settings.RestoreListColumns("Playlist", playlist.GetSafeHwnd());
        g_pApp->m_Playlist.AddClient(&playlist, true);
    }
    // The cut list: one column as wide as the playlist's.
    if (m_Lists.Lookup(IDC_CUT_LIST) && g_pApp) {
        nDataList& cuts = m_Lists[IDC_CUT_LIST];
        cuts.InsertColumn(0, TranslateText(IDS_MEDIA_FILE), LVCFMT_LEFT, m_nListColumnWidth, 0);
        g_pApp->m_Settings.RestoreListColumns("TimelineList", cuts.GetSafeHwnd());
        if (g_pApp->m_pEditModule)
            if (iMapServer* clips = g_pApp->m_pEditModule->GetClipList())
                clips->AddClient(&cuts, true);
    }
    // The convert list: the convert module's tracks in five columns.
    if (m_Lists.Lookup(IDC_CONVERT_LIST) && g_pApp && g_pApp->m_pConvertModule) {
        nDataList& convert = m_Lists[IDC_CONVERT_LIST];
        const struct {
            UINT title;
            const char* english;
            int width;
            int format;
        } columns[] = {{2312, "Source", 120, LVCFMT_LEFT},
                       {2319, "Format", 100, LVCFMT_LEFT},
                       {2320, "Bitrate", 50, LVCFMT_LEFT},
                       {2317, "Length", 70, LVCFMT_CENTER},
                       {2313, "Destination", 100, LVCFMT_LEFT}};
        // A title without a translation falls back to its English text. Because the columns are
        // inserted here, CreateConvertPanel finds the header filled and does not add its own five.
        for (int i = 0; i < 5; ++i) {
            CString title = TranslateText(columns[i].title);
            convert.InsertColumn(i, title.IsEmpty() ? CString(columns[i].english) : title, columns[i].format,
                                 columns[i].width, i);
        }
        if (iMapServer* tracks = g_pApp->m_pConvertModule->GetTracks())
            tracks->AddClient(&convert, true);
    }
    // Files dropped on the convert list and the playlist go to the
    // application, those of the open dialog's video filter only.
    if (g_pApp) {
        const CString filter = TranslateText(IDS_VIDEO_FILTER);
        const int dropIds[] = {IDC_CONVERT_LIST, IDC_PLAYLIST};
        for (int id : dropIds)
            if (CWnd* control = m_Pages.FindDlgItem(static_cast<UINT>(id)))
                nFilePath::DropTarget::Register(control->GetSafeHwnd(), g_pApp, filter, -1);
    }
}

BOOL kstMainDlg::OnInitDialog()
{
    SetWindowText(g_szProductTitle);
    // The tray icon is made once per object.
    if (!m_pTrayIcon) {
        HICON icon = static_cast<HICON>(
            LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON, 16, 16, 0));
        m_pTrayIcon = new CAniMenuTrayIcon(g_szProductTitle, icon, IDR_TRAY_MENU, 0, FALSE);
        m_pTrayIcon->SetMenuDefaultItem(ID_TRAY_RESTORE, FALSE);
    }
    CDialog::OnInitDialog();

    // The menu in the language start-up chose.
    if (HMENU menu = LoadMenuInThreadLanguage(IDR_MAINFRAME)) {
        // SetMenu does not free the menu it replaces, so the old handle is fetched before the swap
        // and destroyed after it. The new menu is destroyed with the window.
        HMENU old = ::GetMenu(m_hWnd);
        ::SetMenu(m_hWnd, menu);
        if (old)
            DestroyMenu(old);
    }

    CRect client, window;
    GetClientRect(&client);
    GetWindowRect(&window);
    // Outer size less client size is the frame, to which the wanted client size is added. A window
    // of 800 x 600 with a client area of 784 x 541 becomes 800 - 784 + 778 = 794 wide and 600 -
    // 541 + 568 = 627 high.
    MoveWindow(0, 0, window.Width() - client.Width() + kClientWidth, window.Height() - client.Height() + kClientHeight,
               FALSE);
    // The menu bar may wrap at the new width, which changes the client
    // height once more.
    GetClientRect(&client);
    // If the menu now takes one more row of 20 pixels, the client area is 548 high and the window
    // grows from 627 to 627 - 548 + 568 = 647.
    if (client.Height() != kClientHeight) {
        GetWindowRect(&window);
        MoveWindow(0, 0, window.Width(), window.Height() - client.Height() + kClientHeight, FALSE);
    }
    CenterWindow();

    iSkinManager* skins = g_pApp ? g_pApp->m_pSkins : nullptr;
    if (skins) {
        skins->SkinWindow(this, false);
        // Must come before CreatePages, whose panels build their fonts and text controls from
        // these four members.
        skins->GetDefaultFont(m_strFontFace, m_nFontHeight);
        skins->GetDefaultTextColors(m_TextColor, m_DisabledTextColor);
        skins->ApplyPosition(this, IDC_TAB_STRIP);
        if (CWnd* strip = GetDlgItem(IDC_TAB_STRIP)) {
            m_pTabs = skins->CreatePanel(strip->GetSafeHwnd(), "tabs");
            if (m_pTabs) {
                m_pTabs->AddItem(ZONE_TAB_PLAYER, ID_TAB_PLAYER, iSkinPanel::KindButton, 0, 0);
                m_pTabs->AddItem(ZONE_TAB_CUTTER, ID_TAB_CUTTER, iSkinPanel::KindButton, 0, 0);
                m_pTabs->AddItem(ZONE_TAB_CONVERTER, ID_TAB_CONVERTER, iSkinPanel::KindButton, 0, 0);
            }
        }
    }

    CreatePages();

    LOGFONTA font = {};
    font.lfHeight = m_nFontHeight;
    font.lfWeight = 500;
    font.lfQuality = 6;
    font.lfPitchAndFamily = FF_SWISS;
    // Copies at most 31 characters and the terminating zero, so a longer face name is cut off and
    // cannot overrun the structure.
    lstrcpynA(font.lfFaceName, m_strFontFace, LF_FACESIZE);
    if (!g_hListFont)
        g_hListFont = CreateFontIndirectA(&font);
    if (g_hSkinFont)
        DeleteObject(g_hSkinFont);
    g_hSkinFont = CreateFontIndirectA(&font);
    if (skins)
        skins->SetFont(&font);

    // Follows the font, which it gives to the lists, and precedes CreateConvertPanel, which
    // measures the convert list's rows and restores its column layout.
    AttachLists();
    CreateConvertPanel();
    // The drop-down exists once the convert panel does.
    if (g_pApp && g_pApp->m_pConvertModule)
        g_pApp->m_pConvertModule->FillProfileList();
    CreateProgressWindow();

    if (g_pApp && g_pApp->m_pPlayer) {
        MediaPlayerControlIds ids;
        // The position in this array is the slot in ids.id, so the order must follow the slots of
        // MediaPlayerControlIds, not the layout on screen.
        const UINT order[MediaPlayerControlIds::Count] = {IDC_PLAY,     IDC_STOP,          IDC_PAUSE,
                                                          IDC_FORWARD,  IDC_REWIND,        IDC_POSITION,
                                                          IDC_POSITION_TEXT, IDC_LENGTH_TEXT, IDC_MUTE,
                                                          IDC_VOLUME_UP, IDC_VOLUME_DOWN};
        for (int i = 0; i < MediaPlayerControlIds::Count; ++i)
            ids.id[i] = order[i];
        g_pApp->m_pPlayer->SetControlIds(&ids);
        g_pApp->m_pPlayer->SetNotify(static_cast<iMediaPlayer::Notify*>(this), true);
    }

    // The window does not start in capture mode: a stored DV mode is changed to the converter in
    // the options themselves before it is applied.
    if (g_Options.m_nUIMode == UIMODE_DV)
        g_Options.m_nUIMode = UIMODE_CONVERTER;
    if (g_Options.m_nAlwaysOnTop)
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Comes after the pages, their panels and the player's controls, so that the mode switch finds
    // them in place.
    if (g_pApp)
        g_pApp->SetUIMode(g_Options.m_nUIMode, true);

    // A missing table is logged and the window opens all the same; PreTranslateMessage then leaves
    // the keys to the dialog.
    m_hAccelerators = LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    if (!m_hAccelerators && g_Logger)
        g_Logger->Error("Could not load shortcuts");
    return TRUE;
}

void kstMainDlg::CreateProgressWindow()
{
    // The progress window of image and burn jobs, hidden until a job shows
    // it; made once, it outlives the main window. Without it every image
    // job would take itself for stopped.
    if (g_pArchiveProgress)
        return;
    dlgArchiveProgress* progress = new dlgArchiveProgress;
    // On failure the object is freed here and start-up goes on with nothing but a log entry.
    if (!progress->Create(IDD_ARCHIVE_PROGRESS, nullptr)) {
        delete progress;
        if (g_Logger)
            g_Logger->Error("Could not create the progress window");
    }
}

// Does not switch the page itself: on a mode command the page manager has seen the command before
// this runs. Here the mode is recorded, the title set and the video windows passed on. The
// converter has no video, so it returns early and leaves the player's windows as they were.
void kstMainDlg::SetMode(int mode)
{
    m_nMode = mode;
    if (mode == UIMODE_CONVERTER) {
        SetWindowText(g_szProductTitle);
        return;
    }
    HideProfileList();
    iMediaPlayer* player = g_pApp ? g_pApp->m_pPlayer : nullptr;
    // Yields the page's window and its video child, or null for both if the page was never
    // created. In that case the player keeps the windows it had.
    auto pageWindows = [this](UINT pageId, UINT videoId, HWND& page, HWND& video) {
        nCmdDialog& dialog = m_Pages.GetDialog(pageId);
        page = dialog.GetSafeHwnd();
        video = page ? ::GetDlgItem(page, static_cast<int>(videoId)) : nullptr;
    };
    HWND page = nullptr, video = nullptr;
    switch (mode) {
    case UIMODE_PLAYER:
        SetWindowText(PLAYER_TITLE);
        pageWindows(ID_MODE_PLAYER, IDC_PLAYER_VIDEO, page, video);
        if (player && page)
            player->SetWindows(page, video);
        break;
    case UIMODE_CUTTER:
        SetWindowText(CUTTER_TITLE);
        pageWindows(ID_MODE_CUTTER, IDC_CUTTER_VIDEO, page, video);
        if (player && page)
            player->SetWindows(page, video);
        break;
    case UIMODE_DV:
        SetWindowText(DV_TITLE);
        pageWindows(ID_MODE_DV, IDC_DV_VIDEO, page, video);
        if (g_pDvCaptureController)
            g_pDvCaptureController->SetWindows(page, video);
        break;
    }
}

// Event 2 refreshes the "player_panel" command group of the page in use, the name
// CreatePlayerPanels registers it under. Other events, and event 2 in the converter or DV mode,
// change nothing.
void kstMainDlg::OnPlayerEvent(int event)
{
    if (event != 2)
        return;
    if (m_nMode == UIMODE_PLAYER)
        m_Pages.GetDialog(ID_MODE_PLAYER).UpdateCommandGroup("player_panel", nullptr, FALSE);
    else if (m_nMode == UIMODE_CUTTER)
        m_Pages.GetDialog(ID_MODE_CUTTER).UpdateCommandGroup("player_panel", nullptr, FALSE);
}

void kstMainDlg::ToggleAlwaysOnTop()
{
    // The option is flipped first, and its new value then picks the window order, so the menu's
    // check mark and the window agree.
    g_Options.m_nAlwaysOnTop = !g_Options.m_nAlwaysOnTop;
    ::SetWindowPos(m_hWnd, g_Options.m_nAlwaysOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE);
}

void kstMainDlg::ShowLogWindow()
{
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    CRect window;
    GetWindowRect(&window);
    MoveWindow(window.left, work.top, window.Width(), window.Height(), TRUE);
    if (!g_pLogWindow) {
        g_pLogWindow = new dlgLog(nullptr);
        g_pLogWindow->Create(340, this);
    }
    if (!g_pLogWindow->GetSafeHwnd())
        return;
    g_pLogWindow->ShowWindow(SW_SHOW);
    // The main window was moved to the top of the work area and the log fills what is left below.
    // With a work area from 0 to 1040 and a window 627 high, the log starts at 627 and is 413
    // high.
    const int top = work.top + window.Height();
    g_pLogWindow->MoveWindow(window.left, top, window.Width(), work.bottom - top, TRUE);
}

BOOL kstMainDlg::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    // A handler query only asks.
    if (info) {
        // MFC greys menu items for which no handler answers, so the window's own commands must be
        // claimed here without being run.
        if (IsOwnCommand(id) && code >= 0 && code <= 0x8000)
            return TRUE;
        return g_pApp ? RouteCmdMsg(this, g_pApp, id, code, extra, info) : CDialog::OnCmdMsg(id, code, extra, info);
    }
    // The result is ignored on purpose of the flow below: a mode command has to reach the page
    // manager, this window and the application in turn.
    m_Pages.OnCmdMsg(id, code, extra, info);
    // A plain command has code 0 and an update pass a negative one. MFC packs a WM_NOTIFY code
    // with 0x4E in the high word, far above 0x8000, so notifications are kept out of the switch
    // even when their control id matches.
    const bool command = code >= 0 && code <= 0x8000;
    CCmdUI* ui = UpdateOf(code, extra, id);

    if (command && IsOwnCommand(id)) {
        DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
        switch (id) {
        case ID_MODE_CONVERTER: SetMode(UIMODE_CONVERTER); break;
        case ID_MODE_PLAYER: SetMode(UIMODE_PLAYER); break;
        case ID_MODE_CUTTER: SetMode(UIMODE_CUTTER); break;
        // The DV command comes from the application (the convert list's
        // "Add Movie from DVCAM"); the page gets its title and the capture
        // its windows here, as the other modes do.
        case ID_MODE_DV: SetMode(UIMODE_DV); break;
        // Undoes the two steps of ID_MINIMIZE_TO_TRAY: the first call makes the hidden window
        // visible again, the second brings it back from its minimised state.
        case ID_TRAY_RESTORE:
            ShowWindow(SW_SHOW);
            ShowWindow(SW_SHOWNORMAL);
            return TRUE;
        // Swallowed, because the dialog's default handling of IDOK, which Enter can trigger, would
        // close the main window.
        case IDOK: return TRUE;
        // When the convert module's Cancel returns false the command ends here and the window
        // stays open; otherwise it goes on through the normal routing.
        case IDCANCEL:
            if (g_pApp && g_pApp->m_pConvertModule && !g_pApp->m_pConvertModule->Cancel())
                return TRUE;
            break;
        case ID_SHOW_LOG: ShowLogWindow(); return TRUE;
        case ID_MINIMIZE_TO_TRAY:
            ShowWindow(SW_MINIMIZE);
            // Hidden only if there is a tray icon to bring it back with; without one the window
            // stays minimised on the taskbar.
            if (m_pTrayIcon)
                ShowWindow(SW_HIDE);
            return TRUE;
        case ID_ALWAYS_ON_TOP: ToggleAlwaysOnTop(); return TRUE;
        }
    } else if (ui && IsOwnCommand(id)) {
        ui->Enable(TRUE);
        if (id == ID_ALWAYS_ON_TOP)
            ui->SetCheck(g_Options.m_nAlwaysOnTop ? 1 : 0);
        // Updates of the mode commands go on to the application, while those of the other own
        // commands are complete here.
        if (id != ID_MODE_CONVERTER && id != ID_MODE_PLAYER && id != ID_MODE_CUTTER && id != ID_MODE_DV)
            return TRUE;
    }
    if (!g_pApp)
        return CDialog::OnCmdMsg(id, code, extra, info);
    return RouteCmdMsg(this, g_pApp, id, code, extra, info);
}

BOOL kstMainDlg::PreTranslateMessage(MSG* msg)
{
    // Runs before the base class, whose dialog handling would take keys such as Tab, Enter and the
    // arrows. IsChild limits the shortcuts to keys typed in this window's controls, so another
    // top-level window keeps its own keys.
    if (m_hAccelerators && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST &&
        ::IsChild(m_hWnd, msg->hwnd) && ::TranslateAcceleratorA(m_hWnd, m_hAccelerators, msg))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

LRESULT kstMainDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITMENUPOPUP:
        // A nonzero high word marks the system menu, which holds none of the program's commands.
        // MFC updates menu items on opening for frame windows, not for dialogs, so it has to be
        // started here.
        if (!HIWORD(lParam))
            if (CMenu* popup = CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)))
                AfxUpdateMenuPopupUI(popup, this, TRUE);
        break;
    // The parent gets this message before its children are destroyed, so the list controls can
    // still be read.
    case WM_DESTROY:
        // The lists' columns as the user left them, for the next start.
        if (g_pApp) {
            const struct {
                int id;
                const char* name;
            } stored[] = {{IDC_CONVERT_LIST, "ConvertList"}, {IDC_PLAYLIST, "Playlist"}, {IDC_CUT_LIST, "TimelineList"}};
            for (const auto& list : stored)
                if (m_Lists.Lookup(list.id))
                    g_pApp->m_Settings.StoreListColumns(list.name, m_Lists[list.id].GetSafeHwnd());
        }
        break;
    case WM_ENDSESSION:
        // Windows ends: this run ends as normally as at exit, so the next
        // start must not take it for a crash and reset the settings.
        if (wParam && g_pApp)
            g_pApp->SaveAtExit();
        break;
    case WM_MOVE: HideProfileList(); break;
    default:
        if (message == CloseProfileListMessage()) {
            HideProfileList();
            if (g_pApp && g_pApp->m_pConvertModule)
                g_pApp->m_pConvertModule->UpdateOutputFormat();
            // 1520 and 1521 are the commands of the two text controls that CreateConvertPanel puts
            // on the convert panel. They are sent after UpdateOutputFormat, so their handlers run
            // with the new choice in effect.
            if (CWnd* main = AfxGetMainWnd()) {
                main->SendMessage(WM_COMMAND, 1520, 0);
                main->SendMessage(WM_COMMAND, 1521, 0);
            }
            return 0;
        }
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
