// Burning the disc project's image: through the burn library vexaBurn.dll
// (option "BurnEngine" 0) or the burn program VexaBurn.exe (any other
// value). A burn counts only when the engine says so: the library's Show
// returned 0, or the program started and exited 0. Only then may the image
// be deleted ("DeleteTempImages"); a failed burn always leaves it in place.
#include <cstring>
#include <string>
#include <vector>

#include <vexaburn.h>

#include "AppRegistry.h"
#include "BurnEngineDll.h"
#include "BurnLibrary.h"
#include "BurnResource.h"
#include "DiscProjectHost.h"
#include "DiscProjectResource.h"
#include "ExportBinding.h"
#include "ProcessUtilities.h"
#include "kstArchiveModule.h"
#include "nLogger.h"

int __cdecl BurnDllLogCallback();

namespace {

const char kBurnProgram[] = "VexaBurn.exe";

// The device scan of a burn without a stored device: every device is
// logged with its six write flags; the last one that writes anything wins.
CString ScanForBurner(BurnDeviceList* list)
{
    CString found;
    for (int i = 0; list && i < list->count; ++i) {
        const BurnDevice* device = list->devices ? list->devices[i] : nullptr;
        if (LogBurnDeviceCaps(device))
            found = device->name ? device->name : "";
    }
    return found;
}

}  // namespace

bool LoadBurnLibrary(BurnLibrary& library)
{
    library = BurnLibrary();
    library.module = GetDiscProjectHost().LoadBurnEngine();
    if (!library.module) {
        if (g_Logger)
            g_Logger->ErrorId(IDS_NO_BURN_DLL, "");
        return false;
    }
    library.initOptions = BindExport<BurnInitOptionsFn>(library.module, BURN_EXPORT_INIT_OPTIONS);
    library.show = BindExport<BurnShowFn>(library.module, BURN_EXPORT_SHOW);
    return true;
}

CString BurnLogPath()
{
    nFilePath log = nFilePath(GetDiscProjectHost().GetLogFolder()).Combine("Burn.log");
    log.EnsureFolder();
    return log.GetPath();
}

int BurnModeOf(int projectType)
{
    return projectType == nArchiveTrackArray::VCD || projectType == nArchiveTrackArray::SVCD ? BURN_MODE_CUE_SHEET
                                                                                             : BURN_MODE_ISO_IMAGE;
}

CString BurnFileOf(int projectType, const char* imagePath)
{
    // A cue sheet burns by the name the VCD writer gave it.
    return ImageFilesOf(projectType, imagePath).front().c_str();
}

bool kstArchiveModule::Burn()
{
    // (Image creation may have pointed the request at the module's own path.)
    if (m_Request.m_ImageFile && m_Request.m_ImageFile != m_ImagePath.GetPath())
        m_ImagePath = m_Request.m_ImageFile;
    // The image burns by the names its writer gave it, or not at all: never
    // an older image of another name in its place.
    const std::vector<std::string> files = ImageFilesOf(m_Request.m_ProjectType, m_ImagePath.GetPath());
    for (const std::string& file : files)
        if (!nFilePath(file.c_str()).IsFile()) {
            if (g_Logger)
                g_Logger->ErrorId(IDS_IMAGE_NOT_LOADED, file.c_str());
            return false;
        }
    bool result = GetDiscProjectHost().GetBurnEngine() == 0 ? BurnWithDll() : BurnWithProgram();
    if (result && GetDiscProjectHost().GetDeleteTempImages())
        for (const std::string& file : files) {
            if (g_Logger)
                g_Logger->Log("Burn: deleting the image %s", file.c_str());
            ::DeleteFileA(file.c_str());
        }
    return result;
}

bool kstArchiveModule::BurnWithDll()
{
    DiscProjectHost& host = GetDiscProjectHost();
    BurnLibrary burn;
    if (!LoadBurnLibrary(burn))
        return false;
    HMODULE library = burn.module;
    BurnShowFn show = burn.show;
    if (!burn.initOptions || !show) {
        if (g_Logger)
            g_Logger->Error("Internal Error: wrong burn dll");
        return false;
    }
    BurnOptions* options = nullptr;
    if (burn.initOptions(&options) != 0 || !options) {
        if (g_Logger)
            g_Logger->Error("Internal Error: wrong burn dll");
        return false;
    }
    // Every text handed to the library lives here until Show has returned.
    std::string file = m_ImagePath.GetPath();
    options->mode = BURN_MODE_ISO_IMAGE;
    options->files = nullptr;
    options->zero = 0;
    options->path = file.c_str();
    options->log = BurnDllLogCallback;

    std::string device = static_cast<const char*>(host.GetBurner());
    if (!device.empty()) {
        options->device = device.c_str();
        if (g_Logger)
            g_Logger->Log("Burn Device Name = %s", device.c_str());
    } else {
        if (g_Logger)
            g_Logger->Warning("Warning! No Burn Device Name");
        BurnGetInformationsFn getInformations =
            BindExport<BurnGetInformationsFn>(library, BURN_EXPORT_GET_INFORMATIONS);
        if (!getInformations) {
            if (g_Logger)
                g_Logger->ErrorId(IDS_OUTSIDE_TEXT, "Illegal Burning DLL");
            options->path = nullptr;
            return false;
        }
        BurnDeviceList* list = nullptr;
        getInformations(&list);
        CString found = ScanForBurner(list);
        if (!found.IsEmpty())
            host.SetBurner(found);
        device = static_cast<const char*>(found);
        if (device.empty()) {
            if (g_Logger)
                g_Logger->Warning("Warning! Still No Burn Device Name");
            options->device = nullptr;
        } else {
            // The device just found burns this disc too, not only the next.
            options->device = device.c_str();
        }
    }

    if (BurnSetUseInternalFn setUseInternal = BindExport<BurnSetUseInternalFn>(library, BURN_EXPORT_SET_USE_INTERNAL))
        setUseInternal(host.GetUseInternalASPI());
    else if (g_Logger)
        g_Logger->ErrorId(IDS_OUTSIDE_TEXT, "Illegal Burning DLL");

    const int projectType = m_Request.m_ProjectType;
    options->mode = BurnModeOf(projectType);
    file = static_cast<const char*>(BurnFileOf(projectType, m_ImagePath.GetPath()));
    options->path = file.c_str();

    bool result = false;
    if (!nFilePath(file.c_str()).Exists()) {
        if (g_Logger)
            g_Logger->ErrorId(IDS_IMAGE_NOT_LOADED, file.c_str());
    } else {
        if (g_Logger)
            g_Logger->Log("Calling BurnDLL. Mode=%d, File = %s", options->mode, file.c_str());
        bool ready = true;
        CString logPath;
        if (AppRegGetInt(REGVAL_LOG_BURN, 0) != 0) {
            BurnSetLogFn setLog = BindExport<BurnSetLogFn>(library, BURN_EXPORT_SET_LOG);
            if (!setLog) {
                if (g_Logger)
                    g_Logger->InfoId(IDS_IMAGE_NOT_LOADED, "");
                ready = false;
            } else {
                logPath = BurnLogPath();
                setLog(1, logPath);
            }
        }
        if (ready) {
            int shown = show(options);
            if (g_Logger)
                g_Logger->Log("BurnDLL: Show returned %d", shown);
            result = shown == 0;
        }
    }
    // The record is the library's: nothing of ours stays in it.
    options->path = nullptr;
    options->device = nullptr;
    return result;
}

bool kstArchiveModule::BurnWithProgram()
{
    if (GetDiscProjectHost().GetNeroBurner().IsEmpty() && g_Logger)
        g_Logger->Warning("Warning! No Burn Device Name");
    CString path = BurnFileOf(m_Request.m_ProjectType, m_ImagePath.GetPath());
    return RunBurnProgram(path) == 0;
}

int RunBurnProgram(const char* imagePath)
{
    if (!imagePath)
        imagePath = "";
    if (g_Logger)
        g_Logger->Log("VexaBurn %s %s", kBurnProgram, imagePath);
    bool started = false;
    int result = RunProgramAndWait(kBurnProgram, imagePath, "burn", nullptr, &started);
    if (result == 0 && !started)
        result = kBurnProgramNotStarted;
    if (result == kBurnProgramNotStarted) {
        if (g_Logger)
            g_Logger->Error("Could not start Module (%s & %s)", kBurnProgram, imagePath);
    } else if (result < 0) {
        if (g_Logger)
            g_Logger->Error("Could not load Module (%s & %s)", kBurnProgram, imagePath);
    } else if (result > 0) {
        if (g_Logger)
            g_Logger->Warning("Return Value %d \r\n(%s & %s)", result, kBurnProgram, imagePath);
    }
    return result;
}
