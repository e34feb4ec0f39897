// kstTimeline: the cutter. The user marks a start and a stop in the player
// and adds the range as a clip (or takes whole files from the playlist);
// the ordered clip list is played or rendered into one file, re-encoded
// through an editing timeline and the output profile or, when every clip
// is an MPEG program stream and lossless mode is on, cut without
// re-encoding by Snipwise. The application knows it only as iEditModule;
// the cutter page and the render dialog drive it with command ids.
//
//   iEditModule* edit = CreateTimelineModule();   // the program's factory
//   edit->GetCmdTarget()->OnCmdMsg(ID_TIMELINE_ADD, 0, nullptr, nullptr);
#pragma once

#include <windows.h>

#include "AfxWin.h"
#include "ShellNeighbours.h"
#include "kstClip.h"
#include "kstCompressProfile.h"
#include "nAMTimeline.h"
#include "nFilterGraph.h"
#include "nMediaPlayer.h"
#include "PreviewSource.h"
#include "nNotifyMap.h"
#include "snipwise/Progress.h"

class dlgTimelineRender;

typedef nNotifyMap<int, int, kstClip, kstClip&> kstClipList;

// The Snipwise calls of the lossless export, in one table so that a test
// can watch them; by default the library's imports.
struct SnipwiseCalls {
    const char* (*version)();
    void* (*create)();
    void (*destroy)(void*);
    int (*addDestination)(void*, const char*);
    int (*addSource)(void*, const char*);
    int (*analyseSource)(void*, int);
    int (*addInterval)(void*, int, int, int, int);
    int (*generateDestination)(void*, qorv::ProgressCallback, int);
    void (*deleteCutList)(void*);
    void (*deleteSources)(void*);
    void (*deleteDestinations)(void*);
};
const SnipwiseCalls& DefaultSnipwiseCalls();
// Null restores the library's own calls.
void SetSnipwiseCalls(const SnipwiseCalls* calls);

// The re-encoding render hands the output profile a conversion request
// with the engine's two group pins in the engine's graph; the profile builds
// the compression section behind them and runs it, and reports back through
// kstCompressProfile::Notify.
class kstTimeline : public kstCompressProfile::Notify,
                    public CCmdTarget,
                    public iEditModule,
                    public iMediaPlayer::Notify {
public:
    kstTimeline();
    ~kstTimeline() override;

    // iEditModule
    void Serialize(iArchive* archive) override;
    CCmdTarget* GetCmdTarget() override { return this; }
    iMapServer* GetClipList() override { return &m_Clips; }
    void Destroy() override;

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    // iMediaPlayer::Notify: event 4 (a file was opened) makes the current
    // clip the whole file.
    void OnPlayerEvent(int event) override;

    // kstCompressProfile::Notify: the output profile's reports of a render.
    void OnConvertProgress() override;
    void OnConvertComplete(ConvertResultArray& results) override;
    // The end of a render without results (the lossless export's).
    void EndRender();

    // 1 + the clips of exactly this path.
    int CountClipsOfFile(const char* path);
    // True when every clip is an MPEG program stream (so for none).
    bool UpdateAllowLossless();
    bool IsRendering() const { return m_bRendering; }

    // The editing timeline from the clip list (rendering).
    bool CreateTimeline();
    bool BuildGroups();
    bool PopulateTracks();
    bool PlayTimeline();
    // Starts (true) or ends a render: lossless or re-encoded.
    bool Render(bool start);
    void ExportLossless();

    // The process-wide lossless state.
    static int s_nLosslessMode;
    static int s_nLosslessProgress;
    static HWND s_hRenderDialog;
    // The Snipwise progress callback: the percentage, clamped to 0..100.
    static int WINAPI LosslessProgressProc(int phase, int a, int b, int percent);
    // Refreshes a registered render dialog's controls.
    static void RefreshRenderDialog();

    kstClipList m_Clips;
    kstCompressProfile m_Profile;
    CString m_strName;
    nFilePath m_Target;
    SIZE m_Size;
    bool m_bAutoSize;
    double m_dFramesPerSecond;
    bool m_bMaxFps;
    bool m_bSmartCompress;
    bool m_bAllowLossless;
    kstClip m_Current;
    bool m_bRendering;
    HWND m_hRenderDialog;
    iMediaPlayer* m_pPlayerRef;
    DES::nAMTimeline m_Timeline;
    DES::nAMTimelineGroup m_VideoGroup;
    DES::nAMTimelineTrack m_VideoTrack;
    DES::nAMTimelineTrack m_AudioTrack;
    DirectShow::nFilterGraph m_Graph;
    dlgTimelineRender* m_pRenderDialog;

protected:
    // Outside effects, replaceable by tests.
    // The file dialog: the chosen path, or empty when cancelled.
    virtual CString ChooseFile(UINT filterId, bool open);
    virtual void ShowMessage(UINT stringId, UINT type);
    // Hands the render to the output profile; true when it took it.
    virtual bool Convert(PreviewSource& request);
    virtual void StopConversion();
    virtual double GetProgressFraction();
    // Runs the render dialog modally.
    virtual void RunRenderDialog();
    // Loads or saves the project file through its dialog; throws
    // CArchiveException* for a file of another version.
    virtual bool ArchiveProject(bool load);

private:
    bool IsCommand(int code) const { return code >= 0 && code <= 0x8000; }
    bool OnCommand(UINT id, int code, void* extra);
    bool OnUpdate(UINT id, CCmdUI* ui);
    void SetTargetExtension();
    void AppendClip(kstClip& clip);
    int MediaState() const;
};

// The render engines of timeline renders and of playing the timeline.
DES::nRenderEngine& TimelineRenderEngine();
DES::nRenderEngine& TimelinePlayEngine();
// 1 while the timeline hands a render to the output profile.
extern int g_nTimelineRequest;

// The program's edit-module factory (SetEditModuleFactory takes it).
iEditModule* CreateTimelineModule();
