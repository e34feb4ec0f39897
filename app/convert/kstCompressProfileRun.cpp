// The run of one track: Convert chooses a DVD copy job, a RealVideo job or
// a conversion graph and starts it; graph events, the progress tick and
// the workers' posted events end in OnGraphEvent, which tears the graph
// down, multiplexes MPEG outputs, records the results and tells the
// receiver.
#include "kstCompressProfileRun.h"

#include <algorithm>
#include <cstdio>

#include <DebugTrace.h>

#include "CRequantDVD.h"
#include "ConvertMessages.h"
#include "ConvertOptions.h"
#include "DefaultHost.h"
#include "GrabbedSampleProgress.h"
#include "MuxStreams.h"
#include "OverwriteQuestion.h"
#include "PreviewSource.h"
#include "SkinColors.h"
#include "kstCompressProfile.h"
#include "nDXError.h"
#include "nUnfinishedOutputs.h"

kstCompressProfile* g_pConvertingProfile = nullptr;
std::atomic<unsigned char> g_bConversionDone{0};
std::atomic<double> g_MuxProgress{0.0};
kstCompressProfile* g_pMuxingProfile = nullptr;

const char* const kstCompressProfile::m_StateTexts[3] = {"IDLE", "ENCODING", "MUXING"};
const char* const kstCompressProfile::m_StepTexts[4] = {"DEMUX", "REQUANT", "SCAN", "MUX"};

nEvent& CancelEvent()
{
    static nEvent event(true);
    return event;
}

// ---- host -------------------------------------------------------------------------

bool iConvertRunHost::ProgressDialogOpen()
{
    LogDefaultHost("iConvertRunHost::ProgressDialogOpen");
    return false;
}

bool iConvertRunHost::ProgressDialogCancelled()
{
    LogDefaultHost("iConvertRunHost::ProgressDialogCancelled");
    return false;
}

void iConvertRunHost::ShowProgressDialog(int, int, const char*)
{
    LogDefaultHost("iConvertRunHost::ShowProgressDialog");
}

void iConvertRunHost::SetProgressDialogPos(int)
{
    LogDefaultHost("iConvertRunHost::SetProgressDialogPos");
}

void iConvertRunHost::HideProgressDialog()
{
    LogDefaultHost("iConvertRunHost::HideProgressDialog");
}

void iConvertRunHost::SendMainWindowCommand(UINT id)
{
    LogDefaultHost("iConvertRunHost::SendMainWindowCommand");
    if (CWnd* main = AfxGetMainWnd())
        if (main->GetSafeHwnd())
            ::SendMessageA(main->GetSafeHwnd(), WM_COMMAND, id, 0);
}

CString iConvertRunHost::GetLogFolder()
{
    LogDefaultHost("iConvertRunHost::GetLogFolder");
    char folder[MAX_PATH] = {};
    DWORD n = GetTempPathA(MAX_PATH, folder);
    while (n > 0 && (folder[n - 1] == '\\' || folder[n - 1] == '/'))
        folder[--n] = 0;
    return folder;
}

namespace {

class DefaultRunHost : public iConvertRunHost {};
DefaultRunHost g_defaultRunHost;
iConvertRunHost* g_runHost = nullptr;

const UINT WM_PROFILE_WORKER_EVENT = WM_APP + 0x245;
const char kNotifyWindowClass[] = "MvxProfileNotifyWnd";

struct PostedEvent {
    int kind;
    long code;
    int64_t param1, param2;
};

LRESULT CALLBACK NotifyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PROFILE_WORKER_EVENT) {
        PostedEvent* event = reinterpret_cast<PostedEvent*>(lParam);
        auto* profile = reinterpret_cast<kstCompressProfile*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (event && profile)
            profile->PostWorkerEvent(-1 - event->kind, event->code, event->param1, event->param2);
        delete event;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The multiplexer's messages, progress and cancel state for the profile.
class ProfileMuxSink : public iMuxStreamsSink {
public:
    ProfileMuxSink(kstCompressProfile& profile, const bool& stopped) : m_profile(profile), m_stopped(stopped) {}
    void Error(int id, const char* text) override
    {
        if (id == kMsgVideoConversion)
            ConvertErrorId(id, "Video file conversion error");
        else if (id == kMsgAudioConversion)
            ConvertErrorId(id, "Audio file conversion error");
        else
            ConvertErrorId(id, "Multiplex: %s:", text ? text : "");
    }
    void Warning(int id, const char* text) override { ConvertWarningId(id, "Multiplex: %s:", text ? text : ""); }
    void Progress(double fraction) override
    {
        // The multiplexer's count is an estimate of the sectors to come: it
        // may overshoot, and the shown fraction must not fall back.
        if (fraction > 1.0)
            fraction = 1.0;
        if (fraction > g_MuxProgress)
            g_MuxProgress = fraction;
        if (GetConvertRunHost().ProgressDialogOpen())
            GetConvertRunHost().SetProgressDialogPos(static_cast<int>(g_MuxProgress * 100));
        if (m_profile.GetNotify())
            m_profile.GetNotify()->OnConvertProgress();
    }
    bool Cancelled() override { return m_stopped || GetConvertRunHost().ProgressDialogCancelled(); }

private:
    kstCompressProfile& m_profile;
    const bool& m_stopped;
};

// Stop asks a multiplexing in progress to end at its next sector.
bool g_bStopRequested = false;

// The files a graph job writes: the elementary streams when the format is
// multiplexed after the graph (or the raw streams are the result), else
// the output itself; never one of the job's own sources.
std::vector<std::string> GraphJobFiles(const kstCompressProfile& profile, const PreviewSource& request)
{
    std::vector<std::string> files;
    if (kstCompressProfile::IsMpegFormat(profile.JobFormat()) && (g_DshowMux == 0 || profile.m_bKeepElementaryStreams))
        files = {profile.m_CompressInfo.m_VideoFile.GetPath(), profile.m_CompressInfo.m_AudioFile.GetPath()};
    else
        files = {profile.m_OutputPath.GetPath()};
    std::vector<std::string> written;
    for (const std::string& file : files)
        if (!file.empty() && _stricmp(file.c_str(), request.m_SourcePath.GetPath()) != 0 &&
            _stricmp(file.c_str(), request.m_SecondPath.GetPath()) != 0)
            written.push_back(file);
    return written;
}

// MPEG, 3GP and MP4 ask in their compress sections before they replace an
// output; the other formats' writers and the raw DVD copy do not, so the
// question comes before their job starts. A first pass writes only its
// own working file.
bool MayReplaceOutput(const kstCompressProfile& profile, const PreviewSource& request)
{
    if (profile.m_bOverwriteFiles || request.m_bBuildOnly || profile.m_bFirstPass || profile.m_nRequestMode != 0)
        return true;
    const CDVDSource& dvd = profile.m_DvdSource;
    const int format = profile.VideoFormat;
    const bool rawCopy = dvd.isDVDSource && format == kstCompressProfile::FormatDVD && dvd.useQuickCopy &&
                         !dvd.useRequantDVD && !dvd.useCopyPgc;
    if (!rawCopy && format != kstCompressProfile::FormatAVI && format != kstCompressProfile::FormatWMV &&
        format != kstCompressProfile::FormatREAL)
        return true;
    const char* paths[] = {request.m_OutputPath.GetPath()};
    return ConfirmOverwrite(paths, 1);
}

}  // namespace

iConvertRunHost& GetConvertRunHost()
{
    return g_runHost ? *g_runHost : g_defaultRunHost;
}

void SetConvertRunHost(iConvertRunHost* host)
{
    g_runHost = host;
}

// ---- run parts ----------------------------------------------------------------------

kstCompressProfile::RunParts::~RunParts()
{
    WaitForWorker(30000);
    if (g_pConvertingProfile == &grabber.owner)
        g_pConvertingProfile = nullptr;
    if (window) {
        // Events the worker posted that nobody will handle now.
        MSG pending;
        while (PeekMessageA(&pending, window, WM_PROFILE_WORKER_EVENT, WM_PROFILE_WORKER_EVENT, PM_REMOVE))
            delete reinterpret_cast<PostedEvent*>(pending.lParam);
        DestroyWindow(window);
    }
    delete retiredGraph;
}

void kstCompressProfile::RunPartsDeleter::operator()(RunParts* parts) const
{
    if (parts && parts->worker) {
        // A job still running is asked to stop before the profile goes.
        CancelEvent().Set();
        RequantStopRequest().Set();
    }
    delete parts;
}

bool kstCompressProfile::RunParts::EnsureWindow(kstCompressProfile& owner)
{
    if (window && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
        return true;
    if (window)
        DestroyWindow(window);  // made by another thread, whose loop would get the events
    WNDCLASSA wc = {};
    wc.lpfnWndProc = NotifyWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kNotifyWindowClass;
    RegisterClassA(&wc);  // fails harmlessly once registered
    window = CreateWindowExA(0, kNotifyWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (window)
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&owner));
    return window != nullptr;
}

void kstCompressProfile::RunParts::AdoptWorker(HANDLE thread, const std::string& outputFile)
{
    WaitForWorker(30000);
    worker = thread;
    workerOutput = outputFile;
}

void kstCompressProfile::RunParts::SettleWorkerEnd(long& code, int64_t& param1, int64_t param2)
{
    // The worker may finish before a Stop made right after Convert is seen
    // (Convert still logs its modules while the worker runs); the cancel
    // event stays set from that Stop until the next job starts.
    if (code != 1 || param2 != kWorkerEventTag || !CancelEvent().Wait(0))
        return;
    if (!workerOutput.empty())
        DeleteFileA(workerOutput.c_str());
    ConvertLog("Conversion job stopped after its end, output removed");
    code = 2;
    param1 = 0;
}

bool kstCompressProfile::RunParts::RemoveUnfinishedFiles()
{
    bool removed = false;
    for (std::vector<std::string>* files : {&jobFiles, &handedOn}) {
        for (const std::string& file : *files)
            if (DeleteFileA(file.c_str())) {
                DbgLog((LOG_TRACE, 1, "Removed unfinished %s", file.c_str()));
                removed = true;
            }
        files->clear();
    }
    Journal();
    return removed;
}

void kstCompressProfile::RunParts::Journal()
{
    std::vector<std::string> listed = jobFiles;
    listed.insert(listed.end(), handedOn.begin(), handedOn.end());
    for (const std::string& file : journaled)
        if (std::find(listed.begin(), listed.end(), file) == listed.end())
            nUnfinishedOutputs::End(file);
    for (const std::string& file : listed)
        nUnfinishedOutputs::Begin(file);
    journaled = listed;
}

void kstCompressProfile::RunParts::WaitForWorker(DWORD timeoutMs)
{
    if (!worker)
        return;
    if (WaitForSingleObject(worker, timeoutMs) != WAIT_OBJECT_0)
        DbgLog((LOG_ERROR, 0, "The conversion worker did not end in time"));
    CloseHandle(worker);
    worker = nullptr;
}

kstCompressProfile::RunParts& kstCompressProfile::Run()
{
    if (!m_pRun)
        m_pRun.reset(new RunParts(*this));
    return *m_pRun;
}

bool kstCompressProfile::PostWorkerEvent(int kind, long code, int64_t param1, int64_t param2)
{
    if (kind < 0) {
        // Arrived on the notify window's thread.
        kind = -1 - kind;
        switch (kind) {
        case WorkerGraphEvent:
        case WorkerRealVideoEnd:
            if (m_pRun)
                m_pRun->SettleWorkerEnd(code, param1, param2);
            if (GetConvertRunHost().ProgressDialogOpen())
                GetConvertRunHost().HideProgressDialog();
            OnGraphEvent(nullptr, code, param1, param2);
            // A completion that started the next job must not cancel it.
            if (kind == WorkerRealVideoEnd && m_nState == 0)
                GetConvertRunHost().SendMainWindowCommand(kCancelConversionCommand);
            return true;
        case WorkerShrinkEvent:
        case WorkerCopyPgcEvent:
            if (code == 0x8001 && m_pRun) {
                m_pRun->progressQueued = false;
                param1 = m_pRun->latestProgress;
            }
            if (kind == WorkerShrinkEvent)
                OnShrinkEvent(code, static_cast<int>(param1), static_cast<int>(param2));
            else
                OnCopyPgcEvent(code, static_cast<int>(param1), static_cast<int>(param2));
            return true;
        case WorkerProgress:
            if (m_pRun) {
                m_pRun->progressQueued = false;
                param1 = m_pRun->latestProgress;
            }
            if (GetConvertRunHost().ProgressDialogOpen())
                GetConvertRunHost().SetProgressDialogPos(static_cast<int>(param1));
            if (m_pNotify)
                m_pNotify->OnConvertProgress();
            return true;
        }
        return false;
    }
    RunParts& run = Run();
    const bool progress = kind == WorkerProgress || code == 0x8001;
    if (progress) {
        run.latestProgress = param1;
        if (run.progressQueued.exchange(true))
            return true;  // the one queued tick will show the newest value
    }
    PostedEvent* event = new PostedEvent{kind, code, param1, param2};
    if (!run.window || !PostMessageA(run.window, WM_PROFILE_WORKER_EVENT, 0, reinterpret_cast<LPARAM>(event))) {
        delete event;
        if (progress)
            run.progressQueued = false;
        return false;
    }
    return true;
}

// ---- Convert ------------------------------------------------------------------------

bool kstCompressProfile::Convert(PreviewSource* request)
{
    if (!request)
        return false;
    ConvertLog("Converting Source/Dest:");
    ConvertLog("%s", request->m_SourcePath.GetPath());
    ConvertLog("%s", request->m_OutputPath.GetPath());
    g_pConvertingProfile = this;
    m_bDeleteTempFiles = request->m_bDeleteTempFiles;
    m_bOverwriteFiles = request->m_bOverwriteFiles;
    m_bEncodeAudioExtra = request->m_bEncodeAudioExtra;
    m_nRequestMode = request->m_nRequestMode;
    m_DvdSource = request->m_DvdSource;
    m_pNotify = request->m_pNotify;
    m_Position = 0;
    // The multiplexing fraction of a job before this one is not this job's.
    g_MuxProgress = 0.0;
    m_bDvdJob = false;
    m_nDvdStep = 0;
    g_bStopRequested = false;
    if (request->m_bFirstTrack) {
        m_nMedium = 0;
        m_BytesOnMedium = 0;
    }
    m_OutputPath = request->m_OutputPath;
    m_nJobFormat = VideoFormat;
    // The second pass encodes at the pass-two rate with variable rate.
    if (MPEGProfile* mpeg = GetCurrentMPEGProfile())
        mpeg->m_bSecondPass = request->m_nPass == 1;
    if (!request->m_pGraph && request->m_SourcePath.IsEmpty())
        request->m_SourcePath = request->m_SecondPath;
    if (!MayReplaceOutput(*this, *request)) {
        ConvertLog("Conversion cancelled: %s stays as it is", request->m_OutputPath.GetPath());
        return false;
    }
    CancelEvent().Set();

    RunParts& run = Run();
    run.EnsureWindow(*this);
    run.jobFiles.clear();
    // What a job of an earlier run left for its next job is no longer wanted
    // by any job; it stays where it is.
    if (request->m_bFirstTrack)
        run.handedOn.clear();
    run.Journal();
    // A graph whose completion handler may be what calls us stays alive
    // until the next track; the one before it is done with.
    delete run.retiredGraph;
    run.retiredGraph = m_pGraph;
    m_pGraph = nullptr;

    if (m_DvdSource.isDVDSource && VideoFormat == FormatDVD &&
        (m_DvdSource.useRequantDVD || m_DvdSource.useQuickCopy || m_DvdSource.useCopyPgc)) {
        const bool started = StartDvdCopy(request);
        m_nState = started ? 1 : 0;
        SkinBackgroundEnabled = !started;
        return started;
    }

    if (VideoFormat == FormatREAL) {
        if (m_DvdSource.isDVDSource) {
            ConvertErrorId(5027, "DVDs cannot be compressed directly to RealVideo.\r\nPlease convert to another format "
                                 "first and then to RealVideo.");
            return false;
        }
        // A job that did not start reports no completion: the caller must
        // not wait for one.
        if (!StartRealVideo(request))
            return false;
    } else {
        if (request->m_pGraph) {
            m_pGraph = new DirectShow::nFilterGraph(request->m_pGraph->GetGraphUnknown());
        } else {
            if (!request->m_SourcePath.IsFile()) {
                ConvertWarningId(5022, "File not found: \n%s", request->m_SourcePath.GetPath());
                return false;
            }
            m_pGraph = new DirectShow::nFilterGraph;
        }
        request->m_pGraph = m_pGraph;
        request->m_pGrabberCallback = &run.grabber;
        m_ByteCount = 0;
        const int result = BuildConversionGraph(request);
        if (result != 0) {
            if (result < 0)
                ConvertErrorId(17100, "Could not create conversion graph");
            Stop();
            return false;
        }
        if (request->m_bBuildOnly)
            return true;
        // Listed before the graph writes a byte of them, so that a failed
        // start takes them along as a stop does.
        run.jobFiles = GraphJobFiles(*this, *request);
        run.Journal();
        m_pGraph->SetNotifyWindow(&run.graphNotify, true);
        g_bConversionDone = 0;
        // The skin's background tiling would cost the conversion its time.
        SkinBackgroundEnabled = false;
        if (!m_pGraph->Run()) {
            ConvertErrorId(17100, "Could not create conversion graph");
            Stop();
            return false;
        }
    }
    LogLoadedModules("Loaded modules after conversion start:");
    m_nState = 1;
    SkinBackgroundEnabled = false;
    return true;
}

// ---- events --------------------------------------------------------------------------

// The user learns which output failed and the system's reason (a full disk,
// a file another program holds), with the error's name where it has one.
void kstCompressProfile::ReportGraphFailure(HRESULT code)
{
    const CString name = nDXError::GetErrorName(code);
    const CString text = nDXError::GetErrorDescription(code);
    const char* output = m_OutputPath.GetPath();
    if (name == "Unknown")
        ConvertError("Conversion to %s failed: %s", output, static_cast<const char*>(text));
    else
        ConvertError("Conversion to %s failed: %s: %s", output, static_cast<const char*>(name),
                     static_cast<const char*>(text));
}

void kstCompressProfile::OnGraphEvent(DirectShow::nFilterGraph*, long code, int64_t param1, int64_t param2)
{
    if (code == DirectShow::EC_PROGRESS_TICK) {
        if (m_pNotify)
            m_pNotify->OnConvertProgress();
        return;
    }
    if (code < 1 || code > 3)
        return;
    Sleep(100);
    const bool fromWorker = param2 == kWorkerEventTag;
    const bool workerEnd = code == 1 && param1 == kWorkerEventParam && fromWorker;
    const bool muxAllowed = g_DshowMux == 0 && !m_bFirstPass && !m_bKeepElementaryStreams && !workerEnd;
    // A user abort (the graph's window closed, a worker stopped) cancels
    // the job: what it wrote so far is no result.
    const bool success = code == 1;
    const bool userAbort = code == 2;
    if (success)
        ConvertLog("Filtergraph conversion complete.");
    else if (userAbort)
        ConvertLog("Filtergraph conversion cancelled.");
    else
        ConvertLog("Filtergraph conversion failed.");
    if (m_pGraph) {
        m_pGraph->Stop();
        m_pGraph->DisconnectAllFilters();
        m_pGraph->RemoveUnconnectedFilters();
        m_pGraph->Release();
    }
    ConvertLog("Filtergraph conversion complete.");
    g_bConversionDone = 1;
    m_Results.Reset();
    int result = 0;
    if (userAbort) {
        result = 3;
    } else if (!success) {
        result = 3;
        if (fromWorker)
            ConvertError("Conversion job ended without a result (%d)", static_cast<int>(param1));
        else
            ReportGraphFailure(static_cast<HRESULT>(param1));
    } else if (muxAllowed && IsMpegFormat(JobFormat())) {
        result = MuxStreams();
    } else {
        Notify::ConvertResult one;
        one.m_Path = m_OutputPath;
        one.m_nMedium = 0;
        m_Results.Add(one);
    }
    // A finished job has covered its length, and its multiplexing its
    // streams, whatever the last tick or the multiplexer's estimate showed.
    if (result == 0) {
        m_Position = m_Duration;
        g_MuxProgress = 1.0;
    }
    if (m_pRun) {
        RunParts& run = *m_pRun;
        if (result == 0) {
            // A job whose streams are not multiplexed now hands them on to
            // the job after it; any other finished job is the end of that line.
            run.handedOn = m_bFirstPass ? run.jobFiles : std::vector<std::string>();
            run.jobFiles.clear();
            run.Journal();
        } else if (!success || result == kMuxStreamsCancelled || g_bStopRequested) {
            // Cut short by a failed graph, or the streams of a job stopped
            // while it multiplexed (whatever the multiplexer answered).
            if (run.RemoveUnfinishedFiles())
                ConvertLog("Conversion failed, its files removed");
        } else {
            // A failed multiplexing leaves its complete streams, which can
            // still be multiplexed by hand.
            run.jobFiles.clear();
            run.handedOn.clear();
            run.Journal();
        }
    }
    m_nState = 0;
    g_bStopRequested = false;  // that job is over; the receiver may start the next
    // The multiplexing was still the job's: the skin paints its background
    // again once the job is over.
    SkinBackgroundEnabled = true;
    m_Results.m_bFailed = result != 0;
    if (m_pNotify)
        m_pNotify->OnConvertComplete(m_Results);
}

void kstCompressProfile::SampleCB(double, IMediaSample* sample)
{
    CountGrabbedSample(sample, m_bFirstSample, m_FirstSampleTime, m_Position, m_ByteCount, m_Duration);
}

bool kstCompressProfile::Stop()
{
    CancelEvent().Set();
    g_bStopRequested = true;
    if (m_bDvdJob || m_DvdSource.useRequantDVD)
        RequantStopRequest().Set();
    if (m_pGraph) {
        m_pGraph->Stop();
        m_pGraph->Release();
    }
    // A stopped job has no result, so nothing it wrote stays: neither its
    // output nor streams cut short, nor what an earlier job left for it.
    // While it multiplexes, the multiplexer still holds the streams: its
    // cancelled end removes them (OnGraphEvent).
    if (m_nState != 2 && m_pRun && m_pRun->RemoveUnfinishedFiles())
        ConvertLog("Conversion stopped, output removed");
    m_nState = 0;
    SkinBackgroundEnabled = true;
    if (GetConvertRunHost().ProgressDialogOpen())
        GetConvertRunHost().HideProgressDialog();
    return true;
}

// ---- progress --------------------------------------------------------------------------

double kstCompressProfile::GetProgressFraction()
{
    const int64_t duration = m_Duration;
    if (duration < 1)
        return 0.0;
    const int64_t position = m_Position;
    const double fraction = static_cast<double>(position) / static_cast<double>(duration);
    DbgLog((LOG_TRACE, 3, "Progress %f : %f / %f   -  %I64d / %I64d", fraction, static_cast<double>(position),
            static_cast<double>(duration), duration, position));
    return fraction;
}

void kstCompressProfile::GetProgress(CString& state, double& fraction)
{
    if (!m_bDvdJob) {
        state = m_StateTexts[m_nState >= 0 && m_nState < 3 ? m_nState : 0];
        fraction = JobFormat() == FormatDVD && m_nState != 1 ? g_MuxProgress.load() : GetProgressFraction();
        return;
    }
    state = m_nDvdStep >= 2 && m_nDvdStep <= 5 ? m_StepTexts[m_nDvdStep - 2] : "IDLE";
    fraction = GetProgressFraction();
}

// ---- multiplexing ------------------------------------------------------------------------

int kstCompressProfile::MuxStreams()
{
    if (!IsMpegFormat(JobFormat()))
        return 0;
    MuxStreamsJob job;
    job.outputFormat = JobFormat();
    job.video = m_CompressInfo.m_VideoFile.GetPath();
    job.audio = m_CompressInfo.m_AudioFile.GetPath();
    job.output = m_OutputPath.GetPath();
    if (m_pCurrentPreprocessing)
        job.mediaSize = m_pCurrentPreprocessing->m_GeneralSettings.m_MediaSize.GetMaxBytes();
    job.videoBitrate = GetBitrate(false);
    job.audioBitrate = GetBitrate(true);
    const int standard = JobFormat() == FormatSVCD ? 1 : 0;
    if (MPEGProfiles.GetCount() > standard)
        job.standardVideoBitrate = MPEGProfiles[standard]->bitrateStd;
    job.audioVideoOffsetMs = AudioVideoOffset;
    job.deleteTempFiles = m_bDeleteTempFiles;

    m_nState = 2;
    g_MuxProgress = 0.0;
    iConvertRunHost& host = GetConvertRunHost();
    if (host.ProgressDialogOpen())
        host.ShowProgressDialog(100, 0, "Multiplex...");
    MuxMediaAccount media;
    media.medium = m_nMedium;
    media.bytesOnMedium = m_BytesOnMedium;
    std::vector<MuxStreamsPart> parts;
    ProfileMuxSink sink(*this, g_bStopRequested);
    g_pMuxingProfile = this;
    const int result = ::MuxStreams(job, media, parts, &sink);
    g_pMuxingProfile = nullptr;
    if (result == 0) {
        m_nMedium = media.medium;
        m_BytesOnMedium = media.bytesOnMedium;
        for (const MuxStreamsPart& part : parts) {
            Notify::ConvertResult one;
            one.m_Path = part.name.c_str();
            one.m_nMedium = part.medium;
            m_Results.Add(one);
        }
    }
    if (host.ProgressDialogOpen())
        host.HideProgressDialog();
    return result;
}
