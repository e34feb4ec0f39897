// The commands and update requests of the encoding-options editor's pages
// and the convert panel, and the profile files.
#include <cstdlib>

#include "AfxException.h"
#include "ArchiveItemFile.h"
#include "DebugTrace.h"
#include "kstCompressProfile.h"
#include "kstProfileHost.h"
#include "nFilePath.h"
#include "nLogger.h"

namespace {

// Private names for the two Windows message values, which the host and the edit control speak in.
const UINT kTrackbarSetPos = 0x405;  // TBM_SETPOS
const int kEditChange = 0x300;       // EN_CHANGE

// Pairs a control id with the setting value it stands for, so one table serves both the command
// and the matching check mark.
struct IdValue {
    UINT id;
    int value;
};

// The values are what GetVideoFormat() returns and SelectVideoFormat() takes, so a new format
// button needs a row here and no further branch.
const IdValue kFormatButtons[] = {{1900, 50},  {1901, 82},  {1902, 83},   {1903, 128},
                                  {1928, 512}, {1929, 256}, {1986, 2048}, {1988, 4096}};
const IdValue kTVButtons[] = {{1904, 0}, {1905, 1}, {1906, 2}};
// The encoder set-up reads -1 as "let the format decide", which comes to 0 for SVCD and DVD. 2 and
// 3 both mean interlaced coding, with the top field first and not first respectively.
const IdValue kInterlaceButtons[] = {{1305, -1}, {1306, 0}, {1307, 2}, {1308, 3}};
// Here too -1 leaves the choice to the format: FillVideoEncoderOptions turns it into 1 for VCD and
// into 0 for SVCD and DVD.
const IdValue kPrefilterButtons[] = {{1309, -1}, {1310, 0}, {1311, 1}};
const IdValue kResolutionButtons[] = {{1702, 0}, {1703, 1}, {1704, 2}};
// MPEG bit-rate sliders of the VCD, SVCD and DVD pages, with their format.
const IdValue kMpegSliders[] = {{1255, 50}, {1257, 82}, {1259, 83}};
// The texts beside the sliders; OnUpdate uses just the ids of this table, since each text shows
// the current profile's rate.
const IdValue kMpegSliderTexts[] = {{1254, 50}, {1256, 82}, {1258, 83}};
// Enabled here, handled by the editor itself; 1141 answers as handled.
const UINT kEnableOnly[] = {1141, 1244, 1457, 1701, 7111, 7114, 7124, 7210, 7214, 7300, 7301, 7311, 7532, 7571, 7573};

// The array size is deduced from the argument, so a table can grow without touching the callers.
// The result points into the table itself and is nullptr for an unknown id.
template <size_t N> const IdValue* Find(const IdValue (&table)[N], UINT id)
{
    for (const IdValue& entry : table)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

// The value travels through a variable argument list as long long, so the format has to contain
// exactly one %lld; a %d would read the wrong size.
void SetNumberText(CCmdUI* cmdUI, const char* format, long long value)
{
    CString text;
    text.Format(format, value);
    cmdUI->SetText(text);
}

}  // namespace

// Splits the framework's routing in two: codes 0 to 0x8000 are commands for OnCommand, and -1 is a
// request to refresh a control for OnUpdate. A command yields FALSE even when it was handled, so a
// router that stops at TRUE goes on to its next target. An update passes on what OnUpdate answers.
BOOL kstCompressProfile::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO*)
{
    if (nCode >= 0)
        DbgLog((LOG_TRACE, 4, "kstCompressProfile::OnCmdMsg(%d, %d)", static_cast<int>(nID), nCode));
    if (nCode >= 0 && nCode <= 0x8000) {
        if (OnCommand(nID, nCode))
            DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(nID)));
        return FALSE;
    }
    // pExtra is cast without a type check: with code -1 it has to be a CCmdUI. A null one is
    // answered with FALSE.
    if (nCode == -1 && pExtra)
        return OnUpdate(nID, static_cast<CCmdUI*>(pExtra)) ? TRUE : FALSE;
    return FALSE;
}

// True means that the id is known, not that something changed: without a current profile,
// calculation or preprocessing entry the branches do nothing and still return true. The tables are
// searched first, then the id range of the media sizes, then the switch.
bool kstCompressProfile::OnCommand(UINT id, int code)
{
    kstProfileHost& host = GetProfileHost();
    MPEGProfile* mpeg = GetCurrentMPEGProfile();
    CBitrateCalculation* calc = GetCurrentBitrateCalculation();
    CPreprocessing* pre = m_pCurrentPreprocessing;

    if (const IdValue* e = Find(kFormatButtons, id)) {
        // The order matters: the format is selected first, then its preprocessing entry is made
        // current, then that entry gets the format and its media size, and the bit rate is
        // calculated last from all of these.
        SelectVideoFormat(e->value);
        // The new format's current entry brings its own settings.
        UpdateCurrentPreprocessing();
        // Reads the member again instead of using pre, which was fetched before the switch and may
        // still point to the former format's entry.
        if (m_pCurrentPreprocessing) {
            m_pCurrentPreprocessing->m_GeneralSettings.m_OutputFormat = GetVideoFormat();
            SetMediaSize(m_pCurrentPreprocessing->m_GeneralSettings.m_MediaSize.mode);
        }
        CalcBitrate();
        return true;
    }
    if (const IdValue* e = Find(kTVButtons, id)) {
        if (pre)
            pre->m_TVStandard = e->value;
        return true;
    }
    if (const IdValue* e = Find(kInterlaceButtons, id)) {
        Interlaced = e->value;
        return true;
    }
    if (const IdValue* e = Find(kPrefilterButtons, id)) {
        Prefilter = e->value;
        return true;
    }
    if (const IdValue* e = Find(kResolutionButtons, id)) {
        if (mpeg)
            mpeg->AllowNonStandardResolutions = e->value;
        return true;
    }
    if (const IdValue* e = Find(kMpegSliders, id)) {
        // OnUpdate moves these sliders too, but just while they lack the focus. Testing for the
        // focus here keeps a position set by the program from being taken for the user's choice.
        if (mpeg && host.IsFocused(id)) {
            // The rate is stored in any case; a new calculation follows just when the slider
            // belongs to the selected format and the rate is not being fitted to the media.
            mpeg->bitrate = host.GetFocusedSliderPos(id);
            if (VideoFormat == e->value && !mpeg->AutoFitToMediaSize)
                CalcBitrate();
        }
        return true;
    }
    if (id >= 2330 && id <= 2354) {
        // The ids are consecutive, so the offset is the media size mode: 2330 gives mode 0 and
        // 2354 gives mode 24. Inserting an id in between would shift the modes after it.
        SetMediaSize(static_cast<int>(id) - 2330);
        // Mode 0 also ends the fitting. The flag has to be cleared before CalcBitrate, which would
        // otherwise still work with fitting on.
        if (id == 2330 && calc)
            calc->AutoFitToMediaSize = false;
        CalcBitrate();
        return true;
    }

    switch (id) {
    case 1245:
        if (host.IsFocused(id)) {
            // Stored as the slider gives it; FillVideoEncoderOptions limits it to 0..9 when it is
            // used.
            MpegQuality = host.GetFocusedSliderPos(id);
            Log("MpegQuality %d", MpegQuality);
        }
        return true;
    case 1253:
        if (mpeg) {
            mpeg->AllowNonStandardBitrates = !mpeg->AllowNonStandardBitrates;
            // Withdrawing the permission pulls the rate back into the standard range at once;
            // granting it leaves the rate alone.
            if (!mpeg->AllowNonStandardBitrates)
                mpeg->bitrate = mpeg->rangeStd.Clamp(mpeg->bitrate);
        }
        return true;
    case 1383:
        if (!calc)
            return true;
        calc->AutoFitToMediaSize = !calc->AutoFitToMediaSize;
        // With requantising allowed the copy flags stay as they are, because a requantised stream
        // can still be brought down to the fitted size.
        if (IsMpegFormat(VideoFormat) && mpeg && mpeg->AutoFitToMediaSize && !mpeg->AllowRequantVideo) {
            // A fitted bit rate is reached by encoding: copied streams would
            // not keep to it.
            mpeg->AllowDirectAudio = false;
            mpeg->AllowDirectVideo = false;
        }
        // CalcBitrate stands first so that it runs when fitting is switched off as well. The disc
        // count goes to its minimum just after a successful calculation with fitting on.
        if (CalcBitrate() && calc->AutoFitToMediaSize)
            calc->cdnum = calc->cdnumRange.minimum;
        return true;
    case 7545:
        if (calc && host.IsFocused(id)) {
            // The count has to be stored before the calculation, which works from it.
            calc->cdnum = host.GetFocusedSliderPos(id);
            CalcBitrate();
        }
        return true;
    case 7540:
        // Writing text into an edit control raises EN_CHANGE as well, so without the focus test
        // OnUpdate's own text would come back as input.
        if (code == kEditChange && pre && host.IsFocused(id)) {
            // Only a size: an empty, negative or half-typed value keeps the
            // previous one.
            long long size = std::atoll(host.GetFocusedText(id));
            // atoll takes the leading digits and gives 0 when there are none: "700 MB" stores 700,
            // while "" and "abc" store nothing.
            if (size > 0)
                pre->m_GeneralSettings.m_MediaSize.customSize = size;
        }
        return true;
    case 1510:
        if (calc) {
            // For this id the code is the slider position, not a notification. CalcBitrate has to
            // come before ApplyBitrateSlider, which sets the rate last, so that the position the
            // user chose is the one that stays.
            if (!calc->AutoFitToMediaSize)
                CalcBitrate();
            ApplyBitrateSlider(code);
        }
        return true;
    case 1506:
        if (pre)
            pre->Reset();
        if (IsMpegFormat(VideoFormat) && mpeg)
            mpeg->bitrate = mpeg->bitrateStd;
        // 50 is the slider's place for the standard bit rate, matching the reset above.
        host.SendConvertPanelSlider(kTrackbarSetPos, TRUE, 50);
        return true;
    case 1317:
        if (mpeg)
            mpeg->AllowDirectAudio = !mpeg->AllowDirectAudio;
        return true;
    case 1327:
    case 1328:
    case 1329:
        if (mpeg) {
            // The three choices share two flags: 1327 allows copying and requantising, 1328
            // neither, 1329 copying alone. OnUpdate decodes the same pairs for the check marks.
            mpeg->AllowDirectVideo = id != 1328;
            mpeg->AllowRequantVideo = id == 1327;
        }
        return true;
    case 1142:
        // A positive mode of any size counts as on and becomes 0; zero and negative ones become 1.
        // OnUpdate uses the same test.
        if (pre)
            pre->m_GeneralSettings.DeInterlace = pre->m_GeneralSettings.DeInterlace > 0 ? 0 : 1;
        return true;
    case 7116:
        if (pre)
            pre->m_GeneralSettings.VDubFilter = pre->m_GeneralSettings.VDubFilter != 0 ? 0 : 1;
        return true;
    case 7524:
        if (pre && host.IsFocused(id))
            pre->m_AudioGain = host.GetFocusedSliderPos(id);
        return true;
    case 1922:
    case 1923:
        // 1922 loads and 1923 saves. A load may assign over this whole object, so the pointers
        // fetched at the top are not used after it.
        LoadSaveProfileFile(id == 1922);
        return true;
    case 1550:
        if (!host.ConfigureRealVideo() && g_Logger)
            g_Logger->Error("realVideo config error");
        return true;
    default:
        return false;
    }
}

// The result tells the router whether to stop, not whether the control was changed: the sliders
// and 1317 are brought up to date and still return false. Controls the user is working in are
// recognised by the focus and keep their position or text.
bool kstCompressProfile::OnUpdate(UINT id, CCmdUI* ui)
{
    kstProfileHost& host = GetProfileHost();
    MPEGProfile* mpeg = GetCurrentMPEGProfile();
    CBitrateCalculation* calc = GetCurrentBitrateCalculation();
    CPreprocessing* pre = m_pCurrentPreprocessing;
    const bool mpegAutoFit = mpeg && mpeg->AutoFitToMediaSize;

    if (const IdValue* e = Find(kFormatButtons, id)) {
        ui->Enable(TRUE);
        ui->SetCheck(GetVideoFormat() == e->value);
        return true;
    }
    if (const IdValue* e = Find(kTVButtons, id)) {
        ui->Enable(TRUE);
        ui->SetCheck(pre && pre->m_TVStandard == e->value);
        return true;
    }
    if (const IdValue* e = Find(kInterlaceButtons, id)) {
        // Interlaced coding exists for MPEG-2 only.
        ui->Enable(VideoFormat == FormatSVCD || VideoFormat == FormatDVD);
        ui->SetCheck(Interlaced == e->value);
        return true;
    }
    if (const IdValue* e = Find(kPrefilterButtons, id)) {
        ui->Enable(TRUE);
        ui->SetCheck(Prefilter == e->value);
        return true;
    }
    if (const IdValue* e = Find(kResolutionButtons, id)) {
        ui->Enable(TRUE);
        ui->SetCheck(mpeg && mpeg->AllowNonStandardResolutions == e->value);
        return true;
    }
    if (Find(kMpegSliders, id)) {
        ui->Enable(!mpegAutoFit);
        // While the user drags the slider it has the focus, and setting it from the stored rate
        // would pull it from under the mouse.
        if (mpeg && !host.IsFocused(id))
            host.SetSliderPos(ui, mpeg->bitrate);
        return false;
    }
    if (Find(kMpegSliderTexts, id)) {
        ui->Enable(!mpegAutoFit);
        // Shown in thousands with the rest cut off: 1150000 appears as 1150.
        if (mpeg)
            SetNumberText(ui, "%lld", mpeg->bitrate / 1000);
        return true;
    }
    if (id >= 2330 && id <= 2354) {
        ui->Enable(calc && calc->CanSetBitrates());
        return true;
    }
    for (UINT enableOnly : kEnableOnly) {
        if (enableOnly == id) {
            ui->Enable(TRUE);
            return id == 1141;
        }
    }

    switch (id) {
    case 1245:
        ui->Enable(TRUE);
        if (!host.IsFocused(id))
            host.SetSliderPos(ui, MpegQuality);
        return false;
    case 1253:
        ui->Enable(!mpegAutoFit);
        ui->SetCheck(mpeg && mpeg->AllowNonStandardBitrates);
        return true;
    case 1383:
        ui->Enable(TRUE);
        ui->SetCheck(calc && calc->AutoFitToMediaSize);
        return true;
    case 1385:
        if (calc && calc->AutoFitToMediaSize) {
            ui->Enable(mpegAutoFit);
            CString text;
            // Reads as the count followed by its permitted range, such as "2 (1 - 4)".
            text.Format("%d (%d - %d)", calc->cdnum, calc->cdnumRange.minimum, calc->cdnumRange.maximum);
            ui->SetText(text);
        } else {
            ui->SetText("");
        }
        return true;
    case 7545:
        ui->Enable(calc && !calc->cdnumRange.IsEmpty() && calc->AutoFitToMediaSize);
        if (calc && !host.IsFocused(id))
            host.SetSliderPos(ui, calc->cdnum);
        return false;
    case 1314:
        ui->Enable(TRUE);
        if (pre)
            ui->SetText(pre->m_GeneralSettings.m_MediaSize.GetText());
        return true;
    case 7540:
        ui->Enable(pre && pre->m_GeneralSettings.m_MediaSize.mode == CMediaSize::Custom);
        // The size is shown in every mode but can be edited in Custom mode alone. The text is left
        // alone during typing, or the caret and a half-entered number would be lost.
        if (pre && !host.IsFocused(id))
            SetNumberText(ui, "%lld", pre->m_GeneralSettings.m_MediaSize.customSize);
        return true;
    case 1510: {
        // The convert panel's slider stands for this control.
        if (!calc || !calc->canVideoBitrate) {
            ui->Enable(FALSE);
            host.SendConvertPanelSlider(kTrackbarSetPos, TRUE, 50);
            return true;
        }
        host.SendConvertPanelSlider(kTrackbarSetPos, TRUE, BitrateSliderPosition(*calc));
        ui->Enable(TRUE);
        return true;
    }
    case 1506:
    case 1922:
    case 1923:
    case 1550:
        ui->Enable(TRUE);
        return true;
    case 1317:
        ui->Enable(!mpegAutoFit);
        ui->SetCheck(mpeg && mpeg->AllowDirectAudio);
        return false;
    case 1327:
    case 1328:
    case 1329: {
        ui->Enable(TRUE);
        const bool direct = id != 1328, requant = id == 1327;
        // Both flags have to match, so at most one of the three is checked. Requantising without
        // copying matches none of them.
        ui->SetCheck(mpeg && mpeg->AllowDirectVideo == direct && mpeg->AllowRequantVideo == requant);
        return true;
    }
    case 1142:
        ui->Enable(TRUE);
        ui->SetCheck(pre && pre->m_GeneralSettings.DeInterlace > 0);
        return true;
    case 7116:
        ui->Enable(TRUE);
        ui->SetCheck(pre && pre->m_GeneralSettings.VDubFilter != 0);
        return true;
    case 7524:
        ui->Enable(TRUE);
        if (pre && !host.IsFocused(id))
            host.SetSliderPos(ui, pre->m_AudioGain);
        return false;
    case 7523:
        ui->Enable(TRUE);
        if (pre)
            SetNumberText(ui, "%lld", pre->m_AudioGain);
        return true;
    default:
        return false;
    }
}

// Slider positions 0..50 run from the range's minimum to the standard bit
// rate, 50..100 from there to the range's maximum. A half whose ends
// coincide stays at the standard rate.
void kstCompressProfile::ApplyBitrateSlider(int p)
{
    // Example with a minimum of 500000, a standard of 1150000 and a maximum of 2600000: position
    // 25 gives 500000 + 25 * 650000 / 50 = 825000, and position 75 gives 1150000 + 25 * 1450000 /
    // 50 = 1875000. Positions are expected within 0..100.
    CBitrateCalculation* calc = GetCurrentBitrateCalculation();
    if (!calc)
        return;
    const double low = calc->range.minimum, high = calc->range.maximum, standard = calc->bitrateStd;
    if (p < 50 && standard != low)
        calc->bitrate = static_cast<int32_t>(low + p * (standard - low) / 50.0);
    else if (p > 50 && high != standard)
        calc->bitrate = static_cast<int32_t>(standard + (p - 50) * (high - standard) / 50.0);
    else
        calc->bitrate = calc->bitrateStd;
}

// The inverse of ApplyBitrateSlider, used to place the slider. With the range 500000, 1150000,
// 2600000, a rate of 825000 gives 325000 * 50 / 650000 = 25, and 1875000 gives 50 + 25 = 75. The
// tests for equal ends also prevent a division by zero.
int kstCompressProfile::BitrateSliderPosition(const CBitrateCalculation& calc) const
{
    const double low = calc.range.minimum, high = calc.range.maximum, standard = calc.bitrateStd;
    if (calc.bitrate < calc.bitrateStd && standard != low)
        return static_cast<int>((calc.bitrate - low) * 50.0 / (standard - low));
    if (calc.bitrate > calc.bitrateStd && high != standard)
        return static_cast<int>(50.0 + (calc.bitrate - standard) * 50.0 / (high - standard));
    return 50;
}

// Returns 0 when the dialog is cancelled, otherwise the result of LoadSaveProfilePath: 1 for
// success, -1 for an archive error already shown to the user, -2 for other failures.
int kstCompressProfile::LoadSaveProfileFile(bool load)
{
    nFilePath path;
    const bool chosen = load ? path.BrowseOpen(ITEMFILE_PROFILE_FILTER)
                             : path.BrowseSave(ITEMFILE_PROFILE_FILTER, ITEMFILE_PROFILE_EXT);
    if (!chosen)
        return 0;
    return LoadSaveProfilePath(load, path);
}

int kstCompressProfile::LoadSaveProfilePath(bool load, const char* path)
{
    if (!load)
        return ArchiveItemPath(this, false, path, ITEMFILE_PROFILE_TAG) ? 1 : -2;
    // Read into a copy, so that nothing of this profile changes unless the
    // whole file was taken.
    kstCompressProfile loaded;
    // Starting from the present settings lets whatever the read leaves untouched keep its current
    // value.
    loaded = *this;
    try {
        if (!ArchiveItemPath(&loaded, true, path, ITEMFILE_PROFILE_TAG))
            return -2;
    } catch (CArchiveException* e) {
        // CArchiveException derives from CException, so its handler has to come first, or the
        // message would never appear. MFC throws these by pointer, and the handler has to delete
        // them.
        e->Delete();
        GetProfileHost().ShowMessage(106, MB_OK | MB_ICONERROR);
        return -1;
    } catch (CException* e) {
        e->Delete();
        return -2;
    }
    *this = loaded;
    return 1;
}
