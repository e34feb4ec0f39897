// The editor's AVI page: the system's video and audio compressors for the
// current AVI sub-profile, the codec's own configuration dialog with the
// state block it leaves, the audio format and the video bit rate of codecs
// whose rate the program sets.
#include "dlgCaptureFormat.h"

#include <commctrl.h>
#include <uuids.h>

#include <cctype>
#include <cstring>
#include <vector>

#include "DebugTrace.h"
#include "EncodingOptionsResource.h"
#include "dlgCaptureFormatShared.h"
#include "nWndHelper.h"

namespace {

// Only the end of the text counts, compared in upper case. For the 9-character text "Some XviD"
// and the tail "XVID", start points at offset 5 and the four letters match.
bool EndsWithNoCase(const CString& text, const char* tail)
{
    const size_t length = std::strlen(tail);
    const size_t size = static_cast<size_t>(text.GetLength());
    // This test must come before the pointer arithmetic below: a text shorter than the tail would
    // put start before the string.
    if (size < length)
        return false;
    const char* start = static_cast<const char*>(text) + size - length;
    for (size_t i = 0; i < length; ++i)
        if (std::toupper(static_cast<unsigned char>(start[i])) != std::toupper(static_cast<unsigned char>(tail[i])))
            return false;
    return true;
}

void FillFromModel(CWnd* combo, iMapServer* model)
{
    if (combo && model)
        nWndHelper(combo->GetSafeHwnd()).FillCombo(model, 0);
}

}  // namespace

// The two codec lists come from the system's device enumerator, the format list from the audio
// compressor of the current sub-profile. OnAviCommand uses the chosen codec row as the device
// index, so the rows must stay in the enumerator's order.
void dlgCaptureFormat::FillAviCodecs()
{
    DirectShow::nSystemDeviceEnum& devices = EditorDeviceEnum();
    FillFromModel(PageControl(ID_PAGE_AVI, IDC_AVI_AUDIO_CODEC), devices.GetDeviceList(CLSID_AudioCompressorCategory));
    if (dsuAVICompressProfile* avi = m_Profile.GetCurrentAVIProfile())
        FillFromModel(PageControl(ID_PAGE_AVI, IDC_AVI_AUDIO_FORMAT), &avi->m_AudioCompressor.m_Formats);
    FillFromModel(PageControl(ID_PAGE_AVI, IDC_AVI_VIDEO_CODEC), devices.GetDeviceList(CLSID_VideoCompressorCategory));
}

// Between Create and Release the codec gets its stored state block, shows its dialog and gives the
// block back. Without an AVI sub-profile nothing happens.
void dlgCaptureFormat::ConfigureVideoCodec()
{
    dsuAVICompressProfile* avi = m_Profile.GetCurrentAVIProfile();
    if (!avi)
        return;
    dsuVideoCompressor& codec = avi->m_VideoCompressor;
    codec.Create();
    DirectShow::iAMVfwCompressDialogs dialogs = codec.m_Dialogs;
    IAMVfwCompressDialogs* raw = dialogs.IsValid() ? static_cast<IAMVfwCompressDialogs*>(dialogs) : nullptr;
    if (!raw) {
        // The codec is gone: its old state cannot be handed to anything.
        codec.SetState(nullptr, 0);
    } else {
        // A block that lacks its size, its serialized flag or its data is not handed over; the
        // dialog then opens on whatever the codec holds after Create.
        if (codec.icStateSize > 0 && codec.icStateSerialized && codec.GetState())
            raw->SetState(codec.GetState(), codec.icStateSize);
        HWND owner = AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : m_hWnd;
        if (raw->ShowDialog(VfwCompressDialog_Config, owner) == S_OK && codec.icStateSize > 0) {
            std::vector<uint8_t> block(static_cast<size_t>(codec.icStateSize));
            int size = codec.icStateSize;
            // size tells the codec how much room the buffer has. If the call fails, the state
            // stored before and its flag stay as they were.
            if (raw->GetState(block.data(), &size) == S_OK) {
                codec.SetState(block.data(), codec.icStateSize);
                codec.icStateSerialized = true;
            }
        }
        // A cancelled dialog keeps the configuration made before.
    }
    dialogs.Release();
    codec.Release();
}

// True means that the id belongs to this page, even when the command changed nothing; this is why
// other combo notifications and a missing sub-profile also end in true.
bool dlgCaptureFormat::OnAviCommand(UINT id, int code)
{
    dsuAVICompressProfile* avi = m_Profile.GetCurrentAVIProfile();
    DirectShow::nSystemDeviceEnum& devices = EditorDeviceEnum();
    switch (id) {
    case IDC_AVI_VIDEO_CODEC: {
        // CBN_SELENDOK marks a choice the user confirmed; moving through an open list or
        // cancelling it sends other notifications, which must not change the profile.
        if (code != CBN_SELENDOK || !avi)
            return true;
        int selected = static_cast<int>(FindControl(id)->SendMessage(CB_GETCURSEL));
        DirectShow::nSystemDeviceEnum::DEVICE* device = devices.GetDevice(CLSID_VideoCompressorCategory, selected);
        if (!device)
            return true;
        avi->m_VideoCompressor.Configure(device->displayName);
        avi->CompressVideo = true;
        // Only a friendly name ending in XVID gets a rate here: 3500000 bit/s within 1000000 to
        // 8000000. Both ranges get the same limits, so the slider's span does not depend on
        // AllowNonStandardBitrates.
        if (EndsWithNoCase(device->friendlyName, "XVID")) {
            avi->canVideoBitrate = true;
            avi->bitrateStd = 3500000;
            avi->bitrate = 3500000;
            avi->range.Set(1000000, 8000000);
            avi->rangeStd.Set(1000000, 8000000);
            UpdateBitrateSlider();
        } else {
            avi->canVideoBitrate = false;
        }
        return true;
    }
    case IDC_AVI_AUDIO_CODEC: {
        if (code != CBN_SELENDOK || !avi)
            return true;
        int selected = static_cast<int>(FindControl(id)->SendMessage(CB_GETCURSEL));
        DirectShow::nSystemDeviceEnum::DEVICE* device = devices.GetDevice(CLSID_AudioCompressorCategory, selected);
        if (!device)
            return true;
        // EnumFormats must run before FormatIndex, GetBitrate and m_Formats are used below, since
        // those have to describe the compressor just chosen.
        avi->m_AudioCompressor.EnumFormats(device->displayName);
        avi->CompressAudio = true;
        if (EndsWithNoCase(device->friendlyName, "MPEG LAYER-3")) {
            avi->canAudioBitrate = true;
            // A negative FormatIndex means that no format is selected; the rate is then recorded
            // as 0 and GetBitrate is not called.
            avi->m_AudioBitrate = avi->m_AudioCompressor.FormatIndex >= 0 ? avi->m_AudioCompressor.GetBitrate() : 0;
        } else {
            avi->canAudioBitrate = false;
            avi->m_AudioBitrate = 0;
        }
        FillFromModel(PageControl(ID_PAGE_AVI, IDC_AVI_AUDIO_FORMAT), &avi->m_AudioCompressor.m_Formats);
        return true;
    }
    case IDC_AVI_AUDIO_FORMAT:
        if (code == CBN_SELENDOK && avi)
            avi->m_AudioCompressor.SelectFormat(static_cast<int>(FindControl(id)->SendMessage(CB_GETCURSEL)));
        return true;
    case IDC_AVI_CONFIGURE:
        DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
        ConfigureVideoCodec();
        return true;
    case IDC_AVI_VIDEO:
        DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
        // Flips the stored flag without reading the button; OnAviUpdate draws the check mark from
        // that flag.
        if (avi)
            avi->CompressVideo = !avi->CompressVideo;
        return true;
    case IDC_AVI_AUDIO:
        DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
        if (avi)
            avi->CompressAudio = !avi->CompressAudio;
        return true;
    case IDC_AVI_BITRATE:
        // Only a slider with the focus may write the rate. It counts in bit/s while the label
        // shows thousands, cut to whole numbers: 3499999 appears as 3499.
        if (avi && IsFocused(id)) {
            avi->bitrate = SliderPos(id);
            CString text;
            text.Format("%d", avi->bitrate / 1000);
            if (CWnd* label = PageControl(ID_PAGE_AVI, IDC_AVI_BITRATE_TEXT))
                label->SetWindowText(text);
        }
        return true;
    default:
        return false;
    }
}

// Copes with a missing AVI sub-profile: the selections stay as they are, the check marks are
// cleared and the rate text is emptied.
bool dlgCaptureFormat::OnAviUpdate(UINT id, CCmdUI* ui)
{
    dsuAVICompressProfile* avi = m_Profile.GetCurrentAVIProfile();
    DirectShow::nSystemDeviceEnum& devices = EditorDeviceEnum();
    const bool isAvi = m_Profile.GetVideoFormat() == kstCompressProfile::FormatAVI;
    CWnd* control = ui->m_pOther;
    switch (id) {
    case IDC_AVI_VIDEO_CODEC:
    case IDC_AVI_AUDIO_CODEC: {
        const GUID& category =
            id == IDC_AVI_VIDEO_CODEC ? CLSID_VideoCompressorCategory : CLSID_AudioCompressorCategory;
        ui->Enable(isAvi && devices.GetDeviceCount(category) > 0);
        if (control && avi) {
            const CString& name = id == IDC_AVI_VIDEO_CODEC ? avi->m_VideoCompressor.m_sDisplayName
                                                            : avi->m_AudioCompressor.m_sDisplayName;
            // An empty display name means that no codec is chosen, and CB_SETCURSEL with -1 clears
            // the selection.
            int position = name.IsEmpty() ? -1 : devices.FindDevice(category, nullptr, nullptr, name);
            // An open list is left alone, because setting the selection would move the highlight
            // away from the row the user is on.
            if (!control->SendMessage(CB_GETDROPPEDSTATE))
                control->SendMessage(CB_SETCURSEL, position);
        }
        return true;
    }
    case IDC_AVI_AUDIO_FORMAT:
        ui->Enable(TRUE);
        if (control && avi && !control->SendMessage(CB_GETDROPPEDSTATE))
            control->SendMessage(CB_SETCURSEL, avi->m_AudioCompressor.FormatIndex);
        return true;
    case IDC_AVI_CONFIGURE:
        ui->Enable(isAvi && avi && avi->m_VideoCompressor.HasCompressor());
        return true;
    case IDC_AVI_VIDEO:
        ui->Enable(isAvi && avi && avi->m_VideoCompressor.HasCompressor());
        ui->SetCheck(avi && avi->CompressVideo);
        return true;
    case IDC_AVI_AUDIO:
        ui->Enable(isAvi && avi && avi->m_AudioCompressor.HasCompressor());
        ui->SetCheck(avi && avi->CompressAudio);
        return true;
    case IDC_AVI_BITRATE:
        // While the slider has the focus, OnAviCommand takes its position as input; writing the
        // stored rate back at that time could pull the thumb from under the user.
        if (!IsFocused(id)) {
            ui->Enable(avi && avi->canVideoBitrate);
            if (avi && control)
                control->SendMessage(TBM_SETPOS, TRUE, avi->bitrate);
        }
        return true;
    case IDC_AVI_BITRATE_TEXT: {
        ui->Enable(avi && avi->canVideoBitrate);
        CString text;
        if (avi)
            text.Format("%d", avi->bitrate / 1000);
        ui->SetText(text);
        return true;
    }
    default:
        return false;
    }
}
