// The stream-copy decision: which source streams of an MPEG conversion are
// copied, requantised or encoded anew.
#include "kstCompressProfile.h"

#include <uuids.h>

#include "ConvertMessages.h"

namespace {

// The standard MPEG profiles are the first three list entries.
enum { StandardVCD = 0, StandardSVCD = 1, StandardDVD = 2 };

// The pin's first offered type whose subtype is not GUID_NULL; empty when
// there is none.
DirectShow::nMediaType FirstTypedMediaType(IPin* pin)
{
    // The holder takes over a plain pointer without counting it, so the AddRef pairs with the
    // release at scope end. Without it, the caller's own reference would be used up.
    DirectShow::iPin holder;
    holder = pin;
    pin->AddRef();  // the holder gives its reference back
    return holder.GetPreferredMediaType(true);
}

// Both tests are needed: a type can be filled in and still carry GUID_NULL as its subtype, which
// gives the copy rules nothing to compare.
bool IsValidType(const DirectShow::nMediaType& type)
{
    return !type.IsEmpty() && type.subtype != GUID_NULL;
}

// A setting that is neither TVNtsc nor TVPal accepts both heights. With TVPal, 576 passes and 480
// does not; a height such as 288 fails under every setting.
bool TvAllows(int height, int tvStandard)
{
    return (height == 576 && tvStandard != CPreprocessing::TVNtsc) ||
           (height == 480 && tvStandard != CPreprocessing::TVPal);
}

}  // namespace

// Works in stages on info: source types, video, audio, DVD settings, file names. Later stages
// overwrite earlier ones, so their order matters. Modes are only ever changed to Copy, Requant or
// ShrinkJob; a stream that qualifies for none keeps the mode info arrived with. The one false
// return leaves the file names unset.
bool kstCompressProfile::CheckStreamCopy(CompressInfo& info)
{
    MPEGProfile* current = GetCurrentMPEGProfile();
    const int format = GetVideoFormat();

    // Source types.
    bool videoCopyPossible = false;
    if (info.m_pVideoPin) {
        ConvertLog("Checking StreamCopyVideo");
        DirectShow::nMediaType type = FirstTypedMediaType(info.m_pVideoPin);
        // An unusable pin type does not overwrite the type already in info, but it still rules out
        // the copy.
        if (IsValidType(type))
            info.m_VideoType = type;
        videoCopyPossible = IsValidType(type);
    } else {
        videoCopyPossible = IsValidType(info.m_VideoType);
    }
    // Also the null guard for the video block below, which reads current without testing it again.
    if (!current || !current->AllowDirectVideo)
        videoCopyPossible = false;

    bool audioCopyPossible = current && current->AllowDirectAudio;
    if (audioCopyPossible) {
        if (info.m_pAudioPin) {
            DirectShow::nMediaType type = FirstTypedMediaType(info.m_pAudioPin);
            if (IsValidType(type))
                info.m_AudioType = type;
            audioCopyPossible = IsValidType(type);
        } else {
            audioCopyPossible = IsValidType(info.m_AudioType);
        }
    }

    // Video.
    const SIZE size = info.m_VideoType.GetImageSize();
    // A type without an image size cannot be checked against a standard, so the video mode is left
    // alone.
    if (videoCopyPossible && size.cx != 0 && size.cy != 0) {
        const int w = size.cx, h = size.cy;
        const int tv = current->m_Preprocessing.m_TVStandard;
        const int64_t br = info.m_VideoType.GetBitRate();
        const GUID& subtype = info.m_VideoType.subtype;
        int standard = -1;
        bool resolutionOk = false;
        if (format == FormatDVD &&
            (subtype == MEDIASUBTYPE_MPEG2_VIDEO || subtype == MEDIASUBTYPE_MPEG1Payload)) {
            standard = StandardDVD;
            resolutionOk = (w == 704 || w == 720 || w == 352) && TvAllows(h, tv);
            ConvertLog(resolutionOk ? "DVD compliant image resolution" : "non-DVD compliant image resolution");
            // Bit 1 accepts every size, though only 480-wide MPEG-2 sizes are warned about. It is
            // tested before bit 2, so with both set the second warning is not reached.
            if (!resolutionOk && (current->AllowNonStandardResolutions & 1)) {
                resolutionOk = true;
                if (w == 480 && (h == 576 || h == 480))
                    ConvertWarning("Warning: DirectCopy SVCD resolution for DVD");
            }
            if (!resolutionOk && (current->AllowNonStandardResolutions & 2)) {
                resolutionOk = true;
                ConvertWarning("Warning: DirectCopy Incompatible resolution for DVD: %d x %d", w, h);
            }
            info.m_nTrackKind = 2;
        } else if (format == FormatSVCD && subtype == MEDIASUBTYPE_MPEG2_VIDEO) {
            standard = StandardSVCD;
            resolutionOk = w == 480 && TvAllows(h, tv);
            ConvertLog(resolutionOk ? "DVD compliant image resolution" : "non-DVD compliant image resolution");
        } else if (format == FormatVCD &&
                   (subtype == MEDIASUBTYPE_MPEG1Video || subtype == MEDIASUBTYPE_MPEG1Payload)) {
            standard = StandardVCD;
            resolutionOk = w == 352 && (h == 288 || h == 240);
        }
        // The value of standard doubles as the index into MPEGProfiles. It stays -1 when format
        // and subtype do not match, and the size test covers a list with fewer than three entries.
        if (standard >= 0 && standard < MPEGProfiles.GetSize() && resolutionOk) {
            const MPEGProfile* standardProfile = MPEGProfiles[standard];
            // The limits come from the standard's own list entry; the current profile only chooses
            // between its two ranges.
            const BitrateRange& range =
                current->AllowNonStandardBitrates ? standardProfile->range : standardProfile->rangeStd;
            const bool bitrateOk = range.Contains(br);
            if (bitrateOk) {
                info.m_nVideoMode = CompressInfo::Copy;
                ConvertLog("StreamCopyVideo OK!");
            } else {
                ConvertLog("DirectStreamCopyVideo not possible! ResolutionOk: %d (%dx%d) / bitrateOk: %d (%d)",
                     resolutionOk ? 1 : 0, w, h, 0, static_cast<int>(br));
            }
            // Requantising needs an accepted resolution but not an accepted bitrate: a stream
            // above the range fails the copy test and still ends as Requant.
            if (current->AllowRequantVideo) {
                info.m_nVideoMode = CompressInfo::Requant;
                ConvertLog("Requant OK! (Overriding StreamCopy)");
            }
        }
    }

    // Audio.
    if (audioCopyPossible) {
        ConvertLog("Checking StreamCopyAudio");
        const GUID& subtype = info.m_AudioType.subtype;
        const bool mpeg = subtype == MEDIASUBTYPE_MPEG1AudioPayload || subtype == MEDIASUBTYPE_MPEG2_AUDIO;
        bool copy = false;
        if (format == FormatDVD) {
            if (mpeg || subtype == MEDIASUBTYPE_PCM) {
                copy = true;
                info.m_nAudioKind = CompressInfo::AudioMpeg;
            } else if (subtype == MEDIASUBTYPE_DOLBY_AC3) {
                copy = true;
                info.m_nAudioKind = CompressInfo::AudioAc3;
                info.m_AudioExtension = "ac3";
            }
        } else if (format == FormatSVCD || format == FormatVCD) {
            copy = mpeg;
        } else {
            copy = subtype == MEDIASUBTYPE_MPEG2_AUDIO;
        }
        if (copy) {
            info.m_nAudioMode = CompressInfo::Copy;
            ConvertLog("StreamCopyAudio OK!");
        } else {
            ConvertLog("StreamCopyAudio not possible!");
        }
    }

    // DVD settings.
    if (format == FormatDVD) {
        // These defaults must precede the DVD source branch, which may still replace the audio
        // kind according to the track's coding.
        if (info.m_nVideoMode != CompressInfo::Copy)
            info.m_nTrackKind = 2;
        if (info.m_nAudioMode != CompressInfo::Copy)
            info.m_nAudioKind = CompressInfo::AudioMpeg;
        if (m_DvdSource.isDVDSource) {
            // A shrink job handles both streams, so whatever was decided from the pins is
            // discarded.
            if (m_DvdSource.useRequantDVD) {
                info.m_nVideoMode = CompressInfo::ShrinkJob;
                info.m_nAudioMode = CompressInfo::ShrinkJob;
            } else {
                if (m_DvdSource.GetAudioTrackCount() == 0) {
                    ConvertErrorId(17017, "No Audio Track found");
                    return false;
                }
                // For a DVD source the profile's flags alone decide, without the resolution and
                // bitrate tests above. With both flags set, Requant wins because it is assigned
                // last.
                if (current && current->AllowDirectVideo)
                    info.m_nVideoMode = CompressInfo::Copy;
                if (current && current->AllowRequantVideo)
                    info.m_nVideoMode = CompressInfo::Requant;
                if (current && current->AllowDirectAudio) {
                    info.m_nAudioMode = CompressInfo::Copy;
                    // Track 0 exists here, since a count of zero has already returned. Its coding
                    // alone sets the kind.
                    const int coding = m_DvdSource.GetAudioTrack(0)->type;
                    if (coding == CDVDAudioSource::TypeAC3) {
                        info.m_nAudioKind = CompressInfo::AudioAc3;
                        info.m_AudioExtension = "ac3";
                    } else if (coding == CDVDAudioSource::TypeMPEG) {
                        info.m_nAudioKind = CompressInfo::AudioMpeg;
                    } else {
                        info.m_nAudioKind = CompressInfo::AudioOtherDvd;
                    }
                }
            }
        }
    }

    // File names.
    info.m_VideoFile = info.m_BasePath;
    info.m_VideoFile.RenameExtension("mpv");
    info.m_AudioFile = info.m_BasePath;
    // Has to follow the audio decisions, which may have changed the extension: a base name
    // movie.mpg gives movie.mpv and, for AC3, movie.ac3.
    info.m_AudioFile.RenameExtension(info.m_AudioExtension);
    // The temporary file replaces the whole audio path; only the folder of the name built above is
    // used.
    if (m_DvdSource.isDVDSource && m_DvdSource.useAudioTempFile) {
        const CString name = m_DvdSource.GetFirstAudioFileName(info.m_AudioFile.GetFolder());
        info.m_AudioFile = static_cast<const char*>(name);
    }
    return true;
}
