/*
 * Starts an application, runs its message loop and gives it command-line, profile and message-box
 * services. The first CWinApp constructed registers itself in g_pApp, through which the global
 * functions find it. AfxWinMain then drives that object: SetStartup, InitApplication,
 * InitInstance, and Run when both succeed. Run alternates idle work with messages, offering each
 * message to PreTranslateMessage before dispatch. Profile calls go to an INI file until
 * SetRegistryKey is called, and to the registry afterwards, so the key must be set before the
 * first profile access.
 */
#include "AfxWinApp.h"

#include <stdlib.h>

#include <ole2.h>

#include "AfxString.h"

namespace {
// Constant-initialised to null, so it is ready before any static application object is
// constructed, whatever the order of the translation units.
CWinApp* g_pApp = nullptr;
// Set while one OleInitialize is outstanding; AfxWinMain balances it at the end.
bool g_bOleInitialized = false;

// The file name of the module that links the layer, without folder and
// extension.
CString ModuleBaseName()
{
    // Zeroed, so a failed call below leaves an empty name instead of garbage.
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(AfxGetInstanceHandle(), path, MAX_PATH);
    CString name = path;
    int nSlash = name.ReverseFind('\\');
    if (nSlash >= 0)
        name = name.Mid(nSlash + 1);
    // Just the last extension goes: "C:\bin\tool.v2.exe" becomes "tool.v2". A dot in first
    // position is kept, since cutting there would leave nothing.
    int nDot = name.ReverseFind('.');
    if (nDot > 0)
        name = name.Left(nDot);
    return name;
}
}  // namespace

// ---- command line -------------------------------------------------------------------------

CCommandLineInfo::CCommandLineInfo()
    : m_bShowSplash(TRUE), m_bRunEmbedded(FALSE), m_bRunAutomated(FALSE), m_nShellCommand(FileNew)
{}

CCommandLineInfo::~CCommandLineInfo() = default;

// ParseLast must come after the argument is stored, because its decision depends on whether a file
// name was found, possibly in this very argument.
void CCommandLineInfo::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast)
{
    if (bFlag)
        ParseParamFlag(pszParam);
    else
        ParseParamNotFlag(pszParam);
    ParseLast(bLast);
}

// Whole words are compared without regard to case. An unknown flag is ignored, and of several
// command flags the last one wins.
void CCommandLineInfo::ParseParamFlag(LPCSTR pszParam)
{
    if (lstrcmpiA(pszParam, "pt") == 0) {
        m_nShellCommand = FilePrintTo;
    } else if (lstrcmpiA(pszParam, "p") == 0) {
        m_nShellCommand = FilePrint;
    } else if (lstrcmpiA(pszParam, "dde") == 0) {
        m_nShellCommand = FileDDE;
    } else if (lstrcmpiA(pszParam, "Register") == 0 || lstrcmpiA(pszParam, "Regserver") == 0) {
        m_nShellCommand = AppRegister;
    } else if (lstrcmpiA(pszParam, "Unregister") == 0 || lstrcmpiA(pszParam, "Unregserver") == 0) {
        m_nShellCommand = AppUnregister;
    } else if (lstrcmpiA(pszParam, "Embedding") == 0) {
        // The shell command stays as it is, so a file name given beside this flag is still turned
        // into FileOpen.
        m_bRunEmbedded = TRUE;
        m_bShowSplash = FALSE;
    } else if (lstrcmpiA(pszParam, "Automation") == 0) {
        m_bRunAutomated = TRUE;
        m_bShowSplash = FALSE;
    }
}

// Arguments fill the slots in order, as in "/pt file printer driver port". The printer slots open
// only once "pt" has been seen, so the flag must precede them; other surplus arguments are
// dropped. An empty argument leaves its slot free for the next one.
void CCommandLineInfo::ParseParamNotFlag(LPCSTR pszParam)
{
    if (m_strFileName.IsEmpty())
        m_strFileName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty())
        m_strPrinterName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty())
        m_strDriverName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty())
        m_strPortName = pszParam;
}

void CCommandLineInfo::ParseLast(BOOL bLast)
{
    if (!bLast)
        return;
    // Only the untouched default becomes FileOpen: "/p a.txt" stays FilePrint, and a command
    // preset to FileNothing is kept as well.
    if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
        m_nShellCommand = FileOpen;
    // Recomputed from the two run flags, overwriting a value the caller preset. With an empty
    // argument list this is not reached and the constructor's TRUE stands.
    m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}

void AfxParseCommandLine(CCommandLineInfo& rCmdInfo, int nArgs, const char* const* ppszArgs)
{
    for (int i = 0; i < nArgs; i++) {
        LPCSTR pszParam = ppszArgs[i] != NULL ? ppszArgs[i] : "";
        // One leading character is stripped, so "--p" arrives as the flag "-p" and matches
        // nothing.
        BOOL bFlag = pszParam[0] == '-' || pszParam[0] == '/';
        if (bFlag)
            pszParam++;
        rCmdInfo.ParseParam(pszParam, bFlag, i == nArgs - 1);
    }
}

// ---- CWinThread -----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread::CWinThread() : m_pMainWnd(nullptr), m_hThread(NULL), m_nThreadID(0), m_nExitCode(0) {}

CWinThread::~CWinThread() = default;

// The base refuses to start: a program must override this and return TRUE to get a message loop.
BOOL CWinThread::InitInstance()
{
    return FALSE;
}

// Returns what Run stored, or the constructor's 0 when the loop was not entered.
int CWinThread::ExitInstance()
{
    return m_nExitCode;
}

// The count restarts after each message, so the maps are trimmed once per quiet period. FALSE
// tells Run that no idle work is left; an override should pass count 0 on to this version to keep
// the trimming.
BOOL CWinThread::OnIdle(LONG lCount)
{
    if (lCount == 0)
        AfxTrimTempMaps();
    return FALSE;
}

int CWinThread::Run()
{
    MSG msg;
    LONG lIdleCount = 0;
    for (;;) {
        // Peeking without removal only tests for a message. While the queue is empty OnIdle gets
        // 0, 1, 2 and so on, until it returns FALSE and GetMessage below waits.
        while (!::PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(lIdleCount++))
                break;
        }
        BOOL bGot = ::GetMessageA(&msg, NULL, 0, 0);
        if (bGot == 0) {
            m_nExitCode = (int)msg.wParam;
            break;
        }
        // GetMessage reports an error as -1, which a plain test for non-zero would take for a
        // message.
        if (bGot == -1) {
            DbgLog((LOG_ERROR, 0, "Message loop: GetMessage failed, error %lu", ::GetLastError()));
            m_nExitCode = -1;
            break;
        }
        // TRUE means the message was consumed, for example as an accelerator; it must then be
        // neither translated nor dispatched.
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        lIdleCount = 0;
    }
    return ExitInstance();
}

// TRUE stops further processing of the message.
BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->hwnd == NULL)
        return FALSE;  // a thread message
    if (CWnd::WalkPreTranslateTree(pMsg))
        return TRUE;
    // Messages of other top-level windows (modeless dialogs) get the main
    // window's accelerators too.
    CWnd* pMainWnd = GetMainWnd();
    // The walk above has already asked the main window about messages from its own tree, so it is
    // asked here only for those of another root.
    if (pMainWnd != nullptr && pMainWnd->m_hWnd != NULL && ::IsWindow(pMainWnd->m_hWnd) &&
        ::GetAncestor(pMsg->hwnd, GA_ROOT) != pMainWnd->m_hWnd)
        return pMainWnd->PreTranslateMessage(pMsg);
    return FALSE;
}

// ---- CWinApp --------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR lpszAppName)
    : m_hInstance(NULL), m_lpCmdLine(NULL), m_nCmdShow(SW_SHOWDEFAULT), m_pszAppName(NULL), m_pszExeName(NULL),
      m_pszRegistryKey(NULL), m_pszProfileName(NULL)
{
    // The public pointer refers to the buffer of m_strAppName, so it has to be taken again after
    // each change of that string.
    if (lpszAppName != NULL) {
        m_strAppName = lpszAppName;
        m_pszAppName = m_strAppName;
    }
    if (g_pApp == nullptr)
        g_pApp = this;
    else
        DbgLog((LOG_ERROR, 0, "A second application object is ignored"));
}

// An ignored second object must not unregister the first, hence the comparison.
CWinApp::~CWinApp()
{
    if (g_pApp == this)
        g_pApp = nullptr;
}

// The executable's name is computed first because the application name and the profile name both
// fall back on it. Names already set, by the constructor or by SetRegistryKey, are left alone.
void CWinApp::SetStartup(HINSTANCE hInstance, LPSTR lpCmdLine, int nCmdShow)
{
    m_hInstance = hInstance;
    m_lpCmdLine = lpCmdLine;
    m_nCmdShow = nCmdShow;
    // This is a pseudo-handle: it means "the calling thread" wherever it is used, and needs no
    // closing.
    m_hThread = ::GetCurrentThread();
    m_nThreadID = ::GetCurrentThreadId();
    m_strExeName = ModuleBaseName();
    m_pszExeName = m_strExeName;
    if (m_pszAppName == NULL) {
        if (!m_strAppName.LoadString(AFX_IDS_APP_TITLE) || m_strAppName.IsEmpty())
            m_strAppName = m_strExeName;
        m_pszAppName = m_strAppName;
    }
    if (m_pszProfileName == NULL) {
        // For tool.exe this gives "tool.INI". A name without a path makes the profile functions
        // look in the Windows directory.
        m_strProfileName = m_strExeName + ".INI";
        m_pszProfileName = m_strProfileName;
    }
}

// FALSE from an override makes AfxWinMain skip InitInstance and go straight to ExitInstance.
BOOL CWinApp::InitApplication()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return CWinThread::ExitInstance();
}

// Closing goes through WM_CLOSE, so the main window can still prompt or refuse. Without a window
// the loop is ended directly with exit code 0.
void CWinApp::OnAppExit()
{
    if (m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != NULL)
        m_pMainWnd->SendMessage(WM_CLOSE);
    else
        ::PostQuitMessage(0);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    if (__argc > 1 && __argv != NULL)
        AfxParseCommandLine(rCmdInfo, __argc - 1, __argv + 1);
}

// The profile functions test just the pointer for null, so setting it here switches them to the
// registry. Both pointers are taken after their strings are assigned, since assignment may move
// the buffer.
void CWinApp::SetRegistryKey(LPCSTR lpszRegistryKey)
{
    m_strRegistryKey = lpszRegistryKey != NULL ? lpszRegistryKey : "";
    m_pszRegistryKey = m_strRegistryKey;
    // The profile is named after the application under the key.
    m_strProfileName = AfxGetAppName();
    m_pszProfileName = m_strProfileName;
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey)
{
    CString key;
    if (!key.LoadString(nIDRegistryKey))
        DbgLog((LOG_ERROR, 1, "SetRegistryKey: no string %u", nIDRegistryKey));
    SetRegistryKey(key);
}

HKEY CWinApp::GetAppRegistryKey()
{
    if (m_pszRegistryKey == NULL || m_pszProfileName == NULL)
        return NULL;
    CString path;
    // Key "K" and profile "App" give Software\K\App. RegCreateKeyEx opens the key if it exists and
    // creates it otherwise, so even a read creates missing keys.
    path.Format("Software\\%s\\%s", m_pszRegistryKey, m_pszProfileName);
    HKEY hKey = NULL;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, NULL, &hKey,
                          NULL) != ERROR_SUCCESS)
        return NULL;
    return hKey;
}

// The application key serves only as the parent and is closed on both outcomes; the section handle
// stays valid without it and belongs to the caller.
HKEY CWinApp::GetSectionKey(LPCSTR lpszSection)
{
    HKEY hAppKey = GetAppRegistryKey();
    if (hAppKey == NULL)
        return NULL;
    HKEY hKey = NULL;
    LONG lResult = ::RegCreateKeyExA(hAppKey, lpszSection, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, NULL,
                                     &hKey, NULL);
    ::RegCloseKey(hAppKey);
    return lResult == ERROR_SUCCESS ? hKey : NULL;
}

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault)
{
    if (m_pszRegistryKey == NULL)
        return ::GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, m_pszProfileName);
    HKEY hKey = GetSectionKey(lpszSection);
    if (hKey == NULL)
        return (UINT)nDefault;
    DWORD dwValue = 0, dwType = 0, dwSize = sizeof dwValue;
    LONG lResult = ::RegQueryValueExA(hKey, lpszEntry, NULL, &dwType, reinterpret_cast<BYTE*>(&dwValue), &dwSize);
    ::RegCloseKey(hKey);
    // A missing entry, another type or data larger than four bytes gives the default. Negative
    // numbers survive as bits: -5 is stored as 0xFFFFFFFB and reads as -5 again when cast to int.
    return lResult == ERROR_SUCCESS && dwType == REG_DWORD ? (UINT)dwValue : (UINT)nDefault;
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault)
{
    if (lpszDefault == NULL)
        lpszDefault = "";
    if (m_pszRegistryKey == NULL) {
        // INI text beyond 4095 characters is cut off; the registry branch sizes its buffer to the
        // value.
        char buffer[4096];
        ::GetPrivateProfileStringA(lpszSection, lpszEntry, lpszDefault, buffer, sizeof buffer, m_pszProfileName);
        return buffer;
    }
    HKEY hKey = GetSectionKey(lpszSection);
    if (hKey == NULL)
        return lpszDefault;
    CString value = lpszDefault;
    DWORD dwType = 0, dwSize = 0;
    // The first query fetches only type and size. If the value grows before the second query, that
    // one fails and the default is returned.
    if (::RegQueryValueExA(hKey, lpszEntry, NULL, &dwType, NULL, &dwSize) == ERROR_SUCCESS && dwType == REG_SZ) {
        CString text;
        // The stored size may lack the terminator; one spare byte holds it.
        LPSTR buffer = text.GetBufferSetLength((int)dwSize + 1);
        // "abc" stored without a terminator has size 3, so the zero lands in buffer[3]; stored
        // with one it has size 4 and the extra zero is harmless. ReleaseBuffer then cuts the text
        // at the first zero.
        buffer[dwSize] = '\0';
        if (::RegQueryValueExA(hKey, lpszEntry, NULL, &dwType, reinterpret_cast<BYTE*>(buffer), &dwSize) ==
            ERROR_SUCCESS) {
            text.ReleaseBuffer();
            value = text;
        }
    }
    ::RegCloseKey(hKey);
    return value;
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue)
{
    if (m_pszRegistryKey == NULL) {
        // The longest number, "-2147483648", needs 11 characters and the terminator.
        char text[16];
        wsprintfA(text, "%d", nValue);
        return ::WritePrivateProfileStringA(lpszSection, lpszEntry, text, m_pszProfileName);
    }
    HKEY hKey = GetSectionKey(lpszSection);
    if (hKey == NULL)
        return FALSE;
    DWORD dwValue = (DWORD)nValue;
    LONG lResult =
        ::RegSetValueExA(hKey, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof dwValue);
    ::RegCloseKey(hKey);
    return lResult == ERROR_SUCCESS;
}

// A null value deletes the entry and a null entry deletes the whole section, the same convention
// WritePrivateProfileString follows.
BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue)
{
    if (m_pszRegistryKey == NULL)
        return ::WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
    HKEY hKey = GetSectionKey(lpszSection);
    if (hKey == NULL)
        return FALSE;
    LONG lResult;
    if (lpszEntry == NULL) {
        lResult = ERROR_SUCCESS;  // a null entry with a null value empties the section below
    } else if (lpszValue == NULL) {
        // Deleting an entry that does not exist is an error for the registry, so the result is
        // then FALSE.
        lResult = ::RegDeleteValueA(hKey, lpszEntry);
    } else {
        lResult = ::RegSetValueExA(hKey, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                                   (DWORD)lstrlenA(lpszValue) + 1);
    }
    ::RegCloseKey(hKey);
    if (lpszEntry == NULL) {
        // The section is deleted through its parent after its own handle is closed. GetSectionKey
        // created it if it was missing, so there is a key to delete; RegDeleteKey refuses one that
        // has subkeys.
        HKEY hAppKey = GetAppRegistryKey();
        if (hAppKey == NULL)
            return FALSE;
        lResult = ::RegDeleteKeyA(hAppKey, lpszSection);
        ::RegCloseKey(hAppKey);
    }
    return lResult == ERROR_SUCCESS;
}

HICON CWinApp::LoadIcon(LPCSTR lpszResourceName) const
{
    return ::LoadIconA(AfxGetResourceHandle(), lpszResourceName);
}

HCURSOR CWinApp::LoadCursor(LPCSTR lpszResourceName) const
{
    return ::LoadCursorA(AfxGetResourceHandle(), lpszResourceName);
}

namespace {
// The window a message box belongs to: the thread's active window, else
// the main window.
HWND MessageBoxOwner()
{
    // GetActiveWindow sees only windows of the calling thread, so a box shown from another thread
    // falls back to the main window.
    HWND hWnd = ::GetActiveWindow();
    if (hWnd == NULL) {
        CWnd* pMainWnd = AfxGetMainWnd();
        if (pMainWnd != nullptr && pMainWnd->m_hWnd != NULL && ::IsWindow(pMainWnd->m_hWnd))
            hWnd = pMainWnd->m_hWnd;
    }
    return hWnd;
}

int ShowMessageBox(LPCSTR lpszPrompt, UINT nType)
{
    HWND hWndOwner = MessageBoxOwner();
    // Without an owner the box is modal to all of the thread's windows.
    if (hWndOwner == NULL)
        nType |= MB_TASKMODAL;
    return ::MessageBoxA(hWndOwner, lpszPrompt, AfxGetAppName(), nType);
}
}  // namespace

int CWinApp::DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT)
{
    return ShowMessageBox(lpszPrompt, nType);
}

// ---- global functions ---------------------------------------------------------------------------

CWinApp* AfxGetApp()
{
    return g_pApp;
}

// The application object is the only thread object tracked here, so each calling thread gets the
// same answer.
CWinThread* AfxGetThread()
{
    return g_pApp;
}

// Goes through the virtual GetMainWnd, so an override there also changes message-box owners and
// pre-translation.
CWnd* AfxGetMainWnd()
{
    return g_pApp != nullptr ? g_pApp->GetMainWnd() : nullptr;
}

LPCSTR AfxGetAppName()
{
    if (g_pApp != nullptr && g_pApp->m_pszAppName != NULL)
        return g_pApp->m_pszAppName;
    // Allocated once and not freed, so the returned pointer stays valid even while static objects
    // are destroyed.
    static CString* s_name = new CString(ModuleBaseName());
    return *s_name;
}

BOOL AfxPreTranslateMessage(MSG* pMsg)
{
    CWinThread* pThread = AfxGetThread();
    if (pThread != nullptr)
        return pThread->PreTranslateMessage(pMsg);
    return CWnd::WalkPreTranslateTree(pMsg);
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp)
{
    if (lpszText == NULL)
        lpszText = "";
    if (g_pApp != nullptr)
        return g_pApp->DoMessageBox(lpszText, nType, nIDHelp);
    return ShowMessageBox(lpszText, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString text;
    if (!text.LoadString(nIDPrompt)) {
        DbgLog((LOG_ERROR, 1, "AfxMessageBox: no string %u", nIDPrompt));
        text.Format("Message %u", nIDPrompt);
    }
    // The default help id of -1 stands for "same as the prompt", so the string id doubles as the
    // help id.
    return AfxMessageBox(text, nType, nIDHelp == (UINT)-1 ? nIDPrompt : nIDHelp);
}

// OleInitialize also succeeds when OLE is already initialised, but each success has to be
// balanced. The surplus one is undone at once, leaving a single OleUninitialize for AfxWinMain.
BOOL AfxOleInit()
{
    HRESULT hr = ::OleInitialize(NULL);
    if (FAILED(hr)) {
        DbgLog((LOG_ERROR, 0, "AfxOleInit: OleInitialize failed, 0x%08lX", (unsigned long)hr));
        return FALSE;
    }
    if (g_bOleInitialized) {
        ::OleUninitialize();  // one initialisation per thread is enough
    } else {
        g_bOleInitialized = true;
    }
    return TRUE;
}

// On each path ExitInstance supplies the result: the default Run calls it itself, while the two
// failure branches call it here. OLE is shut down last, so that ExitInstance can still use it.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow)
{
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr) {
        DbgLog((LOG_ERROR, 0, "AfxWinMain: the program has no application object"));
        return -1;
    }
    AfxSetInstanceHandle(hInstance);
    pApp->SetStartup(hInstance, lpCmdLine, nCmdShow);
    int nResult;
    if (!pApp->InitApplication()) {
        nResult = pApp->ExitInstance();
    } else if (!pApp->InitInstance()) {
        // No message loop: a main window left behind goes now.
        if (pApp->m_pMainWnd != nullptr && pApp->m_pMainWnd->m_hWnd != NULL && ::IsWindow(pApp->m_pMainWnd->m_hWnd))
            pApp->m_pMainWnd->DestroyWindow();
        nResult = pApp->ExitInstance();
    } else {
        nResult = pApp->Run();
    }
    AfxTrimTempMaps();
    if (g_bOleInitialized) {
        g_bOleInitialized = false;
        ::OleUninitialize();
    }
    return nResult;
}

// The program's entry point when it has no main of its own.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
