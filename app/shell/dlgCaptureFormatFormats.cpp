// The editor's WMV, RealVideo, 3GP and MP4 pages: the bit-rate sliders in
// kbit/s, the WMV audio setting, the video codec, audio choice and the MP4
// container of the current sub-profile.
#include "dlgCaptureFormat.h"

#include <commctrl.h>

#include "DebugTrace.h"
#include "EncodingOptionsResource.h"
#include "dlgCaptureFormatShared.h"
#include "nLogger.h"

namespace {

// Ties a slider to its label and to the one output format for which the pair is live. The command
// and update handlers walk the same table, so a new row serves both.
struct FormatSlider {
    UINT slider, text;
    int format;
};
const FormatSlider kSliders[] = {{IDC_WMV_BITRATE, IDC_WMV_BITRATE_TEXT, kstCompressProfile::FormatWMV},
                                 {IDC_3GP_BITRATE, IDC_3GP_BITRATE_TEXT, kstCompressProfile::Format3GP},
                                 {IDC_MP4_BITRATE, IDC_MP4_BITRATE_TEXT, kstCompressProfile::FormatMP4}};

// -1 stands for a missing combo as well as for one without a selection, since CB_GETCURSEL itself
// returns -1 then.
int ComboSelection(CWnd* combo)
{
    return combo ? static_cast<int>(combo->SendMessage(CB_GETCURSEL)) : -1;
}

void AddText(CWnd* combo, const char* text)
{
    combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

}  // namespace

// Rows must follow the profile's own index order, because OnFormatPageCommand stores the chosen
// row number as m_currentAudioProfile and the last line here selects by it.
void FillAudioProfileCombo(CWnd* combo, dsuMPEG4CompressProfile& profile)
{
    if (!combo)
        return;
    combo->SendMessage(CB_RESETCONTENT);
    for (int i = 0; i < profile.GetAudioProfileCount(); ++i)
        if (iMP4AudioProfile* audio = profile.GetAudioProfile(i))
            AddText(combo, audio->GetText());
    combo->SendMessage(CB_SETCURSEL, profile.m_currentAudioProfile);
}

void dlgCaptureFormat::FillCodecCombo(UINT comboId, int codec, bool enable)
{
    CWnd* combo = FindControl(comboId);
    if (!combo)
        return;
    combo->SendMessage(CB_RESETCONTENT);
    int count = 0;
    for (int i = 0; i < 2; ++i)
        if (const char* name = dsuMPEG4CompressProfile::GetCodecName(i)) {
            AddText(combo, name);
            ++count;
        }
    // Limits the selection to the last row: with two names, codec 0 selects row 0, and 1 or 5
    // selects row 1. With no names the result is -1, which selects nothing.
    combo->SendMessage(CB_SETCURSEL, codec < count - 1 ? codec : count - 1);
    combo->EnableWindow(enable);
}

void dlgCaptureFormat::FillContainerCombo(bool enable)
{
    CWnd* combo = FindControl(IDC_MP4_CONTAINER);
    dsuMPEG4CompressProfile* mp4 = m_Profile.GetCurrentMPEG4Profile();
    if (!combo || !mp4)
        return;
    combo->SendMessage(CB_RESETCONTENT);
    int count = 0;
    for (int kind = dsuMPEG4CompressProfile::MuxStandardMP4; kind <= dsuMPEG4CompressProfile::MuxPSP; ++kind)
        if (const char* name = dsuMPEG4CompressProfile::GetContainerKindName(kind)) {
            AddText(combo, name);
            ++count;
        }
    // Rows start at 0 and kinds at MuxStandardMP4, so the first kind is subtracted here and added
    // again in OnFormatPageCommand. The two must change together.
    const int position = mp4->GetMuxType() - dsuMPEG4CompressProfile::MuxStandardMP4;
    combo->SendMessage(CB_SETCURSEL, position < count - 1 ? position : count - 1);
    combo->EnableWindow(enable);
}

bool dlgCaptureFormat::OnFormatPageCommand(UINT id, int code)
{
    (void)code;
    CBitrateCalculation* calc = m_Profile.GetCurrentBitrateCalculation();
    for (const FormatSlider& s : kSliders) {
        if (id == s.slider) {
            // calc belongs to the current format, so the format test keeps a slider on another
            // format's page from overwriting its rate.
            if (calc && IsFocused(id) && m_Profile.GetVideoFormat() == s.format) {
                const int kbps = SliderPos(id);
                // The slider counts in kbit/s and the profile in bit/s: position 1500 is stored as
                // 1500000.
                calc->bitrate = kbps * 1000;
                CString text;
                text.Format("%d", kbps);
                if (CWnd* label = FindControl(s.text))
                    label->SetWindowText(text);
            }
            return true;
        }
        if (id == s.text) {
            DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
            return true;
        }
    }
    // Six consecutive ids stand for settings 0 to 5; ID_WMV_AUDIO_FIRST + 2 passes 2 to
    // SetAudioBitrate.
    if (id >= ID_WMV_AUDIO_FIRST && id < ID_WMV_AUDIO_FIRST + 6) {
        const int setting = static_cast<int>(id - ID_WMV_AUDIO_FIRST);
        Log("Setting WMV Audio-Profile %d", setting);
        if (dsuWMVCompressProfile* wmv = m_Profile.GetCurrentWMVProfile())
            wmv->m_WMVProfileGenerator.SetAudioBitrate(setting);
        return true;
    }
    dsuMPEG4CompressProfile* profile = nullptr;
    if (id == IDC_3GP_CODEC || id == IDC_3GP_AUDIO)
        profile = m_Profile.GetCurrentM3GPProfile();
    else if (id == IDC_MP4_CODEC || id == IDC_MP4_AUDIO || id == IDC_MP4_CONTAINER)
        profile = m_Profile.GetCurrentMPEG4Profile();
    else
        return false;
    const int selected = ComboSelection(FindControl(id));
    if (!profile)
        return true;
    if (id == IDC_3GP_CODEC || id == IDC_MP4_CODEC) {
        if (selected == 0 || selected == 1)
            profile->m_VideoCodec = selected;
    } else if (id == IDC_MP4_CONTAINER) {
        // A built-in sub-profile keeps its container whatever the combo says, and a selection of
        // -1 is never stored.
        if (selected >= 0 && selected <= 2 && !profile->standard)
            profile->SetMuxType(selected + dsuMPEG4CompressProfile::MuxStandardMP4);
    } else if (selected >= 0) {
        profile->m_currentAudioProfile = selected;
    }
    return true;
}

bool dlgCaptureFormat::OnFormatPageUpdate(UINT id, CCmdUI* ui)
{
    for (const FormatSlider& s : kSliders) {
        if (id == s.slider) {
            // A focused slider is the source of the rate, not its display, so its position and
            // enabled state are left alone until the focus moves on.
            if (!IsFocused(id)) {
                ui->Enable(m_Profile.GetVideoFormat() == s.format);
                if (ui->m_pOther)
                    ui->m_pOther->SendMessage(TBM_SETPOS, TRUE, m_nFormatKbps);
            }
            return true;
        }
        if (id == s.text) {
            ui->Enable(m_Profile.GetVideoFormat() == s.format);
            CString text;
            text.Format("%d", m_nFormatKbps);
            ui->SetText(text);
            return true;
        }
    }
    return false;
}
