// kstConvertModule: the convert list of the program and the owner of the
// output profile. It keeps the tracks the user added, the output format
// and the post action, answers the convert panel's commands (OnCmdMsg),
// converts the list track by track through the profile (the track loop:
// StartConversion, NextTrack, then the profile's Notify calls) and hands
// the results to the disc projects (Complete).
//
//   iConvertModule* module = CreateConvertModule();
//   module->AddFile("C:\\clip.avi");
//   module->GetCmdTarget()->OnCmdMsg(1902, 0, nullptr, nullptr);   // DVD
//   module->GetCmdTarget()->OnCmdMsg(2258, 0, nullptr, nullptr);   // start
//
// The jobs reach the profile only through RunJob and StopJob (its Convert
// and Stop), and its state through the Job* readers (its GetProgress, the
// position as the fraction of the track's time), so that a test can put a
// recording profile in their place.
#pragma once

#include <cstdint>
#include <ctime>

#include "AfxCmdTarget.h"
#include "CRequantDVD.h"
#include "PreviewSource.h"
#include "iArchiveTrack.h"
#include "iConvertModule.h"
#include "iMapServer.h"
#include "kstCompressProfile.h"
#include "kstConvertTrack.h"
#include "kstListEntry.h"
#include "nConvertFormatProfile.h"
#include "nNotifyMap.h"

class CTXConvertProfileList;
class iArchiveMenu;

// A window of conversion positions, newest first, one only after more than
// interval seconds, for the remaining-time estimate: the rate is the
// window's progress over the time it really spans.
class RateMeter {
public:
    typedef time_t (*Clock)();
    RateMeter(int interval, int capacity);
    RateMeter(const RateMeter&) = delete;
    RateMeter& operator=(const RateMeter&) = delete;
    ~RateMeter();

    void Reset();
    void Add(int64_t value);
    // Seconds for rest at the rate of the window; 0 with fewer than two
    // samples or no progress.
    int64_t Remaining(int64_t rest) const;
    int GetCount() const { return m_nCount; }
    // The clock of every meter (seconds); null: the C clock.
    static void SetClock(Clock clock);

private:
    static time_t Now();
    int64_t* m_pSamples;
    time_t* m_pTimes;  // when each sample was taken
    int m_nInterval;
    int m_nCapacity;
    time_t m_LastTime = 0;
    int m_nCount = 0;
};

typedef nNotifyMap<kstListEntry, kstListEntryKey*, kstConvertTrack, kstConvertTrack&> ConvertTrackList;

class kstConvertModule : public CCmdTarget, public kstCompressProfile::Notify, public iConvertModule {
public:
    enum { PostMovie = 0, PostImage = 1, PostBurn = 2, PostRaw = 3 };

    // A finished output file as the disc projects read it: title and
    // picture come from the track that made it.
    class Result : public iArchiveTrack {
    public:
        Result(kstConvertTrack* track, const char* file, const char* secondFile)
            : m_File(file), m_SecondFile(secondFile), m_pTrack(track)
        {
        }
        Result(const Result& other) = default;
        virtual ~Result() = default;
        const char* GetTitle() override { return m_pTrack ? m_pTrack->GetTitle() : ""; }
        iDib* GetThumbnail() override { return m_pTrack ? m_pTrack->GetThumbnail() : nullptr; }
        const char* GetInfoText(int which) override
        {
            return which == 0 ? m_File.GetPath() : which == 1 ? m_SecondFile.GetPath() : "";
        }
        int GetInfo(int which) override { return m_pTrack ? m_pTrack->GetInfo(which) : 0; }
        void* GetConvertTrack() override { return m_pTrack; }
        kstConvertTrack* GetSourceTrack() const { return m_pTrack; }

        nFilePath m_File;
        nFilePath m_SecondFile;
        kstConvertTrack* m_pTrack;  // not owned
    };
    struct ResultEntry {
        Result result;
        int medium;
        // A DVD folder of a DVD copy, shrink or split: a medium of its own.
        bool dvdFolder = false;
    };

    // The list's observer: totals and start times.
    class TracksNotify : public iMapClient {
    public:
        explicit TracksNotify(kstConvertModule* owner) : m_pOwner(owner) {}
        void SetItemCount(int count) override { OnCount(count); }
        void OnCount(int count);
        void OnLength();

    private:
        kstConvertModule* m_pOwner;
    };

    kstConvertModule();
    kstConvertModule(const kstConvertModule&) = delete;
    kstConvertModule& operator=(const kstConvertModule&) = delete;
    ~kstConvertModule() override;

    // ---- iConvertModule ----------------------------------------------------------------
    void Serialize(iArchive* archive) override;
    void AddFilesFromDialog(const nArray<CString, const CString&>* paths, bool replace) override;
    void AddFile(const char* path) override;
    CCmdTarget* GetCmdTarget() override { return this; }
    iMapServer* GetTracks() override { return &m_Tracks; }
    void SetParentWindow(CWnd* window) override;
    void Refresh() override;
    void Release() override;
    bool Cancel() override;
    void FillProfileList() override;
    void UpdateOutputFormat() override;

    // ---- commands -------------------------------------------------------------------------
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void UpdateProgressGroup();
    // Every track's data again, then the views.
    void UpdateTracks();
    bool AddDvdSource();
    // The track under (path, lowest free copy number); the copy's key.
    kstListEntry StoreTrack(kstConvertTrack& track, const char* path);
    // A track of path joins the list (emptied first when asked, once the
    // track stands); false, reported, when the file cannot be added.
    bool AddTrack(const char* path, bool emptyFirst);
    // Loads (true) or saves a convert project on a path: 1 done, -1 failed
    // (message 106 shown), 0 a load refused while a run goes on.
    int LoadSaveProjectPath(bool load, const char* path);

    // One line of the profile drop-down.
    struct ProfileRow {
        CString text;
        DWORD itemData;  // 4248 a format's header, 1 a profile
        int format;
        int index;  // -1 for the header
    };
    nArray<ProfileRow> BuildProfileRows();

    // ---- the track loop ---------------------------------------------------------------------
    bool StartConversion();
    // 0 the list is done, 1 a job started (or the loop goes on after a
    // reported error), -1 aborted.
    int NextTrack(bool first);
    void OnConvertProgress() override;
    void OnConvertComplete(ConvertResultArray& results) override;
    bool IsRunning() const { return m_bRunning; }
    // A run or a multiplexing goes on: the list, the output format and the
    // post action stay as the run found them (their commands are refused).
    bool RunLocked() const;
    // Overall percent of the list, 0..100.
    int OverallPercent();

    // ---- results --------------------------------------------------------------------------------
    bool Complete();
    void MakeImageFileName(CString& name, const int* medium);

    // ---- the profile's job (replaceable) ----------------------------------------------------------
    virtual bool RunJob(PreviewSource* request);
    virtual void StopJob();
    virtual double JobFraction();    // 0..1 of the running job
    virtual int64_t JobPosition();   // 100 ns within the track
    virtual int64_t JobDuration();   // 100 ns of the track
    virtual CString JobStateName();  // the profile's state text; "" when the job has none
    virtual bool IsDvdJob();         // the job is a DVD copy, shrink or split

    // ---- state --------------------------------------------------------------------------------------
    ConvertTrackList m_Tracks;
    kstConvertTrack* m_pCurrentTrack = nullptr;
    TracksNotify m_TracksNotify;
    nArray<ResultEntry*> m_Results;
    kstCompressProfile m_Profile;
    CRequantDVD m_RequantDvd;
    int m_nPass = 0;
    CString m_FirstPassFile;
    iArchiveMenu* m_pMenu = nullptr;
    bool m_bRunning = false;
    HWND m_hParentWnd = nullptr;
    CWnd* m_pParentWnd = nullptr;
    int m_nPostAction = PostMovie;
    double m_TotalLength = 0.0;
    FILETIME m_StartTime = {};
    RateMeter m_Rate;
    int64_t m_TotalSize = 0;  // bytes, the tracks' estimated outputs
    kstConvertTrack* m_pClickedTrack = nullptr;

private:
    // True (with a warning naming what) while RunLocked.
    bool RefuseWhileRunning(const char* what);
    void ClearResults();
    void ClearProfileEntries(CTXConvertProfileList* list);
    bool OnCommand(UINT id);
    bool OnUpdate(UINT id, CCmdUI* ui);
    void SelectFormatCommand(UINT id);
    void OpenTargetFolder();
    bool AddFromCamcorder();
    void EditTitleMenu();
    void CropClickedTrack();
    void PreviewClickedTrack();
    bool CheckDiskSpace();
    // 0 go on (the source may still be missing), -1 abort.
    int WaitForSource(const nFilePath& source);
    CString ProgressText(UINT id, CCmdUI* ui);

    // Where the loop stands with the current track.
    bool m_bLastJobFirstPass = false;  // the job that just ended was a first pass
    bool m_bExtraAudioJob = false;     // the job that runs is a DVD title's extracted audio
    // The job that runs is a DVD title's video alone, whose audio job
    // follows: the title's one result is that job's.
    bool m_bVideoAloneJob = false;
    bool m_bSkipTrack = false;         // the current track failed before its job: go to the next
    int m_nShownPercent = 0;
    int64_t m_CdSizeWarnedFor = -1;
    nArray<nConvertFormatProfile*> m_ProfileEntries;  // what the drop-down points at  // the medium size the "CD Size = 0" box was shown for
};

// The one module of the process (null while there is none).
extern kstConvertModule* g_pConvertModule;
