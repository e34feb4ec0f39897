// Seconds of one track's whole run through kstCompressProfile::Convert, as
// the convert list runs it: for DVD, SVCD and VCD the conversion graph
// (decoding, preprocessing, the MPEG-2/MPEG-1 and audio encoders, the
// stream writers), then the multiplexing into the program stream; for MP4
// the graph through the H.264 and AAC encoders into the MP4 writer.
// bench_profile_run.sh prints them beside ffmpeg making the same kind of
// file from the same source.
//   convert_bench_profile_run.exe SOURCE OUTPUT [dvd|svcd|vcd|mp4]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>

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
    const struct {
        const char* name;
        int format;
        const char* label;
    } kFormats[] = {
        {"dvd", kstCompressProfile::FormatDVD, "DVD"},
        {"svcd", kstCompressProfile::FormatSVCD, "SVCD"},
        {"vcd", kstCompressProfile::FormatVCD, "VCD"},
        {"mp4", kstCompressProfile::FormatMP4, "MP4"},
    };
    const char* asked = argc > 3 ? argv[3] : "dvd";
    int chosen = -1;
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(asked, kFormats[i].name) == 0)
            chosen = i;
    if (argc < 3 || chosen < 0) {
        std::fprintf(stderr, "usage: convert_bench_profile_run SOURCE OUTPUT [dvd|svcd|vcd|mp4]\n");
        return 2;
    }
    const int format = kFormats[chosen].format;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    nLogger log;
    nLogger::SetErrorPresenter([](const char* text) { std::fprintf(stderr, "error: %s\n", text); });
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    g_ConvertOptions.TempDir = temp;

    kstCompressProfile profile;
    profile.SelectVideoFormat(format);
    if (kstCompressProfile::IsMpegFormat(format)) {
        // The format's own profile: VCD, SVCD, DVD.
        profile.m_CurrentMPEGProfile = format == kstCompressProfile::FormatVCD    ? 0
                                       : format == kstCompressProfile::FormatSVCD ? 1
                                                                                  : 2;
    }
    if (format == kstCompressProfile::FormatMP4) {
        // The H.264 preset the suite's MP4 row and bench_wmvmp4.sh take.
        for (int i = 0; i < profile.MPEG4Profiles.GetSize(); ++i)
            if (CString(profile.MPEG4Profiles[i]->name) == "iPod  AVC/H.264 320x240")
                profile.m_CurrentMPEG4Profile = i;
    }
    profile.UpdateCurrentPreprocessing();
    // Re-encoded like any other source, as ffmpeg's -target does.
    if (kstCompressProfile::IsMpegFormat(format))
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
    std::printf("ours %s whole run: %.2f s (%d part)\n", kFormats[chosen].label, seconds, completion.parts);
    CoUninitialize();
    return 0;
}
