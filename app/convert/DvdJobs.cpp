// A DVD title converted to DVD without a graph: the whole DVD shrunk to the
// medium by requantisation, one program chain copied byte for byte into one
// file, or one program chain split into new DVD folders by medium size.
// Each job runs on a worker that hands its progress, steps and end to the
// thread that called Convert, through the profile's notify window.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <DebugTrace.h>

#include "CRequantDVD.h"
#include "ConvertMessages.h"
#include "ConvertOptions.h"
#include "DvdQuickCopy.h"
#include "DvdTitleReader.h"
#include "FileHelpers.h"
#include "FileWriter.h"
#include "PreviewSource.h"
#include "ProcessUtilities.h"
#include "ShrinkDvd.h"
#include "SkinColors.h"
#include "kstCompressProfile.h"
#include "kstCompressProfileRun.h"

namespace {

// What the shrink and split workers get; each worker frees its own.
struct DvdJob {
    kstCompressProfile* profile = nullptr;
    std::string source;       // the source VIDEO_TS folder
    std::string destination;  // the volume's VIDEO_TS (shrink) or the volume folder (split)
    std::string temp;         // the shrink's working folder
    int64_t targetSize = 0;
    int title = 0;
    int pgc = 0;  // from 0
    int result = 0;
};

struct DvdRawCopyJob {
    kstCompressProfile* profile = nullptr;
    std::string output;
    qorv::DvdTitleReader reader;
    int64_t total = 0;
};

// The profile the DVD library's callbacks report to: the one converting.
kstCompressProfile* Reporting()
{
    return g_pConvertingProfile;
}

int ShrinkLogCallback(int type, const char* text)
{
    if (type == 0)
        ConvertError("Shrink error: %s", text ? text : "");
    else
        ConvertLog("Shrink Message: %s", text ? text : "");
    return 0;
}

int PercentOf(int done, int total)
{
    return total == 0 ? 0 : static_cast<int>(static_cast<int64_t>(done) * 100 / total);
}

// The DVD library calls back for every pack: the bar moves and the stop is
// asked for (a server call under Wine) a few times a second.
int ShrinkProgressCallback(int done, int total)
{
    static ProgressPace pace;
    if (!pace.Due(done, total))
        return 0;
    if (kstCompressProfile* profile = Reporting())
        profile->PostWorkerEvent(kstCompressProfile::WorkerShrinkEvent, 0x8001, PercentOf(done, total), 0);
    return CancelEvent().Wait(0) ? 1 : 0;
}

int ShrinkStepCallback(int step)
{
    if (kstCompressProfile* profile = Reporting())
        profile->PostWorkerEvent(kstCompressProfile::WorkerShrinkEvent, 0x8002, step, 0);
    return 0;
}

int DvdJobAbortCallback()
{
    return GetConvertRunHost().ProgressDialogCancelled() ? 1 : 0;
}

int CopyPgcProgressCallback(int done, int total)
{
    static ProgressPace pace;
    if (!pace.Due(done, total))
        return 0;
    if (kstCompressProfile* profile = Reporting())
        profile->PostWorkerEvent(kstCompressProfile::WorkerCopyPgcEvent, 0x8001, PercentOf(done, total), 0);
    return CancelEvent().Wait(0) ? 1 : 0;
}

int CopyPgcStepCallback(int step)
{
    if (kstCompressProfile* profile = Reporting())
        profile->PostWorkerEvent(kstCompressProfile::WorkerCopyPgcEvent, 0x8002, step, 0);
    return 0;
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The first of "\DVDVolume", "\DVDVolume1", "\DVDVolume2" ... under the
// job's root that does not exist yet, created; empty when the root cannot
// be made.
std::string MakeVolumeFolder(const char* rootName, const char* rootFailure)
{
    std::string root = static_cast<const char*>(g_ConvertOptions.ItemDir);
    while (!root.empty() && (root.back() == '\\' || root.back() == '/'))
        root.pop_back();
    root += "\\";
    root += rootName;
    if (!IsFolder(root) && !CreateDirectoryA(root.c_str(), nullptr)) {
        ConvertError("%s", rootFailure);
        return std::string();
    }
    std::string volume = root + "\\DVDVolume";
    for (int i = 1; Exists(volume); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "\\DVDVolume%.d", i);
        volume = root + name;
    }
    if (!CreateDirectoryA(volume.c_str(), nullptr))
        ConvertError("Couldn't cerate DVD-Volume Folder");
    return volume;
}

// The source path's folder: everything before its last backslash.
std::string SourceFolder(const char* sourcePath)
{
    std::string source = sourcePath ? sourcePath : "";
    const size_t slash = source.find_last_of("\\/");
    return slash == std::string::npos ? source : source.substr(0, slash);
}

int CountParts(const std::string& volume)
{
    int parts = 0;
    for (int i = 1;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "\\part%d", i);
        if (!IsFolder(volume + name))
            return parts;
        parts = i;
    }
}

// A DVD job that failed for a file it could not write says which and why.
void LogWriteFailure(const char* job)
{
    const qorv::WriteFailure failure = qorv::lastWriteFailure();
    if (failure.error != 0)
        ConvertError("%s: could not write %s", job, failure.text().c_str());
}

DWORD WINAPI ShrinkDvdThread(LPVOID parameter)
{
    std::unique_ptr<DvdJob> job(static_cast<DvdJob*>(parameter));
    g_pConvertingProfile = job->profile;
    // Each temporary stream is requantised by a graph of its own, one per
    // processor at a time; the result is the same as one after the other.
    const int threads = static_cast<int>(std::thread::hardware_concurrency());
    qorv::clearWriteFailure();
    job->result = shrinkdvdOnThreads(job->source.c_str(), job->destination.c_str(), job->temp.c_str(), job->targetSize,
                                     job->title, RequantFile, ShrinkLogCallback, ShrinkProgressCallback,
                                     ShrinkStepCallback, DvdJobAbortCallback, threads);
    if (job->result == 1)
        LogWriteFailure("Shrink error");
    job->profile->PostWorkerEvent(kstCompressProfile::WorkerShrinkEvent, 1, 0, job->result == 0 ? 0 : 1);
    return static_cast<DWORD>(job->result);
}

DWORD WINAPI CopyPgcThread(LPVOID parameter)
{
    std::unique_ptr<DvdJob> job(static_cast<DvdJob*>(parameter));
    g_pConvertingProfile = job->profile;
    qorv::clearWriteFailure();
    job->result = quickcopydvd(job->source.c_str(), job->destination.c_str(), job->title, job->pgc + 1, job->targetSize,
                               nullptr, CopyPgcProgressCallback, CopyPgcStepCallback);
    // The library answers success alone; the parts it wrote are its folders.
    const int parts = job->result > 0 ? CountParts(job->destination) : 0;
    if (parts == 0)
        LogWriteFailure("Quick copy error");
    job->profile->PostWorkerEvent(kstCompressProfile::WorkerCopyPgcEvent, 1, parts, parts > 0 ? 0 : 1);
    return static_cast<DWORD>(job->result);
}

DWORD WINAPI DvdRawCopyThread(LPVOID parameter)
{
    std::unique_ptr<DvdRawCopyJob> job(static_cast<DvdRawCopyJob*>(parameter));
    kstCompressProfile* profile = job->profile;
    HANDLE file = CreateFileA(job->output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ConvertError("Could not create %s", job->output.c_str());
        profile->PostWorkerEvent(kstCompressProfile::WorkerGraphEvent, 3, HRESULT_FROM_WIN32(GetLastError()),
                                 kstCompressProfile::kWorkerEventTag);
        return 0;
    }
    const int kChunk = 65536;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    int64_t copied = 0;
    HRESULT failure = S_OK;
    ProgressPace pace;
    for (;;) {
        profile->m_Position = copied;
        if (pace.Due(copied, job->total)) {
            if (CancelEvent().Wait(0)) {
                failure = E_ABORT;
                break;
            }
            profile->PostWorkerEvent(kstCompressProfile::WorkerProgress, 0,
                                     job->total > 0 ? copied * 100 / job->total : 0, 0);
        }
        const int read = job->reader.read(buffer.get(), kChunk);
        if (read <= 0) {
            DbgLog((LOG_TRACE, 0, "DVDCopy: 0 read, stop. Total = %I64d", copied));
            // The range ends where the title reader said; ending before it
            // is a VOB that could not be read.
            if (copied < job->total)
                failure = HRESULT_FROM_WIN32(ERROR_READ_FAULT);
            break;
        }
        if (read != kChunk && copied + read < job->total)
            DbgLog((LOG_TRACE, 0, "DVDCopy: read!=toRead, trying... %d %d %I64d", read, kChunk, copied));
        DWORD written = 0;
        if (!WriteFile(file, buffer.get(), static_cast<DWORD>(read), &written, nullptr) ||
            written != static_cast<DWORD>(read)) {
            DbgLog((LOG_TRACE, 0, "DVDCopy: written!=read, %d %d %I64d", static_cast<int>(written), read, copied));
            failure = HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
            break;
        }
        copied += read;
    }
    CloseHandle(file);
    profile->m_Position = copied;
    if (failure != S_OK) {
        // A part of a title is no copy of it.
        DeleteFileA(job->output.c_str());
        profile->PostWorkerEvent(kstCompressProfile::WorkerGraphEvent, 3, failure, kstCompressProfile::kWorkerEventTag);
    } else {
        profile->PostWorkerEvent(kstCompressProfile::WorkerGraphEvent, 1, kstCompressProfile::kWorkerEventParam,
                                 kstCompressProfile::kWorkerEventTag);
    }
    return 0;
}

}  // namespace

bool kstCompressProfile::StartDvdCopy(PreviewSource* request)
{
    iConvertRunHost& host = GetConvertRunHost();
    const std::string source = SourceFolder(request->m_SourcePath.GetPath());
    const int64_t targetSize =
        m_pCurrentPreprocessing ? m_pCurrentPreprocessing->m_GeneralSettings.m_MediaSize.GetMaxBytes() : 0;
    LPTHREAD_START_ROUTINE worker = nullptr;
    void* record = nullptr;
    std::string outputFile;  // the raw copy's one file

    if (m_DvdSource.useRequantDVD || m_DvdSource.useCopyPgc) {
        const bool shrink = m_DvdSource.useRequantDVD;
        ConvertLog(shrink ? "Requant DVD Mode" : "Copy PGC Mode");
        const std::string volume = shrink ? MakeVolumeFolder("RequantDVD", "Couldn't create Shrink-DVD Folder")
                                          : MakeVolumeFolder("SplitDVD", "Couldn't create Split-DVD Folder");
        if (volume.empty())
            return false;
        m_OutputPath = volume.c_str();
        DvdJob* job = new DvdJob;
        job->profile = this;
        job->source = source;
        job->targetSize = targetSize;
        job->title = m_DvdSource.title;
        job->pgc = m_DvdSource.pgc;
        if (shrink) {
            job->destination = volume + "\\VIDEO_TS";
            if (!IsFolder(job->destination))
                CreateDirectoryA(job->destination.c_str(), nullptr);
            job->temp = static_cast<const char*>(g_ConvertOptions.TempDir);
        } else {
            job->destination = volume;
        }
        m_Duration = static_cast<int64_t>(m_DvdSource.lengthinseconds) * 10000000;
        worker = shrink ? ShrinkDvdThread : CopyPgcThread;
        record = job;
        m_bDvdJob = true;
    } else {
        ConvertLog("QuickCopy DVD Mode");
        DvdRawCopyJob* job = new DvdRawCopyJob;
        job->profile = this;
        job->output = request->m_OutputPath.GetPath();
        job->reader.load(source);
        job->reader.openVobs(m_DvdSource.title, 1);
        job->reader.setPgc(m_DvdSource.pgc);
        if (job->reader.size() <= 0)
            job->reader.setCell(0);
        job->total = job->reader.size();
        if (job->total <= 0) {
            ConvertError("The title's program chain holds no data: %s", source.c_str());
            delete job;
            return false;
        }
        m_Duration = job->total;
        if (host.ProgressDialogOpen())
            host.ShowProgressDialog(100, 0, "QuickCopy...");
        worker = DvdRawCopyThread;
        record = job;
        outputFile = job->output;
    }

    RunParts& run = Run();
    run.WaitForWorker(30000);
    run.jobVolume = m_bDvdJob ? m_OutputPath.GetPath() : "";
    // Reset here rather than on the worker, so that a Stop right after
    // Convert is not undone by a worker that had not yet begun.
    CancelEvent().Reset();
    ResetRequantEvents();
    HANDLE thread = CreateThread(nullptr, 0, worker, record, 0, nullptr);
    if (!thread) {
        ConvertError("Could not create thread");
        if (worker == DvdRawCopyThread)
            delete static_cast<DvdRawCopyJob*>(record);
        else
            delete static_cast<DvdJob*>(record);
        RemoveJobVolume();
        m_bDvdJob = false;
        return false;
    }
    run.AdoptWorker(thread, outputFile);
    return true;
}

namespace {

// The position of a DVD job's progress: the split's percent of the whole,
// the shrink's percent of one of its four steps.
int64_t DvdJobPosition(int64_t duration, int percent, int step, bool shrink)
{
    if (!shrink)
        return duration * percent / 100;
    const int done = step > 2 ? step - 2 : 0;
    return duration * (percent + 100 * done) / 400;
}

}  // namespace

void kstCompressProfile::RemoveJobVolume()
{
    if (!m_pRun || m_pRun->jobVolume.empty())
        return;
    if (DeleteFolderTree(m_pRun->jobVolume.c_str()))
        ConvertLog("DVD job without result, %s removed", m_pRun->jobVolume.c_str());
    else
        ConvertWarning("Could not remove %s", m_pRun->jobVolume.c_str());
    m_pRun->jobVolume.clear();
}

void kstCompressProfile::OnShrinkEvent(int code, int value1, int value2)
{
    OnDvdJobEvent(code, value1, value2, false);
}

void kstCompressProfile::OnCopyPgcEvent(int code, int value1, int value2)
{
    OnDvdJobEvent(code, value1, value2, true);
}

void kstCompressProfile::OnDvdJobEvent(int code, int value1, int value2, bool split)
{
    switch (code) {
    case 0x8001:
        if (m_DvdSource.isDVDSource) {
            m_Position = DvdJobPosition(m_Duration, value1, m_nDvdStep, !split);
            if (m_pNotify)
                m_pNotify->OnConvertProgress();
        }
        break;
    case 0x8002:
        m_nDvdStep = value1;
        break;
    case 1:
    case 3:
        m_Results.Reset();
        if (code == 1 && value2 == 0 && (!split || value1 > 0)) {
            // The shrink's result is its volume; the split's, each part on
            // the medium of its number.
            const int parts = split ? value1 : 1;
            for (int i = 1; i <= parts; ++i) {
                char part[32];
                std::snprintf(part, sizeof part, "\\part%d", i);
                Notify::ConvertResult one;
                one.m_Path = split ? (std::string(m_OutputPath.GetPath()) + part).c_str() : m_OutputPath.GetPath();
                one.m_nMedium = split ? i - 1 : 0;
                m_Results.Add(one);
            }
            m_Position = m_Duration;
            if (m_pRun)
                m_pRun->jobVolume.clear();
        } else {
            m_Results.m_bFailed = true;
            RemoveJobVolume();
        }
        m_nState = 0;
        SkinBackgroundEnabled = true;
        if (m_pNotify)
            m_pNotify->OnConvertComplete(m_Results);
        break;
    }
}
