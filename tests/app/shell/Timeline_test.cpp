// The cutter's timeline in-process: clips marked in a scripted player,
// the cut list's rules, project files, probing, the lossless export through
// the real Snipwise.dll (its calls watched through the call table) and the
// editing timeline that a render builds from the clips.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppRegistry.h"
#include "ArchiveItemFile.h"
#include "ModalScript.h"
#include "RegistryTestKey.h"
#include "ShellDoubles.h"
#include "ShellResource.h"
#include "TestFiles.h"
#include "TimelineResource.h"
#include "dlgTimelineRender.h"
#include "kstOptions.h"
#include "kstTimeline.h"
#include "nDXError.h"

namespace {

// Drives a timeline through its commands, and in places its methods directly, and checks what
// reaches the objects around it. A scripted player supplies positions, a timeline subclass answers
// file dialogs and records messages and render requests, and a table of Snipwise calls logs the
// traffic to the library. A clip is marked by moving the player and sending start, stop and add; a
// render then turns the clip list into millisecond intervals for the library or into a DirectShow
// editing timeline. The call wrappers share one global log pointer, so it must be set before their
// table is installed and cleared only after the table is removed.
const LONGLONG kSecond = 10000000;

std::string Fixture(const char* name)
{
    return mvxtest::fixturePath("timeline", name);
}

// A player whose position and duration the test sets; it records what the
// timeline asks of it.
class ScriptedPlayer : public iMediaPlayer {
public:
    BOOL OnCmdMsg(UINT, int, void*, AFX_CMDHANDLERINFO*) override { return FALSE; }
    bool GetState(int) override { return false; }
    void SetNotify(Notify* observer, bool add) override { this->observer = add ? observer : nullptr; }
    bool Unload() override { return true; }
    bool Stop() override
    {
        ++stops;
        return true;
    }
    bool Pause() override
    {
        ++pauses;
        return true;
    }
    bool Run() override { return true; }
    bool SetControlIds(const MediaPlayerControlIds*) override { return true; }
    bool SetWindows(HWND, HWND) override { return true; }
    bool Load(MediaPlayerLoadOptions) override { return true; }
    // The path is recorded before the throw, so a refused file still shows up in loaded; a null
    // path is recorded as an empty string. The match covers the whole path, so a folder name
    // containing the word would make every file below it fail.
    bool LoadFile(const char* file, bool, IUnknown*) override
    {
        loaded.push_back(file ? file : "");
        if (file && std::string(file).find("unplayable") != std::string::npos)
            throw nDXError(VFW_E_UNSUPPORTED_STREAM);
        return true;
    }
    void Destroy() override {}
    bool ToggleFullScreen() override { return false; }
    LONGLONG GetCurrentPosition() override { return position; }
    LONGLONG GetDuration() override { return duration; }
    // Moves the scripted position as well as recording it, so the next GetCurrentPosition answers
    // with the new place. The frame step test relies on this: its step back starts from where the
    // step forward ended.
    bool SetPosition(LONGLONG at) override
    {
        positions.push_back(at);
        position = at;
        return true;
    }
    nDib* Grab() override { return nullptr; }
    bool SetFlag(bool) override { return true; }
    void Serialize(iArchive*) override {}

    Notify* observer = nullptr;
    LONGLONG position = 0;
    // Times are in units of 100 ns. The slider test derives its selection from this length: 5 s of
    // 20 s on a range of 1000 is 250.
    LONGLONG duration = 20 * kSecond;
    int pauses = 0;
    int stops = 0;
    std::vector<LONGLONG> positions;
    std::vector<std::string> loaded;
};

// The timeline with its dialogs and the output profile's conversion
// replaced: file dialogs answer from a script, message boxes are recorded.
class TestTimeline : public kstTimeline {
public:
    CString ChooseFile(UINT, bool) override { return chosen.c_str(); }
    void ShowMessage(UINT id, UINT) override { messages.push_back(id); }
    // Goes through the real archive code with a path and a tag chosen by the test. Changing
    // projectTag between saving and loading makes the same file look like one of another kind.
    bool ArchiveProject(bool load) override { return ArchiveItemPath(this, load, project.c_str(), projectTag.c_str()); }
    // Without modal the call is only counted and returns at once. With it, DoModal blocks until
    // the dialog closes, so the test must have a script ready that closes it.
    void RunRenderDialog() override
    {
        ++renderDialogs;
        if (modal && m_pRenderDialog)
            modalResult = static_cast<int>(m_pRenderDialog->DoModal());
    }
    // Unless realConvert is set, nothing is encoded: the facts the tests need are copied out of
    // the request as text and flags. Returning true without ever reporting completion leaves the
    // timeline rendering until the test cancels or calls OnConvertComplete itself.
    bool Convert(PreviewSource& request) override
    {
        if (realConvert)
            return kstTimeline::Convert(request);
        Request r;
        r.destination = static_cast<const char*>(request.m_OutputPath);
        r.videoPin = request.m_VideoPin.IsValid();
        r.audioPin = request.m_AudioPin.IsValid();
        // The graph is asked for its builder only when there is a graph, so a request without one
        // is recorded as false instead of crashing the test.
        r.graph = request.m_pGraph && request.m_pGraph->GetGraphBuilder();
        // True only when the timeline itself is the one to be told of the end of the conversion.
        r.notify = request.m_pNotify == static_cast<kstCompressProfile::Notify*>(this);
        requests.push_back(r);
        return acceptRender;
    }
    struct Request {
        std::string destination;
        bool videoPin, audioPin, graph, notify;
    };
    // Looks at the dialog at the moment of the call, because afterwards it is too late to tell
    // whether the stop came before the close. No completion is reported from here, so a render
    // that ends after a cancel was ended by the timeline itself.
    void StopConversion() override
    {
        ++stopsAsked;
        stoppedWhileOpen = m_hRenderDialog && IsWindowVisible(m_hRenderDialog);
    }
    double GetProgressFraction() override { return progress; }

    std::string chosen;
    std::string project;
    std::string projectTag = ITEMFILE_TIMELINE_TAG;
    std::vector<UINT> messages;
    std::vector<Request> requests;
    bool acceptRender = true;
    int renderDialogs = 0;
    bool modal = false;        // the render dialog really runs
    bool realConvert = false;  // the output profile really converts
    int modalResult = -1;
    int stopsAsked = 0;
    bool stoppedWhileOpen = false;
    double progress = 0.0;
};

// Every Snipwise call on its way to the library.
struct CallLog {
    std::vector<std::string> calls;
    std::vector<std::vector<int>> intervals;
    const char* version = nullptr;  // null: the library's own
    int analysis = 0;               // 0: the library's own result
    bool nullEditor = false;
    int generateResult = 0;  // 0: the library's own
};
// The wrappers in the call table capture nothing, so this pointer is their only way to the log of
// the running test. They use it without a null check: it has to be set for as long as the
// recording table is installed.
CallLog* g_calls = nullptr;

// Starts from the default table, so an entry that is not replaced below still goes straight to the
// library. The wrappers fetch the default table again when called instead of keeping a copy.
SnipwiseCalls RecordingCalls()
{
    SnipwiseCalls c = DefaultSnipwiseCalls();
    c.version = [] {
        g_calls->calls.push_back("version");
        return g_calls->version ? g_calls->version : DefaultSnipwiseCalls().version();
    };
    // With nullEditor set the library is not asked at all, so no editor exists that would have to
    // be destroyed.
    c.create = []() -> void* {
        g_calls->calls.push_back("create");
        return g_calls->nullEditor ? nullptr : DefaultSnipwiseCalls().create();
    };
    c.addDestination = [](void* h, const char* p) {
        g_calls->calls.push_back("addDestination");
        return DefaultSnipwiseCalls().addDestination(h, p);
    };
    // The path is part of the entry, so tests that count these calls must compare the beginning of
    // the text and not the whole of it.
    c.addSource = [](void* h, const char* p) {
        g_calls->calls.push_back(std::string("addSource ") + p);
        return DefaultSnipwiseCalls().addSource(h, p);
    };
    // The real analysis runs in either case and only its result is replaced, so the library has
    // gone through the same calls as in an ordinary export when the timeline sees the failure.
    c.analyseSource = [](void* h, int id) {
        g_calls->calls.push_back("analyseSource");
        int result = DefaultSnipwiseCalls().analyseSource(h, id);
        return g_calls->analysis ? g_calls->analysis : result;
    };
    // Kept in a list of its own as id, start, stop and destination. These calls therefore do not
    // appear in the sequence in calls.
    c.addInterval = [](void* h, int id, int start, int stop, int dest) {
        g_calls->intervals.push_back({id, start, stop, dest});
        return DefaultSnipwiseCalls().addInterval(h, id, start, stop, dest);
    };
    // The library does its work before a failure is put in place of its result. The timeline then
    // faces a failed export whose output may already be on disk, which is the case the clean-up
    // test needs.
    c.generateDestination = [](void* h, qorv::ProgressCallback cb, int split) {
        g_calls->calls.push_back("generateDestination");
        int result = DefaultSnipwiseCalls().generateDestination(h, cb, split);
        return g_calls->generateResult ? g_calls->generateResult : result;
    };
    c.destroy = [](void* h) {
        g_calls->calls.push_back("destroy");
        DefaultSnipwiseCalls().destroy(h);
    };
    return c;
}

class TimelineTest : public testing::Test {
protected:
    void SetUp() override
    {
        key.SetDword(HKEY_CURRENT_USER, "LogErrorMessageBoxes", 0);
        // The root is redirected before the application is created, so that nothing it does with
        // g_AppRegistryRoot, from its constructor on, uses the default root.
        lstrcpynA(g_AppRegistryRoot, key.Path(), sizeof(g_AppRegistryRoot));
        app = new TestApp;
        app->m_pPlayer = &player;
        app->m_nUIMode = UIMODE_CUTTER;
        kstApp::PlayerState(3);
        g_Options.m_MovieDir = Fixture("out").c_str();
        timeline = new TestTimeline;
        app->m_pEditModule = timeline;
        // Has to precede SetSnipwiseCalls: a call arriving through the recording table would
        // otherwise use a null log.
        g_calls = &calls;
        recording = RecordingCalls();
        SetSnipwiseCalls(&recording);
        // The mode is static and outlives the timeline, so a test that switched it on would
        // otherwise change the next one.
        kstTimeline::s_nLosslessMode = 0;
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the recording table goes first, since its wrappers
        // need g_calls. The application then loses its pointer to the timeline before that is
        // destroyed, and its pointer to the player, which is a member of this fixture and not a
        // heap object, before it is deleted itself.
        SetSnipwiseCalls(nullptr);
        g_calls = nullptr;
        app->m_pEditModule = nullptr;
        timeline->Destroy();
        app->m_pPlayer = nullptr;
        delete app;
        lstrcpynA(g_AppRegistryRoot, APP_REGISTRY_ROOT_DEFAULT, sizeof(g_AppRegistryRoot));
    }
    // With no handler info the command is carried out, not just looked up. The result is dropped,
    // so a command that nothing handles passes unnoticed here and shows only in the checks that
    // follow.
    void Command(UINT id) { timeline->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
    // Records what an update handler asks for instead of passing it to a control or menu item. The
    // initial values count as answers too: a handler that never calls Enable reads as disabled,
    // and checked stays -1 when no check state was set.
    struct Update : CCmdUI {
        void Enable(BOOL on) override { enabled = on != FALSE; }
        void SetCheck(int check) override { checked = check; }
        void SetText(LPCSTR text) override { this->text = text ? text : ""; }
        bool enabled = false;
        int checked = -1;
        std::string text;
    };
    bool Enabled(UINT id)
    {
        Update ui;
        ui.m_nID = id;
        // A command without an update handler fails the test here, so that it is not mistaken for
        // one that is merely disabled.
        EXPECT_TRUE(timeline->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        return ui.enabled;
    }
    // Marks start and stop in the player and adds the clip of the file.
    void AddClip(const std::string& file, double start, double stop)
    {
        // The clip takes its file from the application's current file, so nothing is loaded into
        // the player and even a missing file can be added. The stop must lie after the start, or
        // the add command is not enabled.
        app->m_CurrentFile = file.c_str();
        kstApp::PlayerState(2);
        // Seconds become 100 ns units: 12.5 gives 125,000,000, which the lossless export later
        // passes on as 12500 ms.
        player.position = static_cast<LONGLONG>(start * kSecond);
        Command(ID_TIMELINE_START);
        player.position = static_cast<LONGLONG>(stop * kSecond);
        Command(ID_TIMELINE_STOP);
        Command(ID_TIMELINE_ADD);
    }
    // The index is the place in the list, not the clip's number: once the first clip is deleted,
    // Clip(0) is the former second one. The reference must not be kept across a removal.
    kstClip& Clip(int i) { return *timeline->m_Clips.GetAtIndex(i); }
    // The whole text has to match, and a negative level accepts an entry of any level. It adds no
    // failure of its own, which makes it the one to use where an entry may rightly be absent.
    bool Has(const std::string& text, int level)
    {
        for (int i = 0; i < app->GetCount(); ++i) {
            kstLogEntry* e = app->GetAtIndex(i);
            if (std::string(e->m_strText) == text && (level < 0 || e->m_nLevel == level))
                return true;
        }
        return false;
    }
    std::string LogText()
    {
        std::string shown;
        for (int i = 0; i < app->GetCount(); ++i)
            shown +=
                std::to_string(app->GetAtIndex(i)->m_nLevel) + " " + std::string(app->GetAtIndex(i)->m_strText) + "\n";
        return shown;
    }
    // Has, and the log shown when the entry is missing.
    bool Logged(const std::string& text, int level = -1)
    {
        if (Has(text, level))
            return true;
        ADD_FAILURE() << "not logged: " << text << "\nthe log:\n" << LogText();
        return false;
    }

    RegistryTestKey key;
    ScriptedPlayer player;
    TestApp* app = nullptr;
    TestTimeline* timeline = nullptr;
    CallLog calls;
    // The table is installed by address, so it lives in the fixture and not in SetUp, and TearDown
    // takes it out before the fixture goes.
    SnipwiseCalls recording;
};

// ---- marking clips ----------------------------------------------------------------

TEST_F(TimelineTest, OpenPlaysPausesAndTargetsTheMovieFolder)
{
    // Chosen before the file is opened because the proposed target takes its extension from the
    // format. The source keeps its own extension inside the name: a.mpg becomes Cut-a.mpg.avi.
    timeline->m_Profile.SelectVideoFormat(kstCompressProfile::FormatAVI);
    timeline->chosen = Fixture("a.mpg");
    Command(ID_OPEN_VIDEO);
    EXPECT_EQ(app->played, std::vector<std::string>{Fixture("a.mpg")});
    EXPECT_GE(player.pauses, 1);
    EXPECT_EQ(std::string(timeline->m_Target), Fixture("out") + "\\Cut-a.mpg.avi");
}

TEST_F(TimelineTest, PlayFileStopsReloadsAndLogsWhatThePlayerThrows)
{
    // The application's own PlayFile (the test application records instead).
    app->kstApp::PlayFile(Fixture("a.mpg").c_str());
    EXPECT_EQ(kstApp::PlayerState(-1), 2);
    EXPECT_EQ(player.stops, 0);
    // Null means the current file once more: the player is stopped first, which the first call did
    // not do, and a.mpg is loaded a second time.
    app->kstApp::PlayFile(nullptr);
    EXPECT_EQ(player.stops, 1);
    EXPECT_EQ(player.loaded, (std::vector<std::string>{Fixture("a.mpg"), Fixture("a.mpg")}));

    // Only entries added from here on count, so an error logged by the earlier calls cannot
    // satisfy the check.
    const int before = app->GetCount();
    // The player throws for this name. PlayFile must not let the exception out: it becomes an
    // entry of level 2 with a source, and the state is still 2 afterwards.
    app->kstApp::PlayFile(Fixture("unplayable.mpg").c_str());
    EXPECT_EQ(kstApp::PlayerState(-1), 2);
    bool logged = false;
    for (int i = before; i < app->GetCount(); ++i)
        logged = logged || (app->GetAtIndex(i)->m_nLevel == 2 && !app->GetAtIndex(i)->m_strSource.IsEmpty());
    EXPECT_TRUE(logged);
}

TEST_F(TimelineTest, ClipsKeepTheirRangeAndNumberAmongTheFilesClips)
{
    EXPECT_FALSE(Enabled(ID_TIMELINE_START));  // nothing opened yet
    EXPECT_FALSE(Enabled(ID_TIMELINE_PLAY));
    EXPECT_FALSE(Enabled(ID_TIMELINE_RENDER));
    // An empty list does not rule out lossless mode; only clips of unsuitable or differing formats
    // do.
    EXPECT_TRUE(timeline->UpdateAllowLossless());

    AddClip(Fixture("a.mpg"), 2, 6);
    ASSERT_EQ(timeline->m_Clips.GetCount(), 1);
    EXPECT_EQ(*Clip(0).m_pStart, 2 * kSecond);
    EXPECT_EQ(*Clip(0).m_pStop, 6 * kSecond);
    // Numbers count the clips of one file and start at 1; the clip's list text shows the number
    // after the name.
    EXPECT_EQ(Clip(0).m_nSourceIndex, 1);
    EXPECT_STREQ(Clip(0).GetText(0), "a.mpg #1");
    EXPECT_TRUE(Enabled(ID_TIMELINE_PLAY));
    EXPECT_TRUE(Enabled(ID_TIMELINE_RENDER));

    AddClip(Fixture("a.mpg"), 8, 9);
    EXPECT_EQ(Clip(1).m_nSourceIndex, 2);
    EXPECT_FALSE(Enabled(ID_DELETE_SELECTED));
    timeline->m_Clips.Select(0, true, 0);
    EXPECT_TRUE(Enabled(ID_DELETE_SELECTED));
    Command(ID_DELETE_SELECTED);
    ASSERT_EQ(timeline->m_Clips.GetCount(), 1);
    // Deleting a clip does not renumber the others: the one left was added second and stays number
    // 2, although it is now first in the list.
    EXPECT_EQ(Clip(0).m_nSourceIndex, 2);
    EXPECT_EQ(*Clip(0).m_pStart, 8 * kSecond);

    // Stop at or before start: no clip can be added.
    player.position = 5 * kSecond;
    // Both marks are set at 5 s, which gives a range of length zero. The stop then moves to 3 s,
    // before the start, and finally to 7 s, the first position that makes a clip.
    Command(ID_TIMELINE_START);
    Command(ID_TIMELINE_STOP);
    EXPECT_FALSE(Enabled(ID_TIMELINE_ADD));
    player.position = 3 * kSecond;
    Command(ID_TIMELINE_STOP);
    EXPECT_FALSE(Enabled(ID_TIMELINE_ADD));
    player.position = 7 * kSecond;
    Command(ID_TIMELINE_STOP);
    EXPECT_TRUE(Enabled(ID_TIMELINE_ADD));

    // A file opened in the player makes the current clip the whole file.
    player.duration = 20 * kSecond;
    // Event 3 must leave the marked start at 5 s. Only event 4 replaces the marks, with 0 and the
    // player's duration of 20 s.
    timeline->OnPlayerEvent(3);
    EXPECT_EQ(*timeline->m_Current.m_pStart, 5 * kSecond);
    timeline->OnPlayerEvent(4);
    EXPECT_EQ(*timeline->m_Current.m_pStart, 0);
    EXPECT_EQ(*timeline->m_Current.m_pStop, 20 * kSecond);
}

TEST_F(TimelineTest, FrameStepsAndTheSliderSelection)
{
    kstApp::PlayerState(2);
    player.position = 10 * kSecond;
    Command(ID_FRAME_FORWARD);
    Command(ID_FRAME_BACK);
    ASSERT_EQ(player.positions.size(), 2u);
    // One step is 400,000 units, or 40 ms, which is one frame at 25 frames per second.
    EXPECT_EQ(player.positions[0], 10 * kSecond + 400000);
    EXPECT_EQ(player.positions[1], 10 * kSecond);
    EXPECT_EQ(player.pauses, 4);

    // Without TBS_ENABLESELRANGE a trackbar holds no selection, and the values read back below
    // would say nothing about the timeline.
    HWND slider = CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_POPUP | TBS_ENABLESELRANGE, 0, 0, 100, 20, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_TRUE(slider);
    SendMessageA(slider, TBM_SETRANGE, FALSE, MAKELONG(0, 1000));
    CWnd wrapper;
    wrapper.Attach(slider);
    player.position = 5 * kSecond;
    Command(ID_TIMELINE_START);
    player.position = 15 * kSecond;
    Command(ID_TIMELINE_STOP);
    Update ui;
    ui.m_nID = IDC_POSITION;
    ui.m_pOther = &wrapper;
    timeline->OnCmdMsg(IDC_POSITION, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    // The marks are scaled from the player's duration to the slider's range: 5 s of 20 s is 250 of
    // 1000, and 15 s is 750.
    EXPECT_EQ(SendMessageA(slider, TBM_GETSELSTART, 0, 0), 250);
    EXPECT_EQ(SendMessageA(slider, TBM_GETSELEND, 0, 0), 750);
    // Outside the cutter mode the same update has to clear the selection, even though the marks
    // are still set.
    app->m_nUIMode = UIMODE_PLAYER;
    timeline->OnCmdMsg(IDC_POSITION, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    EXPECT_EQ(SendMessageA(slider, TBM_GETSELEND, 0, 0), 0);
    // The window is released from the wrapper first, so that it is destroyed once, by the call
    // below, and not again by the wrapper's destructor.
    wrapper.Detach();
    DestroyWindow(slider);
}

TEST_F(TimelineTest, ProbingFindsSizeRateAndProgramStreams)
{
    AddClip(Fixture("clip320.avi"), 0, 1);
    AddClip(Fixture("a.mpg"), 0, 1);
    EXPECT_EQ(Clip(0).m_Size.cx, 320);
    EXPECT_EQ(Clip(0).m_Size.cy, 240);
    EXPECT_NEAR(Clip(0).m_dFramesPerSecond, 25.0, 0.01);
    EXPECT_EQ(Clip(0).m_bMpegProgram, 0);
    EXPECT_EQ(Clip(1).m_bMpegProgram, 1);

    // Mixed formats: lossless mode is refused and stays off.
    EXPECT_FALSE(timeline->UpdateAllowLossless());
    // Sent although the mode is not allowed: the command has to refuse by itself and say why, not
    // rely on a disabled button.
    Command(IDC_RENDER_LOSSLESS);
    EXPECT_EQ(kstTimeline::s_nLosslessMode, 0);
    EXPECT_TRUE(
        Logged("The Timeline cannot be cut lossless, because it contains several different source formats.", 2));

    // A file that cannot be probed is still added, at 25 fps.
    AddClip(Fixture("missing.avi"), 0, 1);
    // A size of zero marks the picture as unknown, while the frame rate gets a usable default
    // instead of zero.
    EXPECT_EQ(Clip(2).m_Size.cx, 0);
    EXPECT_NEAR(Clip(2).m_dFramesPerSecond, 25.0, 0.01);
}

TEST_F(TimelineTest, ProjectFilesReloadTheClipsAndRefuseOtherVersions)
{
    AddClip(Fixture("a.mpg"), 2, 6);
    AddClip(Fixture("clip320.avi"), 1, 3);
    timeline->m_Target = Fixture("out\\render.avi").c_str();
    timeline->project = Fixture("out/project.pro.qzep");
    Command(ID_TIMELINE_FILE_SAVE);

    // A second timeline reads the project, so whatever it holds can only have come from the file
    // and not from the clips still in memory.
    TestTimeline other;
    other.project = timeline->project;
    other.OnCmdMsg(ID_TIMELINE_FILE_OPEN, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(other.m_Clips.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        kstClip& a = Clip(i);
        kstClip& b = *other.m_Clips.GetAtIndex(i);
        EXPECT_STREQ(a.m_File, b.m_File);
        EXPECT_EQ(*a.m_pStart, *b.m_pStart);
        EXPECT_EQ(*a.m_pStop, *b.m_pStop);
        EXPECT_EQ(a.m_Size.cx, b.m_Size.cx);
        EXPECT_EQ(a.m_nSourceIndex, b.m_nSourceIndex);
        EXPECT_EQ(a.m_bMpegProgram, b.m_bMpegProgram);
    }
    EXPECT_STREQ(other.m_Target, timeline->m_Target);
    EXPECT_TRUE(other.messages.empty());

    // A file of another kind: string 106 and the clips stay.
    other.projectTag = "QZEP_PRO_200";
    // The file is the one that loaded before; only the expected tag differs. The refusal must come
    // before the list is touched, so the two clips loaded earlier are still there.
    other.OnCmdMsg(ID_TIMELINE_FILE_OPEN, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(other.messages, std::vector<UINT>{IDS_TIMELINE_OTHER_VERSION});
    EXPECT_EQ(other.m_Clips.GetCount(), 2);
    other.Destroy();
}

// ---- lossless export -----------------------------------------------------------

TEST_F(TimelineTest, LosslessExportAddsEachFileOnceAndCutsInMilliseconds)
{
    AddClip(Fixture("a.mpg"), 10.0, 12.5);
    AddClip(Fixture("a.mpg"), 15.0, 17.0);
    timeline->m_Target = Fixture("out\\cut.mpg").c_str();
    ASSERT_TRUE(timeline->UpdateAllowLossless());
    Command(IDC_RENDER_LOSSLESS);
    ASSERT_EQ(kstTimeline::s_nLosslessMode, 1);
    Command(IDC_RENDER_START);

    int added = 0, analysed = 0;
    for (const std::string& c : calls.calls) {
        // Compares the beginning only, since the path follows the name in the entry. Both clips
        // come from a.mpg, so the file is to be added and analysed once and its id 0 used for both
        // intervals.
        added += c.rfind("addSource", 0) == 0;
        analysed += c == "analyseSource";
    }
    EXPECT_EQ(added, 1);
    EXPECT_EQ(analysed, 1);
    ASSERT_EQ(calls.intervals.size(), 2u);
    // The order is source id, start, stop and destination. 10 s is 100,000,000 units, and divided
    // by 10,000 that gives 10000 ms.
    EXPECT_EQ(calls.intervals[0], (std::vector<int>{0, 10000, 12500, 0}));
    EXPECT_EQ(calls.intervals[1], (std::vector<int>{0, 15000, 17000, 0}));
    EXPECT_EQ(calls.calls.back(), "destroy");
    // No message loop runs in this test: the lossless export is finished by the time the command
    // returns.
    EXPECT_FALSE(timeline->IsRendering());
    EXPECT_EQ(kstTimeline::s_nLosslessProgress, 100);
    EXPECT_GT(mvxtest::readWholeFile(Fixture("out/cut.mpg")).size(), 100000u);
}

TEST_F(TimelineTest, LosslessExportSkipsAFileThatLostItsPackHeaders)
{
    // Added while it was a program stream; then it kept only its first pack.
    const std::string damaged = Fixture("out/damaged.mpg");
    ASSERT_TRUE(CopyFileA(Fixture("a.mpg").c_str(), damaged.c_str(), FALSE));
    AddClip(damaged, 1, 3);
    AddClip(Fixture("a.mpg"), 4, 6);
    ASSERT_EQ(Clip(0).m_bMpegProgram, 1);
    // Exchanged only after the clip was added. The clip still carries the program stream flag
    // found at that time, so it gets past the format check and the damage is first met during the
    // export.
    ASSERT_TRUE(CopyFileA(Fixture("nopacks.mpg").c_str(), damaged.c_str(), FALSE));
    timeline->m_Target = Fixture("out\\cut_rest.mpg").c_str();
    kstTimeline::s_nLosslessMode = 1;
    Command(IDC_RENDER_START);

    EXPECT_TRUE(Logged("Cannot use this file for lossless editing.: " + damaged, 2));
    ASSERT_EQ(calls.intervals.size(), 1u);
    // The remaining interval starts at 4000 ms, so it belongs to the intact file: one bad clip is
    // left out without ending the export.
    EXPECT_EQ(calls.intervals[0][1], 4000);
    EXPECT_GT(mvxtest::readWholeFile(Fixture("out/cut_rest.mpg")).size(), 100000u);
}

TEST_F(TimelineTest, LosslessExportSkipsClipsWhoseRangeNoMillisecondCountHolds)
{
    // Ranges a damaged project file can hold, each beside a sound clip.
    const struct {
        // The intervals are passed as int milliseconds. The cases are a negative start, a stop
        // before the start, a start 300 days in, which is 25,920,000,000 ms against an int limit
        // of 2,147,483,647, and a valid start whose stop alone is too large.
        LONGLONG start, stop;
    } damaged[] = {{-10 * kSecond, 2 * kSecond},
                   {5 * kSecond, 3 * kSecond},
                   {300LL * 86400 * kSecond, 300LL * 86400 * kSecond + kSecond},
                   {kSecond, 0x7FFFFFFFFFFFFFFFLL}};
    for (const auto& range : damaged) {
        SCOPED_TRACE(range.start);
        timeline->m_Clips.RemoveAll();
        // Assigned in place because g_calls points at this very object; the intervals of the
        // previous range must not be counted again.
        calls = CallLog();
        AddClip(Fixture("a.mpg"), 1, 2);
        // Added with an ordinary range that is then overwritten in the clip, since such values
        // cannot be marked through the player.
        AddClip(Fixture("a.mpg"), 4, 6);
        *Clip(1).m_pStart = range.start;
        *Clip(1).m_pStop = range.stop;
        timeline->m_Target = Fixture("out\\cut_ranges.mpg").c_str();
        kstTimeline::s_nLosslessMode = 1;
        Command(IDC_RENDER_START);

        ASSERT_EQ(calls.intervals.size(), 1u);
        EXPECT_EQ(calls.intervals[0], (std::vector<int>{0, 1000, 2000, 0}));
        EXPECT_TRUE(Logged("A clip of " + Fixture("a.mpg") + " has no range that can be cut; it is left out.", 1));
    }
}

TEST_F(TimelineTest, EachAnalysisCodeHasItsText)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {{-199, "Cannot find correct Audio data."},         {-198, "Cannot find correct Video data."},
                 {-197, "Cannot find MPEG System Header."},         {-196, "Cannot find MPEG Pack Header."},
                 {-195, "Cannot find correct MPEG System Header."}, {-194, "Cannot find correct MPEG Pack Header."},
                 {-193, "Cannot find correct Audio/Video data."},   {-5, "Unknown Error."}};
    AddClip(Fixture("a.mpg"), 1, 2);
    AddClip(Fixture("a.mpg"), 3, 4);
    kstTimeline::s_nLosslessMode = 1;
    timeline->m_Target = Fixture("out\\codes.mpg").c_str();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Both logs start empty for each code. The second message is the same for every code, so a
        // leftover entry would satisfy the check in later rounds.
        app->RemoveAll();
        calls.calls.clear();
        calls.analysis = c.code;
        Command(IDC_RENDER_START);
        EXPECT_TRUE(Logged(c.text, 1));
        EXPECT_TRUE(Logged("Cannot use this file for lossless editing.: " + Fixture("a.mpg"), 2));
        // A file whose analysis failed is tried again by its next clip.
        int analysed = 0;
        for (const std::string& call : calls.calls)
            analysed += call == "analyseSource";
        // Two clips share the file, and both try it. After a successful analysis the second clip
        // would reuse the source, as the export test above shows with a count of one.
        EXPECT_EQ(analysed, 2);
    }
}

TEST_F(TimelineTest, LosslessVersionsAreComparedByTheirNumbers)
{
    struct Case {
        const char* version;
        // 3.10.0 is the telling case: compared as text it would come before 3.5.0, compared by
        // numbers 10 is above 5. The required version itself passes, and 2.9.9 fails on its first
        // number although the second is above 5.
        bool reported;
    } cases[] = {{"3.7.0", false}, {"3.10.0", false}, {"3.5.0", false}, {"3.4.9", true}, {"2.9.9", true}};
    AddClip(Fixture("a.mpg"), 1, 2);
    kstTimeline::s_nLosslessMode = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        app->RemoveAll();
        calls.version = c.version;
        timeline->m_Target = Fixture("out\\version.mpg").c_str();
        Command(IDC_RENDER_START);
        const std::string text = std::string("Wrong version of Snipwise.dll found: ") + c.version + ". Required: 3.5.0";
        // Uses Has because the entry must be absent in three of the five cases, where Logged would
        // fail the test.
        EXPECT_EQ(Has(text, 2), c.reported);
    }
}

TEST_F(TimelineTest, LosslessFailuresLeaveNoOutputAndTheRenderOpen)
{
    kstTimeline::s_nLosslessMode = 1;
    const std::string target = Fixture("out/failed.mpg");
    timeline->m_Target = target.c_str();

    // No editor: nothing else is called.
    AddClip(Fixture("a.mpg"), 1, 2);
    calls.nullEditor = true;
    // Set by hand and left on through all three failures below. A successful export would clear
    // it, so a value that is still true shows that the render was not taken as finished.
    timeline->m_bRendering = true;
    Command(IDC_RENDER_START);
    // No destroy follows, as there is no editor to pass to it.
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"version", "create"}));
    EXPECT_TRUE(timeline->IsRendering());
    calls.nullEditor = false;

    // The library fails to write: the partial file goes.
    calls.calls.clear();
    // The library still writes its output before this code replaces its result, so there is a file
    // for the timeline to remove.
    calls.generateResult = -3;
    Command(IDC_RENDER_START);
    EXPECT_EQ(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(timeline->IsRendering());
    calls.generateResult = 0;

    // No clip could be added: no generation, no file.
    timeline->m_Clips.RemoveAll();
    const std::string damaged = Fixture("out/damaged2.mpg");
    ASSERT_TRUE(CopyFileA(Fixture("a.mpg").c_str(), damaged.c_str(), FALSE));
    AddClip(damaged, 1, 2);
    ASSERT_TRUE(CopyFileA(Fixture("nopacks.mpg").c_str(), damaged.c_str(), FALSE));
    // The failed export before this one did reach generateDestination, so its entries have to go
    // before the loop looks for that name.
    calls.calls.clear();
    Command(IDC_RENDER_START);
    for (const std::string& c : calls.calls)
        EXPECT_NE(c, "generateDestination");
    EXPECT_EQ(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(timeline->IsRendering());
}

TEST_F(TimelineTest, RenderDialogShowsTheStateAndTheLosslessProgress)
{
    AddClip(Fixture("a.mpg"), 1, 2);
    timeline->m_Target = Fixture("out\\shown.mpg").c_str();
    kstTimeline::s_nLosslessMode = 1;
    dlgTimelineRender dialog(nullptr);
    dialog.m_pTarget = timeline;
    ASSERT_TRUE(dialog.Create(IDD_TIMELINE_RENDER, nullptr));
    HWND window = dialog.GetSafeHwnd();
    // The progress callback and the refresh are static and reach the dialog through this handle,
    // so it has to be set as soon as the window is created.
    EXPECT_EQ(kstTimeline::s_hRenderDialog, window);

    char text[MAX_PATH] = {};
    GetDlgItemTextA(window, IDC_RENDER_TARGET, text, MAX_PATH);
    EXPECT_EQ(std::string(text), Fixture("out\\shown.mpg"));
    EXPECT_EQ(IsDlgButtonChecked(window, IDC_RENDER_LOSSLESS), BST_CHECKED);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_RENDER_START)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_RENDER_STOP)));

    HWND bar = GetDlgItem(window, IDC_RENDER_PROGRESS);
    // The last argument is a percentage that is held between 0 and 100 before it is stored and
    // shown: 150 becomes 100, and -5 becomes 0.
    kstTimeline::LosslessProgressProc(2, -1, -1, 150);
    EXPECT_EQ(kstTimeline::s_nLosslessProgress, 100);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 100);
    kstTimeline::LosslessProgressProc(2, -1, -1, -5);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 0);
    kstTimeline::LosslessProgressProc(1, 1, 2, 0);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 0);

    // Render and Stop follow the rendering state.
    timeline->m_bRendering = true;
    // The flag was changed directly and not by a command, so the buttons are brought up to date by
    // an explicit refresh.
    kstTimeline::RefreshRenderDialog();
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_RENDER_START)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_RENDER_STOP)));
    timeline->m_bRendering = false;
    dialog.DestroyWindow();
}

// The render dialog as the timeline runs it: it opens with the timeline's
// state, Render starts, and a completed render closes it; Cancel stops a
// running render while the dialog is still open, then closes it.
TEST_F(TimelineTest, RenderDialogClosesOnCompletionAndCancelStopsFirst)
{
    timeline->m_Profile.SelectVideoFormat(kstCompressProfile::FormatAVI);
    AddClip(Fixture("clip320.avi"), 0, 2);
    timeline->m_Target = Fixture("out\\closing.avi").c_str();
    timeline->modal = true;
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "completion");
        // Cleared so that the script waits for the dialog of this pass and does not pick up the
        // handle of the previous one.
        kstTimeline::s_hRenderDialog = nullptr;
        timeline->stopsAsked = 0;
        int step = 0;
        bool shown = false, renderingShown = false;
        {
            // The script is called again for as long as it returns false, and it works while the
            // render command below is blocked in the modal dialog. The first visits may find no
            // visible window yet.
            ModalScript script([&] {
                HWND dialog = kstTimeline::s_hRenderDialog;
                if (!dialog || !IsWindowVisible(dialog))
                    return false;
                if (step++ == 0) {
                    char text[MAX_PATH] = {};
                    GetDlgItemTextA(dialog, IDC_RENDER_TARGET, text, MAX_PATH);
                    shown = std::string(text) == Fixture("out\\closing.avi") &&
                            IsWindowEnabled(GetDlgItem(dialog, IDC_RENDER_START)) &&
                            !IsWindowEnabled(GetDlgItem(dialog, IDC_RENDER_STOP));
                    // Sent, not posted, so the render has been started by the time this visit
                    // ends. The state of the buttons is read on the next visit.
                    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_RENDER_START, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_RENDER_START)));
                    return false;
                }
                renderingShown = timeline->IsRendering() && !IsWindowEnabled(GetDlgItem(dialog, IDC_RENDER_START)) &&
                                 IsWindowEnabled(GetDlgItem(dialog, IDC_RENDER_STOP));
                if (cancel) {
                    // Posted so that the script can return before the dialog deals with the cancel
                    // and closes.
                    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
                } else {
                    // The replaced Convert never finishes on its own, so the completion is
                    // reported by hand, with an empty list of results.
                    kstCompressProfile::Notify::ConvertResultArray results;
                    timeline->OnConvertComplete(results);
                }
                return true;
            });
            Command(ID_TIMELINE_RENDER);
            EXPECT_TRUE(script.Done());
        }
        EXPECT_TRUE(shown);
        EXPECT_TRUE(renderingShown);
        EXPECT_EQ(timeline->modalResult, cancel ? IDCANCEL : 0);
        EXPECT_FALSE(timeline->IsRendering());
        EXPECT_FALSE(IsWindow(timeline->m_hRenderDialog));
        EXPECT_EQ(timeline->stopsAsked, cancel ? 1 : 0);
        // The flag is not reset between the passes, so completion has to run first: it never calls
        // StopConversion, and the initial false is what gets compared.
        EXPECT_EQ(timeline->stoppedWhileOpen, cancel);
    }
    EXPECT_EQ(timeline->requests.size(), 2u);
}

// ---- re-encoding render --------------------------------------------------------

TEST_F(TimelineTest, ClipsFollowEachOtherOnBothTracks)
{
    timeline->m_Profile.SelectVideoFormat(kstCompressProfile::FormatAVI);
    AddClip(Fixture("clip320.avi"), 0, 2);
    AddClip(Fixture("clip320.avi"), 1, 4);
    AddClip(Fixture("clip320.avi"), 2, 3);
    // The three steps build on each other: the timeline, then its groups and tracks, then the
    // clips on the tracks.
    timeline->CreateTimeline();
    timeline->BuildGroups();
    timeline->PopulateTracks();
    EXPECT_STREQ(timeline->m_strName, "Timeline");
    // Places on the timeline, in seconds, not in the source. The clips last 2, 3 and 1 s and are
    // laid end to end, so the one cut from 1 to 4 s lands at 2 to 5 s.
    const LONGLONG expected[3][2] = {{0, 2}, {2, 5}, {5, 6}};
    for (DES::nAMTimelineTrack* track : {&timeline->m_VideoTrack, &timeline->m_AudioTrack}) {
        ASSERT_EQ(track->GetSourceCount(), 3);
        for (int i = 0; i < 3; ++i) {
            DES::iAMTimelineObj source(track->GetSource(i));
            DES::MediaTimes at = source.GetStartStop();
            EXPECT_EQ(at.m_Start, expected[i][0] * kSecond);
            EXPECT_EQ(at.m_Stop, expected[i][1] * kSecond);
        }
    }
    // A second build starts over.
    timeline->CreateTimeline();
    timeline->BuildGroups();
    timeline->PopulateTracks();
    // Still three and not six: the sources of the first build must not remain.
    EXPECT_EQ(timeline->m_VideoTrack.GetSourceCount(), 3);
}

TEST_F(TimelineTest, PictureSizeFollowsTheFormatAndTheClips)
{
    struct Case {
        int format;
        std::vector<const char*> clips;
        // In these cases only AVI follows the clips, with 352 x 288 when there are none. WMV keeps
        // 352 x 288 for a clip 720 wide, and DVD keeps 704 x 576 for one of 320 x 240.
        LONG width, height;
    } cases[] = {
        {kstCompressProfile::FormatAVI, {}, 352, 288},
        {kstCompressProfile::FormatAVI, {"clip720.avi", "clip640.avi"}, 720, 576},
        {kstCompressProfile::FormatAVI, {"clip320.avi"}, 320, 240},
        {kstCompressProfile::FormatWMV, {"clip720.avi"}, 352, 288},
        {kstCompressProfile::FormatDVD, {"clip320.avi"}, 704, 576},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        timeline->m_Clips.RemoveAll();
        timeline->m_Profile.SelectVideoFormat(c.format);
        for (const char* clip : c.clips)
            AddClip(Fixture(clip), 0, 1);
        timeline->CreateTimeline();
        timeline->BuildGroups();
        EXPECT_EQ(timeline->m_Size.cx, c.width);
        EXPECT_EQ(timeline->m_Size.cy, c.height);
        EXPECT_NEAR(timeline->m_dFramesPerSecond, 25.0, 0.01);
    }
    timeline->m_Profile.SelectVideoFormat(kstCompressProfile::FormatSVCD);
    // Called without a new CreateTimeline: building the groups again is enough to pick up the
    // changed format.
    timeline->BuildGroups();
    EXPECT_EQ(timeline->m_Size.cx, 704);
}

TEST_F(TimelineTest, RenderHandsTheGroupPinsToTheProfile)
{
    timeline->m_Profile.SelectVideoFormat(kstCompressProfile::FormatAVI);
    AddClip(Fixture("clip320.avi"), 0, 2);
    timeline->m_Target = Fixture("out\\sub\\render.avi").c_str();
    Command(IDC_RENDER_START);
    ASSERT_EQ(timeline->requests.size(), 1u);
    const TestTimeline::Request& r = timeline->requests[0];
    EXPECT_EQ(r.destination, Fixture("out\\sub\\render.avi"));
    EXPECT_TRUE(r.videoPin);
    EXPECT_TRUE(r.audioPin);
    EXPECT_TRUE(r.graph);
    EXPECT_TRUE(r.notify);
    // The request was accepted and no completion has come, so the render counts as running and
    // start and stop swap their enabled states.
    EXPECT_TRUE(timeline->IsRendering());
    EXPECT_FALSE(Enabled(IDC_RENDER_START));
    EXPECT_TRUE(Enabled(IDC_RENDER_STOP));
    EXPECT_EQ(g_nTimelineRequest, 0);

    timeline->progress = 0.42;
    // Sent to the timeline itself with no dialog open: the conversion is asked to stop once, and
    // the render is over without waiting for a completion.
    Command(IDCANCEL);
    EXPECT_EQ(timeline->stopsAsked, 1);
    EXPECT_FALSE(timeline->IsRendering());

    // A refused request leaves the timeline idle.
    timeline->acceptRender = false;
    Command(IDC_RENDER_START);
    EXPECT_FALSE(timeline->IsRendering());
}

// The re-encoding render through the real output profile: three clips of
// 2, 3 and 1 s re-encoded into one AVI at the group size, which the host
// check measures with ffprobe (6 s within 0.1 s, 320 x 240); the profile's
// completion ends the render.
TEST_F(TimelineTest, RenderReencodesTheClipsIntoOneAvi)
{
    timeline->realConvert = true;
    timeline->m_Profile.SelectVideoFormat(kstCompressProfile::FormatAVI);
    // The MPEG-2 encoder from the video compressors (Wine brings none).
    dsuAVICompressProfile* avi = timeline->m_Profile.GetCurrentAVIProfile();
    ASSERT_NE(avi, nullptr);
    avi->CompressVideo = true;
    avi->m_VideoCompressor.Configure("@device:sw:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\Tervalis MPEG Video Encoder");
    AddClip(Fixture("clip320.avi"), 0, 2);
    AddClip(Fixture("clip320.avi"), 1, 4);
    AddClip(Fixture("clip320.avi"), 2, 3);
    const std::string target = Fixture("out\\rendered.avi");
    timeline->m_Target = target.c_str();
    Command(IDC_RENDER_START);
    ASSERT_TRUE(timeline->IsRendering()) << LogText();
    // The profile reports the end on this thread through its notify window.
    for (int i = 0; i < 2400 && timeline->IsRendering(); ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(50);
    }
    EXPECT_FALSE(timeline->IsRendering());
    EXPECT_NE(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
