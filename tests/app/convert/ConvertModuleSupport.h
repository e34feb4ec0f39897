// Doubles of the convert module's tests: a host that records what the
// module asks of the program and answers from a script, a module whose
// profile jobs are recorded instead of run, and an update request that
// records its answers.
#pragma once

#include <windows.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "AfxCmdTarget.h"
#include "kstConvertHost.h"
#include "kstConvertModule.h"
#include "nArchiveTrackArray.h"
#include "nLogger.h"

namespace convertmodule {

// The log's entries; its errors show no box.
struct LogLines {
    // The presenter is set by a static call, not on this log alone, so errors stay without a box
    // for as long as this object lives.
    LogLines() { nLogger::SetErrorPresenter([](const char*) {}); }
    ~LogLines() { nLogger::SetErrorPresenter(nullptr); }
    nLogger log;
    // Counts the entries that begin with the text, so a message can be given by its first words:
    // "No preview" matches "No preview while the list", but "while the list" does not. An empty
    // text matches each entry that is not null.
    int Count(const std::string& text)
    {
        int count = 0;
        for (int i = 0; i < log.GetCount(); ++i) {
            kstLogEntry* entry = static_cast<kstLogEntry*>(log.GetItem(i));
            if (entry && std::string(static_cast<const char*>(entry->m_strText)).find(text) == 0)
                ++count;
        }
        return count;
    }
    bool Has(const std::string& text) { return Count(text) > 0; }
};

// A folder of the test's own under the temporary folder.
inline std::string ScratchFolder(const char* name)
{
    // GetTempPathA ends its path with a backslash, so the name follows directly. A folder that is
    // already there is used as it is, with whatever files an earlier run left in it.
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof(temp), temp);
    std::string folder = std::string(temp) + "mvx_module_" + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

inline void WriteBytes(const std::string& path, size_t size)
{
    // CREATE_ALWAYS empties an existing file first, so a longer one from an earlier run cannot
    // leave its tail behind and change the size.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    std::string bytes(size, 'x');
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

class RecordingHost : public kstConvertHost {
public:
    // The host is registered for as long as it lives. Keep one at a time: the destructor registers
    // null, not the host that was there before.
    RecordingHost() { SetConvertHost(this); }
    ~RecordingHost() override { SetConvertHost(nullptr); }

    CString GetMovieDir() override { return movieDir.c_str(); }
    CString GetImageDir() override { return imageDir.c_str(); }
    CString GetTempDir() override { return tempDir.c_str(); }
    bool GetDeleteTempFiles() override { return deleteTempFiles; }
    bool GetShutDown() override { return shutDown; }

    int MessageBox(const char* text, UINT type) override
    {
        boxes.push_back(text);
        boxTypes.push_back(type);
        // Without a scripted answer the box is refused where it can be. The low four bits of the
        // type hold the button set: MB_YESNO with MB_ICONQUESTION is 0x24, which leaves 4,
        // MB_YESNO, and gives IDNO. Sets other than the two named here give IDOK, OK/Cancel
        // included.
        if (answers.empty())
            return (type & 0xF) == MB_YESNO ? IDNO : (type & 0xF) == MB_ABORTRETRYIGNORE ? IDABORT : IDOK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowTip(UINT id, const char*) override { tips.push_back(id); }
    // A null text gets a mark of its own, so that a test can tell it from an empty one.
    void SetTrayTooltip(const char* text) override { tooltips.push_back(text ? text : "(title)"); }
    void ExploreFolder(const char* folder) override { explored.push_back(folder); }
    // The project dialogs: the path chosen, or cancelled when it is empty.
    bool BrowseProjectFile(bool load, CString& path) override
    {
        // Recorded before the outcome is known, so a cancelled dialog counts too.
        projectDialogs.push_back(load);
        path = projectPath.c_str();
        return !projectPath.empty();
    }

    struct Request {
        std::vector<std::string> files;
        std::string image;
        int mode, type, tv;
        long long mediumSize;
        bool dvdFolder;
    };
    bool DoArchive(nArchiveTrackArray* request) override
    {
        // The request is taken down as strings and numbers, so a test can read it after the call
        // without relying on the request's lifetime.
        Request r{{}, request->m_ImageFile ? request->m_ImageFile : "", request->m_Mode, request->m_ProjectType,
                  request->m_TVStandard, request->m_MediumSize, request->m_bDvdFolder};
        for (int i = 0; i < request->m_Tracks.GetSize(); ++i)
            r.files.push_back(request->m_Tracks[i]->GetInfoText(0));
        requests.push_back(r);
        // The request is already recorded here, so one that is answered with false is still in the
        // list. An empty script means success.
        if (archiveResults.empty())
            return true;
        const bool result = archiveResults.front();
        archiveResults.pop_front();
        return result;
    }

    UINT GetDriveType(const char* root) override
    {
        // The root must match the key exactly, letter case and backslash included; a root that is
        // not in the map is asked of the real system.
        auto found = driveTypes.find(root);
        return found == driveTypes.end() ? kstConvertHost::GetDriveType(root) : found->second;
    }
    bool GetVolume(const char* root, CString& label, DWORD& serial, CString& system) override
    {
        if (volumeSerial < 0)
            return kstConvertHost::GetVolume(root, label, serial, system);
        label = "TESTVOL";
        system = "NTFS";
        serial = static_cast<DWORD>(volumeSerial);
        return true;
    }
    int64_t GetFreeDiskSpace(const char* root) override
    {
        spaceAsked.push_back(root);
        auto found = freeSpace.find(root);
        // A root without an entry has 2^40 bytes free, so space runs short only where a test says
        // so.
        return found == freeSpace.end() ? (1LL << 40) : found->second;
    }
    int CheckDvdFile(const char* path, int mode) override
    {
        // The verdict is -1 unless a test sets the function; the path goes to that function but is
        // not recorded.
        const int verdict = dvdCheck ? dvdCheck(path, mode) : -1;
        dvdChecks.push_back({mode, verdict});
        return verdict;
    }
    void ShutdownSystem(int seconds) override { shutdowns.push_back(seconds); }
    // A fixed time keeps the expected file names constant, such as dv_20240102_030405.avi.
    CString GetTimestampSuffix() override { return "_20240102_030405"; }

    std::string movieDir = "C:\\movies", imageDir = "C:\\images", tempDir = "C:\\temp";
    bool deleteTempFiles = true;
    bool shutDown = false;
    std::deque<int> answers;
    std::vector<std::string> boxes;
    std::vector<UINT> boxTypes;
    std::vector<UINT> tips;
    std::vector<std::string> tooltips, explored, spaceAsked;
    std::string projectPath;
    std::vector<bool> projectDialogs;  // true: the open dialog
    std::vector<Request> requests;
    std::deque<bool> archiveResults;
    std::map<std::string, UINT> driveTypes;
    std::map<std::string, int64_t> freeSpace;
    // Wider than a DWORD, so that each possible serial, 0 included, can be set beside the negative
    // mark.
    long long volumeSerial = -1;  // below 0: the real volume
    int (*dvdCheck)(const char*, int) = nullptr;
    std::vector<std::pair<int, int>> dvdChecks;
    std::vector<int> shutdowns;
};

// One job as the profile received it.
struct Job {
    std::string source, second, output;
    // The pass here comes from the request, while profileFirstPass below is read from the profile
    // as the job starts, so a test can check that the two agree.
    int pass, mode;
    bool firstTrack, deleteTemp, profileFirstPass, dvdSource;
    int secondPassBitrate;
};

// Nothing is converted here: RunJob takes down the request and returns at once. The test then
// plays the profile's part by setting the numbers below and calling Finish.
class RecordingModule : public kstConvertModule {
public:
    bool RunJob(PreviewSource* r) override
    {
        MPEGProfile* mpeg = m_Profile.GetCurrentMPEGProfile();
        jobs.push_back(Job{r->m_SourcePath.GetPath(), r->m_SecondPath.GetPath(), r->m_OutputPath.GetPath(), r->m_nPass,
                           r->m_nRequestMode, r->m_bFirstTrack, r->m_bDeleteTempFiles, m_Profile.m_bFirstPass,
                           r->m_DvdSource.isDVDSource, mpeg ? mpeg->m_SecondPassBitrate : 0});
        // A job that is refused by the script has been recorded all the same, so jobs counts
        // attempts and not successful starts.
        if (!startResults.empty()) {
            const bool result = startResults.front();
            startResults.pop_front();
            return result;
        }
        return true;
    }
    void StopJob() override
    {
        // Counted in both modes; the real stop follows only when the test has set up the profile's
        // state.
        ++stops;
        if (profileState)
            kstConvertModule::StopJob();
    }
    double JobFraction() override { return profileState ? kstConvertModule::JobFraction() : fraction; }
    int64_t JobPosition() override { return profileState ? kstConvertModule::JobPosition() : position; }
    int64_t JobDuration() override { return profileState ? kstConvertModule::JobDuration() : duration; }
    CString JobStateName() override { return profileState ? kstConvertModule::JobStateName() : CString(state.c_str()); }

    // The profile's report of the running job: its output (a first pass
    // writes its file first, so that the second pass can be scaled by it).
    void Finish(bool failed = false, int medium = 0, const char* extra = nullptr)
    {
        // Needs at least one recorded job, since the result takes the output path of the last one.
        ConvertResultArray results;
        results.m_bFailed = failed;
        ConvertResult result;
        result.m_Path = jobs.back().output.c_str();
        result.m_nMedium = medium;
        results.Add(result);
        // The extra result differs only in its path and so lies on the same medium as the first.
        if (extra) {
            result.m_Path = extra;
            results.Add(result);
        }
        OnConvertComplete(results);
    }

    std::vector<Job> jobs;
    std::deque<bool> startResults;
    // The job's state and its stop are the real profile's (which a test
    // sets as a running job would leave it), not the numbers below.
    bool profileState = false;
    int stops = 0;
    double fraction = 0.0;
    int64_t position = 0, duration = 0;
    std::string state;
};

class RecordingCmdUI : public CCmdUI {
public:
    explicit RecordingCmdUI(UINT id) { m_nID = id; }
    void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    void SetCheck(int check) override { checked = check; }
    void SetText(LPCSTR text) override { this->text = text ? text : ""; }
    // -1 means that the module never made the call, which differs from 0, disabled or unchecked.
    int enabled = -1, checked = -1;
    // Stays when no text was set; a text that was set empty or null reads "".
    std::string text = "(none)";
};

// The update request of id on the module: what it answered.
inline RecordingCmdUI Update(kstConvertModule& module, UINT id, BOOL* handled = nullptr)
{
    RecordingCmdUI ui(id);
    // The code -1 is MFC's CN_UPDATE_COMMAND_UI, with the request passed as the extra pointer;
    // Command below sends code 0, CN_COMMAND, and so runs the command.
    const BOOL result = module.OnCmdMsg(id, -1, &ui, nullptr);
    if (handled)
        *handled = result;
    return ui;
}

inline BOOL Command(kstConvertModule& module, UINT id)
{
    return module.OnCmdMsg(id, 0, nullptr, nullptr);
}

// A track of a file that needs no reading: name, length in seconds.
inline kstConvertTrack MadeTrack(const char* path, double seconds)
{
    kstConvertTrack track;
    track.video.file = path;
    char name[MAX_PATH] = {};
    // The name is copied out while the temporary nFilePath still exists; lstrcpynA cuts a long one
    // to fit and always ends it with a zero.
    lstrcpynA(name, nFilePath(path).Name, sizeof(name));
    // Only the last extension goes: "a.b.avi" becomes "a.b".
    if (char* dot = strrchr(name, '.'))
        *dot = 0;
    track.destName = name;
    // The length counts ten million units to the second, so 3.0 gives 30000000.
    track.length = static_cast<int64_t>(seconds * 10000000.0);
    return track;
}

}  // namespace convertmodule
