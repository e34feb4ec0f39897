// The convert panel's commands and update requests: post actions, output
// formats, the list and its tracks, start and stop, project files and the
// progress texts.
#include <windows.h>

#include <commctrl.h>

#include "ConvertMessages.h"
#include "DebugTrace.h"
#include "MediaTimeFormat.h"
#include "MuxStreams.h"
#include "iArchiveMenu.h"
#include "kstConvertHost.h"
#include "kstConvertModule.h"

namespace {

// One row per output format button: what SelectFormatCommand logs and hands to the profile. Rows
// with code 0 carry -1 as mpegProfile because that field is read only when code is set.
struct FormatCommand {
    UINT id;
    const char* logged;
    int code;  // 0: the profile's own handler set it
    int mediaSize;
    int mpegProfile;
};
// Being in this table has three effects: SelectFormatCommand can apply the row, ChangesTheRun
// refuses the id during a run, and OnUpdate keeps it enabled. A new row also needs its id in
// kHandled and in the switch of OnCommand, or the button does nothing here.
const FormatCommand kFormatCommands[] = {
    {1900, "VCD", kstCompressProfile::FormatVCD, 11, 0},
    {1901, "SVCD", kstCompressProfile::FormatSVCD, 11, 1},
    {1902, "DVD", kstCompressProfile::FormatDVD, 21, 2},
    {1903, "AVI", 0, 11, -1},
    {1929, "WMV", 0, 11, -1},
    {1986, "3GP", 0, 11, -1},
    {1988, "MPEG-4", 0, 11, -1},
    {1928, "REAL", 0, 11, -1},
};

// Gives a pointer into the static table, so it stays valid, or null when the id is no format
// command. Callers use the null as a plain membership test.
const FormatCommand* FindFormatCommand(UINT id)
{
    for (const FormatCommand& command : kFormatCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

// Commands that change the list, the output format or the post action (the
// panel's format buttons and media sizes are the profile's): a run reads
// them up to its end, so they wait for it.
bool ChangesTheRun(UINT id)
{
    // Ids left out stay usable during a run. Among them are 2258 and 2304, which have to reach
    // Cancel while a job is going on.
    static const UINT kChanging[] = {1155, 1149, 1150, 1509, 1518, 1517, 310,  1216, 1223,
                                     1504, 1081, 1082, 1222, 2279, 2306, 2321, 57601};
    for (UINT changing : kChanging)
        if (changing == id)
            return true;
    return FindFormatCommand(id) || (id >= 2330 && id <= 2354);
}

int64_t FileTimeValue(const FILETIME& time)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 bits is
    // undefined. The result counts 100-ns units, so two values can simply be subtracted.
    return (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

int64_t NowFileTime()
{
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    return FileTimeValue(now);
}

// A fraction as the percent the texts show: at most 0 gives 0, anything
// else at least 1, at most 100.
int ClampPercent(double fraction)
{
    const double percent = fraction * 100.0;
    if (percent <= 0.0)
        return 0;
    // A job that has just begun shows 1 instead of 0: a fraction of 0.004 is 0.4 percent and
    // becomes 1.
    if (percent < 1.0)
        return 1;
    if (percent > 100.0)
        return 100;
    // The cast cuts off the decimals, so 0.999 shows as 99 and 100 appears only when the fraction
    // is really full.
    return static_cast<int>(percent);
}

void SetBar(CCmdUI* ui, int position)
{
    // An update request for a menu item carries no control, so m_pOther may be null and there is
    // no bar to move.
    if (ui->m_pOther && ui->m_pOther->GetSafeHwnd())
        ::SendMessageA(ui->m_pOther->GetSafeHwnd(), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

CString Percent(int value)
{
    CString text;
    text.Format("%d%%", value);
    return text;
}

}  // namespace

// Entry point for commands and for update requests. The skin hook sees each message first, then
// the run lock is checked, then the profile gets its turn, and the module's own OnCommand or
// OnUpdate comes last.
BOOL kstConvertModule::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    GetConvertHost().SkinCommandHook(this, nID, nCode, pExtra, pHandlerInfo);
    const bool locked = ChangesTheRun(nID) && RunLocked();
    // Update requests arrive with nCode -1 and fall outside this range, so the lock refuses
    // commands but lets the state still be drawn.
    const bool command = nCode >= 0 && nCode <= 0x8000;
    if (locked && command) {
        // With pHandlerInfo set, MFC only asks whether a handler exists. That query is refused
        // too, but without a warning, as nobody pressed anything.
        if (!pHandlerInfo)
            ConvertWarning("Command %d refused: a conversion runs", static_cast<int>(nID));
        return FALSE;
    }
    // The profile must run before OnCommand: for table rows with code 0 it is the one that sets
    // the format, and SelectFormatCommand then adds only the media size and refreshes the tracks.
    const BOOL profileHandled = m_Profile.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    // OnUpdate is called even when the profile has already answered, so what it sets comes on top
    // of the profile's state.
    if (nCode == -1 && nID != 0 && pExtra) {
        // The state still shows; only the change waits.
        const bool handled = OnUpdate(nID, static_cast<CCmdUI*>(pExtra)) || profileHandled;
        // This has to follow OnUpdate, which enables most of these ids; the last call to Enable
        // wins.
        if (locked)
            static_cast<CCmdUI*>(pExtra)->Enable(FALSE);
        if (handled)
            return TRUE;
    } else if (command && !pHandlerInfo) {
        // Reached only for a real command, not for a handler query, so asking about an id never
        // carries it out.
        OnCommand(nID);
    }
    return profileHandled;
}

void kstConvertModule::SelectFormatCommand(UINT id)
{
    // The result is used without a null test. OnCommand calls this with the eight ids of its
    // format cases, and each of them has a row in kFormatCommands.
    const FormatCommand* command = FindFormatCommand(id);
    ConvertLog("Selected Output Format Change: %s", command->logged);
    // Command 1902, for instance, sets FormatDVD, MPEG profile 2 and media size 21, while 1903
    // skips this block and sets only media size 11.
    if (command->code) {
        m_Profile.SetVideoFormat(command->code);
        m_Profile.m_CurrentMPEGProfile = command->mpegProfile;
        m_Profile.UpdateCurrentPreprocessing();
    }
    m_Profile.SetMediaSize(command->mediaSize);
    UpdateTracks();
}

bool kstConvertModule::OnCommand(UINT id)
{
    // This list is the gate to the switch below: an id that has a case there but is missing here
    // returns false and never gets to it. The return value says that the id is known, not that the
    // action succeeded.
    static const UINT kHandled[] = {1155, 1149, 1150, 1509, 1518, 1517, 1900, 1901, 1902, 1903, 1929, 1986,
                                    1988, 1928, 310,  1216, 1223, 1504, 1081, 1082, 2279, 2280, 1222, 1095,
                                    2321, 1519, 2258, 2304, 2,    1,    2306, 2318, 57601, 57603, 32801, 32802};
    bool known = false;
    for (UINT handled : kHandled)
        known = known || handled == id;
    if (!known)
        return false;
    DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(id)));
    kstConvertHost& host = GetConvertHost();
    switch (id) {
    case 1155:
    case 1149:
    case 1150:
    case 1509:
        m_nPostAction = id == 1155 ? PostMovie : id == 1149 ? PostImage : id == 1150 ? PostBurn : PostRaw;
        // Assigned for all four post actions, so choosing any other than 1509 also switches the
        // keeping of elementary streams off again.
        m_Profile.m_bKeepElementaryStreams = id == 1509;
        break;
    case 1900:
    case 1901:
    case 1902:
    case 1903:
    case 1929:
    case 1986:
    case 1988:
    case 1928:
        SelectFormatCommand(id);
        break;
    case 310:
    case 1216:
        AddFilesFromDialog(nullptr, false);
        break;
    case 1223:
        AddDvdSource();
        break;
    case 1081:
        m_Tracks.RemoveSelected(0);
        // The clicked track may be among those removed. Dropping the pointer keeps later commands
        // such as 1082 or 2280 from using a track that has left the list.
        m_pClickedTrack = nullptr;
        break;
    case 1082:
        if (m_pClickedTrack && m_pClickedTrack->EditTrack())
            UpdateTracks();
        break;
    case 1222:
        if (m_pClickedTrack) {
            // The dialog works on a copy, so the track keeps its folder and its default flag when
            // the user cancels.
            CString folder = m_pClickedTrack->destFolder;
            if (host.BrowseFolder(folder)) {
                m_pClickedTrack->destFolder = folder;
                m_pClickedTrack->useDefaultFolder = false;
                UpdateTracks();
            }
        }
        break;
    case 1095:
        OpenTargetFolder();
        break;
    case 1504:
        // AddFromCamcorder switches the UI to capture mode before it knows whether the camcorder
        // answers, so a failure has to switch it back here.
        if (!AddFromCamcorder())
            host.SetUIMode(0);
        break;
    case 2279:
        CropClickedTrack();
        break;
    case 2280:
        PreviewClickedTrack();
        break;
    case 2321:
        EditTitleMenu();
        break;
    case 1519:
        FillProfileList();
        break;
    case 2258:
        // One button both starts and stops: the same id cancels while a run is active.
        if (m_bRunning) {
            Cancel();
        } else {
            ConvertLog("Starting Converter");
            if (!StartConversion()) {
                ConvertWarning("Cancelling");
                // NextTrack may have made a track current before it gave up. The progress texts go
                // by this pointer and would go on showing that track. m_bRunning is still false
                // here, so the Cancel below returns at once without asking the user.
                m_pCurrentTrack = nullptr;
                Cancel();
            }
        }
        break;
    case 2304:
    case 2:
        Cancel();
        break;
    case 2306:
        Refresh();
        break;
    case 2318:
        host.ShowOptionsDialog();
        break;
    case 57601:
    case 57603: {
        // A cancelled dialog is no failure: nothing to say.
        const bool load = id == 57601;
        CString path;
        if (host.BrowseProjectFile(load, path))
            LoadSaveProjectPath(load, path);
        break;
    }
    case 32801:
    case 32802:
        host.SendMainWindowCommand(id);
        break;
    default:  // 1518, 1517, 1
        break;
    }
    return true;
}

void kstConvertModule::OpenTargetFolder()
{
    CString folder;
    // The clicked track counts only while something is selected; otherwise the first track of the
    // list decides, and with an empty list the movie folder plus the format name.
    if (m_pClickedTrack && m_Tracks.GetSelectedCount() > 0) {
        folder = m_pClickedTrack->GetDestinationFolder();
    } else if (m_Tracks.GetCount() > 0) {
        folder = m_Tracks.GetAtIndex(0)->GetDestinationFolder();
    } else {
        folder = GetConvertHost().GetMovieDir();
        // The empty test comes first because the index would be -1 for an empty string. A movie
        // folder D:\Movies and a format name DVD give D:\Movies\DVD\.
        if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '\\')
            folder += "\\";
        folder += m_Profile.GetVideoFormatName();
        if (folder[folder.GetLength() - 1] != '\\')
            folder += "\\";
    }
    // Only a folder that is there: the shell would run a file of that name.
    const DWORD attributes = ::GetFileAttributesA(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ConvertWarning("Target folder %s does not exist", static_cast<const char*>(folder));
        return;
    }
    GetConvertHost().ExploreFolder(folder);
}

void kstConvertModule::EditTitleMenu()
{
    // Without a menu object there is nothing to edit.
    if (!m_pMenu)
        return;
    // Four parallel arrays, in which one index means the same track. They hold pointers into the
    // tracks and not copies, so the list must not change while Edit uses them.
    ThumbSourceArray sources;
    DvdSourceArray dvdSources;
    FilePathArray paths;
    TitleArray titles;
    for (int i = 0; i < m_Tracks.GetCount(); ++i) {
        kstConvertTrack* track = m_Tracks.GetAtIndex(i);
        sources.Add(track);
        dvdSources.Add(&track->m_DVDSource);
        paths.Add(&track->video.file);
        titles.Add(&track->title);
    }
    const int format = m_Profile.GetVideoFormat();
    // Formats 50, 82 and 83 become types 0, 1 and 2, and every other format becomes 3.
    const int type = format == 50 ? 0 : format == 82 ? 1 : format == 83 ? 2 : 3;
    // Without preprocessing settings the standard is -1, which reaches Edit as 0, the same as any
    // value other than 0 or 1. Standard 0 is passed as 1, and 1 as 2.
    const int tv = m_Profile.GetCurrentPreprocessing() ? m_Profile.GetCurrentPreprocessing()->m_TVStandard : -1;
    m_pMenu->Edit(&sources, &dvdSources, &paths, type, tv == 0 ? 1 : tv == 1 ? 2 : 0, &titles);
    for (int i = 0; i < m_Tracks.GetCount(); ++i) {
        kstConvertTrack* track = m_Tracks.GetAtIndex(i);
        // Thumbnails are brought to 360 x 288 before the list pictures are rebuilt; an empty one
        // is not scaled.
        if (!track->thumbnail->IsEmpty())
            track->thumbnail->Scale(360, 288, 2, nullptr);
        track->RebuildListThumbnail();
    }
    UpdateTracks();
}

// Returns true for each id it answers, so OnCmdMsg can stop the routing there. An unknown id is
// left untouched.
bool kstConvertModule::OnUpdate(UINT id, CCmdUI* ui)
{
    if (FindFormatCommand(id)) {
        ui->Enable(TRUE);
        return true;
    }
    switch (id) {
    case 1155:
    case 1149:
    case 1150:
    case 1509: {
        const int action = id == 1155 ? PostMovie : id == 1149 ? PostImage : id == 1150 ? PostBurn : PostRaw;
        ui->Enable(TRUE);
        ui->SetCheck(m_nPostAction == action ? 1 : 0);
        return true;
    }
    case 1518:
    case 1517:
        ui->Enable(TRUE);
        // Compares two truth values, so exactly one of the pair is checked: with PostBurn it is
        // 1518, with any other action 1517.
        ui->SetCheck((m_nPostAction == PostBurn) == (id == 1518) ? 1 : 0);
        return true;
    case 1081:
        ui->Enable(m_Tracks.GetSelectedCount() > 0 && !m_bRunning);
        return true;
    case 2258:
        // Stays enabled during a run, because the same button then stops it.
        ui->Enable(m_Tracks.GetCount() > 0);
        ui->SetCheck(m_bRunning ? 1 : 0);
        return true;
    case 2304:
        ui->Enable(m_bRunning);
        return true;
    case 1:
        ui->Enable(FALSE);
        return true;
    case 310:
    case 1216:
    case 1223:
    case 1504:
    case 1082:
    case 2279:
    case 2280:
    case 1222:
    case 1095:
    case 2321:
    case 1519:
    case 2:
    case 2306:
    case 2318:
    case 57601:
    case 57603:
    case 32801:
    case 32802:
        ui->Enable(TRUE);
        return true;
    case 2300:
    case 2301:
    case 1172:
    case 1173:
    case 1281:
    case 1277:
    case 1278:
    case 1279:
    case 1280:
    case 1251:
    case 1260:
    case 1261:
    case 1415:
    case 1521:
    case 1520:
        if (id == 1251 || id == 1277 || id == 1278 || id == 1415)
            ui->Enable(TRUE);
        // The ui goes along because 1172 and 1173 also move a progress bar, not only a text.
        ui->SetText(ProgressText(id, ui));
        return true;
    default:
        return false;
    }
}

// Progress over the whole list: the current track's start within it plus the position in its job.
// With a track starting at 600 s, a position of 300 s and a total of 1800 s, this gives 50.
int kstConvertModule::OverallPercent()
{
    if (m_TotalLength <= 0.0)
        return 0;
    const int64_t start = m_pCurrentTrack ? m_pCurrentTrack->startTime : 0;
    // Track times count 100-ns units while m_TotalLength is in seconds, hence the divisor.
    const double seconds = (start + JobPosition()) / 10000000.0;
    const double percent = seconds / m_TotalLength * 100.0;
    if (percent <= 0.0)
        return 0;
    return percent > 100.0 ? 100 : static_cast<int>(percent);
}

// Called on each update pass for these ids. An empty result clears the text, which is how most
// fields look when no run is active.
CString kstConvertModule::ProgressText(UINT id, CCmdUI* ui)
{
    CString text;
    kstConvertTrack* track = m_pCurrentTrack;
    switch (id) {
    case 2300:
        if (track) {
            text = track->video.file.Name ? track->video.file.Name : "";
            text.MakeUpper();
        }
        break;
    case 2301:
        if (track)
            text = Percent(ClampPercent(JobFraction()));
        break;
    case 1172: {
        // Without a track the percent is 0, so the bar goes back to empty after a run.
        const int percent = track ? ClampPercent(JobFraction()) : 0;
        SetBar(ui, percent);
        if (track) {
            const CString state = JobStateName();
            if (state.IsEmpty())
                text = Percent(percent);
            else
                text.Format("%s: %d%%", static_cast<const char*>(state), percent);
        }
        break;
    }
    case 1173:
    case 1281: {
        const int percent = m_bRunning ? OverallPercent() : 0;
        // 1281 shows the same number as 1173 but has no bar of its own.
        if (id == 1173)
            SetBar(ui, percent);
        if (m_bRunning)
            text = Percent(percent);
        break;
    }
    // NextTrack stamps conversionStart again for each pass, but not for a title's separate audio
    // job. 1278 counts from the start of the whole run instead.
    case 1277:
        if (track)
            text = FormatTimeHMS(NowFileTime() - track->conversionStart);
        break;
    case 1278:
        if (m_bRunning)
            text = FormatTimeHMS(NowFileTime() - FileTimeValue(m_StartTime));
        break;
    case 1279:
    case 1280: {
        if (!track || (id == 1280 && !m_bRunning))
            break;
        const int percent = OverallPercent();
        // Below 2 percent of the whole list no estimate is shown; the field stays empty.
        if (percent < 2 || percent > 100)
            break;
        // 1279 covers the current job, 1280 the rest of the list. With a total of 1800 s, a track
        // starting at 600 s and a position of 300 s, 1280 has 900 s of material left.
        const int64_t rest = id == 1279 ? JobDuration() - JobPosition()
                                        : static_cast<int64_t>(m_TotalLength * 10000000.0) - track->startTime -
                                              JobPosition();
        // The meter's samples are 100-ns positions a second apart: its
        // estimate is already in seconds.
        const int64_t seconds = m_Rate.Remaining(rest);
        if (seconds > 0)
            text = FormatTimeHMS(seconds * 10000000);
        break;
    }
    case 1251:
        text = FormatTimeHMS(static_cast<LONGLONG>(m_TotalLength * 10000000.0));
        break;
    case 1260:
        text = m_TotalSize > 0 ? FormatByteSize(m_TotalSize) : CString("0");
        break;
    case 1261: {
        CPreprocessing* pre = m_Profile.GetCurrentPreprocessing();
        const int64_t medium = pre ? pre->m_GeneralSettings.m_MediaSize.GetMaxBytes() : 0;
        if (medium < 1) {
            // Once for each size that turns out empty, not on every pass.
            if (m_CdSizeWarnedFor != medium) {
                // Stored before the box opens: a message box lets further messages through, and an
                // update pass arriving meanwhile would otherwise open a second box.
                m_CdSizeWarnedFor = medium;
                GetConvertHost().MessageBox("CD Size = 0 , maybe delete .xml file and try again", MB_ICONERROR);
            }
            text = "0";
            break;
        }
        // A usable size arms the warning again for the next time the size turns out empty.
        m_CdSizeWarnedFor = -1;
        // Rounds up to whole media: with a medium of 700 units, a total of 1400 gives 2 and 1401
        // gives 3.
        text.Format("%d", static_cast<int>((m_TotalSize + medium - 1) / medium));
        break;
    }
    case 1415:
        text.Format("%d kBit/s", m_Profile.GetBitrate(false) / 1000);
        break;
    case 1521:
        // The format decides which kind of profile is asked for its name; with no current profile
        // the text stays empty.
        switch (m_Profile.GetVideoFormat()) {
        case kstCompressProfile::FormatVCD:
        case kstCompressProfile::FormatSVCD:
        case kstCompressProfile::FormatDVD:
            if (MPEGProfile* p = m_Profile.GetCurrentMPEGProfile())
                text = p->name;
            break;
        case kstCompressProfile::FormatAVI:
            if (dsuAVICompressProfile* p = m_Profile.GetCurrentAVIProfile())
                text = p->name;
            break;
        case kstCompressProfile::FormatREAL:
            if (dsuRealVideoCompressProfile* p = m_Profile.GetCurrentRealProfile())
                text = p->name;
            break;
        case kstCompressProfile::FormatWMV:
            if (dsuWMVCompressProfile* p = m_Profile.GetCurrentWMVProfile())
                text = p->name;
            break;
        case kstCompressProfile::Format3GP:
            if (dsuM3GPCompressProfile* p = m_Profile.GetCurrentM3GPProfile())
                text = p->name;
            break;
        case kstCompressProfile::FormatMP4:
            if (dsuMPEG4CompressProfile* p = m_Profile.GetCurrentMPEG4Profile())
                text = p->name;
            break;
        default:
            break;
        }
        break;
    case 1520:
        text = CPreprocessing::GetFormatHeading(m_Profile.GetVideoFormat());
        break;
    default:
        break;
    }
    return text;
}
