// One track through kstCompressProfile::Convert under Wine, with a
// recording receiver and a message loop but no window on screen: graph
// conversions to the MPEG formats and MP4 with their completion and
// multiplexing, the completion rules, DVD copy, split and shrink jobs on a
// dvdauthor DVD, and RealVideo through realvidenc.dll. The outputs go to
// the host check (check_run_outputs.sh) through out/results_<case>.txt.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CRequantDVD.h"
#include "ConvertOptions.h"
#include "MediaSample.h"
#include "MplexFrontEnd.h"
#include "OverwriteQuestion.h"
#include "PreviewSource.h"
#include "PrivateHive.h"
#include "RealVideoInstall.h"
#include "RealVideoOutput.h"
#include "RunTestSupport.h"
#include "SkinColors.h"
#include "SourceAspect.h"
#include "TestFiles.h"
#include "kstCompressProfile.h"
#include "kstCompressProfileRun.h"
#include "nLogger.h"

using runtest::DeleteTree;
using runtest::Exists;
using runtest::FileSize;
using runtest::Pump;
using runtest::PumpUntil;

namespace {

std::string in(const std::string& name)
{
    return mvxtest::fixturePath("convert", "run/in/" + name);
}

std::string out(const std::string& name)
{
    return mvxtest::fixturePath("convert", "run/out/" + name);
}

bool IsFolder(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

int64_t FolderBytes(const std::string& path)
{
    int64_t total = 0;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            total += FolderBytes(path + "\\" + name);
        else
            total += (static_cast<int64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return total;
}

// What the multiplexer would have shown in its "Mux Error" box.
std::vector<std::string> g_muxErrors;
void RecordMuxError(const char* message)
{
    g_muxErrors.push_back(message ? message : "");
}

// The results the host check judges, one "<case> <path>" line each.
void RecordResult(const std::string& name, const std::string& path)
{
    std::ofstream list(out("results_" + name + ".txt").c_str(), std::ios::app);
    list << name << " " << path << "\n";
}

struct Quiet {
    Quiet()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        nLogger::SetErrorPresenter([](const char*) {});
        g_ConvertOptions = ConvertOptions();
        g_ConvertOptions.TempDir = out("temp").c_str();
        CreateDirectoryA(out("temp").c_str(), nullptr);
        g_SourceAspectCode = 0;
    }
    ~Quiet()
    {
        if (::testing::Test::HasFailure())
            for (int i = 0; i < log.GetCount(); ++i)
                std::printf("log: %s\n", static_cast<const char*>(Entry(i)));
        nLogger::SetErrorPresenter(nullptr);
        CoUninitialize();
    }
    const char* Entry(int i) { return static_cast<kstLogEntry*>(log.GetItem(i))->m_strText; }
    int Count(const std::string& text)
    {
        int n = 0;
        for (int i = 0; i < log.GetCount(); ++i)
            n += text == Entry(i);
        return n;
    }
    nLogger log;
};

// The receiver: progress fractions, completions and the thread they came on.
class RecordingNotify : public kstCompressProfile::Notify {
public:
    explicit RecordingNotify(kstCompressProfile& profile) : m_profile(profile) {}
    void OnConvertProgress() override
    {
        fractions.push_back(m_profile.GetProgressFraction());
        RecordState();
        if (onProgress)
            onProgress();
    }
    void OnConvertComplete(ConvertResultArray& results) override
    {
        ++completions;
        fractions.push_back(m_profile.GetProgressFraction());
        RecordState();
        failed = results.m_bFailed;
        this->results.clear();
        for (int i = 0; i < results.GetCount(); ++i)
            this->results.push_back({results[i].m_Path.GetPath(), results[i].m_nMedium});
        thread = GetCurrentThreadId();
        if (then)
            then();
    }
    struct Result {
        std::string path;
        int medium;
    };
    // What the module's progress texts show: the state and its fraction.
    struct State {
        std::string text;
        double fraction;
    };
    std::vector<State> states;
    std::vector<double> fractions;
    std::vector<Result> results;
    int completions = 0;
    bool failed = false;
    DWORD thread = 0;
    std::function<void()> then;  // what the receiver does next, on its thread
    std::function<void()> onProgress;

private:
    void RecordState()
    {
        CString text;
        double fraction = -1.0;
        m_profile.GetProgress(text, fraction);
        states.push_back({static_cast<const char*>(text), fraction});
    }
    kstCompressProfile& m_profile;
};

void Select(kstCompressProfile& profile, int format)
{
    profile.SelectVideoFormat(format);
    if (kstCompressProfile::IsMpegFormat(format))
        profile.m_CurrentMPEGProfile = format == 50 ? 0 : (format == 82 ? 1 : 2);
    if (format == kstCompressProfile::FormatWMV)
        for (int i = 0; i < profile.WMVProfiles.GetSize(); ++i)
            if (CString(profile.WMVProfiles[i]->name) == "WMV DSL 512")
                profile.m_CurrentWMVProfile = i;
    profile.UpdateCurrentPreprocessing();
}

// One track's profile, receiver and request, ready for Convert.
struct Track {
    kstCompressProfile profile;
    RecordingNotify notify{profile};
    PreviewSource request;
    Track(int format, const std::string& source, const std::string& output)
    {
        Select(profile, format);
        request.m_bFirstTrack = true;
        request.m_pNotify = &notify;
        request.m_SourcePath = source.c_str();
        request.m_OutputPath = output.c_str();
    }
};

// The main window's commands and the log folder, recorded.
class RecordingRunHost : public iConvertRunHost {
public:
    RecordingRunHost() { SetConvertRunHost(this); }
    ~RecordingRunHost() { SetConvertRunHost(nullptr); }
    void SendMainWindowCommand(UINT id) override { commands.push_back(id); }
    CString GetLogFolder() override { return out("logs").c_str(); }
    std::vector<UINT> commands;
};

// The elementary streams a graph writes beside an output named base + ".mpg".
const char* const kStreamExtensions[] = {".mpv", ".mpa", ".ac3"};

void RemoveOutputs(const std::string& base)
{
    DeleteFileA((base + ".mpg").c_str());
    for (const char* extension : kStreamExtensions)
        DeleteFileA((base + extension).c_str());
}

std::string LeftStreams(const std::string& base)
{
    std::string left;
    for (const char* extension : kStreamExtensions)
        if (Exists(base + extension))
            left += base + extension + " ";
    return left;
}

// A filter of the running graph reporting an error, as an encoder or a
// writer would.
void ReportGraphError(kstCompressProfile& profile)
{
    ASSERT_TRUE(profile.m_pGraph && profile.m_pGraph->GetGraphUnknown());
    IMediaEventSink* events = nullptr;
    ASSERT_EQ(S_OK, profile.m_pGraph->GetGraphUnknown()->QueryInterface(IID_IMediaEventSink,
                                                                        reinterpret_cast<void**>(&events)));
    events->Notify(EC_ERRORABORT, E_FAIL, 0);
    events->Release();
}

bool StartsWithPack(const std::string& path)
{
    std::vector<std::uint8_t> bytes = mvxtest::readWholeFile(path);
    return bytes.size() > 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0xBA;
}

}  // namespace

// ---- graph conversions -------------------------------------------------------

TEST(ProfileRun, SingleTracksThroughConvert)
{
    const struct {
        const char* name;
        const char* source;
        int format;
        const char* output;
    } cases[] = {
        {"vcd_avi", "clip.avi", 50, "vcd_avi.mpg"},   {"svcd_ps", "clip.mpg", 82, "svcd_ps.mpg"},
        {"dvd_avi", "clip.avi", 83, "dvd_avi.mpg"},   {"dvd_ps", "clip.mpg", 83, "dvd_ps.mpg"},
        {"mp4_avi", "clip.avi", 4096, "mp4_avi.mp4"}, {"wmv_avi", "noisy.avi", 256, "wmv_avi.wmv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Quiet quiet;
        DeleteFileA(out(std::string("results_") + c.name + ".txt").c_str());
        Track track(c.format, in(c.source), out(c.output));
        kstCompressProfile& profile = track.profile;
        RecordingNotify& notify = track.notify;
        PreviewSource& request = track.request;
        ASSERT_TRUE(profile.Convert(&request));
        EXPECT_EQ(1, profile.m_nState);
        ASSERT_TRUE(PumpUntil([&] { return notify.completions > 0; }, 240000));
        Pump(700);  // a second completion would arrive meanwhile
        EXPECT_EQ(1, notify.completions);
        EXPECT_EQ(GetCurrentThreadId(), notify.thread);
        EXPECT_FALSE(notify.failed);
        EXPECT_EQ(0, profile.m_nState);
        ASSERT_FALSE(notify.results.empty());
        for (const auto& r : notify.results) {
            EXPECT_GT(FileSize(r.path), 0) << r.path;
            EXPECT_EQ(0, r.medium);
            if (kstCompressProfile::IsMpegFormat(c.format)) {
                EXPECT_TRUE(StartsWithPack(r.path)) << r.path;
            }
            RecordResult(c.name, r.path);
        }
        // The elementary streams went with the multiplexing.
        if (kstCompressProfile::IsMpegFormat(c.format)) {
            EXPECT_FALSE(Exists(profile.m_CompressInfo.m_VideoFile.GetPath()));
        }
        ASSERT_FALSE(notify.fractions.empty());
        for (size_t i = 1; i < notify.fractions.size(); ++i) {
            EXPECT_LE(notify.fractions[i - 1], notify.fractions[i] + 1e-9);
        }
        EXPECT_DOUBLE_EQ(1.0, notify.fractions.back());
        // Each state's fraction (DVD's multiplexing estimate included) stays
        // in 0..1 and never falls; at the completion it is 1.
        for (size_t i = 0; i < notify.states.size(); ++i) {
            const RecordingNotify::State& now = notify.states[i];
            EXPECT_GE(now.fraction, 0.0) << now.text;
            EXPECT_LE(now.fraction, 1.0) << now.text;
            if (i > 0 && notify.states[i - 1].text == now.text) {
                EXPECT_LE(notify.states[i - 1].fraction, now.fraction + 1e-9) << now.text << " at " << i;
            }
        }
        EXPECT_EQ("IDLE", notify.states.back().text);
        EXPECT_DOUBLE_EQ(1.0, notify.states.back().fraction);
    }
}

// Finely detailed pictures strain VCD's rate and buffer the most; their
// stream still multiplexes, as one part (the host check reads it with ffprobe
// and vcdimager).
TEST(ProfileRun, DetailedPicturesMultiplexToVcd)
{
    Quiet quiet;
    g_muxErrors.clear();
    const MuxErrorBoxProc previous = SetMuxErrorBox(&RecordMuxError);
    DeleteFileA(out("results_vcd_detail.txt").c_str());
    Track track(50, in("detail.mpg"), out("vcd_detail.mpg"));
    ASSERT_TRUE(track.profile.Convert(&track.request));
    ASSERT_TRUE(PumpUntil([&] { return track.notify.completions > 0; }, 240000));
    SetMuxErrorBox(previous);
    EXPECT_TRUE(g_muxErrors.empty()) << g_muxErrors.front();
    EXPECT_FALSE(track.notify.failed);
    ASSERT_EQ(1u, track.notify.results.size());
    EXPECT_TRUE(StartsWithPack(track.notify.results[0].path));
    RecordResult("vcd_detail", track.notify.results[0].path);
}

TEST(ProfileRun, PartsOfConsecutiveTracksFillTheMedia)
{
    Quiet quiet;
    kstCompressProfile profile;
    Select(profile, 50);
    // A 1 MiB medium; each track is about 350 KB.
    CMediaSize& medium = profile.GetCurrentPreprocessing()->m_GeneralSettings.m_MediaSize;
    medium.mode = CMediaSize::Custom;
    medium.customSize = 1;
    RecordingNotify notify(profile);
    std::vector<RecordingNotify::Result> all;
    for (int track = 0; track < 4; ++track) {
        PreviewSource request;
        request.m_bFirstTrack = track == 0;
        request.m_pNotify = &notify;
        request.m_SourcePath = in("clip.avi").c_str();
        request.m_OutputPath = out("media_" + std::to_string(track) + ".mpg").c_str();
        const int before = notify.completions;
        ASSERT_TRUE(profile.Convert(&request));
        ASSERT_TRUE(PumpUntil([&] { return notify.completions > before; }, 240000));
        ASSERT_FALSE(notify.failed);
        all.insert(all.end(), notify.results.begin(), notify.results.end());
    }
    std::vector<int64_t> onMedium(8, 0);
    for (size_t i = 0; i < all.size(); ++i) {
        ASSERT_LT(all[i].medium, 8);
        onMedium[all[i].medium] += FileSize(all[i].path);
        // Each part shares the medium before or starts the next.
        if (i > 0) {
            EXPECT_LE(all[i].medium - all[i - 1].medium, 1);
            EXPECT_GE(all[i].medium, all[i - 1].medium);
        }
    }
    for (int64_t bytes : onMedium)
        EXPECT_LE(bytes, 1024 * 1024);
    EXPECT_EQ(0, all.front().medium);
    EXPECT_EQ(1, all.back().medium);
}

TEST(ProfileRun, FailuresReportNothingOrAFailedCompletion)
{
    Quiet quiet;
    {
        Track track(83, in("missing.avi"), out("missing.mpg"));
        kstCompressProfile& profile = track.profile;
        RecordingNotify& notify = track.notify;
        PreviewSource& request = track.request;
        EXPECT_FALSE(profile.Convert(&request));
        EXPECT_EQ(1, quiet.Count("File not found: " + in("missing.avi")));
    }
    {
        Track track(83, in("damaged.mpg"), out("damaged.mpg"));
        kstCompressProfile& profile = track.profile;
        RecordingNotify& notify = track.notify;
        PreviewSource& request = track.request;
        RemoveOutputs(out("damaged"));
        if (profile.Convert(&request)) {
            ASSERT_TRUE(PumpUntil([&] { return notify.completions > 0; }, 120000));
            EXPECT_TRUE(notify.failed);
            EXPECT_TRUE(notify.results.empty());
        }
        EXPECT_EQ(0, profile.m_nState);
        EXPECT_FALSE(Exists(out("damaged.mpg")));
        EXPECT_EQ("", LeftStreams(out("damaged")));
    }
    {
        // A DVD title cannot go to RealVideo directly.
        kstCompressProfile profile;
        Select(profile, 512);
        PreviewSource request;
        request.m_DvdSource.isDVDSource = true;
        request.m_SourcePath = in("dvd\\VIDEO_TS\\VTS_01_1.VOB").c_str();
        request.m_OutputPath = out("dvd.rm").c_str();
        EXPECT_FALSE(profile.Convert(&request));
        // The log keeps the message on one line.
        EXPECT_EQ(1, quiet.Count("DVDs cannot be compressed directly to RealVideo.Please convert to another "
                                 "format first and then to RealVideo."));
    }
}

// The job's end is that of the format it started with: a DVD job whose
// format was changed meanwhile still multiplexes its streams. While it
// runs the skin paints no background.
TEST(ProfileRun, TheJobEndsInTheFormatItStartedWith)
{
    Quiet quiet;
    Track track(83, in("clip.avi"), out("format_changed.mpg"));
    RemoveOutputs(out("format_changed"));
    std::vector<bool> background;
    track.notify.onProgress = [&] { background.push_back(SkinBackgroundEnabled); };
    ASSERT_TRUE(track.profile.Convert(&track.request));
    EXPECT_FALSE(SkinBackgroundEnabled);
    Select(track.profile, kstCompressProfile::FormatAVI);
    ASSERT_TRUE(PumpUntil([&] { return track.notify.completions > 0; }, 240000));
    EXPECT_FALSE(track.notify.failed);
    ASSERT_EQ(1u, track.notify.results.size());
    EXPECT_EQ(out("format_changed.mpg"), track.notify.results[0].path);
    EXPECT_TRUE(StartsWithPack(track.notify.results[0].path));
    ASSERT_FALSE(background.empty());
    EXPECT_EQ(std::vector<bool>(background.size(), false), background);
    EXPECT_TRUE(SkinBackgroundEnabled);
}

// A job stopped on its way, or failed, leaves neither its output nor the
// elementary streams it wrote for the multiplexing (".ac3" when the DVD's
// AC-3 sound is copied): stopped in its graph it reports nothing, stopped
// while it multiplexes, or failed in its graph (a filter reporting an
// error), a failed completion.
TEST(ProfileRun, CancelMidTrackLeavesNoResult)
{
    const struct {
        const char* name;
        int format;
        bool copy;  // the streams copied, so the graph is soon done
        bool inMultiplexing;
        bool graphError;  // instead of the stop
    } cases[] = {
        {"svcd_graph", 82, false, false, false},
        {"dvd_graph", 83, false, false, false},
        {"dvd_multiplexing", 83, true, true, false},
        {"dvd_graph_error", 83, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Quiet quiet;
        const std::string base = out(std::string("cancelled_") + c.name);
        RemoveOutputs(base);
        // Long enough, and re-encoded, so the stop always falls on its way.
        Track track(c.format, in("long.mpg"), base + ".mpg");
        kstCompressProfile& profile = track.profile;
        RecordingNotify& notify = track.notify;
        MPEGProfile* mpeg = profile.GetCurrentMPEGProfile();
        ASSERT_TRUE(mpeg);
        mpeg->AllowDirectVideo = mpeg->AllowDirectAudio = c.copy;
        mpeg->AllowRequantVideo = false;
        std::string streamsAtStop;
        const auto stop = [&] {
            streamsAtStop = LeftStreams(base);
            EXPECT_TRUE(profile.Stop());
        };
        if (c.inMultiplexing)
            notify.onProgress = [&] {
                if (profile.m_nState == 2 && streamsAtStop.empty())
                    stop();
            };
        ASSERT_TRUE(profile.Convert(&track.request));
        if (!c.inMultiplexing) {
            ASSERT_TRUE(PumpUntil([&] { return !notify.fractions.empty(); }, 60000));
            if (c.graphError) {
                streamsAtStop = LeftStreams(base);
                ReportGraphError(profile);
            } else {
                stop();
            }
        }
        const bool completes = c.inMultiplexing || c.graphError;
        if (completes) {
            ASSERT_TRUE(PumpUntil([&] { return notify.completions > 0; }, 120000));
            EXPECT_TRUE(notify.failed);
            EXPECT_TRUE(notify.results.empty());
        }
        EXPECT_EQ(0, profile.m_nState);
        Pump(1500);
        EXPECT_EQ(completes ? 1 : 0, notify.completions);
        EXPECT_NE("", streamsAtStop);
        if (c.copy) {
            EXPECT_NE(std::string::npos, streamsAtStop.find(".ac3")) << streamsAtStop;
        }
        EXPECT_FALSE(Exists(base + ".mpg"));
        EXPECT_EQ("", LeftStreams(base));
        EXPECT_TRUE(SkinBackgroundEnabled);
    }
}

// What a job wrote goes with it when it ends without a result, and so do
// the streams a first pass left for it; a finished job leaves them, and so
// does a failed multiplexing, whose streams are whole.
TEST(ProfileRun, UnfinishedJobsTakeTheirFilesAlong)
{
    const struct {
        const char* name;
        long code;  // the end of the job after the first pass; 0: stopped
        int dshowMux;
        bool failed, kept;
    } cases[] = {
        {"stopped", 0, 0, true, false},
        {"graph error", 3, 0, true, false},
        {"finished", 1, 1, false, true},
        {"multiplexing failed", 1, 0, true, true},  // the junk streams are no MPEG
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Quiet quiet;
        kstCompressProfile profile;
        Select(profile, 83);
        RecordingNotify notify(profile);
        profile.SetNotify(&notify);
        const std::vector<std::string> pass1 = {out("files_pass1.mpv"), out("files_pass1.mpa")};
        const std::vector<std::string> pass2 = {out("files.mpv"), out("files.mpa")};
        for (const auto* files : {&pass1, &pass2})
            for (const std::string& file : *files)
                std::ofstream(file.c_str(), std::ios::binary) << std::string(4096, 'U');
        // The first pass ends well: its streams wait for the second.
        profile.m_bFirstPass = true;
        profile.m_OutputPath = pass1[0].c_str();
        profile.Run().jobFiles = pass1;
        profile.m_nState = 1;
        profile.OnGraphEvent(nullptr, 1, 0, 0);
        ASSERT_FALSE(notify.failed);
        EXPECT_TRUE(Exists(pass1[0]) && Exists(pass1[1]));
        // The second pass.
        profile.m_bFirstPass = false;
        profile.m_OutputPath = out("files.mpg").c_str();
        profile.m_CompressInfo.m_VideoFile = pass2[0].c_str();
        profile.m_CompressInfo.m_AudioFile = pass2[1].c_str();
        profile.Run().jobFiles = pass2;
        profile.m_nState = 1;
        g_DshowMux = c.dshowMux;
        if (c.code)
            profile.OnGraphEvent(nullptr, c.code, E_FAIL, 0);
        else
            profile.Stop();
        g_DshowMux = 0;
        EXPECT_EQ(c.code ? 2 : 1, notify.completions);
        if (c.code) {
            EXPECT_EQ(c.failed, notify.failed);
        }
        for (const std::string& file : pass1)
            EXPECT_EQ(c.kept, Exists(file)) << file;
        for (const std::string& file : pass2)
            EXPECT_EQ(c.kept, Exists(file)) << file;
        for (const auto* files : {&pass1, &pass2})
            for (const std::string& file : *files)
                DeleteFileA(file.c_str());
    }
}

// An MP4 job whose video encoder cannot start (a bit rate below 1 kbit/s
// reaches it as 0) fails with the graph's error, reports no output and
// leaves no file, the H.264 one with the frame-rate converter in front of
// the encoder; the next job of the same profile runs.
TEST(ProfileRun, Mp4JobWhoseEncoderCannotStartFails)
{
    for (int codec : {dsuMPEG4CompressProfile::CodecMPEG4, dsuMPEG4CompressProfile::CodecH264}) {
        SCOPED_TRACE(codec);
        Quiet quiet;
        const std::string output = out("mp4_nostart.mp4");
        DeleteFileA(output.c_str());
        Track track(4096, in("clip.avi"), output);
        dsuMPEG4CompressProfile* mp4 = track.profile.GetCurrentMPEG4Profile();
        ASSERT_NE(nullptr, mp4);
        mp4->m_VideoCodec = codec;
        if (codec == dsuMPEG4CompressProfile::CodecH264)
            track.profile.GetCurrentPreprocessing()->m_StandardFramerates.Set(4);  // 25 Hz
        const int kept = mp4->bitrate;
        mp4->bitrate = 500;
        ASSERT_TRUE(track.profile.Convert(&track.request));
        ASSERT_TRUE(PumpUntil([&] { return track.notify.completions > 0; }, 120000));
        EXPECT_TRUE(track.notify.failed);
        EXPECT_TRUE(track.notify.results.empty());
        EXPECT_EQ(0, track.profile.m_nState);
        EXPECT_EQ(1, quiet.Count("Conversion to " + output +
                                 " failed: E_INVALIDARG: An invalid parameter was passed to the returning function"));
        EXPECT_EQ(1, quiet.Count("Conversion failed, its files removed"));
        EXPECT_FALSE(Exists(output));

        mp4->bitrate = kept;
        const std::string nextOutput = out("mp4_next.mp4");
        DeleteFileA(nextOutput.c_str());
        PreviewSource next;
        next.m_pNotify = &track.notify;
        next.m_SourcePath = in("clip.avi").c_str();
        next.m_OutputPath = nextOutput.c_str();
        const int before = track.notify.completions;
        ASSERT_TRUE(track.profile.Convert(&next));
        ASSERT_TRUE(PumpUntil([&] { return track.notify.completions > before; }, 120000));
        EXPECT_FALSE(track.notify.failed);
        ASSERT_EQ(1u, track.notify.results.size());
        EXPECT_EQ(nextOutput, track.notify.results[0].path);
        EXPECT_GT(FileSize(nextOutput), 0);
    }
}

// The WMV presets whose sound is below what the WMA encoder takes (8, 16
// and 20 kbit/s) still convert; a writer that cannot create its file fails
// the start, and the graph it leaves behind is torn down (its start had
// paused the filters in front of the writer) and the next job runs; a WMV
// job stopped on its way ends at once, without a completion or a file, and
// one failed on its way reports the failure and keeps no file either.
TEST(ProfileRun, WmvJobsStartStopAndFail)
{
    for (const char* preset : {"WMV Modem", "WMV ISDN", "WMV Smartphone"}) {
        SCOPED_TRACE(preset);
        Quiet quiet;
        const std::string output = out("wmv_low.wmv");
        DeleteFileA(output.c_str());
        Track track(256, in("clip.avi"), output);
        for (int i = 0; i < track.profile.WMVProfiles.GetSize(); ++i)
            if (CString(track.profile.WMVProfiles[i]->name) == preset)
                track.profile.m_CurrentWMVProfile = i;
        track.profile.UpdateCurrentPreprocessing();
        ASSERT_TRUE(track.profile.Convert(&track.request));
        ASSERT_TRUE(PumpUntil([&] { return track.notify.completions > 0; }, 120000));
        EXPECT_FALSE(track.notify.failed);
        EXPECT_GT(FileSize(output), 0);
    }
    {
        Quiet quiet;
        Track track(256, in("clip.avi"), out("no such folder\\wmv.wmv"));
        EXPECT_FALSE(track.profile.Convert(&track.request));
        EXPECT_EQ(1, quiet.Count("Could not create conversion graph"));
        EXPECT_EQ(0, track.profile.m_nState);
        // The next job of the same profile runs.
        PreviewSource next;
        next.m_pNotify = &track.notify;
        next.m_SourcePath = in("clip.avi").c_str();
        next.m_OutputPath = out("wmv_next.wmv").c_str();
        ASSERT_TRUE(track.profile.Convert(&next));
        ASSERT_TRUE(PumpUntil([&] { return track.notify.completions > 0; }, 120000));
        EXPECT_FALSE(track.notify.failed);
    }
    // Stopped on its way, the job ends at once without a completion; failed
    // on its way (a filter's error), it reports the failure. Neither keeps
    // its cut-short file.
    for (const bool failed : {false, true}) {
        SCOPED_TRACE(failed ? "failed" : "stopped");
        Quiet quiet;
        const std::string output = out(failed ? "wmv_failed.wmv" : "wmv_cancelled.wmv");
        DeleteFileA(output.c_str());
        Track track(256, in("long.mpg"), output);
        ASSERT_TRUE(track.profile.Convert(&track.request));
        // The writer encodes 20 s in about a second: the stop or the error
        // comes at once, with the graph running and the file begun.
        ASSERT_TRUE(Exists(output));
        if (failed) {
            ReportGraphError(track.profile);
            ASSERT_TRUE(PumpUntil([&] { return track.notify.completions > 0; }, 60000));
            EXPECT_TRUE(track.notify.failed);
            EXPECT_TRUE(track.notify.results.empty());
        } else {
            EXPECT_TRUE(track.profile.Stop());
            EXPECT_EQ(0, track.profile.m_nState);
            Pump(1500);
            EXPECT_EQ(0, track.notify.completions);
            EXPECT_EQ(1, quiet.Count("Conversion stopped, output removed"));
        }
        EXPECT_FALSE(Exists(output));
    }
}

// The end of a job as OnGraphEvent takes it, without running anything.
// The grabber's samples as the profile's graph and the shrink's
// requantisation count them: the clock starts at the first stamped sample,
// a sample out of order never moves the position back, the profile's
// position stops at the job's length, and every sample's bytes count.
TEST(ProfileRun, GrabbedSamplesMoveThePositionOnlyForward)
{
    const int64_t length = 5000000;
    const struct {
        int64_t start;  // -1: no time stamps
        LONG bytes;
        int64_t position, profilePosition, counted;
    } samples[] = {
        {-1, 100, 0, 0, 100},     // before the clock starts
        {1000000, 10, 0, 0, 10},  // starts it and the count
        {3000000, 10, 2000000, 2000000, 20},
        {2500000, 10, 2000000, 2000000, 30},  // out of order
        {-1, 5, 2000000, 2000000, 35},
        {9000000, 10, 8000000, length, 45},  // past the profile's length
    };
    kstCompressProfile profile;
    profile.SetDuration(length);
    profile.m_bFirstSample = true;
    CRequantDVD requant;
    std::vector<uint8_t> buffer(128);
    for (size_t i = 0; i < sizeof samples / sizeof samples[0]; ++i) {
        SCOPED_TRACE(i);
        HRESULT hr = S_OK;
        CMediaSample* sample = new CMediaSample("grabbed", nullptr, &hr, buffer.data(), LONG(buffer.size()));
        sample->AddRef();
        sample->SetActualDataLength(samples[i].bytes);
        if (samples[i].start >= 0) {
            REFERENCE_TIME start = samples[i].start, stop = samples[i].start + 400000;
            sample->SetTime(&start, &stop);
        }
        profile.SampleCB(0.0, sample);
        requant.OnSample(0.0, sample);
        sample->Release();
        EXPECT_EQ(samples[i].profilePosition, profile.m_Position.load());
        EXPECT_EQ(samples[i].counted, profile.m_ByteCount.load());
        EXPECT_EQ(samples[i].position, requant.GetMediaTimeSeen());
        EXPECT_EQ(samples[i].counted, requant.GetBytesSeen());
    }
}

TEST(ProfileRun, CompletionRules)
{
    const struct {
        const char* name;
        int format;
        int dshowMux;
        bool firstPass;
        long code;
        int64_t p1, p2;
        bool failed;
        int results;  // -1: the multiplexer ran (and found no video: failed)
    } cases[] = {
        {"AVI complete", 128, 0, false, 1, 0, 0, false, 1},
        // A user abort (the graph's window closed) is a cancel: no result.
        {"MP4 user abort", 4096, 0, false, 2, 0, 0, true, 0},
        {"DVD user abort", 83, 0, false, 2, 0, 0, true, 0},
        {"WMV error abort", 256, 0, false, 3, E_FAIL, 0, true, 0},
        {"DVD with the mux in the graph", 83, 1, false, 1, 0, 0, false, 1},
        {"DVD first pass", 83, 0, true, 1, 0, 0, false, 1},
        {"DVD worker end", 83, 0, false, 1, 4711, 4712, false, 1},
        {"DVD graph end multiplexes", 83, 0, false, 1, 0, 0, true, -1},
        {"RealVideo worker cancelled", 512, 0, false, 2, 0, 4712, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Quiet quiet;
        kstCompressProfile profile;
        Select(profile, c.format);
        RecordingNotify notify(profile);
        profile.SetNotify(&notify);
        profile.m_bFirstPass = c.firstPass;
        profile.m_OutputPath = out("rules.out").c_str();
        profile.m_CompressInfo.m_VideoFile = out("rules_missing.mpv").c_str();
        profile.m_nState = 1;
        g_DshowMux = c.dshowMux;
        profile.OnGraphEvent(nullptr, c.code, c.p1, c.p2);
        g_DshowMux = 0;
        EXPECT_EQ(1, notify.completions);
        EXPECT_EQ(c.failed, notify.failed);
        EXPECT_EQ(0, profile.m_nState);
        if (c.results >= 0) {
            EXPECT_EQ(0, quiet.Count("Multiplex: No Video File:"));
            ASSERT_EQ(static_cast<size_t>(c.results), notify.results.size());
            if (c.results) {
                EXPECT_EQ(out("rules.out"), notify.results[0].path);
            }
        } else {
            EXPECT_TRUE(notify.results.empty());
            EXPECT_EQ(1, quiet.Count("Multiplex: No Video File:"));
        }
    }
    // Ticks go to the receiver, and nowhere without one; other codes are ignored.
    kstCompressProfile profile;
    RecordingNotify notify(profile);
    profile.OnGraphEvent(nullptr, 0x8001, 0, 0);
    profile.SetNotify(&notify);
    profile.OnGraphEvent(nullptr, 0x8001, 0, 0);
    profile.OnGraphEvent(nullptr, 0, 0, 0);
    profile.OnGraphEvent(nullptr, 4, 0, 0);
    EXPECT_EQ(1u, notify.fractions.size());
    EXPECT_EQ(0, notify.completions);
    // No length, no fraction.
    profile.SetDuration(0);
    EXPECT_EQ(0.0, profile.GetProgressFraction());
}

// ---- DVD jobs ------------------------------------------------------------------

namespace {

struct DvdJobRun {
    Quiet quiet;
    kstCompressProfile profile;
    RecordingNotify notify{profile};
    PreviewSource request;
    explicit DvdJobRun(const std::string& itemDir)
    {
        DeleteTree(out(itemDir));
        CreateDirectoryA(out(itemDir).c_str(), nullptr);
        g_ConvertOptions.ItemDir = out(itemDir).c_str();
        Select(profile, 83);
        request.m_bFirstTrack = true;
        request.m_pNotify = &notify;
        request.m_SourcePath = in("dvd\\VIDEO_TS\\VTS_01_1.VOB").c_str();
        request.m_DvdSource.isDVDSource = true;
        request.m_DvdSource.title = 1;
        request.m_DvdSource.pgc = 0;
        request.m_DvdSource.lengthinseconds = 9;
    }
    bool Finish(DWORD timeoutMs = 240000)
    {
        return PumpUntil([&] { return notify.completions > 0; }, timeoutMs);
    }
};

std::string VobBytes()
{
    std::string all;
    for (int i = 1; i <= 9; ++i) {
        const std::string vob = in("dvd\\VIDEO_TS\\VTS_01_" + std::to_string(i) + ".VOB");
        if (!Exists(vob))
            break;
        all += mvxtest::readWholeText(vob);
    }
    return all;
}

}  // namespace

TEST(DvdJobs, RawCopyIsTheProgramChainsSectors)
{
    DvdJobRun run("rawcopy");
    run.request.m_DvdSource.useQuickCopy = true;
    run.request.m_OutputPath = out("rawcopy\\title.vob").c_str();
    ASSERT_TRUE(run.profile.Convert(&run.request));
    ASSERT_TRUE(run.Finish());
    EXPECT_EQ(1, run.notify.completions);
    EXPECT_EQ(GetCurrentThreadId(), run.notify.thread);
    EXPECT_FALSE(run.notify.failed);
    ASSERT_EQ(1u, run.notify.results.size());
    EXPECT_EQ(out("rawcopy\\title.vob"), run.notify.results[0].path);
    // dvdauthor's one title is its whole title VOB set.
    const std::string copy = mvxtest::readWholeText(out("rawcopy\\title.vob"));
    EXPECT_GT(copy.size(), 1000000u);
    EXPECT_TRUE(copy == VobBytes());
    ASSERT_FALSE(run.notify.fractions.empty());
    EXPECT_LE(run.notify.fractions.back(), 1.0);
    // No multiplexing of a copy.
    EXPECT_EQ(0, run.quiet.Count("Multiplex: No Video File:"));
}

TEST(DvdJobs, CancelledJobsFailWithoutResult)
{
    // "raw_late": stopped once the whole copy is written, before its end
    // reaches this thread.
    const size_t whole = VobBytes().size();
    for (const char* mode : {"raw", "raw_late", "shrink", "split"}) {
        SCOPED_TRACE(mode);
        DvdJobRun run(std::string("cancel_") + mode);
        const std::string output = out(std::string("cancel_") + mode + "\\title.vob");
        run.request.m_OutputPath = output.c_str();
        run.request.m_DvdSource.useQuickCopy = std::string(mode).compare(0, 3, "raw") == 0;
        run.request.m_DvdSource.useRequantDVD = std::string(mode) == "shrink";
        run.request.m_DvdSource.useCopyPgc = std::string(mode) == "split";
        ASSERT_TRUE(run.profile.Convert(&run.request));
        if (std::string(mode) == "raw_late") {
            const DWORD start = GetTickCount();
            while (FileSize(output) != static_cast<int64_t>(whole)) {
                ASSERT_LT(GetTickCount() - start, 60000u) << "the copy did not end";
                Sleep(20);
            }
        }
        run.profile.Stop();
        ASSERT_TRUE(run.Finish());
        Pump(300);
        EXPECT_EQ(1, run.notify.completions);
        EXPECT_TRUE(run.notify.failed);
        EXPECT_TRUE(run.notify.results.empty());
        // What the job began goes: the partial copy, or the volume folder
        // with the information files the shrink or the split wrote first.
        const std::string written = std::string(mode) == "shrink"  ? out("cancel_shrink\\RequantDVD\\DVDVolume")
                                    : std::string(mode) == "split" ? out("cancel_split\\SplitDVD\\DVDVolume")
                                                                   : output;
        EXPECT_FALSE(Exists(written)) << written;
    }
}

// AVI, WMV and RealVideo writers and the raw DVD copy replace their output
// only after the question MPEG and MP4 ask; Cancel leaves the file.
namespace {
std::vector<std::string> g_questions;
bool g_replace = false;
bool RecordQuestion(const char* text)
{
    g_questions.push_back(text);
    return g_replace;
}
}  // namespace

TEST(ProfileRun, EveryFormatAsksBeforeItReplacesAnOutput)
{
    const OverwriteQuestionFunction previous = SetOverwriteQuestionFunction(&RecordQuestion);
    const struct {
        const char* name;
        int format;
        const char* output;
    } cases[] = {{"AVI", 128, "replace.avi"},
                 {"WMV", 256, "replace.wmv"},
                 {"RealVideo", 512, "replace.rm"},
                 {"raw copy", 83, "replace\\title.vob"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DvdJobRun run("replace");
        const bool rawCopy = c.format == 83;
        Select(run.profile, c.format);
        run.request.m_DvdSource.isDVDSource = rawCopy;
        run.request.m_DvdSource.useQuickCopy = rawCopy;
        if (!rawCopy)
            run.request.m_SourcePath = in("clip.avi").c_str();
        const std::string output = out(c.output);
        run.request.m_OutputPath = output.c_str();
        run.request.m_bOverwriteFiles = false;
        std::ofstream(output.c_str(), std::ios::binary) << "kept";
        g_questions.clear();
        g_replace = false;
        EXPECT_FALSE(run.profile.Convert(&run.request));
        ASSERT_EQ(1u, g_questions.size());
        EXPECT_NE(std::string::npos, g_questions[0].find("The following files will be overwritten:"));
        EXPECT_NE(std::string::npos, g_questions[0].find(output));
        EXPECT_EQ("kept", mvxtest::readWholeText(output));
        EXPECT_EQ(0, run.profile.m_nState);
        if (rawCopy) {
            // OK replaces it.
            g_replace = true;
            ASSERT_TRUE(run.profile.Convert(&run.request));
            ASSERT_TRUE(run.Finish());
            EXPECT_FALSE(run.notify.failed);
            EXPECT_TRUE(mvxtest::readWholeText(output) == VobBytes());
        }
        DeleteFileA(output.c_str());
    }
    SetOverwriteQuestionFunction(previous);
}

TEST(DvdJobs, RawCopyOfATruncatedTitleFails)
{
    DvdJobRun run("truncated");
    // The information files promise more sectors than the VOB holds.
    const std::string folder = out("truncated\\VIDEO_TS");
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.BUP", "VTS_01_1.VOB"})
        ASSERT_TRUE(
            CopyFileA(in(std::string("dvd\\VIDEO_TS\\") + name).c_str(), (folder + "\\" + name).c_str(), FALSE));
    HANDLE vob = CreateFileA((folder + "\\VTS_01_1.VOB").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, vob);
    SetFilePointer(vob, 1 << 20, nullptr, FILE_BEGIN);
    SetEndOfFile(vob);
    CloseHandle(vob);
    run.request.m_SourcePath = (folder + "\\VTS_01_1.VOB").c_str();
    run.request.m_DvdSource.useQuickCopy = true;
    run.request.m_OutputPath = out("truncated\\title.vob").c_str();
    ASSERT_TRUE(run.profile.Convert(&run.request));
    ASSERT_TRUE(run.Finish());
    EXPECT_TRUE(run.notify.failed);
    EXPECT_TRUE(run.notify.results.empty());
    EXPECT_FALSE(Exists(out("truncated\\title.vob")));
}

TEST(DvdJobs, SplitIntoThreePartsOnThreeMedia)
{
    DvdJobRun run("split");
    // Two volumes exist: the job takes the next name.
    CreateDirectoryA(out("split\\SplitDVD").c_str(), nullptr);
    CreateDirectoryA(out("split\\SplitDVD\\DVDVolume").c_str(), nullptr);
    CreateDirectoryA(out("split\\SplitDVD\\DVDVolume1").c_str(), nullptr);
    run.request.m_DvdSource.useCopyPgc = true;
    // A part holds one of the three chapters.
    const int64_t vobs = static_cast<int64_t>(VobBytes().size());
    CMediaSize& medium = run.profile.GetCurrentPreprocessing()->m_GeneralSettings.m_MediaSize;
    medium.mode = CMediaSize::Custom;
    medium.customSize = (vobs / 2 + (1 << 20) - 1) >> 20;
    ASSERT_LT(medium.customSize, 10);  // the size keeps no reserve
    ASSERT_TRUE(run.profile.Convert(&run.request));
    ASSERT_TRUE(run.Finish());
    EXPECT_FALSE(run.notify.failed);
    const std::string volume = out("split\\SplitDVD\\DVDVolume2");
    ASSERT_EQ(3u, run.notify.results.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(volume + "\\part" + std::to_string(i + 1), run.notify.results[i].path);
        EXPECT_EQ(i, run.notify.results[i].medium);
        EXPECT_TRUE(IsFolder(run.notify.results[i].path + "\\VIDEO_TS"));
        RecordResult("split", run.notify.results[i].path);
    }
}

TEST(DvdJobs, ShrinkToSeventyPercentFits)
{
    DvdJobRun run("shrink");
    run.request.m_DvdSource.useRequantDVD = true;
    const int64_t vobs = static_cast<int64_t>(VobBytes().size());
    CMediaSize& medium = run.profile.GetCurrentPreprocessing()->m_GeneralSettings.m_MediaSize;
    medium.mode = CMediaSize::Custom;
    medium.customSize = vobs * 7 / 10 >> 20;
    ASSERT_GT(medium.customSize, 0);
    const int64_t target = medium.customSize << 20;
    ASSERT_TRUE(run.profile.Convert(&run.request));
    ASSERT_TRUE(run.Finish());
    EXPECT_FALSE(run.notify.failed);
    const std::string volume = out("shrink\\RequantDVD\\DVDVolume");
    ASSERT_EQ(1u, run.notify.results.size());
    EXPECT_EQ(volume, run.notify.results[0].path);
    const int64_t shrunk = FolderBytes(volume + "\\VIDEO_TS");
    EXPECT_GT(shrunk, target / 2);
    EXPECT_LE(shrunk, target);
    RecordResult("shrink", volume);
    // The four steps each took their quarter.
    ASSERT_FALSE(run.notify.fractions.empty());
    EXPECT_GT(run.notify.fractions.back(), 0.7);
    EXPECT_LE(run.notify.fractions.back(), 1.0);
}

TEST(DvdJobs, ProgressOfStepsAndParts)
{
    kstCompressProfile profile;
    profile.m_DvdSource.isDVDSource = true;
    profile.SetDuration(4000);
    profile.m_bDvdJob = true;
    profile.OnShrinkEvent(0x8002, 3, 0);
    profile.OnShrinkEvent(0x8001, 50, 0);
    EXPECT_DOUBLE_EQ(0.375, profile.GetProgressFraction());
    CString state;
    double fraction = 0;
    profile.GetProgress(state, fraction);
    EXPECT_STREQ("REQUANT", state);
    profile.OnShrinkEvent(0x8002, 1, 0);
    profile.OnShrinkEvent(0x8001, 50, 0);
    EXPECT_DOUBLE_EQ(0.125, profile.GetProgressFraction());
    profile.GetProgress(state, fraction);
    EXPECT_STREQ("IDLE", state);
    profile.OnCopyPgcEvent(0x8001, 50, 0);
    EXPECT_DOUBLE_EQ(0.5, profile.GetProgressFraction());
    // Only a DVD source moves.
    profile.m_DvdSource.isDVDSource = false;
    profile.OnShrinkEvent(0x8001, 100, 0);
    EXPECT_DOUBLE_EQ(0.5, profile.GetProgressFraction());
}

// ---- RealVideo -----------------------------------------------------------------

namespace {

// A private hive key tree: the keys a test installation writes.
struct InstallKeys {
    HKEY user = nullptr, machine = nullptr;
    std::string base;
    InstallKeys()
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        base = std::string("Software\\MvxRealSearch\\") + info->name();
        RegDeleteTreeA(HKEY_CURRENT_USER, base.c_str());
        RegCreateKeyExA(HKEY_CURRENT_USER, (base + "\\user").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &user,
                        nullptr);
        RegCreateKeyExA(HKEY_CURRENT_USER, (base + "\\machine").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &machine, nullptr);
    }
    ~InstallKeys()
    {
        RegCloseKey(user);
        RegCloseKey(machine);
        RegDeleteTreeA(HKEY_CURRENT_USER, base.c_str());
    }
    static void Set(HKEY root, const char* version, const std::string& folder)
    {
        realvideotest::SetInstallFolder(root, version, folder);
    }
};

// An installation folder with (or without) the plug-in.
std::string MakeInstall(const std::string& name, bool plugin)
{
    const std::string folder = out(name);
    DeleteTree(folder);
    CreateDirectoryA(out("").c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    if (plugin) {
        CreateDirectoryA((folder + "\\plugins").c_str(), nullptr);
        std::ofstream((folder + "\\plugins\\rmwrtr.dll").c_str()) << "plug-in";
    }
    return folder;
}

}  // namespace

TEST(RealVideoOutput, InstallationSearch)
{
    const std::string good = MakeInstall("real_good", true);
    const std::string bare = MakeInstall("real_bare", false);
    const struct {
        const char* name;
        const char* user11;
        const char* machine10;
        const char* user10;
        int result;
        int notFound, checked;
        const char* found;
    } cases[] = {
        {"only 10.0", nullptr, "good", nullptr, 0, 1, 0, "SOFTWARE\\RealNetworks\\RealProducer Basic\\10.0"},
        {"11.0 without the plug-in", "bare", nullptr, "good", 0, 0, 1,
         "SOFTWARE\\RealNetworks\\RealProducer Basic\\10.0"},
        {"nothing usable", "bare", nullptr, nullptr, 3, 2, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Quiet quiet;
        InstallKeys keys;
        auto folderOf = [&](const char* which) { return std::string(which) == "good" ? good : bare; };
        if (c.user11)
            InstallKeys::Set(keys.user, "RealProducer Basic\\11.0", folderOf(c.user11));
        if (c.machine10)
            InstallKeys::Set(keys.machine, "RealProducer Basic\\10.0", folderOf(c.machine10));
        if (c.user10)
            InstallKeys::Set(keys.user, "RealProducer Basic\\10.0", folderOf(c.user10));
        char folder[kRealProducerFolderChars] = {};
        EXPECT_EQ(c.result, FindRealProducer(keys.user, keys.machine, folder));
        EXPECT_EQ(c.notFound, quiet.Count("RealProducer not found."));
        EXPECT_EQ(c.checked, quiet.Count("Real checked/not found: SOFTWARE\\RealNetworks\\RealProducer "
                                         "Basic\\11.0 " +
                                         bare));
        if (c.found) {
            EXPECT_EQ(1, quiet.Count(std::string("Real found: ") + c.found));
            EXPECT_EQ(good, folder);
        } else {
            EXPECT_EQ(1, quiet.Count("Did not find RealProducer files. Please install."));
        }
    }
}

namespace {

using realvideotest::UnattendedRealVideo;

}  // namespace

TEST(RealVideoOutput, ConversionsEndOnTheCallersThread)
{
    UnattendedRealVideo real;
    ASSERT_FALSE(real.installed.empty()) << "realvidenc.dll is not registered";
    Quiet quiet;
    RecordingRunHost host;
    CreateDirectoryA(out("logs").c_str(), nullptr);
    DeleteFileA(out("results_real.txt").c_str());
    Track track(512, in("clip.avi"), out("real_1.rm"));
    kstCompressProfile& profile = track.profile;
    RecordingNotify& notify = track.notify;
    PreviewSource& request = track.request;
    PreviewSource second;
    second.m_pNotify = &notify;
    second.m_SourcePath = in("clip.mpg").c_str();
    second.m_OutputPath = out("real_2.rm").c_str();
    std::vector<size_t> commandsAtCompletion;
    // The first completion starts the next track, as the track loop does.
    notify.then = [&] {
        commandsAtCompletion.push_back(host.commands.size());
        if (notify.completions == 1) {
            EXPECT_TRUE(profile.Convert(&second));
        }
    };
    ASSERT_TRUE(profile.Convert(&request));
    ASSERT_TRUE(PumpUntil([&] { return notify.completions == 2; }, 240000));
    Pump(700);
    EXPECT_EQ(2, notify.completions);
    EXPECT_FALSE(notify.failed);
    EXPECT_EQ(GetCurrentThreadId(), notify.thread);
    // "Cancel Conversion" only after the run's last job.
    ASSERT_EQ(1u, host.commands.size());
    EXPECT_EQ(kCancelConversionCommand, host.commands[0]);
    EXPECT_EQ((std::vector<size_t>{0, 0}), commandsAtCompletion);
    ASSERT_EQ(1u, notify.results.size());
    EXPECT_EQ(out("real_2.rm"), notify.results[0].path);
    RecordResult("real", out("real_1.rm"));
    RecordResult("real", out("real_2.rm"));
    EXPECT_GT(notify.fractions.back(), 0.9);
    // The logs lie in the program's log folder; the settings block is one.
    EXPECT_EQ(out("logs") + "\\Real1.log", GetRealVideoJob().logFile);
    EXPECT_EQ(out("logs") + "\\Real2.log", GetRealVideoJob().errorLogFile);
    ASSERT_NE(nullptr, GetRealVideoJob().settings);
    const RealVideoSettings* settings = GetRealVideoJob().settings;
    EXPECT_EQ(3, settings->quality);
    EXPECT_EQ(10, settings->keyFrameSeconds);
    EXPECT_EQ(0, RealVideoConvert());
    EXPECT_EQ(settings, GetRealVideoJob().settings);
}

namespace {

// A run host whose progress dialog is open and answers Cancel from the
// first look on; its log folder is the cancel cases' own.
class CancellingRunHost : public RecordingRunHost {
public:
    bool ProgressDialogOpen() override { return dialogOpen; }
    bool ProgressDialogCancelled() override { return dialogOpen; }
    CString GetLogFolder() override { return out("logs_cancel").c_str(); }
    bool dialogOpen = false;
};

// What the converter's log gained since `from` bytes.
std::string LogSince(const char* path, size_t from)
{
    const std::vector<std::uint8_t> bytes = mvxtest::readWholeFile(path);
    return bytes.size() > from ? std::string(bytes.begin() + from, bytes.end()) : std::string();
}

}  // namespace

// Whenever the stop comes before the job's end reaches the receiver (before
// the converter's first percent, while it runs, or after it has written
// the whole file), the job ends once, failed, without a result or a file.
TEST(RealVideoOutput, CancelEndsWithoutResult)
{
    UnattendedRealVideo real;
    ASSERT_FALSE(real.installed.empty()) << "realvidenc.dll is not registered";
    CancellingRunHost host;
    CreateDirectoryA(out("logs_cancel").c_str(), nullptr);
    enum When { RightAfterConvert, AfterTheConverterEnded, ThroughTheCallback };
    const struct {
        const char* name;
        When when;
        const char* source;
        const char* converterSays;
    } cases[] = {
        {"right after Convert", RightAfterConvert, "long.mpg", nullptr},
        {"after the converter ended", AfterTheConverterEnded, "clip.mpg", "result 0"},
        {"the dialog's cancel at the first percent", ThroughTheCallback, "long.mpg", "stopped, output removed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Quiet quiet;
        const std::string output = out("real_cancelled.rm");
        DeleteFileA(output.c_str());
        Track track(512, in(c.source), output);
        RecordingNotify& notify = track.notify;
        host.commands.clear();
        host.dialogOpen = c.when == ThroughTheCallback;
        const std::string logFile = GetRealVideoJob().logFile;  // empty before the first binding
        const size_t logged = logFile.empty() ? 0 : mvxtest::readWholeFile(logFile).size();
        ASSERT_TRUE(track.profile.Convert(&track.request));
        if (c.when == AfterTheConverterEnded) {
            // The worker has written the file and posted its end, which
            // waits in this thread's queue while the stop comes.
            const DWORD start = GetTickCount();
            while (LogSince(GetRealVideoJob().logFile, logged).find(c.converterSays) == std::string::npos) {
                ASSERT_LT(GetTickCount() - start, 60000u) << "the converter did not end";
                Sleep(20);
            }
            ASSERT_TRUE(Exists(output));
        }
        if (c.when != ThroughTheCallback)
            track.profile.Stop();
        ASSERT_TRUE(PumpUntil([&] { return notify.completions > 0; }, 60000));
        Pump(500);
        EXPECT_EQ(1, notify.completions);
        EXPECT_TRUE(notify.failed);
        EXPECT_TRUE(notify.results.empty());
        EXPECT_FALSE(Exists(output));
        EXPECT_EQ(std::vector<UINT>{kCancelConversionCommand}, host.commands);
        if (c.converterSays) {
            EXPECT_NE(std::string::npos, LogSince(GetRealVideoJob().logFile, logged).find(c.converterSays));
        }
        if (c.when == AfterTheConverterEnded) {
            EXPECT_EQ(1, quiet.Count("Conversion job stopped after its end, output removed"));
        }
    }
}

TEST(RealVideoOutput, NoInstallationMeansNoJob)
{
    Quiet quiet;
    PrivateHive user(HKEY_CURRENT_USER);
    ASSERT_TRUE(user.Ok());
    Track track(512, in("clip.avi"), out("real_none.rm"));
    kstCompressProfile& profile = track.profile;
    RecordingNotify& notify = track.notify;
    PreviewSource& request = track.request;
    EXPECT_FALSE(profile.Convert(&request));
    EXPECT_EQ(1, quiet.Count("realVideo config error"));
    Pump(300);
    EXPECT_EQ(0, notify.completions);
}
