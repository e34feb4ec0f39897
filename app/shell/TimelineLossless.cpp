// The lossless cut export: every clip's range of its MPEG program stream
// copied at GOP boundaries into the target by Snipwise, without
// re-encoding. Runs on the UI thread; the library reports its progress
// through LosslessProgressProc, which refreshes the render dialog.

// The C interface lives only in Snipwise.dll, which the program imports.
#define SNIPWISE_IMPORT
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "ProcessUtilities.h"
#include "kstTimeline.h"
#include "FileHelpers.h"
#include "nLogger.h"
#include "snipwise/Snipwise.h"

namespace {

const char* const kRequiredVersion = "3.5.0";

const SnipwiseCalls g_LibraryCalls = {
    SW_version,       SW_createSnipwiseCutter, SW_destroySnipwiseCutter, SW_addDestination,
    SW_addSource,     SW_analyseSource,        SW_addInterval,           SW_generateDestination,
    SW_deleteCutList, SW_deleteSources,        SW_deleteDestinations,
};
const SnipwiseCalls* g_pCalls = &g_LibraryCalls;

const char* AnalysisText(int code)
{
    switch (code) {
    case -199:
        return "Cannot find correct Audio data.";
    case -198:
        return "Cannot find correct Video data.";
    case -197:
        return "Cannot find MPEG System Header.";
    case -196:
        return "Cannot find MPEG Pack Header.";
    case -195:
        return "Cannot find correct MPEG System Header.";
    case -194:
        return "Cannot find correct MPEG Pack Header.";
    case -193:
        return "Cannot find correct Audio/Video data.";
    }
    return "Unknown Error.";
}

// Compares "major.minor.patch" by numbers, so that 3.10.0 is newer than
// 3.5.0; a missing part counts as 0.
int CompareVersions(const char* left, const char* right)
{
    const char* a = left ? left : "";
    const char* b = right ? right : "";
    for (int part = 0; part < 3; ++part) {
        char* endA = nullptr;
        char* endB = nullptr;
        long x = std::strtol(a, &endA, 10);
        long y = std::strtol(b, &endB, 10);
        if (x != y)
            return x < y ? -1 : 1;
        a = *endA == '.' ? endA + 1 : endA;
        b = *endB == '.' ? endB + 1 : endB;
    }
    return 0;
}

void Warn(const char* format, const char* a = nullptr)
{
    if (g_Logger)
        g_Logger->Warning(format, a);
}

// A clip's range in the milliseconds the cut library counts in an int;
// false for a range only a damaged project holds (before the start,
// empty or backwards, or past what the count holds).
bool ClipRangeMs(LONGLONG start, LONGLONG stop, int& startMs, int& stopMs)
{
    if (start < 0 || stop <= start || stop / 10000 > INT_MAX)
        return false;
    startMs = static_cast<int>(start / 10000);
    stopMs = static_cast<int>(stop / 10000);
    return true;
}

}  // namespace

const SnipwiseCalls& DefaultSnipwiseCalls()
{
    return g_LibraryCalls;
}

void SetSnipwiseCalls(const SnipwiseCalls* calls)
{
    g_pCalls = calls ? calls : &g_LibraryCalls;
}

int WINAPI kstTimeline::LosslessProgressProc(int, int, int, int percent)
{
    s_nLosslessProgress = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    // The cut library reports as it copies: the dialog is redrawn a few
    // times a second, at the end and when a new run starts.
    static ProgressPace pace;
    if (pace.Due(s_nLosslessProgress, 100))
        RefreshRenderDialog();
    return 0;
}

void kstTimeline::ExportLossless()
{
    const SnipwiseCalls& sw = *g_pCalls;
    const char* found = sw.version();
    if (CompareVersions(found, kRequiredVersion) < 0 && g_Logger)
        g_Logger->Error("Wrong version of Snipwise.dll found: %s. Required: %s", found ? found : "", kRequiredVersion);

    void* editor = sw.create();
    if (!editor) {
        if (g_Logger)
            g_Logger->Error("Could not create the Snipwise cut editor.");
        return;
    }
    const int destination = sw.addDestination(editor, m_Target);
    if (destination < 0) {
        if (g_Logger)
            g_Logger->Error("Could not generate output file '%s'!", static_cast<const char*>(m_Target));
        sw.destroy(editor);
        return;
    }

    std::map<std::string, int> sources;
    int added = 0;
    for (int i = 0; i < m_Clips.GetCount(); ++i) {
        kstClip* clip = m_Clips.GetAtIndex(i);
        if (!clip)
            continue;
        const std::string path = static_cast<const char*>(clip->m_File);
        int startMs = 0, stopMs = 0;
        if (!ClipRangeMs(*clip->m_pStart, *clip->m_pStop, startMs, stopMs)) {
            Warn("A clip of %s has no range that can be cut; it is left out.", path.c_str());
            continue;
        }
        auto known = sources.find(path);
        int source = -1;
        if (known != sources.end()) {
            source = known->second;
        } else {
            source = sw.addSource(editor, path.c_str());
            if (source < 0) {
                Warn("SW_addSource ID < 0 !");
                continue;
            }
            if (g_Logger)
                g_Logger->Log("Analyzing Source File %s", path.c_str());
            const int analysed = sw.analyseSource(editor, source);
            if (analysed < 0) {
                Warn("%s", AnalysisText(analysed));
                if (g_Logger)
                    g_Logger->Error("%s: %s", "Cannot use this file for lossless editing.", path.c_str());
                continue;
            }
            sources[path] = source;
        }
        if (g_Logger)
            g_Logger->Log("Adding Interval %d %d", startMs, stopMs);
        if (sw.addInterval(editor, source, startMs, stopMs, destination) >= 0)
            ++added;
    }

    // Nothing to cut, or a cut that failed, must not leave a file that
    // looks like a finished export.
    bool failed = added == 0;
    if (failed) {
        if (g_Logger)
            g_Logger->Error("No clip could be cut losslessly; nothing was written to '%s'.",
                            static_cast<const char*>(m_Target));
    } else {
        SetLastError(ERROR_SUCCESS);
        const int generated = sw.generateDestination(editor, &kstTimeline::LosslessProgressProc, 0);
        const DWORD writeError = GetLastError();
        if (generated < 0) {
            failed = true;
            // A write the system refused (a full disk) is told with its reason.
            CString reason;
            if (generated == -90 && writeError != ERROR_SUCCESS)
                GetSystemErrorText(writeError, reason);
            if (g_Logger && reason.IsEmpty())
                g_Logger->Error("Snipwise could not write '%s' (%d).", static_cast<const char*>(m_Target), generated);
            else if (g_Logger)
                g_Logger->Error("Snipwise could not write '%s' (%d): %s", static_cast<const char*>(m_Target), generated,
                                static_cast<const char*>(reason));
        }
    }
    sw.deleteCutList(editor);
    sw.deleteSources(editor);
    sw.deleteDestinations(editor);
    sw.destroy(editor);

    if (failed) {
        // The destination file was made by SW_addDestination; what is in it
        // is no export.
        DeleteFileA(m_Target);
        return;
    }
    m_bRendering = false;
    ConvertResultArray none;
    OnConvertComplete(none);
}
