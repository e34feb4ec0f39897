// The disc-project module as the project dialogs' command target: medium
// sizes, file kinds, adding tracks, the update states of the buttons, the
// trace of executed commands, the mastering of a DVD folder and the image
// of the project the dialogs show.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DebugTrace.h"
#include "DiscProjectEditorsResource.h"
#include "DiscProjectResource.h"
#include "DiscTestSupport.h"
#include "kstArchiveModule.h"
#include "nLogger.h"

using namespace disctest;

namespace {

// Discards the message, so expected failures present nothing; the tests look at the log entries
// instead.
void QuietErrors(const char*) {}

// What an update request answered.
class RecordingCmdUI : public CCmdUI {
public:
    // Any nonzero BOOL is stored as 1, so tests can compare with 1 and 0 and still tell both from
    // the initial -1.
    void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    void SetCheck(int check) override { checked = check; }
    void SetText(LPCSTR text) override { this->text = text ? text : ""; }
    // The value -1 means that the handler never called Enable or SetCheck, which is how an ignored
    // id is told from a disabled button.
    int enabled = -1, checked = -1;
    // Differs from an empty text, which a handler may set on purpose.
    std::string text = "<none>";
};

// Asks the module for a button's state the way the framework does: the id goes both into the call
// and into the state object, and the handler answers by calling the object's overrides. An id
// without a handler leaves the initial values in place.
RecordingCmdUI Update(kstArchiveModule& module, UINT id)
{
    RecordingCmdUI state;
    state.m_nID = id;
    module.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
    return state;
}

// Code 0 is the framework's CN_COMMAND, and the null last argument means that the command is
// carried out. A handler info passed there instead turns the call into a probe, as
// ButtonStatesFollowTheProject does.
BOOL Command(kstArchiveModule& module, UINT id)
{
    return module.OnCmdMsg(id, 0, nullptr, nullptr);
}

// Reads the file byte for byte, without newline translation. A file that can't be opened gives an
// empty string, the same as an empty file.
std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces the three stages that would create or burn an image with ones that only record the
// request and report success. The copy has to be taken during the call, because the module empties
// the request's tracks and menu once the command is done.
class ImageRecordingModule : public kstArchiveModule {
public:
    bool DVDImageCreate() override
    {
        Snapshot("image");
        return true;
    }
    bool VCDImageCreate() override
    {
        Snapshot("vcd");
        return true;
    }
    bool Burn() override
    {
        Snapshot("burn");
        return true;
    }
    void Snapshot(const char* what)
    {
        // The calls add up, so their order can be read from one string: a save followed by a burn
        // gives "imageburn". The other fields keep just the latest call and need no reset.
        calls += what;
        type = m_Request.m_ProjectType;
        tv = m_Request.m_TVStandard;
        menu = m_Request.m_pMenu;
        image = m_Request.m_ImageFile ? m_Request.m_ImageFile : "";
        tracks.clear();
        for (int i = 0; i < m_Request.m_Tracks.GetSize(); ++i) {
            iArchiveTrack* t = m_Request.m_Tracks[i];
            std::ostringstream row;
            // One row is video file, audio file, the two info numbers and the title, parted by
            // bars. A track of two.m2v and two.ac3 becomes "two.m2v|two.ac3|2|3|two"; a track
            // without separate audio has nothing between the first two bars.
            row << GetFileNamePart(t->GetInfoText(0)) << "|" << GetFileNamePart(t->GetInfoText(1)) << "|"
                << t->GetInfo(0) << "|" << t->GetInfo(1) << "|" << t->GetTitle();
            tracks.push_back(row.str());
        }
    }
    // Returns a pointer into its argument, not a copy. A path without a backslash comes back
    // whole, and an empty one stays empty.
    static const char* GetFileNamePart(const char* path)
    {
        const char* slash = std::strrchr(path, '\\');
        return slash ? slash + 1 : path;
    }
    std::string calls, image;
    std::vector<std::string> tracks;
    int type = -1, tv = -1;
    iArchiveMenu* menu = nullptr;
};

}  // namespace

// The expected numbers equal count x unit x unit, cut down to whole 2048-byte sectors, divided by
// 1.005 and truncated. For 4700 x 1000 that is 4700000000, then 2294921 sectors or 4699998208
// bytes, then 4676615132. The 1024 rows are whole sectors already: 700 gives 734003200 and then
// 730351442. The larger rows exceed 32 bits, hence long long.
TEST(ArchiveCommands, EstimatedSizesOfEveryMedium)
{
    struct Case {
        long long count, unit, bytes;
    } cases[] = {
        {9, 1024, 9390232},        {44, 1024, 45907804},      {64, 1024, 66774989},      {88, 1024, 91815609},
        {128, 1024, 133549978},    {185, 1024, 193021452},    {256, 1024, 267099956},    {512, 1024, 534199912},
        {554, 1024, 578020999},    {650, 1024, 678183482},    {700, 1024, 730351442},    {747, 1024, 779389325},
        {800, 1024, 834687363},    {870, 1024, 907722507},    {1000, 1024, 1043359203},  {1300, 1024, 1356366965},
        {2600, 1000, 2587064167},  {3900, 1000, 3880595231},  {4100, 1000, 4079601735},  {4500, 1000, 4477610666},
        {4700, 1000, 4676615132},  {7950, 1000, 7910445850},  {9000, 1000, 8955223371},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EstimateMuxedSize(c.count, c.unit, 2048), c.bytes) << c.count << " x " << c.unit;
}

TEST(ArchiveCommands, SizeCommandsSetAndMarkTheirMedium)
{
    nLogger log;
    kstArchiveModule module;
    module.InitDefaults();
    // Three of the sizes are estimates from the table in the test above: 2341 is the 700 row, 2342
    // the 747 row and 2351 the 4700 row. The values for 2354 and 2330 are fixed numbers that don't
    // appear there.
    struct Case {
        UINT id;
        long long bytes;
    } cases[] = {{2341, 730351442}, {2354, 20971520}, {2330, 2147483647}, {2342, 779389325}, {2351, 4676615132}};
    for (const Case& c : cases) {
        EXPECT_TRUE(Command(module, c.id));
        EXPECT_EQ(module.m_MediumSize, c.bytes) << c.id;
        RecordingCmdUI state = Update(module, c.id);
        EXPECT_EQ(state.enabled, 1);
        EXPECT_EQ(state.checked, 1) << c.id;
        // No case issues 2340, so its mark must stay clear whichever size was chosen.
        EXPECT_EQ(Update(module, 2340).checked, 0);
    }
    // Project types are marked the same way.
    for (UINT id : {1198u, 1199u, 1200u, 1147u, 1148u}) {
        Command(module, id);
        // Looks at all five ids after each command, so a mark left behind on the previous type is
        // caught as well.
        for (UINT other : {1198u, 1199u, 1200u, 1147u, 1148u})
            EXPECT_EQ(Update(module, other).checked, other == id ? 1 : 0) << id << " " << other;
    }
}

TEST(ArchiveCommands, FileKindsByLowerCasedExtension)
{
    // The last two paths matter for the parsing: a dot in a folder name is not an extension, and
    // an empty path must give kind 0 rather than fail.
    struct Case {
        const char* path;
        int kind;
        bool audio;
    } cases[] = {
        {"C:\\v\\a.avi", 5, false},      {"a.WMV", 9, false},           {"a.asf", 9, false},
        {"a.vob", 0x1303, false},        {"clip.MPG", 0x303, false},    {"a.mpeg", 0x303, false},
        {"a.m2p", 0x303, false},         {"a.mpv", 0x501, false},       {"a.m2v", 0x501, false},
        {"a.ac3", 0x4002, true},         {"a.mpa", 0x902, true},        {"a.m2a", 0x902, true},
        {"a.mp2", 0x902, true},          {"a.wav", 0x2002, true},       {"clip.mov", 0, false},
        {"C:\\dir.mpg\\noext", 0, false}, {"", 0, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a call that leaves the flag unwritten
        // fails the check, for unknown kinds too.
        bool audio = !c.audio;
        EXPECT_EQ(ClassifyArchiveFile(c.path, &audio), c.kind) << c.path;
        EXPECT_EQ(audio, c.audio) << c.path;
    }
}

TEST(ArchiveCommands, AudioJoinsItsVideoInEitherOrder)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    TestHost host("commands_add");
    const std::vector<std::vector<std::string>> orders = {{"C:\\in\\movie.mpv", "C:\\in\\movie.mpa"},
                                                          {"C:\\in\\movie.mpa", "C:\\in\\movie.mpv"}};
    for (const auto& order : orders) {
        // A new module for each order, since a second movie.mpv in the same list would be refused
        // as a duplicate.
        kstArchiveModule module;
        module.InitDefaults();
        host.m_ChosenFiles = order;
        int before = log.GetCount();
        EXPECT_TRUE(Command(module, IDC_TRACKS_ADD));
        EXPECT_EQ(host.m_ChooserFilter, static_cast<UINT>(IDS_FILTER_DVD_TRACKS));
        EXPECT_EQ(host.m_ChooserKey, "ArchiveAddTracksDir");
        ASSERT_EQ(module.m_Tracks.GetSize(), 1);
        kstArchiveTrack* track = module.m_Tracks.GetAtIndex(0);
        EXPECT_STREQ(track->m_VideoFile, "C:\\in\\movie.mpv");
        EXPECT_STREQ(track->m_AudioFile, "C:\\in\\movie.mpa");
        EXPECT_EQ(track->m_VideoKind, 0x501);
        EXPECT_EQ(track->m_AudioKind, 0x902);
        EXPECT_FALSE(track->m_bMultiplexed);
        // The title is the video's file name without folder and extension.
        EXPECT_STREQ(track->m_Title, "movie");
        // The audio first finds no video in the first pass only.
        EXPECT_EQ(log.GetCount() - before, order[0] == "C:\\in\\movie.mpa" ? 1 : 0);
    }

    kstArchiveModule module;
    module.InitDefaults();
    EXPECT_TRUE(module.AddTracks("C:\\in\\movie.mpv"));
    EXPECT_FALSE(module.AddTracks("C:\\in\\movie.mpv")) << "the same video twice";
    EXPECT_FALSE(module.AddTracks("C:\\in\\clip.mov"));
    EXPECT_TRUE(module.AddTracks("C:\\in\\clip.MPG"));
    EXPECT_EQ(module.m_Tracks.GetSize(), 2);
    int before = log.GetCount();
    // The match between audio and video is by exact case, so Movie.mpa doesn't join movie.mpv. The
    // call still returns true; the log entry is the only sign that the file was left out.
    EXPECT_TRUE(module.AddTracks("C:\\in\\Movie.mpa"));
    ASSERT_EQ(log.GetCount(), before + 1);
    const std::string entry = log.GetItem(before)->GetText(0);
    // Position 0 means that the entry begins with this text.
    EXPECT_EQ(entry.find("Cannot add Movie.mpa."), 0u) << entry;
    EXPECT_NE(entry.find("There's no the corresponding video stream."), std::string::npos) << entry;
    EXPECT_TRUE(module.m_Tracks.LookupValue("C:\\in\\movie.mpv")->m_AudioFile.IsEmpty());

    // An unknown project type has no chooser filter.
    module.m_Request.m_ProjectType = 7;
    host.m_ChosenFiles = {"C:\\in\\x.mpg"};
    // Null asks for the files through the chooser. With no filter for type 7 the call fails,
    // although the host has a file ready to return.
    EXPECT_FALSE(module.AddTracks(nullptr));
}

TEST(ArchiveCommands, ButtonStatesFollowTheProject)
{
    nLogger log;
    TestHost host("commands_states");
    kstArchiveModule module;
    module.InitDefaults();
    // The loop leaves the project type at 4, and the rest of the test runs with it.
    for (int type = 0; type <= 4; ++type) {
        module.m_Request.m_ProjectType = type;
        EXPECT_EQ(Update(module, IDC_TRACKS_EDIT_MENU).enabled, type <= 2 ? 1 : 0) << type;
    }
    // Save To Image: an image path and at least one track.
    EXPECT_EQ(Update(module, IDC_TRACKS_SAVE_IMAGE).enabled, 0);
    // InitDefaults has already set an image path, so adding tracks is enough to enable the button.
    module.AddTracks("C:\\in\\a.mpg");
    module.AddTracks("C:\\in\\b.mpg");
    EXPECT_EQ(Update(module, IDC_TRACKS_SAVE_IMAGE).enabled, 1);
    module.m_ImagePath = "";
    EXPECT_EQ(Update(module, IDC_TRACKS_SAVE_IMAGE).enabled, 0);
    // Mastering: the image and the folder.
    EXPECT_EQ(Update(module, IDC_UDF_SAVE_IMAGE).enabled, 0);
    module.m_ImagePath = "C:\\out\\x.iso";
    EXPECT_EQ(Update(module, IDC_UDF_SAVE_IMAGE).enabled, 0);
    module.m_VideoTsFolder = "C:\\dvd";
    EXPECT_EQ(Update(module, IDC_UDF_SAVE_IMAGE).enabled, 1);
    EXPECT_EQ(Update(module, IDC_UDF_FOLDER).text, "C:\\dvd");
    EXPECT_EQ(Update(module, IDC_UDF_IMAGE).text, "C:\\out\\x.iso");
    // Delete: a selected track; Edit Title: a current one.
    EXPECT_EQ(Update(module, IDC_TRACKS_DELETE).enabled, 0);
    module.m_Tracks.Select(1, true, 0);
    EXPECT_EQ(Update(module, IDC_TRACKS_DELETE).enabled, 1);
    EXPECT_TRUE(Command(module, IDC_TRACKS_DELETE));
    ASSERT_EQ(module.m_Tracks.GetSize(), 1);
    // The remaining track isn't selected: the selection went with the deleted one.
    EXPECT_EQ(Update(module, IDC_TRACKS_DELETE).enabled, 0);
    EXPECT_EQ(Update(module, IDC_TRACKS_EDIT_TITLE).enabled, 0);
    module.m_Tracks.SetCurrentIndex(0, nullptr);
    EXPECT_EQ(Update(module, IDC_TRACKS_EDIT_TITLE).enabled, 1);
    // Unknown ids, commands and updates alike, are swallowed.
    long long size = module.m_MediumSize;
    EXPECT_TRUE(Command(module, 4711));
    RecordingCmdUI unknown = Update(module, 4711);
    EXPECT_EQ(unknown.enabled, -1);
    EXPECT_EQ(module.m_MediumSize, size);
    // An update request without a state object must be accepted without being dereferenced.
    EXPECT_TRUE(module.OnCmdMsg(0, CN_UPDATE_COMMAND_UI, nullptr, nullptr));
    // A probe for a handler finds one and runs nothing.
    AFX_CMDHANDLERINFO info = {nullptr, nullptr};
    host.m_ChosenFiles = {"C:\\in\\probe.mpg"};
    EXPECT_TRUE(module.OnCmdMsg(IDC_TRACKS_ADD, 0, nullptr, &info));
    // The filter is still the host's initial 0, so the chooser was not opened; the unchanged track
    // count confirms that nothing ran.
    EXPECT_EQ(host.m_ChooserFilter, 0u);
    EXPECT_EQ(module.m_Tracks.GetSize(), 1);
}

TEST(ArchiveCommands, ExecutedCommandsAreTraced)
{
    // An invented module name gives this test a settings key of its own, so the trace settings of
    // a real program are neither read nor changed.
    const std::string module = "mvxarchivecommandstrace.exe";
    char temp[MAX_PATH] = {};
    ::GetTempPathA(sizeof(temp), temp);
    const std::string log = std::string(temp) + "archive_commands_trace.log";
    ::DeleteFileA(log.c_str());
    const std::string keyName = "SOFTWARE\\DebugVexa\\" + module;
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                nullptr),
              ERROR_SUCCESS);
    // The level and the log file must be in the registry before DbgInitialise runs. The key can go
    // right after it, as the trace is still written.
    DWORD level = 4;
    ::RegSetValueExA(key, "TRACE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level), sizeof(level));
    ::RegSetValueExA(key, "LogToFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(log.c_str()),
                     static_cast<DWORD>(log.size() + 1));
    ::RegCloseKey(key);
    DbgSetModuleName(module.c_str());
    DbgInitialise(nullptr);
    ::RegDeleteKeyA(HKEY_CURRENT_USER, keyName.c_str());
    {
        // The inner block destroys the module and the logger while tracing is still active, ahead
        // of DbgTerminate.
        nLogger logger;
        kstArchiveModule archive;
        archive.InitDefaults();
        Command(archive, 2341);
        Command(archive, 4711);
        Update(archive, 1199);
    }
    // Tracing ends before the file is read, so that the entries have reached it.
    DbgTerminate();
    DbgSetModuleName(nullptr);
    std::ifstream in(log);
    // The extra parentheses keep this line from being parsed as a function declaration.
    std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(trace.find("ACTION 2341"), std::string::npos) << trace;
    EXPECT_NE(trace.find("ACTION 4711"), std::string::npos);
    EXPECT_EQ(trace.find("ACTION 1199"), std::string::npos) << "update requests are not traced";
    // Windows refuses to delete a file that this stream still holds open.
    in.close();
    ::DeleteFileA(log.c_str());
}

TEST(ArchiveCommands, ImageAndBurnActOnTheProjectShown)
{
    nLogger log;
    TestHost host("commands_project");
    ImageRecordingModule module;
    module.InitDefaults();
    module.AddTracks("C:\\in\\one.mpg");
    // The video and the audio share the name two and become one track, so these four calls make
    // three tracks.
    module.AddTracks("C:\\in\\two.m2v");
    module.AddTracks("C:\\in\\two.ac3");
    module.AddTracks("C:\\in\\three.vob");
    module.m_ImagePath = "C:\\out\\project.iso";
    EXPECT_TRUE(Command(module, IDC_TRACKS_SAVE_IMAGE));
    EXPECT_EQ(module.calls, "image");
    EXPECT_EQ(module.type, 2);
    EXPECT_EQ(module.tv, 1);
    EXPECT_EQ(module.menu, module.m_pMenu);
    EXPECT_EQ(module.image, "C:\\out\\project.iso");
    std::vector<std::string> expected = {"one.mpg||2|1|one", "two.m2v|two.ac3|2|3|two", "three.vob||2|1|three"};
    // Both lists are sorted, so the test doesn't depend on the order in which the module hands out
    // its tracks.
    std::sort(module.tracks.begin(), module.tracks.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(module.tracks, expected);
    // Nothing borrowed stays in the request.
    EXPECT_EQ(module.m_Request.m_Tracks.GetSize(), 0);
    EXPECT_EQ(module.m_Request.m_pMenu, nullptr);

    module.m_ImagePath = "C:\\out\\burn.iso";
    EXPECT_TRUE(Command(module, IDC_TRACKS_BURN));
    // The burn command adds just "burn": it doesn't make the image again. The three tracks checked
    // below were lent to the request anew.
    EXPECT_EQ(module.calls, "imageburn");
    EXPECT_EQ(module.image, "C:\\out\\burn.iso");
    EXPECT_EQ(module.tracks.size(), 3u);
}

TEST(ArchiveCommands, AnImageNeverReplacesAProjectFileAndAnOtherFileOnlyWhenTheUserSaysSo)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    TestHost host("commands_image_target");
    ImageRecordingModule module;
    module.InitDefaults();
    const std::string video = host.m_Temp + "\\clip.mpg", audio = host.m_Temp + "\\clip.ac3";
    const std::string older = host.m_Temp + "\\older.iso";
    // Each file holds its own path as its content, so a later comparison with the path shows
    // whether it was overwritten.
    for (const std::string& file : {video, audio, older})
        std::ofstream(file, std::ios::binary) << file;
    module.AddTracks(video.c_str());
    module.AddTracks(audio.c_str());
    // Names clip.mpg through an extra ".\" and in capitals, so a plain comparison of the two
    // strings would not notice that it is a source.
    std::string lower = host.m_Temp + "\\.\\CLIP.MPG";
    struct Case {
        int type;
        std::string image;
        const char* calls;  // empty: refused
    } cases[] = {
        {2, video, ""},
        {2, lower, ""},  // the same file by another spelling
        {2, audio, ""},
        // Written as clip.mpg.cue and clip.mpg.bin: no source replaced.
        {0, video, "vcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        module.calls.clear();
        module.m_Request.m_ProjectType = c.type;
        module.m_ImagePath = c.image.c_str();
        int first = log.GetCount();
        module.ProjectCommand(false);
        EXPECT_EQ(module.calls, c.calls);
        bool said = false;
        for (int i = first; i < log.GetCount(); ++i)
            said |= std::string(log.GetItem(i)->GetText(0)).find("is a source of the project") != std::string::npos;
        // The message has to appear exactly when no stage was called, so both a silent refusal and
        // a needless warning fail.
        EXPECT_EQ(said, !*c.calls);
    }
    for (const std::string& file : {video, audio})
        EXPECT_EQ(Contents(file), file) << "untouched";

    // Another existing file: asked about, and kept on no.
    module.m_Request.m_ProjectType = 2;
    module.m_ImagePath = older.c_str();
    host.m_Overwrite = false;
    module.calls.clear();
    EXPECT_FALSE(module.ProjectCommand(false));
    EXPECT_EQ(module.calls, "");
    // Comparing the whole list also proves that the question was asked once.
    EXPECT_EQ(host.m_AskedOverwrite, std::vector<std::string>{older});
    host.m_Overwrite = true;
    EXPECT_TRUE(module.ProjectCommand(false));
    EXPECT_EQ(module.calls, "image");
    // Burning an image only reads it: no question.
    host.m_AskedOverwrite.clear();
    module.ProjectCommand(true);
    EXPECT_TRUE(host.m_AskedOverwrite.empty());
}

TEST(ArchiveCommands, AFailedSaveToImageOrBurnImageSaysWhichImage)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    TestHost host("commands_failed");
    kstArchiveModule module;
    module.InitDefaults();
    // The source file was never created, so the save has nothing to build from and leaves no image
    // for the burn that follows.
    module.AddTracks((host.m_Temp + "\\missing.mpg").c_str());
    const std::string image = host.m_Temp + "\\never.iso";
    module.m_ImagePath = image.c_str();
    module.m_Request.m_ProjectType = 2;
    for (bool burn : {false, true}) {
        SCOPED_TRACE(burn);
        int first = log.GetCount();
        EXPECT_FALSE(module.ProjectCommand(burn));
        bool said = false;
        for (int i = first; i < log.GetCount(); ++i)
            said |= std::string(log.GetItem(i)->GetText(0)) ==
                    std::string(burn ? "Burn Image: the image " + image + " was not burned"
                                     : "Save To Image: the image " + image + " was not made");
        EXPECT_TRUE(said);
    }
}

TEST(ArchiveCommands, MasteringRefusesAnImageInsideTheFolderItMasters)
{
    nLogger::SetErrorPresenter(QuietErrors);
    nLogger log;
    TestHost host("commands_master_target");
    kstArchiveModule module;
    module.InitDefaults();
    const std::string folder = host.m_Temp + "\\disc", ifo = folder + "\\VIDEO_TS\\VIDEO_TS.IFO";
    ::CreateDirectoryA(folder.c_str(), nullptr);
    ::CreateDirectoryA((folder + "\\VIDEO_TS").c_str(), nullptr);
    std::ofstream(ifo, std::ios::binary) << "DVDVIDEO-VMG";
    module.m_VideoTsFolder = (folder + "\\VIDEO_TS").c_str();
    // The first image would overwrite a file that is being mastered; the second is a new file that
    // would end up inside its own source folder.
    for (const std::string& image : {ifo, folder + "\\VIDEO_TS\\disc.iso"}) {
        module.m_ImagePath = image.c_str();
        EXPECT_FALSE(module.MasterDvdFolder()) << image;
    }
    EXPECT_EQ(Contents(ifo), "DVDVIDEO-VMG");
    EXPECT_FALSE(FileExists(folder + "\\VIDEO_TS\\disc.iso"));
}
