// The DVD road of the archive module: the start menu rendered and encoded,
// every title described to the DVD library (demultiplexed first when it is a
// program stream), VOBs multiplexed, VIDEO_TS authored and the UDF/ISO image
// mastered; or, for a finished DVD folder, only the mastering.
#include <cstdio>
#include <string>
#include <vector>

#include "CDVDSource.h"
#include "DiscProjectHost.h"
#include "DiscProjectResource.h"
#include "DvdAuthorParams.h"
#include "DvdCreate.h"
#include "DvdCreateMux.h"
#include "FileHelpers.h"
#include "FileWriter.h"
#include "LpcmAudio.h"
#include "MpegDemux.h"
#include "StreamProbes.h"
#include "UdfImage.h"
#include "dlgArchiveProgress.h"
#include "iArchiveMenu.h"
#include "iArchiveTrack.h"
#include "kstArchiveMenu.h"
#include "kstArchiveModule.h"
#include "nLogger.h"
#include "nUnfinishedOutputs.h"
#include "snipwise/MpegProbe.h"

namespace {

void LogInfo(const char* format, const char* text = nullptr)
{
    if (g_Logger)
        g_Logger->Log(format, text);
}

void WINAPI DemuxProgress(int done, int total)
{
    ArchiveProgressCallback(done, total);
}

// The demultiplexer's outputs of one program-stream track, removed again
// whatever becomes of the run.
struct DemuxFiles {
    std::vector<std::string> names;
    ~DemuxFiles()
    {
        for (const std::string& name : names)
            ::DeleteFileA(name.c_str());
    }
};

// The stream types of the DVD library, and the project's kind of a WAV file.
constexpr int kDvdMpegAudio = 1, kDvdLpcm = 2, kDvdAc3 = 3;
constexpr int kWavKind = 0x2002;

bool FileHasBytes(const std::string& name)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    return ::GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data) &&
           (data.nFileSizeHigh != 0 || data.nFileSizeLow != 0);
}

// The VOBs the multiplexing wrote into the work folder (a title VOB used as
// it stands is the project's own and stays).
void RemoveWorkVobs(const DvdVobList& vobs, const std::vector<DvdTrack>& titles)
{
    std::vector<std::string> names = vobs.menuVobs;
    names.insert(names.end(), vobs.titleVobs.begin(), vobs.titleVobs.end());
    if (!vobs.vmgMenuVob.empty())
        names.push_back(vobs.vmgMenuVob);
    for (const std::string& name : names) {
        bool own = false;
        for (const DvdTrack& title : titles)
            own |= title.file == name;
        if (!own)
            ::DeleteFileA(name.c_str());
    }
}

// A VIDEO_TS folder the authoring made, and its DVD folder when that is
// left empty.
void RemoveVideoTs(const std::string& dvdFolder)
{
    const std::string videoTs = dvdFolder + "\\VIDEO_TS";
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((videoTs + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                ::DeleteFileA((videoTs + "\\" + found.cFileName).c_str());
        } while (::FindNextFileA(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryA(videoTs.c_str());
    ::RemoveDirectoryA(dvdFolder.c_str());
}

// A run that failed for a file it could not write says which and why (a
// full disk: the system's reason), once.
void LogWriteFailure()
{
    const qorv::WriteFailure failure = qorv::lastWriteFailure();
    if (failure.error != 0 && g_Logger)
        g_Logger->Error("Could not write %s", failure.text().c_str());
    qorv::clearWriteFailure();
}

std::string TempFolder()
{
    std::string folder = static_cast<const char*>(GetDiscProjectHost().GetTempDir());
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

}  // namespace

void SetArchiveCallbacks(DvdAuthorParams& params)
{
    params.progress = ArchiveProgressCallback;
    params.step = ArchiveStepCallback;
    params.log = ArchiveLogCallback;
}

void ClearArchiveCallbacks(DvdAuthorParams& params)
{
    params.progress = nullptr;
    params.step = nullptr;
    params.log = nullptr;
}

bool MasterArchiveImage(DvdAuthorParams& params)
{
    int result = -1;
    // Listed as unfinished until the writer has returned: a run killed
    // meanwhile leaves the image to be removed at the next start.
    nUnfinishedOutputs::Begin(params.imageFile);
    qorv::clearWriteFailure();
    try {
        result = udfimage(&params);
    } catch (...) {
        result = -1;
    }
    nUnfinishedOutputs::End(params.imageFile);
    // A stop is the user's, and the image writer has removed its image.
    if (result != 0 && result != kUdfImageStopped) {
        if (g_Logger)
            g_Logger->ErrorId(IDS_DVD_CREATE_ERROR, params.imageFile.c_str());
        LogWriteFailure();
    }
    return result == 0;
}

bool kstArchiveModule::DVDImageCreate()
{
    LogInfo("DVDImageCreate");
    qorv::clearWriteFailure();
    DiscProjectHost& host = GetDiscProjectHost();
    dlgArchiveProgress* progress = g_pArchiveProgress;
    const nFilePath image(m_Request.m_ImageFile ? m_Request.m_ImageFile : m_ImagePath.GetPath());

    if (m_Request.m_bDvdFolder) {
        if (m_Request.m_Tracks.GetSize() == 0 || !m_Request.m_Tracks[0])
            return false;
        // One image masters one DVD folder: a second would be left out.
        if (m_Request.m_Tracks.GetSize() > 1) {
            if (g_Logger)
                g_Logger->Error("A DVD image holds one DVD folder, and this medium has %d: nothing was mastered",
                                m_Request.m_Tracks.GetSize());
            return false;
        }
        DvdAuthorParams params;
        params.dvdFolder = m_Request.m_Tracks[0]->GetInfoText(0);
        if (!image.EnsureFolder())
            return false;
        SetArchiveCallbacks(params);
        params.imageFile = image.GetPath();
        params.volumeLabel = static_cast<const char*>(host.GetDiskVolumeID());
        if (progress) {
            progress->ShowWindow(SW_SHOW);
            progress->SetStatusText("Mastering...");
        }
        bool result = MasterArchiveImage(params);
        ClearArchiveCallbacks(params);
        if (progress)
            progress->ShowWindow(SW_HIDE);
        return result;
    }

    if (!m_Request.m_pMenu) {
        if (g_Logger)
            g_Logger->Error("No Menu available");
        return false;
    }
    // The start menu is one page of buttons, one a title: a title without
    // a button could never be played from it.
    if (m_Request.m_Tracks.GetSize() > kMenuButtonsMax) {
        if (g_Logger)
            g_Logger->Error("A DVD menu holds at most %d titles, and this project has %d: make it two projects",
                            kMenuButtonsMax, m_Request.m_Tracks.GetSize());
        return false;
    }
    // Checked before the work that the image would hold.
    if (!image.EnsureFolder()) {
        if (g_Logger)
            g_Logger->Error("Could not create the folder of the image file %s", image.GetPath());
        return false;
    }
    if (progress)
        progress->ShowWindow(SW_SHOW);
    // From here every way out hides the window again.
    struct HideProgress {
        dlgArchiveProgress* window;
        ~HideProgress()
        {
            if (window)
                window->ShowWindow(SW_HIDE);
        }
    } hide{progress};

    if (!m_Request.m_pMenu->Create(&m_Request.m_Tracks, nArchiveTrackArray::DVD, m_Request.m_TVStandard) && g_Logger)
        g_Logger->ErrorId(IDS_DVDCREATE, "Could not create DVD menus");

    if (progress)
        progress->SetStatusText("Creating DVD Structure...");
    DvdAuthorParams params;
    DvdVobList vobs;
    DvdTrack menuTrack;
    menuTrack.type = 2;
    const char* menuFile = m_Request.m_pMenu->GetMenuFile();
    menuTrack.file = menuFile ? menuFile : "";
    params.menuTracks.push_back(menuTrack);

    const int trackCount = m_Request.m_Tracks.GetSize();
    if (g_Logger)
        g_Logger->Log("Tracks: %d", trackCount);
    DemuxFiles demuxed;
    const std::string temp = TempFolder();
    bool result = true;
    for (int i = 0; i < trackCount && result; ++i) {
        iArchiveTrack* track = m_Request.m_Tracks[i];
        DvdTrack title;
        const std::string path = track->GetInfoText(0) ? track->GetInfoText(0) : "";
        LogInfo("Path: %s", path.c_str());
        const int flags = qorvCheckMpegFileType(path.c_str(), qorv::MPEG_PROBE_PROGRAM_LENGTH);
        const bool mpegVideo = (flags & 0x67) != 0;
        // Video without pack headers is an elementary stream: the
        // demultiplexer would refuse it, so it goes as it is.
        const bool programStream = (flags & qorv::MPEG_TYPE_PACK) != 0;
        if (mpegVideo && programStream) {
            FILE* file = std::fopen(path.c_str(), "rb");
            if (file) {
                unsigned char sector[2048] = {};
                size_t got = std::fread(sector, 1, sizeof(sector), file);
                std::fclose(file);
                if (got == sizeof(sector) && isNavPack(sector, 2048)) {
                    LogInfo("VOB file detected.");
                    title.type = 4;
                    title.file = path;
                } else {
                    LogInfo("no VOB file.");
                    // Numbered, so that two tracks of one name keep apart.
                    const std::string name =
                        path.substr(path.find_last_of("\\/") + 1) + "_demux" + std::to_string(i + 1);
                    std::string base = temp + "\\" + SafeFileName(name.c_str());
                    std::string video = base + ".mpv", audio = base + ".mpa", ac3 = base + ".ac3";
                    demuxed.names.insert(demuxed.names.end(), {video, audio, ac3});
                    DemuxTrack chain[3] = {{4, 0xE0, 0, video.c_str(), &chain[1], 0},
                                           {4, 0xC0, 0, audio.c_str(), &chain[2], 0},
                                           {4, 0xBD, 0x80, ac3.c_str(), nullptr, 0}};
                    LogInfo("Demultiplex");
                    LogInfo("Video: %s", video.c_str());
                    LogInfo("Audio: %s", audio.c_str());
                    LogInfo("AC3: %s", ac3.c_str());
                    int rc = DemuxTracksUntilStopped(path.c_str(), chain, DemuxProgress, ArchiveStopped);
                    if (rc != 0) {
                        if (g_Logger && rc != kDemuxStopped)
                            g_Logger->Error("Demultiplex error %d (%s)", rc, path.c_str());
                        result = false;
                        break;
                    }
                    title.type = track->GetInfo(0);
                    title.file = video;
                    // Every audio the program stream had: its MPEG audio and its AC-3.
                    for (const DvdStream& stream : {DvdStream{kDvdMpegAudio, audio, ""}, DvdStream{kDvdAc3, ac3, ""}})
                        if (FileHasBytes(stream.file))
                            title.streams.push_back(stream);
                }
            }
        } else {
            title.type = track->GetInfo(0);
            title.file = path;
            const char* audio = track->GetInfoText(1);
            if (audio && *audio) {
                DvdStream stream{track->GetInfo(1), audio, ""};
                if (stream.type == kWavKind) {
                    // A DVD plays PCM only as LPCM: 48 kHz, big-endian.
                    stream.type = kDvdLpcm;
                    const std::string name = stream.file.substr(stream.file.find_last_of("\\/") + 1) + "_lpcm" +
                                             std::to_string(i + 1) + ".pcm";
                    stream.file = temp + "\\" + SafeFileName(name.c_str());
                    demuxed.names.push_back(stream.file);
                    LogInfo("LPCM: %s", stream.file.c_str());
                    std::string error;
                    if (!WavToLpcm(audio, stream.file.c_str(), error)) {
                        if (g_Logger)
                            g_Logger->Error("The audio %s cannot be authored: %s", audio, error.c_str());
                        result = false;
                        break;
                    }
                } else if (stream.type != kDvdMpegAudio && stream.type != kDvdAc3 && stream.type != kDvdLpcm) {
                    if (g_Logger)
                        g_Logger->Error("The audio %s cannot be authored on a DVD (kind %#x)", audio, stream.type);
                    result = false;
                    break;
                }
                title.streams.push_back(stream);
            }
        }
        void* convertTrack = track->GetConvertTrack();
        if (CDVDSource* source = convertTrack ? host.GetConvertTrackDvdSource(convertTrack) : nullptr)
            for (int c = 0; c < source->chapterlist.GetSize(); ++c)
                title.chapters.push_back(static_cast<qorv::u32>(source->chapterlist[c]));
        params.titleTracks.push_back(title);
    }

    const std::string dvdFolder = nFilePath(host.GetItemDir()).Combine("/DVDVolume").GetPath();
    params.dvdFolder = dvdFolder;
    bool authored = false;
    std::string videoTs;
    if (result) {
        params.workFolder = temp;
        SetArchiveCallbacks(params);
        params.volumeLabel = static_cast<const char*>(host.GetDiskVolumeID());
        AddMenuButtons(&params.menuTracks[0].buttons, static_cast<int>(params.titleTracks.size()));

        if (progress)
            progress->SetStatusText("Multiplexing...");
        LogInfo("Creating VOBs");
        if (dvdcreate_multiplexFiles(&params, &vobs) != 0) {
            if (g_Logger && !ArchiveStopped())
                g_Logger->ErrorId(IDS_MULTIPLEX_ERROR, temp.c_str());
            result = false;
        }
    }
    if (result) {
        if (progress)
            progress->SetStatusText("Authoring...");
        LogInfo("Authoring VIDEO_TS");
        // The library never writes into a VIDEO_TS that exists: it takes
        // DVDVolume1, 2, ... then, and names the folder it took.
        const bool existed = nFilePath((dvdFolder + "\\VIDEO_TS").c_str()).Exists();
        // Until the road is over, the folder is listed as unfinished: a run
        // killed meanwhile leaves it to be removed at the next start.
        videoTs = dvdcreate_folderFor(dvdFolder) + "\\VIDEO_TS";
        nUnfinishedOutputs::Begin(videoTs);
        const int authoring = dvdcreate(&params, &vobs);
        authored = nFilePath((params.dvdFolder + "\\VIDEO_TS").c_str()).Exists() &&
                   (params.dvdFolder != dvdFolder || !existed);
        if (authoring != 0) {
            if (g_Logger && !ArchiveStopped())
                g_Logger->ErrorId(IDS_DVD_CREATE_ERROR, params.dvdFolder.c_str());
            result = false;
        } else {
            params.imageFile = image.GetPath();
            if (progress)
                progress->SetStatusText("Mastering...");
            LogInfo("Creating DVD Image File");
            result = MasterArchiveImage(params);
        }
    }
    const bool stopped = ArchiveStopped();
    if (stopped && g_Logger)
        g_Logger->Warning("DVD image creation stopped: the image %s was not made", image.GetPath());
    else if (!result)
        LogWriteFailure();
    // Temporary authoring output: what the image was made of goes once it
    // stands (when "DeleteTempFiles" says so), and all of it after a stop
    // or a failure, the rendered menu with it.
    if (!result || host.GetDeleteTempFiles()) {
        RemoveWorkVobs(vobs, params.titleTracks);
        if (authored)
            RemoveVideoTs(params.dvdFolder);
        m_Request.m_pMenu->RemoveMenuFiles();
    }
    nUnfinishedOutputs::End(videoTs);
    ClearArchiveCallbacks(params);
    return result;
}
