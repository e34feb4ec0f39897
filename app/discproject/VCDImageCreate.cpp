// The VCD/SVCD road of the archive module: the start menu as a still-picture
// program stream and the tracks handed to the VCD image library, which
// writes the cue sheet and its bin file.
#include <cstdint>
#include <cstring>
#include <string>

#include "DebugTrace.h"
#include "DiscProjectHost.h"
#include "DiscProjectResource.h"
#include "ProcessUtilities.h"
#include "VcdImageLibrary.h"
#include "dlgArchiveProgress.h"
#include "iArchiveMenu.h"
#include "iArchiveTrack.h"
#include "kstArchiveModule.h"
#include "nLogger.h"
#include "nUnfinishedOutputs.h"

namespace {

// The first fatal message of the running Create; the library returns by
// itself after it, and the creation then fails with it.
bool g_VcdFatal = false;
CString g_VcdFatalText;

// The last write time of a file, 0 when there is none.
std::uint64_t WriteStamp(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!::GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Removes a file the failed run wrote; an earlier image it never touched stays.
void RemoveIfWritten(const char* path, std::uint64_t before)
{
    const std::uint64_t now = WriteStamp(path);
    if (now != 0 && now != before)
        ::DeleteFileA(path);
}

void ErrorText(const char* text)
{
    if (g_Logger)
        g_Logger->ErrorId(IDS_OUTSIDE_TEXT, text);
}

}  // namespace

int WINAPI VcdProgressCallback(int done, int total)
{
    dlgArchiveProgress* progress = g_pArchiveProgress;
    if (!progress)
        return 0;
    // The bar and the window's messages a few times a second, as for the
    // DVD road; Stop ends the image library's writing.
    static DWORD s_Pumped = 0;
    const DWORD now = ::GetTickCount();
    if (now - s_Pumped >= kArchivePumpInterval || done >= total) {
        s_Pumped = now;
        progress->SetRange(total);
        progress->SetProgress(done);
        PumpMessages(false);
    }
    return progress->IsCancelled() ? kArchiveStop : 0;
}

int WINAPI VcdLogCallback(int type, const char* text)
{
    if (!text)
        text = "";
    switch (type) {
    case 1:
    case 2:
        if (g_Logger)
            g_Logger->InfoId(IDS_OUTSIDE_TEXT, text);
        DbgLogString(LOG_TRACE, type == 1 ? 3 : 2, text);
        break;
    case 3:
        ErrorText(text);
        break;
    case 4:
    case 5:
        if (!g_VcdFatal) {
            g_VcdFatal = true;
            g_VcdFatalText = text;
        }
        break;
    default:
        break;
    }
    return 0;
}

// The cue and bin names of an image path: a final ".cue" or ".bin" (exact
// case) is replaced, anything else kept.
void VcdImageNames(const char* imagePath, CString& cue, CString& bin)
{
    std::string base = imagePath ? imagePath : "";
    if (base.size() >= 4) {
        std::string tail = base.substr(base.size() - 4);
        if (tail == ".cue" || tail == ".bin")
            base.resize(base.size() - 4);
    }
    cue = (base + ".cue").c_str();
    bin = (base + ".bin").c_str();
}

int VcdCDSizeCode(const kstArchiveModule& module)
{
    if (module.m_MediumSize > EstimateMuxedSize(700, 1024, module.m_SectorSize))
        return 2;
    if (module.m_MediumSize > EstimateMuxedSize(650, 1024, module.m_SectorSize))
        return 1;
    return 0;
}

bool kstArchiveModule::VCDImageCreate()
{
    if (g_Logger)
        g_Logger->Log("VCDImageCreate");
    DiscProjectHost& host = GetDiscProjectHost();
    iArchiveMenu* menu = m_Request.m_pMenu;
    if (!menu) {
        if (g_Logger)
            g_Logger->Warning("No VCD Menu.");
    } else if (!menu->Create(&m_Request.m_Tracks, m_Request.m_ProjectType, m_Request.m_TVStandard)) {
        ErrorText("Could not create VCD menu");
    }

    const char* imagePath = m_Request.m_ImageFile ? m_Request.m_ImageFile : m_ImagePath.GetPath();
    // An image path longer than a path may be is refused rather than cut.
    if (std::strlen(imagePath) > static_cast<size_t>(nFilePath::MaxLength)) {
        ErrorText("Image path too long");
        return false;
    }
    nFilePath(imagePath).EnsureFolder();
    CString cue, bin;
    VcdImageNames(imagePath, cue, bin);

    const VcdImageLibrary* library = BindVcdImageLibrary();
    if (!library) {
        ErrorText("Illegal burn dll");
        return false;
    }
    if (g_Logger)
        g_Logger->Log("VCDImageCreate: dll loaded: %s", library->fileName);
    void* handle = library->InitVideoCD();
    if (!handle) {
        ErrorText("could not create burn engine");
        return false;
    }
    const int trackCount = m_Request.m_Tracks.GetSize();
    if (trackCount == 0 && g_Logger)
        g_Logger->ErrorId(IDS_NO_VCD_DATA, "");
    library->SetCDSize(handle, VcdCDSizeCode(*this));

    if (menu) {
        const char* menuFile = menu->GetMenuFile();
        DbgLog((LOG_TRACE, 1, "VCDImage: MenuMuxFile %s", menuFile ? menuFile : ""));
        if (menuFile && *menuFile) {
            nFilePath path(menuFile);
            CString folder = path.GetFolder();
            CString full = folder + "\\" + path.Name;
            library->SetMenufile(handle, full);
        }
    }
    bool result = true;
    for (int i = 0; i < trackCount; ++i) {
        const char* path = m_Request.m_Tracks[i]->GetInfoText(0);
        if (!path)
            path = "";
        if (std::strlen(path) > 259) {
            ErrorText("Track path too long");
            result = false;
            break;
        }
        DbgLog((LOG_TRACE, 1, "VCDImage: Archive Track %d/%d: %s", i, trackCount, path));
        library->AddTracks(handle, path);
    }
    if (result) {
        library->SetType(handle, m_Request.m_ProjectType == nArchiveTrackArray::VCD ? 1 : 2);
        library->SetCuefile(handle, cue);
        library->SetBinfile(handle, bin);
        library->SetVolumeName(handle, host.GetDiskVolumeID());
        library->SetLog(handle, VcdLogCallback);
        library->SetEnableMenu(handle, host.GetEnableVCDMenu());

        dlgArchiveProgress* progress = g_pArchiveProgress;
        if (progress)
            progress->ShowWindow(SW_SHOW);
        DbgLog((LOG_TRACE, 1, "VCDImage: Create"));
        g_VcdFatal = false;
        g_VcdFatalText.Empty();
        // Listed as unfinished until the library has returned: a run killed
        // meanwhile leaves the image to be removed at the next start.
        nUnfinishedOutputs::Begin(static_cast<const char*>(cue));
        nUnfinishedOutputs::Begin(static_cast<const char*>(bin));
        const std::uint64_t cueBefore = WriteStamp(cue), binBefore = WriteStamp(bin);
        library->Create(handle, VcdProgressCallback);
        if (ArchiveStopped()) {
            // Whatever the library made of the stop, nothing half written stays.
            ::DeleteFileA(cue);
            ::DeleteFileA(bin);
            if (g_Logger)
                g_Logger->Warning("VCD image creation stopped: the image %s was not made",
                                  static_cast<const char*>(bin));
            result = false;
        } else if (g_VcdFatal) {
            // A failed image is no result: neither of its files stays.
            ErrorText(g_VcdFatalText);
            RemoveIfWritten(cue, cueBefore);
            RemoveIfWritten(bin, binBefore);
            result = false;
        } else {
            if (g_Logger)
                g_Logger->Log("VCDImageCreate: image %s finished", static_cast<const char*>(bin));
            if (progress)
                progress->SetStatusText("Creating Cuesheet...");
        }
        g_VcdFatal = false;
        nUnfinishedOutputs::End(static_cast<const char*>(cue));
        nUnfinishedOutputs::End(static_cast<const char*>(bin));
    }
    library->ReleaseVideoCD(handle);
    // The rendered menu is the run's temporary file.
    if (menu && (!result || host.GetDeleteTempFiles()))
        menu->RemoveMenuFiles();
    if (g_pArchiveProgress)
        g_pArchiveProgress->ShowWindow(SW_HIDE);
    return result;
}
