// The application object and its start-up.
//
// A program defines one static object of a CWinApp subclass; its constructor
// makes it the application (AfxGetApp, AfxGetThread).  AfxWinMain (called by
// the layer's WinMain, or by a test's own main) sets the instance handles,
// the command line and the application name, then runs InitInstance; TRUE
// enters Run (a message loop up to WM_QUIT, then ExitInstance), FALSE calls
// ExitInstance at once.  Its result is ExitInstance's.  Without an
// application object everything here still works for dialogs
// (AfxGetApp() is null; AfxMessageBox uses the module name as caption).
//
// CWinThread: m_pMainWnd (GetMainWnd), InitInstance, ExitInstance, Run,
// PreTranslateMessage (default: the permanent objects from the message's
// window up to its top-level window, then the main window for messages of
// other top-level windows), OnIdle.
// CWinApp: m_hInstance, m_lpCmdLine, m_nCmdShow, m_pszAppName (the string
// AFX_IDS_APP_TITLE of the resources, else the exe's name without its
// extension), m_pszExeName, m_pszRegistryKey, m_pszProfileName;
// ParseCommandLine(CCommandLineInfo&) over the C run-time's __argv;
// SetRegistryKey(text or string id) and Get/WriteProfileInt/String (under
// HKCU\Software\<key>\<app>\<section> once a key is set, else the INI file
// <app>.INI); LoadIcon/LoadStandardIcon/LoadCursor/LoadStandardCursor;
// DoMessageBox (the box of AfxMessageBox: override it to capture boxes);
// the command ID_APP_EXIT (57665) sends WM_CLOSE to the main window.
//
// CCommandLineInfo::ParseParam(pszParam, bFlag, bLast): called once per
// argument after the program name; a flag is an argument that began with
// "/" or "-", passed without that character.  The base class takes the first
// non-flag argument as m_strFileName (m_nShellCommand FileOpen) and knows the
// flags "p", "pt" (print, print to), "dde", "Embedding", "Automation",
// "Unregister"/"Unregserver" and "Register"/"Regserver".
// AfxParseCommandLine(info, nArgs, ppszArgs) does the same over a given list
// (without the program name).
//
// AfxMessageBox(text or string id, type): the application's DoMessageBox;
// the owner is the active window or the main window.  AfxOleInit(): OLE for
// the thread (undone after ExitInstance).  AfxGetMainWnd, AfxGetAppName.
// AfxPreTranslateMessage(MSG*): the thread's PreTranslateMessage (the walk
// of CWnd::WalkPreTranslateTree without an application).
#pragma once

#include "AfxWnd.h"

#define ID_APP_EXIT 0xE141
#define AFX_IDS_APP_TITLE 0xE000

class CCommandLineInfo : public CObject {
public:
    CCommandLineInfo();
    ~CCommandLineInfo() override;

    virtual void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast);

    enum ShellCommand {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        FileNothing = -1
    };

    BOOL m_bShowSplash;
    BOOL m_bRunEmbedded;
    BOOL m_bRunAutomated;
    ShellCommand m_nShellCommand;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;

protected:
    void ParseParamFlag(LPCSTR pszParam);
    void ParseParamNotFlag(LPCSTR pszParam);
    void ParseLast(BOOL bLast);
};

void AfxParseCommandLine(CCommandLineInfo& rCmdInfo, int nArgs, const char* const* ppszArgs);

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)

public:
    CWinThread();
    ~CWinThread() override;

    CWnd* m_pMainWnd;
    HANDLE m_hThread;
    DWORD m_nThreadID;

    virtual CWnd* GetMainWnd() { return m_pMainWnd; }
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL OnIdle(LONG lCount);

protected:
    int m_nExitCode;  // wParam of the WM_QUIT that ended Run
};

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)

public:
    explicit CWinApp(LPCSTR lpszAppName = NULL);
    ~CWinApp() override;

    HINSTANCE m_hInstance;
    LPSTR m_lpCmdLine;
    int m_nCmdShow;
    LPCSTR m_pszAppName;
    LPCSTR m_pszExeName;
    LPCSTR m_pszRegistryKey;
    LPCSTR m_pszProfileName;

    virtual BOOL InitApplication();
    int ExitInstance() override;

    void ParseCommandLine(CCommandLineInfo& rCmdInfo);

    void SetRegistryKey(LPCSTR lpszRegistryKey);
    void SetRegistryKey(UINT nIDRegistryKey);
    // HKCU\Software\<key>\<profile> (and \<section>), created when missing;
    // null without a registry key.  The caller closes it.
    HKEY GetAppRegistryKey();
    HKEY GetSectionKey(LPCSTR lpszSection);
    UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
    CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = NULL);
    BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
    BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);

    HICON LoadIcon(LPCSTR lpszResourceName) const;
    HICON LoadIcon(UINT nIDResource) const { return LoadIcon(MAKEINTRESOURCEA(nIDResource)); }
    HICON LoadStandardIcon(LPCSTR lpszIconName) const { return ::LoadIconA(NULL, lpszIconName); }
    HCURSOR LoadCursor(LPCSTR lpszResourceName) const;
    HCURSOR LoadCursor(UINT nIDResource) const { return LoadCursor(MAKEINTRESOURCEA(nIDResource)); }
    HCURSOR LoadStandardCursor(LPCSTR lpszCursorName) const { return ::LoadCursorA(NULL, lpszCursorName); }

    virtual int DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    // Called by AfxWinMain before InitInstance.
    void SetStartup(HINSTANCE hInstance, LPSTR lpCmdLine, int nCmdShow);

protected:
    afx_msg void OnAppExit();

    DECLARE_MESSAGE_MAP()

private:
    CString m_strAppName;
    CString m_strExeName;
    CString m_strRegistryKey;
    CString m_strProfileName;
};

CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
CWnd* AfxGetMainWnd();
LPCSTR AfxGetAppName();
BOOL AfxPreTranslateMessage(MSG* pMsg);
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
BOOL AfxOleInit();
