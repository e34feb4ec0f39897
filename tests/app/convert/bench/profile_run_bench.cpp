// Seconds of one track's whole run to DVD through kstCompressProfile::
// Convert: the conversion graph (decoding, the MPEG-2 and audio encoders,
// the stream writers), then the multiplexing into the program stream, as
// the convert list runs it. bench_profile_run.sh prints it beside ffmpeg's
// "-target pal-dvd" of the same source.
//   convert_bench_profile_run.exe SOURCE OUTPUT
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "ConvertOptions.h"
#include "PreviewSource.h"
#include "kstCompressProfile.h"
#include "nLogger.h"

namespace {

class Completion : public kstCompressProfile::Notify {
public:
    void OnConvertProgress() override {}
    void OnConvertComplete(ConvertResultArray& results) override
    {
        done = true;
        failed = results.m_bFailed;
        parts = results.GetCount();
    }
    bool done = false;
    bool failed = false;
    int parts = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: convert_bench_profile_run SOURCE OUTPUT\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    nLogger log;
    nLogger::SetErrorPresenter([](const char* text) { std::fprintf(stderr, "error: %s\n", text); });
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    g_ConvertOptions.TempDir = temp;

    kstCompressProfile profile;
    profile.SelectVideoFormat(kstCompressProfile::FormatDVD);
    profile.m_CurrentMPEGProfile = 2;
    profile.UpdateCurrentPreprocessing();
    // Re-encoded like any other source, as ffmpeg's -target does.
    profile.GetCurrentMPEGProfile()->AllowDirectVideo = false;
    Completion completion;
    PreviewSource request;
    request.m_bFirstTrack = true;
    request.m_pNotify = &completion;
    request.m_SourcePath = argv[1];
    request.m_OutputPath = argv[2];

    const auto start = std::chrono::steady_clock::now();
    if (!profile.Convert(&request)) {
        std::fprintf(stderr, "the conversion did not start\n");
        return 1;
    }
    MSG msg;
    while (!completion.done && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (completion.failed || completion.parts == 0) {
        std::fprintf(stderr, "the conversion failed\n");
        return 1;
    }
    std::printf("ours DVD whole run: %.2f s (%d part)\n", seconds, completion.parts);
    CoUninitialize();
    return 0;
}
