// The editor's frame: opening with its timing log, the tree and its
// navigation, the command routing, format switching, the named
// sub-profiles (fill, select, New, Del) and the General page.
#include "dlgCaptureFormat.h"

#include <commctrl.h>

#include <cstdio>

#include "AfxCommonCtrls.h"
#include "CGradientCtrl.h"
#include "DebugTrace.h"
#include "EncodingOptionsResource.h"
#include "PerfTimer.h"
#include "dlgAddProfile.h"
#include "dlgCaptureFormatShared.h"
#include "nLogger.h"

namespace {

// One row of the page table. The page id does double duty: it is the command of the tree item and
// the key under which m_Pages holds the page dialog.
struct PageInfo {
    UINT page;
    UINT templ;
    const char* text;  // null: the page id's string resource
};
// GetPage accepts only ids listed here, so a page left out of this table gives null from GetPage
// and PageControl even when its dialog exists. The rows keep parents ahead of their children,
// General first and MPEG before VCD, SVCD and DVD, because InitPages adds tree items in this
// order.
const PageInfo kPages[] = {
    {ID_PAGE_GENERAL, IDD_CF_GENERAL, nullptr},
    {ID_PAGE_PREPROCESSING, IDD_CF_PREPROCESSING, nullptr},
    {ID_PAGE_VDUB, IDD_CF_VDUB, nullptr},
    {ID_PAGE_MPEG, IDD_CF_MPEG, nullptr},
    {ID_PAGE_MPEGAUDIO, IDD_CF_MPEGAUDIO, nullptr},
    {ID_PAGE_VCD, IDD_CF_VCD, nullptr},
    {ID_PAGE_SVCD, IDD_CF_SVCD, nullptr},
    {ID_PAGE_DVD, IDD_CF_DVD, nullptr},
    {ID_PAGE_AVI, IDD_CF_AVI, nullptr},
    {ID_PAGE_WMV, IDD_CF_WMV, "WindowsMedia"},
    {ID_PAGE_REAL, IDD_CF_REAL, "RealMedia"},
    {ID_PAGE_3GP, IDD_CF_3GP, "3GP"},
    {ID_PAGE_MP4, IDD_CF_MP4, "MP4"},
};

// These two arrays run in parallel: entry i of one belongs to entry i of the other, so index 3
// pairs command 1903 with "AVI". InitPages loops by the size of the command array, so a new
// command needs its text at the same position.
const UINT kFormatCommands[] = {1900, 1901, 1902, 1903, 1929, 1928, 1986, 1988};
const char* const kFormatTexts[] = {"VCD", "SVCD", "DVD", "AVI", "WMV", "Real", "3GP", "MP4"};
// Tree items that move the navigation index (3GP and MP4 only show their page).
const UINT kNavigationItems[] = {1916, 1917, 1918, 1919, 1920, 1921, 1924, 1925, 1930, 1931, 1936};

// The array size is deduced from the argument, so the id tables can grow without a count to keep
// in step.
template <size_t N> bool Contains(const UINT (&ids)[N], UINT id)
{
    for (UINT candidate : ids)
        if (candidate == id)
            return true;
    return false;
}

// Shared by every editor in the process and null until SetPluginChooser is called, so code that
// takes it from EditorPluginChooser has to expect null.
dlgCaptureFormat::PluginChooser g_pluginChooser = nullptr;

}  // namespace

// The enumerator is built on the first call and then lives until the process ends, so all editor
// dialogs share one instance. InitPages calls Create on it each time a dialog is set up.
DirectShow::nSystemDeviceEnum& EditorDeviceEnum()
{
    static DirectShow::nSystemDeviceEnum devices;
    return devices;
}

dlgCaptureFormat::PluginChooser EditorPluginChooser()
{
    return g_pluginChooser;
}

void dlgCaptureFormat::SetPluginChooser(PluginChooser chooser)
{
    g_pluginChooser = chooser;
}

dlgCaptureFormat::dlgCaptureFormat(CWnd* parent) : CDialog(IDD_CAPTURE_FORMAT, parent) {}

// The balloon's window is destroyed while its C++ object is still whole, so messages sent during
// destruction still reach it; the object is freed after that. The quality gradient is a raw
// pointer owned here, while the spare gradient sits in a smart pointer and needs no line.
dlgCaptureFormat::~dlgCaptureFormat()
{
    if (m_pBalloonTip) {
        if (m_pBalloonTip->GetSafeHwnd())
            m_pBalloonTip->DestroyWindow();
        delete m_pBalloonTip;
    }
    delete m_pQualityGradient;
}

// The caption comes from the string resource with the same id as the dialog template; if there is
// none, the template's own caption stays. Returning TRUE lets Windows set the initial focus.
BOOL dlgCaptureFormat::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString caption;
    if (caption.LoadString(IDD_CAPTURE_FORMAT))
        SetWindowText(caption);
    InitPages();
    return TRUE;
}

// The frame's own controls win over those of the pages. Ids such as IDC_PROFILE_COMBO and
// IDC_PROFILE_DEL are used on several format pages, so for them call PageControl with the page
// wanted. The pointer from FromHandle may be a temporary MFC object, so use it at once and do not
// store it.
CWnd* dlgCaptureFormat::FindControl(UINT id)
{
    if (HWND own = ::GetDlgItem(m_hWnd, static_cast<int>(id)))
        return CWnd::FromHandle(own);
    return m_Pages.FindDlgItem(id);
}

// The id is checked against kPages first because GetDialog returns a reference and so cannot
// report an unknown id. A known page whose window has not been created yet also gives null.
nCmdDialog* dlgCaptureFormat::GetPage(UINT pageId)
{
    for (const PageInfo& info : kPages) {
        if (info.page != pageId)
            continue;
        nCmdDialog& page = m_Pages.GetDialog(pageId);
        return page.GetSafeHwnd() ? &page : nullptr;
    }
    return nullptr;
}

// Null means the page has no window yet or does not hold this control. Callers test for it and
// skip the step, which lets the fill methods run whichever pages were created.
CWnd* dlgCaptureFormat::PageControl(UINT pageId, UINT controlId)
{
    nCmdDialog* page = GetPage(pageId);
    HWND control = page ? ::GetDlgItem(page->m_hWnd, static_cast<int>(controlId)) : nullptr;
    return control ? CWnd::FromHandle(control) : nullptr;
}

// The order of the steps matters: page dialogs first, then the fixed entries of their combos, then
// slider ranges, and last the values of the current profile, which select among those entries.
void dlgCaptureFormat::InitPages()
{
    // The timers overlap: Total spans nearly the whole method, Dialogs contains General, Preproc,
    // Wmv and Mpeg, and Mpeg contains Audio. The logged times therefore do not add up to the
    // total. Count sizes the array and has to stay last.
    enum { Total, DevEnum, Tree, Dialogs, General, Preproc, Wmv, Mpeg, Audio, AviCodecs, Profiles, Count };
    PerfTimer timers[Count];
    timers[Total].Start();

    timers[DevEnum].Start();
    EditorDeviceEnum().Create();
    timers[DevEnum].Stop();

    timers[Tree].Start();
    m_Tree.SubclassDlgItem(IDC_CF_TREE, this);
    // At first every page gets a tree item, General at the root, the three disc standards below
    // MPEG and the rest below General. BuildTree at the end of this method clears these and adds
    // those of the current format.
    for (const PageInfo& info : kPages) {
        UINT parent = info.page == ID_PAGE_GENERAL ? 0 : ID_PAGE_GENERAL;
        if (info.page == ID_PAGE_VCD || info.page == ID_PAGE_SVCD || info.page == ID_PAGE_DVD)
            parent = ID_PAGE_MPEG;
        m_Tree.AddCommand(info.page, parent, 0, info.text);
    }
    m_Pages.Init(this, this, GetDlgItem(IDC_CF_PLACEHOLDER));
    timers[Tree].Stop();

    timers[Dialogs].Start();
    timers[General].Start();
    if (nCmdDialog* general = m_Pages.CreateDialog(IDD_CF_GENERAL, ID_PAGE_GENERAL)) {
        nCmdComboBox& formats = general->GetCommandCombo(IDC_FORMAT_COMBO);
        for (size_t i = 0; i < sizeof(kFormatCommands) / sizeof(kFormatCommands[0]); ++i)
            formats.AddCommand(kFormatCommands[i], kFormatTexts[i]);
        nCmdComboBox& sizes = general->GetCommandCombo(IDC_MEDIA_SIZE);
        for (int mode = 0; mode < CMediaSize::ModeCount; ++mode)
            sizes.AddCommand(ID_MEDIA_SIZE_FIRST + mode, CMediaSize::GetModeText(mode));
        // Combo entries are command ids, here ID_PASS_FIRST plus the mode, so mode 2 is
        // ID_PASS_FIRST + 2. OnGeneralCommand recognises the same range of three; a further mode
        // needs both places changed.
        nCmdComboBox& passes = general->GetCommandCombo(IDC_MULTIPASS);
        for (int mode = 0; mode < 3; ++mode)
            passes.AddCommand(ID_PASS_FIRST + mode, CPreprocessing::GetMultipassText(mode));
    }
    timers[General].Stop();

    m_Pages.CreateDialog(IDD_CF_VDUB, ID_PAGE_VDUB);

    timers[Preproc].Start();
    if (nCmdDialog* pre = m_Pages.CreateDialog(IDD_CF_PREPROCESSING, ID_PAGE_PREPROCESSING)) {
        nCmdComboBox& resolutions = pre->GetCommandCombo(IDC_RESOLUTION);
        for (int mode = 0; mode < CResolution::ModeCount; ++mode)
            resolutions.AddCommand(ID_RESOLUTION_FIRST + mode, CResolution::GetText(mode));
        nCmdComboBox& aspects = pre->GetCommandCombo(IDC_ASPECT);
        for (int mode = 0; mode < 6; ++mode)
            aspects.AddCommand(ID_ASPECT_FIRST + mode, CPreprocessing::GetAspectText(mode));
        aspects.SetCurSel(0);
        nCmdComboBox& crops = pre->GetCommandCombo(IDC_CROP_MODE);
        for (int mode = 0; mode < CStandardCrop::ModeCount; ++mode)
            crops.AddCommand(ID_CROP_FIRST + mode, CStandardCrop::GetText(mode));
        crops.SetCurSel(0);
        nCmdComboBox& rotations = pre->GetCommandCombo(IDC_ROTATION);
        for (int mode = 0; mode < 4; ++mode)
            rotations.AddCommand(ID_ROTATION_FIRST + mode, CPreprocessing::GetRotationText(mode));
        pre->GetCommandCombo(IDC_FRAMERATE);
    }
    timers[Preproc].Stop();

    m_Pages.CreateDialog(IDD_CF_AVI, ID_PAGE_AVI);
    if (nCmdDialog* page = m_Pages.CreateDialog(IDD_CF_3GP, ID_PAGE_3GP))
        (void)page;
    m_Pages.CreateDialog(IDD_CF_MP4, ID_PAGE_MP4);

    timers[Wmv].Start();
    if (nCmdDialog* wmv = m_Pages.CreateDialog(IDD_CF_WMV, ID_PAGE_WMV)) {
        nCmdComboBox& audio = wmv->GetCommandCombo(IDC_WMV_AUDIO);
        for (int setting = 0; setting < 6; ++setting)
            audio.AddCommand(ID_WMV_AUDIO_FIRST + setting, WmvProfileGenerator::AudioText(setting));
    }
    timers[Wmv].Stop();

    m_Pages.CreateDialog(IDD_CF_REAL, ID_PAGE_REAL);

    timers[Mpeg].Start();
    m_pQualityGradient = new CGradientCtrl;
    m_pSpareGradient.reset(new CGradientCtrl);
    CreateMpegPages();
    timers[Audio].Start();
    if (nCmdDialog* audio = m_Pages.CreateDialog(IDD_CF_MPEGAUDIO, ID_PAGE_MPEGAUDIO)) {
        nCmdComboBox& rates = audio->GetCommandCombo(IDC_SAMPLING);
        for (int i = 0; i < 7; ++i)
            rates.AddCommand(ID_SAMPLING_FIRST + i, MPEGProfile::GetSamplingFrequencyText(i));
        nCmdComboBox& channels = audio->GetCommandCombo(IDC_CHANNELS);
        for (int i = 0; i < 4; ++i)
            channels.AddCommand(ID_CHANNELS_FIRST + i, MPEGProfile::GetChannelModeText(i));
        nCmdComboBox& bitrates = audio->GetCommandCombo(IDC_AUDIO_BITRATE);
        for (int i = 0; i < 9; ++i)
            bitrates.AddCommand(ID_AUDIO_BITRATE_FIRST + i, MPEGProfile::GetAudioBitrateText(i));
    }
    timers[Audio].Stop();
    CreateStandardPages();
    timers[Mpeg].Stop();
    timers[Dialogs].Stop();

    // From here on the steps look up controls on the pages, so they have to follow the creation of
    // the page dialogs; before that FindControl would return null for them.
    UpdateBitrateSlider();
    UpdateVolumesSlider();
    struct Range {
        UINT id;
        int low, high;
        bool optional;
    };
    const Range ranges[] = {{IDC_QUALITY, 0, 9, false},
                            {IDC_REQUANT_SLIDER, 10, 99, false},
                            {IDC_WMV_BITRATE, 18, 7000, false},
                            {IDC_3GP_BITRATE, 16, 512, true},
                            {IDC_MP4_BITRATE, 16, 1500, true}};
    // TBM_SETRANGE packs both limits into one LPARAM, low word minimum and high word maximum, so
    // each limit has to fit in 16 bits. The largest here, 7000, does. FALSE leaves out the redraw.
    for (const Range& range : ranges) {
        if (CWnd* slider = FindControl(range.id))
            slider->SendMessage(TBM_SETRANGE, FALSE, MAKELPARAM(range.low, range.high));
    }

    timers[AviCodecs].Start();
    FillAviCodecs();
    timers[AviCodecs].Stop();

    for (UINT hidden : {IDC_REQUANT_SLIDER, IDC_REQUANT_TEXT, IDC_TV_SOURCE})
        if (CWnd* control = FindControl(hidden))
            control->ShowWindow(SW_HIDE);
    timers[Profiles].Start();
    // This selects combo items by index, for instance the sampling rate and the WMV audio setting,
    // so it has to come after the loops above have added those items. A selection made in an empty
    // combo would be lost.
    ShowFormatPages();
    FillVDubList();
    timers[Profiles].Stop();

    timers[Total].Stop();
    char line[250];
    Log("Init Times / ms:");
    std::snprintf(line, sizeof(line), "Total = %d, DevEnum = %d, Dialogs = %d, General = %d, Preproc = %d, ",
                  timers[Total].ElapsedMs(), timers[DevEnum].ElapsedMs(), timers[Dialogs].ElapsedMs(),
                  timers[General].ElapsedMs(), timers[Preproc].ElapsedMs());
    // The finished text is passed as an argument of "%s" and not as the format itself, so a
    // percent sign in it would not be interpreted.
    Log("%s", line);
    std::snprintf(line, sizeof(line), "WMV = %d, MPEG = %d, Audio = %d, AviCodecs = %d, Profiles = %d, ",
                  timers[Wmv].ElapsedMs(), timers[Mpeg].ElapsedMs(), timers[Audio].ElapsedMs(),
                  timers[AviCodecs].ElapsedMs(), timers[Profiles].ElapsedMs());
    Log("%s", line);

    // Runs after the timers are stopped, so its time is not in the log. It ends by selecting the
    // General page, which is what the user sees first.
    BuildTree();
}

// ---- tree and navigation ------------------------------------------------------------

void dlgCaptureFormat::BuildTree()
{
    // Tree and m_Navigation are rebuilt together, but they are separate lists: the tree holds what
    // can be clicked, m_Navigation the order in which Next and Back walk. For DVD the walk is
    // General, Preprocessing, VDub, MPEG, DVD, MPEG audio, at indexes 0 to 5.
    m_Tree.SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    m_Navigation.RemoveAll();
    // The default parent survives from one build to the next, and an earlier run leaves it at
    // General or MPEG. It is reset so that General goes in at the root.
    m_Tree.SetDefaultParent(0);
    m_Tree.AddCommand(ID_PAGE_GENERAL, 0, 0, nullptr);
    m_Navigation.Add(ID_PAGE_GENERAL);
    m_Tree.SetDefaultParent(ID_PAGE_GENERAL);
    m_Tree.AddCommand(ID_PAGE_PREPROCESSING);
    m_Navigation.Add(ID_PAGE_PREPROCESSING);
    m_Tree.AddCommand(ID_PAGE_VDUB);
    m_Navigation.Add(ID_PAGE_VDUB);
    const int format = m_Profile.GetVideoFormat();
    switch (format) {
    case kstCompressProfile::FormatVCD:
    case kstCompressProfile::FormatSVCD:
    case kstCompressProfile::FormatDVD: {
        m_Tree.AddCommand(ID_PAGE_MPEG);
        m_Navigation.Add(ID_PAGE_MPEG);
        m_Tree.AddCommand(ID_PAGE_MPEGAUDIO);
        // The audio item has been added while General was still the default parent, so it becomes
        // a sibling of MPEG; the standard's page, added after this switch, goes below MPEG.
        // Swapping the two lines would move audio into the MPEG branch.
        m_Tree.SetDefaultParent(ID_PAGE_MPEG);
        UINT standard = format == kstCompressProfile::FormatVCD    ? ID_PAGE_VCD
                        : format == kstCompressProfile::FormatSVCD ? ID_PAGE_SVCD
                                                                   : ID_PAGE_DVD;
        m_Tree.AddCommand(standard);
        // The walk visits the standard's page right after MPEG and audio last, although the audio
        // item was put into the tree earlier.
        m_Navigation.Add(standard);
        m_Navigation.Add(ID_PAGE_MPEGAUDIO);
        break;
    }
    case kstCompressProfile::FormatAVI:
        m_Tree.AddCommand(ID_PAGE_AVI);
        m_Navigation.Add(ID_PAGE_AVI);
        break;
    case kstCompressProfile::FormatWMV:
        m_Tree.AddCommand(ID_PAGE_WMV, 0, 0, "WindowsMedia");
        m_Navigation.Add(ID_PAGE_WMV);
        break;
    case kstCompressProfile::FormatREAL:
        m_Tree.AddCommand(ID_PAGE_REAL, 0, 0, "RealMedia");
        m_Navigation.Add(ID_PAGE_REAL);
        break;
    case kstCompressProfile::Format3GP:
        m_Tree.AddCommand(ID_PAGE_3GP, 0, 0, "3GP");
        m_Navigation.Add(ID_PAGE_3GP);
        break;
    case kstCompressProfile::FormatMP4:
        m_Tree.AddCommand(ID_PAGE_MP4, 0, 0, "MP4");
        m_Navigation.Add(ID_PAGE_MP4);
        break;
    default:
        break;
    }
    m_Tree.SelectCommand(ID_PAGE_GENERAL);
    m_nNavigationIndex = 0;
}

// Records the position after the tree has already changed page, and so does not touch the tree's
// selection. An id that is not in m_Navigation leaves the index as it was.
void dlgCaptureFormat::SetNavigationPage(UINT pageId)
{
    for (int i = 0; i < m_Navigation.GetSize(); ++i) {
        if (static_cast<UINT>(m_Navigation[i]) == pageId) {
            m_nNavigationIndex = i;
            return;
        }
    }
}

// The counterpart for Next and Back: it moves the index and makes the tree follow. Out-of-range
// positions are ignored, so Back on the first page asks for -1 and Next on the last of six asks
// for 6, and neither does anything.
void dlgCaptureFormat::SelectNavigation(int index)
{
    if (index < 0 || index >= m_Navigation.GetSize())
        return;
    m_nNavigationIndex = index;
    m_Tree.SelectCommand(static_cast<UINT>(m_Navigation[index]));
}

// ---- routing --------------------------------------------------------------------------

bool dlgCaptureFormat::IsFocused(UINT id)
{
    // Window handles are compared, not CWnd pointers, since MFC may wrap the same window in
    // different temporary objects. With no focus window in this thread the answer is false.
    HWND focus = ::GetFocus();
    CWnd* control = FindControl(id);
    return focus && control && control->GetSafeHwnd() == focus;
}

// A missing slider reads as 0, which a caller cannot tell from a slider standing at 0.
int dlgCaptureFormat::SliderPos(UINT id)
{
    CWnd* slider = FindControl(id);
    return slider ? static_cast<int>(slider->SendMessage(TBM_GETPOS)) : 0;
}

BOOL dlgCaptureFormat::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // With handlerInfo set, MFC is only asking who would handle the message. It must not be
    // carried out here, so it goes straight to the base class.
    if (handlerInfo)
        return CDialog::OnCmdMsg(id, code, extra, handlerInfo);
    // Zero is a plain command from a button or menu, and small positive codes are control
    // notifications such as CBN_SELENDOK. MFC packs WM_NOTIFY codes together with the message
    // number, which puts them above 0x8000, and CN_UPDATE_COMMAND_UI is negative, so neither
    // counts as a command.
    const bool command = code >= 0 && code <= 0x8000;
    const bool update = code == CN_UPDATE_COMMAND_UI && id != 0 && extra;
    if (!command && !update)
        return CDialog::OnCmdMsg(id, code, extra, handlerInfo);
    CCmdUI* ui = update ? static_cast<CCmdUI*>(extra) : nullptr;

    // Worked out afresh for each routed message so that the page handlers below share one value.
    // It stays 0 for other formats or when there is no calculation; the division drops the
    // remainder, so 128500 becomes 128.
    m_nFormatKbps = 0;
    const int format = m_Profile.GetVideoFormat();
    if (format == kstCompressProfile::FormatWMV || format == kstCompressProfile::Format3GP ||
        format == kstCompressProfile::FormatMP4) {
        if (CBitrateCalculation* calc = m_Profile.GetCurrentBitrateCalculation())
            m_nFormatKbps = calc->bitrate / 1000;
    }
    // Pages and profile get every message first and their results are ignored, so neither can stop
    // the routing. The code below reads the format and the current entries back from the profile
    // and therefore depends on the profile having seen the command already.
    m_Pages.OnCmdMsg(id, code, extra, handlerInfo);
    m_Profile.OnCmdMsg(id, code, extra, handlerInfo);
    // -1 stands for both a missing page and an empty selection, because LB_GETCURSEL itself
    // returns -1 when nothing is selected.
    m_nVDubSelection = -1;
    if (CWnd* list = PageControl(ID_PAGE_VDUB, IDC_VDUB_LIST))
        m_nVDubSelection = static_cast<int>(list->SendMessage(LB_GETCURSEL));

    // OK and Cancel stay enabled in any state. Their command goes on to CDialog, which closes the
    // dialog; the other commands end in this method.
    if (id == IDOK || id == IDCANCEL) {
        if (update) {
            ui->Enable(TRUE);
            return TRUE;
        }
        DbgLog((LOG_TRACE, 4, "ACTION %d", 1));
        return CDialog::OnCmdMsg(id, code, extra, handlerInfo);
    }

    // The branches are tried in order and the first match wins. Each page handler returns true if
    // the id is its own, which stops the chain, so an id claimed by two handlers reaches only the
    // earlier one. OnVDubCommand gets what is left.
    if (command) {
        if (Contains(kNavigationItems, id)) {
            DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
            SetNavigationPage(id);
            if (id == ID_PAGE_VCD || id == ID_PAGE_SVCD || id == ID_PAGE_DVD)
                UpdateVolumesSlider();
        } else if (id == IDC_CF_NEXT || id == IDC_CF_BACK) {
            DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
            SelectNavigation(m_nNavigationIndex + (id == IDC_CF_NEXT ? 1 : -1));
        } else if (Contains(kFormatCommands, id)) {
            DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
            // The tree is rebuilt first, then the pages are filled for the new format. Both read
            // the format from m_Profile, not from the command id.
            BuildTree();
            ShowFormatPages();
            // 1903 is the AVI command. The MPEG formats already reach UpdateBitrateSlider through
            // FillMpegProfiles, while FillAviProfiles does not call it.
            if (id == 1903)
                UpdateBitrateSlider();
        } else if (!OnGeneralCommand(id, code) && !OnMpegCommand(id, code) && !OnAviCommand(id, code) &&
                   !OnFormatPageCommand(id, code) && !OnPreprocessingCommand(id, code)) {
            OnVDubCommand(id);
        }
        // Sends an update request for each control, which comes back through this method as
        // CN_UPDATE_COMMAND_UI, so enabled states follow the change at once. FALSE means controls
        // without a handler are not disabled.
        UpdateDialogControls(this, FALSE);
        return TRUE;
    }

    // The same order of branches as for commands, but it sets the state of a control instead of
    // acting. Next is enabled while a page follows, so with six pages it goes grey at index 5;
    // Back goes grey at index 0.
    if (Contains(kNavigationItems, id) || Contains(kFormatCommands, id) || id == IDC_PROFILE_COMBO ||
        id == IDC_GENERAL_PROFILES || id == IDC_PROFILE_NEW || id == IDC_PROFILE_DEL) {
        ui->Enable(TRUE);
    } else if (id == IDC_CF_NEXT) {
        ui->Enable(m_nNavigationIndex + 1 < m_Navigation.GetSize());
    } else if (id == IDC_CF_BACK) {
        ui->Enable(m_nNavigationIndex > 0);
    } else if (!OnMpegUpdate(id, ui) && !OnAviUpdate(id, ui) && !OnFormatPageUpdate(id, ui) &&
               !OnPreprocessingUpdate(id, ui)) {
        OnVDubUpdate(id, ui);
    }
    return TRUE;
}

// ---- named sub-profiles -------------------------------------------------------------

UINT dlgCaptureFormat::CurrentFormatPage() const
{
    // The three disc standards answer with the shared MPEG page because their profile combo and
    // Del button are there, not on the VCD, SVCD or DVD page. 0 means an unknown format, and
    // callers test for it before looking up controls.
    switch (m_Profile.GetVideoFormat()) {
    case kstCompressProfile::FormatVCD:
    case kstCompressProfile::FormatSVCD:
    case kstCompressProfile::FormatDVD:
        return ID_PAGE_MPEG;
    case kstCompressProfile::FormatAVI:
        return ID_PAGE_AVI;
    case kstCompressProfile::FormatWMV:
        return ID_PAGE_WMV;
    case kstCompressProfile::FormatREAL:
        return ID_PAGE_REAL;
    case kstCompressProfile::Format3GP:
        return ID_PAGE_3GP;
    case kstCompressProfile::FormatMP4:
        return ID_PAGE_MP4;
    default:
        return 0;
    }
}

// The full refresh after opening or a format switch. ShowPreprocessing comes last because the fill
// methods point m_pCurrentPreprocessing at the entry that is now current. 3GP and MP4 pass their
// own picture sizes to FillResolutions, 352 x 288 and 640 x 480.
void dlgCaptureFormat::ShowFormatPages()
{
    switch (m_Profile.GetVideoFormat()) {
    case kstCompressProfile::FormatVCD:
    case kstCompressProfile::FormatSVCD:
    case kstCompressProfile::FormatDVD:
        FillResolutions(0, 0, true, true, true);
        FillMpegProfiles();
        break;
    case kstCompressProfile::FormatAVI:
        FillAviProfiles();
        FillResolutions(0, 0, true, true, true);
        break;
    case kstCompressProfile::FormatWMV:
        FillWmvProfiles();
        FillResolutions(0, 0, true, true, true);
        break;
    case kstCompressProfile::FormatREAL:
        FillRealProfiles();
        FillResolutions(0, 0, true, true, true);
        break;
    case kstCompressProfile::Format3GP:
        Fill3gpProfiles();
        FillResolutions(352, 288, false, false, false);
        break;
    case kstCompressProfile::FormatMP4:
        FillMp4Profiles();
        FillResolutions(640, 480, false, false, false);
        break;
    default:
        FillResolutions(0, 0, true, true, true);
        break;
    }
    ShowPreprocessing();
}

// Puts the same rows into the format page's combo and the General page's combo. The rows can be a
// filtered part of the list, so the position in the combo is not the list index: rows with indexes
// 4 and 7 sit at positions 0 and 1. The format page's combo therefore keeps the list index as item
// data, and ApplyProfileSelection reads it back.
void dlgCaptureFormat::FillProfileCombos(UINT pageId, const nArray<ProfileRow>& rows, int current)
{
    CWnd* combo = PageControl(pageId, IDC_PROFILE_COMBO);
    CWnd* general = PageControl(ID_PAGE_GENERAL, IDC_GENERAL_PROFILES);
    if (combo)
        combo->SendMessage(CB_RESETCONTENT);
    if (general)
        general->SendMessage(CB_RESETCONTENT);
    bool standard = false;
    CString currentName;
    for (int i = 0; i < rows.GetSize(); ++i) {
        const ProfileRow& row = rows[i];
        if (combo) {
            // The position returned by CB_ADDSTRING is used, not i, because a sorted combo may
            // insert the text elsewhere.
            int item = static_cast<int>(
                combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(row.name))));
            combo->SendMessage(CB_SETITEMDATA, item, row.index);
            if (row.index == current)
                combo->SendMessage(CB_SETCURSEL, item);
        }
        if (general) {
            int item = static_cast<int>(
                general->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(row.name))));
            if (row.index == current)
                general->SendMessage(CB_SETCURSEL, item);
        }
        if (row.index == current) {
            standard = row.standard;
            currentName = row.name;
        }
    }
    if (CWnd* field = PageControl(ID_PAGE_PREPROCESSING, IDC_PRE_FORMAT))
        field->SetWindowText(currentName);
    // Built-in entries cannot be deleted, so the button disappears for them.
    if (CWnd* del = PageControl(pageId, IDC_PROFILE_DEL))
        del->ShowWindow(standard ? SW_HIDE : SW_SHOW);
}

// VCD, SVCD and DVD entries share one list and are told apart by root, so this method filters
// where the other fill methods take their whole list. The rows keep the index into the full list.
void dlgCaptureFormat::FillMpegProfiles()
{
    const int format = m_Profile.GetVideoFormat();
    nArray<ProfileRow> rows;
    int firstOfFormat = -1;
    for (int i = 0; i < m_Profile.MPEGProfiles.GetSize(); ++i) {
        MPEGProfile* p = m_Profile.MPEGProfiles[i];
        if (p->root != format)
            continue;
        rows.Add(ProfileRow{p->name, p->standard, i});
        if (firstOfFormat < 0)
            firstOfFormat = i;
    }
    // After a switch between disc standards the current index may still point at an entry of the
    // old one. It then moves to the first entry of the new format: with roots VCD, VCD, SVCD, DVD
    // and current 0, choosing DVD makes it 3. If the format has no entry, the index stays.
    MPEGProfile* current = m_Profile.GetCurrentMPEGProfile();
    if ((!current || current->root != format) && firstOfFormat >= 0)
        m_Profile.m_CurrentMPEGProfile = firstOfFormat;
    FillProfileCombos(ID_PAGE_MPEG, rows, m_Profile.m_CurrentMPEGProfile);
    current = m_Profile.GetCurrentMPEGProfile();
    // This points into the current entry itself, so it has to be set again whenever the current
    // entry changes and before that entry is deleted.
    m_Profile.m_pCurrentPreprocessing = current ? &current->m_Preprocessing : nullptr;
    if (!current)
        return;
    if (format == kstCompressProfile::FormatVCD) {
        if (CWnd* check = PageControl(ID_PAGE_VCD, IDC_NONSTANDARD_BITRATES))
            check->SendMessage(BM_SETCHECK, current->AllowNonStandardBitrates ? BST_CHECKED : BST_UNCHECKED);
        // The clamped rate is written into the profile, not just shown, and has to be in place
        // before UpdateBitrateSlider at the end.
        if (!current->AllowNonStandardBitrates)
            current->bitrate = current->rangeStd.Clamp(current->bitrate);
    }
    // The stored settings are used directly as combo positions. For sampling, channels and audio
    // bitrate this holds because InitPages added their texts in the order of the values, starting
    // at 0.
    struct Selection {
        UINT page, combo;
        int index;
    } selections[] = {{ID_PAGE_MPEG, IDC_QUANT_MATRIX, current->m_QuantizationMatrix},
                      {ID_PAGE_MPEGAUDIO, IDC_SAMPLING, current->m_SamplingFrequency},
                      {ID_PAGE_MPEGAUDIO, IDC_CHANNELS, current->m_ChannelMode},
                      {ID_PAGE_MPEGAUDIO, IDC_AUDIO_BITRATE, current->m_MPEGAudioBitrate}};
    for (const Selection& s : selections)
        if (CWnd* combo = PageControl(s.page, s.combo))
            combo->SendMessage(CB_SETCURSEL, s.index);
    UpdateBitrateSlider();
}

// Shared body for the unfiltered lists. An index out of range becomes 0; with an empty list it is
// also 0, but member is null and no preprocessing is current. The macro declares rows and member
// in the calling method, so it fits once per scope, and the closing semicolon comes from the
// caller.
#define MVX_FILL_ROWS(list, index, page, member)                                                                       \
    nArray<ProfileRow> rows;                                                                                           \
    for (int i = 0; i < m_Profile.list.GetSize(); ++i)                                                                 \
        rows.Add(ProfileRow{m_Profile.list[i]->name, m_Profile.list[i]->standard, i});                                 \
    if (m_Profile.index < 0 || m_Profile.index >= m_Profile.list.GetSize())                                            \
        m_Profile.index = 0;                                                                                           \
    FillProfileCombos(page, rows, m_Profile.index);                                                                    \
    auto* member = m_Profile.list.GetSize() ? m_Profile.list[m_Profile.index] : nullptr;                               \
    m_Profile.m_pCurrentPreprocessing = member ? &member->m_Preprocessing : nullptr

void dlgCaptureFormat::FillAviProfiles()
{
    MVX_FILL_ROWS(AVIProfiles, m_CurrentAVIProfile, ID_PAGE_AVI, current);
}

void dlgCaptureFormat::FillWmvProfiles()
{
    MVX_FILL_ROWS(WMVProfiles, m_CurrentWMVProfile, ID_PAGE_WMV, current);
    for (UINT hidden : {IDC_WMV_VERSION_LABEL, IDC_WMV_VERSION, IDC_WMV_PROFILE_LABEL, IDC_WMV_PROFILE})
        if (CWnd* control = PageControl(ID_PAGE_WMV, hidden))
            control->ShowWindow(SW_HIDE);
    // -1 clears the selection when there is no current entry.
    if (CWnd* audio = PageControl(ID_PAGE_WMV, IDC_WMV_AUDIO))
        audio->SendMessage(CB_SETCURSEL, current ? current->m_WMVProfileGenerator.GetAudioBitrate() : -1);
}

void dlgCaptureFormat::FillRealProfiles()
{
    MVX_FILL_ROWS(RealProfiles, m_CurrentRealProfile, ID_PAGE_REAL, current);
    (void)current;
}

void dlgCaptureFormat::Fill3gpProfiles()
{
    MVX_FILL_ROWS(M3GPProfiles, m_CurrentM3GPProfile, ID_PAGE_3GP, current);
    if (!current)
        return;
    // The last argument is true for user entries and false for built-in ones.
    FillCodecCombo(IDC_3GP_CODEC, current->m_VideoCodec, !current->standard);
    FillAudioProfileCombo(PageControl(ID_PAGE_3GP, IDC_3GP_AUDIO), *current);
}

void dlgCaptureFormat::FillMp4Profiles()
{
    MVX_FILL_ROWS(MPEG4Profiles, m_CurrentMPEG4Profile, ID_PAGE_MP4, current);
    if (!current)
        return;
    FillCodecCombo(IDC_MP4_CODEC, current->m_VideoCodec, !current->standard);
    FillContainerCombo(!current->standard);
    FillAudioProfileCombo(PageControl(ID_PAGE_MP4, IDC_MP4_AUDIO), *current);
}

#undef MVX_FILL_ROWS

// Refills only the profile combos and what depends on the entry, without the resolutions that
// ShowFormatPages also sets. That is enough for NewProfile, where only the list has grown.
void dlgCaptureFormat::FillCurrentFormatProfiles()
{
    switch (m_Profile.GetVideoFormat()) {
    case kstCompressProfile::FormatVCD:
    case kstCompressProfile::FormatSVCD:
    case kstCompressProfile::FormatDVD:
        FillMpegProfiles();
        break;
    case kstCompressProfile::FormatAVI:
        FillAviProfiles();
        break;
    case kstCompressProfile::FormatWMV:
        FillWmvProfiles();
        break;
    case kstCompressProfile::FormatREAL:
        FillRealProfiles();
        break;
    case kstCompressProfile::Format3GP:
        Fill3gpProfiles();
        break;
    case kstCompressProfile::FormatMP4:
        FillMp4Profiles();
        break;
    default:
        break;
    }
}

namespace {

// Works for any entry type with name and standard members. On null both outputs keep their old
// values, so callers have to initialise them or check the result.
template <class T> bool Describe(T* entry, CString& name, bool& standard)
{
    if (!entry)
        return false;
    name = entry->name;
    standard = entry->standard;
    return true;
}

}  // namespace

bool dlgCaptureFormat::DescribeCurrentSubProfile(CString& name, bool& standard)
{
    switch (m_Profile.GetVideoFormat()) {
    case kstCompressProfile::FormatVCD:
    case kstCompressProfile::FormatSVCD:
    case kstCompressProfile::FormatDVD:
        return Describe(m_Profile.GetCurrentMPEGProfile(), name, standard);
    case kstCompressProfile::FormatAVI:
        return Describe(m_Profile.GetCurrentAVIProfile(), name, standard);
    case kstCompressProfile::FormatWMV:
        return Describe(m_Profile.GetCurrentWMVProfile(), name, standard);
    case kstCompressProfile::FormatREAL:
        return Describe(m_Profile.GetCurrentRealProfile(), name, standard);
    case kstCompressProfile::Format3GP:
        return Describe(m_Profile.GetCurrentM3GPProfile(), name, standard);
    case kstCompressProfile::FormatMP4:
        return Describe(m_Profile.GetCurrentMPEG4Profile(), name, standard);
    default:
        return false;
    }
}

// False also when there is no current entry, so false does not prove that a user entry exists.
bool dlgCaptureFormat::CurrentSubProfileIsStandard()
{
    CString name;
    bool standard = false;
    return DescribeCurrentSubProfile(name, standard) && standard;
}

// Without a current entry the result is a single space, not an empty string.
CString dlgCaptureFormat::CurrentSubProfileName()
{
    CString name;
    bool standard = false;
    return DescribeCurrentSubProfile(name, standard) ? name : CString(" ");
}

// Carries the combo's selection into the profile and then brings the dependent controls in line.
// With nothing selected the stored index is kept, but the Del button, the codec and audio combos
// and the name field are still refreshed, so it can also be called just to resynchronise.
void dlgCaptureFormat::ApplyProfileSelection()
{
    const UINT pageId = CurrentFormatPage();
    CWnd* combo = pageId ? PageControl(pageId, IDC_PROFILE_COMBO) : nullptr;
    int selected = combo ? static_cast<int>(combo->SendMessage(CB_GETCURSEL)) : -1;
    if (selected >= 0) {
        int index = static_cast<int>(combo->SendMessage(CB_GETITEMDATA, selected));
        switch (m_Profile.GetVideoFormat()) {
        case kstCompressProfile::FormatAVI:
            m_Profile.m_CurrentAVIProfile = index;
            break;
        case kstCompressProfile::FormatWMV:
            m_Profile.m_CurrentWMVProfile = index;
            break;
        case kstCompressProfile::FormatREAL:
            m_Profile.m_CurrentRealProfile = index;
            break;
        case kstCompressProfile::Format3GP:
            m_Profile.m_CurrentM3GPProfile = index;
            break;
        case kstCompressProfile::FormatMP4:
            m_Profile.m_CurrentMPEG4Profile = index;
            break;
        // Reached for the three disc standards only: an unknown format has page id 0, hence no
        // combo and no selection, and does not get here.
        default:
            m_Profile.m_CurrentMPEGProfile = index;
            break;
        }
        // The preprocessing pointer has to move to the new entry before ShowPreprocessing, or the
        // page would show the previous entry's settings.
        m_Profile.UpdateCurrentPreprocessing();
        ShowPreprocessing();
    }
    if (pageId)
        if (CWnd* del = PageControl(pageId, IDC_PROFILE_DEL))
            del->ShowWindow(CurrentSubProfileIsStandard() ? SW_HIDE : SW_SHOW);
    // Setting a combo with CB_SETCURSEL sends no notification to the parent, so these updates do
    // not come back through OnCmdMsg as if the user had chosen.
    switch (m_Profile.GetVideoFormat()) {
    case kstCompressProfile::FormatWMV:
        if (dsuWMVCompressProfile* p = m_Profile.GetCurrentWMVProfile())
            if (CWnd* audio = PageControl(ID_PAGE_WMV, IDC_WMV_AUDIO))
                audio->SendMessage(CB_SETCURSEL, p->m_WMVProfileGenerator.GetAudioBitrate());
        break;
    case kstCompressProfile::Format3GP:
        if (dsuM3GPCompressProfile* p = m_Profile.GetCurrentM3GPProfile()) {
            FillCodecCombo(IDC_3GP_CODEC, p->m_VideoCodec, !p->standard);
            // The stored audio index is checked against the number of audio profiles of this
            // entry; if it is too high, the combo's selection is left alone.
            if (p->m_currentAudioProfile < p->GetAudioProfileCount())
                if (CWnd* audio = PageControl(ID_PAGE_3GP, IDC_3GP_AUDIO))
                    audio->SendMessage(CB_SETCURSEL, p->m_currentAudioProfile);
        }
        break;
    case kstCompressProfile::FormatMP4:
        if (dsuMPEG4CompressProfile* p = m_Profile.GetCurrentMPEG4Profile()) {
            FillCodecCombo(IDC_MP4_CODEC, p->m_VideoCodec, !p->standard);
            FillContainerCombo(!p->standard);
            if (p->m_currentAudioProfile < p->GetAudioProfileCount())
                if (CWnd* audio = PageControl(ID_PAGE_MP4, IDC_MP4_AUDIO))
                    audio->SendMessage(CB_SETCURSEL, p->m_currentAudioProfile);
        }
        break;
    default:
        break;
    }
    if (CWnd* field = PageControl(ID_PAGE_PREPROCESSING, IDC_PRE_FORMAT))
        field->SetWindowText(CurrentSubProfileName());
}

namespace {

// A new user entry of a list, a copy of the current one under a new name.
template <class T> void AppendCopy(nArray<T*>& list, int32_t& index, T* entry, const CString& name)
{
    // The copy comes first because it overwrites every member, including name and standard, which
    // are then set for the new entry. With no valid current entry the new one keeps its
    // constructor values.
    if (index >= 0 && index < list.GetSize())
        *entry = *list[index];
    entry->name = name;
    entry->standard = false;
    // The list takes over the pointer, to be freed by RemoveEntry, and the new entry becomes
    // current: added to a list of five, it gets index 5.
    index = list.Add(entry);
}

// Frees the object and closes the gap, so later entries move down by one. The caller has to take
// the current index and the preprocessing pointer off the entry beforehand and correct a higher
// index afterwards.
template <class T> void RemoveEntry(nArray<T*>& list, int index)
{
    if (index < 0 || index >= list.GetSize())
        return;
    delete list[index];
    list.RemoveAt(index);
}

}  // namespace

// The dialog edits its own profile, so Cancel leaves m_Profile as it was. After OK the edited one
// is taken back first, and the new entry then copies whichever entry is current in it.
void dlgCaptureFormat::NewProfile()
{
    dlgAddProfile add(nullptr);
    add.m_Profile = m_Profile;
    if (add.DoModal() == IDOK) {
        m_Profile = add.m_Profile;
        const CString name = add.GetName();
        switch (m_Profile.GetVideoFormat()) {
        case kstCompressProfile::FormatVCD:
        case kstCompressProfile::FormatSVCD:
        case kstCompressProfile::FormatDVD:
            AppendCopy(m_Profile.MPEGProfiles, m_Profile.m_CurrentMPEGProfile,
                       new MPEGProfile(false, m_Profile.GetVideoFormat()), name);
            // AppendCopy has just overwritten the root given to the constructor with that of the
            // copied entry. It is set again so that FillMpegProfiles, which filters by root, lists
            // the new entry under this format.
            m_Profile.MPEGProfiles[m_Profile.m_CurrentMPEGProfile]->root = m_Profile.GetVideoFormat();
            break;
        case kstCompressProfile::FormatAVI:
            AppendCopy(m_Profile.AVIProfiles, m_Profile.m_CurrentAVIProfile, new dsuAVICompressProfile, name);
            break;
        case kstCompressProfile::FormatWMV:
            AppendCopy(m_Profile.WMVProfiles, m_Profile.m_CurrentWMVProfile, new dsuWMVCompressProfile, name);
            break;
        case kstCompressProfile::FormatREAL:
            AppendCopy(m_Profile.RealProfiles, m_Profile.m_CurrentRealProfile, new dsuRealVideoCompressProfile, name);
            break;
        case kstCompressProfile::Format3GP:
            AppendCopy(m_Profile.M3GPProfiles, m_Profile.m_CurrentM3GPProfile, new dsuM3GPCompressProfile, name);
            break;
        case kstCompressProfile::FormatMP4:
            AppendCopy(m_Profile.MPEG4Profiles, m_Profile.m_CurrentMPEG4Profile, new dsuMPEG4CompressProfile, name);
            break;
        default:
            break;
        }
        m_Profile.UpdateCurrentPreprocessing();
        // This selects the new entry in the combo, and the ApplyProfileSelection below reads that
        // selection. Without the refill it would read the old one and make the previous entry
        // current again.
        FillCurrentFormatProfiles();
    }
    ApplyProfileSelection();
}

void dlgCaptureFormat::DeleteProfile()
{
    const int format = m_Profile.GetVideoFormat();
    switch (format) {
    case kstCompressProfile::FormatVCD:
    case kstCompressProfile::FormatSVCD:
    case kstCompressProfile::FormatDVD: {
        MPEGProfile* current = m_Profile.GetCurrentMPEGProfile();
        if (!current || current->standard)
            break;
        const int removed = m_Profile.m_CurrentMPEGProfile;
        // The loop has no break, so the last built-in entry of the same format becomes the current
        // one after the deletion; without any, index 0 is used.
        int builtIn = -1;
        for (int i = 0; i < m_Profile.MPEGProfiles.GetSize(); ++i)
            if (m_Profile.MPEGProfiles[i]->standard && m_Profile.MPEGProfiles[i]->root == format)
                builtIn = i;
        m_Profile.m_CurrentMPEGProfile = builtIn >= 0 ? builtIn : 0;
        // The first fill moves the combos and the preprocessing pointer to the replacement while
        // the old entry still exists, so nothing refers to it when it is freed.
        FillMpegProfiles();
        RemoveEntry(m_Profile.MPEGProfiles, removed);
        // Entries behind the removed one have moved down. With entry 4 removed and 6 current, the
        // same profile is now at 5. The second fill then renews the list indexes kept in the
        // combo.
        if (m_Profile.m_CurrentMPEGProfile > removed)
            --m_Profile.m_CurrentMPEGProfile;
        FillMpegProfiles();
        break;
    }
    default: {
        // The other lists start with their built-in entries: index 0 stays.
#define MVX_DELETE_CURRENT(list, index, filler)                                                                        \
    {                                                                                                                  \
        const int removed = m_Profile.index;                                                                           \
        if (removed < 0 || removed >= m_Profile.list.GetSize() || m_Profile.list[removed]->standard)                   \
            break;                                                                                                     \
        m_Profile.index = 0;                                                                                           \
        filler();                                                                                                      \
        RemoveEntry(m_Profile.list, removed);                                                                          \
        filler();                                                                                                      \
    }
        // The break inside the macro is meant to leave this switch, which works because the body
        // is a plain block; a do-while wrapper would catch it. No index needs correcting
        // afterwards, since the entry that becomes current, 0, lies before the removed one.
        switch (format) {
        case kstCompressProfile::FormatAVI:
            MVX_DELETE_CURRENT(AVIProfiles, m_CurrentAVIProfile, FillAviProfiles)
            break;
        case kstCompressProfile::FormatWMV:
            MVX_DELETE_CURRENT(WMVProfiles, m_CurrentWMVProfile, FillWmvProfiles)
            break;
        case kstCompressProfile::FormatREAL:
            MVX_DELETE_CURRENT(RealProfiles, m_CurrentRealProfile, FillRealProfiles)
            break;
        case kstCompressProfile::Format3GP:
            MVX_DELETE_CURRENT(M3GPProfiles, m_CurrentM3GPProfile, Fill3gpProfiles)
            break;
        case kstCompressProfile::FormatMP4:
            MVX_DELETE_CURRENT(MPEG4Profiles, m_CurrentMPEG4Profile, FillMp4Profiles)
            break;
        default:
            break;
        }
#undef MVX_DELETE_CURRENT
        break;
    }
    }
    // Also runs when nothing was deleted, and brings the Del button and the name field in line
    // with the entry that is now current.
    ApplyProfileSelection();
}

// ---- General page ---------------------------------------------------------------------

void dlgCaptureFormat::UpdateVolumesSlider()
{
    CBitrateCalculation* calc = m_Profile.GetCurrentBitrateCalculation();
    CWnd* slider = FindControl(IDC_VOLUMES);
    if (!calc || !slider)
        return;
    // The minimum is set without a redraw and the maximum with one, so the slider repaints once
    // with both limits in place.
    slider->SendMessage(TBM_SETRANGEMIN, FALSE, calc->cdnumRange.minimum);
    slider->SendMessage(TBM_SETRANGEMAX, TRUE, calc->cdnumRange.maximum);
}

bool dlgCaptureFormat::OnGeneralCommand(UINT id, int code)
{
    // The id only tells that the pass combo was used; the value comes from the combo's selection.
    // It is stored in the current entry's preprocessing settings, and -1 for no selection is not
    // stored.
    if (id >= ID_PASS_FIRST && id < ID_PASS_FIRST + 3) {
        CWnd* combo = FindControl(IDC_MULTIPASS);
        if (combo && m_Profile.m_pCurrentPreprocessing) {
            int selected = static_cast<int>(combo->SendMessage(CB_GETCURSEL));
            if (selected >= 0)
                m_Profile.m_pCurrentPreprocessing->m_GeneralSettings.m_Multipass = selected;
        }
        return true;
    }
    switch (id) {
    case IDC_PROFILE_COMBO:
        // CBN_SELENDOK arrives when the user accepts a choice. Other notifications of this combo,
        // such as opening the list, do nothing but still return true, so that no later handler
        // sees them.
        if (code == CBN_SELENDOK) {
            DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
            ApplyProfileSelection();
        }
        return true;
    case IDC_GENERAL_PROFILES:
        if (code == CBN_SELENDOK) {
            DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
            CWnd* general = FindControl(IDC_GENERAL_PROFILES);
            const UINT pageId = CurrentFormatPage();
            CWnd* combo = pageId ? PageControl(pageId, IDC_PROFILE_COMBO) : nullptr;
            // Copying the position is enough because FillProfileCombos gives both combos the same
            // rows. The General combo has no item data, so the choice has to go through the format
            // page's combo, where ApplyProfileSelection finds the list index.
            if (general && combo)
                combo->SendMessage(CB_SETCURSEL, general->SendMessage(CB_GETCURSEL));
            ApplyProfileSelection();
        }
        return true;
    case IDC_PROFILE_NEW:
        DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
        NewProfile();
        return true;
    case IDC_PROFILE_DEL:
        DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
        DeleteProfile();
        return true;
    default:
        return false;
    }
}
