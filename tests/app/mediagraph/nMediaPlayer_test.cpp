// The media player on Wine's filters and ffmpeg-made files, inside a test
// dialog with the eleven transport controls and a 400 x 300 video host.
#include "SourceTestSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GraphDiagnostics.h"
#include "MediaTimeFormat.h"
#include "nBaseFilter.h"
#include "PlayerStandIns.h"
#include "TestFiles.h"
#include "nDib.h"
#include "nMediaPlayer.h"

using Ids = nMediaPlayer::ControlIds;

namespace {

std::string PlayerFile(const char* name)
{
    return FixturePath((std::string("player\\") + name).c_str());
}

// The dialog: counts what reaches its own procedure.
LONG g_ownMessages = 0;
// Only WM_APP is counted, as a probe for whether a message gets past the player's hook to the
// dialog and how often. The counter is shared by all the dialogs, so a test sets it to 0 just
// before it sends.
LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP)
        ++g_ownMessages;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Control i gets the id 101 + i, so the eleven controls take 101 to 111. Two dialogs open together
// use the same ids.
const UINT kFirstId = 101;

// The tests declare the dialog before the player, so the player is destroyed first, while the
// windows it hooked still exist. The host and the controls are children and go with the dialog.
struct TestDialog {
    TestDialog()
    {
        // A window class name can be registered only once in a process, while many dialogs are
        // made, hence the static flag. The common controls must be initialised before the first
        // trackbar is created, or its class would be unknown.
        static bool registered = false;
        if (!registered) {
            INITCOMMONCONTROLSEX init = {sizeof(init), ICC_BAR_CLASSES};
            InitCommonControlsEx(&init);
            WNDCLASSA wc = {};
            wc.lpfnWndProc = DialogProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "MvxPlayerTestDialog";
            RegisterClassA(&wc);
            registered = true;
        }
        dialog = CreateWindowExA(0, "MvxPlayerTestDialog", "player", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 500,
                                 nullptr, nullptr, nullptr, nullptr);
        // The index decides the kind of control: a trackbar for the position, static text for the
        // two times, buttons for the rest. They stand in a column at x = 420, clear of the host,
        // which ends at 410. For a child window the menu argument carries its id, which is what
        // WM_COMMAND and GetDlgItem use.
        for (int i = 0; i < Ids::Count; ++i) {
            const char* cls = i == Ids::Position                                   ? TRACKBAR_CLASSA
                              : (i == Ids::PositionText || i == Ids::DurationText) ? "Static"
                                                                                   : "Button";
            DWORD style = WS_CHILD | WS_VISIBLE | (i == Ids::Mute ? BS_AUTOCHECKBOX : 0);
            CreateWindowExA(0, cls, "", style, 420, 10 + 30 * i, 100, 25, dialog,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kFirstId + i)), nullptr, nullptr);
            ids.id[i] = kFirstId + i;
        }
        host = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 10, 10, 400, 300, dialog, nullptr, nullptr,
                               nullptr);
    }
    ~TestDialog()
    {
        // A test may already have lost the window, so the handle is checked before it is
        // destroyed.
        if (IsWindow(dialog))
            DestroyWindow(dialog);
    }
    bool Enabled(int index) const { return IsWindowEnabled(GetDlgItem(dialog, ids.id[index])) != FALSE; }

    HWND dialog = nullptr;
    HWND host = nullptr;
    Ids ids;
};

std::string Lines(const RecordingLog& log)
{
    std::string text;
    for (const std::string& line : Texts(log))
        text += "  " + line + "\n";
    return text;
}

// The log lines that begin with prefix and name the filter.
std::vector<std::string> Starting(const RecordingLog& log, const std::string& prefix, const std::string& filter)
{
    std::vector<std::string> found;
    for (const LoggedLine& line : log.Starting(prefix))
        if (line.text.find(filter) != std::string::npos)
            found.push_back(line.text);
    return found;
}

// Keeps the player's events in the order they arrive. Completed looks at the last one only, so it
// stays true after a finished playing until the list is cleared or another event follows; the
// empty check protects back().
struct Recorder : iMediaPlayer::Notify {
    void OnPlayerEvent(int event) override { events.push_back(event); }
    bool Completed() const { return !events.empty() && events.back() == 1; }
    std::vector<int> events;
};

// Waits for the end of playback: loaded (4), ticks while running (2), then
// stopped (0) and completed (1); stopped means paused, so the picture stays.
void ExpectPlayedToEnd(Recorder& recorder, nMediaPlayer& player, DWORD timeoutMs)
{
    EXPECT_TRUE(PumpMessages(timeoutMs, [&] { return recorder.Completed(); }));
    // Guards the indexes below. The shortest good run is 4, 2, 0, 1, where the second entry is the
    // tick and the last but one is the stop. A failed assertion leaves this helper only, and the
    // calling test goes on.
    ASSERT_GE(recorder.events.size(), 4u);
    EXPECT_EQ(recorder.events.front(), 4);
    EXPECT_EQ(recorder.events[1], 2) << "ticks while running";
    EXPECT_EQ(recorder.events[recorder.events.size() - 2], 0);
    // Two numberings meet here: 2 is the player's own number for stopped, while the graph's 1
    // means paused.
    EXPECT_EQ(player.GetPlayState(), 2);
    EXPECT_EQ(player.GetGraph().GetState(1000), 1);
}

// A player is ended through its Destroy method, so the smart pointer must call that and not
// delete.
struct PlayerDeleter {
    void operator()(iMediaPlayer* p) const { p->Destroy(); }
};
using PlayerPtr = std::unique_ptr<iMediaPlayer, PlayerDeleter>;

// Gives the player its ids and windows but loads nothing, so each test can choose its own options
// and attach an observer before the first event.
PlayerPtr NewPlayer(TestDialog& dialog)
{
    PlayerPtr player(CreateMediaPlayer());
    player->SetControlIds(&dialog.ids);
    player->SetWindows(dialog.dialog, dialog.host);
    return player;
}

// The cast is not checked at run time. It relies on CreateMediaPlayer returning an nMediaPlayer,
// and it gives the tests the state, graph and window that the interface does not offer.
nMediaPlayer& Impl(PlayerPtr& p)
{
    return *static_cast<nMediaPlayer*>(p.get());
}

// Loads a player fixture silently, not started; grab adds the grabber.
bool LoadStill(iMediaPlayer& player, const char* name, bool grab = false)
{
    // A named string keeps the characters alive until Load returns, since the options receive only
    // a pointer to them.
    std::string path = PlayerFile(name);
    nMediaPlayer::LoadOptions options(path.c_str());
    options.canGrabBitmaps = grab;
    options.noAudio = true;
    options.autoRun = false;
    return player.Load(options);
}

// Waits until the graph has reached the state (1 paused, 2 running).
bool Settled(nMediaPlayer& player, long state)
{
    // State changes finish asynchronously, so a test must wait here after Run or Pause before it
    // relies on a frame. Each poll gives the graph up to 50 ms, and messages are pumped for up to
    // five seconds in all; false means the state was never reached.
    return PumpMessages(5000, [&] { return player.GetGraph().GetState(50) == state; });
}

// Records the answers to an update request without touching a real control. The values start at
// -1, so a call that was never made can be told from one that passed 0 or 1.
struct RecordingCmdUI : CCmdUI {
    void Enable(BOOL on) override { enabled = on != FALSE; }
    void SetCheck(int check) override { checked = check; }
    void SetText(LPCSTR text) override { this->text = text ? text : ""; }
    int enabled = -1;
    int checked = -1;
    std::string text;
};

// Code -1 is MFC's update request (CN_UPDATE_COMMAND_UI), which the player must claim by returning
// true for its own ids. The result is returned by value, so each question starts from fresh -1
// values.
RecordingCmdUI Ask(iMediaPlayer& player, const Ids& ids, int index)
{
    RecordingCmdUI ui;
    ui.m_nID = ids.id[index];
    EXPECT_TRUE(player.OnCmdMsg(ids.id[index], -1, &ui, nullptr)) << index;
    return ui;
}

// Code 0 is MFC's command notification (CN_COMMAND). Unlike an update request it returns false
// even when the player has acted on it, so success shows only in the player's state afterwards.
void Command(iMediaPlayer& player, const Ids& ids, int index)
{
    EXPECT_FALSE(player.OnCmdMsg(ids.id[index], 0, nullptr, nullptr)) << "routing must go on";
}

// The video window's rectangle in the host's client coordinates.
RECT VideoRect(nMediaPlayer& player, HWND host)
{
    // GetWindowRect answers in screen coordinates. MapWindowPoints then treats the rectangle as
    // two points, hence the count of 2, and moves both corners into the host's client area.
    RECT r;
    GetWindowRect(player.GetVideoWindow(), &r);
    MapWindowPoints(HWND_DESKTOP, host, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Copies biSizeImage bytes, so the header must hold the real size. The 0 that is permitted for
// uncompressed bitmaps would give an empty vector.
std::vector<uint8_t> Pixels(const nDib& dib)
{
    return std::vector<uint8_t>(dib.GetPixels(), dib.GetPixels() + dib.GetHeader().biSizeImage);
}

}  // namespace

TEST(MediaPlayer, GrabsThePausedFirstFrame)
{
    ComScope com;
    RecordingLog log;
    TestDialog dialog;
    PlayerPtr player = NewPlayer(dialog);
    ASSERT_TRUE(LoadStill(*player, "first.avi", true));
    EXPECT_FALSE(player->GetState(0)) << "auto-run off leaves the state at 0";
    // With auto-run off nothing has been delivered yet. Pausing makes the graph bring the first
    // frame up to the renderer, and so past the grabber, which is the frame compared below.
    player->Pause();
    ASSERT_TRUE(Settled(Impl(player), 1));
    EXPECT_TRUE(player->GetState(0));

    // The caller owns what Grab returns and must release it. The deleter is not called for null,
    // so a failed grab reaches the assertion and prints the log.
    std::unique_ptr<nDib, void (*)(nDib*)> grabbed(player->Grab(), [](nDib* d) { d->Release(); });
    ASSERT_TRUE(grabbed) << Lines(log);
    EXPECT_EQ(grabbed->GetWidth(), 160);
    EXPECT_EQ(grabbed->GetHeight(), 120);
    EXPECT_EQ(grabbed->GetHeader().biBitCount, 24);
    // The whole picture is compared byte for byte. A row is 160 * 3 = 480 bytes, already a
    // multiple of four, so there is no padding and the picture takes 480 * 120 = 57600 bytes.
    EXPECT_EQ(Pixels(*grabbed), mvxtest::readWholeFile(PlayerFile("first.raw")));
    EXPECT_DOUBLE_EQ(Impl(player).GetSecondsPerFrame(), 0.04);
}

TEST(MediaPlayer, PlaysToItsEndAndStopsAtTheStart)
{
    ComScope com;
    TestDialog dialog;
    PlayerPtr player = NewPlayer(dialog);
    Recorder recorder;
    // The observer is attached before Load, because loading raises the first event and, with
    // auto-run on, also starts playback.
    player->SetNotify(&recorder, true);
    std::string path = PlayerFile("first.avi");
    nMediaPlayer::LoadOptions options(path.c_str());
    options.noAudio = true;
    ASSERT_TRUE(player->Load(options));
    EXPECT_EQ(Impl(player).GetPlayState(), 1);
    ExpectPlayedToEnd(recorder, Impl(player), 15000);
    EXPECT_TRUE(dialog.Enabled(Ids::Play));
    EXPECT_FALSE(dialog.Enabled(Ids::Stop));
    char text[32] = {};
    GetDlgItemTextA(dialog.dialog, dialog.ids.id[Ids::DurationText], text, sizeof(text));
    EXPECT_STREQ(text, "00:00:01.00");
    EXPECT_EQ(SendDlgItemMessageA(dialog.dialog, dialog.ids.id[Ids::Position], TBM_GETRANGEMAX, 0, 0), 1000);

    // After the end the position is the start: in the player, on its
    // slider and text, and for a step forward.
    auto shownPosition = [&] {
        GetDlgItemTextA(dialog.dialog, dialog.ids.id[Ids::PositionText], text, sizeof(text));
        return std::string(text);
    };
    EXPECT_EQ(player->GetCurrentPosition(), 0);
    EXPECT_EQ(shownPosition(), "00:00:00.00");
    EXPECT_EQ(SendDlgItemMessageA(dialog.dialog, dialog.ids.id[Ids::Position], TBM_GETPOS, 0, 0), 0);
    // Pausing from the stopped state cues the graph again, so the step forward is measured from
    // the start: 0 + 5000000 units of 100 ns, half a second. A position left at the end would have
    // stayed at the end.
    player->Pause();
    ASSERT_TRUE(Settled(Impl(player), 1));
    Command(*player, dialog.ids, Ids::Forward);
    EXPECT_EQ(player->GetCurrentPosition(), 5000000);
    player->Stop();

    // The second playing runs from the start, its position moving through
    // the media, takes the whole second again and ends at the start too.
    recorder.events.clear();
    // The events were cleared because Completed would otherwise still see the 1 of the first
    // playing and end the wait at once.
    DWORD started = GetTickCount();
    player->Run();
    LONGLONG midway = -1;
    EXPECT_TRUE(PumpMessages(15000, [&] {
        // Samples the position on each pass of the message loop. Both comparisons are strict, so a
        // position that jumps straight from 0 to the end leaves midway at -1 and fails the check
        // below.
        const LONGLONG at = player->GetCurrentPosition();
        if (at > 0 && at < player->GetDuration())
            midway = at;
        return recorder.Completed();
    }));
    // The clip lasts a second; the limit of 700 ms leaves room for timing but catches a playing
    // that starts near the end. The unsigned subtraction stays right even if the tick count wraps.
    EXPECT_GE(GetTickCount() - started, 700u);
    EXPECT_GT(midway, 0) << "the position never moved through the media";
    EXPECT_EQ(player->GetCurrentPosition(), 0);
    EXPECT_EQ(shownPosition(), "00:00:00.00");
}

TEST(MediaPlayer, StepsStayWithinTheMedia)
{
    ComScope com;
    TestDialog dialog;
    PlayerPtr player = NewPlayer(dialog);
    ASSERT_TRUE(LoadStill(*player, "first.avi"));
    player->Pause();
    ASSERT_TRUE(Settled(Impl(player), 1));
    const LONGLONG duration = player->GetDuration();
    ASSERT_EQ(duration, 10000000);
    // A step is 5000000 units, half a second, limited to the range from 0 to the duration. From
    // 2000000 back would be -3000000 and becomes 0; from 8000000 forward would be 13000000 and
    // becomes 10000000. The rows starting at 0 and at the duration check that a step at the edge
    // stays there.
    struct Step {
        LONGLONG from;
        int button;
        LONGLONG to;
    } steps[] = {{2000000, Ids::Back, 0},
                 {0, Ids::Back, 0},
                 {6000000, Ids::Back, 1000000},
                 {8000000, Ids::Forward, duration},
                 {duration, Ids::Forward, duration},
                 {2000000, Ids::Forward, 7000000}};
    for (const Step& step : steps) {
        ASSERT_TRUE(player->SetPosition(step.from));
        Command(*player, dialog.ids, step.button);
        EXPECT_EQ(player->GetCurrentPosition(), step.to)
            << step.from << (step.button == Ids::Back ? " back" : " forward");
        char text[32] = {};
        GetDlgItemTextA(dialog.dialog, dialog.ids.id[Ids::PositionText], text, sizeof(text));
        // The expected text is formatted from the target with the clip's 0.04 s per frame, so the
        // label must follow a step while paused, not only the ticks of a running player.
        EXPECT_EQ(std::string(text), FormatMediaTimeFrames(step.to, 0.04)) << step.from;
    }
}

// A file that cannot be played does not load: Load answers false, raises no
// event, and the log says why at the error level, which the user is shown.
TEST(MediaPlayer, AnUnplayableFileFailsToLoadAndSaysWhy)
{
    ComScope com;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "mvx_unplayable\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        const std::string path = folder + name;
        FILE* f = fopen(path.c_str(), "wb");
        if (f) {
            if (!bytes.empty())
                fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        return path;
    };
    // The bytes come from a fixed formula instead of a random source, so each run tests the same
    // content.
    std::vector<uint8_t> noise(4096);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    std::vector<uint8_t> vobHead = mvxtest::readWholeFile(PlayerFile("mpeg2.vob"));
    // Makes sure that the resize below really cuts the file. On a shorter one it would append
    // zeros, and the case would no longer test a truncated stream.
    ASSERT_GT(vobHead.size(), 2048u);
    vobHead.resize(2048);
    struct Case {
        std::string path;
        const char* why;
    } cases[] = {
        {folder + "missing.mpg", "it does not exist"},
        {write("empty.mpg", {}), "it is empty"},
        {write("noise.mpg", noise), "it holds no video or audio stream"},
        {write("head.vob", vobHead), "it holds no video or audio stream"},
    };
    for (const Case& c : cases) {
        TestDialog dialog;
        PlayerPtr player = NewPlayer(dialog);
        Recorder recorder;
        player->SetNotify(&recorder, true);
        // A new log for each case, so a message from an earlier file cannot satisfy the search
        // below.
        RecordingLog log;
        nMediaPlayer::LoadOptions options(c.path.c_str());
        options.noAudio = true;
        EXPECT_FALSE(player->Load(options)) << c.path;
        EXPECT_EQ(Impl(player).GetPlayState(), 0) << c.path;
        EXPECT_TRUE(recorder.events.empty()) << c.path;
        // The whole sentence and its level must match on the same line; the right text at another
        // level does not count.
        const std::string said = "The file " + c.path + " cannot be played: " + c.why;
        bool shown = false;
        for (const LoggedLine& line : log.lines)
            shown |= line.text == said && line.level == 2;
        EXPECT_TRUE(shown) << said << "\n" << Lines(log);
        // The recorder is declared after the player and is destroyed before it, so it is detached
        // while both still exist.
        player->SetNotify(&recorder, false);
    }
}

namespace {

// A player in its dialog that tells the recorder what happens, and the log.
struct Playing {
    // The order of the members matters. The log and the dialog must exist before NewPlayer runs,
    // and destruction goes the other way: recorder, player, dialog, log, and COM last of all.
    ComScope com;
    RecordingLog log;
    TestDialog dialog;
    PlayerPtr player = NewPlayer(dialog);
    Recorder recorder;
    Playing() { player->SetNotify(&recorder, true); }
};

}  // namespace

// A DVD-like stream and one as a DVD recorder writes it (4:3, AC-3): the
// decoder's output meets a renderer that can present on this display, where
// Wine's mixing renderer without a 3D device would end the process.
TEST(MediaPlayer, ProgramStreamsPlayToTheirEndThroughTheDecoder)
{
    for (const char* file : {"mpeg2.vob", "dvd.mpg"}) {
        SCOPED_TRACE(file);
        Playing p;
        std::string path = PlayerFile(file);
        ASSERT_TRUE(p.player->Load(nMediaPlayer::LoadOptions(path.c_str())));  // the defaults
        std::vector<std::string> added = AddedFilters(p.log);
        // Being added is not enough, since a graph can hold a filter that nothing uses. The next
        // check therefore also wants a connection line that names the decoder.
        EXPECT_NE(std::find(added.begin(), added.end(), kPlayerDecoderName), added.end()) << Lines(p.log);
        EXPECT_FALSE(Starting(p.log, "Connecting: ", kPlayerDecoderName).empty()) << Lines(p.log);
        ASSERT_NE(Impl(p.player).GetVideoWindow(), nullptr);
        EXPECT_EQ(GetParent(Impl(p.player).GetVideoWindow()), p.dialog.host);
        ExpectPlayedToEnd(p.recorder, Impl(p.player), 20000);
    }
}

TEST(MediaPlayer, APhoneMp4PlaysToItsEndThroughOurQuickTimeSource)
{
    Playing p;
    const std::string path = mvxtest::fixturePath("asfreader", "av.mp4");
    ASSERT_TRUE(p.player->Load(nMediaPlayer::LoadOptions(path.c_str()))) << Lines(p.log);
    std::vector<std::string> added = AddedFilters(p.log);
    // The source is looked up by its exact name among the added filters, so the test also fails
    // when the file plays through some other source.
    EXPECT_NE(std::find(added.begin(), added.end(), "QuickTime Source"), added.end()) << Lines(p.log);
    char text[32] = {};
    GetDlgItemTextA(p.dialog.dialog, p.dialog.ids.id[Ids::DurationText], text, sizeof(text));
    EXPECT_STREQ(text, "00:00:02.00");
    ExpectPlayedToEnd(p.recorder, Impl(p.player), 20000);
}

TEST(MediaPlayer, AWmvPlaysToItsEndThroughTheAsfReader)
{
    Playing p;
    const std::string path = mvxtest::fixturePath("asfreader", "av.wmv");
    ASSERT_TRUE(p.player->Load(nMediaPlayer::LoadOptions(path.c_str()))) << Lines(p.log);
    EXPECT_NE(Lines(p.log).find("Adding Windows Media Format Source (AsfReader)"), std::string::npos) << Lines(p.log);
    // The reader is our stand-in, and its writer sibling never takes its place.
    EXPECT_NE(GetModuleHandleA("asfreader.dll"), nullptr);
    // GetModuleHandle only reports modules that are already loaded, so asking does not itself
    // bring the library in.
    EXPECT_EQ(GetModuleHandleA("asfwriter.dll"), nullptr);
    char text[32] = {};
    GetDlgItemTextA(p.dialog.dialog, p.dialog.ids.id[Ids::DurationText], text, sizeof(text));
    // 3 s of pictures and sound; the last packet's length is the encoder's.
    EXPECT_EQ(std::string(text).substr(0, 9), "00:00:03.") << text;
    ExpectPlayedToEnd(p.recorder, Impl(p.player), 20000);
}

TEST(MediaPlayer, VideoShowsAtItsDisplayProportionsCentredInTheHost)
{
    ComScope com;
    struct Case {
        const char* file;
        RECT expected;  // in the 400 x 300 host
    };
    // At 720:576 the full height of 300 gives a width of 300 * 720 / 576 = 375; the 25 pixels left
    // over put the edges at 12 and 387. At 352:240 the full width of 400 gives a height of 272,
    // and (300 - 272) / 2 = 14 puts the edges at 14 and 286. The pixel sizes of the first two
    // files differ, yet both must give the same rectangle.
    const Case cases[] = {
        {"s352x241.avi", {12, 0, 387, 300}},  // 720:576 is narrower than the host: full height
        {"s480x576.avi", {12, 0, 387, 300}},
        {"s352x240.avi", {0, 14, 400, 286}},  // its own proportions are wider: full width
    };
    for (const Case& c : cases) {
        TestDialog dialog;
        PlayerPtr player = NewPlayer(dialog);
        ASSERT_TRUE(LoadStill(*player, c.file)) << c.file;
        ASSERT_NE(Impl(player).GetVideoWindow(), nullptr) << c.file;
        EXPECT_EQ(GetParent(Impl(player).GetVideoWindow()), dialog.host);
        EXPECT_EQ(CRect(VideoRect(Impl(player), dialog.host)), CRect(c.expected)) << c.file;
    }
}

TEST(MediaPlayer, FullScreenCoversTheScreenAndReturns)
{
    ComScope com;
    TestDialog dialog;
    PlayerPtr player = NewPlayer(dialog);
    ASSERT_TRUE(LoadStill(*player, "s352x240.avi"));
    // Index 1 of GetState tells whether the picture is full screen, index 0 whether the player is
    // active. A refused toggle must leave index 1 false.
    EXPECT_FALSE(player->ToggleFullScreen()) << "refused before the media runs";
    EXPECT_FALSE(player->GetState(1));

    player->Run();
    ASSERT_TRUE(player->ToggleFullScreen());
    EXPECT_TRUE(player->GetState(1));
    RECT r;
    GetWindowRect(Impl(player).GetVideoWindow(), &r);
    EXPECT_EQ(CRect(r), CRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
    // A child window is clipped to its parent, so the video window has to leave the host to cover
    // the screen. The second toggle must give it back the same parent and the same centred
    // rectangle.
    EXPECT_EQ(GetParent(Impl(player).GetVideoWindow()), nullptr);

    ASSERT_TRUE(player->ToggleFullScreen());
    EXPECT_FALSE(player->GetState(1));
    EXPECT_EQ(GetParent(Impl(player).GetVideoWindow()), dialog.host);
    EXPECT_EQ(CRect(VideoRect(Impl(player), dialog.host)), CRect(0, 14, 400, 286));
}

TEST(MediaPlayer, UpdateRequestsFollowTheControlTable)
{
    ComScope com;
    TestDialog dialog;
    PlayerPtr player = NewPlayer(dialog);
    ASSERT_TRUE(LoadStill(*player, "first.avi"));

    // Enabled state of play, stop, pause, forward, back, position, the two
    // texts, by player state.
    struct Row {
        const char* step;
        std::function<void()> act;
        int state;
        bool enabled[8];
    };
    // The rows are steps on one player, not separate cases: each starts from the state the row
    // before left, so their order matters. The player's numbers are 0 loaded, 1 running, 3 paused
    // and 2 stopped. After a stop only play and the two texts stay enabled.
    const Row rows[] = {
        {"loaded, not run", [] {}, 0, {false, false, false, false, false, false, false, false}},
        {"run", [&] { player->Run(); }, 1, {false, true, true, true, true, true, true, true}},
        {"pause", [&] { player->Pause(); }, 3, {true, true, false, true, true, true, true, true}},
        {"stop", [&] { player->Stop(); }, 2, {true, false, false, false, false, false, true, true}},
    };
    for (const Row& row : rows) {
        row.act();
        EXPECT_EQ(Impl(player).GetPlayState(), row.state) << row.step;
        // Relies on those eight controls having the indexes 0 to 7 in the id table, in the order
        // of the columns.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(Ask(*player, dialog.ids, i).enabled, row.enabled[i] ? 1 : 0) << row.step << " control " << i;
        // Without audio the sound controls stay off.
        for (int i : {Ids::Mute, Ids::VolumeUp, Ids::VolumeDown})
            EXPECT_EQ(Ask(*player, dialog.ids, i).enabled, 0) << row.step << " control " << i;
    }
    // An update request gets the time as hours, minutes and seconds, without the fraction that the
    // player itself writes into the dialog's labels.
    EXPECT_EQ(Ask(*player, dialog.ids, Ids::DurationText).text, FormatTimeHMS(player->GetDuration()));
    EXPECT_EQ(Ask(*player, dialog.ids, Ids::PositionText).text, "00:00:00");

    // Ids that are not the player's, and the "no id" id, are not answered.
    RecordingCmdUI other;
    EXPECT_FALSE(player->OnCmdMsg(999, -1, &other, nullptr));
    EXPECT_FALSE(player->OnCmdMsg(static_cast<UINT>(-1), -1, &other, nullptr));
    // Still at its starting value, so Enable was not called for either foreign id.
    EXPECT_EQ(other.enabled, -1);
}

TEST(MediaPlayer, MuteAndVolumeStepsKeepWhatTheGraphTook)
{
    ComScope com;
    // Wine makes no audio renderer without a sound device: a graph with a
    // stand-in that takes volumes as one does, which the player attaches to.
    kit::ClassRegistration volumeClass(standin::CLSID_KitVolumeFilter, standin::VolumeFilterCreator());
    DirectShow::nFilterGraph graph;
    DirectShow::nBaseFilter volume;
    ASSERT_TRUE(volume.CreateByCLSID(standin::CLSID_KitVolumeFilter));
    ASSERT_TRUE(graph.AddFilter(volume, "volume"));
    TestDialog dialog;
    PlayerPtr player = NewPlayer(dialog);
    // With no file name the player takes over the graph it is given. The volume filter must
    // already be in it, because HasAudio is checked right after.
    ASSERT_TRUE(player->LoadFile(nullptr, false, graph.GetGraphUnknown()));
    ASSERT_TRUE(Impl(player).HasAudio());
    player->Run();
    const Ids& ids = dialog.ids;
    EXPECT_EQ(Ask(*player, ids, Ids::Mute).enabled, 1);
    EXPECT_EQ(Ask(*player, ids, Ids::Mute).checked, 0);
    EXPECT_EQ(Ask(*player, ids, Ids::VolumeUp).enabled, 0) << "full volume";
    EXPECT_EQ(Ask(*player, ids, Ids::VolumeDown).enabled, 1);

    // Volume runs from 0, full, down to -10000, silence, in steps of 500. A step up from 0 would
    // ask for 500, and the player must keep the last value the graph accepted.
    Command(*player, ids, Ids::VolumeUp);  // +500 is refused by the graph
    EXPECT_EQ(Impl(player).GetVolume(), 0);
    Command(*player, ids, Ids::VolumeDown);
    EXPECT_EQ(Impl(player).GetVolume(), -500);
    Command(*player, ids, Ids::Mute);
    EXPECT_TRUE(Impl(player).IsMuted());
    EXPECT_EQ(Ask(*player, ids, Ids::Mute).checked, 1);
    // Muting left the volume at -500, so the step up gives -500 + 500 = 0 and not a step from
    // silence.
    Command(*player, ids, Ids::VolumeUp);  // unmutes and steps from the kept volume
    EXPECT_FALSE(Impl(player).IsMuted());
    EXPECT_EQ(Impl(player).GetVolume(), 0);

    // Twenty steps of 500 reach -10000 exactly, so the next one is the first to go out of range.
    for (int i = 0; i < 20; ++i)
        Command(*player, ids, Ids::VolumeDown);
    EXPECT_EQ(Impl(player).GetVolume(), -10000);
    EXPECT_EQ(Ask(*player, ids, Ids::VolumeDown).enabled, 0);
    Command(*player, ids, Ids::VolumeDown);  // below silence: refused
    EXPECT_EQ(Impl(player).GetVolume(), -10000);
    EXPECT_EQ(Ask(*player, ids, Ids::VolumeUp).enabled, 1);
}

TEST(MediaPlayer, CommandsReachEveryHookedDialogAndOneHookIsKept)
{
    ComScope com;
    TestDialog first, second;
    PlayerPtr player = NewPlayer(first);
    // The hook replaces the dialog's window procedure. Setting the same windows again must leave
    // that pointer alone, and the WM_APP count of 1 shows that the chain still ends in the
    // dialog's own procedure, once.
    WNDPROC hooked = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(first.dialog, GWLP_WNDPROC));
    EXPECT_NE(hooked, &DialogProc);
    player->SetWindows(first.dialog, first.host);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(first.dialog, GWLP_WNDPROC)), hooked);
    g_ownMessages = 0;
    SendMessageA(first.dialog, WM_APP, 0, 0);
    EXPECT_EQ(g_ownMessages, 1) << "the dialog's procedure runs once per message";

    player->SetWindows(second.dialog, second.host);
    ASSERT_TRUE(LoadStill(*player, "first.avi"));
    EXPECT_EQ(GetParent(Impl(player).GetVideoWindow()), second.host) << "the last host shows the video";

    // The play button of the first dialog runs the player; both dialogs follow.
    SendMessageA(first.dialog, WM_COMMAND, MAKEWPARAM(first.ids.id[Ids::Play], BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(first.dialog, first.ids.id[Ids::Play])));
    EXPECT_EQ(Impl(player).GetPlayState(), 1);
    for (TestDialog* d : {&first, &second}) {
        EXPECT_FALSE(d->Enabled(Ids::Play));
        EXPECT_TRUE(d->Enabled(Ids::Stop));
        EXPECT_TRUE(d->Enabled(Ids::Pause));
    }
    // This click comes from the other dialog and without a control handle, so the command must be
    // recognised by its id alone, and the first dialog has to follow.
    SendMessageA(second.dialog, WM_COMMAND, MAKEWPARAM(second.ids.id[Ids::Pause], BN_CLICKED), 0);
    EXPECT_EQ(Impl(player).GetPlayState(), 3);
    EXPECT_TRUE(first.Enabled(Ids::Play));
    EXPECT_FALSE(first.Enabled(Ids::Pause));
}

TEST(MediaPlayer, DestroyUnhooksItsDialogs)
{
    ComScope com;
    TestDialog dialog;
    PlayerPtr player = NewPlayer(dialog);
    Recorder recorder;
    player->SetNotify(&recorder, true);
    ASSERT_TRUE(player->LoadFile(PlayerFile("first.avi").c_str(), false, nullptr));
    // Destroys the player early, while the dialog and the recorder are still there to be examined.
    player.reset();
    EXPECT_EQ(recorder.m_pPlayer, nullptr) << "the observer no longer points at the player";
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(dialog.dialog, GWLP_WNDPROC)), &DialogProc);
    EXPECT_EQ(nMediaPlayer::PlayerOf(dialog.dialog), nullptr);
    g_ownMessages = 0;
    // These are messages the player would have acted on. With it gone they must pass to the
    // dialog's own procedure without reaching the destroyed object, and the WM_APP that follows is
    // still counted once.
    SendMessageA(dialog.dialog, WM_COMMAND, MAKEWPARAM(dialog.ids.id[Ids::Play], BN_CLICKED), 0);
    SendMessageA(dialog.dialog, WM_HSCROLL, 0,
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog.dialog, dialog.ids.id[Ids::Position])));
    SendMessageA(dialog.dialog, WM_APP, 0, 0);
    EXPECT_EQ(g_ownMessages, 1);
}

TEST(MediaPlayer, GrabbingFallsBackThroughRgb32AndTheNullTransform)
{
    ComScope com;
    const int w = 160, h = 120;
    struct Case {
        const char* name;
        CMediaType type;
        int sourceBits;
        bool nullFilter;
        int bits;  // of the grabbed picture, 0 for none
    };
    // Each row removes one more way to connect the grabber: RGB24, then RGB32, then a subtype that
    // needs the null transform in between, and last the same subtype with that filter refusing to
    // be created.
    const Case cases[] = {
        {"RGB24 connects at once", standin::VideoInfoType(MEDIASUBTYPE_RGB24, 24, w, h), 24, true, 24},
        {"RGB32 after RGB24", standin::VideoInfoType(MEDIASUBTYPE_RGB32, 32, w, h), 32, true, 32},
        {"the null transform", standin::VideoInfoType(standin::MEDIASUBTYPE_KitVideo, 24, w, h), 24, true, 24},
        {"none: plays, no grab", standin::VideoInfoType(standin::MEDIASUBTYPE_KitVideo, 24, w, h), 24, false, 0},
    };
    for (const Case& c : cases) {
        // One frame is 160 * 120 * 24 / 8 = 57600 bytes, or 76800 at 32 bits. The source delivers
        // 25 of them filled with 0x40, the value looked for in the grabbed picture.
        size_t bytes = static_cast<size_t>(w * h * c.sourceBits / 8);
        standin::ScriptedSource source(c.type, standin::Frames(25, bytes, 0x40));
        std::unique_ptr<kit::ClassRegistration> nullFilter;
        nullFilter.reset(new kit::ClassRegistration(
            MediaPlayerClass::NullFilter, c.nullFilter ? standin::NullTransformCreator() : standin::RefusingCreator()));
        TestDialog dialog;
        PlayerPtr player = NewPlayer(dialog);
        RecordingLog log;
        ASSERT_TRUE(LoadStill(*player, "kit.m2v", true)) << c.name;
        player->Pause();
        EXPECT_TRUE(Settled(Impl(player), 1)) << c.name;
        nDib* grabbed = player->Grab();
        if (c.bits == 0) {
            EXPECT_EQ(grabbed, nullptr) << c.name;
            EXPECT_TRUE(HasLine(log, "nMediaPlayer: the grabber does not connect; frames cannot be grabbed")) << c.name;
            // Losing the grabber must not cost playback: the graph still has to reach the running
            // state.
            player->Run();
            EXPECT_TRUE(Settled(Impl(player), 2)) << c.name << ": the file still plays";
        } else {
            ASSERT_NE(grabbed, nullptr) << c.name;
            EXPECT_EQ(grabbed->GetHeader().biBitCount, c.bits) << c.name;
            EXPECT_EQ(grabbed->GetWidth(), w);
            EXPECT_EQ(grabbed->GetPixels()[0], 0x40) << c.name << ": the first frame's bytes";
            grabbed->Release();
        }
        bool viaNull = false;
        for (const std::string& name : AddedFilters(log))
            viaNull |= name == "vexaNULL Filter";
        // The null transform may appear only in the third case. The RGB cases have it available
        // but must not use it, and in the last one it cannot be created.
        EXPECT_EQ(viaNull, c.nullFilter && *c.type.Subtype() == standin::MEDIASUBTYPE_KitVideo) << c.name;
    }
}

TEST(MediaPlayer, OemBuildNeedsTheElementaryStreamSource)
{
    ComScope com;
    // The source class is registered with a creator that refuses, so the file is not to blame:
    // other tests load this same clip without the OEM option.
    kit::ClassRegistration missing(MediaPlayerClass::M2vSource, standin::RefusingCreator());
    TestDialog dialog;
    PlayerPtr player = NewPlayer(dialog);
    std::string path = PlayerFile("first.avi");
    nMediaPlayer::LoadOptions options(path.c_str());
    options.oemDecoder = true;
    EXPECT_FALSE(player->Load(options));
    EXPECT_FALSE(player->GetState(0));
}

TEST(MediaPlayer, RightDoubleClickWritesTheSnapshot)
{
    ComScope com;
    TestDialog dialog;
    PlayerPtr player = NewPlayer(dialog);
    ASSERT_TRUE(LoadStill(*player, "first.avi", true));
    player->Pause();
    ASSERT_TRUE(Settled(Impl(player), 1));

    wchar_t wide[MAX_PATH];
    ASSERT_TRUE(DirectShow::MakeGraphFilePath(kSnapshotFileName, wide, MAX_PATH));
    // A wide character can take two bytes in a double-byte code page, hence twice the length.
    char snap[MAX_PATH * 2];
    WideCharToMultiByte(CP_ACP, 0, wide, -1, snap, sizeof(snap), nullptr, nullptr);
    // Removes a snapshot left by an earlier run, so the file read below must come from this double
    // click.
    DeleteFileA(snap);
    EXPECT_NE(std::string(snap).find("Tervalis\\snap.bmp"), std::string::npos) << snap;
    // SendMessage returns only after the window procedure has handled the message, so the file is
    // read at once without pumping.
    SendMessageA(Impl(player).GetVideoWindow(), WM_RBUTTONDBLCLK, 0, 0);
    std::vector<uint8_t> file = mvxtest::readWholeFile(snap);
    ASSERT_GE(file.size(), 54u) << snap;
    BITMAPINFOHEADER header;
    // The bitmap's info header follows the 14-byte file header. It is copied out because offset 14
    // is not aligned for the structure.
    memcpy(&header, file.data() + 14, sizeof(header));
    EXPECT_EQ(header.biWidth, 1024);
    EXPECT_EQ(header.biHeight, 768);
    EXPECT_EQ(header.biBitCount, 24);
    // The headers take 14 + 40 = 54 bytes. A row of 1024 * 3 = 3072 bytes needs no padding, so the
    // file has 54 + 2359296 = 2359350 bytes. The snapshot keeps this size although the clip's
    // frames are 160 x 120.
    EXPECT_EQ(file.size(), 54u + 1024u * 768u * 3u);
}
