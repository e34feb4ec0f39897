// The data road of the archive module: the tracks' files handed to the burn
// library as a file list, which writes them into an ISO 9660 image.
#include <cstring>
#include <string>
#include <vector>

#include <vexaburn.h>

#include "BurnEngineDll.h"
#include "BurnLibrary.h"
#include "DiscProjectHost.h"
#include "DiscProjectResource.h"
#include "ExportBinding.h"
#include "FileHelpers.h"
#include "iArchiveTrack.h"
#include "kstArchiveModule.h"
#include "nLogger.h"

// No parameters are declared, so nothing the library may pass is read and the log gets the fixed
// prefix alone. Under __cdecl the caller removes the arguments, which keeps the stack balanced.
int __cdecl BurnDllLogCallback()
{
    if (g_Logger)
        g_Logger->Error("BurnDLL-Log:");
    return 0;
}

// Entry points and path lengths are checked before the option record is fetched, so a refused
// request neither creates the image folder nor reaches the library. The result of show then
// decides the return value.
bool kstArchiveModule::DataImageCreate()
{
    DiscProjectHost& host = GetDiscProjectHost();
    BurnLibrary burn;
    if (!LoadBurnLibrary(burn))
        return false;
    BurnInitOptionsFn initOptions = burn.initOptions;
    BurnShowFn show = burn.show;
    if (!initOptions || !show) {
        if (g_Logger)
            g_Logger->Error(!show ? "Internal Error: Illegal burning dll (Show)"
                                  : "Internal Error: Illegal burning dll (InitOptions)");
        return false;
    }

    // Paths the library takes: refused when too long rather than cut.
    const char* image = m_Request.m_ImageFile ? m_Request.m_ImageFile : m_ImagePath.GetPath();
    std::vector<std::string> files;
    for (int i = 0; i < m_Request.m_Tracks.GetSize(); ++i) {
        const char* path = m_Request.m_Tracks[i]->GetInfoText(0);
        // A track without a path still adds an empty string, which keeps one entry per track.
        files.push_back(path ? path : "");
        // 1039 characters still pass, 1040 are refused; the message shows the first 64.
        if (files.back().size() > 1039) {
            if (g_Logger)
                g_Logger->Error("Burn: path too long: %.64s...", files.back().c_str());
            return false;
        }
    }
    if (std::strlen(image) > static_cast<size_t>(nFilePath::MaxLength)) {
        if (g_Logger)
            g_Logger->Error("Burn: image path too long");
        return false;
    }

    BurnOptions* options = nullptr;
    if (initOptions(&options) != 0 || !options) {
        if (g_Logger)
            g_Logger->Error("Internal Error: Illegal burning dll (InitOptions)");
        return false;
    }
    const std::string imageFile = image;
    nFilePath(image).EnsureFolder();
    if (g_Logger)
        g_Logger->Log("Burn: file=%s", imageFile.c_str());
    // The pointers are taken only once files is complete: a later push_back could move the strings
    // and leave them dangling.
    std::vector<const char*> list;
    for (const std::string& file : files)
        list.push_back(file.c_str());
    // The null ends the list, as no count goes into the options.
    list.push_back(nullptr);
    // Copied into a string because the returned CString is a temporary, gone at the end of this
    // statement, while options points at the text until show returns.
    const std::string volume = static_cast<const char*>(host.GetDiskVolumeID());
    options->mode = BURN_MODE_FILE_LIST;
    options->path = imageFile.c_str();
    options->zero = 0;
    options->files = list.data();
    options->log = BurnDllLogCallback;
    options->volumeName = volume.c_str();
    if (g_Logger)
        g_Logger->Log("Calling BurnDLL");
    // A failure's reason is the system's error the library leaves, if any.
    ::SetLastError(ERROR_SUCCESS);
    int result = show(options);
    // Read at once, before another call can replace the thread's last error.
    const DWORD error = result != 0 ? ::GetLastError() : ERROR_SUCCESS;
    // The record is the library's: nothing of ours stays in it.
    options->path = nullptr;
    options->files = nullptr;
    options->volumeName = nullptr;
    if (result != 0) {
        // Stays empty when there is no system text, so the message then ends after the result, as
        // in "failed (3)".
        CString reason;
        if (error != ERROR_SUCCESS && GetSystemErrorText(error, reason))
            reason = ": " + reason;
        if (g_Logger)
            g_Logger->Error("Burn: the data image %s failed (%d)%s", imageFile.c_str(), result,
                            static_cast<const char*>(reason));
        return false;
    }
    return true;
}
