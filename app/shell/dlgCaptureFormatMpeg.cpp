// The editor's MPEG pages: the MPEG page with its quality ramp and
// quantiser matrix, the VCD, SVCD and DVD pages with their bit-rate
// sliders, ramps and help balloons, and the MPEG audio page.
#include "dlgCaptureFormat.h"

#include <commctrl.h>

#include <memory>

#include "CBitrateGradientCtrl.h"
#include "DebugTrace.h"
#include "EditorBalloonTip.h"
#include "EncodingOptionsResource.h"

namespace {

// The ramps under the three bit-rate sliders live as long as the program;
// each opening of the editor makes them anew on its pages.
std::unique_ptr<CBitrateGradientCtrl> g_bitrateRamps[3];

// The row number in kStandardPages is also the index into g_bitrateRamps, so CreateStandardPages
// needs both arrays to have the same length.
struct StandardPage {
    UINT page, templ, ramp;
};
const StandardPage kStandardPages[] = {{ID_PAGE_VCD, IDD_CF_VCD, IDC_VCD_RAMP},
                                       {ID_PAGE_SVCD, IDD_CF_SVCD, IDC_SVCD_RAMP},
                                       {ID_PAGE_DVD, IDD_CF_DVD, IDC_DVD_RAMP}};

struct HelpButton {
    UINT id, text;
};
const HelpButton kHelpButtons[] = {{IDC_MPEG_HELP, IDS_HELP_MPEG},
                                   {IDC_VCD_HELP, IDS_HELP_VCD},
                                   {IDC_SVCD_HELP, IDS_HELP_SVCD},
                                   {IDC_DVD_HELP, IDS_HELP_DVD}};

// True for the three disc formats; OnMpegUpdate uses it to keep the matrix commands disabled for
// every other output format.
bool IsMpeg(int format)
{
    return format == kstCompressProfile::FormatVCD || format == kstCompressProfile::FormatSVCD ||
           format == kstCompressProfile::FormatDVD;
}

int ComboSelection(CWnd* combo)
{
    return combo ? static_cast<int>(combo->SendMessage(CB_GETCURSEL)) : -1;
}

}  // namespace

// Gives up quietly when the page or its window could not be made. m_pQualityGradient must already
// point to a control object when the page has the ramp's holder, as it is used here without being
// created.
void dlgCaptureFormat::CreateMpegPages()
{
    nCmdDialog* mpeg = m_Pages.CreateDialog(IDD_CF_MPEG, ID_PAGE_MPEG);
    if (!mpeg || !mpeg->GetSafeHwnd())
        return;
    nCmdComboBox& modes = mpeg->GetCommandCombo(IDC_ENCODING_MODE);
    modes.AddCommand(1328, "Always recompress");
    modes.AddCommand(1329, "Direct Stream Copy");
    modes.AddCommand(1327, "Fast Requant");
    nCmdComboBox& matrices = mpeg->GetCommandCombo(IDC_QUANT_MATRIX);
    matrices.ResetContent();
    // OnMpegCommand stores the chosen row as m_QuantizationMatrix, so row and matrix index must
    // agree. That is why the list is emptied first and filled from 0: matrix 3 gets ID_QUANT_FIRST
    // + 3 and sits in row 3.
    for (int i = 0; i < 8; ++i)
        matrices.AddCommand(ID_QUANT_FIRST + i, MPEGProfile::GetQuantizationMatrixText(i));
    if (CWnd* holder = mpeg->GetDlgItem(IDC_QUALITY_RAMP)) {
        m_pQualityGradient->Create(CRect(0, 0, 340, 20), holder, IDC_QUALITY_RAMP);
        m_pQualityGradient->SetStartPegColour(RGB(0, 255, 0));
        m_pQualityGradient->SetEndPegColour(RGB(255, 0, 0));
        // Pegs lie on a scale from 0 to 1, so the ramp runs from green through yellow at the
        // middle and orange at 0.7 to red at the end, whatever the order of the calls.
        m_pQualityGradient->AddPeg(RGB(255, 127, 0), 0.7f);
        m_pQualityGradient->AddPeg(RGB(255, 255, 0), 0.5f);
        m_pQualityGradient->SetInterpolationMethod(CGradientCtrl::Linear);
        m_pQualityGradient->ShowPegs(false, false);
    }
}

void dlgCaptureFormat::CreateStandardPages()
{
    for (size_t i = 0; i < 3; ++i) {
        const StandardPage& info = kStandardPages[i];
        nCmdDialog* page = m_Pages.CreateDialog(info.templ, info.page);
        // Replaces the ramp of an earlier opening before the page is checked, so the old control
        // object goes even when the new page fails and the loop moves on.
        g_bitrateRamps[i].reset(new CBitrateGradientCtrl);
        if (!page || !page->GetSafeHwnd())
            continue;
        nCmdComboBox& prefilter = page->GetCommandCombo(IDC_PREFILTER);
        prefilter.AddCommand(1309, "Automatic");
        prefilter.AddCommand(1310, "Off");
        prefilter.AddCommand(1311, "On");
        // The page decides which lists are filled: VCD gets no interlacing choice, rate control is
        // for SVCD alone and the resolution choice for DVD alone.
        if (info.page != ID_PAGE_VCD) {
            nCmdComboBox& interlacing = page->GetCommandCombo(IDC_INTERLACING);
            interlacing.AddCommand(1305, "Automatic");
            interlacing.AddCommand(1306, "Off");
            interlacing.AddCommand(1307, "Top Field First");
            interlacing.AddCommand(1308, "Bottom Field First");
        }
        if (info.page == ID_PAGE_SVCD) {
            nCmdComboBox& rate = page->GetCommandCombo(IDC_RATE_CONTROL);
            rate.ResetContent();
            rate.AddCommand(1514, "Automatic");
            rate.AddCommand(1515, "Constant (CBR)");
            rate.AddCommand(1516, "Variable (VBR)");
            rate.SelectCommand(1514);
        }
        if (info.page == ID_PAGE_DVD) {
            nCmdComboBox& resolutions = page->GetCommandCombo(IDC_NONSTANDARD_RES);
            resolutions.AddCommand(1702, "Standard");
            resolutions.AddCommand(1703, "Allow SVCD");
            resolutions.AddCommand(1704, "Allow All");
        }
        if (CWnd* holder = page->GetDlgItem(info.ramp)) {
            RECT rect;
            holder->GetClientRect(&rect);
            // The ramp is made larger than its holder's client area: 200 by 20 pixels become 210
            // by 30.
            rect.right += 10;
            rect.bottom += 10;
            g_bitrateRamps[i]->Create(rect, holder, info.ramp);
        }
    }
}

// Picks the slider by output format and loads it from the current calculation, in bit/s. Formats
// other than VCD, SVCD, DVD and AVI return early, and so does a missing slider or calculation.
void dlgCaptureFormat::UpdateBitrateSlider()
{
    UINT sliderId = 0;
    switch (m_Profile.GetVideoFormat()) {
    case kstCompressProfile::FormatVCD:
        sliderId = IDC_VCD_BITRATE;
        break;
    case kstCompressProfile::FormatSVCD:
        sliderId = IDC_SVCD_BITRATE;
        break;
    case kstCompressProfile::FormatDVD:
        sliderId = IDC_DVD_BITRATE;
        break;
    case kstCompressProfile::FormatAVI:
        sliderId = IDC_AVI_BITRATE;
        break;
    default:
        return;
    }
    CWnd* slider = FindControl(sliderId);
    CBitrateCalculation* calc = m_Profile.GetCurrentBitrateCalculation();
    if (!slider || !calc)
        return;
    slider->SendMessage(TBM_SETPOS, TRUE, calc->bitrate);
    const BitrateRange& range = calc->AllowNonStandardBitrates ? calc->range : calc->rangeStd;
    // The lower limit is set without a redraw; the upper one then draws the slider with both
    // limits in place.
    slider->SendMessage(TBM_SETRANGEMIN, FALSE, range.minimum);
    slider->SendMessage(TBM_SETRANGEMAX, TRUE, range.maximum);
}

bool dlgCaptureFormat::OnMpegCommand(UINT id, int code)
{
    (void)code;
    MPEGProfile* mpeg = m_Profile.GetCurrentMPEGProfile();
    for (const HelpButton& help : kHelpButtons) {
        if (help.id == id) {
            DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
            ShowEditorBalloonTip(this, &m_pBalloonTip, help.text);
            return true;
        }
    }
    // The flag is not changed here. The profile's own handler has already had the command, so the
    // slider only has to take up the range that now applies.
    if (id == IDC_NONSTANDARD_BITRATES) {
        DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
        UpdateBitrateSlider();
        return true;
    }
    if (id == IDC_AUTO_FIT) {
        DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
        UpdateVolumesSlider();
        UpdateBitrateSlider();
        return true;
    }
    // The member pointer lets one loop serve four profile fields: first and count give the command
    // ids, combo the list to read and field the place to store the row.
    struct ListField {
        UINT first;
        int count;
        UINT combo;
        int32_t MPEGProfile::*field;
    };
    const ListField fields[] = {{ID_QUANT_FIRST, 8, IDC_QUANT_MATRIX, &MPEGProfile::m_QuantizationMatrix},
                                {ID_SAMPLING_FIRST, 7, IDC_SAMPLING, &MPEGProfile::m_SamplingFrequency},
                                {ID_CHANNELS_FIRST, 4, IDC_CHANNELS, &MPEGProfile::m_ChannelMode},
                                {ID_AUDIO_BITRATE_FIRST, 9, IDC_AUDIO_BITRATE, &MPEGProfile::m_MPEGAudioBitrate}};
    for (const ListField& f : fields) {
        // The range excludes its end: with a count of 8, first + 7 is the last id accepted.
        if (id >= f.first && id < f.first + f.count) {
            // The stored value is the row selected in the combo, not id minus first, so each list
            // must be filled in the order of the field's values. Without a selection the field
            // keeps its value.
            int selected = ComboSelection(FindControl(f.combo));
            if (mpeg && selected >= 0)
                mpeg->*f.field = selected;
            return true;
        }
    }
    return false;
}

bool dlgCaptureFormat::OnMpegUpdate(UINT id, CCmdUI* ui)
{
    MPEGProfile* mpeg = m_Profile.GetCurrentMPEGProfile();
    CBitrateCalculation* calc = m_Profile.GetCurrentBitrateCalculation();
    for (const HelpButton& help : kHelpButtons) {
        if (help.id == id) {
            ui->Enable(TRUE);
            return true;
        }
    }
    if (id == IDC_NONSTANDARD_BITRATES) {
        // Automatic fitting and the wider bit-rate range exclude each other in this direction:
        // while fitting is on, the box is disabled but still shows its stored state.
        ui->Enable(calc && !calc->AutoFitToMediaSize && calc->CanSetBitrates());
        ui->SetCheck(calc && calc->AllowNonStandardBitrates);
        return true;
    }
    if (id == IDC_AUTO_FIT) {
        // Fitting needs a media size to fit into, so the box stays disabled for an unlimited size,
        // without preprocessing settings or when the rates cannot be set.
        CPreprocessing* pre = m_Profile.m_pCurrentPreprocessing;
        ui->Enable(calc && calc->CanSetBitrates() && pre &&
                   pre->m_GeneralSettings.m_MediaSize.mode != CMediaSize::Unlimited);
        ui->SetCheck(calc && calc->AutoFitToMediaSize);
        return true;
    }
    if (id >= ID_QUANT_FIRST && id < ID_QUANT_FIRST + 8) {
        // Built-in sub-profiles cannot have their matrix changed, so the eight items are enabled
        // only for a profile of the user's own in a disc format.
        ui->Enable(IsMpeg(m_Profile.GetVideoFormat()) && mpeg && !mpeg->standard);
        return true;
    }
    // The sampling, channel and audio bit-rate ids that OnMpegCommand accepts are not claimed
    // here, so their update requests count as unhandled by this page.
    return false;
}
