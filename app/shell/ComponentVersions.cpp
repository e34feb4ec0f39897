/*
 * Collects version texts from the program and its companion modules and compares them with minimum
 * versions. GetComponentVersions fills the caller's buffers, finding each module file by name and
 * reading its version resource. CheckOldComponents takes such texts and logs an error for each
 * outdated module, with ParseVersion turning text into numbers for the comparison.
 */
#include "ComponentVersions.h"

#include <cstdio>
#include <cstdlib>

#include "BurnEngineDll.h"
#include "CFileVersionInfo.h"
#include "FileHelpers.h"
#include "SystemInfo.h"
#include "nLogger.h"

namespace {

// The most characters written to a caller's buffer here, including the final null; longer texts
// are cut.
const int kRoom = 196;

// The module's file in the program folder, else on the search path.
CString FindModule(const char* fileName)
{
    char folder[MAX_PATH] = "";
    GetModuleFolder(nullptr, folder, sizeof(folder));
    CString path = folder;
    path += "\\";
    path += fileName;
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        return path;
    char found[MAX_PATH];
    if (SearchPathA(nullptr, fileName, nullptr, sizeof(found), found, nullptr))
        return found;
    return CString();
}

void FileVersion(char* out, const char* fileName)
{
    if (!out)
        return;
    // Emptied first, so a module that is not found or has no version leaves an empty text.
    out[0] = 0;
    CString path = FindModule(fileName);
    CFileVersionInfo info;
    if (!path.IsEmpty() && info.Create(path))
        lstrcpynA(out, info.GetFileVersion(), kRoom);
}

// Reads the first two numbers: "2, 1, 0, 5" gives 2 and 1, and "6" gives 6 and 0. Text that does
// not start with a number is refused, which makes IsVersionOlder answer false.
bool ParseVersion(const char* text, int& major, int& minor)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    major = static_cast<int>(std::strtol(text, &end, 10));
    if (end == text)
        return false;
    minor = 0;
    while (*end == ',' || *end == '.' || *end == ' ')
        ++end;
    if (*end >= '0' && *end <= '9')
        minor = static_cast<int>(std::strtol(end, nullptr, 10));
    return true;
}

}  // namespace

int GetComponentVersions(char* windows, char* program, char* encoderFilter, char* encoderEngine, char* mpegLibrary,
                         char* burnEngine1, char* burnEngine2, char* cutLibrary, char* dvbLibrary)
{
    if (windows) {
        // The Windows text is built in a larger local buffer and then cut to the caller's size.
        char text[512] = "";
        GetWindowsVersionText(text);
        lstrcpynA(windows, text, kRoom);
    }
    if (program) {
        program[0] = 0;
        CFileVersionInfo info;
        if (info.Create(GetModuleHandleA(nullptr)))
            lstrcpynA(program, info.GetFileVersion(), kRoom);
    }
    FileVersion(encoderFilter, "mp2vencode.ax");
    FileVersion(encoderEngine, "mpv2engine.dll");
    FileVersion(mpegLibrary, "qorv.dll");
    FileVersion(cutLibrary, "Snipwise.dll");
    FileVersion(dvbLibrary, "dvbtodvd.dll");
    // The engine writes both texts in one call, so both buffers are needed; without the DLL or its
    // export they keep what the caller put there.
    if (burnEngine1 && burnEngine2) {
        if (HMODULE burn = LoadBurnEngineDll()) {
            if (auto proc = reinterpret_cast<BurnGetVersionFn>(
                    reinterpret_cast<void (*)()>(GetProcAddress(burn, BURN_EXPORT_GET_VERSION))))
                proc(burnEngine1, burnEngine2);
        }
    }
    return 1;
}

bool IsVersionOlder(const char* versionText, int major, int minor)
{
    int a = 0, b = 0;
    if (!ParseVersion(versionText, a, b))
        return false;
    // The minor number counts only when the major ones are equal: against 3.9, "3, 8" is older,
    // but "3, 10" and "4, 0" are not.
    return a < major || (a == major && b < minor);
}

void CheckOldComponents(const char* encoderEngine, const char* dvbLibrary, const char* cutLibrary)
{
    if (!g_Logger)
        return;
    if (IsVersionOlder(encoderEngine, 6, 0))
        g_Logger->Error("Old mpv2engine found. Please reinstall.");
    if (IsVersionOlder(dvbLibrary, 2, 1))
        g_Logger->Error("Old dvbtodvd.DLL found. Please reinstall.");
    if (IsVersionOlder(cutLibrary, 3, 9))
        g_Logger->Error("Old Snipwise.DLL found. Please reinstall.");
}
