/*
 * Keeps the conversion settings for the supported output formats: a list of sub-profiles per
 * family, the index of the chosen entry in each, and VideoFormat, which decides the family in use.
 * Most getters and the bit-rate calculation go from VideoFormat to the current entry and read or
 * write it there. m_pCurrentPreprocessing points into such an entry without owning it, so copying
 * and loading clear it before they touch the lists and call UpdateCurrentPreprocessing afterwards.
 * The constructor fills the lists with standard entries and presets, whose positions matter
 * because settings refer to entries by index.
 */
#include "kstCompressProfile.h"

#include "nFilterGraph.h"

#include <cstdio>
#include <cstring>

#include "CFileVersionInfo.h"
#include "StoredCount.h"
#include "kstProfileHost.h"
#include "nLogger.h"

namespace {

// The entry at index, the index first taken back to 0 when it lies
// outside the list (a hand-edited or older settings file); null for an
// empty list.
template <class T> T* EntryAt(nArray<T*>& list, int32_t& index)
{
    // The index is a reference, so the correction stays in the profile and is what the next save
    // stores. With 9 entries, an index of 12 becomes 0 for good.
    if (index < 0 || index >= list.GetSize())
        index = 0;
    return list.GetSize() > 0 ? list[index] : nullptr;
}

// The lists own their entries through plain pointers, so RemoveAll alone would leak them. Pointers
// into the entries are dead afterwards.
template <class T> void DeleteEntries(nArray<T*>& list)
{
    for (int i = 0; i < list.GetSize(); ++i)
        delete list[i];
    list.RemoveAll();
}

// Makes a deep copy: the old entries are deleted and new ones allocated, so the two profiles share
// none. The target must not be the source, whose entries would be gone before the loop reads them;
// operator= rules that out.
template <class T> void CopyEntries(nArray<T*>& target, const nArray<T*>& source)
{
    DeleteEntries(target);
    for (int i = 0; i < source.GetSize(); ++i) {
        T* entry = new T;
        *entry = *source[i];
        // The copy rule of the settings keeps a target's sector kind; a new
        // entry has none of its own, and a VCD entry left with 2048-byte
        // sectors would be measured wrongly.
        entry->m_Preprocessing.m_GeneralSettings.m_MediaSize.sectorKind =
            source[i]->m_Preprocessing.m_GeneralSettings.m_MediaSize.sectorKind;
        target.Add(entry);
    }
}

// Storing writes every entry; loading reads the stored count into the
// list, appending default entries where it is shorter and keeping those
// beyond the count.
template <class T> void SerializeEntries(iArchive* archive, const char* name, nArray<T*>& list)
{
    // When loading, OpenCollection replaces this with the stored count, which is limited before it
    // controls how many entries are created.
    int count = list.GetSize();
    iArchive* collection = archive->OpenCollection(name, count);
    if (!collection)
        return;
    if (!archive->IsStoring())
        count = BoundedStoredCount(count);
    for (int i = 0; i < count; ++i) {
        if (i >= list.GetSize())
            list.Add(new T);
        // Entries are matched by position, not by name. A preset inserted in the middle of
        // AddPresets would therefore receive the stored values of its neighbour; new ones belong
        // at the end.
        collection->SerializeItem(ArchiveIndexName("Element_", i), list[i]);
    }
    collection->Release();
}

const char* UserSuffix()
{
    // The hex escape ends at the n, which is no hex digit, so the first character is a single
    // byte.
    return GetProfileHost().GetUILanguage() == kstProfileHost::GermanLanguage ? "\xE4nderbar" : "user defined";
}

}  // namespace

// The MPEG-4 encoder of the encoders module, by its class in the DirectShow
// filters category.
const char kDefaultAviVideoCompressor[] =
    "@device:sw:{083863F1-70DE-11D0-BD40-00A0C911CE86}\\{28BA68B9-B38A-49F7-9617-E52310536D9B}";

// The standard entries go in first and AddPresets appends to them, which makes index 0 the
// standard entry in the five lists filled here. The MPEG-4 list gets its first entry in
// AddPresets.
kstCompressProfile::kstCompressProfile()
{
    MPEGProfiles.Add(new MPEGProfile(true, FormatVCD));
    MPEGProfiles.Add(new MPEGProfile(true, FormatSVCD));
    MPEGProfiles.Add(new MPEGProfile(true, FormatDVD));
    // Points to the VCD entry until a format is selected and UpdateCurrentPreprocessing runs.
    m_pCurrentPreprocessing = &MPEGProfiles[0]->m_Preprocessing;

    // A new user's AVI gets this build's own MPEG-4 encoder: without a
    // compressor the standard entry could not convert at all.
    dsuAVICompressProfile* avi = new dsuAVICompressProfile("AVI Standard", true);
    avi->m_VideoCompressor.m_sDisplayName = kDefaultAviVideoCompressor;
    avi->CompressVideo = true;
    AVIProfiles.Add(avi);
    RealProfiles.Add(new dsuRealVideoCompressProfile("Real Standard", true));
    WMVProfiles.Add(new dsuWMVCompressProfile("WMV Standard", true));
    dsuM3GPCompressProfile* mobile = new dsuM3GPCompressProfile;
    mobile->name = "3GP  MPEG-4 128x96 (V4/5)";
    mobile->standard = true;
    mobile->m_VideoCodec = dsuMPEG4CompressProfile::CodecMPEG4;
    mobile->m_Preprocessing.m_Resolution.Set(3);
    mobile->m_Preprocessing.m_StandardFramerates.Set(1);
    // Both rates get the same value, as for the 3GP presets in AddPresets.
    mobile->bitrate = mobile->bitrateStd = 64000;
    M3GPProfiles.Add(mobile);

    AddPresets();
    // Reaches one entry only, the first MPEG one, because the current preprocessing still points
    // there.
    SetMediaSize(11);
    m_bDeleteTempFiles = GetProfileHost().GetDeleteTempFiles();
}

kstCompressProfile::~kstCompressProfile()
{
    delete m_pPreviewPin;
    delete m_pGraph;
    DeleteLists();
}

void kstCompressProfile::DeleteLists()
{
    // Cleared first so that it does not point into a deleted entry.
    m_pCurrentPreprocessing = nullptr;
    DeleteEntries(MPEGProfiles);
    DeleteEntries(AVIProfiles);
    DeleteEntries(WMVProfiles);
    DeleteEntries(RealProfiles);
    DeleteEntries(M3GPProfiles);
    DeleteEntries(MPEG4Profiles);
}

// The graph, the preview pin and m_bDeleteTempFiles are not copied: each profile keeps its own, so
// two profiles cannot delete the same graph.
kstCompressProfile& kstCompressProfile::operator=(const kstCompressProfile& other)
{
    if (this == &other)
        return *this;
    // Goes through the selector, so a format code of 0 or less arrives here as DVD.
    SelectVideoFormat(other.VideoFormat);
    DVDImageWidth = other.DVDImageWidth;
    DVDHalfHeight = other.DVDHalfHeight;
    MpegQuality = other.MpegQuality;
    m_pCurrentPreprocessing = nullptr;
    CopyEntries(MPEGProfiles, other.MPEGProfiles);
    CopyEntries(AVIProfiles, other.AVIProfiles);
    CopyEntries(WMVProfiles, other.WMVProfiles);
    CopyEntries(RealProfiles, other.RealProfiles);
    CopyEntries(M3GPProfiles, other.M3GPProfiles);
    CopyEntries(MPEG4Profiles, other.MPEG4Profiles);
    NumberOfMedia = other.NumberOfMedia;
    AutoCalcBitrate = other.AutoCalcBitrate;
    Interlaced = other.Interlaced;
    Prefilter = other.Prefilter;
    AudioVideoOffset = other.AudioVideoOffset;
    RvProfile = other.RvProfile;
    TotalMediaTime = other.TotalMediaTime;
    m_CurrentMPEGProfile = other.m_CurrentMPEGProfile;
    m_CurrentAVIProfile = other.m_CurrentAVIProfile;
    m_CurrentWMVProfile = other.m_CurrentWMVProfile;
    m_CurrentRealProfile = other.m_CurrentRealProfile;
    m_CurrentM3GPProfile = other.m_CurrentM3GPProfile;
    m_CurrentMPEG4Profile = other.m_CurrentMPEG4Profile;
    // Has to follow both the lists and the indexes, since it looks up the current entry with them.
    UpdateCurrentPreprocessing();
    return *this;
}

void kstCompressProfile::Serialize(iArchive* archive)
{
    if (!archive)
        return;
    const bool storing = archive->IsStoring();
    // A loaded code of 0 or less is turned into DVD at once, before anything below depends on the
    // format.
    if (SerializeBinary(archive, "VideoFormat", VideoFormat) && !storing)
        SelectVideoFormat(VideoFormat);
    SerializeBinary(archive, "DVDImageWidth", DVDImageWidth);
    SerializeBinary(archive, "DVDHalfHeight", DVDHalfHeight);
    SerializeBinary(archive, "MpegQuality", MpegQuality);
    SerializeBinary(archive, "NumberOfMedia", NumberOfMedia);
    SerializeBinary(archive, "AutoCalcBitrate", AutoCalcBitrate);
    SerializeBinary(archive, "Interlaced", Interlaced);
    SerializeBinary(archive, "Prefilter", Prefilter);
    SerializeBinary(archive, "AudioVideoOffset", AudioVideoOffset);
    SerializeBinary(archive, "RvProfile", RvProfile);
    // The indexes are read before the lists and taken as they come. EntryAt corrects one that does
    // not fit when the entry is first asked for.
    SerializeBinary(archive, "m_CurrentMPEGProfile", m_CurrentMPEGProfile);
    SerializeBinary(archive, "m_CurrentAVIProfile", m_CurrentAVIProfile);
    SerializeBinary(archive, "m_CurrentWMVProfile", m_CurrentWMVProfile);
    SerializeBinary(archive, "m_CurrentRealProfile", m_CurrentRealProfile);
    SerializeBinary(archive, "m_CurrentM3GPProfile", m_CurrentM3GPProfile);
    SerializeBinary(archive, "m_CurrentMPEG4Profile", m_CurrentMPEG4Profile);
    SerializeBinary(archive, "TotalMediaTime", TotalMediaTime);
    // The current preprocessing points into the lists, which loading may
    // extend (and so move); it is found again below.
    if (!storing)
        m_pCurrentPreprocessing = nullptr;
    SerializeEntries(archive, "MPEGProfiles", MPEGProfiles);
    SerializeEntries(archive, "AVIProfiles", AVIProfiles);
    SerializeEntries(archive, "WMVProfiles", WMVProfiles);
    SerializeEntries(archive, "RealProfiles", RealProfiles);
    SerializeEntries(archive, "M3GPProfiles", M3GPProfiles);
    SerializeEntries(archive, "MPEG4Profiles", MPEG4Profiles);
    if (!storing) {
        UpdateCurrentPreprocessing();
        // Sets the loaded mode once more so that the sector kind follows the loaded format: 1 for
        // VCD and SVCD, 0 for the others.
        if (m_pCurrentPreprocessing)
            SetMediaSize(m_pCurrentPreprocessing->m_GeneralSettings.m_MediaSize.mode);
    }
}

const char* kstCompressProfile::GetText(int)
{
    // One buffer serves all profiles, so the text lasts until the next call on any of them, and
    // two threads must not call this at once. Longer texts are cut at 511 characters.
    static char s_Text[512];
    const char* second = "";
    if (VideoFormat == FormatAVI) {
        if (dsuAVICompressProfile* avi = GetCurrentAVIProfile())
            second = avi->GetText(1);
    } else if (m_pCurrentPreprocessing) {
        second = CPreprocessing::GetTVStandardText(m_pCurrentPreprocessing->m_TVStandard);
    }
    std::snprintf(s_Text, sizeof(s_Text), "%s / %s", GetFormatText(VideoFormat), second ? second : "");
    return s_Text;
}

// True means that the code was refused and DVD taken, not that the selection worked. Any positive
// code is stored, even an unknown one; the switches in this class handle those in their default
// branches.
bool kstCompressProfile::SelectVideoFormat(int code)
{
    if (code > 0) {
        VideoFormat = code;
        return false;
    }
    VideoFormat = FormatDVD;
    return true;
}

// Must be called after VideoFormat, an index or a list has changed, because nothing else moves the
// pointer to the new entry.
void kstCompressProfile::UpdateCurrentPreprocessing()
{
    CPreprocessing* current = nullptr;
    switch (VideoFormat) {
    case FormatVCD:
    case FormatSVCD:
    case FormatDVD:
        if (MPEGProfile* p = GetCurrentMPEGProfile())
            current = &p->m_Preprocessing;
        break;
    case FormatAVI:
        if (dsuAVICompressProfile* p = GetCurrentAVIProfile())
            current = &p->m_Preprocessing;
        break;
    case FormatWMV:
        if (dsuWMVCompressProfile* p = GetCurrentWMVProfile())
            current = &p->m_Preprocessing;
        break;
    case FormatREAL:
        if (dsuRealVideoCompressProfile* p = GetCurrentRealProfile())
            current = &p->m_Preprocessing;
        break;
    case Format3GP:
        if (dsuM3GPCompressProfile* p = GetCurrentM3GPProfile())
            current = &p->m_Preprocessing;
        break;
    case FormatMP4:
        if (dsuMPEG4CompressProfile* p = GetCurrentMPEG4Profile())
            current = &p->m_Preprocessing;
        break;
    default:
        break;
    }
    // A format without an entry, such as QuickTime, keeps the previous pointer. That is why
    // copying and loading set it to null beforehand.
    if (current)
        m_pCurrentPreprocessing = current;
    // A pointer left from before a copy or load could name a deleted
    // entry: the first MPEG profile's settings stand in for it.
    if (!m_pCurrentPreprocessing && MPEGProfiles.GetSize() > 0)
        m_pCurrentPreprocessing = &MPEGProfiles[0]->m_Preprocessing;
}

const char* kstCompressProfile::GetFormatText(int code)
{
    switch (code) {
    case FormatVCD:
        return "VCD";
    case FormatSVCD:
        return "SVCD";
    case FormatDVD:
        return "DVD";
    case FormatAVI:
        return "AVI";
    case FormatWMV:
        return "WMV";
    case FormatREAL:
        return "REAL";
    case FormatQUICKTIME:
        return "QT";
    case Format3GP:
        return "3GP";
    case FormatMP4:
        return "MP4";
    default:
        return "Custom";
    }
}

// The three MPEG disc formats share "mpg".
CString kstCompressProfile::GetFormatFileExtension(bool withDot) const
{
    const char* extension = nullptr;
    switch (VideoFormat) {
    case FormatVCD:
    case FormatSVCD:
    case FormatDVD:
        extension = "mpg";
        break;
    case FormatAVI:
        extension = "avi";
        break;
    case FormatWMV:
        extension = "wmv";
        break;
    case FormatREAL:
        extension = "rm";
        break;
    case FormatQUICKTIME:
        extension = "mov";
        break;
    case Format3GP:
        extension = "3gp";
        break;
    case FormatMP4:
        extension = "mp4";
        break;
    default:
        // Returned without a dot even when withDot is set.
        return CString("unknown");
    }
    CString text = withDot ? "." : "";
    text += extension;
    return text;
}

// Differs from GetFormatText in two cases: QuickTime is "QUICKTIME" here and "QT" there, and an
// unknown code gives an empty text here and "Custom" there.
CString kstCompressProfile::GetVideoFormatName() const
{
    switch (VideoFormat) {
    case FormatVCD:
        return "VCD";
    case FormatSVCD:
        return "SVCD";
    case FormatDVD:
        return "DVD";
    case FormatAVI:
        return "AVI";
    case FormatREAL:
        return "REAL";
    case FormatWMV:
        return "WMV";
    case FormatQUICKTIME:
        return "QUICKTIME";
    case Format3GP:
        return "3GP";
    case FormatMP4:
        return "MP4";
    default:
        return CString();
    }
}

// This and the five getters below are not const because EntryAt may reset the index. They return
// null for an empty list.
MPEGProfile* kstCompressProfile::GetCurrentMPEGProfile()
{
    return EntryAt(MPEGProfiles, m_CurrentMPEGProfile);
}

dsuAVICompressProfile* kstCompressProfile::GetCurrentAVIProfile()
{
    return EntryAt(AVIProfiles, m_CurrentAVIProfile);
}

dsuWMVCompressProfile* kstCompressProfile::GetCurrentWMVProfile()
{
    return EntryAt(WMVProfiles, m_CurrentWMVProfile);
}

dsuRealVideoCompressProfile* kstCompressProfile::GetCurrentRealProfile()
{
    return EntryAt(RealProfiles, m_CurrentRealProfile);
}

dsuM3GPCompressProfile* kstCompressProfile::GetCurrentM3GPProfile()
{
    return EntryAt(M3GPProfiles, m_CurrentM3GPProfile);
}

dsuMPEG4CompressProfile* kstCompressProfile::GetCurrentMPEG4Profile()
{
    return EntryAt(MPEG4Profiles, m_CurrentMPEG4Profile);
}

// The implicit conversion to the base class matters: in dsuWMVCompressProfile, for one,
// CBitrateCalculation is the second base, so its address differs from the entry's. A cast through
// void* would give a wrong pointer. An empty list still gives null.
CBitrateCalculation* kstCompressProfile::GetCurrentBitrateCalculation()
{
    switch (VideoFormat) {
    case FormatVCD:
    case FormatSVCD:
    case FormatDVD:
        return GetCurrentMPEGProfile();
    case FormatAVI:
        return GetCurrentAVIProfile();
    case FormatWMV:
        return GetCurrentWMVProfile();
    case FormatREAL:
        return GetCurrentRealProfile();
    case Format3GP:
        return GetCurrentM3GPProfile();
    case FormatMP4:
        return GetCurrentMPEG4Profile();
    default:
        return nullptr;
    }
}

// The sector kind comes from VideoFormat, so the format has to be selected before the size is set.
// It applies to the current entry only.
void kstCompressProfile::SetMediaSize(int mode)
{
    if (!m_pCurrentPreprocessing)
        return;
    const int sectorKind = VideoFormat == FormatVCD || VideoFormat == FormatSVCD ? 1 : 0;
    m_pCurrentPreprocessing->m_GeneralSettings.m_MediaSize.Set(mode, sectorKind);
}

double kstCompressProfile::GetFrameRate() const
{
    // Anything but PAL counts as 29.97, including the automatic standard and a profile without
    // current preprocessing. GetOutputSize, by contrast, takes PAL when there is none.
    return m_pCurrentPreprocessing && m_pCurrentPreprocessing->m_TVStandard == CPreprocessing::TVPal ? 25.0 : 29.97;
}

// 0 x 0 means that the format has no fixed picture size. Only VCD, SVCD and DVD get one, from the
// TV standard and, for DVD, the chosen width.
SIZE kstCompressProfile::GetOutputSize() const
{
    SIZE size = {0, 0};
    switch (VideoFormat) {
    case FormatAVI:
    case FormatWMV:
    case FormatREAL:
    case Format3GP:
    case FormatMP4:
        return size;
    default:
        break;
    }
    int width = 0, height = 0;
    const int tv = m_pCurrentPreprocessing ? m_pCurrentPreprocessing->m_TVStandard : CPreprocessing::TVPal;
    // The source height is given as 0, so the automatic TV standard yields 576 lines here.
    GetMpegPictureSize(VideoFormat, tv, 0, width, height, DVDImageWidth);
    size.cx = width;
    size.cy = height;
    return size;
}

// The result is in bits per second, and 0 when the format has no entry or does not allow that kind
// of rate. The entries used below need no null check, since calc came from the same getters.
int kstCompressProfile::GetBitrate(bool audio)
{
    CBitrateCalculation* calc = GetCurrentBitrateCalculation();
    if (!calc)
        return 0;
    if (!audio)
        return calc->canVideoBitrate ? calc->bitrate : 0;
    if (!calc->canAudioBitrate)
        return 0;
    // Remains the answer for Real, the one format that has an entry but no case below.
    int result = 384000;
    switch (VideoFormat) {
    case FormatWMV:
        // The generator counts in kilobits, the other cases in bits.
        result = GetCurrentWMVProfile()->m_WMVProfileGenerator.GetAudioKbps() * 1000;
        break;
    case FormatVCD:
    case FormatSVCD:
    case FormatDVD:
        result = GetCurrentMPEGProfile()->GetAudioBitrate(VideoFormat);
        break;
    case FormatAVI:
        result = GetCurrentAVIProfile()->m_AudioBitrate;
        break;
    case Format3GP:
        result = GetCurrentM3GPProfile()->GetAudioBitrate();
        break;
    case FormatMP4:
        result = GetCurrentMPEG4Profile()->GetAudioBitrate();
        break;
    default:
        break;
    }
    return result;
}

// True means the format is handled here, even if nothing had to change; false means there is no
// entry or the format has no calculation. MPEG either fits the rate to the media or counts the
// media needed, while AVI and WMV only fit the rate, to a single medium.
bool kstCompressProfile::CalcBitrate()
{
    const double kMuxFactor = 1.1;
    CBitrateCalculation* calc = GetCurrentBitrateCalculation();
    if (!calc || !m_pCurrentPreprocessing)
        return false;
    // A settings file may hold any length; beyond a century the byte counts
    // below would leave the 64-bit range.
    const double kLongest = 100.0 * 365 * 24 * 3600;
    // The time is in units of 100 nanoseconds: 72000000000 gives 7200 seconds.
    double seconds = static_cast<double>(TotalMediaTime) / 10000000.0;
    if (seconds > kLongest)
        seconds = kLongest;
    const int64_t wholeSeconds = static_cast<int64_t>(seconds);
    // Bits per second times seconds, divided by 8 for bytes: 384000 over 7200 seconds takes
    // 345600000 bytes.
    const int64_t audioBytes = static_cast<int64_t>(GetBitrate(true) * seconds / 8);
    const int64_t mediaBytes = m_pCurrentPreprocessing->m_GeneralSettings.m_MediaSize.GetMaxBytes();

    switch (VideoFormat) {
    case FormatVCD:
    case FormatSVCD:
    case FormatDVD: {
        // Every step below divides by the whole seconds or derives the media
        // from them: a list shorter than one second leaves all as it is.
        if (wholeSeconds < 1)
            return true;
        MPEGProfile* mpeg = GetCurrentMPEGProfile();
        mpeg->CalcMediaRange(mediaBytes, audioBytes, wholeSeconds, kMuxFactor);
        if (mpeg->AutoFitToMediaSize) {
            // The count is brought into its range before the rate is worked out for it.
            if (mpeg->cdnum < mpeg->cdnumRange.minimum)
                mpeg->cdnum = mpeg->cdnumRange.minimum;
            if (mpeg->cdnum > mpeg->cdnumRange.maximum)
                mpeg->cdnum = mpeg->cdnumRange.maximum;
            mpeg->CalcBitrateForMedia(false, mediaBytes, audioBytes, wholeSeconds, kMuxFactor);
            // A rate derived from the media size will rarely be one of the standard values, so
            // others have to be allowed.
            mpeg->AllowNonStandardBitrates = true;
        } else if (mediaBytes != 0) {
            // At 4000000 bits for 7200 seconds, the video with its 10 percent for multiplexing
            // takes 3960000000 bytes, and the audio above brings that to 4305600000. On media of
            // 700000000 bytes this fills 6 and leaves a rest, so the count becomes 7. A media size
            // of 0 would divide by zero and leaves the count unchanged.
            const int64_t total = static_cast<int64_t>(mpeg->bitrate * kMuxFactor * seconds / 8) + audioBytes;
            int64_t media = total / mediaBytes + (total % mediaBytes != 0 ? 1 : 0);
            mpeg->cdnum = media < 1 ? 1 : static_cast<int32_t>(media > 0x7FFFFFFF ? 0x7FFFFFFF : media);
        }
        return true;
    }
    case FormatAVI: {
        if (!calc->AutoFitToMediaSize)
            return true;
        dsuAVICompressProfile* avi = GetCurrentAVIProfile();
        avi->cdnumRange.Set(1, 1);
        if (wholeSeconds >= 1) {
            const int mode = m_pCurrentPreprocessing->m_StandardFramerates.GetMode();
            const double frameRate = mode == CStandardFramerate::Auto ? 25.0 : CStandardFramerate::RateOf(mode);
            const int64_t frames = static_cast<int64_t>(seconds * frameRate);
            // In kilobytes, less 24 bytes for each frame. With 700000000 bytes of media, 128000
            // bits of audio and 3600 seconds at 25 frames, 642400000 bytes remain, or 627343 KB.
            // The 90000 frames take 2109 KB, which leaves 625234. The bit rate below comes to
            // 1427555 before it is clamped.
            avi->m_DesiredVideoSize = (mediaBytes - audioBytes) / 1024 - frames * 24 / 1024;
            avi->bitrate = avi->range.Clamp(static_cast<int64_t>((mediaBytes - audioBytes) / seconds * 8));
        }
        calc->cdnum = 1;
        return true;
    }
    case FormatWMV: {
        if (!calc->AutoFitToMediaSize)
            return true;
        dsuWMVCompressProfile* wmv = GetCurrentWMVProfile();
        wmv->cdnumRange.Set(1, 1);
        if (wholeSeconds >= 1) {
            const int64_t perSecond = static_cast<int64_t>((mediaBytes - audioBytes) / seconds * 8);
            // Dividing by 1.01 leaves about one percent for the container: 1427555 becomes
            // 1413420. Audio larger than the media makes the value negative, which the clamp has
            // to catch.
            wmv->bitrate = wmv->range.Clamp(static_cast<int64_t>(perSecond / 1.01));
        }
        wmv->cdnum = 1;
        return true;
    }
    // Real, 3GP and MP4 end here: their rates stay as the user set them.
    default:
        return false;
    }
}

// With the automatic standard the source decides: 480 lines, or 240 as half of that, count as
// NTSC. Any other height, 0 included, gives 576.
int kstCompressProfile::GetMpegPictureHeight(int tvStandard, int sourceHeight)
{
    if (tvStandard == CPreprocessing::TVNtsc)
        return 480;
    if (tvStandard == CPreprocessing::TVAuto)
        return sourceHeight == 480 || sourceHeight == 240 ? 480 : 576;
    return 576;
}

// Another format code leaves width and height untouched, so the caller must set them beforehand,
// as GetOutputSize does with 0. A VCD has half the lines: 288 for PAL and 240 for NTSC.
void kstCompressProfile::GetMpegPictureSize(int formatCode, int tvStandard, int sourceHeight, int& width, int& height,
                                            int dvdWidth)
{
    const int lines = GetMpegPictureHeight(tvStandard, sourceHeight);
    switch (formatCode) {
    case FormatVCD:
        width = 352;
        height = lines / 2;
        break;
    case FormatSVCD:
        width = 480;
        height = lines;
        break;
    case FormatDVD:
        width = dvdWidth;
        height = lines;
        break;
    default:
        break;
    }
}

// Runs once, from the constructor, after the standard entries are in place. Saved indexes and
// stored elements rely on the order of the presets.
void kstCompressProfile::AddPresets()
{
    const CString suffix = UserSuffix();

    // framerate and audio are selection indexes for the frame-rate setting and the generator, not
    // rates; bitrate is in bits per second.
    struct WmvPreset {
        const char* name;
        int width, height, framerate, bitrate, audio;
    };
    static const WmvPreset kWmv[] = {
        {"WMV Modem", 176, 144, 0, 18600, 0},     {"WMV ISDN", 176, 144, 1, 40800, 2},
        {"WMV ISDN2", 360, 288, 4, 101600, 2},    {"WMV DSL 256", 360, 288, 4, 203200, 3},
        {"WMV DSL 384", 360, 288, 4, 324800, 3},  {"WMV DSL 512", 360, 288, 4, 422400, 4},
        {"WMV DSL 1M", 720, 576, 4, 844800, 5},   {"WMV Smartphone", 208, 176, 1, 79000, 1},
        {"WMV PocketPC", 320, 240, 4, 126500, 1}, {"WMV Tungsten T3", 480, 320, 4, 221500, 1},
        {"WMV E800", 640, 480, 4, 269000, 1},     {"WMV Archos", 640, 480, 4, 269000, 1},
    };
    for (const WmvPreset& p : kWmv) {
        dsuWMVCompressProfile* wmv = new dsuWMVCompressProfile(p.name, true);
        wmv->m_Preprocessing.m_Resolution.Set(CResolution::Custom, p.width, p.height);
        wmv->m_Preprocessing.m_StandardFramerates.Set(p.framerate);
        wmv->bitrate = p.bitrate;
        // The modem preset keeps the standard rate: only its own is low.
        if (std::strcmp(p.name, "WMV Modem") != 0)
            wmv->bitrateStd = p.bitrate;
        wmv->m_WMVProfileGenerator.SetAudioBitrate(p.audio);
        WMVProfiles.Add(wmv);
    }

    MPEGProfiles.Add(new MPEGProfile(false, FormatVCD));
    MPEGProfiles.Add(new MPEGProfile(false, FormatSVCD));
    MPEGProfiles.Add(new MPEGProfile(false, FormatDVD));
    // The indexes 3 to 5 hold only because the constructor has already added exactly three MPEG
    // entries.
    MPEGProfiles[3]->name = "VideoCD " + suffix;
    MPEGProfiles[4]->name = "SVCD " + suffix;
    MPEGProfiles[5]->name = "DVD " + suffix;
    MPEGProfile* pal = new MPEGProfile(false, FormatDVD);
    pal->name = "DVD PAL 720x576 25Hz";
    pal->m_Preprocessing.m_Resolution.Set(17);
    pal->m_Preprocessing.m_StandardFramerates.Set(4);
    // Set along with the resolution and frame rate, because GetFrameRate and GetOutputSize go by
    // the TV standard and not by those two.
    pal->m_Preprocessing.m_TVStandard = CPreprocessing::TVPal;
    MPEGProfiles.Add(pal);
    MPEGProfile* ntsc = new MPEGProfile(false, FormatDVD);
    ntsc->name = "DVD NTSC 720x480 29.97Hz";
    ntsc->m_Preprocessing.m_Resolution.Set(15);
    ntsc->m_Preprocessing.m_StandardFramerates.Set(6);
    ntsc->m_Preprocessing.m_TVStandard = CPreprocessing::TVNtsc;
    MPEGProfiles.Add(ntsc);
    MPEGProfile* generic = new MPEGProfile(false, FormatDVD);
    generic->name = "MPEG1/2";
    MPEGProfiles.Add(generic);

    // Serves two tables with different units: bitrate is in bits per second for the 3GP list and
    // in kilobits for the devices.
    struct MobilePreset {
        const char* name;  // null: the user-definable one
        int codec, standard, sizeMode, bitrate, container;
    };
    static const MobilePreset k3gp[] = {
        {"3GP  MPEG-4 160x120 (V4/5)", 0, 1, 4, 96000, 2},   {"3GP  MPEG-4 176x144 (V4/5)", 0, 1, 5, 128000, 2},
        {"3GP  MPEG-4 320x240 (V4/5)", 0, 1, 6, 256000, 2},  {"3GP  AVC/H.264 128x96 (V6)", 1, 1, 3, 64000, 2},
        {"3GP  AVC/H.264 160x120 (V6)", 1, 1, 4, 96000, 2},  {"3GP  AVC/H.264 176x144 (V6)", 1, 1, 5, 128000, 2},
        {"3GP  AVC/H.264 320x240 (V6)", 1, 1, 6, 256000, 2}, {nullptr, 0, 0, 3, 64000, 2},
    };
    for (const MobilePreset& p : k3gp) {
        dsuM3GPCompressProfile* mobile = new dsuM3GPCompressProfile;
        // The row without a name becomes the user's own entry, "3GP " with the translated suffix,
        // and its standard flag is 0.
        mobile->name = p.name ? CString(p.name) : "3GP " + suffix;
        mobile->m_VideoCodec = p.codec;
        mobile->standard = p.standard != 0;
        mobile->m_Preprocessing.m_Resolution.Set(p.sizeMode);
        mobile->m_Preprocessing.m_StandardFramerates.Set(1);
        mobile->bitrate = mobile->bitrateStd = p.bitrate;
        M3GPProfiles.Add(mobile);
    }

    static const MobilePreset kDevices[] = {
        {"iPod  MPEG-4 320x240", 0, 1, 6, 768, 4},
        {"iPod  MPEG-4 640x480", 0, 1, 12, 1500, 4},
        {"iPod  AVC/H.264 320x240", 1, 1, 6, 768, 4},
        {"iPod  AVC/H.264 640x480", 1, 1, 12, 1500, 4},
        {"iPhone  MPEG-4 320x240", 0, 1, 6, 768, 4},
        {"iPhone  MPEG-4 640x480", 0, 1, 12, 1500, 4},
        {"iPhone  AVC/H.264 320x240", 1, 1, 6, 768, 4},
        {"iPhone  AVC/H.264 640x480", 1, 1, 12, 1500, 4},
        {"Sony PSP  MPEG-4 320x240", 0, 1, 6, 512, 5},
        {"Sony PSP  AVC/H.264 320x240", 1, 1, 6, 512, 5},
        {nullptr, 0, 0, 6, 512, 3},
    };
    for (const MobilePreset& p : kDevices) {
        dsuMPEG4CompressProfile* device = new dsuMPEG4CompressProfile;
        device->name = p.name ? CString(p.name) : "MP4 " + suffix;
        device->m_VideoCodec = p.codec;
        device->standard = p.standard != 0;
        device->m_Preprocessing.m_Resolution.Set(p.sizeMode);
        device->m_Preprocessing.m_StandardFramerates.Set(CStandardFramerate::Auto);
        // The table's kilobits become bits here: 768 gives 768000.
        device->bitrate = device->bitrateStd = p.bitrate * 1000;
        device->SetMuxType(p.container);
        // Index 36 exists only from 37 audio profiles on; with fewer, the entry keeps its default
        // choice. The count is read after the container has been set.
        if (device->GetAudioProfileCount() > 36)
            device->m_currentAudioProfile = 36;
        MPEG4Profiles.Add(device);
    }
}

// The editor works on a full copy, so leaving it without OK changes nothing here. After OK the
// assignment replaces the entries of all lists, and pointers taken earlier from the GetCurrent
// methods are no longer valid.
bool kstCompressProfile::EditOptions()
{
    kstCompressProfile edited;
    edited = *this;
    if (GetProfileHost().RunOptionsEditor(edited) != IDOK)
        return false;
    *this = edited;
    return true;
}

void kstCompressProfile::LogLoadedModules(const char* title)
{
    // The text is passed as an argument to "%s" and not as the format, so a percent sign in a
    // title or module path is printed as it stands. A null title gives an empty line.
    Log("%s", title ? title : "");
    CStringList modules;
    ListLoadedModules(::GetCurrentProcessId(), modules, false);
    for (POSITION pos = modules.GetHeadPosition(); pos;)
        Log("%s", static_cast<const char*>(modules.GetNext(pos)));
}
