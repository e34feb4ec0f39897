/*
 * Brings the program up, holds its shared state and takes it down again. InitInstance runs StartUp
 * once the instance check has passed, then stays in the main dialog until it closes. The language
 * picked in StartUp decides the locale, the language file and the skin. m_bInitialized is set near
 * the end of StartUp and guards both saving and releasing, so a refused start leaves the settings
 * file alone.
 */
#include "kstApp.h"

#include "ConvertModuleHost.h"

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include "AppRegistry.h"
#include "Branding.h"
#include "CInternational.h"
#include "ComponentVersions.h"
#include "DebugTrace.h"
#include "DialogTexts.h"
#include "DiscProjectShellHost.h"
#include "FileHelpers.h"
#include "LogViews.h"
#include "ShellNeighbours.h"
#include "ShellProfileHost.h"
#include "ShellResource.h"
#include "ShellRunHost.h"
#include "SkinManager.h"
#include "SystemInfo.h"
#include "UiHelpers.h"
#include "iSkinManager.h"
#include "kstMainDlg.h"
#include "kstOptions.h"

kstApp* g_pApp = nullptr;
int g_nLanguage = 7;
HICON g_hAppIcon = nullptr;
HHOOK g_hDialogHook = nullptr;
int g_bUseWMSource = 0;
int g_nAudioVideoOffset = 0;
char g_szProgramFolder[250] = "";

namespace {

const char kVersion[] = "2.0.1";
const int kBuild = 933;
// 3,145,728 bytes, or 3 MB.
const LONGLONG kLogLimit = 0x300000;
// PlayFile sets this to 2 and, when it finds 2 already there, stops the player first.
int g_nPlayerState = 3;
CString g_strLogAtStart;
LONGLONG g_nLogSizeAtStart = -1;

LONGLONG FileSizeOf(const char* path)
{
    // The size comes in two 32-bit halves: high 1 and low 0 make 4 GB. A file that can't be read
    // gives -1, which is below any limit, so StartUp doesn't try to delete it.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

LONGLONG NoteLogSizeAtStart()
{
    const char* trace = DbgGetLogFileName();
    // The name is kept as well, because branding may lead to a different log file; StartUp uses
    // the noted size only if both names match.
    g_strLogAtStart = trace ? trace : "";
    g_nLogSizeAtStart = g_strLogAtStart.IsEmpty() ? -1 : FileSizeOf(g_strLogAtStart);
    return g_nLogSizeAtStart;
}

kstApp::kstApp()
    : m_bInitialized(0),
      m_pSkins(nullptr),
      m_nPriority(1),
      m_pConvertModule(nullptr),
      m_pEditModule(nullptr),
      m_nUIMode(UIMODE_CONVERTER),
      m_pPlayer(CreateMediaPlayer()),
      m_Playlist(10),
      m_pDvCapture(g_pDvCaptureController)
{
    g_pApp = this;
    InstallShellConvertHost();
    InstallShellRunHost();
}

kstApp::~kstApp()
{
    // Clears the pointer only if it still means this object.
    if (g_pApp == this)
        g_pApp = nullptr;
}

void kstApp::Log(const char* text, int level, HRESULT)
{
    // The result code is dropped; just the text and its level reach the log.
    AddEntry(level, text, "");
}

int kstApp::PlayerState(int value)
{
    // A negative value only reads: PlayerState(-1) returns the state unchanged, PlayerState(2)
    // stores 2 and returns it.
    if (value >= 0)
        g_nPlayerState = value;
    return g_nPlayerState;
}

void kstApp::SetUIMode(int mode, bool sendCommand)
{
    UINT command;
    switch (mode) {
    case UIMODE_CONVERTER: command = ID_MODE_CONVERTER; break;
    case UIMODE_PLAYER: command = ID_MODE_PLAYER; break;
    case UIMODE_CUTTER: command = ID_MODE_CUTTER; break;
    case UIMODE_DV: command = ID_MODE_DV; break;
    default:
        // An unknown mode, such as 3, becomes the converter. The command is then sent even if the
        // caller didn't ask, so that the window follows the corrected mode.
        mode = UIMODE_CONVERTER;
        command = ID_MODE_CONVERTER;
        sendCommand = true;
        break;
    }
    m_nUIMode = mode;
    // The mode is stored before the message goes out, so handlers already see the new one.
    // RunAppCommand answers these mode commands with sendCommand false, which ends the round trip.
    if (sendCommand)
        if (CWnd* main = GetMainWnd())
            main->SendMessage(WM_COMMAND, command, 0);
}

BOOL kstApp::PreTranslateMessage(MSG* msg)
{
    if (iMainDlg* main = GetMainDlg())
        return static_cast<kstMainDlg*>(main)->PreTranslateMessage(msg);
    return FALSE;
}

LRESULT CALLBACK DialogInitHook(int code, WPARAM wParam, LPARAM lParam)
{
    // This hook type sees a message before the window's own procedure does, so whatever the dialog
    // sets in its OnInitDialog comes later and wins.
    if (code == HC_ACTION) {
        const CWPSTRUCT* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (message && message->message == WM_INITDIALOG) {
            HWND window = message->hwnd;
            TranslateDialogTexts(window);
            ::SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(g_hAppIcon));
            ::SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(g_hAppIcon));
            // Only windows attached to a CWnd object are found here. Others, such as system
            // dialogs, get the texts and the icon but no caption or skin.
            if (CWnd* dialog = CWnd::FromHandlePermanent(window)) {
                CString caption;
                // The template id doubles as the string id of the caption; with no such string the
                // existing caption stays.
                UINT templateId = dialog->m_nIDHelp;
                if (templateId && caption.LoadString(templateId))
                    ::SetWindowTextA(window, caption);
                SkinDialogChildren(dialog);
            }
        }
    }
    // Other hooks in the chain must see each message too, whether or not it was handled here.
    return CallNextHookEx(g_hDialogHook, code, wParam, lParam);
}

CString kstApp::SettingsFolder()
{
    nFilePath documents(CSIDL_PERSONAL);
    CString folder = static_cast<const char*>(documents);
    folder += "\\";
    folder += g_szProductTitle;
    return folder;
}

CString kstApp::SettingsFile()
{
    return SettingsFolder() + "\\" + g_szProductTitle + ".xml";
}

CString kstApp::CrashMarker()
{
    return SettingsFolder() + "\\" + g_szProductTitle + ".running";
}

BOOL kstApp::InitInstance()
{
    AfxOleInit();
    InitCommonControls();
    CoInitialize(nullptr);

    // Step 2: one instance. A refused start touches nothing.
    if (!m_Instance.Check(IDS_INSTANCE_NAME, IDS_INSTANCE_RUNNING, g_szProductTitle))
        return FALSE;

    StartUp();

    // The main window's modal loop is the program's main loop.
    kstMainDlg* main = CreateMainDlg();
    // Set for the length of the modal loop, so that GetMainWnd finds the dialog, and cleared
    // before the dialog is destroyed.
    m_pMainWnd = main;
    main->DoModal();
    m_pMainWnd = nullptr;
    if (iMainDlg* dialog = GetMainDlg())
        dialog->Destroy();
    // FALSE tells the framework not to start a message loop of its own, since the dialog's loop
    // has already ended; it goes straight on to ExitInstance.
    return FALSE;
}

bool kstApp::StartUp()
{
    DbgInitialise(m_hInstance);
    UseLogErrorDialog();
    UseShellDiscProjectHost();

    GetModuleFolder(nullptr, g_szProgramFolder, sizeof(g_szProgramFolder));

    DWORD dxVersion = 0;
    char dxText[100] = "";
    GetDirectXVersion(&dxVersion, dxText, sizeof(dxText));
    // The version is coded as 0x90000 for 9.0 and 0x80100 for 8.1. Version 8.1 gets the message
    // and carries on; anything older also posts a quit message, which takes effect in the next
    // message loop, while StartUp itself runs to its end.
    if (dxVersion < 0x90000) {
        CString text;
        text.LoadString(IDS_OLD_DIRECTX);
        text += "Installed version: ";
        text += dxText;
        AfxMessageBox(text, MB_OK);
        if (dxVersion < 0x80100)
            PostQuitMessage(1);
    }

    // The language: "Lang" = "en" is English, any other value German; no
    // value follows the thread locale, and so does an empty one, which
    // "Automatic" stored in earlier versions.
    int language = 7;
    char lang[100] = "";
    if (AppRegGetString(REGVAL_LANG, lang, sizeof(lang)) == 0 && lang[0])
        language = lstrcmpA(lang, "en") == 0 ? 9 : 7;
    else
        language = LOBYTE(LOWORD(GetThreadLocale()));
    int sortId;
    if (language == 9) {
        nLogger::Log("English Version");
        sortId = 0;
    } else {
        nLogger::Log("Deutsche Version");
        sortId = 1;
    }
    g_nLanguage = language;
    g_International.m_nLanguage = language == 9 ? 9 : 7;
    // Sublanguage 1 makes 0x0409 for English and 0x0407 for German, where sort id 1 selects
    // phone-book order.
    SetThreadLocale(MAKELCID(MAKELANGID(language, 1), sortId));
    {
        // The language file lies one level above the program: C:\App\bin leads to
        // C:\App\german.txt.
        CString file = g_szProgramFolder;
        int slash = file.ReverseFind('\\');
        if (slash >= 0)
            file = file.Left(slash);
        file += language == 9 ? "\\english.txt" : "\\german.txt";
        g_International.m_strLanguageFile = file;
    }

    SetupBranding();

    if (g_szLogFolder[0] && g_szLogFileName[0]) {
        CString path = g_szLogFolder;
        path += "\\";
        path += g_szLogFileName;
        // The size before this run wrote to it, when it is the trace's file.
        LONGLONG size = lstrcmpiA(path, g_strLogAtStart) == 0 ? g_nLogSizeAtStart : FileSizeOf(path);
        if (size > kLogLimit) {
            // The trace has to let go of the file before it can be deleted, and starts again with
            // an empty one.
            DbgTerminate();
            DeleteFileA(path);
            DbgInitialise(m_hInstance);
        }
    }

    nLogger::Log("%s V%s.%d - %s %s %s %x", m_pszAppName, kVersion, kBuild, "$Revision: 1.50 $",
                 "$Date: 2008/02/01 18:37:13 $", "Mar 11 2008", 0x1);

    char windows[200] = "", program[200] = "", filter[200] = "", engine[200] = "", mpeg[200] = "",
         burn1[200] = "", burn2[200] = "", cut[200] = "", dvb[200] = "";
    GetComponentVersions(windows, program, filter, engine, mpeg, burn1, burn2, cut, dvb);
    char user[200] = "", computer[200] = "";
    DWORD size = sizeof(user);
    GetUserNameA(user, &size);
    // GetUserNameA has overwritten the size with the length it returned, so it is set anew.
    size = sizeof(computer);
    GetComputerNameA(computer, &size);
    nLogger::Log("Win: %s, Direct X %x, User %s, PC %s Screen %dx%d", windows, static_cast<unsigned>(dxVersion), user,
                 computer, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    nLogger::Log("Versions: Program %s, vexaPEG Engine %s, vexaPEG DLL %s, vexaBurn %s %s, Snipwise %s, dvbtodvd %s",
                 program, filter, engine, burn1, burn2, cut, dvb);
    CheckOldComponents(engine, dvb, cut);

    g_bUseWMSource = AppRegGetInt(REGVAL_USE_WM_SOURCE, 0);
    g_nAudioVideoOffset = AppRegGetInt(REGVAL_AUDIO_VIDEO_OFFSET, 0);
    nLogger::Log("Registry Config %s, WM %d AV %d lang %d", g_AppRegistryRoot, g_bUseWMSource, g_nAudioVideoOffset,
                 language);

    InstallShellProfileHost();
    m_pConvertModule = CreateConvertModule();
    m_pEditModule = CreateEditModule();
    LoadSaveSettings(true);

    m_pSkins = InitSkins("..\\skin");
    // Gives "english_pro_tv" or "german_pro_tv"; the German one is also the fallback.
    CString skin = language == 9 ? "english" : "german";
    skin += "_pro";
    skin += "_tv";
    g_hAppIcon = LoadIcon(IDI_APPLICATION_ICON);
    m_pSkins->SetLargeLayoutAllowed(false);
    if (!m_pSkins->LoadSkin(skin)) {
        Warning("Could not load skins: %s, trying %s.", static_cast<const char*>(skin), "german");
        skin = "german_pro_tv";
        if (!m_pSkins->LoadSkin(skin)) {
            // Without any skin every picture would be missing and every
            // colour black: the program goes on unskinned instead.
            CString why = m_pSkins == &TheSkinManager() ? TheSkinManager().GetLoadProblem() : CString();
            Error("Could not load skins: %s (%s). The program runs without skins.", static_cast<const char*>(skin),
                  static_cast<const char*>(why));
            m_pSkins = &TheNullSkinManager();
        }
    }
    nLogger::Log("skins: %s", static_cast<const char*>(skin));

    // Limited to this thread's windows. It comes after the icon and the skins because the hook
    // uses both; message boxes shown earlier are left untouched.
    g_hDialogHook = SetWindowsHookExA(WH_CALLWNDPROC, DialogInitHook, nullptr, GetCurrentThreadId());

    DirectShow::SetLog(static_cast<DirectShow::iDirectShowLog*>(this));
    if (m_pPlayer)
        m_pPlayer->SetNotify(static_cast<iMediaPlayer::Notify*>(this), true);
    OutputDebugStringA("Initializing complete\n");
    m_bInitialized = 1;

    // Comes last, since a file on the command line goes straight into the convert module.
    ParseCommandLine(m_CmdInfo);
    ExecuteCommandLine();
    return true;
}

void kstApp::ExecuteCommandLine()
{
    if (!m_CmdInfo.m_bValid || m_CmdInfo.m_strFile.GetLength() <= 1)
        return;
    Warning("Command Line Parameter File: %s", static_cast<const char*>(m_CmdInfo.m_strFile));
    if (!m_pConvertModule)
        return;
    nArray<CString, const CString&> paths;
    paths.Add(m_CmdInfo.m_strFile);
    m_pConvertModule->AddFilesFromDialog(&paths, true);
    // The files are added before the command runs, so the command finds them in the list.
    if (m_CmdInfo.m_nCommand)
        if (CCmdTarget* target = m_pConvertModule->GetCmdTarget())
            target->OnCmdMsg(m_CmdInfo.m_nCommand, CN_COMMAND, nullptr, nullptr);
}

void kstApp::SaveAtExit()
{
    if (!m_bInitialized)
        return;
    // The mode has to be in the options before they are written.
    g_Options.m_nUIMode = m_nUIMode;
    LoadSaveSettings(false);
}

int kstApp::ExitInstance()
{
    // Unhooked first, so no dialog message arrives while the modules are being released.
    if (g_hDialogHook) {
        UnhookWindowsHookEx(g_hDialogHook);
        g_hDialogHook = nullptr;
    }
    if (m_bInitialized) {
        // The settings are saved while the player and both modules still exist.
        SaveAtExit();
        if (m_pPlayer) {
            m_pPlayer->Destroy();
            m_pPlayer = nullptr;
        }
        if (m_pConvertModule) {
            m_pConvertModule->Release();
            m_pConvertModule = nullptr;
        }
        if (m_pEditModule) {
            m_pEditModule->Destroy();
            m_pEditModule = nullptr;
        }
        // Detached only after the releases, so that lines logged during them still arrive.
        DirectShow::SetLog(nullptr);
        // A second call then neither saves nor releases again.
        m_bInitialized = 0;
    }
    return CWinApp::ExitInstance();
}
