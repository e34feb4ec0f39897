// The convert module's view of the program: the options, the main window's
// tray tooltip, profile drop-down and commands, the skin engine's hook, the
// open dialog, the hint box, the disc projects' requests, start menu,
// progress window, DVD title selection and track editor, the
// user-interface mode, DV capture, the crop editor and the preview.
#include "ConvertModuleHost.h"

#include "CDVDSource.h"
#include "CMessage.h"
#include "ConvertMessages.h"
#include "ConvertOptions.h"
#include "DvCaptureController.h"
#include "DvdTitleSelection.h"
#include "ShellRunHost.h"
#include "TrackEditOptions.h"
#include "dlgArchiveTrackEdit.h"
#include "dlgCropTrackEdit.h"
#include "dlgPreview.h"
#include "iSkinManager.h"
#include "kstApp.h"
#include "kstArchiveMenu.h"
#include "kstArchiveModule.h"
#include "kstConvertHost.h"
#include "kstConvertTrack.h"
#include "kstMainDlg.h"
#include "kstOptions.h"

namespace {

class ShellConvertHost : public kstConvertHost {
public:
    CString GetMovieDir() override { return g_Options.m_MovieDir.GetPath(); }
    CString GetImageDir() override { return g_Options.m_ImageDir.GetPath(); }
    CString GetTempDir() override
    {
        // The graph builders read the working folders from the engine's copy.
        g_ConvertOptions.TempDir = g_Options.m_TempDir.GetPath();
        g_ConvertOptions.DshowMux = g_Options.m_nDshowMux;
        g_ConvertOptions.TimestampCreation = g_Options.m_nTimestampCreation;
        if (!g_ConvertOptions.TempDir.IsEmpty())
            return g_ConvertOptions.TempDir;
        char folder[MAX_PATH] = {};
        ::GetTempPathA(sizeof(folder), folder);
        return folder;
    }
    CString GetCaptureDir() override { return g_Options.m_CameraDir.GetPath(); }
    bool GetDeleteTempFiles() override { return g_Options.m_bDeleteTempFiles; }
    bool GetOverwriteFiles() override { return g_Options.m_bOverwriteFiles; }
    int GetMPEGSplitter() override { return g_Options.m_nMPEGSplitter; }
    bool GetShutDown() override { return g_Options.m_nShutDown != 0; }
    void ShowOptionsDialog() override { g_Options.ShowDialog(); }
    void ShowTip(UINT stringId, const char* text) override
    {
        CMessage tip(nullptr);
        tip.ShowTip(static_cast<int>(stringId), text);
    }
    bool BrowseMediaFiles(const CString& filter, nArray<CString>& paths) override
    {
        return ::BrowseForMediaFiles(filter, paths, nullptr);
    }
    void SkinCommandHook(CCmdTarget* source, UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override
    {
        // Keeps the skinned panels of the converter page (the progress
        // texts and bars among them) in step with their update requests.
        if (g_pApp && g_pApp->m_pSkins)
            g_pApp->m_pSkins->OnCmdMsg(source, id, code, extra, info);
    }
    void SetTrayTooltip(const char* text) override
    {
        if (kstMainDlg* dialog = static_cast<kstMainDlg*>(GetMainDlg()))
            dialog->SetTrayTooltip(text);
    }
    CTXConvertProfileList* GetProfileList() override
    {
        kstMainDlg* dialog = static_cast<kstMainDlg*>(GetMainDlg());
        return dialog ? &dialog->m_ProfileList : nullptr;
    }
    void SendMainWindowCommand(UINT id) override { ::SendMainWindowCommand(id); }
    bool DoArchive(nArchiveTrackArray* request) override { return ::DoArchive(request); }
    void CloseProgressDialog() override { HideArchiveProgress(); }
    iArchiveMenu* CreateMenu() override { return kstArchiveMenu::Create(); }
    int SelectDvdTitle(int formatCode, CDVDSource& source, CString& path) override
    {
        char folder[MAX_PATH] = {};
        const int result = SelectDvdTitleSource(0, folder, &source, formatCode);
        if (result == 2)
            ConvertWarning("No DVD title set in %s", folder);
        if (result != 0)
            return result;
        path = folder;
        // The convert list takes the chosen title's VOB files from the source.
        source.vobfiles.RemoveAll();
        for (int i = 0; i < g_DvdSelection.vobCount; ++i)
            source.vobfiles.Add(CString(g_DvdSelection.vobFiles[i]));
        return 0;
    }
    bool EditTrack(TrackEditOptions& options) override
    {
        // The editor writes the chapters into the track's DVD source, where
        // the DVD title takes them from (DiscProjectHost::GetConvertTrackDvdSource).
        CString title = options.title;
        const CString file = options.file;
        if (!dlgArchiveTrackEdit::EditTrack(file, options.thumbnail, &title, options.dvdSource, &options))
            return false;
        options.title = title;
        return true;
    }
    void SetUIMode(int mode) override
    {
        if (g_pApp)
            g_pApp->SetUIMode(mode, true);
    }
    int StartDvPreview() override
    {
        return g_pDvCaptureController ? static_cast<int>(g_pDvCaptureController->StartPreview()) : -1;
    }
    void SetDvCaptureFile(const char* path) override
    {
        if (g_pDvCaptureController)
            g_pDvCaptureController->SetOutputFile(path);
    }
    bool EditCrop(int width, int height, const CDVDSource&, iDib* picture, int& cropLeftRight,
                  int& cropTopBottom) override
    {
        dlgCropTrackEdit crop(nullptr);
        crop.m_nSourceWidth = width;
        crop.m_nSourceHeight = height;
        crop.m_nCropH = cropLeftRight;
        crop.m_nCropV = cropTopBottom;
        crop.m_pPicture = picture;
        if (crop.DoModal() != IDOK)
            return false;
        cropLeftRight = crop.m_nCropH;
        cropTopBottom = crop.m_nCropV;
        return true;
    }
    void ShowPreview(kstConvertTrack& track, const kstCompressProfile& profile, int frameRate) override
    {
        dlgPreview preview(nullptr);
        preview.m_Profile = profile;
        preview.m_pTrack = &track;
        preview.SetFrameRate(frameRate);
        preview.DoModal();
    }
};

}  // namespace

void InstallShellConvertHost()
{
    static ShellConvertHost host;
    SetConvertHost(&host);
}
