/*
 * Copies, stores and displays one conversion job, works out its output path and expected size, and
 * answers its settings controls. Paths and estimates read the profile behind one file-wide
 * pointer, so SetTrackProfile has to come first; without it UpdateData fails and paths carry
 * neither format folder nor extension. UpdateData sets the stream modes and sizes, and GetProperty
 * hands those sizes out by address. Loading ends by rebuilding the list picture and the estimates,
 * which are not stored. The text getters share m_Text, so a returned pointer holds only until the
 * next such call.
 */
#include "kstConvertTrack.h"

#include "AfxWin.h"
#include "ConvertMessages.h"
#include "DebugTrace.h"
#include "FileHelpers.h"
#include "MediaTimeFormat.h"
#include "kstCompressProfile.h"
#include "kstConvertHost.h"

namespace {

// Not owned: nothing here deletes it, so whoever installs a profile must keep it alive or install
// another. Null until then, which the readers here check for.
kstCompressProfile* g_pTrackProfile = nullptr;

CString NamePart(const char* path)
{
    return path ? GetFileNamePart(path) : "";
}

// The longer of two texts; the first on a tie.
CString Longer(const CString& first, const CString& second)
{
    return second.GetLength() > first.GetLength() ? second : first;
}

}  // namespace

CString WithBackslash(CString text)
{
    // Empty text becomes a single backslash. The test for empty must come first, because the
    // others index the last character.
    if (text.IsEmpty() || (text[text.GetLength() - 1] != '\\' && text[text.GetLength() - 1] != '/'))
        text += "\\";
    return text;
}

kstCompressProfile* GetTrackProfile()
{
    return g_pTrackProfile;
}

void SetTrackProfile(kstCompressProfile* profile)
{
    g_pTrackProfile = profile;
}

// ---- the stream --------------------------------------------------------------------

void kstConvertTrack::Stream::Serialize(iArchive* archive)
{
    // Mode and kind are not stored; UpdateData derives them again from the stream types after
    // loading.
    archive->SerializeItem("file", &file);
    archive->SerializeItem("type", &type);
    SerializeBinary(archive, "bitrate", bitrate);
    SerializeBinary(archive, "bitrate_avg", bitrate_avg);
    SerializeBinary(archive, "fps", fps);
    SerializeBinary(archive, "vbr", vbr);
    SerializeBinary(archive, "size", size);
}

// ---- construction and copies -----------------------------------------------------------

kstConvertTrack::kstConvertTrack() : thumbnail(nDib::New()) {}

// The track needs a dib of its own before the assignment, which copies pixels into it. The
// estimates and start time are added afterwards because operator= leaves them alone. The list
// picture stays null until RebuildListThumbnail runs.
kstConvertTrack::kstConvertTrack(const kstConvertTrack& other)
    : iArchiveTrack(), iDisplayItem(), CCmdTarget(), thumbnail(nDib::New())
{
    *this = other;
    estimatedSize = other.estimatedSize;
    estimatedVideoSize = other.estimatedVideoSize;
    startTime = other.startTime;
}

kstConvertTrack& kstConvertTrack::operator=(const kstConvertTrack& other)
{
    if (this == &other)
        return *this;
    destName = other.destName;
    destFolder = other.destFolder;
    useDefaultFolder = other.useDefaultFolder;
    video = other.video;
    audio = other.audio;
    imgSize[0] = other.imgSize[0];
    imgSize[1] = other.imgSize[1];
    length = other.length;
    m_DVDSource = other.m_DVDSource;
    options = other.options;
    title = other.title;
    // Copies the picture into this track's own dib instead of sharing the pointer, as each track
    // releases its thumbnail in its destructor.
    if (other.thumbnail && !other.thumbnail->IsEmpty())
        thumbnail->Assign(other.thumbnail);
    volumeId = other.volumeId;
    volumeName = other.volumeName;
    isOnRemovableMedia = other.isOnRemovableMedia;
    isOnNetwork = other.isOnNetwork;
    entry = other.entry;
    crop_left_right = other.crop_left_right;
    crop_top_bottom = other.crop_top_bottom;
    return *this;
}

kstConvertTrack::~kstConvertTrack()
{
    if (listThumbnail)
        listThumbnail->Release();
    if (thumbnail)
        thumbnail->Release();
}

// ---- storage --------------------------------------------------------------------------

void kstConvertTrack::Serialize(iArchive* archive)
{
    if (!archive)
        return;
    SerializeString(archive, "destName", destName);
    SerializeString(archive, "destFolder", destFolder);
    SerializeBinary(archive, "useDefaultFolder", useDefaultFolder);
    archive->SerializeItem("video", &video);
    archive->SerializeItem("audio", &audio);
    SerializeBinary(archive, "imgSize", imgSize);
    SerializeBinary(archive, "length", length);
    archive->SerializeItem("m_DVDSource", &m_DVDSource);
    archive->SerializeItem("options", &options);
    SerializeString(archive, "title", title);
    if (archive->IsStoring()) {
        archive->SerializeItem("Thumbnail", thumbnail);
    } else {
        // Loads into a temporary dib, so an archive without a picture leaves the present thumbnail
        // as it is.
        nDib* loaded = nDib::New();
        archive->SerializeItem("Thumbnail", loaded);
        if (!loaded->IsEmpty())
            thumbnail->Assign(loaded);
        loaded->Release();
    }
    SerializeBinary(archive, "volumeId", volumeId);
    SerializeString(archive, "volumeName", volumeName);
    SerializeBinary(archive, "isOnRemovableMedia", isOnRemovableMedia);
    SerializeBinary(archive, "isOnNetwork", isOnNetwork);
    SerializeBinary(archive, "entry", entry);
    SerializeBinary(archive, "crop_left_right", crop_left_right);
    SerializeBinary(archive, "crop_top_bottom", crop_top_bottom);
    // Must follow all the items above: the list picture needs the thumbnail, and the estimates
    // need the stream types, bitrates, length and DVD source. UpdateData ignores its argument, so
    // the -1 has no effect.
    if (!archive->IsStoring()) {
        RebuildListThumbnail();
        UpdateData(-1);
    }
}

// ---- output ---------------------------------------------------------------------------

CString kstConvertTrack::GetDestinationFolder() const
{
    // A folder chosen for the track is used as it stands, with no subfolder for the format.
    if (!useDefaultFolder)
        return WithBackslash(destFolder);
    // With the movie folder "D:\Movies" and the format name "DVD" this gives "D:\Movies\DVD\".
    // Without a profile it is the movie folder alone.
    CString folder = WithBackslash(GetConvertHost().GetMovieDir());
    if (kstCompressProfile* profile = GetTrackProfile())
        folder += profile->GetVideoFormatName();
    return WithBackslash(folder);
}

CString kstConvertTrack::GetDestinationFileName() const
{
    CString name = destName;
    // Numbers further copies before the extension is added: "clip" with entry 2 becomes "clip_2".
    // Entry 0 keeps the plain name.
    if (entry > 0) {
        CString numbered;
        numbered.Format("%s_%d", static_cast<const char*>(name), static_cast<int>(entry));
        name = numbered;
    }
    if (kstCompressProfile* profile = GetTrackProfile())
        name += profile->GetFormatFileExtension(true);
    // The name comes from the source's file, a DVD, a stored project or
    // the list's edit field: it names a file of the folder and no other.
    return GetDestinationFolder() + SafeFileName(name).c_str();
}

// Asks the profile how each stream will be handled, then estimates the output from bitrate and
// length. A track of zero length gets its modes set but still returns false, because the estimate
// is 0. It also returns false without a profile, leaving the old values, and after an exception.
bool kstConvertTrack::UpdateData(int)
{
    try {
        kstCompressProfile* profile = GetTrackProfile();
        if (!profile)
            return false;
        CompressInfo info;
        info.m_VideoType = video.type;
        info.m_AudioType = audio.type;
        // The decision reads the DVD source from the profile; a running
        // job's own source must come back untouched.
        CDVDSource running = profile->m_DvdSource;
        profile->m_DvdSource = m_DVDSource;
        profile->CheckStreamCopy(info);
        profile->m_DvdSource = running;
        video.mode = info.m_nVideoMode;
        video.kind = info.m_nTrackKind;
        audio.mode = info.m_nAudioMode;
        audio.kind = info.m_nAudioKind;

        const double seconds = length / 10000000.0;
        // A copied stream keeps its source bitrate; every other mode counts with the profile's.
        // GetBitrate takes true for audio and false for video.
        const double audioRate = audio.mode == ModeCopy ? audio.bitrate : profile->GetBitrate(true);
        const double videoRate = video.mode == ModeCopy ? video.bitrate : profile->GetBitrate(false);
        // Bits per second times seconds, divided by 8 for bytes. A length of 600000000 is 60
        // seconds; video at 4000000 bit/s then takes 30000000 bytes and audio at 192000 bit/s
        // takes 1440000, 31440000 together.
        const int64_t audioBytes = static_cast<int64_t>(audioRate * seconds / 8.0);
        const int64_t videoBytes = static_cast<int64_t>(videoRate * seconds / 8.0);
        estimatedSize = videoBytes + audioBytes;
        estimatedVideoSize = videoBytes;
        return estimatedSize > 0;
    } catch (...) {
        ConvertError("Exception in UpdateData");
        return false;
    }
}

// Call this after the thumbnail changes, since the list picture is a separate, smaller dib.
void kstConvertTrack::RebuildListThumbnail()
{
    if (listThumbnail) {
        listThumbnail->Release();
        listThumbnail = nullptr;
    }
    if (thumbnail && !thumbnail->IsEmpty())
        thumbnail->Scale(50, 42, 2, &listThumbnail);
    // With no thumbnail, or when scaling gives nothing, an empty dib takes its place.
    if (!listThumbnail)
        listThumbnail = nDib::New();
}

bool kstConvertTrack::EditTrack()
{
    // Set before each edit, because options is copied whole between tracks and must point at this
    // track's own picture and DVD source.
    options.thumbnail = thumbnail;
    options.dvdSource = &m_DVDSource;
    options.frameRate = video.fps;
    // The editor plays the track's own file (a DVD track's editor picks
    // among the title's VOB files itself).
    if (options.file.IsEmpty())
        options.file = video.file.GetPath();
    // Filled in only when empty, so a title from an earlier edit is kept.
    if (options.title.IsEmpty())
        options.title = title;
    // On cancel the track's title and pictures stay unchanged.
    if (!GetConvertHost().EditTrack(options))
        return false;
    title = options.title;
    thumbnail->Scale(360, 288, 2, nullptr);
    // Comes after the scaling, because the list picture is made from the thumbnail.
    RebuildListThumbnail();
    return true;
}

// ---- what the disc projects and the list read ---------------------------------------------

const char* kstConvertTrack::GetInfoText(int which)
{
    // Kept in a member because the caller gets a bare pointer, which a local string would not
    // outlive.
    m_Text = which == 0 ? GetDestinationFileName() : CString();
    return m_Text;
}

int kstConvertTrack::GetInfo(int which)
{
    switch (which) {
    // Gives 3 only when both streams have a type; one missing stream gives 0.
    case -1:
        return !video.type.IsEmpty() && !audio.type.IsEmpty() ? 3 : 0;
    // The kinds are those of the last UpdateData call, so run it first after a change of source or
    // profile.
    case 0:
        return video.kind;
    case 1:
        return audio.kind;
    default:
        return 0;
    }
}

const char* kstConvertTrack::GetDisplayText(int column)
{
    try {
        if (IsDvdTrack()) {
            CString audioText;
            m_DVDSource.GetAudioTracksText(audioText);
            if (column == 0) {
                m_Text = Longer(m_DVDSource.displayname, audioText);
            } else if (column == 3) {
                // Reading this column also refreshes length, which the estimates and LengthSeconds
                // use. The cast comes before the multiplication because a 32-bit product would
                // overflow after 214 seconds.
                length = static_cast<int64_t>(m_DVDSource.lengthinseconds) * 10000000;
                m_Text = FormatTimeHMS(length);
            } else {
                m_Text = "";
            }
            return m_Text;
        }
        switch (column) {
        case 0: {
            const CString videoName = NamePart(video.file);
            const CString audioName = NamePart(audio.file);
            // One shared file shows its name once; two different files show the longer name, the
            // video's on a tie.
            m_Text = video.file == audio.file ? videoName : Longer(videoName, audioName);
            break;
        }
        case 1:
            m_Text = "xMPEG2_VIDEO";
            break;
        case 2:
            m_Text = "1000 kb/s";
            break;
        case 3:
            m_Text = FormatTimeHMS(length);
            break;
        case 4:
            // An empty name must be caught here, since GetDestinationFileName would still add the
            // copy number and extension and show something like "_2.mpg".
            m_Text = destName.IsEmpty() ? CString() : NamePart(GetDestinationFileName());
            break;
        default:
            m_Text = "";
        }
    } catch (...) {
        ConvertError("Exception in GetDisplayText");
        m_Text = "";
    }
    return m_Text;
}

bool kstConvertTrack::GetProperty(DisplayProperty* property, int propertyId)
{
    switch (propertyId) {
    case PropertyLength:
        // The seconds are computed, so they need a member for pValue to point to. The pointer is
        // good only while the track lives.
        m_PropertyLength = LengthSeconds();
        property->pValue = &m_PropertyLength;
        property->nType = DISPPROP_SUM_DOUBLE;
        DbgLog((LOG_TRACE, 2, "GetProperty Length(%d) = %f", propertyId, m_PropertyLength));
        return true;
    case PropertySize:
        // Points at the live estimate, so a later UpdateData changes what the pointer reads.
        property->pValue = &estimatedSize;
        property->nType = DISPPROP_SUM_INT64;
        DbgLog((LOG_TRACE, 2, "GetProperty Size(%d) = %I64d v = %I64d", propertyId, estimatedSize, estimatedSize));
        return true;
    case PropertyVideoSize:
        property->pValue = &estimatedVideoSize;
        property->nType = DISPPROP_SUM_INT64;
        DbgLog((LOG_TRACE, 2, "GetProperty VideoSize(%d) = %I64d v = %I64d", propertyId, estimatedVideoSize,
                estimatedVideoSize));
        return true;
    case 8:
    case 9:
        return false;
    default:
        return true;
    }
}

// ---- the track's settings controls -----------------------------------------------------------

BOOL kstConvertTrack::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO*)
{
    // Code -1 is MFC's update pass, in which pExtra carries the CCmdUI. Other codes are
    // notifications and commands, handled further down.
    const bool isUpdate = nCode == -1 && nID != 0 && pExtra;
    if (isUpdate) {
        CCmdUI* ui = static_cast<CCmdUI*>(pExtra);
        CWnd* control = ui->m_pOther;
        // The control with the focus is not written to, so an update pass cannot replace text
        // while the user is typing it.
        const bool focused = control && ::GetFocus() == control->GetSafeHwnd();
        auto show = [&](const CString& text) {
            if (control && !focused)
                ui->SetText(text);
        };
        switch (nID) {
        case 1:
            // Enabled when there is no separate audio file, or when the one named passes IsFile.
            ui->Enable(audio.file.IsEmpty() || audio.file.IsFile());
            break;
        case 1005:
            ui->Enable(TRUE);
            show(destName);
            break;
        case 1990:
            ui->Enable(TRUE);
            show(destFolder);
            break;
        case 2314:
            ui->Enable(TRUE);
            show(audio.file.GetPath());
            break;
        case 1272:
            ui->Enable(TRUE);
            ui->SetCheck(useDefaultFolder ? 1 : 0);
            break;
        default:
            ui->Enable(TRUE);
        }
        return TRUE;
    }
    if (nCode < 0 || nCode > 0x8000)
        return TRUE;
    // Takes the text only on 0x300 (EN_CHANGE) from the control that has the focus. SetText in the
    // update pass raises the same notification, and that must not be written back as user input.
    auto focusedText = [&](CString& text) {
        HWND focus = ::GetFocus();
        if (nCode != 0x300 || !focus || static_cast<UINT>(::GetDlgCtrlID(focus)) != nID)
            return false;
        // Holds 1023 characters and the terminator; longer text is cut.
        char buffer[1024] = {};
        ::GetWindowTextA(focus, buffer, sizeof(buffer));
        text = buffer;
        return true;
    };
    CString text;
    switch (nID) {
    case 1:
        DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(nID)));
        break;
    case 1005:
        if (focusedText(text))
            destName = text;
        break;
    case 1990:
        if (focusedText(text))
            destFolder = text;
        break;
    case 2314:
        if (focusedText(text))
            audio.file = static_cast<const char*>(text);
        break;
    case 1217: {
        DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(nID)));
        nFilePath chosen;
        if (chosen.BrowseOpen(ConvertText(59142, "Audio files|*.mp2;*.mpa;*.mp3;*.wav;*.ac3|All files|*||")))
            audio.file = chosen;
        break;
    }
    case 1222: {
        DbgLog((LOG_TRACE, 4, "ACTION %d", static_cast<int>(nID)));
        // The dialog works on a copy, so a cancel leaves destFolder alone. A chosen folder also
        // switches the default off, as GetDestinationFolder would otherwise ignore it.
        CString folder = destFolder;
        if (GetConvertHost().BrowseFolder(folder)) {
            destFolder = folder;
            useDefaultFolder = false;
        }
        break;
    }
    case 1272:
        // destFolder is kept, so switching the default off again brings the chosen folder back.
        useDefaultFolder = !useDefaultFolder;
        break;
    default:
        break;
    }
    // Reports every command as handled, even ids the switch does not know, so MFC looks for no
    // further handler.
    return TRUE;
}
