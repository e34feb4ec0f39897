// The convert list as the list view shows it: a track's cells (two lines,
// video above, audio below, with the stream markers), its mouse handling
// and context menu, the list's totals and start times, and the output
// profile drop-down.
#include <windows.h>

#include "CTXConvertProfileList.h"
#include "ConvertMessages.h"
#include "DebugTrace.h"
#include "GuidNames.h"
#include "MediaTimeFormat.h"
#include "kstConvertHost.h"
#include "kstConvertModule.h"

namespace {

// A mode outside these four takes the colour passed in: Draw passes white for the video and the
// video's own colour for the audio, so such an audio stream repeats the video's marker.
COLORREF MarkerColour(int mode, COLORREF otherwise)
{
    switch (mode) {
    case kstConvertTrack::ModeEncode:
        return RGB(255, 0, 0);
    case kstConvertTrack::ModeCopy:
        return RGB(0, 255, 0);
    case kstConvertTrack::ModeRequant:
        return RGB(255, 255, 0);
    case kstConvertTrack::ModeShrink:
        return RGB(0, 0, 255);
    default:
        return otherwise;
    }
}

// A 5 x 5 square: black edge, coloured 3 x 3 inside.
void DrawMarker(HDC dc, int x, int y, COLORREF colour)
{
    // FillRect leaves out the right and bottom edges, so x to x + 5 covers five pixels and x + 1
    // to x + 4 the inner three.
    RECT outer = {x, y, x + 5, y + 5};
    HBRUSH black = ::CreateSolidBrush(RGB(0, 0, 0));
    ::FillRect(dc, &outer, black);
    ::DeleteObject(black);
    RECT inner = {x + 1, y + 1, x + 4, y + 4};
    HBRUSH fill = ::CreateSolidBrush(colour);
    ::FillRect(dc, &inner, fill);
    ::DeleteObject(fill);
}

// DT_NOPREFIX keeps an ampersand in a file name from being drawn as an underline, and DT_BOTTOM
// takes effect only together with DT_SINGLELINE.
void DrawLine(HDC dc, const CString& text, RECT rect, UINT alignment)
{
    if (text.IsEmpty())
        return;
    ::DrawTextA(dc, text, -1, &rect, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | alignment);
}

CString SubtypeText(const DirectShow::nMediaType& type)
{
    if (type.IsEmpty())
        return CString();
    char name[DirectShow::GuidNameBufferSize] = {};
    GetMediaSubtypeName(name, type.subtype);
    // MEDIASUBTYPE_YUY2 would leave YUY2; a name of 13 characters or fewer gives an empty text,
    // which keeps name + prefix inside the string.
    const size_t prefix = 13;  // "MEDIASUBTYPE_"
    return std::strlen(name) > prefix ? CString(name + prefix) : CString();
}

CString RateText(int32_t bitrate)
{
    // Zero gives an empty text, so DrawLine leaves the cell blank. The division drops the
    // remainder: 1500999 shows as 1500 Kb/s.
    CString text;
    if (bitrate != 0)
        text.Format("%d Kb/s", static_cast<int>(bitrate / 1000));
    return text;
}

}  // namespace

// ---- a track's cells ------------------------------------------------------------------------

void kstConvertTrack::GetCellRects(const RECT& cell, RECT& upper, RECT& lower)
{
    // The lower rectangle is copied after the side margins are applied, so both lines share them.
    // An odd pixel goes to the upper line: a cell from 0 to 45 splits into 0 to 23 and 23 to 45.
    upper = cell;
    upper.left += 3;
    upper.right -= 3;
    upper.bottom -= (cell.bottom - cell.top) / 2;
    lower = upper;
    lower.top = upper.bottom;
    lower.bottom = cell.bottom;
}

bool kstConvertTrack::Draw(DrawItemRecord* record)
{
    try {
        if (!record || !record->pRect)
            return false;
        HDC dc = record->hDC;
        RECT upper, lower;
        GetCellRects(*record->pRect, upper, lower);
        switch (record->nColumn) {
        case 0: {
            // Tried at each draw of this column while there is no thumbnail, so the first paint of
            // a row bears the cost of building it.
            if (!listThumbnail)
                RebuildListThumbnail();
            if (listThumbnail && !listThumbnail->IsEmpty())
                listThumbnail->Draw(dc, record->pRect->left + 1, record->pRect->top + 1, 50, 42, 1, nullptr);
            // Both lines start to the right of the 50 pixel thumbnail. With the cell's left edge
            // at 0, icons and markers stand at 53 and the text at 72, after a 16 pixel icon and a
            // gap of 3.
            upper.left += 50;
            lower.left += 50;
            HIMAGELIST icons = ::ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 0);
            HINSTANCE instance = ::GetModuleHandleA(nullptr);
            // The loading order decides the image index: 350 comes first for the video line, 349
            // second for the audio line. The image list keeps its own copy, so each icon can be
            // destroyed at once.
            for (int id : {350, 349}) {
                if (HICON icon = static_cast<HICON>(::LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, 0))) {
                    ::ImageList_AddIcon(icons, icon);
                    ::DestroyIcon(icon);
                }
            }
            // The video icon sits on the bottom of its line and the audio icon at the top of the
            // next, so the pair meets in the middle of the cell, as the bottom and top aligned
            // texts do.
            const int filmTop = upper.bottom - 16;
            if (icons) {
                ::ImageList_Draw(icons, 0, dc, upper.left, filmTop, ILD_TRANSPARENT);
                ::ImageList_Draw(icons, 1, dc, lower.left, lower.top, ILD_TRANSPARENT);
                ::ImageList_Destroy(icons);
            }
            // The markers are drawn after the icons because they cover the icons' top left
            // corners.
            const COLORREF videoColour = MarkerColour(video.mode, RGB(255, 255, 255));
            DrawMarker(dc, upper.left, filmTop, videoColour);
            DrawMarker(dc, lower.left, lower.top, MarkerColour(audio.mode, videoColour));
            upper.left += 19;
            lower.left += 19;
            if (IsDvdTrack()) {
                CString audioText;
                m_DVDSource.GetAudioTracksText(audioText);
                DrawLine(dc, m_DVDSource.displayname, upper, DT_LEFT | DT_BOTTOM);
                DrawLine(dc, audioText, lower, DT_LEFT | DT_TOP);
            } else {
                DrawLine(dc, video.file.Name ? video.file.Name : "", upper, DT_LEFT | DT_BOTTOM);
                DrawLine(dc, audio.file.Name ? audio.file.Name : "", lower, DT_LEFT | DT_TOP);
            }
            break;
        }
        case 1: {
            CString videoText = SubtypeText(video.type);
            videoText.AppendFormat(" (%dx%d)", static_cast<int>(imgSize[0]), static_cast<int>(imgSize[1]));
            DrawLine(dc, videoText, upper, DT_LEFT | DT_BOTTOM);
            DrawLine(dc, SubtypeText(audio.type), lower, DT_LEFT | DT_TOP);
            break;
        }
        case 2:
            DrawLine(dc, RateText(video.bitrate), upper, DT_RIGHT | DT_BOTTOM);
            DrawLine(dc, RateText(audio.bitrate), lower, DT_RIGHT | DT_TOP);
            break;
        case 3:
            DrawLine(dc, FormatTimeHMS(length), upper, DT_CENTER | DT_BOTTOM);
            break;
        case 4:
            DrawLine(dc, destName, upper, DT_LEFT | DT_BOTTOM);
            // A size of zero is left blank rather than shown as a number.
            if (estimatedSize != 0)
                DrawLine(dc, FormatByteSize(estimatedSize), lower, DT_RIGHT | DT_TOP);
            break;
        // An unknown column draws nothing but still counts as drawn; false is returned only for a
        // missing record or rectangle, or after an exception.
        default:
            break;
        }
        return true;
    } catch (...) {
        ConvertError("App Error occured in Draw.");
        return false;
    }
}

HMENU kstConvertTrack::BuildContextMenu()
{
    // The caller receives the menu and has to destroy it, as OnMouse does.
    HMENU menu = ::CreatePopupMenu();
    // One id serves both as the string-table number of the text and as the command the entry
    // sends. AppendMenuA copies the text, so the temporary string may go afterwards.
    auto add = [&](UINT id, const char* english) {
        ::AppendMenuA(menu, MF_STRING, id, ConvertText(id, english));
    };
    add(1082, "Edit Track / Thumbnail");
    kstCompressProfile* profile = GetTrackProfile();
    // The crop entry appears only if the track's profile has a current preprocessing whose crop
    // mode is PerTrack.
    CPreprocessing* pre = profile ? profile->GetCurrentPreprocessing() : nullptr;
    if (pre && pre->m_StandardCrop.GetMode() == CStandardCrop::PerTrack)
        add(2279, "Crop Track");
    add(2280, "Preview Preprocessing");
    add(1222, "Change Targetfolder");
    add(1095, "Open Target Folder");
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    add(2258, "Convert All Files from Playlist");
    add(2304, "Cancel Conversion");
    add(1081, "Delete");
    return menu;
}

bool kstConvertTrack::OnMouse(MouseItemRecord* record)
{
    if (!record)
        return false;
    kstConvertModule* module = g_pConvertModule;
    switch (record->message) {
    // The 50 pixels are the width at which Draw paints the thumbnail; the left click below tests
    // the same area, so the three must change together.
    case WM_SETCURSOR:
        if (record->nColumn == 0 && record->x < 50) {
            ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
            return true;
        }
        return false;
    case WM_RBUTTONUP: {
        HMENU menu = BuildContextMenu();
        POINT at;
        ::GetCursorPos(&at);
        // Without TPM_RETURNCMD the choice goes to the owner window as WM_COMMAND. With no module
        // or parent window nothing is shown, yet the menu is still destroyed.
        HWND owner = module ? module->m_hParentWnd : nullptr;
        if (owner)
            ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr);
        ::DestroyMenu(menu);
        if (module)
            module->m_pClickedTrack = this;
        return false;
    }
    case WM_LBUTTONUP:
        if (module)
            module->m_pClickedTrack = this;
        // The order of the tests matters: EditTrack runs only for a click on the thumbnail, and
        // the tracks are updated only if it returns true.
        if (record->nColumn == 0 && record->x < 50 && EditTrack() && module)
            module->UpdateTracks();
        return false;
    default:
        return false;
    }
}

// ---- the list's totals -----------------------------------------------------------------------------

void kstConvertModule::TracksNotify::OnCount(int)
{
    kstConvertModule* module = m_pOwner;
    try {
        double seconds = 0.0;
        DisplayProperty length = {};
        length.pValue = &seconds;
        length.nType = DISPPROP_SUM_DOUBLE;
        module->m_Tracks.SumProperty(&length, kstConvertTrack::PropertyLength, 0);
        module->m_TotalLength = seconds;
        // Seconds become units of 100 ns: 90.5 s is stored as 905000000. The value is set before
        // CalcBitrate runs, and the sizes are summed after it, so any change it makes to them is
        // counted.
        module->m_Profile.TotalMediaTime = static_cast<int64_t>(seconds * 10000000.0);
        module->m_Profile.CalcBitrate();
        module->m_Tracks.UpdateItems(-1, 0);
        LONGLONG bytes = 0;
        DisplayProperty size = {};
        size.pValue = &bytes;
        size.nType = DISPPROP_SUM_INT64;
        module->m_Tracks.SumProperty(&size, kstConvertTrack::PropertySize, 0);
        module->m_TotalSize = bytes;
        DbgLog((LOG_TRACE, 0, "Destination Length: %.2f Size: %d KB\n", seconds, static_cast<int>(bytes / 1024)));
        OnLength();
    } catch (...) {
        // An exception skips the remaining steps: totals already stored stay, and the start times
        // may keep their old values.
        ConvertWarning("Exception in TracksNotify::OnCount");
    }
}

void kstConvertModule::TracksNotify::OnLength()
{
    // Each track starts where the lengths before it end: lengths of 10, 20.5 and 5 s give starts
    // of 0, 100000000 and 305000000. Summing in seconds and converting per track keeps the
    // truncation from adding up.
    double running = 0.0;
    ConvertTrackList& tracks = m_pOwner->m_Tracks;
    for (int i = 0; i < tracks.GetCount(); ++i) {
        kstConvertTrack* track = tracks.GetAtIndex(i);
        track->startTime = static_cast<int64_t>(running * 10000000.0);
        running += track->LengthSeconds();
    }
}

// ---- the profile drop-down --------------------------------------------------------------------------

nArray<kstConvertModule::ProfileRow> kstConvertModule::BuildProfileRows()
{
    nArray<ProfileRow> rows;
    // A heading carries index -1 because no profile stands behind it, and it is added even when
    // its group turns out empty.
    auto header = [&](int format) {
        rows.Add(ProfileRow{CPreprocessing::GetFormatHeading(format), 4248, format, -1});
    };
    auto add = [&](const CString& name, int format, int index) { rows.Add(ProfileRow{name, 1, format, index}); };
    // These three formats share one array and are told apart by root. The index stays the position
    // in the whole array: roots 50, 82, 50 give rows 0 and 2 under format 50 and row 1 under 82.
    for (int format : {50, 82, 83}) {
        header(format);
        for (int i = 0; i < m_Profile.MPEGProfiles.GetSize(); ++i)
            if (m_Profile.MPEGProfiles[i] && m_Profile.MPEGProfiles[i]->root == format)
                add(m_Profile.MPEGProfiles[i]->name, format, i);
    }
    header(128);
    for (int i = 0; i < m_Profile.AVIProfiles.GetSize(); ++i)
        add(m_Profile.AVIProfiles[i]->name, 128, i);
    header(512);
    for (int i = 0; i < m_Profile.RealProfiles.GetSize(); ++i)
        add(m_Profile.RealProfiles[i]->name, 512, i);
    header(2048);
    for (int i = 0; i < m_Profile.M3GPProfiles.GetSize(); ++i)
        add(m_Profile.M3GPProfiles[i]->name, 2048, i);
    header(4096);
    for (int i = 0; i < m_Profile.MPEG4Profiles.GetSize(); ++i)
        add(m_Profile.MPEG4Profiles[i]->name, 4096, i);
    header(256);
    for (int i = 0; i < m_Profile.WMVProfiles.GetSize(); ++i)
        add(m_Profile.WMVProfiles[i]->name, 256, i);
    return rows;
}

void kstConvertModule::ClearProfileEntries(CTXConvertProfileList* list)
{
    // The list holds the same pointers as m_ProfileEntries, which owns them, so it is emptied
    // before the entries are deleted.
    if (list)
        list->GetEntries().RemoveAll();
    for (int i = 0; i < m_ProfileEntries.GetSize(); ++i)
        delete m_ProfileEntries[i];
    m_ProfileEntries.RemoveAll();
}

void kstConvertModule::FillProfileList()
{
    CTXConvertProfileList* list = GetConvertHost().GetProfileList();
    if (!list)
        return;
    // The entries are rebuilt even while the list has no window; only the calls that need one are
    // guarded.
    if (list->GetList().GetSafeHwnd())
        list->GetList().ResetContent();
    ClearProfileEntries(list);
    const nArray<ProfileRow> rows = BuildProfileRows();
    // Headings get an entry too, so a row's position is the same in the rows, in m_ProfileEntries
    // and in the visible list.
    for (int i = 0; i < rows.GetSize(); ++i) {
        nConvertFormatProfile* entry = new nConvertFormatProfile;
        entry->formatCode = rows[i].format;
        entry->profileIndex = rows[i].index;
        m_ProfileEntries.Add(entry);
        list->GetEntries().Add(entry);
        if (list->GetList().GetSafeHwnd())
            list->GetList().AddItem(rows[i].itemData, rows[i].text);
    }
    if (list->GetSafeHwnd())
        list->Invalidate();
}
