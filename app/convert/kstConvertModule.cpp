/*
 * Keeps the list of tracks to convert together with the output profile and the post action, and
 * changes them on request. Adding files, loading a project and changing the format first ask
 * RefuseWhileRunning, because a run works on the same list and profile. A file passes through
 * AddTrack, which opens its source, and StoreTrack, which finds it a free key. Project files pass
 * through LoadSaveProjectPath, and Serialize reads or writes the parts. RateMeter stands apart
 * from this and turns timed positions into an estimate of the seconds left.
 */
#include "kstConvertModule.h"

#include "AfxException.h"
#include "ArchiveItemFile.h"
#include "CTXConvertProfileList.h"
#include "ConvertMessages.h"
#include "DebugTrace.h"
#include "MuxStreams.h"
#include "iArchiveMenu.h"
#include "kstConvertHost.h"
#include "nCmdDialog.h"

kstConvertModule* g_pConvertModule = nullptr;

// ---- RateMeter ----------------------------------------------------------------------------

namespace {
RateMeter::Clock g_rateClock = nullptr;
}

void RateMeter::SetClock(Clock clock)
{
    g_rateClock = clock;
}

time_t RateMeter::Now()
{
    return g_rateClock ? g_rateClock() : std::time(nullptr);
}

// One slot more than capacity, because capacity counts the gaps between samples: the module's
// RateMeter(3, 3) holds four samples and so spans three gaps.
RateMeter::RateMeter(int interval, int capacity)
    : m_pSamples(new int64_t[capacity + 1]()), m_pTimes(new time_t[capacity + 1]()), m_nInterval(interval),
      m_nCapacity(capacity)
{
    Reset();
}

RateMeter::~RateMeter()
{
    delete[] m_pSamples;
    delete[] m_pTimes;
}

void RateMeter::Reset()
{
    // Dated one interval back so that the first sample need not wait a full interval. With
    // interval 3 and a reset at second 100 this is 97: Add still refuses at 100 and accepts at
    // 101. Old samples may stay in the arrays, since m_nCount hides them.
    m_LastTime = Now() - m_nInterval;
    m_nCount = 0;
    m_pSamples[0] = 0;
}

void RateMeter::Add(int64_t value)
{
    const time_t now = Now();
    if (now - m_LastTime <= m_nInterval)
        return;
    // Runs from the oldest slot down so that each value is copied before it is overwritten; the
    // oldest sample drops out. Unfilled slots move along too, but m_nCount keeps them from being
    // read.
    for (int i = m_nCapacity; i > 0; --i) {
        m_pSamples[i] = m_pSamples[i - 1];
        m_pTimes[i] = m_pTimes[i - 1];
    }
    m_pSamples[0] = value;
    m_pTimes[0] = now;
    if (m_nCount < m_nCapacity + 1)
        ++m_nCount;
    m_LastTime = now;
}

int64_t RateMeter::Remaining(int64_t rest) const
{
    if (m_nCount < 2)
        return 0;
    // Samples come only after more than the interval, so the window spans
    // more than its count of intervals: the clock says how long.
    const int64_t progress = m_pSamples[0] - m_pSamples[m_nCount - 1];
    const int64_t seconds = static_cast<int64_t>(m_pTimes[0] - m_pTimes[m_nCount - 1]);
    // Keeps the division from a zero divisor and a position that went backwards from giving a
    // negative time.
    if (progress <= 0 || seconds <= 0)
        return 0;
    // Worked in double so that the product of large positions and seconds cannot overflow 64 bits.
    // A rest of 600 after a progress of 300 in 12 seconds gives 24; fractions are cut off.
    return static_cast<int64_t>(static_cast<double>(rest) * static_cast<double>(seconds) /
                                static_cast<double>(progress));
}

// ---- the module -----------------------------------------------------------------------------

kstConvertModule::kstConvertModule() : m_Tracks(10), m_TracksNotify(this), m_Rate(3, 3)
{
    g_pConvertModule = this;
    // Registers the address of a member, so the destructor has to withdraw it before the profile
    // is gone.
    SetTrackProfile(&m_Profile);
    m_pMenu = GetConvertHost().CreateMenu();
    m_Tracks.AddClient(&m_TracksNotify, true);
}

kstConvertModule::~kstConvertModule()
{
    // The observer leaves first, so that emptying the list below does not report to a module that
    // is being taken down.
    m_Tracks.AddClient(&m_TracksNotify, false);
    ClearProfileEntries(GetConvertHost().GetProfileList());
    if (m_pMenu)
        m_pMenu->Destroy();
    m_pMenu = nullptr;
    // Results point to tracks they do not own, so they go before the tracks do.
    ClearResults();
    m_Tracks.RemoveAll();
    // Withdrawn only while it is still this module's, so a profile registered by someone else
    // since then stays in place.
    if (GetTrackProfile() == &m_Profile)
        SetTrackProfile(nullptr);
    if (g_pConvertModule == this)
        g_pConvertModule = nullptr;
}

// The module deletes itself, so it must come from new and must not be touched after this call.
void kstConvertModule::Release()
{
    ::OutputDebugStringA("kstConvertModule::Release\n");
    delete this;
}

void kstConvertModule::ClearResults()
{
    // The array holds plain pointers and owns the entries; RemoveAll alone would leak them.
    for (int i = 0; i < m_Results.GetSize(); ++i)
        delete m_Results[i];
    m_Results.RemoveAll();
}

void kstConvertModule::SetParentWindow(CWnd* window)
{
    m_pParentWnd = window;
    m_hParentWnd = window ? window->GetSafeHwnd() : nullptr;
}

void kstConvertModule::UpdateProgressGroup()
{
    // FromHandlePermanent gives no temporary wrapper, which could never be the nCmdDialog the cast
    // below looks for.
    CWnd* window = m_hParentWnd ? CWnd::FromHandlePermanent(m_hParentWnd) : nullptr;
    if (!window)
        window = m_pParentWnd;
    if (nCmdDialog* dialog = dynamic_cast<nCmdDialog*>(window))
        dialog->UpdateCommandGroup("progress", this, FALSE);
}

void kstConvertModule::UpdateTracks()
{
    // The totals come first so that the views redraw with current numbers.
    m_TracksNotify.OnCount(m_Tracks.GetCount());
    m_Tracks.RefreshClients();
}

void kstConvertModule::Refresh()
{
    m_Profile.EditOptions();
    UpdateTracks();
}

bool kstConvertModule::RunLocked() const
{
    return m_bRunning || MuxStreamsRunning();
}

bool kstConvertModule::RefuseWhileRunning(const char* what)
{
    if (!RunLocked())
        return false;
    ConvertWarning("%s: not while a conversion runs", what);
    return true;
}

void kstConvertModule::Serialize(iArchive* archive)
{
    if (!archive)
        return;
    const bool loading = !archive->IsStoring();
    // The run holds the current track and reads the format and post action
    // at its end.
    if (loading && RefuseWhileRunning("Loading a convert project"))
        return;
    if (loading) {
        m_Tracks.RemoveAll();
        m_pClickedTrack = nullptr;  // it went with the list
    }
    archive->SerializeItem("profile", &m_Profile);
    // A local of fixed width gives the file a fixed layout and lets a loaded value be checked
    // before it reaches the member.
    int32_t postAction = m_nPostAction;
    SerializeBinary(archive, "m_nPostAction", postAction);
    archive->SerializeItem("tracks", static_cast<nDisplayItems*>(&m_Tracks));
    if (m_pMenu)
        archive->SerializeItem("menu", m_pMenu);
    if (loading) {
        // Values outside 0..3 fall back: 4 or -1 becomes PostMovie, while 3 stays PostRaw.
        m_nPostAction = postAction >= 4 || postAction < 0 ? PostMovie : postAction;
        m_Profile.UpdateCurrentPreprocessing();
        UpdateTracks();
    }
}

// Counts up until a key is free: with copies 0 and 1 of a path in the list, the next gets 2; if
// copy 0 has been removed, the next gets 0 again. The number is put into the track before SetAt so
// that track and key agree.
kstListEntry kstConvertModule::StoreTrack(kstConvertTrack& track, const char* path)
{
    kstListEntry key(path, 0);
    int copy = 0;
    while (m_Tracks.Lookup(&key)) {
        ConvertLog("Track already in list");
        key.Set(path, ++copy);
    }
    track.entry = copy;
    m_Tracks.SetAt(&key, track);
    return key;
}

void kstConvertModule::AddFile(const char* path)
{
    if (path && !RefuseWhileRunning("Adding a file"))
        AddTrack(path, false);
}

bool kstConvertModule::AddTrack(const char* path, bool emptyFirst)
{
    ConvertLog("Adding File %s", path);
    // An exception of whatever type ends like a SetSource that returned false: message 5109 and a
    // false result.
    try {
        kstConvertTrack track;
        if (track.SetSource(path, nullptr, true)) {
            if (emptyFirst) {
                m_Tracks.RemoveAll();
                m_pClickedTrack = nullptr;
            }
            StoreTrack(track, path);
            return true;
        }
    } catch (...) {
    }
    ConvertErrorId(5109, "Could not add track.");
    return false;
}

void kstConvertModule::AddFilesFromDialog(const nArray<CString, const CString&>* paths, bool replace)
{
    if (RefuseWhileRunning("Adding files"))
        return;
    nArray<CString> chosen;
    if (!paths) {
        const CString filter =
            ConvertText(311, "Video files (*.avi, *.vob, *.mp* *.mov, *wmv, av*.dat)|*.avi;*.mp*;*.vob;*.mov;*.wmv;*.m2v;"
                             "*.asf;av*.dat|AVI-files|*.avi|MPEG-files|*.mp*|Quicktime-files|*.mov|(S)VCD-files|"
                             "av*.dat|All files|*||");
        if (!GetConvertHost().BrowseMediaFiles(filter, chosen))
            return;
        // From here on both origins are read through paths; chosen lives until the function
        // returns.
        paths = &chosen;
    }
    // A replacing list is emptied only when its first new track stands: a
    // file that cannot be added leaves the list the user had.
    bool emptyFirst = replace;
    // For a replacing list of a bad file, then A, then B: the bad one changes nothing, A empties
    // the list and joins it, B is appended.
    for (int i = 0; i < paths->GetSize(); ++i)
        if (AddTrack((*paths)[i], emptyFirst))
            emptyFirst = false;
    // One refresh serves the whole batch; an empty batch has changed nothing.
    if (paths->GetSize() > 0)
        m_Tracks.RefreshClients();
}

int kstConvertModule::LoadSaveProjectPath(bool load, const char* path)
{
    if (load && RefuseWhileRunning("Loading a convert project"))
        return 0;
    try {
        if (ArchiveItemPath(this, load, path, ITEMFILE_CONVERT_TAG))
            return 1;
    } catch (CException* e) {
        // The exception object is freed here and the failure then handled like a false return.
        // Exceptions of other types pass on to the caller.
        e->Delete();
    }
    GetConvertHost().MessageBox(
        ConvertText(106, "Loading failed. The file has been created by another version of Morvantix."),
        MB_ICONERROR);
    return -1;
}

void kstConvertModule::UpdateOutputFormat()
{
    CTXConvertProfileList* list = GetConvertHost().GetProfileList();
    // The list is tested first, so a host without a drop-down causes no warning.
    if (!list || RefuseWhileRunning("Changing the output format"))
        return;
    const int format = list->GetSelectedFormat();
    int index = list->GetSelectedProfile();
    if (format < 0)
        return;
    // A format without a profile means its header row was picked. An MPEG format then takes its
    // first standard profile, as VCD, SVCD and DVD share one array: if entry 4 is the first
    // standard one with the chosen root, index becomes 4. Without a match, and for the other
    // formats, it is 0.
    if (index < 0) {
        index = 0;
        if (kstCompressProfile::IsMpegFormat(format)) {
            for (int i = 0; i < m_Profile.MPEGProfiles.GetSize(); ++i) {
                MPEGProfile* mpeg = m_Profile.MPEGProfiles[i];
                if (mpeg && mpeg->root == format && mpeg->standard) {
                    index = i;
                    break;
                }
            }
        }
    }
    m_Profile.SelectVideoFormat(format);
    const char* logged = nullptr;
    // Reads the format back from the profile, not from the drop-down, so the index goes to the
    // format that was really set.
    switch (m_Profile.GetVideoFormat()) {
    case kstCompressProfile::FormatVCD:
    case kstCompressProfile::FormatSVCD:
    case kstCompressProfile::FormatDVD:
        m_Profile.m_CurrentMPEGProfile = index;
        break;
    case kstCompressProfile::FormatAVI:
        m_Profile.m_CurrentAVIProfile = index;
        logged = "AVI";
        break;
    case kstCompressProfile::FormatWMV:
        m_Profile.m_CurrentWMVProfile = index;
        logged = "WMV";
        break;
    case kstCompressProfile::FormatREAL:
        m_Profile.m_CurrentRealProfile = index;
        logged = "REAL";
        break;
    case kstCompressProfile::Format3GP:
        m_Profile.m_CurrentM3GPProfile = index;
        logged = "3GP";
        break;
    case kstCompressProfile::FormatMP4:
        m_Profile.m_CurrentMPEG4Profile = index;
        logged = "MPEG-4";
        break;
    default:
        // Setting VCD here makes the log text and the media size below agree with the fallback.
        m_Profile.SetVideoFormat(kstCompressProfile::FormatVCD);
        m_Profile.m_CurrentMPEGProfile = index;
        break;
    }
    if (!logged)
        logged = m_Profile.GetVideoFormat() == kstCompressProfile::FormatSVCD  ? "SVCD"
                 : m_Profile.GetVideoFormat() == kstCompressProfile::FormatDVD ? "DVD"
                                                                                : "VCD";
    ConvertLog("Selected Output Format Change: %s", logged);
    m_Profile.SetMediaSize(m_Profile.GetVideoFormat() == kstCompressProfile::FormatDVD ? 21 : 11);
    // Comes after format, profile index and media size, so that it works from the finished
    // selection.
    m_Profile.UpdateCurrentPreprocessing();
    UpdateTracks();
}
