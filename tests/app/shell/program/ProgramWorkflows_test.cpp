// The program as a user meets it: the real Morvantix.exe of the install
// tree, started as a user of its own (this suite's Wine prefix: its own
// documents, videos and registry) and driven only through its windows.
// Menus are chosen by the keyboard, zones clicked at the centre of their
// zone in the skin's zone map, dialogs answered through their controls.
// Results are judged by outside tools on the host (check_program_outputs.sh
// reads out/results.txt); every page and dialog passed through leaves a
// screenshot under build/screens/program.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ProgramDriver.h"
#include "ProgramInput.h"
#include "ProgramIds.h"
#include "ProgramShots.h"
#include "ProgramSuiteFiles.h"
#include "PageWindows.h"
#include "RecorderScript.h"
#include "TestFiles.h"

using namespace programfiles;
using namespace programids;
using namespace programinput;

namespace {

const char kTitle[] = "Tervalis Morvantix Pro";
// Windows of the main window's pages.
const int kTabStrip = 1202;
const int kConvertLength = 1251;
const int kPlaylist = 1206;
const int kBtnPlayer = 1210;
const int kPageControl = 1201;
const int kPlayerPanel = 1382;
const int kPlayerVideo = 1204, kCutterVideo = 1283;
const int kPositionSlider = 1024;
// Zones of the tab strip.
const int kTabPlayer = 127, kTabCutter = 195, kTabConverter = 255;
// The title dialog's lists of titles and audio tracks.
const int kIfoTitles = 6262, kIfoAudio = 6264;
// "Burn Image": the image's browse button, "Burn", the log.
const int kBurnBrowse = 1954, kBurnStart = 1952, kBurnLog = 1953;
// What the program's default hosts write when the program reaches one.
const char kDefaultHostLine[] = "DEFAULT HOST";

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

int ListCount(HWND main, int id)
{
    HWND list = ProgramDriver::VisibleControl(main, id);
    return list ? static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)) : -1;
}

// A client point inside the list's row: below its header, rows of the
// height given.
POINT RowPoint(HWND list, int row, int rowHeight)
{
    RECT header = {};
    if (HWND h = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0)))
        GetClientRect(h, &header);
    return POINT{24, header.bottom + rowHeight * row + rowHeight / 2};
}

// The result files a conversion names in the trace, in order.
std::vector<std::string> ResultFiles(const std::string& trace)
{
    std::vector<std::string> files;
    const std::string tag = "result file ";
    for (size_t at = trace.find(tag); at != std::string::npos; at = trace.find(tag, at + 1)) {
        const size_t start = at + tag.size();
        const size_t end = trace.find(", cd ", start);
        if (end != std::string::npos)
            files.push_back(trace.substr(start, end - start));
    }
    return files;
}

std::string Extension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? "" : path.substr(dot);
}

// The texts a skinned panel shows, one line each.
std::vector<std::string> PanelTexts(HWND main, int id)
{
    std::vector<std::string> lines;
    HWND panel = ProgramDriver::VisibleControl(main, id);
    if (!panel)
        return lines;
    std::string text = AskedText(panel);
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// "HH:MM:SS" or "HH:MM:SS:FF" in seconds (frames dropped); -1 otherwise.
double Seconds(const std::string& text)
{
    int h = 0, m = 0, s = 0;
    return std::sscanf(text.c_str(), "%d:%d:%d", &h, &m, &s) == 3 ? h * 3600 + m * 60 + s : -1;
}

class ProgramSuite : public testing::Test {
protected:
    void SetUp() override
    {
        // A new user's first start: no settings, no results of earlier cases.
        ProgramDriver::ClearSettings();
        DeleteFileA((ProgramDriver::SettingsFile() + ".damaged").c_str());
        DeleteTree(OutputFolder());
        // The conversion's information lines ("result file ...") reach the trace.
        ProgramDriver::SetNumber("LogInfo", 1);
    }
    void TearDown() override
    {
        for (const auto& program : programs) {
            EXPECT_FALSE(program->TraceHas(kDefaultHostLine)) << "the program reached a default host";
            program->Kill();
        }
        ProgramDriver::DeleteValue("LogInfo");
    }

    // Starts the program (its trace a file of its own) and waits for its
    // main window.
    // lang: the registry's "Lang" for this start (the locale reaches only
    // programs started from the host).
    HWND Start(const std::string& arguments = "", const char* lang = nullptr)
    {
        programs.push_back(std::make_unique<ProgramDriver>());
        ProgramDriver& program = *programs.back();
        if (lang)
            ProgramDriver::SetValue("Lang", lang);
        if (programs.size() > 1)
            program.SetTraceFile(program.TraceFile().substr(0, program.TraceFile().size() - 4) + "_" +
                                 std::to_string(programs.size()) + ".txt");
        if (!program.Start(arguments))
            return nullptr;
        HWND main = program.WaitMainWindow();
        if (main)
            // Each new window would open further down the screen.
            SetWindowPos(main, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return main;
    }
    ProgramDriver& Program() { return *programs.back(); }
    DWORD Process() { return Program().ProcessId(); }

    // File > Quit from the keyboard; the exit code.
    DWORD Quit(HWND main)
    {
        // A menu closed on its way (the window losing the display's focus
        // to another test's) is opened again.
        DWORD code = STILL_ACTIVE;
        for (int tries = 0; tries < 3 && code == STILL_ACTIVE; ++tries)
            if (MenuByKeyboard(main, 'F', 57665))
                code = Program().WaitExit(10000);
        if (code == STILL_ACTIVE)
            // What holds it: the windows it shows.
            WaitWindow(
                Process(),
                [&](HWND window) {
                    ADD_FAILURE() << "still open: \"" << Text(window) << "\"";
                    programshots::Save(window, "still_open");
                    return false;
                },
                0);
        return code;
    }

    // The start zone, then the end of the list's run: the result files.
    // answer: looks for a window the run opens on its way and answers it.
    std::vector<std::string> ConvertList(HWND main, const std::string& shot, int seconds = 300,
                                         const std::function<void()>& answer = nullptr)
    {
        EXPECT_TRUE(ClickZone(main, kConvertControl, "convert_control", kStartZone));
        EXPECT_TRUE(WaitUntil([&] { return Program().TraceHas("Starting Converter"); }, 10000));
        Sleep(1500);
        programshots::Save(main, shot + "_converting");
        EXPECT_TRUE(WaitUntil(
            [&] {
                if (answer)
                    answer();
                return Program().TraceHas("Conversion finished last track");
            },
            seconds * 1000))
            << "the list did not finish";
        programshots::Save(main, shot + "_done");
        // The result lines follow the completion line.
        Sleep(500);
        return ResultFiles(Program().Trace());
    }

    std::vector<std::unique_ptr<ProgramDriver>> programs;
};

// ---- the formats ---------------------------------------------------------------------

enum class Choice { CommandLine, Menu };

struct FormatRow {
    const char* name;
    const char* flag;  // the command line's flag, and the host check's format
    UINT command;      // the Convert menu's item
    Choice choice;
    const char* pending;  // why the row cannot pass yet, or null
};

const FormatRow kFormatRows[] = {
    {"VcdByFlag", "VCD", 1900, Choice::CommandLine, nullptr},
    {"SvcdByFlag", "SVCD", 1901, Choice::CommandLine, nullptr},
    {"DvdByFlag", "DVD", 1902, Choice::CommandLine, nullptr},
    {"AviByFlag", "AVI", 1903, Choice::CommandLine, nullptr},
    {"WmvByFlag", "WMV", 1929, Choice::CommandLine, nullptr},
    {"RealByFlag", "REAL", 1928, Choice::CommandLine, nullptr},
    {"ThreeGpByFlag", "3GP", 1986, Choice::CommandLine, nullptr},
    {"Mp4ByFlag", "MP4", 1988, Choice::CommandLine, nullptr},
    {"VcdByMenu", "VCD", 1900, Choice::Menu, nullptr},
    {"SvcdByMenu", "SVCD", 1901, Choice::Menu, nullptr},
    {"DvdByMenu", "DVD", 1902, Choice::Menu, nullptr},
    {"AviByMenu", "AVI", 1903, Choice::Menu, nullptr},
    {"WmvByMenu", "WMV", 1929, Choice::Menu, nullptr},
    {"RealByMenu", "REAL", 1928, Choice::Menu, nullptr},
    {"ThreeGpByMenu", "3GP", 1986, Choice::Menu, nullptr},
    {"Mp4ByMenu", "MP4", 1988, Choice::Menu, nullptr},
};

class ProgramFormats : public ProgramSuite, public testing::WithParamInterface<FormatRow> {};

TEST_P(ProgramFormats, TheChosenFormatIsTheFormatWritten)
{
    const FormatRow& row = GetParam();
    if (row.pending)
        GTEST_SKIP() << row.pending;
    // A menu row starts with another format, which the menu must replace.
    const std::string source = "\"" + In("clip.mpg") + "\"";
    const std::string other = std::string(row.flag) == "DVD" ? "VCD" : "DVD";
    HWND main = Start("/" + (row.choice == Choice::CommandLine ? std::string(row.flag) : other) + " " + source);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return ListCount(main, kConvertList) == 1; }, 20000)) << "the file is not in the list";
    if (row.choice == Choice::Menu)
        ASSERT_TRUE(MenuByKeyboard(main, 'C', row.command));
    programshots::Save(main, "list");
    // The first RealVideo track of a run asks for the converter's settings.
    const auto answer = [&] {
        if (HWND settings = WaitWindow(
                Process(), [](HWND w) { return Text(w) == "RealVideo settings"; }, 0)) {
            programshots::Save(settings, "real_settings");
            ClickButton(GetDlgItem(settings, IDOK));
            WaitUntil([&] { return !IsWindowVisible(settings); }, 5000);
        }
    };
    const std::vector<std::string> results =
        ConvertList(main, row.name, 400, std::string(row.flag) == "REAL" ? answer : std::function<void()>());
    ASSERT_EQ(results.size(), 1u) << Program().Trace();
    const std::string copy = Out(std::string(row.name) + Extension(results[0]));
    EXPECT_TRUE(CopyFileA(results[0].c_str(), copy.c_str(), FALSE)) << results[0];
    Record(std::string(row.name) + " format " + row.flag + " 2 " + copy);
    EXPECT_EQ(Quit(main), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, ProgramFormats, testing::ValuesIn(kFormatRows),
                         [](const testing::TestParamInfo<FormatRow>& info) { return std::string(info.param.name); });

// ---- the sources users have ------------------------------------------------------------

struct SourceRow {
    const char* name;
    const char* file;     // in the list runs' sources
    const char* pending;  // why the row cannot pass yet, or null
};

const SourceRow kSourceRows[] = {
    {"DefaultMpeg", "default.mpg", nullptr},
    {"Vcd", "vcd.mpg", nullptr},
    {"Ts", "dvb.ts", nullptr},
    {"Phone", "phone.mp4", nullptr},
    {"Mov", "clip.mov", nullptr},
    {"ThreeGp", "clip.3gp", nullptr},
    {"Wmv", "clip.wmv", nullptr},
    {"Vob", "clip.vob", nullptr},
    {"Avi", "xvid.avi", nullptr},
    {"RawAvi", "movie.avi", nullptr},
    {"M2v", "clip.m2v", nullptr},
};

std::string SourcePath(const std::string& file)
{
    return mvxtest::fixturePath("convert", "list\\in\\" + file);
}

// The source's length as ffprobe read it when the sources were made; -1
// when it is not listed.
double SourceSeconds(const std::string& file)
{
    std::ifstream lengths(SourcePath("durations.txt"));
    std::string name;
    double seconds = 0;
    while (lengths >> name >> seconds)
        if (name == file)
            return seconds;
    return -1;
}

class ProgramSourceKinds : public ProgramSuite,
                           public testing::WithParamInterface<std::tuple<SourceRow, const char*>> {};

TEST_P(ProgramSourceKinds, TheSourceJoinsTheListWithItsLengthAndConverts)
{
    const SourceRow& row = std::get<0>(GetParam());
    const std::string format = std::get<1>(GetParam());
    if (row.pending)
        GTEST_SKIP() << row.pending;
    const double seconds = SourceSeconds(row.file);
    ASSERT_GT(seconds, 0) << row.file << " has no length in durations.txt";
    HWND main = Start("/" + format + " \"" + SourcePath(row.file) + "\"");
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return ListCount(main, kConvertList) == 1; }, 20000)) << "the file is not in the list";
    // The list's length shows whole seconds, cut off: those of a length
    // within 0.2 s of the source's.
    double shown = -1;
    EXPECT_TRUE(WaitUntil(
        [&] {
            HWND length = ProgramDriver::VisibleControl(main, kConvertLength);
            shown = length ? Seconds(AskedText(length)) : -1;
            return shown > 0;
        },
        10000));
    EXPECT_GE(shown, std::floor(seconds - 0.2)) << "the list's length, the source lasts " << seconds << " s";
    EXPECT_LE(shown, std::floor(seconds + 0.2)) << "the list's length, the source lasts " << seconds << " s";
    const std::string name = std::string(row.name) + "To" + format;
    programshots::Save(main, name + "_list");
    const std::vector<std::string> results = ConvertList(main, name, 400);
    ASSERT_EQ(results.size(), 1u) << Program().Trace();
    const std::string copy = Out(name + Extension(results[0]));
    EXPECT_TRUE(CopyFileA(results[0].c_str(), copy.c_str(), FALSE)) << results[0];
    Record(name + " source " + format + " " + row.file + " " + copy);
    EXPECT_EQ(Quit(main), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, ProgramSourceKinds,
                         testing::Combine(testing::ValuesIn(kSourceRows), testing::Values("DVD", "MP4")),
                         [](const testing::TestParamInfo<std::tuple<SourceRow, const char*>>& info) {
                             return std::string(std::get<0>(info.param).name) + "To" + std::get<1>(info.param);
                         });

// ---- the convert list ---------------------------------------------------------------------

// Playlist > Add Media Files... with the files, then the playlist's rows
// selected from the first to the last and "Convert Playlist's Selection":
// the convert list holds them.
void ListThroughThePlaylist(HWND main, DWORD process, const std::vector<std::string>& paths)
{
    ASSERT_TRUE(MenuOpens(main, 'P', 2253, [&] { return FileDialogOpen(process); }));
    HWND dialog = WaitWindow(process, [](HWND w) { return GetDlgItem(w, 0x47C) || GetDlgItem(w, 0x480); });
    ASSERT_NE(dialog, nullptr) << "no open dialog";
    programshots::Save(dialog, "open_dialog");
    ASSERT_TRUE(AnswerOpenDialog(process, paths));
    ASSERT_TRUE(WaitUntil([&] { return ListCount(main, kPlaylist) == static_cast<int>(paths.size()); }, 10000));
    HWND playlist = ProgramDriver::VisibleControl(main, kPlaylist);
    ASSERT_NE(playlist, nullptr);
    programshots::Save(main, "playlist");
    Click(playlist, RowPoint(playlist, 0, 17));
    const POINT last = RowPoint(playlist, static_cast<int>(paths.size()) - 1, 17);
    PostMessageA(playlist, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(last.x, last.y));
    PostMessageA(playlist, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(last.x, last.y));
    ASSERT_TRUE(MenuOpens(
        main, 'P', 2269, [&] { return ListCount(main, kConvertList) == static_cast<int>(paths.size()); }, 20000))
        << ListCount(main, kConvertList) << " tracks in the convert list";
}

TEST_F(ProgramSuite, CancelInTheMiddleOfAListLeavesNoResultAndNoStreams)
{
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    ListThroughThePlaylist(main, Process(), {In("long1.mpg"), In("long2.mpg")});
    ASSERT_TRUE(ClickZone(main, kConvertControl, "convert_control", kStartZone));
    // Well into the first track: its streams are being written.
    ASSERT_TRUE(WaitUntil([&] { return Program().TraceHas("FirstTrack"); }, 30000));
    Sleep(1500);
    programshots::Save(main, "running");
    ASSERT_TRUE(ClickZone(main, kConvertControl, "convert_control", kStartZone));
    const std::string asked = AnswerMessageBox(Process(), IDYES);
    EXPECT_EQ(asked, "A conversion is running. Cancel it?");
    // The stopped track's streams go with it; nothing was finished.
    const std::string temp = OutputFolder() + "\\TempFiles", movies = OutputFolder() + "\\Movies";
    EXPECT_TRUE(WaitUntil([&] { return FilesIn(temp).empty() && FilesIn(movies).empty(); }, 15000));
    Sleep(2000);
    programshots::Save(main, "cancelled");
    EXPECT_FALSE(Program().TraceHas("ConvertComplete")) << "a track was finished before the cancel";
    EXPECT_TRUE(ResultFiles(Program().Trace()).empty());
    for (const std::string& folder : {temp, movies})
        for (const std::string& left : FilesIn(folder))
            ADD_FAILURE() << "left in " << folder << ": " << left;
    EXPECT_EQ(Quit(main), 0u);
}

// ---- the player ---------------------------------------------------------------------------

TEST_F(ProgramSuite, PlayerPlaysPausesSeeksAndStepsAndThePositionFollows)
{
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(MenuOpens(main, 'P', 2253, [&] { return FileDialogOpen(Process()); }));
    ASSERT_TRUE(AnswerOpenDialog(Process(), {In("player.avi")}));
    ASSERT_TRUE(WaitUntil([&] { return Text(main) == "Tervalis Morvantix - Player"; }, 10000)) << Text(main);
    HWND playlist = ProgramDriver::VisibleControl(main, kPlaylist);
    ASSERT_NE(playlist, nullptr);
    ASSERT_EQ(ListCount(main, kPlaylist), 1);
    // A double click on the entry plays it; Enter on the chosen entry too.
    DoubleClick(playlist, RowPoint(playlist, 0, 17));
    if (!WaitUntil(
            [&] { return !PanelTexts(main, kPlayerPanel).empty() && !PanelTexts(main, kPlayerPanel)[0].empty(); },
            3000))
        Key(playlist, VK_RETURN);
    auto position = [&] {
        const std::vector<std::string> texts = PanelTexts(main, kPlayerPanel);
        return texts.empty() ? -1.0 : Seconds(texts[0]);
    };
    const bool playing = WaitUntil([&] { return position() >= 1; }, 15000);
    programshots::Save(main, "playing");
    ASSERT_TRUE(playing) << "playing, the panel shows \""
                         << AskedText(ProgramDriver::VisibleControl(main, kPlayerPanel)) << "\"";

    // Pause: the position stands.
    ASSERT_TRUE(ClickZone(main, kBtnPlayer, "btn_player", 119));
    Sleep(500);
    const double paused = position();
    Sleep(1500);
    EXPECT_EQ(position(), paused);
    double share = 0;
    EXPECT_TRUE(WaitUntil(
        [&] { return (share = mvxtest::PictureShare(ProgramDriver::VisibleControl(main, kPlayerVideo))) > 0.5; },
        10000))
        << share;
    programshots::Save(main, "paused");

    // The slider clicked near its end: the position jumps forward.
    HWND slider = ProgramDriver::VisibleControl(main, kPositionSlider);
    ASSERT_NE(slider, nullptr);
    RECT track;
    GetClientRect(slider, &track);
    Click(slider, POINT{track.right * 9 / 10, track.bottom / 2});
    EXPECT_TRUE(WaitUntil([&] { return position() > paused + 1; }, 5000))
        << "after the slider: " << position() << ", paused at " << paused;
    const double sought = position();
    programshots::Save(main, "sought");

    // A step back ("Rewind") while paused: the position goes back.
    ASSERT_TRUE(ClickZone(main, kBtnPlayer, "btn_player", 53));
    EXPECT_TRUE(WaitUntil([&] { return position() >= 0 && position() < sought; }, 5000))
        << "after the step: " << position() << ", before " << sought;
    programshots::Save(main, "stepped");

    ASSERT_TRUE(ClickZone(main, kBtnPlayer, "btn_player", 129));  // Stop
    EXPECT_EQ(Quit(main), 0u);
}

// ---- the cutter ---------------------------------------------------------------------------

// The cut library's C interface, bound from the install tree's Snipwise.dll.
struct SnipwiseLibrary {
    typedef void*(WINAPI* Create)();
    typedef void(WINAPI* Destroy)(void*);
    typedef int(WINAPI* AddPath)(void*, const char*);
    typedef int(WINAPI* Analyse)(void*, int);
    typedef int(WINAPI* AddInterval)(void*, int, int, int, int);
    typedef int(WINAPI* Progress)(int, int, int, int);
    typedef int(WINAPI* Generate)(void*, Progress, int);

    SnipwiseLibrary() : module(LoadLibraryA((ProgramDriver::DistBin() + "\\Snipwise.dll").c_str())) {}
    ~SnipwiseLibrary()
    {
        if (module)
            FreeLibrary(module);
    }
    template <typename F> F Bind(const char* name) const
    {
        return module ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name))) : nullptr;
    }
    static int WINAPI Quiet(int, int, int, int) { return 0; }

    // The intervals (milliseconds) of one source cut into the destination.
    bool Cut(const std::string& source, const std::vector<std::pair<int, int>>& intervals,
             const std::string& destination) const
    {
        auto create = Bind<Create>("SW_createSnipwiseCutterStdCall");
        auto destroy = Bind<Destroy>("SW_destroySnipwiseCutterStdCall");
        auto addDestination = Bind<AddPath>("SW_addDestinationStdCall");
        auto addSource = Bind<AddPath>("SW_addSourceStdCall");
        auto analyse = Bind<Analyse>("SW_analyseSourceStdCall");
        auto addInterval = Bind<AddInterval>("SW_addIntervalStdCall");
        auto generate = Bind<Generate>("SW_generateDestinationStdCall");
        if (!create || !destroy || !addDestination || !addSource || !analyse || !addInterval || !generate)
            return false;
        void* editor = create();
        const int target = addDestination(editor, destination.c_str());
        const int id = addSource(editor, source.c_str());
        bool ok = target >= 0 && id >= 0 && analyse(editor, id) >= 0;
        for (const auto& interval : intervals)
            ok = ok && addInterval(editor, id, interval.first, interval.second, target) >= 0;
        ok = ok && generate(editor, &Quiet, 0) >= 0;
        destroy(editor);
        return ok;
    }

    HMODULE module;
};

// The intervals the program's lossless export logged, in order.
std::vector<std::pair<int, int>> LoggedIntervals(const std::string& trace)
{
    std::vector<std::pair<int, int>> intervals;
    const std::string tag = "Adding Interval ";
    for (size_t at = trace.find(tag); at != std::string::npos; at = trace.find(tag, at + 1)) {
        int start = 0, stop = 0;
        if (std::sscanf(trace.c_str() + at + tag.size(), "%d %d", &start, &stop) == 2)
            intervals.emplace_back(start, stop);
    }
    return intervals;
}

TEST_F(ProgramSuite, CutterExportsTwoRangesLosslessly)
{
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(ClickZone(main, kTabStrip, "tabs", kTabCutter));
    ASSERT_TRUE(WaitUntil([&] { return Text(main) == "Tervalis Morvantix - Cutter"; }, 5000)) << Text(main);
    ASSERT_TRUE(MenuOpens(main, 'F', 312, [&] { return FileDialogOpen(Process()); }));
    ASSERT_TRUE(AnswerOpenDialog(Process(), {In("long1.mpg")}));
    // Loaded and paused: the length shows.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<std::string> texts = PanelTexts(main, kPlayerPanel);
            return texts.size() > 1 && Seconds(texts[1]) >= 39 && Seconds(texts[1]) <= 40;
        },
        15000));
    // The clip's first picture fills the video area and stays there.
    double share = 0;
    EXPECT_TRUE(WaitUntil(
        [&] { return (share = mvxtest::PictureShare(ProgramDriver::VisibleControl(main, kCutterVideo))) > 0.5; },
        10000))
        << share;
    programshots::Save(main, "loaded");

    // Two ranges: each "Forward" goes on half a second; "Start Time",
    // "Stop Time", then "Add Clip to Timeline".
    auto forward = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            ASSERT_TRUE(ClickZone(main, kBtnPlayer, "btn_player", 62));
            Sleep(300);
        }
    };
    for (int range = 0; range < 2; ++range) {
        forward(range == 0 ? 2 : 4);
        ASSERT_TRUE(ClickZone(main, kBtnPlayer, "btn_player", 81));
        forward(4);
        ASSERT_TRUE(ClickZone(main, kBtnPlayer, "btn_player", 90));
        ASSERT_TRUE(ClickZone(main, kBtnPlayer, "btn_player", 100));
    }
    // The clicks queue up behind a busy program: the list fills when it
    // has taken them all.
    EXPECT_TRUE(WaitUntil([&] { return ListCount(main, 1208) == 2; }, 30000)) << ListCount(main, 1208);
    programshots::Save(main, "two_clips");

    // "Render Timeline": the render dialog, lossless, Render.
    ASSERT_TRUE(ClickZone(main, kPageControl, "cutter_control", 255));
    HWND render = WaitDialogWith(Process(), 1191);
    ASSERT_NE(render, nullptr);
    HWND lossless = GetDlgItem(render, 1191);
    if (SendMessageA(lossless, BM_GETCHECK, 0, 0) != BST_CHECKED) {
        RECT box;
        GetClientRect(lossless, &box);
        Click(lossless, POINT{6, box.bottom / 2});
    }
    ASSERT_TRUE(WaitUntil([&] { return SendMessageA(lossless, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5000));
    const std::string target = AskedText(GetDlgItem(render, 1181));
    ASSERT_FALSE(target.empty());
    programshots::Save(render, "render_dialog");
    HWND start = GetDlgItem(render, 1186);
    RECT button;
    GetClientRect(start, &button);
    Click(start, POINT{button.right / 2, button.bottom / 2});
    ASSERT_TRUE(WaitUntil([&] { return Program().TraceHas("Adding Interval") && Exists(target); }, 30000));
    // The export is over once the cut library has let go of its file: a copy
    // taken while it still writes holds only its first buffers.
    auto writtenOut = [&] {
        HANDLE file = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(file);
        return true;
    };
    EXPECT_TRUE(WaitUntil([&] { return (!IsWindow(render) || IsWindowEnabled(start)) && writtenOut(); }, 60000));
    if (IsWindow(render))
        PostMessageA(render, WM_COMMAND, IDCANCEL, 0);

    const std::vector<std::pair<int, int>> intervals = LoggedIntervals(Program().Trace());
    ASSERT_EQ(intervals.size(), 2u);
    EXPECT_LT(intervals[0].first, intervals[0].second);
    EXPECT_LT(intervals[0].second, intervals[1].first);
    const std::string exported = Out("cut_export.mpg"), reference = Out("cut_reference.mpg");
    EXPECT_TRUE(CopyFileA(target.c_str(), exported.c_str(), FALSE)) << target;
    SnipwiseLibrary snipwise;
    ASSERT_TRUE(snipwise.Cut(In("long1.mpg"), intervals, reference));
    Record("Cutter cut " + reference + " " + exported);
    EXPECT_EQ(Quit(main), 0u);
}

// ---- tooltips -----------------------------------------------------------------------------

struct TipRow {
    int tab;  // the tab strip's zone of the page, 0 for the converter as it starts
    int panel;
    const char* element;
    int zone;
    const char* text;
};

TEST_F(ProgramSuite, HoveredZonesShowTheirCommandsTexts)
{
    const TipRow rows[] = {
        {0, kConvertPanel, "convert_panel", 95, "Add Movie File"},
        {0, kConvertPanel, "convert_panel", 175, "Create Movie"},
        {0, kConvertControl, "convert_control", 255, "Convert All Files from Playlist"},
        {kTabPlayer, kBtnPlayer, "btn_player", 81, "Start Time"},
        {kTabPlayer, kBtnPlayer, "btn_player", 100, "Add Clip to Timeline"},
        {kTabPlayer, kPageControl, "audio_control", 96, "Audio Volume Down"},
        {kTabCutter, kPageControl, "cutter_control", 255, "Render Timeline"},
        {kTabCutter, kPageControl, "cutter_control", 96, "Frame Step Backward"},
        {kTabCutter, kPageControl, "cutter_control", 37, "Frame Step Forward"},
    };
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    int shown = -1;
    for (const TipRow& row : rows) {
        SCOPED_TRACE(row.text);
        if (row.tab && row.tab != shown) {
            ASSERT_TRUE(ClickZone(main, kTabStrip, "tabs", row.tab));
            const std::string title =
                row.tab == kTabPlayer ? "Tervalis Morvantix - Player" : "Tervalis Morvantix - Cutter";
            ASSERT_TRUE(WaitUntil(
                [&] { return Text(main) == title && ProgramDriver::VisibleControl(main, row.panel) != nullptr; }, 5000))
                << "the tab did not show its page: " << Text(main);
            shown = row.tab;
        }
        ASSERT_TRUE(HoverZone(main, row.panel, row.element, row.zone));
        EXPECT_EQ(WaitTooltip(Process(), row.text), row.text);
        programshots::Save(main, std::string("tip_") + std::to_string(row.zone));
    }
    EXPECT_TRUE(ClickZone(main, kTabStrip, "tabs", kTabConverter));
    EXPECT_EQ(Quit(main), 0u);

    // In German the same zone says it in German.
    main = Start("", "de");
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(HoverZone(main, kConvertPanel, "convert_panel", 95));
    EXPECT_EQ(WaitTooltip(Process(), "Filmdatei hinzuf\xFCgen"), "Filmdatei hinzuf\xFCgen");
    PostMessageA(main, WM_COMMAND, 57665, 0);
    EXPECT_EQ(Program().WaitExit(30000), 0u);
}

// ---- menus by the mouse -------------------------------------------------------------------

// An item of each menu chosen by the mouse: it opens the window whose title
// holds the text (the main window's own title for a page).
TEST_F(ProgramSuite, EachMenusItemsOpenByTheMouse)
{
    struct MouseRow {
        char menu;
        UINT command;
        const char* opens;
        const char* shot;
    };
    const MouseRow rows[] = {
        {'F', 312, "Open", "media_file"},       {'C', 2321, "Edit Title Menu", "title_menu"},
        {'P', 2253, "Open", "add_media_files"}, {'T', 32804, "Archive", "archive_burn"},
        {'H', 57664, "Info", "about"},          {'V', 32801, "Tervalis Morvantix - Player", "player"},
        {'V', 32800, kTitle, "converter"},
    };
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    for (const MouseRow& row : rows) {
        SCOPED_TRACE(row.shot);
        HWND opened = nullptr;
        auto find = [&] {
            opened = WaitWindow(
                Process(), [&](HWND w) { return Text(w).find(row.opens) != std::string::npos; }, 0);
            return opened != nullptr;
        };
        ASSERT_TRUE(MenuOpensByMouse(main, row.menu, row.command, find)) << "nothing showed \"" << row.opens << "\"";
        Sleep(500);
        programshots::Save(opened, std::string("mouse_") + row.shot);
        if (opened == main)
            continue;
        PostMessageA(opened, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(opened) || !IsWindowVisible(opened); }, 10000));
    }
    EXPECT_EQ(Quit(main), 0u);
}

// ---- start-up ----------------------------------------------------------------------------

TEST_F(ProgramSuite, AboutBoxAndStartUpLogShowEveryCompanionModulesVersion)
{
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    const std::string trace = Program().Trace();
    EXPECT_NE(trace.find("Versions: Program 2, 0, 1, 933, vexaPEG Engine 4, 7, 9, 0, vexaPEG DLL 6, 0, 0, 2"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("Snipwise 3, 9, 0, 0, dvbtodvd 2, 1, 0, 0"), std::string::npos);
    EXPECT_EQ(trace.find("Please reinstall"), std::string::npos);

    ASSERT_TRUE(MenuOpens(main, 'H', 57664, [&] { return WaitDialogWith(Process(), 11002, 0) != nullptr; }));
    HWND about = WaitDialogWith(Process(), 11002);
    ASSERT_NE(about, nullptr);
    programshots::Save(about, "about");
    EXPECT_EQ(Text(GetDlgItem(about, 11002)), "vexaPEG Engine: 4, 7, 9, 0");
    EXPECT_EQ(Text(GetDlgItem(about, 11003)), "vexaPEG DLL: 6, 0, 0, 2");
    // The stand-in burn engine names itself in both lines.
    EXPECT_GT(Text(GetDlgItem(about, 11000)).size(), std::string("vexaBurn Engine: ").size());
    EXPECT_GT(Text(GetDlgItem(about, 11001)).size(), std::string("vexaBurn DLL: ").size());
    PostMessageA(about, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about); }, 5000));
    EXPECT_EQ(Quit(main), 0u);
}

TEST_F(ProgramSuite, ACommandLineFileThatCannotBeAddedKeepsTheList)
{
    HWND main = Start("/DVD \"" + In("clip.mpg") + "\"");
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return ListCount(main, kConvertList) == 1; }, 20000));
    EXPECT_EQ(Quit(main), 0u);

    main = Start("/DVD \"" + In("missing.mpg") + "\"");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return Program().TraceHas("Could not add track."); }, 20000));
    EXPECT_EQ(ListCount(main, kConvertList), 1);
    programshots::Save(main, "list_kept");
    EXPECT_EQ(Quit(main), 0u);
    const std::string saved = mvxtest::readWholeText(ProgramDriver::SettingsFile());
    EXPECT_NE(saved.find("clip.mpg"), std::string::npos);
}

TEST_F(ProgramSuite, ADamagedSettingsFileIsReportedOnceAndKeptBeside)
{
    CreateDirectoryA(ProgramDriver::SettingsFolder().c_str(), nullptr);
    const std::string damaged = "<?xml version=\"1.0\" ?>\r\n<Morvantix><versionString>2.0.1</vers";
    {
        std::ofstream out(ProgramDriver::SettingsFile(), std::ios::binary);
        out << damaged;
    }
    const std::string kept = ProgramDriver::SettingsFile() + ".damaged";
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    const std::string notice = "The settings file was damaged. It is kept as " + kept;
    EXPECT_TRUE(Program().TraceHas(notice)) << Program().Trace();
    EXPECT_EQ(Quit(main), 0u);
    EXPECT_EQ(mvxtest::readWholeText(kept), damaged);
    EXPECT_NE(mvxtest::readWholeText(ProgramDriver::SettingsFile()).find("<versionString>2.0.1</versionString>"),
              std::string::npos);

    // The next start reads the new file and says nothing.
    main = Start();
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(Program().TraceHas("damaged"));
    EXPECT_EQ(Quit(main), 0u);
    EXPECT_EQ(mvxtest::readWholeText(kept), damaged);
}

// ---- workflows through the program's hosts ----------------------------------------------

struct HostRow {
    const char* name;
    const char* pending;  // why the row cannot pass yet, or null
};

const HostRow kHostRows[] = {
    {"TwoMediaFilesToDvd", nullptr}, {"DvdFolderSecondTitle", nullptr}, {"TrackEditorDvdProjectImage", nullptr},
    {"ArchiveBurn", nullptr},        {"UdfImageFromFolder", nullptr},   {"BurnImage", nullptr},
};

// A list box's row clicked at its middle.
void ClickRow(HWND list, int row)
{
    RECT box = {};
    SendMessageA(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&box));
    Click(list, POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
}

// Tools > UDF Image from Folder...: the fixture's DVD folder mastered into
// the image, through the dialog's fields and "Save Image".
void MasterThroughTheUdfDialog(ProgramDriver& program, HWND main, const std::string& image)
{
    DeleteFileA(image.c_str());
    ASSERT_TRUE(MenuOpens(main, 'T', 40037, [&] { return WaitDialogWith(program.ProcessId(), kUdfFolder, 0); }));
    HWND udf = WaitDialogWith(program.ProcessId(), kUdfFolder);
    ASSERT_NE(udf, nullptr);
    EXPECT_TRUE(TypeInto(GetDlgItem(udf, kUdfFolder), In("dvd")));
    EXPECT_TRUE(TypeInto(GetDlgItem(udf, kUdfImage), image));
    programshots::Save(udf, "udf_image");
    ClickButton(GetDlgItem(udf, kUdfSaveImage));
    ASSERT_TRUE(WaitUntil([&] { return program.TraceHas("udfimage finished"); }, 60000)) << program.Trace();
    ASSERT_TRUE(Exists(image));
    PostMessageA(udf, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(udf); }, 10000));
}

// The recorder stand-in's writer, whose folder (one for each row, since the
// host check reads them all at the end) receives the "disc": the folder.
std::string ScriptTheRecorder(const std::string& row)
{
    RecorderScript::Clear();
    const std::string disc = Out(row + "_disc");
    DeleteTree(disc);
    CreateDirectoryA(disc.c_str(), nullptr);
    RecorderScript script;
    script.Device(0, "WRITER", {"WriteCDR", "WriteDVDR"});
    script.Text("", "DiscFolder", disc);
    return disc;
}

// The image and burn progress window of the program, shown or hidden.
HWND ProgressWindow(DWORD process)
{
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, nullptr, "Archiving Progress")) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == process)
            return window;
    }
    return nullptr;
}

// Waits for the image job the program runs now: whether the progress window
// showed on its way, and false when it did not end (its trace line, the
// window hidden again) within the time.
bool ImageJobEnds(ProgramDriver& program, bool& shown, int milliseconds)
{
    HWND progress = ProgressWindow(program.ProcessId());
    shown = false;
    return WaitUntil(
        [&] {
            if (progress && IsWindowVisible(progress) && !shown) {
                shown = true;
                programshots::Save(progress, "progress");
            }
            return program.TraceHas("udfimage finished") && !(progress && IsWindowVisible(progress));
        },
        milliseconds);
}

// The start menu's dialog from the command given: a header typed, the
// picture looked at, OK.
void EditTheStartMenu(DWORD process, const std::function<void()>& open, const std::string& header)
{
    open();
    HWND menu = WaitDialogWith(process, 1290);
    ASSERT_NE(menu, nullptr) << "no start menu dialog";
    EXPECT_TRUE(TypeInto(GetDlgItem(menu, 1008), header));
    Sleep(1500);
    programshots::Save(menu, "start_menu");
    ClickButton(GetDlgItem(menu, IDOK));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(menu); }, 10000));
}

class ProgramHosts : public ProgramSuite, public testing::WithParamInterface<HostRow> {};

TEST_P(ProgramHosts, Workflow)
{
    const HostRow& row = GetParam();
    if (row.pending)
        GTEST_SKIP() << row.pending;
    const std::string name = row.name;
    if (name == "DvdFolderSecondTitle") {
        // The folder dialog starts in the last DVD folder (read at the start):
        // the fixture's.
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tervalis\\DVD", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        const std::string folder = In("dvd\\VIDEO_TS");
        RegSetValueExA(key, "LastDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>(folder.size() + 1));
        RegCloseKey(key);
    }
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    if (name == "TwoMediaFilesToDvd") {
        ASSERT_TRUE(MenuOpens(main, 'F', 312, [&] { return FileDialogOpen(Process()); }));
        ASSERT_TRUE(AnswerOpenDialog(Process(), {In("clip.mpg"), In("second.mpg")}));
        ASSERT_TRUE(WaitUntil([&] { return ListCount(main, kConvertList) == 2; }, 20000));
        // A busy program may let the menu go without its command: the pick
        // counts once the program has taken the format.
        ASSERT_TRUE(
            MenuOpens(main, 'C', 1902, [&] { return Program().TraceHas("Selected Output Format Change: DVD"); }));
        const std::vector<std::string> results = ConvertList(main, name, 400);
        ASSERT_EQ(results.size(), 2u);
        const char* seconds[] = {"2", "3"};
        for (size_t i = 0; i < results.size(); ++i) {
            const std::string copy = Out(name + std::to_string(i) + Extension(results[i]));
            EXPECT_TRUE(CopyFileA(results[i].c_str(), copy.c_str(), FALSE));
            Record(name + std::to_string(i) + " format DVD " + seconds[i] + " " + copy);
        }
    } else if (name == "DvdFolderSecondTitle") {
        ASSERT_TRUE(MenuOpens(main, 'F', 1455, [&] { return WaitDialogWith(Process(), IDOK, 0) != nullptr; }));
        HWND browse = WaitDialogWith(Process(), IDOK);
        ASSERT_NE(browse, nullptr);
        Sleep(1000);
        // Wine's dialog on a new prefix may stop short of the last folder.
        ASSERT_TRUE(SelectBrowseFolder(browse, In("dvd\\VIDEO_TS")));
        Sleep(500);
        programshots::Save(browse, "browse_dvd");
        ClickButton(GetDlgItem(browse, IDOK));
        HWND titles = WaitDialogWith(Process(), kIfoTitles);
        ASSERT_NE(titles, nullptr);
        HWND titleList = GetDlgItem(titles, kIfoTitles), audio = GetDlgItem(titles, kIfoAudio);
        ASSERT_EQ(SendMessageA(titleList, LB_GETCOUNT, 0, 0), 2);
        ClickRow(titleList, 1);
        ASSERT_TRUE(WaitUntil([&] { return SendMessageA(audio, LB_GETCOUNT, 0, 0) == 2; }, 5000));
        // The second track alone.
        for (int track = 0; track < 2; ++track)
            if ((SendMessageA(audio, LB_GETSEL, track, 0) > 0) != (track == 1))
                ClickRow(audio, track);
        ASSERT_TRUE(WaitUntil(
            [&] { return SendMessageA(audio, LB_GETSEL, 0, 0) == 0 && SendMessageA(audio, LB_GETSEL, 1, 0) > 0; },
            5000));
        programshots::Save(titles, "dvd_titles");
        ClickButton(GetDlgItem(titles, IDOK));
        ASSERT_TRUE(WaitUntil([&] { return ListCount(main, kConvertList) == 1; }, 30000)) << Program().Trace();
        ASSERT_TRUE(MenuByKeyboard(main, 'C', 1902));
        const std::vector<std::string> results = ConvertList(main, name, 400);
        ASSERT_EQ(results.size(), 1u) << Program().Trace();
        const std::string copy = Out(name + Extension(results[0]));
        EXPECT_TRUE(CopyFileA(results[0].c_str(), copy.c_str(), FALSE));
        Record(name + " format DVD 4 " + copy);
        Record(name + " quiet " + copy);
    } else if (name == "UdfImageFromFolder") {
        const std::string image = Out(name + ".iso");
        MasterThroughTheUdfDialog(Program(), main, image);
        Record(name + " udf " + image);
    } else if (name == "BurnImage") {
        const std::string disc = ScriptTheRecorder(name);
        const std::string image = Out(name + ".iso");
        MasterThroughTheUdfDialog(Program(), main, image);
        ASSERT_TRUE(MenuOpens(main, 'T', 1960, [&] { return WaitDialogWith(Process(), kBurnStart, 0); }));
        HWND burn = WaitDialogWith(Process(), kBurnStart);
        ASSERT_NE(burn, nullptr);
        ClickButton(GetDlgItem(burn, kBurnBrowse));
        ASSERT_TRUE(WaitUntil([&] { return FileDialogOpen(Process()); }, 10000));
        ASSERT_TRUE(AnswerOpenDialog(Process(), {image}));
        programshots::Save(burn, "burn_image");
        ClickButton(GetDlgItem(burn, kBurnStart));
        HWND log = GetDlgItem(burn, kBurnLog);
        EXPECT_TRUE(WaitUntil([&] { return AskedText(log).find("Show() returned") != std::string::npos; }, 60000));
        programshots::Save(burn, "burned");
        EXPECT_NE(AskedText(log).find("Show() returned 0"), std::string::npos) << AskedText(log);
        PostMessageA(burn, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(burn); }, 10000));
        RecorderScript::Clear();
        Record(name + " burn " + image + " " + disc + "\\" + name + ".iso");
    } else if (name == "TrackEditorDvdProjectImage") {
        // Two files; the first one's track editor opened by a click on its
        // thumbnail in the list, a chapter every 3 seconds set there.
        ASSERT_TRUE(MenuOpens(main, 'F', 312, [&] { return FileDialogOpen(Process()); }));
        ASSERT_TRUE(AnswerOpenDialog(Process(), {In("chapters.mpg"), In("clip.mpg")}));
        ASSERT_TRUE(WaitUntil([&] { return ListCount(main, kConvertList) == 2; }, 20000));
        HWND list = ProgramDriver::VisibleControl(main, kConvertList);
        ASSERT_NE(list, nullptr);
        Click(list, RowPoint(list, 0, 20));
        HWND editor = WaitDialogWith(Process(), 7109);
        ASSERT_NE(editor, nullptr) << "no track editor";
        HWND length = GetDlgItem(editor, 1060), chapters = GetDlgItem(editor, 1274);
        EXPECT_TRUE(WaitUntil([&] { return Seconds(AskedText(length)) >= 9; }, 15000)) << AskedText(length);
        EXPECT_TRUE(TypeInto(GetDlgItem(editor, 7109), "3"));
        ClickButton(GetDlgItem(editor, 1427));
        // 0, 3 and 6 s of the 10 s.
        ASSERT_TRUE(WaitUntil([&] { return SendMessageA(chapters, LB_GETCOUNT, 0, 0) == 3; }, 5000));
        // The preview shows the track's first picture.
        double share = 0;
        EXPECT_TRUE(WaitUntil([&] { return (share = mvxtest::PictureShare(GetDlgItem(editor, 1189))) > 0.5; }, 10000))
            << share;
        programshots::Save(editor, "track_editor");
        ClickButton(GetDlgItem(editor, IDOK));
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(editor); }, 10000));
        // The converter's start menu ("Title Menu"), DVD, and an image after
        // the list ("Create Image").
        EditTheStartMenu(
            Process(), [&] { ASSERT_TRUE(ClickZone(main, kConvertPanel, "convert_panel", 92)); }, "Chapters");
        ASSERT_TRUE(MenuByKeyboard(main, 'C', 1902));
        ASSERT_TRUE(ClickZone(main, kConvertPanel, "convert_panel", 206));
        const std::vector<std::string> results = ConvertList(main, name, 400);
        ASSERT_EQ(results.size(), 2u) << Program().Trace();
        const std::string movie = Out(name + Extension(results[0]));
        EXPECT_TRUE(CopyFileA(results[0].c_str(), movie.c_str(), FALSE)) << results[0];
        // The image follows the list at once, mostly before the progress
        // window can be caught: its status lines are in the trace.
        bool shown = false;
        EXPECT_TRUE(ImageJobEnds(Program(), shown, 180000)) << "the image was not made";
        for (const char* status : {"Creating DVD Structure...", "Multiplexing...", "Authoring...", "Mastering..."})
            EXPECT_TRUE(Program().TraceHas(status)) << status;
        std::vector<std::string> images;
        for (const std::string& file : FilesIn(OutputFolder() + "\\Images"))
            if (Extension(file) == ".iso")
                images.push_back(file);
        ASSERT_EQ(images.size(), 1u) << Program().Trace();
        const std::string copy = Out(name + ".iso");
        EXPECT_TRUE(CopyFileA((OutputFolder() + "\\Images\\" + images[0]).c_str(), copy.c_str(), FALSE));
        Record(name + " udf " + copy);
        Record(name + " chapters " + copy + " " + movie + " 10 0 3 6");
        Record(name + " menu " + copy + " 2");
    } else if (name == "ArchiveBurn") {
        // Tools > Archive/Burn...: a DVD-Video project of two files with its
        // start menu, saved to an image, then burned.
        const std::string disc = ScriptTheRecorder(name);
        const std::string image = Out(name + ".iso");
        DeleteFileA(image.c_str());
        ASSERT_TRUE(MenuOpens(main, 'T', 32804, [&] { return WaitDialogWith(Process(), 1200, 0); }));
        HWND project = WaitDialogWith(Process(), 1200);
        ASSERT_NE(project, nullptr);
        ClickButton(GetDlgItem(project, 1200));
        EXPECT_TRUE(
            WaitUntil([&] { return SendMessageA(GetDlgItem(project, 1200), BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5000));
        programshots::Save(project, "archive_project");
        ClickButton(GetDlgItem(project, 4005));
        HWND tracks = WaitDialogWith(Process(), 1192);
        ASSERT_NE(tracks, nullptr) << "no track list after Next";
        ClickButton(GetDlgItem(tracks, 4000));
        ASSERT_TRUE(WaitUntil([&] { return FileDialogOpen(Process()); }, 10000));
        ASSERT_TRUE(AnswerOpenDialog(Process(), {In("clip.mpg"), In("second.mpg")}));
        HWND trackList = GetDlgItem(tracks, 4005);
        ASSERT_TRUE(WaitUntil([&] { return SendMessageA(trackList, LVM_GETITEMCOUNT, 0, 0) == 2; }, 10000));
        EditTheStartMenu(
            Process(), [&] { ClickButton(GetDlgItem(tracks, 1189)); }, "Archive");
        EXPECT_TRUE(TypeInto(GetDlgItem(tracks, 1194), image));
        programshots::Save(tracks, "archive_tracks");
        ClickButton(GetDlgItem(tracks, 1192));
        bool shown = false;
        EXPECT_TRUE(ImageJobEnds(Program(), shown, 120000)) << "Save To Image did not end";
        EXPECT_TRUE(shown) << "the progress window did not show";
        ASSERT_TRUE(Exists(image)) << Program().Trace();
        ClickButton(GetDlgItem(tracks, 1262));
        EXPECT_TRUE(WaitUntil([&] { return Program().TraceHas("BurnDLL: Show returned"); }, 60000));
        EXPECT_TRUE(Program().TraceHas("BurnDLL: Show returned 0")) << Program().Trace();
        programshots::Save(tracks, "archive_burned");
        PostMessageA(tracks, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(tracks); }, 10000));
        RecorderScript::Clear();
        Record(name + " udf " + image);
        Record(name + " menu " + image + " 2");
        Record(name + " burn " + image + " " + disc + "\\" + name + ".iso");
    } else {
        FAIL() << "the workflow " << name << " is not written yet";
    }
    EXPECT_EQ(Quit(main), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, ProgramHosts, testing::ValuesIn(kHostRows),
                         [](const testing::TestParamInfo<HostRow>& info) { return std::string(info.param.name); });

}  // namespace
