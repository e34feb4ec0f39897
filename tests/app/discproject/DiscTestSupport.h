// Helpers of the disc-project tests: a host whose folders lie in the test's
// own output folder, a track double with its files and kinds, and a whole
// project's request for the output writers.
#pragma once

#include <string>
#include <vector>

#include "DiscProjectHost.h"
#include "kstArchiveMenu.h"
#include "TrackEditOptions.h"
#include "iArchiveTrack.h"
#include "nArchiveTrackArray.h"

namespace disctest {

// The fixture folder of the disc-project tests (Windows path, with '\').
std::string In(const std::string& name);
std::string Out(const std::string& name);
// Removes a folder's whole tree (no error when it is not there).
void RemoveTree(const std::string& folder);
bool FileExists(const std::string& path);
// Entries matching a wildcard pattern ("folder\\*_demux*").
int CountFiles(const std::string& pattern);

class TestHost : public DiscProjectHost {
public:
    explicit TestHost(const std::string& folder);
    ~TestHost() override;
    CString GetItemDir() override { return m_Item.c_str(); }
    CString GetTempDir() override { return m_Temp.c_str(); }
    CString GetImageDir() override { return m_Image.c_str(); }
    CString GetDiskVolumeID() override { return m_Volume.c_str(); }
    int GetEnableVCDMenu() override { return m_EnableMenu; }
    bool EditTrack(TrackEditOptions& options) override;
    // A track's convert-list record is its DVD source itself here
    // (TestTrack::m_DvdSource).
    CDVDSource* GetConvertTrackDvdSource(void* convertTrack) override { return static_cast<CDVDSource*>(convertTrack); }
    // The stand-in menu editor: the menu it was given, and its answer.
    bool EditMenu(kstArchiveMenu& menu) override
    {
        m_EditedMenu = &menu;
        return m_MenuResult;
    }
    kstArchiveMenu* m_EditedMenu = nullptr;
    bool m_MenuResult = false;
    // The stand-in media chooser: the files it "chooses" (none: cancelled)
    // and the filter and folder key it was asked with.
    bool BrowseForMediaFiles(UINT filterId, nArray<CString, const CString&>& paths, const char* folderKey) override
    {
        m_ChooserFilter = filterId;
        m_ChooserKey = folderKey ? folderKey : "";
        for (const std::string& file : m_ChosenFiles)
            paths.Add(file.c_str());
        return !m_ChosenFiles.empty();
    }
    std::vector<std::string> m_ChosenFiles;
    UINT m_ChooserFilter = 0;
    std::string m_ChooserKey;
    // "DeleteTempFiles": off, so that the host checks can read the VIDEO_TS
    // folders the projects authored.
    bool GetDeleteTempFiles() override { return m_DeleteTempFiles; }
    bool m_DeleteTempFiles = false;
    // The stand-in overwrite question: the files asked about, and the answer.
    bool ConfirmOverwrite(const char* path) override
    {
        m_AskedOverwrite.push_back(path ? path : "");
        return m_Overwrite;
    }
    std::vector<std::string> m_AskedOverwrite;
    bool m_Overwrite = true;
    // The burn library by the name given (empty: the program's loader).
    HMODULE LoadBurnEngine() override;
    std::string m_BurnLibrary;

    std::string m_Item, m_Temp, m_Image, m_Volume = "VERIZADE";
    int m_EnableMenu = 1;
    // The stand-in track editor: what it saw, whether it confirms, and the
    // values it writes.
    TrackEditOptions m_Seen;
    int m_EditorCalls = 0;
    bool m_Confirm = false;
    long long m_NewThumbTime = 0;
    const char* m_NewTitle = nullptr;
};

class TestTrack : public iArchiveTrack {
public:
    TestTrack(const std::string& file, const std::string& audio = "", int videoKind = 1, int audioKind = 1)
        : m_File(file), m_Audio(audio), m_VideoKind(videoKind), m_AudioKind(audioKind) {}
    virtual ~TestTrack() = default;
    const char* GetTitle() override { return m_Title.c_str(); }
    iDib* GetThumbnail() override { return m_Thumbnail; }
    const char* GetInfoText(int stream) override
    {
        return stream == 0 ? m_File.c_str() : stream == 1 ? m_Audio.c_str() : "";
    }
    int GetInfo(int stream) override { return stream == 0 ? m_VideoKind : stream == 1 ? m_AudioKind : 0; }
    void* GetConvertTrack() override { return m_DvdSource; }

    std::string m_File, m_Audio, m_Title;
    int m_VideoKind, m_AudioKind;
    iDib* m_Thumbnail = nullptr;
    // The DVD source the track editor left the chapters in (none: the
    // track came from no convert list).
    CDVDSource* m_DvdSource = nullptr;
};

// A project's request as the convert list hands it over: the tracks under
// a start menu headed "Morvantix" (with the footer when given), PAL, the
// mode (1 image, 2 image and burn) and the image named in the host's image
// folder. The menu lives as long as the request.
class ProjectRequest {
public:
    ProjectRequest(const TestHost& host, const std::vector<TestTrack*>& tracks, int projectType, int mode,
                   const char* imageName, const char* footer = nullptr);
    ~ProjectRequest();
    ProjectRequest(const ProjectRequest&) = delete;
    ProjectRequest& operator=(const ProjectRequest&) = delete;

    nArchiveTrackArray request;

private:
    kstArchiveMenu* m_pMenu;
    std::string m_Image;
};

// The log's error texts on the standard error, for the output writers
// (which show no message boxes).
void PrintError(const char* text);

}  // namespace disctest
