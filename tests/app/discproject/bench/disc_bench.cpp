// Benchmark (not a test): one DVD project of the given program stream to
// image (start menu, demultiplexing, VOBs, VIDEO_TS, UDF/ISO image) with the
// folders in WORK; prints the seconds it took. With "window" the program's
// progress window is made first, as the main window makes it, and the job
// shows it, moves its bar and handles its messages as in the program.
//   discproject_bench.exe STREAM WORK [window]
#include <windows.h>

#include <cstdio>
#include <string>

#include "DiscProjectHost.h"
#include "dlgArchiveProgress.h"
#include "DiscProjectResource.h"
#include "iArchiveTrack.h"
#include "kstArchiveMenu.h"
#include "kstArchiveModule.h"
#include "nLogger.h"

namespace {

class BenchHost : public DiscProjectHost {
public:
    explicit BenchHost(const std::string& work) : m_Work(work) {}
    CString GetItemDir() override { return (m_Work + "\\item").c_str(); }
    CString GetTempDir() override { return (m_Work + "\\temp").c_str(); }
    CString GetImageDir() override { return (m_Work + "\\image").c_str(); }
    CString GetDiskVolumeID() override { return "BENCH"; }
    std::string m_Work;
};

class StreamTrack : public iArchiveTrack {
public:
    explicit StreamTrack(const char* path) : m_Path(path) {}
    const char* GetTitle() override { return "Title"; }
    iDib* GetThumbnail() override { return nullptr; }
    const char* GetInfoText(int stream) override { return stream == 0 ? m_Path.c_str() : ""; }
    int GetInfo(int) override { return 1; }
    std::string m_Path;
};

void Quiet(const char* text)
{
    std::fprintf(stderr, "error: %s\n", text);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || (argc > 3 && std::string(argv[3]) != "window")) {
        std::fprintf(stderr, "usage: discproject_bench STREAM WORK [window]\n");
        return 2;
    }
    const bool window = argc > 3;
    dlgArchiveProgress progress;
    if (window && !progress.Create(IDD_ARCHIVE_PROGRESS, nullptr)) {
        std::fprintf(stderr, "discproject_bench: the progress window could not be made\n");
        return 1;
    }
    nLogger::SetErrorPresenter(Quiet);
    nLogger log;
    std::string work = argv[2];
    for (const char* folder : {"\\item", "\\temp", "\\image"})
        ::CreateDirectoryA((work + folder).c_str(), nullptr);
    BenchHost host(work);
    SetDiscProjectHost(&host);
    StreamTrack track(argv[1]);
    iArchiveMenu* menu = kstArchiveMenu::Create();
    nArchiveTrackArray request;
    request.m_Tracks.Add(&track);
    request.m_pMenu = menu;
    request.m_ProjectType = 2;
    request.m_TVStandard = 1;
    request.m_Mode = 1;
    std::string image = work + "\\image\\bench.iso";
    request.m_ImageFile = image.c_str();
    LARGE_INTEGER frequency, t0, t1;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&t0);
    bool ok = DoArchive(&request);
    ::QueryPerformanceCounter(&t1);
    menu->Destroy();
    SetDiscProjectHost(nullptr);
    if (window) {
        progress.DestroyWindow();
        g_pArchiveProgress = nullptr;
    }
    if (!ok) {
        std::printf("disc project failed\n");
        return 1;
    }
    std::printf("disc project to image%s: %.2f s\n", window ? " with the progress window" : "",
                double(t1.QuadPart - t0.QuadPart) / double(frequency.QuadPart));
    return 0;
}
