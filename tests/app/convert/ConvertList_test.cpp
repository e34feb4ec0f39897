// Whole convert lists through the convert module and its real profile under
// Wine, with a message loop but no window on screen: each row adds its
// sources (files and dvdauthor titles) to the list, picks the format and
// starts the run as the convert panel would, and follows the module's
// progress texts until the list is done. The outputs go to the host check
// (check_list_outputs.sh) through out/list_<row>.txt, one "<medium> <path>"
// line a result; the DVD row's results are authored into a VIDEO_TS first.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ConvertModuleSupport.h"
#include "ConvertOptions.h"
#include "DvdCreate.h"
#include "DvdCreateMux.h"
#include "MplexFrontEnd.h"
#include "RealVideoInstall.h"
#include "RunTestSupport.h"
#include "TestFiles.h"
#include "kstCompressProfileRun.h"

using namespace convertmodule;
using runtest::DeleteTree;
using runtest::Exists;
using runtest::FileSize;

namespace {

std::string In(const std::string& name)
{
    return mvxtest::fixturePath("convert", "list/in/" + name);
}

std::string Out(const std::string& name)
{
    return mvxtest::fixturePath("convert", "list/out/" + name);
}

// "HH:MM:SS" in seconds; -1 for anything else.
int Seconds(const std::string& text)
{
    int h = 0, m = 0, s = 0;
    return std::sscanf(text.c_str(), "%d:%d:%d", &h, &m, &s) == 3 ? h * 3600 + m * 60 + s : -1;
}

// The remaining-time meter takes a sample on every report: each call of
// its clock is four seconds later.
time_t g_clock = 1000;
time_t SteppingClock()
{
    return g_clock += 4;
}

// A host whose DVD title selection picks the dvdauthor title in
// dvdTitleFolder (its first title, its VOBs, one AC-3 track).
class ListHost : public RecordingHost {
public:
    int SelectDvdTitle(int, CDVDSource& source, CString& path) override
    {
        const std::string videoTs = In(dvdTitleFolder + "\\VIDEO_TS");
        source.title = 1;
        source.pgc = 0;
        source.lengthinseconds = dvdTitleSeconds;
        for (int i = 1; i <= 9; ++i) {
            const std::string vob = videoTs + "\\VTS_01_" + std::to_string(i) + ".VOB";
            if (Exists(vob))
                source.vobfiles.Add(vob.c_str());
        }
        CDVDAudioSource* audio = source.AddAudioTrack();
        audio->type = CDVDAudioSource::TypeAC3;
        audio->streamindex = 0;
        audio->displayname = "Audio";
        path = (videoTs + "\\VTS_01_1.VOB").c_str();
        return 0;
    }
    std::string dvdTitleFolder;
    int dvdTitleSeconds = 0;
};

// The real module, its reports recorded on their way through.
class ListModule : public kstConvertModule {
public:
    void OnConvertProgress() override
    {
        kstConvertModule::OnConvertProgress();
        if (!m_pCurrentTrack)
            return;
        Track& track = Current();
        track.fractions.push_back(JobFraction());
        track.states.push_back(static_cast<const char*>(JobStateName()));
        const std::string rest = Update(*this, 1279).text;
        if (!rest.empty())
            track.remaining.push_back(rest);
    }
    void OnConvertComplete(ConvertResultArray& results) override
    {
        if (m_pCurrentTrack) {
            Track& track = Current();
            ++track.completions;
            track.failed = results.m_bFailed;
            track.fractions.push_back(JobFraction());
            track.states.push_back(static_cast<const char*>(JobStateName()));
            track.thread = GetCurrentThreadId();
        }
        kstConvertModule::OnConvertComplete(results);
    }

    struct Track {
        kstConvertTrack* track = nullptr;
        int completions = 0;
        bool failed = false;
        std::vector<double> fractions;
        std::vector<std::string> states;  // beside each fraction
        std::vector<std::string> remaining;
        DWORD thread = 0;
    };
    Track& Current()
    {
        for (Track& known : tracks)
            if (known.track == m_pCurrentTrack)
                return known;
        tracks.push_back(Track());
        tracks.back().track = m_pCurrentTrack;
        return tracks.back();
    }
    const Track* Of(const kstConvertTrack* track) const
    {
        for (const Track& known : tracks)
            if (known.track == track)
                return &known;
        return nullptr;
    }
    std::vector<Track> tracks;
};

// One row: a list, a format, what the run must leave.
struct ListRow {
    const char* name;
    UINT formatCommand;
    // Files; "title:<folder>:<seconds>" a dvdauthor title; "damaged:<file>"
    // a copy of the file that is damaged once it is in the list.
    std::vector<const char*> sources;
    int failedTrack;   // the track that must fail (-1 none)
    bool cancelLast;   // Cancel once the last track is on its way
    int mediumMB;      // 0: the format's medium
    bool authorDvd;    // author the results with the DVD library
    const char* pending;  // why the row cannot run yet; null when it can
    bool twoPass = false;  // two-pass encoding; the Cancel falls in the second pass
};

std::ostream& operator<<(std::ostream& os, const ListRow& row)
{
    return os << row.name;
}

const ListRow kRows[] = {
    // Parts of three tracks on consecutive 9 MB media, each medium an image request.
    {"vcd", 1900, {"movie.avi", "long.mpg", "title:longtitle:30"}, -1, false, 9, false, nullptr},
    {"svcd", 1901, {"movie.avi", "program.mpg"}, -1, false, 0, false, nullptr},
    {"dvd", 1902, {"movie.avi", "program.mpg", "title:title:3"}, -1, false, 0, true, nullptr},
    {"avi", 1903, {"movie.avi", "program.mpg"}, -1, false, 0, false, nullptr},
    {"mp4", 1988, {"movie.avi", "program.mpg", "title:title:3"}, -1, false, 0, false, nullptr},
    {"3gp", 1986, {"movie.avi", "program.mpg"}, -1, false, 0, false,
     nullptr},
    {"wmv", 1929, {"movie.avi", "program.mpg"}, -1, false, 0, false, nullptr},
    {"real", 1928, {"movie.avi", "program.mpg"}, -1, false, 0, false, nullptr},
    {"damaged", 1900, {"movie.avi", "damaged:program.mpg", "program.mpg"}, 1, false, 0, false, nullptr},
    {"cancel", 1901, {"movie.avi", "long.mpg"}, -1, true, 0, false, nullptr},
    {"cancel_2pass", 1902, {"movie.avi", "long.mpg"}, -1, true, 0, false, nullptr, true},
    // The kinds of file users have, each to DVD and to MP4.
    {"dvd_default", 1902, {"default.mpg"}, -1, false, 0, false, nullptr},
    {"mp4_default", 1988, {"default.mpg"}, -1, false, 0, false, nullptr},
    {"dvd_vcd", 1902, {"vcd.mpg"}, -1, false, 0, false, nullptr},
    {"mp4_vcd", 1988, {"vcd.mpg"}, -1, false, 0, false, nullptr},
    {"dvd_ts", 1902, {"dvb.ts"}, -1, false, 0, false, nullptr},
    {"mp4_ts", 1988, {"dvb.ts"}, -1, false, 0, false, nullptr},
    {"dvd_vob", 1902, {"clip.vob"}, -1, false, 0, false, nullptr},
    {"mp4_vob", 1988, {"clip.vob"}, -1, false, 0, false, nullptr},
    {"dvd_avi", 1902, {"xvid.avi"}, -1, false, 0, false, nullptr},
    {"mp4_avi", 1988, {"xvid.avi"}, -1, false, 0, false, nullptr},
    {"dvd_wmv", 1902, {"clip.wmv"}, -1, false, 0, false, nullptr},
    {"mp4_wmv", 1988, {"clip.wmv"}, -1, false, 0, false, nullptr},
    {"dvd_m2v", 1902, {"clip.m2v"}, -1, false, 0, false, nullptr},
    {"mp4_m2v", 1988, {"clip.m2v"}, -1, false, 0, false, nullptr},
    {"dvd_phone", 1902, {"phone.mp4"}, -1, false, 0, false, nullptr},
    {"mp4_phone", 1988, {"phone.mp4"}, -1, false, 0, false, nullptr},
    {"dvd_mov", 1902, {"clip.mov"}, -1, false, 0, false, nullptr},
    {"mp4_mov", 1988, {"clip.mov"}, -1, false, 0, false, nullptr},
    {"dvd_3gp", 1902, {"clip.3gp"}, -1, false, 0, false, nullptr},
    {"mp4_3gp", 1988, {"clip.3gp"}, -1, false, 0, false, nullptr},
};

// The elementary streams a conversion writes beside a destination file.
std::string LeftStreams(const std::string& destination)
{
    std::string left;
    for (const char* extension : {"mpv", "mpa", "ac3"}) {
        nFilePath stream(destination.c_str());
        stream.RenameExtension(extension);
        if (Exists(stream.GetPath()))
            left += std::string(stream.GetPath()) + " ";
    }
    return left;
}

// The MPEG encoder as the AVI profile's video compressor (the profile
// comes without one; the user picks it in the coding options).
const char kMpegCompressor[] = "@device:sw:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\Tervalis MPEG Video Encoder";

void CopyOver(const std::string& from, const std::string& to)
{
    CopyFileA(from.c_str(), to.c_str(), FALSE);
}

std::string RowFolder(const ListRow& row)
{
    return Out(row.name);
}

// The multiplexer's fatal errors, which the program shows in a box of their own.
std::vector<std::string> g_muxErrors;
void RecordMuxError(const char* message)
{
    g_muxErrors.push_back(message ? message : "");
}

// The DVD library's log, kept for a failure's message.
std::string g_dvdLog;
int DvdLog(int, const char* text)
{
    g_dvdLog += std::string(text ? text : "") + "\n";
    return 0;
}

// The results as one title each of a VIDEO_TS, as the disc projects
// author them: each program stream multiplexed into a VOB, then authored.
bool AuthorDvd(const std::vector<std::string>& results, const std::string& folder)
{
    DvdAuthorParams params;
    params.workFolder = folder + "\\work";
    params.dvdFolder = folder + "\\DVDVolume";
    params.log = DvdLog;
    CreateDirectoryA(params.workFolder.c_str(), nullptr);
    for (size_t i = 0; i < results.size(); ++i) {
        DvdTrack title;
        title.type = 3;
        title.file = results[i];
        const std::string vob = params.workFolder + "\\title" + std::to_string(i) + ".vob";
        if (dvdcreate_multiplexFile(&title, vob, DvdLog, nullptr, nullptr) <= 0)
            return false;
        DvdTrack authored;
        authored.type = 3;  // a finished VOB, listed as it is
        authored.file = vob;
        params.titleTracks.push_back(authored);
    }
    DvdVobList vobs;
    return dvdcreate_multiplexFiles(&params, &vobs) == 0 && dvdcreate(&params, &vobs) == DVDCREATE_OK;
}

class ListRun : public ::testing::TestWithParam<ListRow> {
protected:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const ListRow& row = GetParam();
        DeleteTree(RowFolder(row));
        CreateDirectoryA(RowFolder(row).c_str(), nullptr);
        host.movieDir = RowFolder(row) + "\\movies";
        host.tempDir = RowFolder(row) + "\\temp";
        host.imageDir = RowFolder(row) + "\\images";
        CreateDirectoryA(host.tempDir.c_str(), nullptr);
        g_ConvertOptions = ConvertOptions();
        g_ConvertOptions.TempDir = host.tempDir.c_str();
        g_ConvertOptions.ItemDir = RowFolder(row).c_str();
        DeleteFileA(Out(std::string("list_") + row.name + ".txt").c_str());
        RateMeter::SetClock(&SteppingClock);
        g_muxErrors.clear();
        previousMuxBox = SetMuxErrorBox(&RecordMuxError);
        if (row.formatCommand == kRealVideoCommand)
            real.reset(new realvideotest::UnattendedRealVideo);
    }
    void TearDown() override
    {
        RateMeter::SetClock(nullptr);
        SetMuxErrorBox(previousMuxBox);
        for (const std::string& error : g_muxErrors)
            std::printf("multiplexer: %s\n", error.c_str());
        if (HasFailure())
            for (int i = 0; i < log.log.GetCount(); ++i)
                std::printf("log: %s\n",
                            static_cast<const char*>(static_cast<kstLogEntry*>(log.log.GetItem(i))->m_strText));
        CoUninitialize();
    }

    static const UINT kRealVideoCommand = 1928;
    ListHost host;
    LogLines log;
    std::unique_ptr<realvideotest::UnattendedRealVideo> real;
    MuxErrorBoxProc previousMuxBox = nullptr;
};

TEST_P(ListRun, ConvertsTheListTrackByTrack)
{
    const ListRow& row = GetParam();
    if (row.pending)
        GTEST_SKIP() << row.pending;
    if (real) {
        ASSERT_FALSE(real->installed.empty()) << "realvidenc.dll is not registered";
    }
    ListModule module;
    Command(module, row.formatCommand);
    std::vector<kstConvertTrack*> tracks;
    for (const char* source : row.sources) {
        const int before = module.m_Tracks.GetCount();
        const std::string text = source;
        if (text.compare(0, 6, "title:") == 0) {
            const size_t colon = text.find(':', 6);
            host.dvdTitleFolder = text.substr(6, colon - 6);
            host.dvdTitleSeconds = std::stoi(text.substr(colon + 1));
            ASSERT_TRUE(module.AddDvdSource()) << source;
        } else if (text.compare(0, 8, "damaged:") == 0) {
            // Good when it is added, damaged (its middle junk) when its turn comes.
            const std::string copy = RowFolder(row) + "\\damaged_" + text.substr(8);
            CopyOver(In(text.substr(8)), copy);
            module.AddFile(copy.c_str());
            CopyOver(In("damaged.mpg"), copy);
        } else {
            module.AddFile(In(source).c_str());
        }
        ASSERT_EQ(module.m_Tracks.GetCount(), before + 1) << source;
        tracks.push_back(module.m_Tracks.GetAtIndex(before));
    }
    if (row.formatCommand == 1903) {
        dsuAVICompressProfile* avi = module.m_Profile.GetCurrentAVIProfile();
        avi->CompressVideo = true;
        avi->m_VideoCompressor.Configure(kMpegCompressor);
    }
    if (row.mediumMB > 0) {
        CMediaSize& medium = module.m_Profile.GetCurrentPreprocessing()->m_GeneralSettings.m_MediaSize;
        medium.mode = CMediaSize::Custom;
        medium.customSize = row.mediumMB;
        Command(module, 1149);  // Create Image: one disc-project request per medium
    }
    if (row.twoPass)
        module.m_Profile.GetCurrentPreprocessing()->m_GeneralSettings.m_Multipass = 2;
    // The cancel row stops the run from the loop, as the panel's button
    // would, once the last track is on its way.
    bool cancelled = false;
    const auto cancelDue = [&] {
        const ListModule::Track* last = module.Of(tracks.back());
        return row.cancelLast && !cancelled && last && last->fractions.size() > 2 && last->fractions.back() > 0.05 &&
               (!row.twoPass || module.m_nPass == 1);
    };
    // The first pass's streams of the cancelled track, there when it was cancelled.
    std::string firstPassStreams;

    Command(module, 2258);
    ASSERT_TRUE(module.IsRunning());
    ASSERT_TRUE(runtest::PumpUntil(
        [&] {
            if (cancelDue()) {
                if (row.twoPass)
                    firstPassStreams = LeftStreams(static_cast<const char*>(module.m_FirstPassFile));
                host.answers = {IDYES};
                cancelled = module.Cancel();
            }
            return !module.IsRunning();
        },
        row.twoPass ? 400000 : 180000));
    EXPECT_EQ(cancelled, row.cancelLast);
    if (row.twoPass) {
        EXPECT_NE(firstPassStreams, "");
        EXPECT_EQ(LeftStreams(firstPassStreams.substr(0, firstPassStreams.find(' '))), "");
    }
    runtest::Pump(500);  // a late second completion would arrive meanwhile

    // Every result of a track that converted, and the file of each.
    std::ofstream list(Out(std::string("list_") + row.name + ".txt").c_str());
    std::vector<std::string> results;
    int lastMedium = 0;
    for (int i = 0; i < module.m_Results.GetSize(); ++i) {
        const kstConvertModule::ResultEntry* entry = module.m_Results[i];
        const std::string path = entry->result.m_File.GetPath();
        EXPECT_GT(FileSize(path), 0) << path;
        EXPECT_GE(entry->medium, lastMedium) << path;
        EXPECT_LE(entry->medium, lastMedium + 1) << path;
        lastMedium = entry->medium;
        list << entry->medium << " " << path << "\n";
        results.push_back(path);
    }
    list.close();

    for (size_t i = 0; i < tracks.size(); ++i) {
        SCOPED_TRACE(row.sources[i]);
        const ListModule::Track* track = module.Of(tracks[i]);
        // Multiplexed, failed or cancelled: no track leaves its elementary
        // streams in the movie folder (the host deletes temporary files).
        EXPECT_EQ(LeftStreams(static_cast<const char*>(tracks[i]->GetDestinationFileName())), "");
        int made = 0;
        for (int r = 0; r < module.m_Results.GetSize(); ++r)
            made += module.m_Results[r]->result.GetSourceTrack() == tracks[i];
        const bool cancelled = row.cancelLast && i + 1 == tracks.size();
        if (cancelled) {
            EXPECT_EQ(made, 0);
            // Only its first pass ended.
            EXPECT_TRUE(track && track->completions == (row.twoPass ? 1 : 0));
            EXPECT_FALSE(Exists(static_cast<const char*>(tracks[i]->GetDestinationFileName())));
            continue;
        }
        if (static_cast<int>(i) == row.failedTrack) {
            // Failed when its job started, or reported failed at its end.
            EXPECT_EQ(made, 0);
            if (track && track->completions > 0) {
                EXPECT_EQ(track->completions, 1);
                EXPECT_TRUE(track->failed);
            }
            continue;
        }
        ASSERT_TRUE(track);
        EXPECT_EQ(track->completions, row.twoPass ? 2 : 1);
        EXPECT_EQ(track->thread, GetCurrentThreadId());
        EXPECT_FALSE(track->failed);
        EXPECT_GE(made, 1);
        ASSERT_FALSE(track->fractions.empty());
        // The job's fraction ends at 1 and never goes back within a state
        // (a DVD job's multiplexing counts from 0 again after its graph).
        EXPECT_DOUBLE_EQ(track->fractions.back(), 1.0);
        for (size_t f = 1; f < track->fractions.size(); ++f)
            if (track->states[f - 1] == track->states[f])
                EXPECT_LE(track->fractions[f - 1], track->fractions[f] + 1e-9) << f << " " << track->states[f];
        for (const std::string& rest : track->remaining) {
            const int seconds = Seconds(rest);
            EXPECT_GT(seconds, 0) << rest;
            EXPECT_LT(seconds, 3600) << rest;
        }
    }
    // Remaining times showed on the way (long enough rows only).
    if (row.mediumMB > 0) {
        size_t shown = 0;
        for (const ListModule::Track& track : module.tracks)
            shown += track.remaining.size();
        EXPECT_GT(shown, 0u);
        // Both media, each its own image request with its number.
        EXPECT_EQ(lastMedium, 1);
        ASSERT_EQ(host.requests.size(), 2u);
        EXPECT_NE(host.requests[0].image.find("_00.bin"), std::string::npos) << host.requests[0].image;
        EXPECT_NE(host.requests[1].image.find("_01.bin"), std::string::npos) << host.requests[1].image;
        EXPECT_EQ(host.requests[0].files.size() + host.requests[1].files.size(), results.size());
    }
    if (!row.cancelLast && row.failedTrack < 0) {
        EXPECT_EQ(Update(module, 1281).text, "");  // the run is over
    }

    if (row.authorDvd) {
        g_dvdLog.clear();
        EXPECT_TRUE(AuthorDvd(results, RowFolder(row))) << g_dvdLog;
        std::ofstream dvd(Out(std::string("list_") + row.name + ".txt").c_str(), std::ios::app);
        dvd << "authored " << RowFolder(row) << "\\DVDVolume\n";
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, ListRun, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ListRow>& info) { return std::string(info.param.name); });

}  // namespace
