// The convert module: its commands and update requests, convert projects,
// the remaining-time meter, the track loop over a recording profile and
// the hand-over of results to the disc projects.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ConvertModuleSupport.h"
#include "FileHelpers.h"
#include "TestFiles.h"
#include "kstCompressProfileRun.h"
#include "nFilePath.h"

using namespace convertmodule;

namespace {

// Members are built in this order and destroyed in reverse, so the host and the log exist before
// the module does and outlive it. Each test gets its own set, and all paths lie under one folder
// named after the running test.
struct ModuleTest : ::testing::Test {
    RecordingHost host;
    LogLines log;
    RecordingModule module;
    std::string folder;

    void SetUp() override
    {
        folder = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        host.movieDir = folder + "\\movies";
        host.tempDir = folder + "\\temp";
        host.imageDir = folder + "\\images";
        // Only the temporary folder is made here; the movie and image folders are just named, and
        // a test that needs them on disk creates them itself. The return value is ignored, so a
        // folder already there does no harm.
        CreateDirectoryA(host.tempDir.c_str(), nullptr);
    }
    // A track of an existing source file of that many seconds.
    kstConvertTrack* AddTrack(const char* name, double seconds)
    {
        // The file only has to exist: its 1000 bytes are no real media, and the track's length
        // comes from the argument.
        const std::string path = folder + "\\" + name;
        WriteBytes(path, 1000);
        kstConvertTrack track = MadeTrack(path.c_str(), seconds);
        // The local track is only the template. The pointer returned below is the entry in the
        // module's own list, so tests can change the stored track through it and compare it with
        // m_pCurrentTrack. They must not delete it.
        const kstListEntry key = module.StoreTrack(track, path.c_str());
        return module.m_Tracks.LookupValue(const_cast<kstListEntry*>(&key));
    }
    CPreprocessing& Pre() { return *module.m_Profile.GetCurrentPreprocessing(); }
};

// ---- commands ------------------------------------------------------------------------------

TEST_F(ModuleTest, PostActionCommandsSetTheActionAndTheKeepFlagAndAreCheckedByIt)
{
    // The row for 1155 comes last on purpose: it follows 1509, which sets the keep flag, and so
    // also proves that the flag is cleared again.
    const struct {
        UINT id;
        int action;
        bool keep;
    } cases[] = {{1149, 1, false}, {1150, 2, false}, {1509, 3, true}, {1155, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Executing is not handling: routing goes on.
        EXPECT_FALSE(Command(module, c.id));
        EXPECT_EQ(module.m_nPostAction, c.action);
        EXPECT_EQ(module.m_Profile.m_bKeepElementaryStreams, c.keep);
        // All four items are asked after each command, so exactly one may carry the check. After
        // 1150, for example, 1150 reports 1 and the other three 0.
        for (UINT other : {1155u, 1149u, 1150u, 1509u}) {
            BOOL handled = FALSE;
            RecordingCmdUI ui = Update(module, other, &handled);
            EXPECT_TRUE(handled);
            EXPECT_EQ(ui.enabled, 1);
            EXPECT_EQ(ui.checked, other == c.id ? 1 : 0);
        }
        // These two items are opposites: 1518 is checked only for action 2, and 1517 for the other
        // three actions.
        EXPECT_EQ(Update(module, 1518).checked, c.action == 2 ? 1 : 0);
        EXPECT_EQ(Update(module, 1517).checked, c.action == 2 ? 0 : 1);
    }
}

// The rows share one module and build on each other, so their order matters. 1902 leaves the MPEG
// profile at 2, and the five commands after it must still show 2 because they do not touch it.
TEST_F(ModuleTest, FormatCommandsSetTheMpegFormatsAndLeaveTheMpegProfileToTheOthers)
{
    const struct {
        UINT id;
        const char* logged;
        int format;  // 0: not set here
        int mpegProfile;
    } cases[] = {{1900, "VCD", 50, 0},  {1901, "SVCD", 82, 1}, {1902, "DVD", 83, 2},  {1903, "AVI", 0, 2},
                 {1929, "WMV", 0, 2},   {1986, "3GP", 0, 2},   {1988, "MPEG-4", 0, 2}, {1928, "REAL", 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Command(module, c.id);
        EXPECT_TRUE(log.Has(std::string("Selected Output Format Change: ") + c.logged));
        if (c.format)
            EXPECT_EQ(module.m_Profile.GetVideoFormat(), c.format);
        EXPECT_EQ(module.m_Profile.m_CurrentMPEGProfile, c.mpegProfile);
        EXPECT_EQ(Update(module, c.id).enabled, 1);
    }
}

TEST_F(ModuleTest, UpdateRequestsOfTheListAndTheRun)
{
    kstConvertTrack* track = AddTrack("a.avi", 10);
    // Delete: a selected row and no run.
    EXPECT_EQ(Update(module, 1081).enabled, 0);
    // With the row selected, the run flag is the only thing left that can disable Delete.
    module.m_Tracks.Select(0, true, 0);
    EXPECT_EQ(Update(module, 1081).enabled, 1);
    // The flag is set by hand, without a job, because only the state of the menu items matters
    // here. 2258 stays enabled after the run, while 2304 is enabled only during it.
    module.m_bRunning = true;
    EXPECT_EQ(Update(module, 1081).enabled, 0);
    EXPECT_EQ(Update(module, 2258).checked, 1);
    EXPECT_EQ(Update(module, 2304).enabled, 1);
    module.m_bRunning = false;
    EXPECT_EQ(Update(module, 2258).enabled, 1);
    EXPECT_EQ(Update(module, 2304).enabled, 0);
    EXPECT_EQ(Update(module, 1).enabled, 0);

    // The job's percent: above 0 shows at least 1, at most 100.
    EXPECT_EQ(Update(module, 2301).text, "");
    // Without a current track the percent text is empty, as checked just above. Setting the track
    // by hand makes the module report the fraction the test supplies.
    module.m_pCurrentTrack = track;
    // The percent is cut, not rounded: 0.426 is 42.6 and shows 42%. 0.004 would be cut to 0 and is
    // raised to 1%, while an exact 0 and the negative value both stay at 0%.
    const struct {
        double fraction;
        const char* text;
    } percents[] = {{0.004, "1%"}, {0.0, "0%"}, {-0.5, "0%"}, {1.2, "100%"}, {0.426, "42%"}};
    for (const auto& p : percents) {
        module.fraction = p.fraction;
        EXPECT_EQ(Update(module, 2301).text, p.text) << p.fraction;
    }
    module.state = "Multiplexing";
    module.fraction = 0.5;
    EXPECT_EQ(Update(module, 1172).text, "Multiplexing: 50%");
    EXPECT_EQ(Update(module, 2300).text, "A.AVI");
    // No run ends here that would clear the pointer, so the test takes it back itself.
    module.m_pCurrentTrack = nullptr;
}

TEST_F(ModuleTest, AnEmptyMediumAsksOnceForEachChangeNotOnEveryUpdatePass)
{
    AddTrack("a.avi", 10);
    // A reference into the live profile, so the assignments below are what the next update pass
    // sees.
    CMediaSize& medium = Pre().m_GeneralSettings.m_MediaSize;
    medium.mode = CMediaSize::Custom;
    medium.customSize = 0;
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_EQ(Update(module, 1261).text, "0");
    EXPECT_EQ(host.boxes.size(), 1u);
    // A mode with a size of its own ends the empty state. Going back to the empty custom size is
    // then a new change and asks a second time, which makes two boxes over five passes.
    medium.mode = 21;
    EXPECT_NE(Update(module, 1261).text, "0");
    medium.mode = CMediaSize::Custom;
    Update(module, 1261);
    EXPECT_EQ(host.boxes.size(), 2u);
}

TEST_F(ModuleTest, OpenTargetFolderOpensOnlyAFolderThatIsThere)
{
    Command(module, 1902);
    // Removes the folder in case it exists by now; if it does not, the call fails without effect
    // and the result is ignored.
    RemoveDirectoryA((host.movieDir + "\\DVD").c_str());
    Command(module, 1095);  // movies\DVD\ is not there
    EXPECT_TRUE(host.explored.empty());
    // The parent goes first, since CreateDirectoryA makes only the last folder of a path.
    CreateDirectoryA(host.movieDir.c_str(), nullptr);
    CreateDirectoryA((host.movieDir + "\\DVD").c_str(), nullptr);
    Command(module, 1095);
    ASSERT_EQ(host.explored.size(), 1u);
    EXPECT_EQ(host.explored[0], host.movieDir + "\\DVD\\");
}

TEST_F(ModuleTest, TheSameFileTwiceStandsUnderCopyNumbersZeroAndOne)
{
    kstConvertTrack* first = AddTrack("a.avi", 5);
    // The same path is stored again. The copy number keeps the two entries apart, and the
    // destination names must differ too, or the second conversion would write over the first one's
    // output.
    kstConvertTrack* second = AddTrack("a.avi", 5);
    ASSERT_EQ(module.m_Tracks.GetCount(), 2);
    EXPECT_EQ(first->entry, 0);
    EXPECT_EQ(second->entry, 1);
    EXPECT_EQ(log.Count("Track already in list"), 1);
    EXPECT_NE(first->GetDestinationFileName(), second->GetDestinationFileName());
}

// ---- convert projects ---------------------------------------------------------------------------

TEST_F(ModuleTest, AProjectRoundTripsAndAWrongTagOrPostActionIsRefused)
{
    AddTrack("a.avi", 5);
    AddTrack("b.avi", 7);
    Command(module, 1902);
    Command(module, 1150);
    const std::string project = mvxtest::fixturePath("convert", "module/out/list.pro.qzcp");
    // LoadSaveProjectPath takes true to load and false to save. It returns 1 on success, -1 for a
    // file with the wrong tag and 0 when a run forbids loading.
    ASSERT_EQ(module.LoadSaveProjectPath(false, project.c_str()), 1);

    // A second, empty module, so whatever it holds after loading can only come from the file. Its
    // message boxes still arrive at the fixture's host.
    RecordingModule loaded;
    ASSERT_EQ(loaded.LoadSaveProjectPath(true, project.c_str()), 1);
    EXPECT_EQ(loaded.m_Tracks.GetCount(), 2);
    EXPECT_EQ(loaded.m_nPostAction, 2);
    EXPECT_EQ(loaded.m_Profile.GetVideoFormat(), 83);
    // The sum of the two stored lengths, 5 s and 7 s.
    EXPECT_DOUBLE_EQ(loaded.m_TotalLength, 12.0);
    // Index 1 being b shows that the list order survives the round trip.
    EXPECT_EQ(loaded.m_Tracks.GetAtIndex(1)->destName, CString("b"));

    // Post action 7 loads as Create Movie.
    std::string text = mvxtest::readWholeText(project);
    // The number is stored as the hex digits of its four bytes, lowest byte first, so 2 reads
    // 02000000. Replacing the first two digits by 07 makes it 7. Searching with the closing tag
    // keeps another field of the same value from matching.
    const size_t at = text.find("02000000</m_nPostAction>");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 2, "07");
    const std::string seven = mvxtest::fixturePath("convert", "module/out/seven.pro.qzcp");
    std::ofstream(seven, std::ios::binary) << text;
    ASSERT_EQ(loaded.LoadSaveProjectPath(true, seven.c_str()), 1);
    // The module held 2 from the load before, so 0 proves that the value was replaced and not
    // merely left alone.
    EXPECT_EQ(loaded.m_nPostAction, 0);

    // Another file's tag: message 106 and nothing changes.
    text.replace(text.find("QZCP_PRO_201"), 12, "QZPF_PRO_201");
    // Both tags are 12 characters long, so the rest of the text keeps its place and only the tag
    // differs.
    const std::string other = mvxtest::fixturePath("convert", "module/out/other.pro.qzcp");
    std::ofstream(other, std::ios::binary) << text;
    EXPECT_EQ(loaded.LoadSaveProjectPath(true, other.c_str()), -1);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].find("created by another version"), std::string::npos);
    EXPECT_EQ(loaded.m_Tracks.GetCount(), 2);
}

TEST_F(ModuleTest, ProjectDialogsCancelledSayNothingAndAFailedSaveIsReported)
{
    AddTrack("a.avi", 5);
    // 57601 loads and 57603 saves. An empty path from the host stands for a cancelled dialog,
    // which must leave both the list and the message boxes untouched.
    for (UINT id : {57601u, 57603u}) {
        SCOPED_TRACE(id);
        host.projectPath.clear();
        Command(module, id);
        EXPECT_TRUE(host.boxes.empty());
        EXPECT_EQ(module.m_Tracks.GetCount(), 1);
    }
    // One entry for each dialog opened, true for loading and false for saving, in the order of the
    // commands above.
    EXPECT_EQ(host.projectDialogs, (std::vector<bool>{true, false}));
    host.projectPath = folder + "\\saved.pro.qzcp";
    Command(module, 57603);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_TRUE(nFilePath(host.projectPath.c_str()).IsFile());
    // The parent folder does not exist, so the file cannot be created and the save has to report
    // it.
    host.projectPath = folder + "\\no such folder\\saved.pro.qzcp";
    Command(module, 57603);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].find("Loading failed."), std::string::npos);
}

// ---- remaining time ------------------------------------------------------------------------------

time_t g_now = 0;
time_t FakeClock()
{
    return g_now;
}

// Samples come only after more than the interval (here 4 s apart): the
// estimate divides by the time the window really spans.
TEST(RateMeter, KeepsOneSampleAnIntervalAndEstimatesFromTheWindow)
{
    // The clock is shared by all meters, including the one inside a module, so a test that sets it
    // must take it out again at its end.
    RateMeter::SetClock(&FakeClock);
    g_now = 100;
    RateMeter meter(3, 3);
    // Remaining takes the amount still to do, not the total: 200 left at 10/s gives 20. In the
    // last step the sample from 101 is dropped, so the window runs from 105 to 117 and from 40 to
    // 220. That is 15/s, and 200 / 15 = 13.3 is cut to 13.
    const struct {
        time_t at;
        int64_t value;
        int count;
        int64_t remainingFor200;
    } steps[] = {
        {100, 0, 0, 0},     // not more than an interval after the reset
        {101, 0, 1, 0},     // one sample: no estimate
        {102, 10, 1, 0},    // too soon
        {105, 40, 2, 20},   // 40 in 4 s: 10/s
        {109, 100, 3, 16},  // 100 in 8 s: 12.5/s
        {113, 160, 4, 15},  // 160 in 12 s: 13.3/s
        {117, 220, 4, 13},  // the oldest falls out: 180 in 12 s
    };
    for (const auto& s : steps) {
        g_now = s.at;
        meter.Add(s.value);
        EXPECT_EQ(meter.GetCount(), s.count) << s.at;
        EXPECT_EQ(meter.Remaining(200), s.remainingFor200) << s.at;
    }
    // Enough samples but no progress between them: the rate is 0, and the estimate must come back
    // as 0 instead of dividing by it.
    RateMeter stalled(3, 3);
    for (int i = 0; i < 3; ++i) {
        // Four seconds are more than the interval, so each of the three values is really taken as
        // a sample.
        g_now += 4;
        stalled.Add(50);
    }
    EXPECT_EQ(stalled.Remaining(200), 0);
    RateMeter::SetClock(nullptr);
}

// ---- the track loop --------------------------------------------------------------------------------

TEST_F(ModuleTest, OneTrackIsOneJobAndItsResultIsKept)
{
    kstConvertTrack* track = AddTrack("a.avi", 10);
    // StartConversion only starts the first job and returns. The job counts as running until the
    // test calls Finish, which reports its end and lets the loop go on.
    ASSERT_TRUE(module.StartConversion());
    ASSERT_EQ(module.jobs.size(), 1u);
    EXPECT_TRUE(module.jobs[0].firstTrack);
    EXPECT_EQ(module.jobs[0].source, folder + "\\a.avi");
    EXPECT_EQ(module.jobs[0].output, std::string(track->GetDestinationFileName()));
    // No format command was sent, so this is the folder of the format a new module starts with.
    EXPECT_EQ(module.jobs[0].output, host.movieDir + "\\VCD\\a.mpg");
    EXPECT_EQ(module.jobs[0].pass, 0);
    EXPECT_TRUE(module.IsRunning());
    module.Finish();
    EXPECT_FALSE(module.IsRunning());
    EXPECT_EQ(module.m_pCurrentTrack, nullptr);
    ASSERT_EQ(module.m_Results.GetSize(), 1);
    // The result points back to the stored track itself, which is how the disc projects later
    // reach its title.
    EXPECT_EQ(module.m_Results[0]->result.GetSourceTrack(), track);
    EXPECT_TRUE(log.Has("TrackNext ok."));
}

TEST_F(ModuleTest, TwoPassEncodingGivesEveryTrackBothPassesAtItsOwnScaledRate)
{
    // Has to be set before StartConversion, which already chooses the first pass as the first job.
    Pre().m_GeneralSettings.m_Multipass = 2;
    kstConvertTrack* tracks[] = {AddTrack("a.avi", 10), AddTrack("b.avi", 20)};
    MPEGProfile* mpeg = module.m_Profile.GetCurrentMPEGProfile();
    ASSERT_TRUE(module.StartConversion());
    const int64_t firstPassSizes[] = {1000000, 3000000};
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        // The jobs alternate between the passes: one job is recorded when a's first pass runs, two
        // at its second, three at b's first and four at b's second.
        ASSERT_EQ(module.jobs.size(), static_cast<size_t>(2 * t + 1));
        // A copy, because Finish below records another job and may move the stored ones.
        const Job first = module.jobs.back();
        EXPECT_EQ(first.output, host.tempDir + "\\" + (t ? "b" : "a") + ".avi_pass1.mpv");
        EXPECT_TRUE(first.profileFirstPass);
        EXPECT_FALSE(first.deleteTemp);
        EXPECT_EQ(first.pass, 0);
        EXPECT_EQ(first.secondPassBitrate, 0);
        // The file must have its size before Finish is called, since the second pass's bitrate is
        // worked out from it there.
        WriteBytes(first.output, static_cast<size_t>(firstPassSizes[t]));
        module.Finish();  // no Complete after a first pass: the second follows
        ASSERT_EQ(module.jobs.size(), static_cast<size_t>(2 * t + 2));
        const Job second = module.jobs.back();
        EXPECT_EQ(second.pass, 1);
        EXPECT_FALSE(second.profileFirstPass);
        EXPECT_EQ(second.output, std::string(tracks[t]->GetDestinationFileName()));
        ASSERT_GT(tracks[t]->estimatedVideoSize, 0);
        // The profile's bitrate is scaled by the estimated size over the size the first pass
        // really had. If the estimate were 2000000, a first pass of 1000000 would double the rate
        // and one of 3000000 would cut it to two thirds. The size is each track's own, so b must
        // not inherit a's rate.
        EXPECT_EQ(second.secondPassBitrate,
                  static_cast<int>(static_cast<double>(mpeg->bitrate) * tracks[t]->estimatedVideoSize /
                                   firstPassSizes[t]));
        // The first pass's path is handed in as a result on purpose; the checks after the loop
        // show that it is filtered out.
        module.Finish(false, 0, first.output.c_str());  // a first-pass file among the results
    }
    EXPECT_FALSE(module.IsRunning());
    ASSERT_EQ(module.m_Results.GetSize(), 2);  // the first passes do not reach the disc projects
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(std::string(module.m_Results[i]->result.m_File.GetPath()).find("_pass1"), std::string::npos);
}

TEST_F(ModuleTest, TheFirstPassFileOfAStoredSourceNameStaysInTheTemporaryFolder)
{
    // A project's stored source; its name is a device's.
    Pre().m_GeneralSettings.m_Multipass = 2;
    kstConvertTrack* track = AddTrack("a.avi", 10);
    // Only the stored source name changes. CON is reserved by Windows even with an extension, so
    // the temporary name needs the underscore in front, and the folder of the stored path must not
    // find its way into it.
    track->video.file = (folder + "\\con.avi").c_str();
    ASSERT_TRUE(module.StartConversion());
    ASSERT_EQ(module.jobs.size(), 1u);
    EXPECT_EQ(module.jobs[0].output, host.tempDir + "\\_con.avi_pass1.mpv");
    EXPECT_TRUE(module.jobs[0].profileFirstPass);
}

TEST_F(ModuleTest, AnEmptyFirstPassFailsItsTrackInsteadOfDividingByIt)
{
    Pre().m_GeneralSettings.m_Multipass = 2;
    AddTrack("a.avi", 10);
    AddTrack("b.avi", 10);
    ASSERT_TRUE(module.StartConversion());
    // The file exists but is empty, and its size would be the divisor for the second pass's
    // bitrate.
    WriteBytes(module.jobs[0].output, 0);
    // The job itself reports success, so the failure can only come from the check of the file's
    // size. The second job is then b's first pass, and a's second pass never starts.
    module.Finish();
    ASSERT_EQ(module.jobs.size(), 2u);
    EXPECT_EQ(module.jobs[1].source, folder + "\\b.avi");  // b's first pass
    EXPECT_EQ(module.jobs[1].pass, 0);
    EXPECT_TRUE(log.Has("First pass gave no video"));
}

TEST_F(ModuleTest, ADvdTitleWithExtractedAudioIsConvertedInTwoJobs)
{
    kstConvertTrack* track = AddTrack("VTS_01_1.VOB", 10);
    // A plain file is turned into a DVD title by hand. The flag for the audio temporary file is
    // what splits the conversion into a video job and an audio job.
    track->m_DVDSource.isDVDSource = true;
    track->m_DVDSource.useAudioTempFile = true;
    track->m_DVDSource.shortname = "DVD_in_C";
    // The title's first chosen audio track is stream 2 of the DVD: the
    // source extracts it as DVD_in_C_2.ac3.
    CDVDAudioSource* audio = track->m_DVDSource.AddAudioTrack();
    audio->displayname = "English AC3";
    audio->streamindex = 2;
    // The DVD fields were changed after the track was stored, so the module has to work the track
    // out again before its audio mode can be checked.
    module.UpdateTracks();
    ASSERT_EQ(track->audio.mode, kstConvertTrack::ModeEncode);
    const std::string extracted = host.movieDir + "\\VCD\\DVD_in_C_2.ac3";
    CreateDirectoryA(host.movieDir.c_str(), nullptr);
    CreateDirectoryA((host.movieDir + "\\VCD").c_str(), nullptr);
    // No real extraction runs in this test, so the file that the second job reads is written here.
    WriteBytes(extracted, 100);

    ASSERT_TRUE(module.StartConversion());
    ASSERT_EQ(module.jobs.size(), 1u);
    EXPECT_TRUE(module.jobs[0].profileFirstPass);  // the video alone, not multiplexed
    EXPECT_TRUE(module.jobs[0].dvdSource);
    module.Finish();
    ASSERT_EQ(module.jobs.size(), 2u);
    EXPECT_EQ(module.jobs[1].source, extracted);
    EXPECT_EQ(module.jobs[1].second, "");
    EXPECT_EQ(module.jobs[1].mode, 1);
    EXPECT_FALSE(module.jobs[1].dvdSource);
    // Both jobs name the title's destination. The audio job leaves the finished file there, so
    // only its end may add a result.
    EXPECT_EQ(module.jobs[1].output, module.jobs[0].output);
    EXPECT_EQ(module.m_Results.GetSize(), 0) << "the video alone is no result of its own";
    module.Finish();
    EXPECT_EQ(module.jobs.size(), 2u);
    EXPECT_FALSE(module.IsRunning());
    // One result for the title: the multiplexed file of its audio job.
    ASSERT_EQ(module.m_Results.GetSize(), 1);
    EXPECT_EQ(std::string(module.m_Results[0]->result.m_File.GetPath()), module.jobs[1].output);
}

TEST_F(ModuleTest, AFailedJobKeepsNothingAndTheNextTrackFollows)
{
    AddTrack("a.avi", 10);
    AddTrack("b.avi", 10);
    ASSERT_TRUE(module.StartConversion());
    // The first argument of Finish marks the job as failed.
    module.Finish(true);
    ASSERT_EQ(module.jobs.size(), 2u);
    EXPECT_EQ(module.jobs[1].source, folder + "\\b.avi");
    // The first job did start, even though it failed later, so the next one no longer counts as
    // the first track. A job that never starts is different, as
    // AJobThatDoesNotStartFailsItsTrackAndTheNextFollows shows.
    EXPECT_FALSE(module.jobs[1].firstTrack);
    module.Finish();
    ASSERT_EQ(module.m_Results.GetSize(), 1);
    EXPECT_EQ(std::string(module.m_Results[0]->result.m_File.GetPath()), module.jobs[1].output);
}

TEST_F(ModuleTest, IgnoreWithTheSourceStillMissingFailsThatTrackAndGoesOn)
{
    // Only the track is stored and no file is written, so the source is missing when the run
    // reaches it.
    kstConvertTrack missing = MadeTrack((folder + "\\gone.avi").c_str(), 10);
    module.StoreTrack(missing, (folder + "\\gone.avi").c_str());
    AddTrack("b.avi", 10);
    // Each message box takes the next answer from this list.
    host.answers = {IDIGNORE};
    ASSERT_TRUE(module.StartConversion());
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].find("gone.avi"), std::string::npos);
    ASSERT_EQ(module.jobs.size(), 1u);
    EXPECT_EQ(module.jobs[0].source, folder + "\\b.avi");
    EXPECT_TRUE(module.IsRunning());
    EXPECT_TRUE(log.Has("File not found"));
}

TEST_F(ModuleTest, ASourceOnAnotherVolumeWaitsForItsDiskEvenThoughTheFileIsThere)
{
    kstConvertTrack* track = AddTrack("a.avi", 10);
    // The track remembers the serial of the volume it came from. The host reports another one, so
    // the file being present is not enough.
    track->volumeId = 0x9999;
    track->isOnRemovableMedia = true;
    host.volumeSerial = 0x1234;
    // Retry looks again, finds the same wrong volume and asks a second time; Abort then ends the
    // start. That makes two boxes and no job.
    host.answers = {IDRETRY, IDABORT};
    EXPECT_FALSE(module.StartConversion());
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_NE(host.boxes[0].find("insert correct media disk. 9999"), std::string::npos);
    EXPECT_EQ(host.boxTypes[0], static_cast<UINT>(MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION));
    EXPECT_TRUE(module.jobs.empty());
    // The right disk: no box.
    host.volumeSerial = 0x9999;
    // Emptied so that the check below sees only the boxes of the new start.
    host.boxes.clear();
    EXPECT_TRUE(module.StartConversion());
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(module.jobs.size(), 1u);
}

TEST_F(ModuleTest, DiskSpaceIsCheckedPerRootWithMoviesTwiceImagesAndTemporaryFiles)
{
    AddTrack("a.avi", 100);
    ASSERT_GT(module.m_TotalSize, 0);
    host.deleteTempFiles = false;
    // The three folders share one drive, so their needs are added up: three times the list's total
    // size plus 2 MiB. A total of 70000000 bytes, for example, needs 212097152.
    const int64_t need = 3 * module.m_TotalSize + 2097152;
    // The first three characters of the path are the drive root, such as C:\, which is the key the
    // host is asked with.
    const std::string root = host.movieDir.substr(0, 3);
    // Exactly the needed space is enough and one byte less asks. A free space of -1 asks as well.
    const struct {
        int64_t free;
        bool box;
    } cases[] = {{need, false}, {need - 1, true}, {-1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        host.freeSpace[root] = c.free;
        host.boxes.clear();
        host.spaceAsked.clear();
        // Assigned anew in each round, because the first case shows no box and leaves its answer
        // unused.
        host.answers = {IDCANCEL};
        EXPECT_EQ(module.StartConversion(), !c.box);
        EXPECT_EQ(host.spaceAsked.size(), 1u);  // one drive holds all three folders
        EXPECT_EQ(host.boxes.size(), c.box ? 1u : 0u);
        if (c.box)
            EXPECT_NE(host.boxes[0].find(root), std::string::npos);
        // The first case really starts a run. Clearing the flag lets the next round start again,
        // and lets the format command after the loop through, which a run would refuse.
        module.m_bRunning = false;
    }
    // AVI output asks nothing.
    Command(module, 1903);
    host.spaceAsked.clear();
    EXPECT_TRUE(module.StartConversion());
    EXPECT_TRUE(host.spaceAsked.empty());
}

TEST_F(ModuleTest, CancelIsTrueAtOnceWhenIdleAndStopsARunOnlyOnYes)
{
    EXPECT_TRUE(module.Cancel());
    EXPECT_TRUE(host.boxes.empty());
    AddTrack("a.avi", 10);
    ASSERT_TRUE(module.StartConversion());
    // The two calls of Cancel below use these in turn: No leaves the run going and Yes stops it,
    // so only one stop is counted.
    host.answers = {IDNO, IDYES};
    EXPECT_FALSE(module.Cancel());
    EXPECT_TRUE(module.IsRunning());
    EXPECT_TRUE(module.Cancel());
    EXPECT_FALSE(module.IsRunning());
    EXPECT_EQ(module.stops, 1);
    EXPECT_EQ(module.m_pCurrentTrack, nullptr);
    EXPECT_EQ(host.tooltips.back(), "(title)");
}

// The archive progress dialog as the profile sees it: open, and hidden by a stop.
struct OpenProgressDialog : iConvertRunHost {
    // The dialog is the run host for as long as it lives. The destructor unregisters it, so that
    // no pointer to a destroyed object stays behind.
    OpenProgressDialog() { SetConvertRunHost(this); }
    ~OpenProgressDialog() { SetConvertRunHost(nullptr); }
    bool ProgressDialogOpen() override { return true; }
    void HideProgressDialog() override { ++hidden; }
    int hidden = 0;
};

TEST_F(ModuleTest, TheProgressTextsReadTheProfileAndCancelStopsIt)
{
    // Makes the module take its state and position from the profile instead of the fields that the
    // other tests set directly.
    module.profileState = true;
    RateMeter::SetClock(&FakeClock);
    AddTrack("a.avi", 10);
    ASSERT_TRUE(module.StartConversion());
    kstCompressProfile& profile = module.m_Profile;
    // Two progress reports 4 s apart at 20 % and 40 % of the job (the rest,
    // 60 %, takes 12 s); each job counts its position in its own unit.
    const struct {
        const char* name;
        int format;
        bool dvdJob;
        int dvdStep, state;
        int64_t duration, first, second;
        double mux;
        const char* percent;  // 2301
        const char* bar;      // 1172
        const char* overall;  // 1281
        const char* rest;     // 1279
    } cases[] = {
        {"graph (100 ns)", 50, false, 0, 1, 100000000, 20000000, 40000000, 0.0, "40%", "ENCODING: 40%", "40%",
         "00:00:12"},
        {"raw copy (bytes)", 83, true, 0, 1, 500000000, 100000000, 200000000, 0.0, "40%", "IDLE: 40%", "40%",
         "00:00:12"},
        {"shrink (steps)", 83, true, 3, 1, 100000000, 20000000, 40000000, 0.0, "40%", "REQUANT: 40%", "40%",
         "00:00:12"},
        {"RealVideo (percent)", 512, false, 0, 1, 100, 20, 40, 0.0, "40%", "ENCODING: 40%", "40%", "00:00:12"},
        // The video is done; the multiplexer's share shows, the time does not go back.
        {"DVD multiplexing", 83, false, 0, 2, 100000000, 100000000, 100000000, 0.25, "25%", "MUXING: 25%", "100%",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set directly in the profile, because a run is active and would refuse the format
        // commands.
        profile.VideoFormat = c.format;
        profile.m_bDvdJob = c.dvdJob;
        profile.m_nDvdStep = c.dvdStep;
        profile.m_nState = c.state;
        profile.m_Duration = c.duration;
        g_MuxProgress = c.mux;
        // The clock is put back before the reset, so that the meter counts from 100 and takes both
        // reports, at 101 and at 105. Without the reset, samples of the row before would enter the
        // rate.
        g_now = 100;
        module.m_Rate.Reset();
        g_now = 101;
        // The position has to be in place before OnConvertProgress, which is where the meter gets
        // its sample.
        profile.m_Position = c.first;
        module.OnConvertProgress();
        g_now = 105;
        profile.m_Position = c.second;
        module.OnConvertProgress();
        EXPECT_EQ(Update(module, 2301).text, c.percent);
        EXPECT_EQ(Update(module, 1172).text, c.bar);
        EXPECT_EQ(Update(module, 1281).text, c.overall);
        EXPECT_EQ(Update(module, 1279).text, c.rest);
        EXPECT_EQ(module.IsDvdJob(), c.dvdJob);
    }
    // The multiplexer's progress and the clock are both global, so they are put back for the tests
    // that follow.
    g_MuxProgress = 0.0;
    RateMeter::SetClock(nullptr);

    OpenProgressDialog dialog;
    // Reset first, so that the signal found below can only come from this Cancel.
    CancelEvent().Reset();
    host.answers = {IDYES};
    EXPECT_TRUE(module.Cancel());
    // The last row left the state at 2, so 0 shows that Cancel reached the profile.
    EXPECT_EQ(profile.m_nState, 0);
    // A wait of 0 does not block; it only tells whether the event is set.
    EXPECT_TRUE(CancelEvent().Wait(0));
    EXPECT_EQ(dialog.hidden, 1);
}

TEST_F(ModuleTest, AJobThatDoesNotStartFailsItsTrackAndTheNextFollows)
{
    AddTrack("a.avi", 10);
    kstConvertTrack* second = AddTrack("b.avi", 10);
    // One entry for each attempt to start a job, in order: a's fails and b's succeeds.
    // StartConversion still returns true, since the run as a whole goes on.
    module.startResults = {false, true};
    EXPECT_TRUE(module.StartConversion());
    ASSERT_EQ(module.jobs.size(), 2u);
    EXPECT_TRUE(log.Has("Conversion failed."));
    EXPECT_TRUE(host.boxes.empty());  // nothing to ask: the run goes on
    EXPECT_TRUE(module.IsRunning());
    EXPECT_EQ(module.m_pCurrentTrack, second);
    // The first job that runs starts the media afresh.
    EXPECT_TRUE(module.jobs[1].firstTrack);
    module.Finish();
    EXPECT_FALSE(module.IsRunning());
    ASSERT_EQ(module.m_Results.GetSize(), 1);
    EXPECT_EQ(module.m_Results[0]->result.GetSourceTrack(), second);

    // When no job starts at all the run ends at once.
    module.startResults = {false, false};
    // Both tracks fail inside this call, so the run is over when it returns. The result is true
    // all the same, so a caller has to ask IsRunning to know whether anything is still converting.
    EXPECT_TRUE(module.StartConversion());
    EXPECT_FALSE(module.IsRunning());
    EXPECT_EQ(module.m_pCurrentTrack, nullptr);
}

// The run keeps its tracks, format and post action to its end: what would
// change them waits, and its menu items say so.
TEST_F(ModuleTest, ARunRefusesChangesToItsListItsFormatAndItsPostAction)
{
    kstConvertTrack* first = AddTrack("a.avi", 10);
    const std::string project = folder + "\\one.pro.qzcp";
    // Saved while the list holds one track. Loading it during the run would turn two tracks into
    // one, which the count below would show.
    ASSERT_EQ(module.LoadSaveProjectPath(false, project.c_str()), 1);
    AddTrack("b.avi", 10);
    ASSERT_TRUE(module.StartConversion());
    // With a row selected, Delete would be enabled if there were no run.
    module.m_Tracks.Select(0, true, 0);
    host.projectPath = project;
    const UINT changing[] = {57601, 1902, 1903, 1149, 1509, 1081, 310, 1223, 1504, 2331};
    for (UINT id : changing) {
        SCOPED_TRACE(id);
        // The command is sent although its item is disabled, because the command itself must
        // refuse and not rely on the menu.
        Command(module, id);
        EXPECT_EQ(Update(module, id).enabled, 0);
    }
    module.AddFile((folder + "\\a.avi").c_str());
    EXPECT_EQ(module.LoadSaveProjectPath(true, project.c_str()), 0);
    // Loading is turned down before a path is asked for, so no dialog appears.
    EXPECT_TRUE(host.projectDialogs.empty());
    EXPECT_EQ(module.m_Tracks.GetCount(), 2);
    EXPECT_EQ(module.m_pCurrentTrack, first);
    EXPECT_EQ(module.m_Profile.GetVideoFormat(), kstCompressProfile::FormatVCD);
    EXPECT_EQ(module.m_nPostAction, kstConvertModule::PostMovie);
    EXPECT_FALSE(module.m_Profile.m_bKeepElementaryStreams);
    // Stopping, saving and the progress stay open.
    EXPECT_EQ(Update(module, 2258).enabled, 1);
    EXPECT_EQ(Update(module, 57603).enabled, 1);
    module.Finish();
    module.Finish();
    ASSERT_FALSE(module.IsRunning());
    EXPECT_EQ(module.m_Results.GetSize(), 2);
    EXPECT_EQ(Update(module, 57601).enabled, 1);
    Command(module, 1902);
    EXPECT_EQ(module.m_Profile.GetVideoFormat(), kstCompressProfile::FormatDVD);
    // The same command and project as before, now accepted: the list goes down to the one saved
    // track.
    Command(module, 57601);
    EXPECT_EQ(module.m_Tracks.GetCount(), 1);
}

// An abort for a later track (the user gave up waiting for its source, or
// its folder cannot be made) cancels the tracks left; the one converted
// still gets its post action.
TEST_F(ModuleTest, AnAbortForALaterTrackEndsTheRunWithTheDoneTracksPostAction)
{
    // Both rounds use the same module and host, so the list and the recorded requests are emptied
    // at the start of each.
    for (bool folderFails : {false, true}) {
        SCOPED_TRACE(folderFails ? "no folder" : "no source");
        module.m_Tracks.RemoveAll();
        host.requests.clear();
        AddTrack("a.avi", 10);
        if (folderFails) {
            kstConvertTrack* later = AddTrack("b.avi", 10);
            // An ordinary file takes the name of the parent folder, so no folder can be created
            // below it.
            WriteBytes(folder + "\\blocker", 1);
            later->destFolder = (folder + "\\blocker\\sub").c_str();
            // Without this the track would go to the default folder and destFolder would not
            // count.
            later->useDefaultFolder = false;
        } else {
            kstConvertTrack missing = MadeTrack((folder + "\\gone.avi").c_str(), 10);
            module.StoreTrack(missing, (folder + "\\gone.avi").c_str());
            host.answers = {IDABORT};
        }
        Command(module, 1149);
        ASSERT_TRUE(module.StartConversion());
        // The jobs of the first round are still recorded, so the test compares with this count
        // instead of a fixed number.
        const size_t jobs = module.jobs.size();
        module.Finish();
        EXPECT_EQ(module.jobs.size(), jobs);
        EXPECT_FALSE(module.IsRunning());
        EXPECT_EQ(module.m_pCurrentTrack, nullptr);
        ASSERT_EQ(host.requests.size(), 1u);
        // The last job recorded is a's, the only one converted. In the second round this also
        // shows that the result of the round before is not requested again.
        EXPECT_EQ(host.requests[0].files, std::vector<std::string>{module.jobs.back().output});
        EXPECT_EQ(host.tooltips.back(), "(title)");
    }
}

// ---- results ---------------------------------------------------------------------------------------

struct ResultsTest : ModuleTest {
    // Puts a result into the module as if a job had delivered it, without a conversion and without
    // writing a file. Complete can then be called directly to see how results are grouped into
    // requests.
    void AddResult(kstConvertTrack* track, const char* name, int medium, bool dvdFolder = false)
    {
        const std::string path = folder + "\\" + name;
        module.m_Results.Add(new kstConvertModule::ResultEntry{
            kstConvertModule::Result(track, path.c_str(), path.c_str()), medium, dvdFolder});
    }
};

TEST_F(ResultsTest, EachMediumIsOneRequestWhoseImageCarriesItsNumber)
{
    kstConvertTrack* track = AddTrack("a.avi", 10);
    AddResult(track, "a.mpg", 0);
    AddResult(track, "b.mpg", 0);
    AddResult(track, "c.mpg", 1);
    Command(module, 1149);
    EXPECT_TRUE(module.Complete());
    ASSERT_EQ(host.requests.size(), 2u);
    EXPECT_EQ(host.requests[0].files, (std::vector<std::string>{folder + "\\a.mpg", folder + "\\b.mpg"}));
    EXPECT_EQ(host.requests[1].files, (std::vector<std::string>{folder + "\\c.mpg"}));
    // The time part is the same for both images, so the medium number at the end is all that keeps
    // the second from replacing the first.
    EXPECT_EQ(host.requests[0].image, host.imageDir + "\\image_20240102_030405_00.bin");
    EXPECT_EQ(host.requests[1].image, host.imageDir + "\\image_20240102_030405_01.bin");
    EXPECT_EQ(host.requests[0].mode, 1);
    EXPECT_EQ(host.requests[0].type, 0);
    EXPECT_EQ(host.requests[0].tv, 1);
    // A result reads its title and kinds from its track.
    kstConvertModule::Result& result = module.m_Results[0]->result;
    // Set after the result was made, so the new title can only be seen if the result reads it
    // through the track.
    track->title = "Holiday";
    EXPECT_STREQ(result.GetTitle(), "Holiday");
    EXPECT_EQ(result.GetConvertTrack(), track);
    EXPECT_STREQ(result.GetInfoText(1), (folder + "\\a.mpg").c_str());
}

TEST_F(ResultsTest, EveryDvdFolderIsAMediumOfItsOwn)
{
    // Two shrunk titles (both on medium 0, as the DVD jobs report them) and
    // a title converted beside them.
    kstConvertTrack* track = AddTrack("a.avi", 10);
    AddResult(track, "shrunk1", 0, true);
    AddResult(track, "shrunk2", 0, true);
    AddResult(track, "c.mpg", 0);
    Command(module, 1149);
    EXPECT_TRUE(module.Complete());
    // All three results carry medium 0, so grouping by number alone would give a single request.
    // Each DVD folder has to be split off, and the converted file gets a request of its own.
    ASSERT_EQ(host.requests.size(), 3u);
    const char* files[] = {"shrunk1", "shrunk2", "c.mpg"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(host.requests[i].files, std::vector<std::string>{folder + "\\" + files[i]});
        EXPECT_EQ(host.requests[i].dvdFolder, i < 2);
    }
    // Equal medium numbers must not lead to equal image names, or the second image would overwrite
    // the first.
    EXPECT_NE(host.requests[0].image, host.requests[1].image);
}

TEST_F(ResultsTest, AFailedMediumEndsTheRequestsAndIsReportedOnce)
{
    kstConvertTrack* track = AddTrack("a.avi", 10);
    AddResult(track, "a.mpg", 0);
    AddResult(track, "b.mpg", 1);
    AddResult(track, "c.mpg", 2);
    Command(module, 1150);
    // The first request fails. The second answer stays unused, because the media after a failed
    // one are not requested.
    host.archiveResults = {false, true};
    EXPECT_FALSE(module.Complete());
    EXPECT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(log.Count("Error creating disk image."), 1);
}

TEST_F(ResultsTest, CreateMovieRequestsNothingAndShutDownStillRuns)
{
    // No post action command is sent, so the module keeps its initial action, which only creates
    // the movie.
    kstConvertTrack* track = AddTrack("a.avi", 10);
    AddResult(track, "a.mpg", 0);
    host.shutDown = true;
    const CString marker = GetApplicationFolder(".running", true);
    // The marker has to exist beforehand, or its absence after Complete would prove nothing.
    WriteBytes(static_cast<const char*>(marker), 1);
    EXPECT_TRUE(module.Complete());
    EXPECT_TRUE(host.requests.empty());
    EXPECT_EQ(host.shutdowns, std::vector<int>{60});
    EXPECT_FALSE(nFilePath(marker).Exists());
    EXPECT_TRUE(log.Has("ShutDown System"));
}

}  // namespace
