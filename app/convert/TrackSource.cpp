// How a convert track learns its source: readability, drive and volume, the
// DVD title's list file, the DVD-readiness offer for MPEG files, the
// detector's media types, rates, length and thumbnail.
#include <cstdio>

#include "ConvertMessages.h"
#include "FileHelpers.h"
#include "YUVPicture.h"
#include "kstConvertHost.h"
#include "kstConvertModule.h"
#include "kstConvertTrack.h"
#include "nMediaDetEx.h"
#include "nFilePath.h"

namespace {

// The file opens for reading and yields one byte.
bool CanReadOneByte(const char* path)
{
    // Binary mode matters: in text mode the runtime takes a leading 0x1A byte for end of file and
    // would call a readable file unreadable.
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    // An empty file yields EOF at once and so counts as unreadable; ReportUnreadable then gives
    // 5024, because the path does exist.
    const bool read = std::fgetc(file) != EOF;
    std::fclose(file);
    return read;
}

// 5037 for a path that does not exist, else 5024.
bool ReportUnreadable(const char* path)
{
    // The sense is reversed against CanReadOneByte: true means an error was reported and the
    // caller has to stop.
    if (CanReadOneByte(path))
        return false;
    if (!nFilePath(path).Exists())
        ConvertErrorId(5037, "File not found.");
    else
        ConvertErrorId(5024,
                       "The File could not be opened. \nMaybe you have not installed the correct decoder or the data is "
                       "encrypted.");
    return true;
}

// Returns the pin's duration in 100 ns units. A result of 0 has two causes, and hasSeeking tells
// them apart: false when the pin has no IMediaSeeking, true when it has one but gives no length.
// SetSource warns only for the first.
int64_t PinDuration(DirectShow::iPin& pin, bool& hasSeeking)
{
    hasSeeking = false;
    IPin* raw = pin;
    if (!raw)
        return 0;
    IMediaSeeking* seeking = nullptr;
    if (FAILED(raw->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking))) || !seeking)
        return 0;
    hasSeeking = true;
    LONGLONG duration = 0;
    if (FAILED(seeking->GetDuration(&duration)))
        duration = 0;
    seeking->Release();
    return duration;
}

// The average rate of a wave format, in bit/s; 0 for other types.
int32_t WaveBitRate(const DirectShow::nMediaType& type)
{
    // The tag, the pointer and the size are checked before the cast, since a shorter format block
    // would be read past its end.
    if (type.formattype != FORMAT_WaveFormatEx || !type.pbFormat || type.cbFormat < sizeof(WAVEFORMATEX))
        return 0;
    // Bytes become bits here: 16000 bytes/s gives 128000 bit/s.
    return static_cast<int32_t>(reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat)->nAvgBytesPerSec * 8);
}

// A grab that decodes normally takes a fraction of this.
const DWORD kThumbnailWaitMs = 2000;

}  // namespace

// Works in a fixed order: check the path and note its drive, open the detector, fill video, audio
// and length from its pins, then take the thumbnail while the detector is still open. False means
// the source could not be opened; drive and volume fields set by then stay changed. A missing
// media type, an unknown length or a failed thumbnail is only reported, and the result is still
// true.
bool kstConvertTrack::SetSource(const char* path, const char* secondPath, bool makeThumbnail)
{
    kstConvertHost& host = GetConvertHost();
    DES::nMediaDetEx detector;
    DirectShow::iPin videoPin, audioPin;

    // A null path skips these checks; only a DVD track gets by without one, as the file branch
    // below refuses it.
    if (path) {
        ConvertLog("%s", path);
        if (ReportUnreadable(path))
            return false;
        const nFilePath root = nFilePath(path).GetRoot();
        const UINT driveType = host.GetDriveType(root);
        // Any type other than removable, CD-ROM and remote, an unknown one included, leaves both
        // flags false and is logged as local.
        isOnRemovableMedia = driveType == DRIVE_REMOVABLE || driveType == DRIVE_CDROM;
        isOnNetwork = driveType == DRIVE_REMOTE;
        ConvertLog("%s", isOnRemovableMedia ? "Media File is on a Removable Drive "
                         : isOnNetwork      ? "Media File is on a Network Drive "
                                            : "Media File is on a Local Drive ");
        CString label, fileSystem;
        DWORD serial = 0;
        // When the volume cannot be read, volumeName and volumeId keep the values they had.
        if (host.GetVolume(root, label, serial, fileSystem)) {
            volumeName = label;
            volumeId = serial;
        }
    }

    if (IsDvdTrack()) {
        const CString listFile = WithBackslash(host.GetTempDir()) + "DVDSrc" + host.GetTimestampSuffix() + ".lst";
        m_DVDSource.listfile = listFile;
        // fopen creates a file but no directory, so the folder has to exist first.
        nFilePath(listFile).EnsureFolder();
        ConvertLog("Generating DVD List File for thumbnail");
        ConvertLog("%s", static_cast<const char*>(listFile));
        if (nFilePath(listFile).IsFile()) {
            ConvertLog("Listfile Exists!");
            ::DeleteFileA(listFile);
        }
        FILE* list = std::fopen(listFile, "w");
        if (!list) {
            ConvertErrorId(5016, "The Listfile could not created: %s", static_cast<const char*>(listFile));
            return false;
        }
        // Cleared before the loop, so that a second call on the same track does not add the sizes
        // to the old total.
        m_DVDSource.lengthinbytes = 0;
        for (int i = 0; i < m_DVDSource.vobfiles.GetSize(); ++i) {
            std::fprintf(list, "%s\n", static_cast<const char*>(m_DVDSource.vobfiles[i]));
            LONGLONG size = 0;
            GetFileSize64(m_DVDSource.vobfiles[i], &size);
            m_DVDSource.lengthinbytes += size;
        }
        // Closing flushes the buffered lines; the list has to be complete on disk before its name
        // goes to OpenDvd.
        std::fclose(list);
        detector.OpenDvd(listFile, &videoPin, &audioPin, &m_DVDSource, host.GetTempDir());
    } else {
        if (!path)
            return false;
        // Verdict 0 shows a tip and 1 offers the patch; other values go on without a word. All of
        // this comes before detector.Open, so the detector sees a patched file in its final state.
        const int verdict = host.CheckDvdFile(path, 0);
        if (verdict == 0) {
            host.ShowTip(5028, ConvertText(5028, "This file can be burnt to DVD without recompression.\r\nYou may "
                                                 "select Format Options / DirectStreamCopy or Quick Requant"));
        } else if (verdict == 1) {
            // Both questions need a Yes. The && stops after a No to the first, so the second box
            // and the call with 3 are then skipped.
            if (host.MessageBox(ConvertText(5029, "This file can maybe be burnt to DVD by patching its header file."),
                                MB_YESNO | MB_ICONQUESTION) == IDYES &&
                host.MessageBox(ConvertText(5030, "The file will now be patched.\r\nThis modifies the file.\r\nDo you "
                                                  "want to continue?"),
                                MB_YESNO | MB_ICONQUESTION) == IDYES)
                host.CheckDvdFile(path, 3);
        }
        // Null and empty both mean that there is no second file. This method only checks that it
        // can be read; the detector gets the first path alone.
        if (secondPath && *secondPath) {
            ConvertLog("%s", secondPath);
            if (!CanReadOneByte(secondPath)) {
                ConvertErrorId(5024, "The File could not be opened. \nMaybe you have not installed the correct "
                                     "decoder or the data is encrypted.");
                return false;
            }
        }
        if (!detector.Open(path, nullptr, &videoPin, &audioPin)) {
            CString extension = nFilePath(path).Extension;
            // Lower case first, so that ".MOV" also gets the Quicktime message.
            extension.MakeLower();
            if (extension == ".mov" || extension == ".qt")
                ConvertErrorId(5106, "Only Quicktime Files compatible to version 3.0 are supported.");
            else
                ConvertErrorId(5105,
                               "Could not Add Stream Source. \r\nPlease check if the file is supported by your system.");
            return false;
        }
    }

    if (videoPin.IsValid()) {
        video.file = path;
        if (IsDvdTrack()) {
            destName = m_DVDSource.shortname;
        } else {
            char name[MAX_PATH] = {};
            lstrcpynA(name, GetFileNamePart(path), sizeof(name));
            // Only the last dot and what follows are cut: "trip.part1.mpg" becomes "trip.part1". A
            // name without a dot stays whole.
            if (char* dot = std::strrchr(name, '.'))
                *dot = 0;
            destName = name;
        }
        video.type = videoPin.GetPreferredMediaType(true);
        // Without a type the error is shown but the method goes on; bit rate, frame rate and image
        // size then keep their earlier values.
        if (!video.type.IsEmpty()) {
            video.bitrate = static_cast<int32_t>(video.type.GetBitRate());
            video.fps = video.type.GetFrameRate();
            const SIZE size = video.type.GetImageSize();
            imgSize[0] = size.cx;
            imgSize[1] = size.cy;
            if (video.fps < 5.0)
                ConvertWarningId(5010, "%s", "Very Low Frame Rate");
        } else {
            ConvertErrorId(5010, "%s", "Could not get MediaType");
        }
        // This is the final average for a DVD track; a file gets a measured one below once its
        // length is known.
        video.bitrate_avg = video.bitrate;
        if (IsDvdTrack()) {
            // Seconds become 100 ns units. The cast comes before the product because 5400 s gives
            // 54,000,000,000, far beyond 32 bits.
            length = static_cast<int64_t>(m_DVDSource.lengthinseconds) * 10000000;
        } else {
            bool hasSeeking = false;
            const int64_t duration = PinDuration(videoPin, hasSeeking);
            if (hasSeeking)
                length = duration;
            else
                ConvertWarning("No MediaSeeking interface");
            LONGLONG fileSize = 0;
            GetFileSize64(path, &fileSize);
            // The length falls back in steps: the pin's duration, the detector's own, then an
            // estimate from file size and bit rate. 90,000,000 bytes at 6,000,000 bit/s are 120 s,
            // or 1,200,000,000 units. A rate below 10 bit/s counts as unknown, which also keeps a
            // zero out of the division.
            if (length <= 0) {
                const int64_t own = detector.GetDuration();
                if (own > 0)
                    length = own;
                else if (video.bitrate < 10)
                    ConvertErrorId(5023, "The Playing Time could not be determined");
                else
                    length = static_cast<int64_t>(fileSize * 8.0 / video.bitrate * 10000000.0);
            }
            if (length > 0) {
                // Taken from the whole file, so audio and container overhead count too: 90,000,000
                // bytes over 100 s give 7,200,000 bit/s.
                video.bitrate_avg = static_cast<int32_t>(fileSize * 8.0 / (length / 10000000.0));
                // A type that declared no usable rate takes the measured average, and the same
                // figure is passed on to video.type.
                if (video.bitrate < 10) {
                    video.bitrate = video.bitrate_avg;
                    video.type.IsVideoFormat(static_cast<DWORD>(video.bitrate));
                }
            } else {
                ConvertErrorId(5023, "The Playing Time could not be determined");
            }
        }
        ConvertLog("Video Bitrate %d (avg %d), FPS %.2f, length %I64d", static_cast<int>(video.bitrate),
                   static_cast<int>(video.bitrate_avg), video.fps, static_cast<long long>(length));
    }

    if (audioPin.IsValid()) {
        // Only a source without video names its file here; otherwise video.file already holds the
        // path.
        audio.file = videoPin.IsValid() ? "" : path;
        audio.type = audioPin.GetPreferredMediaType(true);
        if (!audio.type.IsEmpty())
            audio.bitrate = WaveBitRate(audio.type);
        ConvertLog("Audio Bitrate %d", static_cast<int>(audio.bitrate));
    }

    if (makeThumbnail) {
        ConvertLog("Selecting Thumbnail");
        if (!options.useBitmap) {
            ConvertLog("UseBitmapThumb");
            DES::nMediaDetEx::GrabRequest request;
            request.time = options.thumbTime;
            request.picture = thumbnail;
            request.width = 360;
            request.height = 288;
            // This runs on the UI thread: a thumbnail that does not come
            // soon is done without.
            detector.SetWaitTime(kThumbnailWaitMs);
            // Without a video pin no grab is tried. Either failure just warns, so the track
            // remains usable without a picture.
            if (!videoPin.IsValid() || !detector.GrabAt(request))
                ConvertWarning("Could not load thumb bitmap");
        } else {
            ConvertLog("UseStandardThumb");
            YUVPicture still(50, 42, YUVPicture::RGB);
            if (still.LoadImage(options.thumbFilename, 0, 0, 50, 42) < 0)
                ConvertWarning("Could not load thumb bitmap %s", static_cast<const char*>(options.thumbFilename));
            nDib* picture = nDib::New();
            if (still.CopyPixelsTo(picture))
                thumbnail->Assign(picture);
            // The temporary picture is given back whether or not the pixels could be copied.
            picture->Release();
        }
        RebuildListThumbnail();
    }
    ConvertLog("After Thumbnail");
    UpdateData(-1);
    ConvertLog("SetSource ok");
    return true;
}

// False is returned only when SetSource fails, and the track is then not stored. A dialog result
// other than 0 adds nothing but still returns true.
bool kstConvertModule::AddDvdSource()
{
    CDVDSource selected;
    CString path;
    if (GetConvertHost().SelectDvdTitle(m_Profile.GetVideoFormat(), selected, path) != 0)
        return true;
    kstConvertTrack track;
    track.m_DVDSource = selected;
    // Set after the copy above, which would overwrite it.
    track.m_DVDSource.isDVDSource = true;
    nFilePath selectedPath(path);
    CString folder;
    if (selectedPath.GetFolder(folder) && !folder.IsEmpty()) {
        track.m_DVDSource.displayname = CString(selectedPath.Name) + " in " + folder;
        // The drive is what stands before the first backslash, less its colon: "D:\VIDEO_TS" gives
        // "D:", then "D", and the short name "DVD_in_D". SetSource later uses that name as
        // destName.
        CString drive = path;
        const int backslash = drive.Find('\\');
        drive = backslash >= 0 ? drive.Left(backslash) : CString();
        if (!drive.IsEmpty() && drive[drive.GetLength() - 1] == ':')
            drive = drive.Left(drive.GetLength() - 1);
        track.m_DVDSource.shortname = "DVD_in_" + drive;
    } else {
        track.m_DVDSource.displayname = "DVD";
        track.m_DVDSource.shortname = "DVD";
    }
    ConvertLog("DVD Source: %s Aspect %d", static_cast<const char*>(track.m_DVDSource.displayname),
               static_cast<int>(track.m_DVDSource.aspectcode));
    if (selected.vobfiles.GetSize() == 0) {
        ConvertWarning("No VOB Files found!");
    } else {
        for (int i = 0; i < selected.vobfiles.GetSize(); ++i)
            ConvertLog("Adding VOB: %s", static_cast<const char*>(selected.vobfiles[i]));
        // The first VOB stands in for the title in the readability and drive checks; the full set
        // reaches the detector through the list file that SetSource writes from m_DVDSource.
        if (!track.SetSource(selected.vobfiles[0], nullptr, true))
            return false;
    }
    StoreTrack(track, path);
    return true;
}
