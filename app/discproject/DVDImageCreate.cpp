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
#include "MpegDemux.h"
#include "StreamProbes.h"
#include "UdfImage.h"
#include "dlgArchiveProgress.h"
#include "iArchiveMenu.h"
#include "iArchiveTrack.h"
#include "kstArchiveMenu.h"
#include "kstArchiveModule.h"
#include "nLogger.h"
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
    try {
        result = udfimage(&params);
    } catch (...) {
        result = -1;
    }
    if (result != 0 && g_Logger)
        g_Logger->ErrorId(IDS_DVD_CREATE_ERROR, "");
    return result == 0;
}

bool kstArchiveModule::DVDImageCreate()
{
    LogInfo("DVDImageCreate");
    DiscProjectHost& host = GetDiscProjectHost();
    dlgArchiveProgress* progress = g_pArchiveProgress;
    const nFilePath image(m_Request.m_ImageFile ? m_Request.m_ImageFile : m_ImagePath.GetPath());

    if (m_Request.m_bDvdFolder) {
        if (m_Request.m_Tracks.GetSize() == 0 || !m_Request.m_Tracks[0])
            return false;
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
                    std::string name = path.substr(path.find_last_of("\\/") + 1);
                    std::string base = temp + "\\" + name + "_demux" + std::to_string(i + 1);
                    std::string video = base + ".mpv", audio = base + ".mpa", ac3 = base + ".ac3";
                    demuxed.names.insert(demuxed.names.end(), {video, audio, ac3});
                    DemuxTrack chain[3] = {{4, 0xE0, 0, video.c_str(), &chain[1], 0},
                                           {4, 0xC0, 0, audio.c_str(), &chain[2], 0},
                                           {4, 0xBD, 0x80, ac3.c_str(), nullptr, 0}};
                    LogInfo("Demultiplex");
                    LogInfo("Video: %s", video.c_str());
                    LogInfo("Audio: %s", audio.c_str());
                    LogInfo("AC3: %s", ac3.c_str());
                    int rc = mpegdemuxtracks(path.c_str(), chain, DemuxProgress);
                    if (rc != 0) {
                        if (g_Logger)
                            g_Logger->Error("Demultiplex error %d", rc);
                        result = false;
                        break;
                    }
                    title.type = track->GetInfo(0);
                    title.file = video;
                    DvdStream stream;
                    stream.type = track->GetInfo(1);
                    stream.file = audio;
                    title.streams.push_back(stream);
                }
            }
        } else {
            title.type = track->GetInfo(0);
            title.file = path;
            const char* audio = track->GetInfoText(1);
            if (audio && *audio) {
                DvdStream stream;
                stream.type = track->GetInfo(1);
                stream.file = audio;
                title.streams.push_back(stream);
            }
        }
        void* convertTrack = track->GetConvertTrack();
        if (CDVDSource* source = convertTrack ? host.GetConvertTrackDvdSource(convertTrack) : nullptr)
            for (int c = 0; c < source->chapterlist.GetSize(); ++c)
                title.chapters.push_back(static_cast<qorv::u32>(source->chapterlist[c]));
        params.titleTracks.push_back(title);
    }

    if (result) {
        params.dvdFolder = nFilePath(host.GetItemDir()).Combine("/DVDVolume").GetPath();
        params.workFolder = temp;
        SetArchiveCallbacks(params);
        params.volumeLabel = static_cast<const char*>(host.GetDiskVolumeID());
        AddMenuButtons(&params.menuTracks[0].buttons, static_cast<int>(params.titleTracks.size()));

        if (progress)
            progress->SetStatusText("Multiplexing...");
        LogInfo("Creating VOBs");
        if (dvdcreate_multiplexFiles(&params, &vobs) != 0) {
            if (g_Logger)
                g_Logger->ErrorId(IDS_MULTIPLEX_ERROR, "");
            result = false;
        }
    }
    if (result) {
        if (progress)
            progress->SetStatusText("Authoring...");
        LogInfo("Authoring VIDEO_TS");
        if (dvdcreate(&params, &vobs) != 0) {
            if (g_Logger)
                g_Logger->ErrorId(IDS_DVD_CREATE_ERROR, "");
            result = false;
        } else if (!image.EnsureFolder()) {
            result = false;
        } else {
            params.imageFile = image.GetPath();
            if (progress)
                progress->SetStatusText("Mastering...");
            LogInfo("Creating DVD Image File");
            result = MasterArchiveImage(params);
        }
    }
    ClearArchiveCallbacks(params);
    return result;
}
