// Writes the MP4, 3GP and WMV files of the output presets from raw
// pictures and PCM through the formats' compress sections, run to the end
// in Wine's graph, into $MVX_FIXTURE_DIR/convert/sections for the host
// check (check_section_outputs.sh). Five seconds of 25 fps video and 48 kHz
// stereo each. Then whole conversion graphs (BuildConversionGraph: source,
// front end, preprocessing and section) from ffmpeg-made AVIs: "WMV DSL
// 512" from RGB with PCM into "conv_dsl512.wmv", and the MP4 and 3GP
// presets from 640x480 YUV with MP3, whose splitter feeds both streams
// from one thread, into "conv_*.mp4" and "conv_h264.3gp".
#include "CompressSectionSupport.h"
#include "GraphWait.h"
#include "PushSource.h"
#include "TestFiles.h"

#include "ConvertOptions.h"
#include "PreviewSource.h"
#include "WmvRuntime.h"
#include "nFilterGraph.h"
#include "dsuMPEG4CompressProfile.h"
#include "dsuWMVCompressProfile.h"
#include "kstCompressProfile.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// In DirectShow's 100 ns units: 400000 is 40 ms, one picture at 25 fps, and 125 of them last 5
// seconds.
const REFERENCE_TIME kFrame25 = 400000;
const int kFrames = 125;

// CreateDirectoryA makes one level per call, so the parent comes first. The results are ignored
// because the directories may exist from an earlier run.
std::string Out(const std::string& name)
{
    CreateDirectoryA(mvxtest::fixturePath("convert", "").c_str(), nullptr);
    CreateDirectoryA(mvxtest::fixturePath("convert", "sections").c_str(), nullptr);
    return mvxtest::fixturePath("convert", "sections/" + name);
}

// Compares the whole name, so the double spaces inside the preset names count. Null when no preset
// matches; the callers report that as a failure.
template <class T> T* Find(nArray<T*>& list, const char* name)
{
    for (int i = 0; i < list.GetSize(); ++i)
        if (std::strcmp(list[i]->name, name) == 0)
            return list[i];
    return nullptr;
}

bool Run(sectiontest::SourceGraph& g, const char* what)
{
    // Waits up to five minutes. A graph that could not be run returns 0, which differs from
    // EC_COMPLETE and so fails here as well.
    const long code = g.Run(300000);
    if (code != EC_COMPLETE) {
        std::fprintf(stderr, "%s: the graph ended with %ld\n", what, code);
        return false;
    }
    return true;
}

// fps: the preset's rate, which the frame-rate converter in front of the
// section gives a conversion.
bool Mobile(dsuMPEG4CompressProfile* p, const char* file, int width, int height, int fps = 25)
{
    if (!p) {
        std::fprintf(stderr, "%s: preset missing\n", file);
        return false;
    }
    sectiontest::SourceGraph g;
    // Keeps the length at five seconds for other rates: at 15 fps, 125 * 15 / 25 = 75 pictures of
    // 666666 units. The multiplication must come first, since 15 / 25 is 0 in integers.
    IPin* video = g.Add(sectiontest::VideoSource(MEDIASUBTYPE_I420, width, height, kFrames * fps / 25, 10000000 / fps),
                        L"video");
    IPin* audio = g.Add(sectiontest::PcmSource(48000, 2, kFrames / 25.0), L"audio");
    const std::string path = Out(file);
    // Removes the output of an earlier run, which the host check could otherwise take for the
    // result of this one.
    DeleteFileA(path.c_str());
    const int result = p->BuildGraph(path.c_str(), video, audio, true);
    if (result != 0) {
        std::fprintf(stderr, "%s: BuildGraph returns %d\n", file, result);
        return false;
    }
    return Run(g, file);
}

// The position rather than the pointer, because kstCompressProfile selects its current preset by
// index.
template <class T> int IndexOf(nArray<T*>& list, const char* name)
{
    for (int i = 0; i < list.GetSize(); ++i)
        if (std::strcmp(list[i]->name, name) == 0)
            return i;
    return -1;
}

// The source (an input of the conversion fixtures) through the conversion
// graph of the format's preset.
bool Convert(int format, const char* preset, const char* source, const char* file)
{
    kstCompressProfile profile;
    profile.SelectVideoFormat(format);
    int index = -1;
    // Each format has its own list and its own current index, so the preset is looked up in the
    // list of the format chosen above. A missing preset stores -1, but the function returns before
    // that index is used.
    if (format == kstCompressProfile::FormatMP4)
        index = profile.m_CurrentMPEG4Profile = IndexOf(profile.MPEG4Profiles, preset);
    else if (format == kstCompressProfile::Format3GP)
        index = profile.m_CurrentM3GPProfile = IndexOf(profile.M3GPProfiles, preset);
    else
        index = profile.m_CurrentWMVProfile = IndexOf(profile.WMVProfiles, preset);
    if (index < 0) {
        std::fprintf(stderr, "%s: preset %s missing\n", file, preset);
        return false;
    }
    profile.UpdateCurrentPreprocessing();
    profile.m_bOverwriteFiles = true;
    const std::string path = Out(file);
    DeleteFileA(path.c_str());
    DirectShow::nFilterGraph graph;
    // The request just points at graph. Being declared after it, the request is destroyed first.
    PreviewSource request;
    request.m_SourcePath = mvxtest::fixturePath("convert", std::string("conversion/in/") + source).c_str();
    request.m_OutputPath = path.c_str();
    request.m_pGraph = &graph;
    // The output path is set in both the request and the profile, so that the two name the same
    // file.
    profile.m_OutputPath = request.m_OutputPath;
    const int result = profile.BuildConversionGraph(&request);
    if (result != 0) {
        std::fprintf(stderr, "%s: BuildConversionGraph returns %d\n", file, result);
        return false;
    }
    long code = 0;
    // A failed start or wait resets the code to 0, so a value left by the wait cannot pass for
    // completion. The limit is two minutes.
    if (!graph.Run() || FAILED(kit::WaitForGraphEnd(graph.GetGraphUnknown(), &code, 120000)))
        code = 0;
    // Stopped before the result is looked at, so the failure path leaves no running graph either.
    graph.Stop();
    if (code != EC_COMPLETE) {
        std::fprintf(stderr, "%s: the conversion ended with %ld\n", file, code);
        return false;
    }
    return true;
}

}  // namespace

int main()
{
    // The graphs and filters are COM objects, so this comes before the first of them. The objects
    // made below live in inner scopes or in Convert and are gone before CoUninitialize.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int failures = 0;
    {
        // One profile object supplies the presets for all the section runs. A failed output adds
        // one to failures and the next is still tried, so one run reports every broken preset.
        kstCompressProfile profile;
        failures += !Mobile(Find(profile.MPEG4Profiles, "iPod  AVC/H.264 320x240"), "ipod_h264.mp4", 320, 240);
        failures += !Mobile(Find(profile.MPEG4Profiles, "iPod  MPEG-4 320x240"), "ipod_mpeg4.mp4", 320, 240);
        failures += !Mobile(Find(profile.MPEG4Profiles, "Sony PSP  AVC/H.264 320x240"), "psp_h264.mp4", 320, 240);
        // This preset runs at 15 fps, so its source must deliver that rate itself: no frame-rate
        // converter stands in front of the section here.
        failures += !Mobile(Find(profile.M3GPProfiles, "3GP  AVC/H.264 176x144 (V6)"), "h264.3gp", 176, 144, 15);

        dsuWMVCompressProfile* wmv = Find(profile.WMVProfiles, "WMV DSL 512");
        // A missing Windows Media runtime counts as a failure, not as a skipped test, since the
        // host check expects the file.
        if (!g_WmvRuntime.IsAvailable() || !wmv) {
            std::fprintf(stderr, "WMV: no runtime or preset\n");
            ++failures;
        } else {
            sectiontest::SourceGraph g;
            IPin* video = g.Add(sectiontest::VideoSource(MEDIASUBTYPE_RGB24, 720, 576, kFrames, kFrame25), L"video");
            IPin* audio = g.Add(sectiontest::PcmSource(48000, 2, kFrames / 25.0), L"audio");
            const std::string path = Out("dsl512.wmv");
            DeleteFileA(path.c_str());
            const int result = wmv->BuildCompressSection(path.c_str(), video, audio, 0, nullptr);
            if (result != 0) {
                std::fprintf(stderr, "WMV: BuildCompressSection returns %d\n", result);
                ++failures;
            } else {
                failures += !Run(g, "dsl512.wmv");
            }
        }
    }
    // Set before the first conversion. Out has already made the parent directories, so a single
    // call is enough for the last level.
    g_ConvertOptions.TempDir = Out("temp").c_str();
    CreateDirectoryA(g_ConvertOptions.TempDir, nullptr);
    failures += !Convert(kstCompressProfile::FormatWMV, "WMV DSL 512", "rgb_pcm.avi", "conv_dsl512.wmv");
    const struct {
        int format;
        const char* preset;
        const char* file;
    } mobile[] = {
        {kstCompressProfile::FormatMP4, "iPod  MPEG-4 320x240", "conv_ipod_mpeg4.mp4"},
        {kstCompressProfile::FormatMP4, "iPod  AVC/H.264 320x240", "conv_ipod_h264.mp4"},
        {kstCompressProfile::FormatMP4, "Sony PSP  AVC/H.264 320x240", "conv_psp_h264.mp4"},
        {kstCompressProfile::Format3GP, "3GP  AVC/H.264 176x144 (V6)", "conv_h264.3gp"},
    };
    // All four read the same AVI, so a failure of just one points to its preset or section rather
    // than to the source.
    for (const auto& m : mobile)
        failures += !Convert(m.format, m.preset, "mpeg4_mp3.avi", m.file);
    CoUninitialize();
    return failures ? 1 : 0;
}
