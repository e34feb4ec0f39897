// The editor's PreProcessing and VDub-Filters pages: the current
// preprocessing record's aspect, crop, resolution, frame rate and rotation,
// and the ordered VirtualDub plug-in list with its settings blocks.
#include "dlgCaptureFormat.h"

#include <commctrl.h>

#include <cstdlib>

#include "DebugTrace.h"
#include "EncodingOptionsResource.h"
#include "dlgCaptureFormatShared.h"
#include "nBaseFilter.h"
#include "nFilePath.h"
#include "nLogger.h"
#include "vdubwrap_interface.h"

namespace {

// Decides two things that must agree: ShowPreprocessing lists only standard rates for these
// formats, and OnPreprocessingCommand reads the frame-rate command accordingly.
bool IsMpeg(int format)
{
    return format == kstCompressProfile::FormatVCD || format == kstCompressProfile::FormatSVCD ||
           format == kstCompressProfile::FormatDVD;
}

// CB_GETCURSEL gives CB_ERR, which is -1, when nothing is selected, so a missing combo and an
// empty selection look the same and callers need only test for >= 0.
int ComboSelection(CWnd* combo)
{
    return combo ? static_cast<int>(combo->SendMessage(CB_GETCURSEL)) : -1;
}

void SetNumber(CWnd* edit, int value)
{
    if (!edit)
        return;
    CString text;
    text.Format("%d", value);
    edit->SetWindowText(text);
}

// A missing control yields an empty string, which std::atoi in OnPreprocessingCommand turns into
// 0.
CString ControlText(CWnd* control)
{
    CString text;
    if (control)
        control->GetWindowText(text);
    return text;
}

// The host filter with its plug-in interface, released together.
class VdubHost {
public:
    // m_wrap stays null when the filter cannot be created or does not offer the interface, so test
    // the object as a bool before using the arrow operator.
    VdubHost() : m_filter(CLSID_Vdubwrap)
    {
        if (m_filter.IsValid())
            m_filter.GetInterface(IID_IVdubwrap, reinterpret_cast<void**>(&m_wrap));
    }
    // The destructor's body runs before the members are destroyed, so the interface is released
    // while m_filter still exists.
    ~VdubHost()
    {
        if (m_wrap)
            m_wrap->Release();
    }
    IVdubwrap* operator->() const { return m_wrap; }
    explicit operator bool() const { return m_wrap != nullptr; }

private:
    DirectShow::nBaseFilter m_filter;
    IVdubwrap* m_wrap = nullptr;
};

// A chooser, when one is set, replaces the file dialog altogether. AddVDubFilter takes an empty
// result as "nothing chosen".
CString ChoosePlugin()
{
    if (dlgCaptureFormat::PluginChooser chooser = EditorPluginChooser())
        return chooser();
    const char* path = FileDialog(IDS_VDUB_FILTER, true, "vdf");
    return path ? CString(path) : CString();
}

}  // namespace

// Copies the current record into the controls. Each control is looked up and tested on its own,
// because a page may have no window yet; without a current record the controls keep what they
// show.
void dlgCaptureFormat::ShowPreprocessing()
{
    CPreprocessing* pre = m_Profile.m_pCurrentPreprocessing;
    if (!pre)
        return;
    // The stored aspect is used directly as a list index, and OnPreprocessingCommand stores the
    // index back, so the order of the combo's entries is part of the record's meaning. Crop mode
    // and rotation work the same way.
    if (CWnd* aspect = FindControl(IDC_ASPECT))
        aspect->SendMessage(CB_SETCURSEL, pre->m_AspectRatio);
    if (CWnd* crop = FindControl(IDC_CROP_MODE))
        crop->SendMessage(CB_SETCURSEL, pre->m_StandardCrop.GetMode());
    nCmdDialog& page = m_Pages.GetDialog(ID_PAGE_PREPROCESSING);
    if (page.GetSafeHwnd()) {
        // Selected by command and not by position, since FillResolutions may leave modes out and
        // so shift the positions.
        page.GetCommandCombo(IDC_RESOLUTION).SelectCommand(ID_RESOLUTION_FIRST + pre->m_Resolution.GetMode());
        if (pre->m_Resolution.GetMode() == CResolution::Custom) {
            SetNumber(FindControl(IDC_RES_WIDTH), pre->m_Resolution.GetWidth());
            SetNumber(FindControl(IDC_RES_HEIGHT), pre->m_Resolution.GetHeight());
        }
        // For the MPEG formats only the standard rates are offered; a command
        // carries the list position.
        nCmdComboBox& rates = page.GetCommandCombo(IDC_FRAMERATE);
        rates.ResetContent();
        const bool mpeg = IsMpeg(m_Profile.GetVideoFormat());
        // listed counts the entries added so far, which is also the position the next entry will
        // get; selected stays -1, meaning no selection, if no mode matches.
        int listed = 0, selected = -1;
        for (int mode = 0; mode < CStandardFramerate::ModeCount; ++mode) {
            CStandardFramerate rate;
            rate.Set(mode);
            // Tested before the MPEG skip, so a current mode that is not offered still marks the
            // position of the next entry to be added.
            if (mode == pre->m_StandardFramerates.GetMode())
                selected = listed;
            if (mpeg && !rate.IsStandardRate())
                continue;
            // The command carries the position, not the mode. If modes 0 to 2 are skipped for
            // MPEG, mode 3 gets ID_FRAMERATE_FIRST + 0, and OnPreprocessingCommand has to add the
            // 3 again.
            rates.AddCommand(ID_FRAMERATE_FIRST + listed, CStandardFramerate::GetText(mode));
            ++listed;
        }
        rates.SetCurSel(selected);
    }
    if (CWnd* rotation = FindControl(IDC_ROTATION))
        rotation->SendMessage(CB_SETCURSEL, pre->m_StandardRotation);
    if (CWnd* passes = FindControl(IDC_MULTIPASS))
        passes->SendMessage(CB_SETCURSEL, pre->m_GeneralSettings.m_Multipass);
    if (CWnd* gain = FindControl(IDC_GAIN)) {
        gain->SendMessage(TBM_SETPOS, FALSE, pre->m_AudioGain);
        gain->SendMessage(TBM_SETRANGEMIN, FALSE, -100);
        gain->SendMessage(TBM_SETRANGEMAX, TRUE, 6);
    }
    // The media size is shown only when the current calculation exists and can work out a video
    // bitrate.
    CBitrateCalculation* calc = m_Profile.GetCurrentBitrateCalculation();
    if (calc && calc->canVideoBitrate)
        if (CWnd* sizes = FindControl(IDC_MEDIA_SIZE))
            sizes->SendMessage(CB_SETCURSEL, pre->m_GeneralSettings.m_MediaSize.mode);
}

// Rebuilds the list from the modes that fit. A limit of 0 or less means no limit in that
// direction. Emptying the combo also drops its selection, which is not restored here;
// ShowPreprocessing selects the current mode again.
void dlgCaptureFormat::FillResolutions(int maxWidth, int maxHeight, bool offerAuto, bool offerCustom,
                                       bool offerOneToOne)
{
    nCmdDialog& page = m_Pages.GetDialog(ID_PAGE_PREPROCESSING);
    if (!page.GetSafeHwnd())
        return;
    nCmdComboBox& combo = page.GetCommandCombo(IDC_RESOLUTION);
    combo.ResetContent();
    for (int mode = 0; mode < CResolution::ModeCount; ++mode) {
        CResolution size;
        size.Set(mode, 0, 0);
        if (maxWidth > 0 && size.GetWidth() > maxWidth)
            continue;
        if (maxHeight > 0 && size.GetHeight() > maxHeight)
            continue;
        if ((mode == CResolution::Auto && !offerAuto) || (mode == CResolution::Custom && !offerCustom) ||
            (mode == CResolution::OneToOne && !offerOneToOne))
            continue;
        // The command carries the mode itself, so skipped modes leave gaps in the ids but never
        // change what an entry stands for.
        combo.AddCommand(ID_RESOLUTION_FIRST + mode, CResolution::GetText(mode));
    }
}

// Returns true for each id that belongs to the page, even when there is no record or no selection
// to store, and false for other ids.
bool dlgCaptureFormat::OnPreprocessingCommand(UINT id, int code)
{
    CPreprocessing* pre = m_Profile.m_pCurrentPreprocessing;
    // The id only tells that one of the six aspect entries was chosen; the value comes from the
    // combo's selection.
    if (id >= ID_ASPECT_FIRST && id < ID_ASPECT_FIRST + 6) {
        int selected = ComboSelection(FindControl(IDC_ASPECT));
        if (pre && selected >= 0)
            pre->m_AspectRatio = selected;
        return true;
    }
    if (id >= ID_CROP_FIRST && id < ID_CROP_FIRST + CStandardCrop::ModeCount) {
        int selected = ComboSelection(FindControl(IDC_CROP_MODE));
        if (pre && selected >= 0)
            pre->m_StandardCrop.Set(selected, -1, -1);
        return true;
    }
    if (id >= ID_RESOLUTION_FIRST && id < ID_RESOLUTION_FIRST + CResolution::ModeCount) {
        // The mode is taken from the id. The combo's position would not do: once one mode is left
        // out, each later entry sits at least one place below its mode.
        if (pre)
            pre->m_Resolution.Set(static_cast<int>(id - ID_RESOLUTION_FIRST), 0, 0);
        return true;
    }
    if (id >= ID_FRAMERATE_FIRST && id < ID_FRAMERATE_FIRST + CStandardFramerate::ModeCount) {
        // For MPEG, position 0 becomes mode 3 and position 2 becomes mode 5; for other formats
        // position 2 stays mode 2. This holds only while the standard rates are one unbroken run
        // that starts at mode 3.
        int position = static_cast<int>(id - ID_FRAMERATE_FIRST);
        if (pre) {
            // The n-th standard rate for the MPEG formats, the mode itself otherwise.
            pre->m_StandardFramerates.Set(IsMpeg(m_Profile.GetVideoFormat()) ? position + 3 : position);
        }
        return true;
    }
    if (id >= ID_ROTATION_FIRST && id < ID_ROTATION_FIRST + 4) {
        int selected = ComboSelection(FindControl(IDC_ROTATION));
        if (pre && selected >= 0)
            pre->m_StandardRotation = selected;
        return true;
    }
    if (id == IDC_CROP_H || id == IDC_CROP_V || id == IDC_RES_WIDTH || id == IDC_RES_HEIGHT) {
        // EN_CHANGE also arrives when the program itself sets the text, as ShowPreprocessing and
        // OnPreprocessingUpdate do. Only a field with the focus is taken as user input, so such
        // changes are not written back to the record.
        if (code != EN_CHANGE || !pre || !IsFocused(id))
            return true;
        // Runs at each keystroke: typing 720 stores 7, then 72, then 720. Empty or non-numeric
        // text stores 0.
        int value = std::atoi(ControlText(FindControl(id)));
        switch (id) {
        case IDC_CROP_H:
            pre->m_StandardCrop.SetWidth(value);
            break;
        case IDC_CROP_V:
            pre->m_StandardCrop.SetHeight(value);
            break;
        case IDC_RES_WIDTH:
            pre->m_Resolution.SetWidth(value);
            break;
        default:
            pre->m_Resolution.SetHeight(value);
            break;
        }
        return true;
    }
    return false;
}

bool dlgCaptureFormat::OnPreprocessingUpdate(UINT id, CCmdUI* ui)
{
    CPreprocessing* pre = m_Profile.m_pCurrentPreprocessing;
    const int format = m_Profile.GetVideoFormat();
    const bool locked = CurrentSubProfileIsStandard();
    if (id >= ID_RESOLUTION_FIRST && id < ID_RESOLUTION_FIRST + CResolution::ModeCount) {
        // A standard sub-profile fixes the resolution for the MPEG, 3GP and MP4 formats. The frame
        // rate below is fixed for the same formats except MP4, where it stays selectable.
        ui->Enable(!(locked && (IsMpeg(format) || format == kstCompressProfile::Format3GP ||
                                format == kstCompressProfile::FormatMP4)));
        return true;
    }
    if (id >= ID_FRAMERATE_FIRST && id < ID_FRAMERATE_FIRST + CStandardFramerate::ModeCount) {
        ui->Enable(!(locked && (IsMpeg(format) || format == kstCompressProfile::Format3GP)));
        return true;
    }
    if (id == IDC_CROP_H || id == IDC_CROP_V || id == IDC_RES_WIDTH || id == IDC_RES_HEIGHT) {
        const bool crop = id == IDC_CROP_H || id == IDC_CROP_V;
        // The number fields can be edited only while their own mode is Custom; in the other modes
        // they just display the record's values.
        ui->Enable(pre && (crop ? pre->m_StandardCrop.GetMode() == CStandardCrop::Custom
                                : pre->m_Resolution.GetMode() == CResolution::Custom));
        // The focused field is left alone, because writing the stored number back would disturb
        // the typing: a field just cleared would at once show 0 again.
        if (pre && !IsFocused(id)) {
            int value = id == IDC_CROP_H      ? pre->m_StandardCrop.GetWidth()
                        : id == IDC_CROP_V    ? pre->m_StandardCrop.GetHeight()
                        : id == IDC_RES_WIDTH ? pre->m_Resolution.GetWidth()
                                              : pre->m_Resolution.GetHeight();
            CString text;
            text.Format("%d", value);
            ui->SetText(text);
        }
        return true;
    }
    return false;
}

// ---- VirtualDub filters -----------------------------------------------------------------

void dlgCaptureFormat::FillVDubList()
{
    CWnd* list = PageControl(ID_PAGE_VDUB, IDC_VDUB_LIST);
    if (!list)
        return;
    // Emptied before the record is tested, so that no record means an empty list. This also drops
    // the selection, which callers set again where they want one.
    list->SendMessage(LB_RESETCONTENT);
    CPreprocessing* pre = m_Profile.m_pCurrentPreprocessing;
    if (!pre)
        return;
    // Entries go in by array order, because the list position is used as the index into m_VDubs; a
    // list box that sorts would break that.
    for (int i = 0; i < pre->m_VDubs.GetSize(); ++i)
        list->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(pre->m_VDubs[i].path)));
}

void dlgCaptureFormat::AddVDubFilter()
{
    CPreprocessing* pre = m_Profile.m_pCurrentPreprocessing;
    if (!pre)
        return;
    CString path = ChoosePlugin();
    if (path.IsEmpty())
        return;
    CVDubSetting setting;
    setting.path = path;
    {
        // The inner block ends the host's life, and with it the loaded plug-in's interface, before
        // the setting is stored and the list refilled.
        VdubHost host;
        // LoadFilter and GetBlobSize report success as 0. A plug-in that does not load is still
        // added, with its path and the default values of the other fields.
        if (host && host->LoadFilter(path) == 0) {
            int size = 0;
            setting.canConfigure = host->GetBlobSize(&size) == 0;
            setting.size = size;
        }
    }
    pre->m_VDubs.Add(setting);
    FillVDubList();
}

void dlgCaptureFormat::ConfigureVDubFilter()
{
    CPreprocessing* pre = m_Profile.m_pCurrentPreprocessing;
    if (!pre || m_nVDubSelection < 0 || m_nVDubSelection >= pre->m_VDubs.GetSize())
        return;
    // A reference into the array, so m_VDubs must not be added to or removed from while it is in
    // use.
    CVDubSetting& setting = pre->m_VDubs[m_nVDubSelection];
    VdubHost host;
    if (!host || host->LoadFilter(setting.path) != 0)
        return;
    // The stored settings go in before Configure, so that the plug-in's dialog starts from them.
    // serialized is set only after a block has been read successfully.
    if (setting.serialized && setting.GetData())
        host->SetBlob(setting.GetData(), setting.size);
    Log("VirtualDub filter loaded.");
    if (host->Configure(0) != 0)
        return;
    // Read into a block of our own first: a plug-in that cannot hand its
    // settings over leaves the stored ones as they were.
    if (!setting.canConfigure || setting.size <= 0)
        return;
    std::vector<uint8_t> block(static_cast<size_t>(setting.size));
    // A separate variable, so that whatever GetBlob writes to it leaves setting.size, the length
    // found when the filter was added, untouched.
    int size = setting.size;
    if (host->GetBlob(block.data(), &size) == 0) {
        setting.SetData(block.data(), setting.size);
        setting.serialized = true;
    }
}

bool dlgCaptureFormat::OnVDubCommand(UINT id)
{
    CPreprocessing* pre = m_Profile.m_pCurrentPreprocessing;
    CWnd* list = PageControl(ID_PAGE_VDUB, IDC_VDUB_LIST);
    const int selected = m_nVDubSelection;
    switch (id) {
    case IDC_VDUB_ADD:
        DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
        AddVDubFilter();
        return true;
    case IDC_VDUB_REMOVE:
        DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
        if (pre && selected >= 0 && selected < pre->m_VDubs.GetSize()) {
            // The next filter moves up into the freed place and is selected: removing position 1
            // of A, B, C selects C. After removing the last entry the position lies past the end
            // and nothing is selected.
            pre->m_VDubs.RemoveAt(selected);
            FillVDubList();
            if (list)
                list->SendMessage(LB_SETCURSEL, selected);
        }
        return true;
    case IDC_VDUB_HIGHER:
        DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
        // The filter above moves below the selected one; the selection stays
        // at its position.
        if (pre && selected > 0 && selected < pre->m_VDubs.GetSize()) {
            // Copied by value, since RemoveAt drops the element before InsertAt puts it back. With
            // A, B, C and position 2, B is taken out, leaving A, C, and goes in at 2, giving A, C,
            // B.
            CVDubSetting above = pre->m_VDubs[selected - 1];
            pre->m_VDubs.RemoveAt(selected - 1);
            pre->m_VDubs.InsertAt(selected, above);
            FillVDubList();
            if (list)
                list->SendMessage(LB_SETCURSEL, selected);
        }
        return true;
    case IDC_VDUB_LOWER:
        DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
        if (pre && selected >= 0 && selected + 1 < pre->m_VDubs.GetSize()) {
            // The insert position counts in the shortened list. With A, B, C and position 0,
            // removing A leaves B, C, and inserting at 1 gives B, A, C; the selection follows A to
            // position 1.
            CVDubSetting moved = pre->m_VDubs[selected];
            pre->m_VDubs.RemoveAt(selected);
            pre->m_VDubs.InsertAt(selected + 1, moved);
            FillVDubList();
            if (list)
                list->SendMessage(LB_SETCURSEL, selected + 1);
        }
        return true;
    case IDC_VDUB_CONFIGURE:
        DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
        ConfigureVDubFilter();
        return true;
    default:
        return false;
    }
}

bool dlgCaptureFormat::OnVDubUpdate(UINT id, CCmdUI* ui)
{
    CPreprocessing* pre = m_Profile.m_pCurrentPreprocessing;
    // No record counts as an empty list, which makes valid false. The Configure case relies on
    // that: it reads pre only after valid has been tested.
    const int count = pre ? pre->m_VDubs.GetSize() : 0;
    const int selected = m_nVDubSelection;
    const bool valid = selected >= 0 && selected < count;
    switch (id) {
    case IDC_VDUB_ADD:
        ui->Enable(TRUE);
        return true;
    case IDC_VDUB_REMOVE:
        ui->Enable(valid);
        return true;
    case IDC_VDUB_HIGHER:
        ui->Enable(valid && selected > 0);
        return true;
    case IDC_VDUB_LOWER:
        ui->Enable(valid && selected + 1 < count);
        return true;
    case IDC_VDUB_CONFIGURE:
        ui->Enable(valid && pre->m_VDubs[selected].canConfigure);
        return true;
    default:
        return false;
    }
}
