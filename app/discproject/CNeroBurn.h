// CNeroBurn: the modal dialog "Burner" that burns an existing image file (an
// ISO image, a cue sheet or a Nero image) through one of two engines: the
// burn library vexaBurn.dll (engine 0) or NeroAPI (engine 1), reached
// through its glue. The options dialog uses an instance without a window
// only to list the Nero drives.
//
//   CNeroBurn burn(mainWindow);
//   burn.SetInitialFolder(itemDir);       // where the file chooser opens
//   burn.DoModal();
//
//   CNeroBurn lister(nullptr);            // the options dialog
//   lister.InitNeroApi(&driveBox);        // 0, or why NeroAPI is not there
//   lister.DoneNeroApi();
//
// One burn dialog exists at a time: the burn library's log callback takes
// no user data and reaches the dialog through a process-wide pointer.
#pragma once

#include <neroapi.h>

#include "AfxWin.h"
#include "NeroGlue.h"
#include "nEvent.h"

struct BurnDeviceList;

class CNeroBurn : public CDialog {
public:
    explicit CNeroBurn(CWnd* parent);
    ~CNeroBurn() override;

    void SetInitialFolder(const char* folder);
    // Fills the box (when given) with NeroAPI's drives, image recorders
    // left out; each entry's item data is the drive's entry in NeroAPI's
    // list. 0 on success (also without drives), 1 when NeroAPI cannot be
    // connected, else NeroInit's failing result.
    int InitNeroApi(CComboBox* drives);
    // Releases NeroAPI; nothing when it is not connected.
    void DoneNeroApi();
    // A line at the end of the log box, scrolled into view.
    void AppendLog(const char* line);

    // NeroAPI's callbacks; the user data is the dialog.
    static int NERO_CALL IdleCallback(void* user);
    static int NERO_CALL ProgressCallback(void* user, uint32_t percent);
    static int NERO_CALL AbortedCallback(void* user);
    static void NERO_CALL AddLogLineCallback(void* user, int textType, const char* text);
    static void NERO_CALL SetPhaseCallback(void* user, const char* text);
    static void NERO_CALL SetMajorPhaseCallback(void* user, int phase, void* reserved);
    static int NERO_CALL SubTaskProgressCallback(void* user, int task, uint32_t percent);
    static int NERO_CALL UserDialogCallback(void* user, int request, void* data);
    // The burn library's log callback.
    static int __cdecl DllLogCallback();

    // The answer to a user-dialog request of NeroAPI.
    int AnswerUserDialog(int request, void* data);
    // How long the last close waited for the abort event (ms).
    DWORD GetLastCloseWait() const { return m_LastCloseWait; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    void OnBurn();
    void OnBrowse();
    void OnAbort();
    void OnEngineChange();
    void OnClose();

    // An open-file chooser for an existing file; true with the chosen path.
    // Tests answer it themselves.
    virtual bool ChooseFile(const char* filter, const char* defaultName, CString& path);

    DECLARE_MESSAGE_MAP()

private:
    void SetUpBurnLibrary();
    void BurnWithLibrary();
    void BurnWithNero();

    CComboBox m_Engine;
    CComboBox m_Burner;
    CEdit m_File;
    CEdit m_Log;
    CButton m_BurnButton;
    CButton m_InternalAspi;
    CProgressCtrl m_Progress;

    HICON m_hIcon = nullptr;
    bool m_bAbort = false;
    char m_NeroLanguageFile[128];
    char m_NeroSoftware[128];
    char m_NeroVendor[128];
    char m_NeroFiles[128];
    NeroProgress m_NeroProgress;
    NeroSettings m_NeroSettings;
    // NeroAPI's connection and its drive list are the process's: a dialog
    // closed with NeroAPI connected leaves it to the next DoneNeroApi.
    NeroGlue& m_Nero;
    NeroDriveList*& m_pDrives;
    NeroDeviceHandle m_hDevice = nullptr;
    CString m_ImagePath;
    CString m_ImageName;
    CString m_InitialFolder;
    HMODULE m_hBurnLibrary = nullptr;
    BurnDeviceList* m_pDevices = nullptr;
    int m_nEngine = 0;
    int m_nLastEngine = -1;
    DWORD m_LastCloseWait = 0;
};

// The abort event of Nero burns: reset by every Burn click, set when an
// aborted burn answers NeroAPI's aborted poll.
nEvent& NeroAbortEvent();
