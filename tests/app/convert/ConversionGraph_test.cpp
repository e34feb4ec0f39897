// The conversion graph of a track in Wine's graph manager with the
// system's filters and the stand-ins: what BuildConversionGraph puts into
// the graph for each format and source, and graphs run to their end whose
// outputs the host check judges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "nFilterGraph.h"

#include <imux.h>
#include <outside_filters.h>
#include <preprocessing_filters.h>
#include <resize_interfaces.h>
#include <vdubwrap_interface.h>

#include "ConvertOptions.h"
#include "ByteTransform.h"
#include "ClassRegistration.h"
#include "GraphDiagnostics.h"
#include "GraphTestSupport.h"
#include "GraphWait.h"
#include "OverwriteQuestion.h"
#include "PreviewSource.h"
#include "SourceAspect.h"
#include "TestFiles.h"
#include "kstCompressProfile.h"
#include "nLogger.h"

namespace {

std::string in(const std::string& name)
{
    // The prefix uses forward slashes and callers may add more folders with backslashes, as the
    // DVD title case does; Windows takes both in one path.
    return mvxtest::fixturePath("convert", "conversion/in/" + name);
}

std::string out(const std::string& name)
{
    return mvxtest::fixturePath("convert", "conversion/out/" + name);
}

// The temporary folder of the running test: the cases run side by side,
// and a DVD title's list file is named after the second it was made in.
std::string tempDir()
{
    // current_test_info() is null outside a running test, so this may be called from a test body
    // but not from a static initialiser. The suite name is left out of the folder, so two tests of
    // the same name in different suites would share one.
    return out("temp\\" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
}

// The surroundings of one job: COM, the log and the global options. It has to be declared before
// the profile, the graph and the request of a case: locals die in reverse order, so their COM
// objects are gone before the destructor calls CoUninitialize. Cases in a loop each make their
// own, which starts them from the same defaults.
struct Quiet {
    Quiet()
    {
        // When the thread already has COM, as in a test with an outer scope, the call still counts
        // and has to be matched by the CoUninitialize in the destructor.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // Some cases provoke errors on purpose. The empty presenter takes them without showing
        // anything, and the log still answers what was reported.
        nLogger::SetErrorPresenter([](const char*) {});
        // The options are global, so a DshowMux set by one case would reach the next without this
        // reset. It comes before the temporary folder, which it would wipe, and for the same
        // reason a case sets its own options after it has made its Quiet.
        g_ConvertOptions = ConvertOptions();
        g_ConvertOptions.TempDir = tempDir().c_str();
        // Also global: the wide.avi case sets it to 3, and the next case must not inherit that.
        g_SourceAspectCode = 0;
    }
    ~Quiet()
    {
        // HasFailure covers the whole test up to now, so in a loop the cases after a failed one
        // print their logs too.
        if (::testing::Test::HasFailure())
            for (int i = 0; i < log.GetCount(); ++i)
                std::printf("log: %s\n",
                            static_cast<const char*>(static_cast<kstLogEntry*>(log.GetItem(i))->m_strText));
        nLogger::SetErrorPresenter(nullptr);
        CoUninitialize();
    }
    nLogger log;
    // Compares whole entries, not parts of them: the caller has to give the full text, including
    // any number formatted into it. The cast is unchecked and relies on the log's items being
    // kstLogEntry objects.
    bool Has(const std::string& text)
    {
        for (int i = 0; i < log.GetCount(); ++i)
            if (text == static_cast<const char*>(static_cast<kstLogEntry*>(log.GetItem(i))->m_strText))
                return true;
        return false;
    }
};

std::vector<std::string> FilterNames(DirectShow::nFilterGraph& graph)
{
    // Stays empty when the graph cannot be enumerated, so a check for a present filter then fails.
    std::vector<std::string> names;
    IEnumFilters* filters = nullptr;
    if (FAILED(graph.GetGraphBuilder()->EnumFilters(&filters)))
        return names;
    IBaseFilter* filter = nullptr;
    // Asked for one filter at a time, Next returns S_OK for each one and S_FALSE at the end. Each
    // filter comes with a reference that the loop has to release.
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        // Zeroed, so that a failing query leaves an empty name and a null graph pointer instead of
        // stray values.
        FILTER_INFO info = {};
        filter->QueryFilterInfo(&info);
        char name[256] = {};
        // achName holds 128 characters with its terminator. Even at two bytes a character that is
        // 127 * 2 + 1 = 255 bytes, which fits into the 256 of the buffer.
        WideCharToMultiByte(CP_ACP, 0, info.achName, -1, name, sizeof(name), nullptr, nullptr);
        names.push_back(name);
        // QueryFilterInfo adds a reference to the graph; kept, it would hold the graph alive
        // beyond its owner.
        if (info.pGraph)
            info.pGraph->Release();
        filter->Release();
    }
    filters->Release();
    return names;
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    // The whole name has to match, case included. A filter that the graph manager numbered because
    // its name was taken is not found under the plain name.
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A profile converting to the format, with the MPEG sub-profile of its
// standard when it is an MPEG one.
void Select(kstCompressProfile& profile, int format)
{
    // The format comes first: the MPEG index and the preprocessing below belong to the selected
    // format.
    profile.SelectVideoFormat(format);
    if (kstCompressProfile::IsMpegFormat(format))
        profile.m_CurrentMPEGProfile = format == 50 ? 0 : (format == 82 ? 1 : 2);
    // Callers fetch GetCurrentPreprocessing() after Select and change what they get, so Select has
    // to come before any such setting.
    profile.UpdateCurrentPreprocessing();
    // The fixed output names exist from earlier runs and cases, and this keeps the overwrite
    // question away. A test that wants the question clears the flag after Select.
    profile.m_bOverwriteFiles = true;
}

// Builds a conversion in its constructor and keeps the graph for the checks and for Run. The
// request holds a plain pointer to the graph member, so an object of this type must not be copied
// or moved. The profile is used during construction and not kept.
struct Build {
    DirectShow::nFilterGraph graph;
    PreviewSource request;
    // A value that none of the tests expects: they look for 0, 1 and -1.
    int result = -100;
    Build(kstCompressProfile& profile, const std::string& source, const std::string& output)
    {
        request.m_SourcePath = source.c_str();
        request.m_OutputPath = output.c_str();
        // The caller supplies the graph here, so the filters can be looked at after the build.
        // ConvertBuildsAPreviewIntoItsOwnGraph shows the other way, with the pointer left unset.
        request.m_pGraph = &graph;
        profile.m_OutputPath = request.m_OutputPath;
        result = profile.BuildConversionGraph(&request);
    }
    // Returns the event code that ended the graph. 0 stands for a graph that did not start; it
    // cannot be mistaken for success, since EC_COMPLETE is 1. The graph is stopped before the
    // return, so callers look at the output file afterwards.
    long Run()
    {
        if (!graph.Run())
            return 0;
        long code = 0;
        kit::WaitForGraphEnd(graph.GetGraphUnknown(), &code, 120000);
        graph.Stop();
        return code;
    }
};

// The MPEG-2 encoder among the video compressors.
const char kMpegCompressor[] = "@device:sw:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\Tervalis MPEG Video Encoder";

// AVI through the MPEG-2 encoder from the video compressors.
void SelectAviWithMpegEncoder(kstCompressProfile& profile)
{
    Select(profile, kstCompressProfile::FormatAVI);
    // The profile of the selected format, so Select has to run first. The pointer refers to the
    // profile's own settings, and changes through it take effect in the build.
    dsuAVICompressProfile* avi = profile.GetCurrentAVIProfile();
    avi->CompressVideo = true;
    // The part after the backslash in the display name is also the filter's name in the graph,
    // under which the tests look for the encoder.
    avi->m_VideoCompressor.Configure(kMpegCompressor);
}

// Finds the plug-ins relative to the test program, so the working directory does not matter. For
// the kind "invert" the path ends in plugins\invert.vdf.
std::string TestPlugin(const char* kind)
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string dir(exe);
    // The + 1 keeps the separator itself: C:\t\app\x.exe becomes C:\t\app\, and the relative part
    // can follow directly.
    dir.resize(dir.find_last_of("\\/") + 1);
    return dir + "..\\..\\filters\\vdubwrap\\plugins\\" + kind + ".vdf";
}

// DVD through the test invert plug-in, with stored data when given.
CPreprocessing* SelectDvdWithInvertPlugin(kstCompressProfile& profile, const void* data, int size)
{
    Select(profile, kstCompressProfile::FormatDVD);
    CPreprocessing* pre = profile.GetCurrentPreprocessing();
    // The switch for the plug-in stage, set together with the entry that is added to m_VDubs
    // below.
    pre->m_GeneralSettings.VDubFilter = 1;
    CVDubSetting invert;
    invert.path = TestPlugin("invert").c_str();
    // Null data leaves the setting without stored data, which is different from storing an empty
    // block.
    if (data)
        invert.SetData(data, size);
    pre->m_VDubs.Add(invert);
    return pre;
}

// The size of the type that leaves the filter of that name.
SIZE OutputSize(DirectShow::nFilterGraph& graph, const char* name)
{
    // The answer stays 0 x 0 when the filter is missing or its first output pin has no connection,
    // so a comparison with a real size fails.
    SIZE size = {0, 0};
    IBaseFilter* filter = nullptr;
    wchar_t wide[128];
    MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 128);
    // FindFilterByName hands out a reference, which the Release at the end gives back.
    if (FAILED(graph.GetGraphBuilder()->FindFilterByName(wide, &filter)) || !filter)
        return size;
    DirectShow::iBaseFilter holder(filter);
    DirectShow::iPin pin = holder.GetOutputPin(0);
    AM_MEDIA_TYPE type = {};
    if (pin.ConnectionMediaType(&type)) {
        // The size is read out of the format block, so it has to be taken before that block is
        // freed. The block was allocated for the caller and is freed with CoTaskMemFree.
        size = DirectShow::nMediaType(&type).GetImageSize();
        CoTaskMemFree(type.pbFormat);
    }
    filter->Release();
    return size;
}

bool NonEmptyFile(const std::string& path)
{
    // For a missing file the attribute call fails, so missing and empty files both give false.
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) && data.nFileSizeLow > 0;
}

}  // namespace

TEST(ConversionGraph, ContentsByFormatAndSource)
{
    // One build per row. In these rows dshowMux 0 goes with the separate video and audio files, 1
    // with the offline multiplexer and 2 with the plain one. frameRateMode is Auto or 4, which is
    // 25 fps. The names in present and absent are compared whole.
    struct Case {
        const char* what;
        const char* source;
        int format;
        int frameRateMode;
        int dshowMux;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {"MPEG-2 to DVD", "pal_dvd.mpg", 83, CStandardFramerate::Auto, 0,
         {"vexaPEG Encoder", "vexaPEG Audio Encoder", "MPEG-Video File", "MPEG-Audio File"},
         {"Tervalis MPEG2 Video Decoder", "vexaNULL Filter", "Frame Rate Converter Filter", "vexaPEG File Writer"}},
        {"MPEG-2 to DVD, fixed rate", "pal_dvd.mpg", 83, 4, 0, {"vexaPEG Encoder"},
         {"Tervalis MPEG2 Video Decoder", "vexaNULL Filter", "Frame Rate Converter Filter"}},
        {"RGB to SVCD through the offline multiplexer", "rgb_pcm.avi", 82, CStandardFramerate::Auto, 1,
         {"vexaPEG Encoder", "vexaPEG OfflineMultiplexer/R", "vexaPEG File Writer", "Tervalis Resizer",
          "Tervalis resize (stretchPass2)"},
         {"MPEG-Video File", "MPEG-Audio File"}},
        {"RGB to VCD through the plain multiplexer", "rgb_pcm.avi", 50, CStandardFramerate::Auto, 2,
         {"vexaPEG Multiplexer", "vexaPEG File Writer"}, {"vexaPEG OfflineMultiplexer/R"}},
        {"MPEG-2 to AVI at 25 fps", "pal_dvd.mpg", 128, 4, 0,
         {"Tervalis MPEG2 Video Decoder", "vexaNULL Filter", "Frame Rate Converter Filter", "AVI mux"}, {}},
        // Intelligent connect puts the MPEG-4 decoder behind the AVI splitter.
        {"MPEG-4 AVI to DVD", "mpeg4_mp3.avi", 83, CStandardFramerate::Auto, 0,
         {"AVI Splitter", "MPEG-4 Video Decoder", "vexaPEG Encoder", "vexaPEG Audio Encoder"}, {}},
    };
    // Wine's graph manager cannot save itself: one that can stands in.
    graphtest::ComScope com;
    graphtest::SavingGraphRegistration saving;
    ASSERT_TRUE(saving.Active());
    for (Case& c : cases) {
        Quiet quiet;
        // Set after Quiet, whose constructor resets the options.
        g_ConvertOptions.DshowMux = c.dshowMux;
        kstCompressProfile profile;
        Select(profile, c.format);
        profile.GetCurrentPreprocessing()->m_StandardFramerates.Set(c.frameRateMode);
        if (c.format == kstCompressProfile::FormatAVI) {
            dsuAVICompressProfile* avi = profile.GetCurrentAVIProfile();
            avi->CompressVideo = true;
            avi->m_VideoCompressor.Configure(kMpegCompressor);
        }
        // All rows share one output name, the AVI row too; the graphs are built here and not run.
        Build build(profile, in(c.source), out("contents.mpg"));
        EXPECT_EQ(0, build.result) << c.what;
        // The video is the AVI's master stream, whatever the request's
        // pass-through value (2).
        if (c.format == kstCompressProfile::FormatAVI) {
            IBaseFilter* avi = build.graph.FindFilterInterface(IID_IConfigAviMux);
            // A failing ASSERT leaves the whole test function, so the remaining rows are not tried
            // after it.
            ASSERT_TRUE(avi) << c.what;
            IConfigAviMux* config = nullptr;
            ASSERT_EQ(S_OK, avi->QueryInterface(IID_IConfigAviMux, reinterpret_cast<void**>(&config)));
            // Starts at a value other than the expected 0, so a call that writes nothing is
            // noticed.
            LONG master = -1;
            EXPECT_EQ(S_OK, config->GetMasterStream(&master));
            EXPECT_EQ(0, master) << c.what;
            config->Release();
        }
        const std::vector<std::string> names = FilterNames(build.graph);
        wchar_t saved[MAX_PATH];
        ASSERT_TRUE(DirectShow::MakeGraphFilePath(L"app.grf", saved, MAX_PATH));
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(saved)) << c.what << ": app.grf";
        // Removed after each row; otherwise the next one would pass on the file its predecessor
        // left behind.
        DeleteFileW(saved);
        // The graph manager numbers a second filter of the same name.
        if (c.format == kstCompressProfile::FormatAVI)
            EXPECT_EQ(2, std::count_if(names.begin(), names.end(), [](const std::string& name) {
                          // rfind with position 0 tests for a prefix, so a null filter with a
                          // number behind its name counts too.
                          return name.rfind("vexaNULL Filter", 0) == 0;
                      })) << c.what;
        for (const std::string& name : c.present)
            EXPECT_TRUE(Contains(names, name)) << c.what << ": " << name;
        for (const std::string& name : c.absent)
            EXPECT_FALSE(Contains(names, name)) << c.what << ": " << name;
        if (c.dshowMux == 1) {
            IBaseFilter* muxer = build.graph.FindFilterInterface(IID_IMux);
            ASSERT_TRUE(muxer) << c.what;
            IMux* mux = nullptr;
            ASSERT_EQ(S_OK, muxer->QueryInterface(IID_IMux, reinterpret_cast<void**>(&mux)));
            // Each start value differs from the one expected below. The stamp mode starts at -1
            // because 0 is its expected answer.
            int bitrate = 0, standard = 0, force = 0, cbr = 0, stamps = -1;
            mux->get_Bitrate(&bitrate);
            mux->get_Standard(&standard);
            mux->get_Force(&force);
            mux->get_Cbr(&cbr);
            mux->get_TimeStampMode(&stamps);
            mux->Release();
            EXPECT_EQ(2788800, bitrate);
            EXPECT_EQ(3, standard);
            EXPECT_EQ(1, force);
            EXPECT_EQ(1, cbr);
            EXPECT_EQ(0, stamps);
        }
        build.graph.Stop();
    }
}

TEST(ConversionGraph, OverwriteCancelAddsNothing)
{
    Quiet quiet;
    const std::string target = out("exists.mpg");
    // The question comes up for an output that exists, so one byte is written first to make sure
    // that it does.
    FILE* f = std::fopen(target.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("x", f);
    std::fclose(f);
    // A lambda that is passed as a plain function pointer cannot capture anything; a static
    // variable can be used in it without capture.
    static std::string asked;
    OverwriteQuestionFunction previous = SetOverwriteQuestionFunction([](const char* text) {
        asked = text;
        // False is the answer that refuses the overwrite.
        return false;
    });
    kstCompressProfile profile;
    Select(profile, 83);
    // Has to follow Select, which sets the flag to true.
    profile.m_bOverwriteFiles = false;
    Build build(profile, in("rgb_pcm.avi"), target);
    // Put back before the first check, so that the handler does not stay in place for later tests
    // whatever the checks find.
    SetOverwriteQuestionFunction(previous);
    EXPECT_EQ(1, build.result);
    EXPECT_NE(std::string::npos, asked.find(target));
    const std::vector<std::string> names = FilterNames(build.graph);
    // The refusal must come before the compress section: neither the encoder nor the file writer
    // may be in the graph.
    EXPECT_FALSE(Contains(names, "vexaPEG Encoder"));
    EXPECT_FALSE(Contains(names, "MPEG-Video File"));
}

TEST(ConversionGraph, FrameRateConverterWithoutPageFailsTheBuild)
{
    // A converter that cannot be given the rate would leave the graph without
    // preprocessing and compress section: the build fails with its reason.
    Quiet quiet;
    kstCompressProfile profile;
    Select(profile, kstCompressProfile::FormatAVI);
    // The fixed rate is what brings the frame rate converter into the graph; with Auto this test
    // would not reach it.
    profile.GetCurrentPreprocessing()->m_StandardFramerates.Set(4);
    profile.GetCurrentAVIProfile()->CompressVideo = true;
    // A converter of this process without property pages.
    kit::ClassRegistration pageless(CLSID_FrameRateConverter, [](LPUNKNOWN outer, HRESULT* hr) -> CUnknown* {
        // A plain byte transform under the converter's class id: it can be created like the real
        // one but offers no property page through which the rate could be set.
        return kit::ByteTransform::Create(kit::ByteTransformConfig(), outer, CLSID_FrameRateConverter, hr);
    });
    // The registration has to stand before the build creates the converter, and it lives until the
    // end of the test.
    ASSERT_EQ(S_OK, pageless.Result());
    Build build(profile, in("rgb_pcm.avi"), out("no_page.avi"));
    // This failure gives -1, while a refused overwrite and a failed preprocessing chain give 1.
    EXPECT_EQ(-1, build.result);
    EXPECT_TRUE(quiet.Has("Could not find frame rate converter property"));
    // The AVI multiplexer belongs to the compress section, so its absence shows that the build
    // stopped before it.
    EXPECT_FALSE(Contains(FilterNames(build.graph), "AVI mux"));
}

// A resizer that answers IResize but takes no video, so that its stage of
// the preprocessing chain cannot connect.
const CLSID kResizerClsid = {0x9346e888, 0x1e1b, 0x4f85, {0x88, 0x62, 0xb9, 0x2b, 0xae, 0x5b, 0xac, 0x0a}};
// The transform base supplies the filter and its pins, and IResize is added beside it. IResize has
// to be answered, or the build would see a missing interface instead of the failed connection that
// the test is about.
class UnconnectableResizer : public kit::ByteTransform, public IResize {
public:
    UnconnectableResizer(LPUNKNOWN outer, HRESULT* hr)
        : kit::ByteTransform(kit::ByteTransformConfig(), outer, kResizerClsid, hr)
    {
    }
    // Both bases bring IUnknown's methods. The macro defines them once and passes them on to the
    // owner, which in turn reaches the NonDelegating version below.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        // Just this one interface is answered here; GetInterface also adds the reference the
        // caller expects. Requests for anything else go to the base, without which the filter
        // interfaces would be lost.
        if (riid == IID_IResize)
            return GetInterface(static_cast<IResize*>(this), ppv);
        return kit::ByteTransform::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP get_Size(int*, int*, long*) override { return E_NOTIMPL; }
    STDMETHODIMP get_InputSize(int*, int*) override { return E_FAIL; }
    // Reports success, so that setting the size is not what fails.
    STDMETHODIMP put_Size(int, int, long) override { return S_OK; }
    STDMETHODIMP get_MediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP put_MediaType(const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
};

TEST(ConversionGraph, AFailedPreprocessingChainFailsTheBuild)
{
    // The encoder would get the source's 320 x 240 for a DVD: the job fails
    // with the reason, before any output is asked for.
    Quiet quiet;
    kit::ClassRegistration resizer(kResizerClsid, [](LPUNKNOWN outer, HRESULT* hr) -> CUnknown* {
        return new UnconnectableResizer(outer, hr);
    });
    // Without the registration the build could get a working resizer, and the checks below would
    // mean nothing.
    ASSERT_EQ(S_OK, resizer.Result());
    kstCompressProfile profile;
    Select(profile, 83);
    Build build(profile, in("rgb_pcm.avi"), out("no_resizer.mpg"));
    // A refused overwrite gives 1 as well; the log entry checked next tells the two apart.
    EXPECT_EQ(1, build.result);
    EXPECT_TRUE(quiet.Has("Error during construction of the preprocessing part"));
    EXPECT_FALSE(Contains(FilterNames(build.graph), "vexaPEG Encoder"));
}

TEST(ConversionGraph, PreviewEndsInTheRenderer)
{
    Quiet quiet;
    kstCompressProfile profile;
    Select(profile, 83);
    DirectShow::nFilterGraph graph;
    PreviewSource request;
    request.m_SourcePath = in("rgb_pcm.avi").c_str();
    request.m_OutputPath = out("preview.mpg").c_str();
    request.m_pGraph = &graph;
    // Makes the build a preview: the stream ends in the video renderer, and the encoders stay out
    // even though the format is an MPEG one.
    request.m_bBuildOnly = true;
    EXPECT_EQ(0, profile.BuildConversionGraph(&request));
    const std::vector<std::string> names = FilterNames(graph);
    EXPECT_TRUE(Contains(names, "Video Renderer Filter"));
    EXPECT_FALSE(Contains(names, "vexaPEG Encoder"));
    EXPECT_FALSE(Contains(names, "vexaPEG Audio Encoder"));
}

TEST(ConversionGraph, DvdTitleListFileIsRewrittenWithinTheSameSecond)
{
    Quiet quiet;
    kstCompressProfile profile;
    Select(profile, 83);
    // Together with the VOB files below, this makes the build write a list file with one line for
    // each VOB.
    profile.m_DvdSource.isDVDSource = true;
    profile.m_DvdSource.AddAudioTrack()->type = CDVDAudioSource::TypeAC3;
    profile.GetCurrentMPEGProfile()->AllowDirectVideo = true;
    profile.GetCurrentMPEGProfile()->AllowDirectAudio = true;
    for (int i = 1; i <= 3; ++i)
        profile.m_DvdSource.vobfiles.Add(CString(in("VTS_01_" + std::to_string(i) + ".VOB").c_str()));
    std::string first;
    // Two builds in quick succession on the same profile, so that the second may get the same list
    // name as the first.
    for (int round = 0; round < 2; ++round) {
        Build build(profile, in("VTS_01_1.VOB"), out("title.mpg"));
        const std::string list = static_cast<const char*>(profile.m_DvdSource.listfile);
        // Position 0 means that the name starts with the test's own temporary folder.
        EXPECT_EQ(0u, list.find(tempDir() + "\\DVDSrc_")) << list;
        // Opened in binary mode, or the C runtime would turn each CR LF into a bare LF and the
        // count of line ends below would fail.
        FILE* f = std::fopen(list.c_str(), "rb");
        ASSERT_TRUE(f) << list;
        // Enough for three lines: at 260 characters for a path and 2 for the line end they take
        // 786 bytes.
        char bytes[2048];
        const size_t size = std::fread(bytes, 1, sizeof(bytes), f);
        std::fclose(f);
        const std::string text(bytes, size);
        // Three line feeds here and three CR LF pairs below mean that no line ends in a bare LF.
        // In the second round the 3 also shows that the file was rewritten: appending would give
        // 6.
        EXPECT_EQ(3, std::count(text.begin(), text.end(), '\n'));
        int lines = 0;
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
            ++lines;
        EXPECT_EQ(3, lines);
        // The names are equal only if both rounds fell into the same second. If the clock moved
        // on, there was no existing file to report and nothing is checked.
        if (round == 1 && first == list) {
            EXPECT_TRUE(quiet.Has("Listfile Exists!"));
        }
        first = list;
        build.graph.Stop();
    }
}

// ---- end to end: the outputs go to the host check --------------------------

TEST(ConversionRun, MpegFormatsRunToTheirEnd)
{
    // One complete run per row. A requantPercent of 0 leaves requantising off; any value above 0
    // switches it on and is passed on in the request.
    struct Case {
        const char* source;
        int format;
        int dshowMux;
        bool allowDirectVideo;
        int requantPercent;
        const char* output;
    } cases[] = {
        {"rgb_pcm.avi", 83, 0, false, 0, "dvd_rgb.mpg"},
        {"rgb_pcm.avi", 82, 0, false, 0, "svcd_rgb.mpg"},
        {"rgb_pcm.avi", 50, 0, false, 0, "vcd_rgb.mpg"},
        {"pal_dvd.mpg", 83, 0, true, 0, "dvd_copy.mpg"},
        {"fine.mpg", 83, 0, false, 60, "dvd_requant.mpg"},
        {"wide.avi", 83, 0, false, 0, "dvd_wide.mpg"},
        // The multiplexer inside the graph, behind a splitter that feeds
        // both streams from one thread.
        {"rgb_pcm.avi", 83, 1, false, 0, "dvd_mux.mpg"},
        // The encoders at their formats' rates.
        {"detail.avi", 83, 0, false, 0, "dvd_detail.mpg"},
        {"detail.avi", 82, 0, false, 0, "svcd_detail.mpg"},
        {"detail.avi", 50, 0, false, 0, "vcd_detail.mpg"},
        // MPEG-4 and MP3, as today's AVI files carry them.
        {"mpeg4_mp3.avi", 83, 0, false, 0, "dvd_mpeg4.mpg"},
    };
    for (const Case& c : cases) {
        Quiet quiet;
        g_ConvertOptions.DshowMux = c.dshowMux;
        kstCompressProfile profile;
        Select(profile, c.format);
        MPEGProfile* mpeg = profile.GetCurrentMPEGProfile();
        mpeg->AllowDirectVideo = c.allowDirectVideo;
        mpeg->AllowRequantVideo = c.requantPercent > 0;
        if (std::string(c.source) == "wide.avi") {
            // Set after Quiet, which resets the code. With the aspect setting below it leads to
            // the de-anamorphing resize in place of the plain resizer, as checked after the build.
            g_SourceAspectCode = 3;
            profile.GetCurrentPreprocessing()->m_AspectRatio = 1;
        }
        DirectShow::nFilterGraph graph;
        PreviewSource request;
        request.m_SourcePath = in(c.source).c_str();
        request.m_OutputPath = out(c.output).c_str();
        request.m_pGraph = &graph;
        request.m_nRequantPercent = c.requantPercent;
        // Done by hand here instead of through Build, because the requant value has to be in the
        // request before the graph is built.
        profile.m_OutputPath = request.m_OutputPath;
        ASSERT_EQ(0, profile.BuildConversionGraph(&request)) << c.output;
        if (std::string(c.source) == "wide.avi") {
            EXPECT_TRUE(Contains(FilterNames(graph), "Tervalis resize (de-anamorphing)"));
            EXPECT_FALSE(Contains(FilterNames(graph), "Tervalis Resizer"));
        }
        ASSERT_TRUE(graph.Run()) << c.output;
        long code = 0;
        EXPECT_EQ(S_OK, kit::WaitForGraphEnd(graph.GetGraphUnknown(), &code, 120000)) << c.output;
        graph.Stop();
        // A graph can also end through an error or an abort, so the event code is checked as well
        // as the wait.
        EXPECT_EQ(EC_COMPLETE, code) << c.output;
        // Without the multiplexer in the graph the encoder writes a separate video file, whose
        // path the build leaves in m_CompressInfo. With it, the named output itself is the result.
        if (c.dshowMux == 0)
            EXPECT_TRUE(NonEmptyFile(profile.m_CompressInfo.m_VideoFile.GetPath())) << c.output;
        else
            EXPECT_TRUE(NonEmptyFile(out(c.output))) << c.output;
    }
}

TEST(ConversionRun, DvdTitleWithAc3ToDvdAndSvcd)
{
    const struct {
        int format;
        const char* output;
    } cases[] = {{83, "dvd_title.mpg"}, {82, "svcd_title.mpg"}};
    for (const auto& c : cases) {
        // Adds the output name to each failure inside the loop, so the checks need no message of
        // their own.
        SCOPED_TRACE(c.output);
        Quiet quiet;
        kstCompressProfile profile;
        Select(profile, c.format);
        const std::string vob = in("dvdtitle\\VIDEO_TS\\VTS_01_1.VOB");
        // A reference, not a copy: the build reads the title's data from the profile.
        CDVDSource& dvd = profile.m_DvdSource;
        dvd.isDVDSource = true;
        dvd.title = 1;
        dvd.lengthinseconds = 2;
        dvd.AddAudioTrack()->type = CDVDAudioSource::TypeAC3;
        dvd.vobfiles.Add(CString(vob.c_str()));
        Build build(profile, vob, out(c.output));
        // There is nothing to run after a failed build. The ASSERT also skips the second format.
        ASSERT_EQ(0, build.result);
        EXPECT_EQ(EC_COMPLETE, build.Run());
        EXPECT_TRUE(NonEmptyFile(profile.m_CompressInfo.m_VideoFile.GetPath()));
    }
}

TEST(ConversionGraph, AviPreprocessingStages)
{
    Quiet quiet;
    kstCompressProfile profile;
    SelectAviWithMpegEncoder(profile);
    CPreprocessing* pre = profile.GetCurrentPreprocessing();
    pre->m_GeneralSettings.DeInterlace = 1;
    pre->m_AudioGain = 3;
    pre->m_StandardFramerates.Set(4);  // 25 Hz
    Build build(profile, in("rgb_pcm.avi"), out("avi_pre.avi"));
    // Taken before the result is asserted, so that a failed build still reports which stages are
    // missing.
    const std::vector<std::string> names = FilterNames(build.graph);
    for (const char* name : {"Image Transform Filter", "vexaPEG AudioEnh", "Frame Rate Converter Filter",
                             "vexaNULL Filter", "AVI mux"})
        EXPECT_TRUE(Contains(names, name)) << name;
    EXPECT_FALSE(quiet.Has("Error during construction of the preprocessing part"));
    // The 3 is the gain set above, formatted into the entry; Has compares the whole text, so both
    // have to change together.
    EXPECT_TRUE(quiet.Has("AudioEnh Volume Level 3"));
    ASSERT_EQ(0, build.result);
    EXPECT_EQ(EC_COMPLETE, build.Run());
    EXPECT_TRUE(NonEmptyFile(out("avi_pre.avi")));
}

TEST(ConversionRun, AviOutputsRunToTheirEnd)
{
    // The MPEG-2 encoder from the video compressors with the source's
    // audio as it comes: PCM from an RGB AVI, and an MPEG-2 program stream
    // at a fixed 25 fps through the decoder, both null filters and the
    // frame-rate converter with its AC-3.
    struct Case {
        const char* source;
        int frameRateMode;
        const char* output;
        std::vector<std::string> present;
    } cases[] = {
        {"rgb_pcm.avi", CStandardFramerate::Auto, "avi_rgb.avi", {"Tervalis MPEG Video Encoder", "AVI mux"}},
        {"pal_dvd.mpg", 4, "avi_mpeg2.avi",
         {"Tervalis MPEG2 Video Decoder", "vexaNULL Filter", "Frame Rate Converter Filter",
          "Tervalis MPEG Video Encoder", "AVI mux"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        Quiet quiet;
        kstCompressProfile profile;
        SelectAviWithMpegEncoder(profile);
        profile.GetCurrentPreprocessing()->m_StandardFramerates.Set(c.frameRateMode);
        Build build(profile, in(c.source), out(c.output));
        ASSERT_EQ(0, build.result);
        // The names are read before Run, so a missing filter is reported even if the run then
        // fails.
        const std::vector<std::string> names = FilterNames(build.graph);
        for (const std::string& name : c.present)
            EXPECT_TRUE(Contains(names, name)) << name;
        EXPECT_EQ(EC_COMPLETE, build.Run());
        EXPECT_TRUE(NonEmptyFile(out(c.output)));
    }
}

TEST(ConversionGraph, AviTakesTheMpegEncodersVideoInfoType)
{
    // The MPEG-2 encoder from the video compressors reaches the AVI
    // multiplexer with its video-info type.
    Quiet quiet;
    kstCompressProfile profile;
    SelectAviWithMpegEncoder(profile);
    Build build(profile, in("wide.avi"), out("avi_mpeg2.avi"));
    ASSERT_EQ(0, build.result);
    IBaseFilter* encoder = nullptr;
    ASSERT_EQ(S_OK, build.graph.GetGraphBuilder()->FindFilterByName(L"Tervalis MPEG Video Encoder", &encoder));
    DirectShow::iBaseFilter holder(encoder);
    DirectShow::iPin pin = holder.GetOutputPin(0);
    AM_MEDIA_TYPE type = {};
    ASSERT_TRUE(pin.ConnectionMediaType(&type));
    EXPECT_TRUE(type.formattype == FORMAT_VideoInfo);
    // Checked before the cast below: a shorter block would be read past its end.
    ASSERT_GE(type.cbFormat, sizeof(VIDEOINFOHEADER));
    const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    // The code is compared as a number, so the lower-case letters matter.
    EXPECT_EQ(DWORD(MAKEFOURCC('m', 'p', 'g', '2')), vih->bmiHeader.biCompression);
    EXPECT_EQ(720, vih->bmiHeader.biWidth);
    // In units of 100 ns: 400000 of them are 40 ms a frame, which is 25 frames a second.
    EXPECT_EQ(400000, vih->AvgTimePerFrame);
    CoTaskMemFree(type.pbFormat);
    // Gives back the reference from FindFilterByName.
    encoder->Release();
    build.graph.Stop();
}

TEST(ConversionRun, PreprocessingStagesReachTheDvdOutput)
{
    Quiet quiet;
    kstCompressProfile profile;
    // Null data: the plug-in runs with its own defaults.
    CPreprocessing* pre = SelectDvdWithInvertPlugin(profile, nullptr, 0);
    pre->m_AudioGain = 3;
    // The plug-in host takes RGB32.
    Build build(profile, in("rgb32_pcm.avi"), out("dvd_pre.mpg"));
    ASSERT_EQ(0, build.result);
    const std::vector<std::string> names = FilterNames(build.graph);
    for (const char* name : {"vdub", "Color Space Converter VDub", "vexaPEG AudioEnh", "Tervalis Resizer"})
        EXPECT_TRUE(Contains(names, name)) << name;
    EXPECT_TRUE(quiet.Has("VirtualDub filter loaded."));
    EXPECT_EQ(EC_COMPLETE, build.Run());
    // The separate video file takes the output's name with the extension .mpv: dvd_pre.mpg becomes
    // dvd_pre.mpv.
    EXPECT_TRUE(NonEmptyFile(out("dvd_pre.mpv")));
}

TEST(ConversionGraph, StoredPluginDataOnlyOfThePluginsSize)
{
    // The test plug-in keeps eight longs and counts its configurations in
    // the fourth. Data of another size (here longer, which the host itself
    // would take) belongs to another plug-in or version: the plug-in is
    // configured as without data.
    const long stored[12] = {0, 0, 0, 7};
    // A long has 4 bytes on Windows, so the first case stores 32 bytes, the plug-in's own size,
    // and the second all 48.
    const struct {
        int size;
        bool taken;
    } cases[] = {{8 * sizeof(long), true}, {sizeof(stored), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Quiet quiet;
        kstCompressProfile profile;
        SelectDvdWithInvertPlugin(profile, stored, c.size);
        Build build(profile, in("rgb32_pcm.avi"), out("dvd_blob.mpg"));
        ASSERT_EQ(0, build.result);
        IBaseFilter* host = build.graph.FindFilterInterface(IID_IVdubwrap);
        ASSERT_TRUE(host);
        IVdubwrap* vdub = nullptr;
        ASSERT_EQ(S_OK, host->QueryInterface(IID_IVdubwrap, reinterpret_cast<void**>(&vdub)));
        long held[8] = {};
        // Tells the host how much room there is: 32 bytes, exactly the plug-in's eight longs.
        int size = sizeof(held);
        EXPECT_EQ(S_OK, vdub->GetBlob(held, &size));
        vdub->Release();
        // The stored 7 must come back unchanged when the data was taken. Otherwise the count
        // started afresh, and a 7 would mean that the foreign data got in.
        if (c.taken)
            EXPECT_EQ(7, held[3]);
        else
            EXPECT_TRUE(held[3] == 1 || held[3] == 100) << held[3];
        build.graph.Stop();
    }
}

TEST(ConversionGraph, RotationSwapsTheOutputSize)
{
    Quiet quiet;
    kstCompressProfile profile;
    Select(profile, kstCompressProfile::FormatAVI);
    profile.GetCurrentAVIProfile()->CompressVideo = true;
    profile.GetCurrentAVIProfile()->m_VideoCompressor.Configure(kMpegCompressor);
    profile.GetCurrentPreprocessing()->m_StandardRotation = 1;
    Build build(profile, in("rgb_pcm.avi"), out("rotated.avi"));
    // If the build fails or the filter is missing, this is 0 x 0 and both checks below fail, so
    // the build result needs no check of its own.
    const SIZE size = OutputSize(build.graph, "FlipFilter");
    EXPECT_EQ(240, size.cx);
    // The height may be negative, which marks a bitmap stored top-down. The source's 320 x 240 has
    // to arrive as 240 x 320 in either case.
    EXPECT_EQ(320, std::abs(static_cast<int>(size.cy)));
    build.graph.Stop();
}

TEST(ConversionGraph, ConvertBuildsAPreviewIntoItsOwnGraph)
{
    Quiet quiet;
    kstCompressProfile profile;
    Select(profile, 83);
    // The graph pointer is left unset: Convert has to fill it in.
    PreviewSource request;
    request.m_bFirstTrack = true;
    request.m_SecondPath = in("rgb_pcm.avi").c_str();  // the source when the source path is empty
    request.m_OutputPath = out("convert_preview.mpg").c_str();
    request.m_bBuildOnly = true;
    // Passes count from 0, so 1 is the second one and has to set m_bSecondPass in the MPEG
    // profile.
    request.m_nPass = 1;
    EXPECT_TRUE(profile.Convert(&request));
    ASSERT_TRUE(request.m_pGraph);
    // The request points to the profile's graph and not to one of its own, so the caller must not
    // delete it or use it after the profile is gone.
    EXPECT_EQ(profile.m_pGraph, request.m_pGraph);
    EXPECT_STREQ(in("rgb_pcm.avi").c_str(), request.m_SourcePath.GetPath());
    EXPECT_TRUE(Contains(FilterNames(*request.m_pGraph), "Video Renderer Filter"));
    EXPECT_TRUE(profile.GetCurrentMPEGProfile()->m_bSecondPass);
    EXPECT_EQ(0, profile.m_nState);

    // The same profile again with a source that does not exist. The job fails, and the second-pass
    // flag left by the job before must be cleared all the same.
    PreviewSource missing;
    missing.m_SourcePath = out("no such file.avi").c_str();
    missing.m_OutputPath = out("missing.mpg").c_str();
    EXPECT_FALSE(profile.Convert(&missing));
    EXPECT_FALSE(profile.GetCurrentMPEGProfile()->m_bSecondPass);
}
