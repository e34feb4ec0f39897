// kstOptions: the program-wide preferences outside the output profiles (the
// working folders, deletion and overwrite switches, burner, UI mode, stay on
// top, the splitter and multiplexing choices). One process-wide object,
// stored as the section "Options" of the settings file; the rest of the
// program reaches it through iOptions.
#pragma once

#include "AfxWin.h"
#include "iArchive.h"
#include "nFilePath.h"

#include <vexaburn.h>

class iOptions {
public:
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) = 0;
    virtual void ShowDialog() = 0;
    virtual void SetDefaults() = 0;
    virtual void Serialize(iArchive* archive) = 0;

    nFilePath m_ItemDir;
    nFilePath m_TempDir;
    nFilePath m_CameraDir;
    nFilePath m_MovieDir;
    nFilePath m_ImageDir;
    bool m_bDeleteTempFiles = true;
    bool m_bDeleteTempImages = false;
    bool m_bOverwriteFiles = false;
    int m_nUseInternalASPI = 1;
    int m_nBurnEngine = 0;
    int m_nVerifyAfterBurn = 0;
    int m_nFormatBeforeBurn = 0;
    int m_nShutDown = 0;
    int m_nLanguage = 0;
    int m_nEnableVCDMenu = 1;
    int m_nAlwaysOnTop = 0;
    int m_nDshowMux = 0;
    int m_nTimestampCreation = 0;
    int m_nMPEGSplitter = 2;

protected:
    ~iOptions() = default;
};

class kstOptions : public CCmdTarget, public iArchiveItem, public iOptions {
public:
    kstOptions();
    ~kstOptions() override;

    // The options dialog's commands and update requests: a command changes
    // its option at once, an update shows the option in its control. Every
    // message counts as handled.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    // Runs the options dialog (template 5568) on the live options; Cancel
    // copies back what they were when it opened.
    void ShowDialog() override;
    // Every option of the other object (not the open dialog).
    void CopyFrom(const kstOptions& other);
    void SetDefaults() override;
    void Serialize(iArchive* archive) override;
    // Creates the movies, images and temporary folders; false (and a
    // message) at the first that cannot be made.
    bool CheckFolders();

    int m_nUIMode = 0;
    CString m_strBurner;
    int m_nBurnerIndex = 0;
    CString m_strDiskVolumeID;
    // The burn library's devices as it last listed them; its own, not saved.
    BurnDeviceList* m_pDeviceList = nullptr;
    CString m_strNeroBurner;
    int m_nAutofitDefaultMode = 0;
    CDialog* m_pOpenDialog = nullptr;

protected:
    // Tells the user a folder could not be made; tests replace it.
    virtual void ShowFolderError(const char* text);
    // An information box (a choice that applies at the next start).
    virtual void ShowNotice(const char* text);
    // The simple beep for a character the volume id drops; tests count it.
    virtual void Beep();
    // The folder picker of the browse buttons; false when cancelled.
    virtual bool BrowseFolder(nFilePath& folder);

private:
    void OnCommand(UINT id, int code);
    void OnUpdate(UINT id, CCmdUI* state);
    // The volume id as it may be typed: the first 8 characters in upper
    // case, only '0'-'9' and 'A'-'Z' kept.
    void TakeVolumeId(CWnd* edit);
    // The movies, images and temporary folders under the output folder,
    // each keeping its own folder name.
    void MoveFoldersUnderOutput();
    CWnd* DialogItem(UINT id) const;
    // The folder a folder edit or browse button is about (the camera
    // folder for any other id).
    nFilePath* FolderOf(UINT id);
};

extern kstOptions g_Options;
// The options as the rest of the program reaches them.
extern iOptions* g_pOptions;
