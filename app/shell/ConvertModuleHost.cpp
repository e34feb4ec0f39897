// The convert module's view of the program: the options, the main window's
// tray tooltip and profile drop-down, the disc projects' requests and start
// menu, the user-interface mode, DV capture, the crop editor and the preview.
#include "ConvertModuleHost.h"

#include "ConvertOptions.h"
#include "DvCaptureController.h"
#include "dlgCropTrackEdit.h"
#include "dlgPreview.h"
#include "kstApp.h"
#include "kstArchiveMenu.h"
#include "kstArchiveModule.h"
#include "kstConvertHost.h"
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
        return g_ConvertOptions.TempDir.IsEmpty() ? kstConvertHost::GetTempDir() : g_ConvertOptions.TempDir;
    }
    CString GetCaptureDir() override { return g_Options.m_CameraDir.GetPath(); }
    bool GetDeleteTempFiles() override { return g_Options.m_bDeleteTempFiles; }
    bool GetOverwriteFiles() override { return g_Options.m_bOverwriteFiles; }
    int GetMPEGSplitter() override { return g_Options.m_nMPEGSplitter; }
    bool GetShutDown() override { return g_Options.m_nShutDown != 0; }
    void ShowOptionsDialog() override { g_Options.ShowDialog(); }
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
    void SendMainWindowCommand(UINT id) override
    {
        if (iMainDlg* dialog = GetMainDlg())
            ::SendMessageA(dialog->GetHwnd(), WM_COMMAND, id, 0);
    }
    bool DoArchive(nArchiveTrackArray* request) override { return ::DoArchive(request); }
    iArchiveMenu* CreateMenu() override { return kstArchiveMenu::Create(); }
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
