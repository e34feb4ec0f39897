// kstApp: the program's application object. It is the application log, the
// owner of the convert module, the timeline, the media player, the playlist
// and the settings store, the receiver of the media graph toolkit's log
// lines, of the player's events and of file drops, and the last station of
// command routing. InitInstance is the start-up (one instance, trace,
// language, branding, log size, version lines, modules, settings file,
// skins, dialog hook, command line, then the main window's modal loop,
// which is the program's main loop); ExitInstance saves the settings and
// releases the modules.
#pragma once

#include "AfxWin.h"
#include "iConvertModule.h"
#include "iDirectShowLog.h"
#include "kstCommandLineInfo.h"
#include "kstMedia.h"
#include "nAppSettings.h"
#include "nFilePath.h"
#include "nFilterGraph.h"
#include "nLogger.h"
#include "nMediaPlayer.h"
#include "nNotifyMap.h"
#include "nSingleInstance.h"

class iEditModule;
class iSkinManager;
class DvCaptureController;

typedef nNotifyMap<nFilePath, const char*, kstMedia, kstMedia&> kstPlaylist;

// UI modes.
enum { UIMODE_CONVERTER = 0, UIMODE_PLAYER = 1, UIMODE_CUTTER = 2, UIMODE_DV = 4 };

class kstApp : public CWinApp,
               public nLogger,
               public DirectShow::iFilterGraphNotify,
               public DirectShow::iDirectShowLog,
               public iMediaPlayer::Notify,
               public nFilePath::DropNotify {
public:
    kstApp();
    ~kstApp() override;

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    BOOL InitInstance() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    int ExitInstance() override;

    // DirectShow::iDirectShowLog
    void Log(const char* text, int level, HRESULT code) override;
    using nLogger::Log;
    // iMediaPlayer::Notify
    void OnPlayerEvent(int event) override;
    // nFilePath::DropNotify
    void OnDropFiles(HWND window, nArray<nFilePath>& files) override;

    BOOL OnViewCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo);
    BOOL OnPlaylistCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo);

    void SetUIMode(int mode, bool sendCommand);
    int GetUIMode() const { return m_nUIMode; }
    static int PlayerState(int value);
    nAppSettings* GetSettings() { return &m_Settings; }
    // Loads (true) or saves the settings file; true when it was read or
    // written completely.
    bool LoadSaveSettings(bool load);
    // Plays a file in the shared player and remembers it as the current one.
    virtual bool PlayFile(const char* path);
    // Start-up and shut-down hold this the whole time; both are called by
    // InitInstance and ExitInstance.
    bool StartUp();
    // Saves the settings as at exit (also when Windows ends the session).
    void SaveAtExit();
    // The command line's execution (after ParseCommandLine).
    void ExecuteCommandLine();

    // Where the settings live (folder, file, crash marker).
    static CString SettingsFolder();
    static CString SettingsFile();
    static CString CrashMarker();

    kstCommandLineInfo m_CmdInfo;
    nSingleInstance m_Instance;
    int m_bInitialized;
    iSkinManager* m_pSkins;
    int m_nPriority;
    iConvertModule* m_pConvertModule;
    iEditModule* m_pEditModule;
    nAppSettings m_Settings;
    int m_nUIMode;
    iMediaPlayer* m_pPlayer;
    nFilePath m_CurrentFile;
    kstPlaylist m_Playlist;
    DvCaptureController* m_pDvCapture;

protected:
    // Outside effects, replaceable by tests: opening a document or link,
    // message boxes, the open-files dialog and the priority choice.
    virtual HINSTANCE ShellOpen(HWND owner, const char* file);
    virtual int ShowMessage(UINT stringId, UINT type);
    virtual bool BrowseMediaFiles(UINT filterTextId, nArray<CString, const CString&>& paths, const char* folderKey);
    // The chosen priority index, or -1 when the choice was cancelled.
    virtual int ChoosePriority(int current);
    // Runs the player's context menu; the chosen command goes through the
    // normal routing.
    virtual void ShowPlayerMenu();

private:
    bool IsCommand(int code) const { return code >= 0 && code <= 0x8000; }
    BOOL RunAppCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo, bool& taken);
    void OpenLink(const char* suffix);
    void OpenHelp();
    void SetPriority();
    void PlaylistFile(bool load);
    void AddToPlaylist(const char* path);
    void PlayNeighbour(int step);
    void UpdateMainWindowControls();
    void RefreshConverterPage();
};

// The application (null before it is constructed and after it is gone).
extern kstApp* g_pApp;
// Language chosen at start-up: 7 German, 9 English, or the thread locale's.
extern int g_nLanguage;
extern HICON g_hAppIcon;
extern HHOOK g_hDialogHook;
extern int g_bUseWMSource;
extern int g_nAudioVideoOffset;
// The folder of the executable.
extern char g_szProgramFolder[250];

// Notes the size of the debug trace's file before this run writes to it;
// the program calls it ahead of constructing its application object, whose
// log writes the first line. Start-up limits the file by that size, so a
// file of exactly the limit stays. Answers the size (-1: none).
LONGLONG NoteLogSizeAtStart();

// The open-files dialog of the convert module, the archive module and the
// playlist: the chosen paths are appended to the list; the first one's
// folder is remembered under the folder key.
bool BrowseForMediaFiles(UINT filterTextId, nArray<CString, const CString&>& paths, const char* folderKey);
// The same with the filter text itself ("Name|*.ext|...||").
bool BrowseForMediaFiles(const CString& filter, nArray<CString, const CString&>& paths, const char* folderKey);

// The hook that gives every dialog the program icon, its caption from the
// string table and skinned buttons and labels.
LRESULT CALLBACK DialogInitHook(int code, WPARAM wParam, LPARAM lParam);
