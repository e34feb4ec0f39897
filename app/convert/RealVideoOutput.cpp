/*
 * Runs a RealVideo conversion through an outside DLL on a worker thread. StartRealVideo has
 * RealVideoConvert bind the DLL and search for the installation when that has not succeeded yet,
 * then hands the worker a heap record with the profile and paths. The worker calls the converter
 * with the shared parameter block, and the converter calls back RealVideoProgress, which posts the
 * position and answers non-zero to ask for a stop. The outcome reaches the profile as a posted end
 * event. The order matters: an earlier worker is waited for before the cancel event is reset and
 * the next one starts.
 */
#include "RealVideoOutput.h"

#include <cstring>
#include <memory>
#include <string>

#include "ConvertMessages.h"
#include "FileHelpers.h"
#include "PreviewSource.h"
#include "kstCompressProfile.h"
#include "kstCompressProfileRun.h"

// Set only after binding and search both succeeded; from then on StartRealVideo skips both, and
// the settings dialog too.
bool g_RealProducerFound = false;

namespace {

HMODULE g_module = nullptr;
RvqConvertFn g_convert = nullptr;
RvqStopFn g_stop = nullptr;
RvqCreateDialogFn g_dialog = nullptr;
RealVideoJob g_job = {};
char g_producerFolder[kRealProducerFolderChars] = {};

// The quality and key-frame distance the program asks for: allocated with
// the first binding and kept for the run, however often it binds again.
RealVideoSettings* Settings()
{
    static RealVideoSettings* settings = new RealVideoSettings{3, 10};
    return settings;
}

void CopyText(char* field, size_t size, const char* text)
{
    std::strncpy(field, text, size - 1);
    // strncpy adds no terminator when the text fills the whole count, so the last byte is set
    // here; longer texts are cut to size - 1 characters.
    field[size - 1] = 0;
}

// What the worker gets: the profile and copies of the two paths.
struct RealVideoJobRecord {
    kstCompressProfile* profile = nullptr;
    std::string source, output;
};

bool ReadFolder(HKEY root, const char* key, char (&folder)[kRealProducerFolderChars])
{
    HKEY opened;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    char value[kRealProducerFolderChars] = {};
    // A registry string may be stored without its terminator. The query may fill at most 249 of
    // the 250 bytes, so the zeroed last byte ends the text; a longer value makes the query fail
    // and counts as not found.
    DWORD type = 0, size = sizeof value - 1;
    const LONG rc = RegQueryValueExA(opened, "InstallDirectory", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(opened);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    value[sizeof value - 1] = 0;
    std::memcpy(folder, value, sizeof value);
    return true;
}

bool Readable(const std::string& path)
{
    // Opening the file also tests access: a plug-in that exists but cannot be read counts as
    // missing.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool NonEmptyFile(const std::string& path)
{
    // The size comes in two 32-bit halves and both are tested: a file of exactly 4 GiB has a low
    // half of 0 and a high half of 1.
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) &&
           !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && (data.nFileSizeLow > 0 || data.nFileSizeHigh > 0);
}

}  // namespace

RealVideoJob& GetRealVideoJob()
{
    return g_job;
}

RvqCreateDialogFn GetRealVideoDialog()
{
    return g_dialog;
}

int FindRealProducer(HKEY userRoot, HKEY machineRoot, char (&folder)[kRealProducerFolderChars])
{
    static const char* const keys[] = {"SOFTWARE\\RealNetworks\\RealProducer Basic\\11.0",
                                       "SOFTWARE\\RealNetworks\\RealProducer Basic\\10.0",
                                       "SOFTWARE\\RealNetworks\\Preferences"};
    for (const char* key : keys) {
        // The machine key is read only when the user key yields no folder.
        if (!ReadFolder(userRoot, key, folder) && !ReadFolder(machineRoot, key, folder)) {
            ConvertWarning("RealProducer not found.");
            continue;
        }
        if (Readable(std::string(folder) + "\\" REAL_VIDEO_PLUGIN_FILE)) {
            ConvertLog("Real found: %s", key);
            return 0;
        }
        ConvertWarning("Real checked/not found: %s %s", key, folder);
    }
    // The folder may still hold the last one checked, so only the return value tells whether it is
    // usable.
    ConvertError("Did not find RealProducer files. Please install.");
    return 3;
}

int RealVideoConvert()
{
    // The module stays loaded between calls, which keeps the bound entries valid; after a failed
    // load the next call tries again.
    if (!g_module)
        g_module = LoadLibraryA(REAL_VIDEO_DLL_NAME);
    if (!g_module) {
        ConvertError("cannot load realvidenc.dll");
        return 1;
    }
    g_convert = reinterpret_cast<RvqConvertFn>(reinterpret_cast<void*>(GetProcAddress(g_module, RVQ_EXPORT_CONVERT)));
    g_stop = reinterpret_cast<RvqStopFn>(reinterpret_cast<void*>(GetProcAddress(g_module, RVQ_EXPORT_STOP)));
    g_dialog = reinterpret_cast<RvqCreateDialogFn>(
        reinterpret_cast<void*>(GetProcAddress(g_module, RVQ_EXPORT_CREATE_DIALOG)));
    if (!g_convert || !g_stop || !g_dialog) {
        ConvertError("wrong realvidenc.dll");
        // All three entries are bound or none, so a partly matching DLL is not used for a
        // conversion.
        g_convert = nullptr, g_stop = nullptr, g_dialog = nullptr;
        return 1;
    }
    // The block keeps a pointer to this static buffer, so the search further down can fill it
    // afterwards.
    g_job.producerFolder = g_producerFolder;
    g_job.writeLogs = 1;
    g_job.withAudio = 1;
    // The logs go with the program's own, not into the root of the system drive.
    const CString logs = GetConvertRunHost().GetLogFolder();
    CopyText(g_job.logFile, sizeof g_job.logFile, logs + "\\Real1.log");
    CopyText(g_job.errorLogFile, sizeof g_job.errorLogFile, logs + "\\Real2.log");
    CopyText(g_job.videoBitRate, sizeof g_job.videoBitRate, "null");
    CopyText(g_job.audioBitRate, sizeof g_job.audioBitRate, "null");
    g_job.replaceOutput = 1;
    g_job.keepPictureSize = 1;
    g_job.settings = Settings();
    if (FindRealProducer(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, g_producerFolder) != 0)
        return 3;
    g_RealProducerFound = true;
    return 0;
}

DWORD WINAPI RealVideoThread(LPVOID jobRecord)
{
    // The worker owns the record from here and frees it on return.
    std::unique_ptr<RealVideoJobRecord> job(static_cast<RealVideoJobRecord*>(jobRecord));
    char source[RVQ_PATH_CHARS] = {};
    char output[RVQ_PATH_CHARS] = {};
    CopyText(source, sizeof source, job->source.c_str());
    CopyText(output, sizeof output, job->output.c_str());
    // The block points into this thread's stack during the conversion; both pointers are cleared
    // below before the buffers go.
    g_job.sourcePath = source;
    g_job.outputPath = output;
    g_job.progress = RealVideoProgress;
    int32_t result = RVQ_BAD_BLOCK;
    DWORD outputError = ERROR_SUCCESS;
    if (g_convert) {
        // Cleared first and read directly after the call, so that an older error is not taken for
        // the converter's.
        SetLastError(ERROR_SUCCESS);
        result = g_convert(&g_job);
        outputError = GetLastError();
    } else {
        ConvertError("realVideo error");
    }
    if (g_stop)
        g_stop(nullptr);
    g_job.sourcePath = nullptr;
    g_job.outputPath = nullptr;
    if (job->profile) {
        // A stop asked through the callback returns here instead of ending
        // the thread inside the converter. A stop that came too late for the
        // converter is judged where the end is received (SettleWorkerEnd),
        // so that one rule covers it, however late it came.
        long code = 1;
        int64_t param1 = kstCompressProfile::kWorkerEventParam;
        // Unless stopped, the output decides: a non-empty file ends with code 1, whatever the
        // converter returned, and a missing or empty one with code 3 and the converter's result as
        // parameter.
        if (result == RVQ_STOPPED) {
            code = 2;
            param1 = 0;
        } else if (!NonEmptyFile(output)) {
            code = 3;
            param1 = result;
            CString reason;
            if (result == RVQ_OUTPUT_ERROR && outputError != ERROR_SUCCESS)
                GetSystemErrorText(outputError, reason);
            if (reason.IsEmpty())
                ConvertError("RealVideo conversion failed (%d): %s", static_cast<int>(result), output);
            else
                ConvertError("RealVideo conversion failed (%d): %s: %s", static_cast<int>(result), output,
                             static_cast<const char*>(reason));
        }
        job->profile->PostWorkerEvent(kstCompressProfile::WorkerRealVideoEnd, code, param1,
                                      kstCompressProfile::kWorkerEventTag);
    }
    return 0;
}

int32_t __cdecl RealVideoProgress(int32_t percent)
{
    iConvertRunHost& host = GetConvertRunHost();
    // Cancelling in the dialog sets the same event that a Stop uses, so one test below covers
    // both.
    if (host.ProgressDialogOpen() && host.ProgressDialogCancelled())
        CancelEvent().Set();
    if (CancelEvent().Wait(0))
        return 1;
    // Without a converting profile the report is dropped and the conversion goes on.
    if (kstCompressProfile* profile = g_pConvertingProfile) {
        profile->m_Position = percent;
        profile->PostWorkerEvent(kstCompressProfile::WorkerProgress, 0, percent, 0);
    }
    return 0;
}

bool kstCompressProfile::StartRealVideo(PreviewSource* request)
{
    if (!g_RealProducerFound) {
        if (RealVideoConvert() != 0) {
            ConvertError("realVideo config error");
            return false;
        }
        if (g_dialog && g_dialog(&g_job) != 0) {
            ConvertLog("RealVideo settings cancelled");
            return false;
        }
    }
    iConvertRunHost& host = GetConvertRunHost();
    if (host.ProgressDialogOpen())
        host.ShowProgressDialog(100, 1, "RealVideo");
    // The converter reports per cent: that is the job's length.
    m_Duration = 100;
    m_Position = 0;
    RealVideoJobRecord* job = new RealVideoJobRecord;
    job->profile = this;
    job->source = request->m_SourcePath.GetPath();
    job->output = request->m_OutputPath.GetPath();
    RunParts& run = Run();
    // The earlier worker comes first: it uses the same parameter block, and resetting the event
    // while it still runs could undo its stop.
    run.WaitForWorker(30000);
    // Reset before the worker starts, so that a Stop right after Convert holds.
    CancelEvent().Reset();
    // Copied before the thread starts, since the worker may have freed the record by the time
    // AdoptWorker needs the name.
    const std::string output = job->output;
    HANDLE thread = CreateThread(nullptr, 0, RealVideoThread, job, 0, nullptr);
    if (!thread) {
        ConvertError("Could not create thread");
        // No worker took over the record, so it is freed here.
        delete job;
        return false;
    }
    run.AdoptWorker(thread, output);
    return true;
}
