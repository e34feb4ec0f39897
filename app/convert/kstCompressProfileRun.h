// The process-wide state of a conversion run and what the run needs of the
// program around it. One profile converts at a time: g_pConvertingProfile
// names it, and CancelEvent() (manual reset) asks its job to stop; Convert
// and Stop set it, each worker job resets it just before its worker starts.
//
// The host answers for the archive progress dialog (which lives above the
// engine), the main window's commands and the program's log folder; the
// shell installs its own, tests a recording one:
//
//   class ShellRunHost : public iConvertRunHost { ... };
//   SetConvertRunHost(&host);                    // null: the default
//
// Workers never call the Notify receiver themselves: they post to the
// profile's notify window, so progress, completion and whatever the
// receiver starts next run on the thread that called Convert.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "AfxString.h"
#include "nEvent.h"

class kstCompressProfile;

extern kstCompressProfile* g_pConvertingProfile;
// Cleared just before a graph runs, set when a graph job ends (the skinned
// windows read it while they paint).
extern std::atomic<unsigned char> g_bConversionDone;
// The multiplexing fraction GetProgress shows for DVD after the graph: 0
// when a job starts, never falling during it, 1 once the job ended well.
extern std::atomic<double> g_MuxProgress;
extern kstCompressProfile* g_pMuxingProfile;

nEvent& CancelEvent();

// The command the RealVideo job sends to the main window when it ends and
// nothing new was started ("Cancel Conversion").
const UINT kCancelConversionCommand = 2304;

class iConvertRunHost {
public:
    // The archive progress dialog, when one is open; the cancel flag is
    // read on worker threads.
    virtual bool ProgressDialogOpen();
    virtual bool ProgressDialogCancelled();
    virtual void ShowProgressDialog(int range, int position, const char* status);
    virtual void SetProgressDialogPos(int position);
    virtual void HideProgressDialog();
    // A command to the main window, sent synchronously (the default: to
    // AfxGetMainWnd(), when there is one).
    virtual void SendMainWindowCommand(UINT id);
    // The folder the RealVideo converter writes its logs into (the default:
    // the system's temporary folder), ending without a backslash.
    virtual CString GetLogFolder();

protected:
    ~iConvertRunHost() = default;
};

iConvertRunHost& GetConvertRunHost();
void SetConvertRunHost(iConvertRunHost* host);

// ---- the profile's run parts (for the run's own files) -----------------------

#include "kstCompressProfile.h"
#include "nFilterGraph.h"
#include "nSampleGrabber.h"

struct kstCompressProfile::RunParts {
    explicit RunParts(kstCompressProfile& owner) : grabber(owner), graphNotify(owner) {}
    ~RunParts();

    struct Grabber : DirectShow::iSampleGrabberCB {
        explicit Grabber(kstCompressProfile& owner) : owner(owner) {}
        void OnSample(double sampleTime, IMediaSample* sample) override { owner.SampleCB(sampleTime, sample); }
        kstCompressProfile& owner;
    } grabber;
    struct GraphNotify : DirectShow::iFilterGraphNotify {
        explicit GraphNotify(kstCompressProfile& owner) : owner(owner) {}
        void OnGraphEvent(DirectShow::nFilterGraph* graph, long code, LONGLONG p1, LONGLONG p2) override
        {
            owner.OnGraphEvent(graph, code, p1, p2);
        }
        kstCompressProfile& owner;
    } graphNotify;

    // The hidden window of the thread that called Convert; made there.
    HWND window = nullptr;
    bool EnsureWindow(kstCompressProfile& owner);
    // The job's worker, while one may still run: waited for before the
    // next starts and before the profile goes.
    HANDLE worker = nullptr;
    // outputFile: the one file the job writes (RealVideo, the raw copy),
    // removed when a stop comes too late for the worker to see.
    void AdoptWorker(HANDLE thread, const std::string& outputFile = std::string());
    void WaitForWorker(DWORD timeoutMs);
    std::string workerOutput;
    // On the notify window's thread, for a worker's end: a success (code 1
    // from a worker) becomes a cancelled job (code 2, its output file
    // deleted) when a stop was asked after the worker had decided, so a
    // stop is never answered with a result.
    void SettleWorkerEnd(long& code, int64_t& param1, int64_t param2);
    // A progress message is queued and not yet handled: workers post one
    // at a time, so a fast copy does not flood the queue.
    std::atomic<bool> progressQueued{false};
    std::atomic<int64_t> latestProgress{0};
    // The graph a completion handler was called from: deleted at the next
    // Convert, once its notify window is no longer on the stack.
    DirectShow::nFilterGraph* retiredGraph = nullptr;
    // What the running graph job writes: its output, or the elementary
    // streams it leaves for the multiplexing (or as its raw result). And
    // the streams a job without multiplexing (a first pass, a DVD title's
    // video alone) left for the job after it. A job that ends without a
    // result (stopped, failed, its multiplexing cancelled) takes both
    // along: cut short, or waiting for a job that will not finish, they
    // would only fill the disk.
    std::vector<std::string> jobFiles;
    std::vector<std::string> handedOn;
    // The volume folder a DVD shrink or split job made: a job without a
    // result takes it along, half a DVD folder being no DVD.
    std::string jobVolume;
    // Removes and forgets both lists; true when a file went.
    bool RemoveUnfinishedFiles();
    // The files of both lists stand in the journal of unfinished outputs
    // while they are listed: a run killed meanwhile leaves them to be
    // removed at the next start. Called after every change of the lists.
    void Journal();
    std::vector<std::string> journaled;
};
