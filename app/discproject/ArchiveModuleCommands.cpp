// The disc-project module as the command target of the project dialogs:
// media type and size, the track list's buttons and image field, the image
// and burn commands on the project shown, and the mastering dialog's folder
// and image fields.
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "DebugTrace.h"
#include "DiscProjectEditorsResource.h"
#include "DiscProjectHost.h"
#include "DiscProjectResource.h"
#include "DvdAuthorParams.h"
#include "FileHelpers.h"
#include "TranslateText.h"
#include "UiHelpers.h"
#include "dlgArchiveProgress.h"
#include "iArchiveMenu.h"
#include "iArchiveTrack.h"
#include "kstArchiveModule.h"
#include "nLogger.h"

namespace {

// One row of the size box: the button's id and the two numbers handed to EstimateMuxedSize. Button
// 2341 passes 700 and 1024, button 2351 passes 4700 and 1000.
struct MediumSize {
    UINT id;
    int count;
    int unit;
};

// The fixed medium sizes of the size box; 2342's label says 774 MB but the
// medium was always counted as 747.
const MediumSize kMediumSizes[] = {
    {2331, 9, 1024},     {2332, 44, 1024},    {2333, 64, 1024},    {2334, 88, 1024},    {2335, 128, 1024},
    {2336, 185, 1024},   {2337, 256, 1024},   {2338, 512, 1024},   {2339, 554, 1024},   {2340, 650, 1024},
    {2341, 700, 1024},   {2342, 747, 1024},   {2343, 800, 1024},   {2344, 870, 1024},   {2345, 1000, 1024},
    {2346, 1300, 1024},  {2347, 2600, 1000},  {2348, 3900, 1000},  {2349, 4100, 1000},  {2350, 4500, 1000},
    {2351, 4700, 1000},  {2352, 7950, 1000},  {2353, 9000, 1000},
};

// The size stored for button 2330, 2^31 - 1. The update code finds that choice again by comparing
// for equality, so both places must use this constant.
const long long kUnlimitedSize = 2147483647LL;

// The translated string, or the English fallback when the translation comes back empty, so that a
// dialog or message does not go without text.
CString TextOr(UINT id, const char* fallback)
{
    CString text = TranslateText(id);
    return text.IsEmpty() ? CString(fallback) : text;
}

// The text of the focused control when it is the one sending EN_CHANGE.
bool FocusedFieldText(UINT id, int code, CString& text)
{
    if (code != EN_CHANGE)
        return false;
    // An edit control can also send EN_CHANGE when the program sets its text. The focus test keeps
    // such a change from being taken for typing and written back to the path.
    HWND focus = ::GetFocus();
    if (!focus || static_cast<UINT>(::GetDlgCtrlID(focus)) != id)
        return false;
    int length = ::GetWindowTextLengthA(focus);
    // One byte more than the text for the terminating zero; an empty field therefore still has a
    // valid buffer and gives an empty string.
    std::vector<char> buffer(static_cast<size_t>(length) + 1, 0);
    ::GetWindowTextA(focus, buffer.data(), length + 1);
    text = buffer.data();
    return true;
}

// Writes a path into its field unless the user is in it: update requests keep coming while the
// user types, and SetText would overwrite the half-typed text. Without a control to test, the text
// is set.
void ShowFieldText(CCmdUI* state, const char* text)
{
    HWND control = state->m_pOther ? state->m_pOther->GetSafeHwnd() : nullptr;
    if (control && ::GetFocus() == control)
        return;
    state->SetText(text);
}

// Shows one choice of a group. Each button compares the same stored value with its own, so
// choosing one clears the mark of the others at their next update.
void Mark(CCmdUI* state, bool on)
{
    state->Enable(TRUE);
    state->SetCheck(on ? 1 : 0);
}

// A project track as the image builders read it: its files, the title kind
// the DVD library multiplexes (elementary streams, demultiplexed first when
// the file is a program stream) and the stream type of its audio.
class ProjectTrack : public iArchiveTrack {
public:
    // Takes copies of the paths, title and kinds, so a later change to the project's track does
    // not reach a running image command.
    explicit ProjectTrack(const kstArchiveTrack& track)
        : m_Video(track.m_VideoFile.GetPath()), m_Audio(track.m_AudioFile.GetPath()), m_Title(track.m_Title),
          m_VideoKind(track.m_VideoKind), m_AudioKind(track.m_AudioKind)
    {
    }
    virtual ~ProjectTrack() = default;
    const char* GetTitle() override { return m_Title; }
    iDib* GetThumbnail() override { return nullptr; }
    const char* GetInfoText(int stream) override
    {
        // Stream 0 is the video file and stream 1 the audio file; another number gives an empty
        // text, not null.
        if (stream == 0)
            return m_Video;
        return stream == 1 ? static_cast<const char*>(m_Audio) : "";
    }
    int GetInfo(int stream) override
    {
        // The three MPEG video kinds are reported as 2. Another kind passes through unchanged: an
        // .avi track, kind 5, reports 5.
        if (stream == 0)
            return (m_VideoKind == 0x303 || m_VideoKind == 0x1303 || m_VideoKind == 0x501) ? 2 : m_VideoKind;
        if (stream != 1)
            return 0;
        // A program stream's own audio is demultiplexed as MPEG audio.
        if (m_Audio.IsEmpty())
            return 1;
        // AC3 files (0x4002) become 3 and MPEG audio files (0x902) become 1; a .wav keeps its
        // 0x2002.
        return m_AudioKind == 0x4002 ? 3 : m_AudioKind == 0x902 ? 1 : m_AudioKind;
    }

private:
    // GetTitle and GetInfoText return pointers into these strings, so their results hold only
    // while this object lives.
    CString m_Video, m_Audio, m_Title;
    int m_VideoKind, m_AudioKind;
};

}  // namespace

// Tells a file's kind from its extension alone, without opening it. 0 means the file cannot become
// a track; isAudio may be null.
int ClassifyArchiveFile(CString path, bool* isAudio)
{
    // Set before the first return, so the caller has a defined value for an unknown file too.
    if (isAudio)
        *isAudio = false;
    std::string text = static_cast<const char*>(path);
    size_t dot = text.find_last_of('.');
    size_t slash = text.find_last_of("\\/");
    // A dot before the last slash belongs to a folder name: "C:\my.films\clip" has no extension
    // and gives 0.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return 0;
    std::string extension = text.substr(dot);
    // The table is in lower case, so ".MPG" must be lowered to match. The cast to unsigned char is
    // needed because tolower is undefined for negative values, which accented characters can have.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Kind {
        const char* extension;
        int kind;
        bool audio;
    } static const kinds[] = {
        {".avi", 5, false},       {".wmv", 9, false},       {".asf", 9, false},      {".vob", 0x1303, false},
        {".mpg", 0x303, false},   {".mpeg", 0x303, false},  {".m2p", 0x303, false},  {".mpv", 0x501, false},
        {".m2v", 0x501, false},   {".ac3", 0x4002, true},   {".mpa", 0x902, true},   {".m2a", 0x902, true},
        {".mp2", 0x902, true},    {".wav", 0x2002, true},
    };
    for (const Kind& k : kinds)
        if (extension == k.extension) {
            if (isAudio)
                *isAudio = k.audio;
            return k.kind;
        }
    return 0;
}

// Stands in while the user has named no DVD folder; the folder browser and MasterDvdFolder both
// fall back to it, so they agree on the place.
nFilePath kstArchiveModule::DefaultDvdFolder() const
{
    return nFilePath(GetDiscProjectHost().GetItemDir()).Combine("/DVDVolume");
}

// With null it asks for files and calls itself with each one; with a path it adds that one file. A
// video becomes a new track, an audio file joins the tracks of the same title. False means an
// unsupported project type, an unknown file type or a video already in the list; a cancelled
// dialog and an audio file without a partner return true.
bool kstArchiveModule::AddTracks(const char* path)
{
    if (!path) {
        UINT filter = 0;
        switch (m_Request.m_ProjectType) {
        case 0:
        case 1:
            filter = IDS_FILTER_VCD_TRACKS;
            break;
        case 2:
            filter = IDS_FILTER_DVD_TRACKS;
            break;
        case 3:
        case 4:
            filter = IDS_FILTER_DATA_TRACKS;
            break;
        default:
            if (g_Logger)
                g_Logger->ErrorId(IDS_OUTSIDE_TEXT, "Project type isn't supported. Please add filter to string "
                                                    "table for open file dialog box.");
            return false;
        }
        nArray<CString, const CString&> files;
        if (!GetDiscProjectHost().BrowseForMediaFiles(filter, files, "ArchiveAddTracksDir"))
            return true;
        // Two passes: an audio file chosen before its video finds it in the
        // second.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < files.GetSize(); ++i)
                AddTracks(files[i]);
        return true;
    }

    bool audio = false;
    const int kind = ClassifyArchiveFile(path, &audio);
    if (kind == 0)
        return false;
    const nFilePath file(path);
    if (!audio) {
        // The path as given is the key. A video listed already is refused, so the second pass over
        // the chosen files does not replace a track that has its audio by now.
        if (m_Tracks.LookupValue(path))
            return false;
        kstArchiveTrack track;
        track.m_VideoFile = file;
        file.GetTitle(track.m_Title);
        track.m_VideoKind = kind;
        // Kind 0x501 (.mpv, .m2v) is a bare video stream with no audio inside.
        if (kind == 0x501)
            track.m_bMultiplexed = false;
        m_Tracks.SetAt(path, track);
        return true;
    }
    bool matched = false;
    // There is no break: each track with this title gets the audio file, and a later audio file of
    // the same title replaces an earlier one.
    for (int i = 0; i < m_Tracks.GetSize(); ++i) {
        kstArchiveTrack* track = m_Tracks.GetAtIndex(i);
        if (track && track->m_VideoFile.CompareTitle(file) == 0) {
            track->m_AudioFile = file;
            track->m_AudioKind = kind;
            matched = true;
        }
    }
    if (matched) {
        // The tracks were changed through their pointers, which the list cannot notice, so its
        // clients are told here.
        m_Tracks.NotifyClients();
    } else if (g_Logger) {
        CString format = TextOr(IDS_NO_VIDEO_FOR_AUDIO, "Cannot add %s.\nThere's no the corresponding video stream.");
        CString message;
        // The translated text is used as the format, so a translation must keep exactly one %s,
        // for the file name.
        message.Format(format, GetFileNamePart(path));
        g_Logger->ErrorId(IDS_OUTSIDE_TEXT, static_cast<const char*>(message));
    }
    return true;
}

// Runs Save To Image or Burn Image on the project shown. It fills the request from the project,
// runs the step and takes the borrowed pointers out again; false means refused, stopped or failed.
bool kstArchiveModule::ProjectCommand(bool burn)
{
    InitDefaults();
    // Owns the track adapters for the length of this call; the request only borrows them.
    std::vector<std::unique_ptr<ProjectTrack>> tracks;
    m_Request.m_Tracks.RemoveAll();
    for (int i = 0; i < m_Tracks.GetSize(); ++i)
        if (kstArchiveTrack* track = m_Tracks.GetAtIndex(i)) {
            tracks.emplace_back(new ProjectTrack(*track));
            // The adapters are separate heap objects, so these pointers stay valid when the vector
            // grows and moves its unique_ptrs.
            m_Request.m_Tracks.Add(tracks.back().get());
        }
    m_Request.m_pMenu = m_pMenu;
    m_Request.m_MediumSize = m_MediumSize;
    m_Request.m_bDvdFolder = false;
    // The project's own image path, not a finished conversion's.
    m_RequestImage = m_ImagePath.GetPath();
    // Points into m_RequestImage's own buffer, so that string must not change while the request is
    // in use.
    m_Request.m_ImageFile = m_RequestImage;
    // Burn burns the image of the last Save To Image: only making one may
    // replace a file.
    if (!burn && (!ImageSparesSources(m_Request.m_ProjectType, m_RequestImage, RequestSources()) ||
                  !ConfirmImageOverwrite(m_Request.m_ProjectType, m_RequestImage))) {
        // The adapters die with this call, so the refusal must empty the request just as the
        // normal end does.
        m_Request.m_Tracks.RemoveAll();
        m_Request.m_pMenu = nullptr;
        return false;
    }
    // A project whose TV standard was never chosen makes a PAL menu, as the
    // titles of a European DVD project are.
    if (m_Request.m_TVStandard == 0)
        m_Request.m_TVStandard = 1;
    bool result = burn ? Burn() : ImageCreate();
    // The user's own command ends with a word either way: a stop was said
    // where it happened, every other failure is said here with its image.
    if (!result && !ArchiveStopped() && g_Logger)
        g_Logger->Error(burn ? "Burn Image: the image %s was not burned" : "Save To Image: the image %s was not made",
                        static_cast<const char*>(m_RequestImage));
    // Must come before the return: the adapters are destroyed there, and the request would keep
    // dangling track pointers.
    m_Request.m_Tracks.RemoveAll();
    m_Request.m_pMenu = nullptr;
    return result;
}

// Makes a DVD image straight from a finished DVD folder, without the track list. False when no
// image path is set, a check or the user refuses, the image's folder cannot be made, or mastering
// fails.
bool kstArchiveModule::MasterDvdFolder()
{
    InitDefaults();
    DiscProjectHost& host = GetDiscProjectHost();
    dlgArchiveProgress* progress = g_pArchiveProgress;
    nFilePath folder = m_VideoTsFolder.IsEmpty() ? DefaultDvdFolder() : m_VideoTsFolder;
    // The image holds the folder above VIDEO_TS; the user may pick either.
    std::string dvdFolder = folder.GetPath();
    // Trailing slashes go first, or the last name would be empty. "D:\Film\VIDEO_TS\" becomes
    // "D:\Film\VIDEO_TS", its last name matches, and the cut at the slash leaves "D:\Film".
    while (!dvdFolder.empty() && (dvdFolder.back() == '\\' || dvdFolder.back() == '/'))
        dvdFolder.pop_back();
    size_t slash = dvdFolder.find_last_of("\\/");
    std::string last = dvdFolder.substr(slash == std::string::npos ? 0 : slash + 1);
    for (char& c : last)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A bare "VIDEO_TS" without a slash has no parent to cut back to and stays as it is.
    if (last == "VIDEO_TS" && slash != std::string::npos)
        dvdFolder.erase(slash);

    // The order matters: the user is asked about overwriting only when there is a path and the
    // image would not hit the source folder.
    if (m_ImagePath.IsEmpty() || !ImageSparesSources(nArchiveTrackArray::DVD, m_ImagePath, {dvdFolder}) ||
        !ConfirmImageOverwrite(nArchiveTrackArray::DVD, m_ImagePath))
        return false;
    if (!m_ImagePath.EnsureFolder()) {
        if (g_Logger)
            g_Logger->Error("Could not create the folder of the image file %s", m_ImagePath.GetPath());
        return false;
    }
    // The progress window is optional; without it the mastering runs the same but shows nothing.
    if (progress) {
        progress->ShowWindow(SW_SHOW);
        progress->SetStatusText("Mastering...");
    }
    DvdAuthorParams params;
    params.volumeLabel = static_cast<const char*>(host.GetDiskVolumeID());
    params.dvdFolder = dvdFolder;
    params.workFolder = static_cast<const char*>(host.GetTempDir());
    // Set and cleared as a pair around the mastering; a return added between them would skip the
    // clearing.
    SetArchiveCallbacks(params);
    params.imageFile = m_ImagePath.GetPath();
    bool result = MasterArchiveImage(params);
    ClearArchiveCallbacks(params);
    if (progress)
        progress->ShowWindow(SW_HIDE);
    return result;
}

// Serves two kinds of call. CN_UPDATE_COMMAND_UI only sets the look of a control, another code in
// range carries out the command. The result is TRUE even for an unknown id or a failed command, so
// it says nothing about success.
BOOL kstArchiveModule::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // A probe for a handler only asks: every id has one, and nothing runs.
    if (handlerInfo)
        return TRUE;
    InitDefaults();
    // A reference: assigning to type in the command switch below changes the request itself.
    int& type = m_Request.m_ProjectType;
    if (code == CN_UPDATE_COMMAND_UI) {
        CCmdUI* state = static_cast<CCmdUI*>(extra);
        if (id == 0 || !state)
            return TRUE;
        switch (id) {
        case ID_PROJECT_VCD:
            Mark(state, type == 0);
            break;
        case ID_PROJECT_SVCD:
            Mark(state, type == 1);
            break;
        case ID_PROJECT_DVD:
            Mark(state, type == 2);
            break;
        case ID_PROJECT_DATA_CD:
            Mark(state, type == 3);
            break;
        case ID_PROJECT_DATA_DVD:
            Mark(state, type == 4);
            break;
        case 2330:
            Mark(state, m_MediumSize == kUnlimitedSize);
            break;
        case 2354:
            // Must stay the same expression as in command 2354, because the mark depends on exact
            // equality. A custom size of 700 gives 734003200 both times.
            Mark(state, m_MediumSize == static_cast<long long>(m_CustomSizeMB * 1048576));
            break;
        case IDC_TRACKS_ADD:
        case IDC_TRACKS_BROWSE:
        case IDC_TRACKS_BURN:
        case IDC_UDF_FOLDER_BROWSE:
            state->Enable(TRUE);
            break;
        case IDC_TRACKS_DELETE:
            state->Enable(m_Tracks.GetSelectedCount() > 0);
            break;
        case IDC_TRACKS_EDIT_TITLE:
            state->Enable(m_Tracks.GetCurrentValue() != nullptr);
            break;
        case IDC_TRACKS_EDIT_MENU:
            // Only VCD, SVCD and DVD projects (0 to 2) have a menu; the data projects do not.
            state->Enable(type >= 0 && type <= 2);
            break;
        case IDC_TRACKS_IMAGE:
        case IDC_UDF_IMAGE:
            state->Enable(TRUE);
            // The track page and the DVD folder page share one image path, so an edit in one shows
            // up in the other.
            ShowFieldText(state, m_ImagePath);
            break;
        case IDC_UDF_FOLDER:
            state->Enable(TRUE);
            ShowFieldText(state, m_VideoTsFolder);
            break;
        case IDC_TRACKS_SAVE_IMAGE:
            state->Enable(!m_ImagePath.IsEmpty() && m_Tracks.GetSize() > 0);
            break;
        case IDC_UDF_SAVE_IMAGE:
            state->Enable(!m_ImagePath.IsEmpty() && !m_VideoTsFolder.IsEmpty());
            break;
        default:
            // Repeats the calculation the command made and compares the result with the stored
            // size. An id that is not in the table leaves the control untouched.
            for (const MediumSize& size : kMediumSizes)
                if (size.id == id)
                    Mark(state, m_MediumSize == EstimateMuxedSize(size.count, size.unit, m_SectorSize));
            break;
        }
        return TRUE;
    }
    // Lets through menu and button commands (code 0) and control notifications such as EN_CHANGE
    // (0x0300); a code outside the range is accepted without doing anything.
    if (code < 0 || code > 0x8000)
        return TRUE;
    DbgLog((LOG_TRACE, 4, "ACTION %d", id));
    CString text;
    switch (id) {
    case ID_PROJECT_VCD:
        type = 0;
        break;
    case ID_PROJECT_SVCD:
        type = 1;
        break;
    case ID_PROJECT_DVD:
        type = 2;
        break;
    case ID_PROJECT_DATA_CD:
        type = 3;
        break;
    case ID_PROJECT_DATA_DVD:
        type = 4;
        break;
    case 2330:
        m_MediumSize = kUnlimitedSize;
        break;
    case 2354:
        m_MediumSize = static_cast<long long>(m_CustomSizeMB * 1048576);
        break;
    case IDC_TRACKS_ADD:
        AddTracks(nullptr);
        break;
    case IDC_TRACKS_DELETE:
        m_Tracks.RemoveSelected(0);
        break;
    case IDC_TRACKS_EDIT_TITLE:
        if (kstArchiveTrack* track = m_Tracks.GetCurrentValue()) {
            // Edits the track in place, so the list's clients must be told afterwards to show the
            // new title.
            track->Edit(0);
            m_Tracks.NotifyClients();
        }
        break;
    case IDC_TRACKS_EDIT_MENU:
        if (m_pMenu) {
            // A list for this one call, in the order of the tracks; it is gone once Edit has
            // returned.
            ThumbSourceArray sources;
            for (int i = 0; i < m_Tracks.GetSize(); ++i)
                sources.Add(m_Tracks.GetAtIndex(i));
            m_pMenu->Edit(&sources, nullptr, nullptr, type, m_Request.m_TVStandard, nullptr);
        }
        break;
    case IDC_TRACKS_IMAGE:
    case IDC_UDF_IMAGE:
        // Only typing in the field changes the path; another notification of the same control
        // falls through without effect.
        if (FocusedFieldText(id, code, text))
            m_ImagePath = static_cast<const char*>(text);
        break;
    case IDC_UDF_FOLDER:
        if (FocusedFieldText(id, code, text))
            m_VideoTsFolder = static_cast<const char*>(text);
        break;
    case IDC_TRACKS_BROWSE:
        m_ImagePath.BrowseSave(TextOr(IDS_FILTER_IMAGES, "Image files (*.*)|*.*||"));
        break;
    case IDC_UDF_FOLDER_BROWSE: {
        // Browsing starts at the folder chosen before, or at the default one; the stored folder
        // changes only when the user accepts.
        CString folder = m_VideoTsFolder.IsEmpty() ? DefaultDvdFolder().GetPath() : m_VideoTsFolder.GetPath();
        if (BrowseForFolder(folder, TextOr(IDS_SELECT_VIDEO_TS, "Select a VIDEO_TS folder from Disk"), false))
            m_VideoTsFolder = static_cast<const char*>(folder);
        break;
    }
    case IDC_TRACKS_SAVE_IMAGE:
        // The result can be dropped, since ProjectCommand reports its own failures to the log.
        ProjectCommand(false);
        break;
    case IDC_TRACKS_BURN:
        ProjectCommand(true);
        break;
    case IDC_UDF_SAVE_IMAGE:
        MasterDvdFolder();
        break;
    default:
        // Looks the id up among the fixed sizes; an id found nowhere changes nothing.
        for (const MediumSize& size : kMediumSizes)
            if (size.id == id)
                m_MediumSize = EstimateMuxedSize(size.count, size.unit, m_SectorSize);
        break;
    }
    return TRUE;
}
