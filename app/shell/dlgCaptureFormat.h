// dlgCaptureFormat: the encoding-options editor. A tree of pages at the
// left, one page at a time at the right, Back and Next in tree order; the
// pages edit a private copy of an output profile that replaces the opened
// profile only on OK (see kstCompressProfile::EditOptions).
//
// Every control of every page reaches OnCmdMsg as a command or an update
// request. The profile copy's own command handler sees each first; the
// editor's handlers then add what belongs to the pages (list contents,
// named sub-profiles, codec choices, the VirtualDub list). Update handlers
// read the copy every time, so the controls never hold a value of their own.
//
//   dlgCaptureFormat editor;
//   editor.m_Profile = profile;
//   if (editor.DoModal() == IDOK)
//       profile = editor.m_Profile;
#pragma once

#include <memory>

#include "AfxWin.h"
#include "kstCompressProfile.h"
#include "nArray.h"
#include "nCmdDialogManager.h"
#include "nCmdTreeCtrl.h"

class CGradientCtrl;
class CToolTipCtrl;

class dlgCaptureFormat : public CDialog {
public:
    explicit dlgCaptureFormat(CWnd* parent = nullptr);
    ~dlgCaptureFormat() override;

    BOOL OnInitDialog() override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

    // The dialog's own child of that id, else the first control of that id
    // in the pages in creation order; null when none.
    CWnd* FindControl(UINT id);
    // A control of one page; null when the page or the control is missing.
    CWnd* PageControl(UINT pageId, UINT controlId);
    // The page of that id once it was created; null otherwise.
    nCmdDialog* GetPage(UINT pageId);

    int GetNavigationIndex() const { return m_nNavigationIndex; }
    const nArray<int>& GetNavigationOrder() const { return m_Navigation; }

    // Asks for a VirtualDub plug-in to add; an empty text when cancelled.
    // Replaceable, so the list can be driven without the file dialog.
    typedef CString (*PluginChooser)();
    static void SetPluginChooser(PluginChooser chooser);

    kstCompressProfile m_Profile;

private:
    // Opening and the tree.
    void InitPages();
    void CreateMpegPages();
    void CreateStandardPages();
    void BuildTree();
    void SetNavigationPage(UINT pageId);
    void SelectNavigation(int index);

    // Named sub-profiles.
    UINT CurrentFormatPage() const;
    void ShowFormatPages();
    struct ProfileRow {
        CString name;
        bool standard;
        int index;
    };
    void FillProfileCombos(UINT pageId, const nArray<ProfileRow>& rows, int current);
    void FillMpegProfiles();
    void FillAviProfiles();
    void FillWmvProfiles();
    void FillRealProfiles();
    void Fill3gpProfiles();
    void FillMp4Profiles();
    void FillCurrentFormatProfiles();
    void ApplyProfileSelection();
    // The current named sub-profile's name and built-in flag; false for a
    // format without named sub-profiles.
    bool DescribeCurrentSubProfile(CString& name, bool& standard);
    bool CurrentSubProfileIsStandard();
    CString CurrentSubProfileName();
    void NewProfile();
    void DeleteProfile();

    // Bit rates and volumes.
    void UpdateBitrateSlider();
    void UpdateVolumesSlider();

    // Page handlers; true when the id was theirs.
    bool OnGeneralCommand(UINT id, int code);
    bool OnMpegCommand(UINT id, int code);
    bool OnMpegUpdate(UINT id, CCmdUI* ui);
    void FillAviCodecs();
    bool OnAviCommand(UINT id, int code);
    bool OnAviUpdate(UINT id, CCmdUI* ui);
    void ConfigureVideoCodec();
    bool OnFormatPageCommand(UINT id, int code);
    bool OnFormatPageUpdate(UINT id, CCmdUI* ui);
    void FillCodecCombo(UINT comboId, int codec, bool enable);
    void FillContainerCombo(bool enable);
    void ShowPreprocessing();
    void FillResolutions(int maxWidth, int maxHeight, bool offerAuto, bool offerCustom, bool offerOneToOne);
    bool OnPreprocessingCommand(UINT id, int code);
    bool OnPreprocessingUpdate(UINT id, CCmdUI* ui);
    void FillVDubList();
    bool OnVDubCommand(UINT id);
    bool OnVDubUpdate(UINT id, CCmdUI* ui);
    void AddVDubFilter();
    void ConfigureVDubFilter();

    bool IsFocused(UINT id);
    int SliderPos(UINT id);

    nCmdTreeCtrl m_Tree;
    nCmdDialogManager m_Pages;
    CToolTipCtrl* m_pBalloonTip = nullptr;
    CGradientCtrl* m_pQualityGradient = nullptr;
    std::unique_ptr<CGradientCtrl> m_pSpareGradient;
    int m_nNavigationIndex = 0;
    nArray<int> m_Navigation;

    // Read at the start of each routed call.
    int m_nFormatKbps = 0;
    int m_nVDubSelection = -1;
};
