// The program killed on its way: Morvantix.exe gets SIGKILL from the Linux
// side in the middle of a long job or of its settings save, as a user's
// machine may do to it (the task manager, a logout, the power button). The
// next start must say that the last run crashed and start from the
// defaults, the settings file must never be half-written, and nothing the
// killed job had begun may be left where its result would be. Files left
// are judged by outside tools on the host (check_program_outputs.sh reads
// out/results.txt).
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "ProgramDriver.h"
#include "ProgramInput.h"
#include "ProgramIds.h"
#include "ProgramShots.h"
#include "ProgramSuiteFiles.h"
#include "TestFiles.h"

using namespace programfiles;
using namespace programids;
using namespace programinput;

namespace {

const char kCrashText[] = "A crash occured in the last run. The settings will be reset.";
const int kCreateImageZone = 206;

// Every file under the folder, with its path.
void FilesUnder(const std::string& folder, std::vector<std::string>& files)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            FilesUnder(folder + "\\" + name, files);
        else
            files.push_back(folder + "\\" + name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

std::vector<std::string> FilesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    FilesUnder(folder, files);
    return files;
}

std::string Extension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? "" : path.substr(dot);
}

int64_t SizeOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Whether a file of the extension under the folder is well begun.
bool Writing(const std::string& folder, const std::string& extension)
{
    for (const std::string& file : FilesUnder(folder))
        if (Extension(file) == extension && SizeOf(file) > 100000)
            return true;
    return false;
}

// One argument of a Windows command line, as the C run-time splits it.
std::string Quoted(const std::string& argument)
{
    std::string quoted = "\"";
    size_t slashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++slashes;
        } else {
            if (c == '"')
                quoted.append(slashes + 1, '\\');
            slashes = 0;
        }
        quoted += c;
    }
    quoted.append(slashes, '\\');
    return quoted + "\"";
}

// A Windows path as the Linux side sees it.
std::string UnixPath(const std::string& path)
{
    typedef char*(CDECL * ToUnix)(LPCWSTR);
    const ToUnix toUnix =
        reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name"));
    wchar_t wide[MAX_PATH] = L"";
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    char* unix = toUnix ? toUnix(wide) : nullptr;
    const std::string result = unix ? unix : "";
    if (unix)
        HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

// SIGKILL, from the Linux side, for the Wine process of the program in
// this suite's prefix: no code of it runs any more, as when a user kills
// it. A shell finds the process first and then waits: for the trigger
// file that Fire makes, so that the kill lands within milliseconds of the
// moment the row chooses; or, given a folder and a name pattern, for a
// file of that pattern to appear there, which it watches without pause.
// It ends with the program when nothing comes. (Wine gives no handle of a
// Linux process it starts.)
class LinuxKill {
public:
    explicit LinuxKill(ProgramDriver& program, const std::string& folder = "", const std::string& pattern = "")
        : m_program(program)
    {
        const char* prefix = std::getenv("MVX_WINEPREFIX");
        const std::string trigger = "/tmp/mvx_kill_" + std::to_string(GetCurrentProcessId());
        m_trigger = "Z:" + trigger;
        for (char& c : m_trigger)
            if (c == '/')
                c = '\\';
        DeleteFileA(m_trigger.c_str());
        if (!prefix || !*prefix)
            return;
        // One grep reads every command line; the shell's own holds the
        // pattern's brackets, which the pattern does not match. The loops
        // use the shell's own commands alone.
        const std::string script =
            "for c in $(grep -lz 'Morvantix[.]exe' /proc/[0-9]*/cmdline 2>/dev/null); do p=${c%/cmdline}; "
            "grep -qzxF \"WINEPREFIX=$0\" $p/environ 2>/dev/null && pids=\"$pids ${p#/proc/}\"; done; "
            "[ -n \"$pids\" ] || exit 1; : >$1.ready; "
            "if [ -n \"$3\" ]; then while kill -0 $pids 2>/dev/null; do for f in \"$2\"/$3; do "
            "[ -e \"$f\" ] && { kill -KILL $pids; exit 0; }; done; done; exit 0; fi; "
            "while [ ! -e $1 ] && kill -0 $pids 2>/dev/null; do sleep 0.005; done; [ -e $1 ] && kill -KILL $pids";
        const std::string line = "/bin/sh -c " + Quoted(script) + " " + Quoted(prefix) + " " + trigger + " " +
                                 Quoted(folder.empty() ? "" : UnixPath(folder)) + " " + Quoted(pattern);
        std::vector<char> command(line.begin(), line.end());
        command.push_back(0);
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION shell = {};
        m_armed = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &shell) != FALSE;
        if (shell.hProcess)
            CloseHandle(shell.hProcess);
        if (shell.hThread)
            CloseHandle(shell.hThread);
        // The shell has found the process once it waits.
        const std::string ready = m_trigger + ".ready";
        for (int waited = 0; m_armed && waited < 30000 && !Exists(ready); waited += 20)
            Sleep(20);
        m_armed = m_armed && Exists(ready);
        DeleteFileA(ready.c_str());
    }
    ~LinuxKill() { DeleteFileA(m_trigger.c_str()); }
    // Whether the program ended from it.
    bool Fire()
    {
        if (!m_armed)
            return false;
        HANDLE trigger = CreateFileA(m_trigger.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (trigger == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(trigger);
        return Ended();
    }
    // Whether the program ended (from the watched file or otherwise).
    bool Ended(int milliseconds = 10000)
    {
        return WaitForSingleObject(m_program.Process(), milliseconds) == WAIT_OBJECT_0;
    }

private:
    ProgramDriver& m_program;
    bool m_armed = false;
    std::string m_trigger;
};

// 32 x 32 pixels of a device context.
std::vector<COLORREF> IconPixels(HDC source, int x, int y)
{
    std::vector<COLORREF> pixels;
    for (int row = 0; row < 32; ++row)
        for (int column = 0; column < 32; ++column)
            pixels.push_back(GetPixel(source, x + column, y + row));
    return pixels;
}

// A system icon drawn on the background given.
std::vector<COLORREF> SystemIconPixels(LPCSTR icon, COLORREF background)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 32, 32);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all = {0, 0, 32, 32};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    DrawIconEx(dc, 0, 0, LoadIconA(nullptr, icon), 32, 32, 0, nullptr, DI_NORMAL);
    std::vector<COLORREF> pixels = IconPixels(dc, 0, 0);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
}

BOOL CALLBACK FindIconStatic(HWND child, LPARAM found)
{
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        *reinterpret_cast<HWND*>(found) = child;
        return FALSE;
    }
    return TRUE;
}

// Which of the message box icons the box shows: the one whose picture
// matches the pixels on the screen best.
std::string BoxIcon(HWND box)
{
    HWND icon = nullptr;
    EnumChildWindows(box, FindIconStatic, reinterpret_cast<LPARAM>(&icon));
    if (!icon)
        return "no icon";
    SetForegroundWindow(box);
    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(300);
    RECT place;
    GetWindowRect(icon, &place);
    HDC screen = GetDC(nullptr);
    const std::vector<COLORREF> shown = IconPixels(screen, place.left, place.top);
    ReleaseDC(nullptr, screen);
    const struct {
        LPCSTR id;
        const char* name;
    } icons[] = {{IDI_HAND, "stop"},
                 {IDI_EXCLAMATION, "exclamation"},
                 {IDI_ASTERISK, "information"},
                 {IDI_QUESTION, "question"}};
    std::string best = "another icon";
    int bestScore = 32 * 32 * 3 / 4;
    for (const auto& candidate : icons) {
        int same = 0;
        const std::vector<COLORREF> drawn = SystemIconPixels(candidate.id, shown[0]);
        for (size_t i = 0; i < shown.size(); ++i)
            same += shown[i] == drawn[i];
        if (same > bestScore) {
            bestScore = same;
            best = candidate.name;
        }
    }
    return best;
}

// The settings file as a whole document: its declaration, its version and
// its root's end; "" when it is so, else what is wrong.
std::string WholeSettings(const std::string& text)
{
    if (text.rfind("<?xml", 0) != 0)
        return "no XML declaration";
    if (text.find("<versionString>2.0.1</versionString>") == std::string::npos)
        return "no version";
    const std::string root = "</Morvantix>";
    const size_t end = text.find_last_not_of("\r\n \t");
    if (end == std::string::npos || end + 1 < root.size() ||
        text.compare(end + 1 - root.size(), root.size(), root) != 0)
        return "cut short: it does not end with its root";
    return "";
}

enum class Job { Conversion, Multiplexing, Authoring, Image, VcdImage, SettingsSave };

struct KilledRow {
    const char* name;
    Job job;
};

const KilledRow kKilledRows[] = {
    {"Conversion", Job::Conversion}, {"Multiplexing", Job::Multiplexing}, {"Authoring", Job::Authoring},
    {"Image", Job::Image},           {"VcdImage", Job::VcdImage},         {"SettingsSave", Job::SettingsSave},
};

class ProgramKilled : public testing::TestWithParam<KilledRow> {
protected:
    void SetUp() override
    {
        ProgramDriver::ClearSettings();
        for (const std::string& left : SaveLeftovers())
            DeleteFileA(left.c_str());
        DeleteTree(OutputFolder());
        ProgramDriver::SetNumber("LogInfo", 1);
    }
    void TearDown() override
    {
        for (const auto& program : programs)
            program->Kill();
        ProgramDriver::DeleteValue("LogInfo");
    }

    // What a save cut short left beside the settings file.
    static std::vector<std::string> SaveLeftovers()
    {
        std::vector<std::string> files;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((ProgramDriver::SettingsFile() + ".*.tmp").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return files;
        do
            files.push_back(ProgramDriver::SettingsFolder() + "\\" + data.cFileName);
        while (FindNextFileA(find, &data));
        FindClose(find);
        return files;
    }

    ProgramDriver& Program() { return *programs.back(); }
    DWORD Process() { return Program().ProcessId(); }

    bool Launch(const std::string& arguments = "")
    {
        programs.push_back(std::make_unique<ProgramDriver>());
        ProgramDriver& program = *programs.back();
        if (programs.size() > 1)
            program.SetTraceFile(program.TraceFile().substr(0, program.TraceFile().size() - 4) + "_" +
                                 std::to_string(programs.size()) + ".txt");
        return program.Start(arguments);
    }
    HWND Start(const std::string& arguments = "")
    {
        if (!Launch(arguments))
            return nullptr;
        HWND main = Program().WaitMainWindow();
        if (main)
            SetWindowPos(main, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return main;
    }
    DWORD Quit(HWND main)
    {
        DWORD code = STILL_ACTIVE;
        for (int tries = 0; tries < 3 && code == STILL_ACTIVE; ++tries)
            if (MenuByKeyboard(main, 'F', 57665))
                code = Program().WaitExit(10000);
        return code;
    }
    int ListCount(HWND main)
    {
        HWND list = ProgramDriver::VisibleControl(main, kConvertList);
        return list ? static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)) : -1;
    }
    // Looks every few milliseconds (the trace is too long to be read that
    // often) until the condition holds or the time is up.
    static bool WaitClosely(const std::function<bool()>& condition, int milliseconds)
    {
        for (int waited = 0; waited <= milliseconds; waited += 5) {
            if (condition())
                return true;
            Sleep(5);
        }
        return false;
    }

    // A first run leaves a settings file with a convert list; the second
    // is killed while its exit saves (or, when the save was too quick to
    // be seen, after it).
    void KillTheSettingsSave()
    {
        HWND main = Start("/DVD \"" + In("clip.mpg") + "\"");
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return ListCount(main) == 1; }, 20000));
        ASSERT_EQ(Quit(main), 0u);
        before = mvxtest::readWholeText(ProgramDriver::SettingsFile());
        ASSERT_EQ(WholeSettings(before), "");
        main = Start("/MP4 \"" + In("second.mpg") + "\"");
        ASSERT_NE(main, nullptr);
        // The command line's file in place of the list read.
        ASSERT_TRUE(WaitUntil([&] { return ListCount(main) == 1; }, 20000));
        // The save writes its temporary file beside the settings file.
        LinuxKill kill(Program(), ProgramDriver::SettingsFolder(), "*.xml.*.tmp");
        PostMessageA(main, WM_COMMAND, 57665, 0);
        ASSERT_TRUE(kill.Ended(30000));
        if (!Exists(ProgramDriver::CrashMarker()))
            std::cout << "the save ended before the kill" << std::endl;
    }

    // Tools > UDF Image from Folder... with a DVD folder large enough that
    // its image takes a while.
    void KillTheImage()
    {
        HWND main = Start();
        ASSERT_NE(main, nullptr);
        const std::string image = Out("Killed.iso");
        DeleteFileA(image.c_str());
        results = {image};
        finished = "udfimage finished";
        ASSERT_TRUE(MenuOpens(main, 'T', 40037, [&] { return WaitDialogWith(Process(), kUdfFolder, 0); }));
        HWND udf = WaitDialogWith(Process(), kUdfFolder);
        ASSERT_NE(udf, nullptr);
        EXPECT_TRUE(TypeInto(GetDlgItem(udf, kUdfFolder), In("longdvd")));
        EXPECT_TRUE(TypeInto(GetDlgItem(udf, kUdfImage), image));
        LinuxKill kill(Program());
        ClickButton(GetDlgItem(udf, kUdfSaveImage));
        ASSERT_TRUE(WaitClosely([&] { return SizeOf(image) > 0; }, 60000)) << "no image is being written";
        ASSERT_TRUE(kill.Fire());
    }

    // A conversion of a long source: an MP4 is written as it encodes; a
    // DVD's streams are multiplexed at the end of the track and, with
    // "Create Image" as the post action, authored into a DVD folder; a
    // VCD's track is mastered into a VCD image.
    void KillTheConversion(Job job)
    {
        const std::string movies = OutputFolder() + "\\Movies", volume = OutputFolder() + "\\DVDVolume";
        const char* format = job == Job::Conversion ? "/MP4" : job == Job::VcdImage ? "/VCD" : "/DVD";
        HWND main = Start(std::string(format) + " \"" + In("long1.mpg") + "\"");
        ASSERT_NE(main, nullptr);
        if (job == Job::Authoring || job == Job::VcdImage) {
            ASSERT_TRUE(ClickZone(main, kConvertPanel, "convert_panel", kCreateImageZone));
        }
        ASSERT_TRUE(WaitUntil([&] { return ListCount(main) == 1; }, 20000)) << "the file is not in the list";
        LinuxKill kill(Program());
        ASSERT_TRUE(ClickZone(main, kConvertControl, "convert_control", kStartZone));
        ASSERT_TRUE(WaitUntil([&] { return Program().TraceHas("Starting Converter"); }, 10000));
        if (job == Job::Conversion) {
            results = {movies};
            finished = "Conversion finished last track";
            // Well into the track: its output is being written.
            ASSERT_TRUE(WaitUntil(
                [&] {
                    const std::vector<std::string> files = FilesUnder(movies);
                    return !files.empty() && SizeOf(files[0]) > 100000;
                },
                120000))
                << "no output is being written";
        } else if (job == Job::Multiplexing) {
            results = {movies};
            finished = "multiplexing MPEG OK";
            // The track's streams are written beside it; its program
            // stream is the multiplexing's, well begun.
            ASSERT_TRUE(WaitClosely([&] { return Writing(movies, ".mpg"); }, 300000))
                << "the multiplexing did not start";
        } else if (job == Job::VcdImage) {
            // The multiplexed track is a result of its own; the image is
            // not yet.
            const std::string images = OutputFolder() + "\\Images";
            results = {images};
            finished = "VCDImageCreate: image";
            ASSERT_TRUE(WaitClosely([&] { return Writing(images, ".bin"); }, 300000)) << "no image is being written";
        } else {
            // The multiplexed track is a result of its own; the authoring's
            // folder and the image are not yet.
            results = {volume, OutputFolder() + "\\Images"};
            finished = "udfimage finished";
            ASSERT_TRUE(WaitClosely([&] { return FilesUnder(volume).size() > 2; }, 300000))
                << "the authoring did not start";
        }
        ASSERT_TRUE(kill.Fire());
    }

    std::vector<std::unique_ptr<ProgramDriver>> programs;
    std::vector<std::string> results;  // where a result of the job would be
    std::string finished;              // the trace's line of the job's end
    std::string before;                // the settings file the save replaces
};

TEST_P(ProgramKilled, TheNextStartReportsTheCrashAndNothingHalfDoneRemains)
{
    const KilledRow& row = GetParam();
    const std::string name = row.name;
    if (row.job == Job::SettingsSave)
        KillTheSettingsSave();
    else if (row.job == Job::Image)
        KillTheImage();
    else
        KillTheConversion(row.job);
    if (HasFatalFailure())
        return;
    // The kill came before the job's end, or the row proves nothing.
    if (!finished.empty()) {
        ASSERT_FALSE(Program().TraceHas(finished)) << "the job ended before the kill";
    }

    // What is on disk before the next start: never half a settings file.
    const std::string settings = ProgramDriver::SettingsFile();
    if (Exists(settings)) {
        const std::string text = mvxtest::readWholeText(settings);
        EXPECT_EQ(WholeSettings(text), "");
        if (row.job == Job::SettingsSave && text != before) {
            EXPECT_NE(text.find("second.mpg"), std::string::npos) << "neither the file before nor the new one";
        }
        const std::string copy = Out("Killed" + name + ".xml");
        CopyFileA(settings.c_str(), copy.c_str(), FALSE);
        Record(name + " settings " + copy);
    } else {
        EXPECT_NE(row.job, Job::SettingsSave) << "the kill during the save lost the settings file";
    }
    const bool crashed = Exists(ProgramDriver::CrashMarker());
    EXPECT_TRUE(crashed || row.job == Job::SettingsSave) << "the killed run left no crash marker";

    // The next start: the crash message, then a new user's state, and
    // nothing of the killed job where its result would be.
    ASSERT_TRUE(Launch());
    if (crashed) {
        HWND box = Program().WaitMessageBox();
        ASSERT_NE(box, nullptr) << "no crash message";
        programshots::Save(box, name + "_crash_message");
        EXPECT_EQ(BoxIcon(box), "stop");
        EXPECT_EQ(AnswerMessageBox(Process(), IDOK), kCrashText);
    }
    HWND main = Program().WaitMainWindow();
    ASSERT_NE(main, nullptr);
    programshots::Save(main, name + "_next_start");
    if (crashed) {
        EXPECT_EQ(ListCount(main), 0) << "the settings were not reset";
    }
    for (const std::string& place : results) {
        const DWORD kind = GetFileAttributesA(place.c_str());
        std::vector<std::string> left;
        if (kind != INVALID_FILE_ATTRIBUTES)
            left = kind & FILE_ATTRIBUTE_DIRECTORY ? FilesUnder(place) : std::vector<std::string>{place};
        for (const std::string& file : left) {
            ADD_FAILURE() << "left of the killed job: " << file << " (" << SizeOf(file) << " bytes)";
            Record(name + " left " + file);
        }
    }
    for (const std::string& left : SaveLeftovers())
        ADD_FAILURE() << "left of the killed save: " << left;
    EXPECT_EQ(Quit(main), 0u);
    EXPECT_FALSE(Exists(ProgramDriver::CrashMarker())) << "an ordinary exit leaves the crash marker";
}

INSTANTIATE_TEST_SUITE_P(Rows, ProgramKilled, testing::ValuesIn(kKilledRows),
                         [](const testing::TestParamInfo<KilledRow>& info) { return std::string(info.param.name); });

}  // namespace
