// The track loop: the disk-space check of a run, the choice of the next job
// (first and second pass of a track, a DVD title's extracted audio, the
// next track), its request to the profile, the profile's progress and
// completion, and cancelling.
#include <vector>

#include "ConvertMessages.h"
#include "DebugTrace.h"
#include "FileHelpers.h"
#include "SourceAspect.h"
#include "kstConvertHost.h"
#include "kstConvertModule.h"
#include "snipwise/MpegProbe.h"

namespace {

// NextTrack names the first-pass file with this ending, and OnConvertComplete recognises the file
// by it and leaves it out of the results.
const char kPassOneSuffix[] = "_pass1.mpv";

bool EndsWith(const char* text, const char* suffix)
{
    const size_t length = std::strlen(text), suffixLength = std::strlen(suffix);
    // The length is tested first, so that a text shorter than the suffix is never read from before
    // its start. Case is ignored.
    return length >= suffixLength && _stricmp(text + length - suffixLength, suffix) == 0;
}

// What one drive root holds and needs in the space check.
struct RootSpace {
    CString root;
    int64_t free = 0;
    // Free space minus everything booked on this root. A negative value is the amount that is
    // missing.
    int64_t left = 0;
    int64_t movies = 0;
    int64_t images = 0;
    int64_t temporary = 0;
};

}  // namespace

// ---- starting a run --------------------------------------------------------------------------

bool kstConvertModule::CheckDiskSpace()
{
    // Books the run's demands per drive root, so that movies, images and temporary files on the
    // same drive add up. Problems are gathered into one text, and the user is asked once at the
    // end.
    kstConvertHost& host = GetConvertHost();
    std::vector<RootSpace> roots;
    CString errors;
    // Finds the entry for a path's root or adds one. The reference points into the vector and a
    // later push_back can move the entries, so each booking below uses its reference in a block of
    // its own before the next call.
    auto rootOf = [&](const char* path) -> RootSpace& {
        const CString root = nFilePath(path).GetRoot().GetPath();
        for (RootSpace& known : roots)
            if (known.root.CompareNoCase(root) == 0)
                return known;
        RootSpace space;
        space.root = root;
        space.free = host.GetFreeDiskSpace(root);
        if (space.free < 0) {
            CString text;
            text.Format("Cannot determine the available disk space in\n%s.\nMake sure that the directory can be created "
                        "on its path.\n",
                        static_cast<const char*>(root));
            errors += text;
            // A root that cannot be measured counts as full, so each demand booked on it is also
            // reported as missing.
            space.free = 0;
        } else {
            ConvertLog("%s %s: %s", "Freier Speicher auf ", static_cast<const char*>(root.Left(3)),
                       static_cast<const char*>(FormatByteSize(space.free)));
        }
        space.left = space.free;
        roots.push_back(space);
        return roots.back();
    };
    const CString movieFile = m_Tracks.GetCount() > 0 ? m_Tracks.GetAtIndex(0)->GetDestinationFileName() : CString();
    {
        RootSpace& movies = rootOf(movieFile);
        // Keeping the temporary files doubles the demand: a list of 4 GB books 8 GB here, and 4 GB
        // when they are deleted.
        movies.movies += host.GetDeleteTempFiles() ? m_TotalSize : 2 * m_TotalSize;
        movies.left -= host.GetDeleteTempFiles() ? m_TotalSize : 2 * m_TotalSize;
    }
    {
        RootSpace& images = rootOf(WithBackslash(host.GetImageDir()));
        images.images += m_TotalSize;
        images.left -= m_TotalSize;
    }
    {
        RootSpace& temporary = rootOf(WithBackslash(host.GetTempDir()));
        // A flat 2 MB, whatever the size of the list.
        temporary.temporary += 2097152;
        temporary.left -= 2097152;
    }
    // With all three folders on one drive, 10 GB free, a list of 4 GB and temporary files deleted,
    // the demand is 4 + 4 GB and 2 MB, and just under 2 GB stay left. Keeping the temporary files
    // raises it to 12 GB and brings up the warning.
    for (const RootSpace& space : roots) {
        CString line;
        line.Format("%s %s: %s: \nFilmdateien: %s\nImagedateien: %s\nTempor\xE4re Dateien: %s", "Freier Speicher auf ",
                    static_cast<const char*>(space.root), static_cast<const char*>(FormatByteSize(space.free)),
                    static_cast<const char*>(FormatByteSize(space.movies)),
                    static_cast<const char*>(FormatByteSize(space.images)),
                    static_cast<const char*>(FormatByteSize(space.temporary)));
        ConvertLog("%s", static_cast<const char*>(line));
        ConvertLog("left space on drive %s: before/after: %s / %s", static_cast<const char*>(space.root),
                   static_cast<const char*>(FormatByteSize(space.free)),
                   static_cast<const char*>(FormatByteSize(space.left)));
        if (space.left < 0) {
            CString missing;
            missing.Format(ConvertText(5018, "%s additional disk space is required in %s to complete conversion.\n"),
                           static_cast<const char*>(FormatByteSize(-space.left)),
                           static_cast<const char*>(space.root));
            errors += missing + "\nErweiterte Informationen:\n" + line + "\n";
        }
    }
    if (errors.IsEmpty())
        return true;
    errors += ConvertText(5017, "\nYou should free the requested disk space in order to complete the conversion.\n"
                                "Please provide additional space and press OK button");
    ConvertLog("%s", static_cast<const char*>(errors));
    // Only Cancel stops the run. OK starts it without measuring the space again.
    return host.MessageBox(errors, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDCANCEL;
}

bool kstConvertModule::StartConversion()
{
    // Results are collected over a whole run, so those of the run before must go first.
    ClearResults();
    if (m_Profile.GetVideoFormat() != kstCompressProfile::FormatAVI && !CheckDiskSpace())
        return false;
    // An empty list, or one in which no track could be started, gives 0 and still counts as
    // success; m_bRunning then stays false. Only an abort (-1) is reported as failure.
    return NextTrack(true) >= 0;
}

// ---- choosing and starting a job ----------------------------------------------------------------

int kstConvertModule::WaitForSource(const nFilePath& source)
{
    // Asks until the source is there or the user decides. A result of 0 means go on, not that the
    // file exists: Ignore returns it too, so NextTrack tests the file again afterwards.
    kstConvertHost& host = GetConvertHost();
    const nFilePath root = source.GetRoot();
    ConvertLog("Source track volume root %s", root.GetPath());
    for (;;) {
        CString label, fileSystem;
        // Stays 0 when the volume cannot be read, and the test below then goes by the file alone.
        DWORD serial = 0;
        if (host.GetVolume(root, label, serial, fileSystem)) {
            ConvertLog("Source track entry volume %s / %x", static_cast<const char*>(m_pCurrentTrack->volumeName),
                       static_cast<unsigned>(m_pCurrentTrack->volumeId));
            ConvertLog("Source file volume %s / %x, system: %s", static_cast<const char*>(label),
                       static_cast<unsigned>(serial), static_cast<const char*>(fileSystem));
        }
        // The right path on the wrong disk is not enough: if the track was added from volume 1A2B
        // and the drive now holds 3C4D, the question comes even though a file of that name is
        // there. A 0 on either side means unknown and matches.
        if (source.IsFile() &&
            (m_pCurrentTrack->volumeId == 0 || serial == 0 || serial == m_pCurrentTrack->volumeId))
            return 0;
        CString missing;
        missing.Format(ConvertText(5022, "File not found: \n%s"), source.GetPath());
        CString message = missing;
        // The cases differ only in the hint added to the message; the possible answers are the
        // same for each.
        if (m_pCurrentTrack->isOnRemovableMedia) {
            ConvertWarning("Waiting for disk with volume ID %X", static_cast<unsigned>(m_pCurrentTrack->volumeId));
            message.Format("%s\r\n%s %X", static_cast<const char*>(missing),
                           static_cast<const char*>(ConvertText(5025, "insert correct media disk.")),
                           static_cast<unsigned>(m_pCurrentTrack->volumeId));
        } else if (m_pCurrentTrack->isOnNetwork) {
            ConvertWarning("Waiting for network disk with volume ID %X",
                           static_cast<unsigned>(m_pCurrentTrack->volumeId));
            message.Format("%s\r\n%s", static_cast<const char*>(missing),
                           " The file was originally on a Network Drive. Try to reconnect.");
        }
        const int answer = host.MessageBox(message, MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION);
        if (answer == IDABORT)
            return -1;
        if (answer != IDRETRY)
            return 0;
    }
}

// Picks the next job and starts it. Returns 1 once a job runs, 0 when the list is done and -1 when
// the run has to stop. StartConversion calls it with first set; after that OnConvertComplete calls
// it after each job, so one track may pass through here several times.
int kstConvertModule::NextTrack(bool first)
{
    // Cleared for each job, as the one before may have set it; the branches below set it again
    // where it is needed.
    m_Profile.m_bFirstPass = false;
    CPreprocessing* pre = m_Profile.GetCurrentPreprocessing();
    // Only the value 2 asks for two passes; any other value, or no preprocessing at all, gives
    // one.
    const bool multipass = pre && pre->m_GeneralSettings.m_Multipass == 2;
    const int format = m_Profile.GetVideoFormat();
    const bool mpeg = kstCompressProfile::IsMpegFormat(format);
    bool extraAudio = false;
    bool secondPass = false;

    auto makeCurrent = [&](kstConvertTrack* track) {
        m_pCurrentTrack = track;
        track->passState = false;
        // Set back so that a title converted in an earlier run gets its audio job again.
        track->m_DVDSource.audioconverted = 0;
        // Every track gets its own passes.
        m_nPass = 0;
        m_bLastJobFirstPass = false;
    };

    if (first) {
        if (m_Tracks.GetCount() == 0) {
            ConvertLog("Conversion finished last track");
            m_pCurrentTrack = nullptr;
            return 0;
        }
        makeCurrent(m_Tracks.GetAtIndex(0));
        ConvertLog("FirstTrack");
    } else {
        ConvertLog("NextTrack");
        // Cancel clears the current track before it stops the job. A completion that arrives after
        // that ends here, and the 1 keeps OnConvertComplete from running the post action.
        if (!m_pCurrentTrack) {
            ConvertWarning("No Track!");
            return 1;
        }
        kstConvertTrack* track = m_pCurrentTrack;
        const CDVDSource& dvd = track->m_DVDSource;
        // A DVD title with its audio in a temporary file needs a further job for that audio.
        // audioconverted, set when the job is requested, keeps it from being chosen twice, and
        // m_bSkipTrack rules out follow-up jobs for a track that failed to start.
        if (!m_bSkipTrack && dvd.isDVDSource && dvd.useAudioTempFile && !dvd.audioconverted &&
            track->audio.mode == kstConvertTrack::ModeEncode) {
            ConvertLog("EncodeAudioExtra = true");
            extraAudio = true;
        } else if (!m_bSkipTrack && multipass && m_nPass == 0 && m_bLastJobFirstPass) {
            LONGLONG firstPassSize = 0;
            GetFileSize64(m_FirstPassFile, &firstPassSize);
            // The size is the divisor of the bitrate below, so an empty or unreadable first pass
            // must not get there. Formats other than MPEG do not use it.
            if (mpeg && firstPassSize <= 0) {
                // Nothing to scale the second pass by: the track fails.
                ConvertError("First pass gave no video (%s): the track is not converted",
                             static_cast<const char*>(m_FirstPassFile));
            } else {
                m_nPass = 1;
                secondPass = true;
                if (mpeg) {
                    MPEGProfile* profile = m_Profile.GetCurrentMPEGProfile();
                    // Scales the bitrate by how far the first pass missed the planned size: with a
                    // bitrate of 6000000, a plan of 900 MB and a first pass of 1200 MB, the second
                    // pass gets 4500000.
                    profile->m_SecondPassBitrate = static_cast<int32_t>(
                        static_cast<double>(profile->bitrate) * static_cast<double>(track->estimatedVideoSize) /
                        static_cast<double>(firstPassSize));
                } else if (format == kstCompressProfile::FormatAVI) {
                    m_Profile.GetCurrentAVIProfile()->m_Pass = 2;
                }
            }
        }
        // The flag holds for this one decision; left set, it would suppress the follow-up jobs of
        // the next track.
        m_bSkipTrack = false;
        if (!extraAudio && !secondPass) {
            int place = -1;
            for (int i = 0; i < m_Tracks.GetCount() && place < 0; ++i)
                if (m_Tracks.GetAtIndex(i) == track)
                    place = i;
            // A track that is no longer in the list leaves place at -1, so next is 0 and the test
            // below ends the run instead of starting over at the first track.
            const int next = place + 1;
            if (next > 0 && next < m_Tracks.GetCount()) {
                UpdateProgressGroup();
                makeCurrent(m_Tracks.GetAtIndex(next));
            } else {
                ConvertLog("Conversion finished last track");
                m_pCurrentTrack = nullptr;
                return 0;
            }
        }
    }

    kstConvertHost& host = GetConvertHost();
    kstConvertTrack* track = m_pCurrentTrack;
    // A first pass makes sense only where the video is encoded; a track in another video mode goes
    // straight to its single job.
    const bool firstPassJob = !extraAudio && multipass && m_nPass == 0 && track->video.mode == kstConvertTrack::ModeEncode;
    const bool audioToFile = track->m_DVDSource.isDVDSource && track->m_DVDSource.useAudioTempFile &&
                             track->audio.mode == kstConvertTrack::ModeEncode;

    PreviewSource request;
    // The first job that runs resets the medium count, also when the
    // tracks before it failed.
    request.m_bFirstTrack = first || !m_bRunning;
    // The profile reports progress and completion back to this object, and the completion is what
    // brings on the next job.
    request.m_pNotify = this;
    request.m_bOverwriteFiles = host.GetOverwriteFiles();
    // A pointer into the track and not a copy, so the track has to outlive the job's use of it.
    request.m_pEditOptions = &track->options;
    request.m_nPass = m_nPass;
    request.m_Length = track->length;
    request.m_nCropLeftRight = track->crop_left_right;
    request.m_nCropTopBottom = track->crop_top_bottom;
    request.m_nSplitter = host.GetMPEGSplitter();
    if (firstPassJob) {
        ConvertLog("Multipass: Pass 1");
        m_FirstPassFile = WithBackslash(host.GetTempDir()) +
                          SafeFileName((std::string(track->video.file.Name) + kPassOneSuffix).c_str()).c_str();
        request.m_SourcePath = track->video.file;
        request.m_OutputPath = static_cast<const char*>(m_FirstPassFile);
        request.m_DvdSource = track->m_DVDSource;
        // Set to false whatever the user's setting is, because the next call measures this pass's
        // output to work out the second bitrate.
        request.m_bDeleteTempFiles = false;
        m_Profile.m_bFirstPass = true;
        if (mpeg) {
            // Clears the value left by an earlier track's second pass, which would otherwise reach
            // this first pass.
            m_Profile.GetCurrentMPEGProfile()->m_SecondPassBitrate = 0;
        } else if (format == kstCompressProfile::FormatAVI) {
            m_Profile.GetCurrentAVIProfile()->m_StatsFile = m_FirstPassFile;
            m_Profile.GetCurrentAVIProfile()->m_Pass = 1;
        }
    } else if (extraAudio) {
        // The extracted audio becomes the source, and the output is the title's final file name,
        // the same one the video job was given.
        const CString audioFile = track->m_DVDSource.GetFirstAudioFileName(track->GetDestinationFolder());
        request.m_SourcePath = static_cast<const char*>(audioFile);
        request.m_OutputPath = static_cast<const char*>(track->GetDestinationFileName());
        request.m_nRequestMode = 1;
        // passState was taken from the profile when the title's video job started; see the end of
        // this method.
        request.m_bEncodeAudioExtra = track->passState;
        request.m_bDeleteTempFiles = host.GetDeleteTempFiles();
        // Marked at the request and not on completion, so a failing audio job is not chosen again
        // and again.
        track->m_DVDSource.audioconverted = 1;
    } else {
        if (audioToFile)
            m_Profile.m_bFirstPass = true;  // the video alone, not multiplexed; its audio follows
        request.m_SourcePath = track->video.file;
        request.m_SecondPath = track->audio.file;
        request.m_OutputPath = static_cast<const char*>(track->GetDestinationFileName());
        request.m_DvdSource = track->m_DVDSource;
        request.m_bDeleteTempFiles = host.GetDeleteTempFiles();
        // The profile keeps m_Pass between jobs, so a single pass has to set it back to 0 after a
        // track that ran with 1 or 2.
        if (format == kstCompressProfile::FormatAVI)
            m_Profile.GetCurrentAVIProfile()->m_Pass = secondPass ? 2 : 0;
    }
    if ((format == kstCompressProfile::FormatSVCD || format == kstCompressProfile::FormatDVD) &&
        track->video.mode == kstConvertTrack::ModeRequant && track->video.bitrate_avg > 0) {
        // The target bitrate as a percentage of the source's average: 4000000 against 5000000
        // gives 80. The product is formed in 64 bits because from about 21 million on it would
        // overflow 32.
        if (CBitrateCalculation* calc = m_Profile.GetCurrentBitrateCalculation())
            request.m_nRequantPercent = static_cast<int32_t>(static_cast<int64_t>(calc->bitrate) * 100 /
                                                             track->video.bitrate_avg);
    }

    // The aspect code is shared state outside the request, so it has to be set for each job before
    // RunJob. A DVD title brings its own code, of which only 3 is kept; other sources are probed.
    if (track->m_DVDSource.isDVDSource)
        g_SourceAspectCode = track->m_DVDSource.aspectcode == 3 ? 3 : 0;
    else
        g_SourceAspectCode = qorvGetAspectRatio(request.m_SourcePath);

    // A missing output folder aborts the run and does not just skip the track, unlike a missing
    // source below.
    if (!nFilePath(request.m_OutputPath).EnsureFolder()) {
        ConvertWarning("Could not create directory");
        return -1;
    }
    // A title's audio job goes on with the clock and rate samples of its video job, so the elapsed
    // time covers both. Each pass starts them afresh.
    if (!extraAudio) {
        FILETIME now;
        ::GetSystemTimeAsFileTime(&now);
        track->conversionStart = (static_cast<int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
        // The run's own clock starts once, with the first track, even if that track then turns out
        // to have no source.
        if (first)
            m_StartTime = now;
        m_Rate.Reset();
    }

    if (WaitForSource(request.m_SourcePath) < 0)
        return -1;
    if (!request.m_SourcePath.IsFile()) {
        // The user went on without the source: this track fails, the
        // others still convert.
        ConvertErrorId(5022, "File not found: \n%s", request.m_SourcePath.GetPath());
        // Makes the call below pass over this track's second pass and audio job and move on to the
        // next track. Each such call advances by one track, so the recursion ends with the list.
        m_bSkipTrack = true;
        return NextTrack(false);
    }
    {
        CString label, fileSystem;
        DWORD serial = 0;
        // For the log only; an unreadable destination volume does not stop the job.
        if (host.GetVolume(nFilePath(request.m_OutputPath).GetRoot(), label, serial, fileSystem))
            ConvertLog("Destination file volume %s / %x, system: %s", static_cast<const char*>(label),
                       static_cast<unsigned>(serial), static_cast<const char*>(fileSystem));
        else
            ConvertLog("Cannot get Destination file volume");
    }

    // These three describe the job about to start. NextTrack and OnConvertComplete read them when
    // it ends, so they are set before RunJob and not after it.
    m_bLastJobFirstPass = firstPassJob;
    m_bExtraAudioJob = extraAudio;
    m_bVideoAloneJob = !firstPassJob && !extraAudio && audioToFile;
    if (RunJob(&request)) {
        ConvertInfoId(2311, "Running conversion");
        // Set only once a job has really started. Until then JobPosition gives 0 and Cancel has
        // nothing to stop.
        m_bRunning = true;
        track->passState = m_Profile.m_bEncodeAudioExtra;
    } else {
        // This track fails (a source damaged since it was added, a job the
        // profile cannot start); the others still convert. Cancelling here
        // would ask the user, and a No left the run marked running with no
        // job to end it.
        ConvertWarning("Conversion failed.");
        m_bSkipTrack = true;
        return NextTrack(false);
    }
    return 1;
}

// ---- the profile's reports ---------------------------------------------------------------------------

void kstConvertModule::OnConvertProgress()
{
    // The sample is taken before the early return below: the meter needs the position from each
    // report, while the display changes only when the whole percent does.
    m_Rate.Add(JobPosition());
    const int percent = OverallPercent();
    if (percent == m_nShownPercent)
        return;
    UpdateProgressGroup();
    m_nShownPercent = percent;
    CString tooltip;
    tooltip.Format("%s - %d %%", static_cast<const char*>(ConvertText(5034, "Converting")), percent);
    GetConvertHost().SetTrayTooltip(tooltip);
}

void kstConvertModule::OnConvertComplete(ConvertResultArray& results)
{
    // The file is not finished yet: the audio job that follows writes under the same name and
    // reports the result, so listing it here would give the title twice.
    if (!results.m_bFailed && m_bVideoAloneJob) {
        ConvertLog("ConvertComplete: the video alone; the title's result follows with its audio");
    } else if (!results.m_bFailed) {
        ConvertLog("ConvertComplete: %d files", results.GetSize());
        for (int i = 0; i < results.GetSize(); ++i) {
            const ConvertResult& result = results[i];
            ConvertLog("result file %s, cd %d", result.m_Path.GetPath(), static_cast<int>(result.m_nMedium));
            // A first pass's video only feeds the second pass.
            if (EndsWith(result.m_Path, kPassOneSuffix))
                continue;
            // The entry is tied to m_pCurrentTrack, so this has to happen before NextTrack moves
            // on to another track.
            m_Results.Add(
                new ResultEntry{Result(m_pCurrentTrack, result.m_Path, result.m_Path), result.m_nMedium, IsDvdJob()});
        }
    } else {
        ConvertWarning("The job failed: its results are dropped");
    }
    // Called after a failed job as well, so one bad track does not end the run.
    const int next = NextTrack(false);
    if (next == 1) {
        ConvertLog("TrackNext returns 1 (continue).");
    } else {
        // An abort for a later track (its source not waited for, its folder
        // not made) cancels the tracks left; those converted still get the
        // post action.
        if (next == 0) {
            ConvertLog("TrackNext ok.");
        } else {
            ConvertLog("TrackNext returns abort.");
            ConvertWarning("The conversion was cancelled: the remaining tracks are not converted");
            // After an abort the current track still points at the one that was refused; at the
            // regular end NextTrack has already cleared it.
            m_pCurrentTrack = nullptr;
        }
        // Cleared before Complete, so the post action finds the run already over.
        m_bRunning = false;
        Complete();
        GetConvertHost().CloseProgressDialog();
        GetConvertHost().SetTrayTooltip(nullptr);
    }
    UpdateProgressGroup();
}

bool kstConvertModule::Cancel()
{
    // Nothing to stop counts as success, so false means only that the user answered No.
    if (!m_bRunning)
        return true;
    kstConvertHost& host = GetConvertHost();
    if (host.MessageBox(ConvertText(5019, "are you sure to cancel conversion?"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // Has to come before StopJob: if stopping makes the job report its completion, NextTrack finds
    // no track and does not start another job. Complete is not called here, so a run cancelled by
    // the user gets no post action.
    m_pCurrentTrack = nullptr;
    StopJob();
    m_bRunning = false;
    host.SetTrayTooltip(nullptr);
    UpdateProgressGroup();
    return true;
}

// ---- the profile's job -----------------------------------------------------------------------------------

bool kstConvertModule::RunJob(PreviewSource* request)
{
    return m_Profile.Convert(request);
}

void kstConvertModule::StopJob()
{
    m_Profile.Stop();
}

int64_t kstConvertModule::JobDuration()
{
    // The profile's own length counts bytes for a raw copy, sectors for a
    // split and percent for RealVideo: the texts need the track's time.
    if (m_pCurrentTrack && m_pCurrentTrack->length > 0)
        return m_pCurrentTrack->length;
    // Without a track length, the profile's duration is used only where it is a time. For a DVD
    // job or RealVideo the result is 0, and the position and the remaining time become 0 with it.
    const bool timed = !m_Profile.m_bDvdJob && m_Profile.GetVideoFormat() != kstCompressProfile::FormatREAL;
    return timed ? m_Profile.m_Duration : 0;
}

int64_t kstConvertModule::JobPosition()
{
    // Before the first job has started, the profile could still hold the progress of an earlier
    // run.
    if (!m_bRunning)
        return 0;
    // Through the fraction, so that a job counting bytes or percent still
    // gives a time.
    double fraction = m_Profile.GetProgressFraction();
    // Kept within 0 to 1 so that the position never leaves the track, which OverallPercent adds to
    // the track's start.
    if (fraction < 0.0)
        fraction = 0.0;
    if (fraction > 1.0)
        fraction = 1.0;
    // A quarter of a 40-minute track, 0.25 of 24000000000 units, gives 6000000000, which is 10
    // minutes.
    return static_cast<int64_t>(fraction * static_cast<double>(JobDuration()));
}

// Passed on as the profile gives it, without limits; ProgressText sends it through ClampPercent.
double kstConvertModule::JobFraction()
{
    CString state;
    double fraction = 0.0;
    m_Profile.GetProgress(state, fraction);
    return fraction;
}

// The other half of the same GetProgress call. When the name is empty, field 1172 shows the bare
// percentage.
CString kstConvertModule::JobStateName()
{
    CString state;
    double fraction = 0.0;
    m_Profile.GetProgress(state, fraction);
    return state;
}

bool kstConvertModule::IsDvdJob()
{
    // The flag belongs to the profile's latest job, so OnConvertComplete stores it with each
    // result before NextTrack can start another one.
    return m_Profile.m_bDvdJob;
}
