// The real program under Wine: start-up lines in its trace (version,
// registry, command line, skins, old companion modules, log size), the single
// instance, the settings file with its crash marker, the command line and
// the main window. Every case starts Morvantix.exe from the install tree;
// the cases share one lock, since one program runs at a time.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DialogDriver.h"
#include "ProgramDriver.h"
#include "TestFiles.h"
#include "PageWindows.h"

namespace {

const char kTitle[] = "Tervalis Morvantix Pro";

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

LONGLONG FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string WindowTitle(HWND window)
{
    char title[256] = "";
    GetWindowTextA(window, title, sizeof(title));
    return title;
}

}  // namespace

class ProgramTest : public testing::Test {
protected:
    void SetUp() override { ProgramDriver::ClearSettings(); }
    void TearDown() override { ProgramDriver::ClearSettings(); }

    // Starts the program, waits for its window and quits it through the
    // menu's command; the run's trace.
    std::string RunOnce(ProgramDriver& program, const std::string& arguments = "", const char* locale = "en_US.UTF-8",
                        const std::string& exe = "", const std::string& folder = "")
    {
        EXPECT_TRUE(program.Start(arguments, locale, exe, folder));
        HWND main = program.WaitMainWindow();
        EXPECT_NE(main, nullptr);
        if (main) {
            EXPECT_EQ(program.Quit(main), 0u);
        }
        return program.Trace();
    }
};

TEST_F(ProgramTest, StartUpLogsVersionRegistryAndCommandLineFile)
{
    ProgramDriver program;
    ProgramDriver::SetValue("AudioVideoOffset", "-40");
    std::string trace = RunOnce(program, "/DVD movie.mpg");
    EXPECT_NE(trace.find("Morvantix V2.0.1.933 - $Revision: 1.50 $ $Date: 2008/02/01 18:37:13 $ Mar 11 2008"),
              std::string::npos);
    EXPECT_NE(trace.find("Program 2, 0, 1, 933"), std::string::npos);
    EXPECT_NE(trace.find("Registry Config SOFTWARE\\Tervalis\\Morvantix-Pro, WM 0 AV -40 lang 9"), std::string::npos);
    EXPECT_NE(trace.find("Command Line Parameter File: movie.mpg"), std::string::npos);
    EXPECT_NE(trace.find("Win: "), std::string::npos);

    // An unknown flag voids the line: nothing of it is used.
    ProgramDriver again;
    trace = RunOnce(again, "/dvd movie.mpg");
    EXPECT_EQ(trace.find("Command Line Parameter File"), std::string::npos);
}

TEST_F(ProgramTest, MissingEnglishSkinFallsBackToGerman)
{
    ProgramDriver program;
    std::string trace = RunOnce(program, "", "en_US.UTF-8", "", ProgramDriver::FixtureFolder("noenglish") + "\\bin");
    EXPECT_NE(trace.find("Could not load skins: english_pro_tv, trying german."), std::string::npos);
    EXPECT_NE(trace.find("skins: german_pro_tv"), std::string::npos);
}

TEST_F(ProgramTest, WithoutALoadableSkinTheProgramRunsUnskinnedAndSaysWhyOnce)
{
    ProgramDriver program;
    ASSERT_TRUE(program.Start("", "en_US.UTF-8", "", ProgramDriver::FixtureFolder("noskin") + "\\bin"));
    HWND main = program.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    // The dialog's own face where a skin would have drawn its background:
    // the window is not black with black texts.
    RECT client;
    GetClientRect(main, &client);
    const unsigned face = GetSysColor(COLOR_BTNFACE);
    const unsigned faceRgb = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    EXPECT_EQ(mvxtest::ProbeColour(main, client.right - 6, 6, {faceRgb}), faceRgb);
    EXPECT_EQ(program.Quit(main), 0u);
    const std::string trace = program.Trace();
    const std::string said = "Could not load skins: german_pro_tv (there is no skin folder";
    const size_t first = trace.find(said);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(trace.find(said, first + 1), std::string::npos);
    EXPECT_NE(trace.find("german_pro_tv). The program runs without skins."), std::string::npos);
}

TEST_F(ProgramTest, LogFileOverThreeMegabytesIsStartedAfresh)
{
    const LONGLONG limit = 3145728;
    for (LONGLONG size : {limit, limit + 1}) {
        SCOPED_TRACE(size);
        ProgramDriver program;
        const std::string trace = ProgramDriver::FixtureFolder("logsize") + "\\MorvantixPro.log";
        program.SetTraceFile(trace);
        WriteText(trace, std::string(static_cast<size_t>(size), 'x'));
        RunOnce(program);
        if (size == limit) {
            EXPECT_GT(FileSize(trace), limit);
        } else {
            EXPECT_LT(FileSize(trace), 100000);
        }
        // The version line comes after the check (the lines before it go
        // with a deleted file).
        EXPECT_TRUE(program.TraceHas("Morvantix V2.0.1.933"));
        EXPECT_EQ(program.TraceHas("English Version"), size == limit);
    }
}

TEST_F(ProgramTest, OldCompanionModulesAreReportedByTheirNumbers)
{
    struct Case {
        const char* folder;
        const char* error;  // null: none of the three errors
    } cases[] = {
        {"engine5", "Old mpv2engine found. Please reinstall."},
        {"engine10", nullptr},
        {"cut38", "Old Snipwise.DLL found. Please reinstall."},
        {"cut40", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ProgramDriver program;
        const std::string exe = ProgramDriver::FixtureFolder("versions") + "\\" + c.folder + "\\Morvantix.exe";
        std::string trace = RunOnce(program, "", "en_US.UTF-8", exe);
        if (c.error) {
            EXPECT_NE(trace.find(c.error), std::string::npos);
        }
        EXPECT_EQ(trace.find("Please reinstall") != std::string::npos, c.error != nullptr) << trace;
    }
}

TEST_F(ProgramTest, SecondStartRestoresTheFirstAndEnds)
{
    ProgramDriver first;
    ASSERT_TRUE(first.Start());
    HWND main = first.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    ShowWindow(main, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(main));
    const LONGLONG markerSize = FileSize(ProgramDriver::CrashMarker());
    ASSERT_EQ(markerSize, 0);

    ProgramDriver second;
    second.SetTraceFile(ProgramDriver::FixtureFolder("traces") + "\\second_instance.txt");
    ASSERT_TRUE(second.Start("/DVD other.mpg"));
    EXPECT_EQ(second.WaitExit(), 0u);
    EXPECT_FALSE(IsIconic(main));
    EXPECT_TRUE(Exists(ProgramDriver::CrashMarker()));
    EXPECT_FALSE(Exists(ProgramDriver::SettingsFile()));
    // A refused start goes no further than the log's first line.
    EXPECT_EQ(second.Trace().find("English Version"), std::string::npos);
    EXPECT_NE(second.Trace().find("Logging started"), std::string::npos);

    // With the first in player mode its title is another: the second says
    // that it runs.
    ProgramDriver::Command(main, 32801);
    ASSERT_EQ(WindowTitle(main), "Tervalis Morvantix - Player");
    ProgramDriver third;
    ASSERT_TRUE(third.Start());
    HWND box = third.WaitMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ProgramDriver::MessageBoxText(box), "An instance of this application is still running.");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(third.WaitExit(), 0u);
    EXPECT_EQ(first.Quit(main), 0u);
}

TEST_F(ProgramTest, MutexThatCannotBeOpenedCountsAsRunning)
{
    // A mutex of that name with an empty DACL, as another user's instance
    // would hold it.
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    ACL acl;
    InitializeAcl(&acl, sizeof(acl), ACL_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, &acl, FALSE);
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), &descriptor, FALSE};
    HANDLE mutex = CreateMutexA(&attributes, FALSE, "Zelto");
    ASSERT_NE(mutex, nullptr);

    ProgramDriver program;
    ASSERT_TRUE(program.Start());
    HWND box = program.WaitMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ProgramDriver::MessageBoxText(box), "An instance of this application is still running.");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(program.WaitExit(), 0u);
    EXPECT_FALSE(Exists(ProgramDriver::CrashMarker()));
    CloseHandle(mutex);
}

// A first run that ends in player mode: the marker exists while it runs,
// the exit writes the file (its copy goes to the fixtures for the host's
// xmllint check) and removes the marker.
namespace {

void SaveInPlayerMode()
{
    ProgramDriver program;
    ASSERT_TRUE(program.Start());
    HWND main = program.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(Exists(ProgramDriver::CrashMarker()));
    EXPECT_FALSE(Exists(ProgramDriver::SettingsFile()));
    ProgramDriver::Command(main, 32801);  // saved as "UIMode"
    EXPECT_EQ(program.Quit(main), 0u);
    EXPECT_FALSE(Exists(ProgramDriver::CrashMarker()));
    ASSERT_TRUE(Exists(ProgramDriver::SettingsFile()));
    CopyFileA(ProgramDriver::SettingsFile().c_str(), mvxtest::fixturePath("shell", "settings.xml").c_str(), FALSE);
}

}  // namespace

TEST_F(ProgramTest, SettingsFileAndCrashMarkerFollowTheRuns)
{
    SaveInPlayerMode();
    // The next start takes the saved mode back.
    {
        ProgramDriver program;
        ASSERT_TRUE(program.Start());
        HWND main = program.WaitMainWindow();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(WindowTitle(main), "Tervalis Morvantix - Player");
        // Killed: the marker stays.
        program.Kill();
        EXPECT_TRUE(Exists(ProgramDriver::CrashMarker()));
    }
    // After the kill: string 5015, the file goes, defaults (converter).
    {
        ProgramDriver program;
        ASSERT_TRUE(program.Start());
        HWND box = program.WaitMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(ProgramDriver::MessageBoxText(box), "A crash occured in the last run. The settings will be reset.");
        char caption[128] = "";
        GetWindowTextA(box, caption, sizeof(caption));
        EXPECT_STREQ(caption, kTitle);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        HWND main = program.WaitMainWindow();
        EXPECT_FALSE(Exists(ProgramDriver::SettingsFile()));
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(WindowTitle(main), kTitle);
        EXPECT_EQ(program.Quit(main), 0u);
        EXPECT_FALSE(Exists(ProgramDriver::CrashMarker()));
    }
}

TEST_F(ProgramTest, SettingsOfAnotherVersionLoadNothingAndAreOverwritten)
{
    SaveInPlayerMode();
    std::string saved = mvxtest::readWholeText(ProgramDriver::SettingsFile());
    ASSERT_NE(saved.find("<versionString>2.0.1</versionString>"), std::string::npos);
    std::string old = saved;
    old.replace(old.find("2.0.1"), 5, "2.0.0");
    CreateDirectoryA(ProgramDriver::SettingsFolder().c_str(), nullptr);
    WriteText(ProgramDriver::SettingsFile(), old);

    ProgramDriver program;
    ASSERT_TRUE(program.Start());
    HWND main = program.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    // The saved player mode was not applied.
    EXPECT_EQ(WindowTitle(main), kTitle);
    EXPECT_EQ(program.Quit(main), 0u);
    EXPECT_TRUE(program.TraceHas("ArchiveException"));
    std::string now = mvxtest::readWholeText(ProgramDriver::SettingsFile());
    EXPECT_NE(now.find("<versionString>2.0.1</versionString>"), std::string::npos);
}

TEST_F(ProgramTest, UnwritableSettingsFileIsReportedAndKept)
{
    CreateDirectoryA(ProgramDriver::SettingsFolder().c_str(), nullptr);
    const std::string earlier = "<?xml version=\"1.0\" ?>\r\n<Morvantix><versionString>2.0.1</versionString></Morvantix>\r\n";
    WriteText(ProgramDriver::SettingsFile(), earlier);
    const std::string file = ProgramDriver::SettingsFile();

    ProgramDriver program;
    ASSERT_TRUE(program.Start());
    HWND main = program.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    // Another program holds the file, unshared, while this one exits.
    HANDLE held = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(program.Quit(main), 0u);
    CloseHandle(held);
    EXPECT_TRUE(program.TraceHas("Could not save the settings file")) << program.Trace();
    EXPECT_EQ(mvxtest::readWholeText(file), earlier);
    EXPECT_FALSE(Exists(ProgramDriver::CrashMarker()));
}

TEST_F(ProgramTest, EndOfTheSessionSavesLikeAnExit)
{
    ProgramDriver program;
    ASSERT_TRUE(program.Start());
    HWND main = program.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(Exists(ProgramDriver::CrashMarker()));
    DWORD_PTR result = 0;
    SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &result);
    SendMessageTimeoutA(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &result);
    EXPECT_TRUE(Exists(ProgramDriver::SettingsFile()));
    EXPECT_FALSE(Exists(ProgramDriver::CrashMarker()));
    // Windows ends the process without an exit.
    program.Kill();

    ProgramDriver next;
    ASSERT_TRUE(next.Start());
    HWND window = next.WaitMainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(next.Quit(window), 0u);
    EXPECT_EQ(next.Trace().find("crash"), std::string::npos);
}

TEST_F(ProgramTest, MainWindowLayoutTabsAndWindowCommands)
{
    ProgramDriver program;
    ASSERT_TRUE(program.Start());
    HWND main = program.WaitMainWindow();
    ASSERT_NE(main, nullptr);

    RECT client, window, work;
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, 778);
    EXPECT_EQ(client.bottom, 568);
    GetWindowRect(main, &window);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_NEAR((window.left + window.right) / 2, screenWidth / 2, 2);
    EXPECT_NEAR((window.top + window.bottom) / 2, screenHeight / 2, 40);

    // The tab strip where skinpos.ini puts it, its zones the modes.
    HWND strip = GetDlgItem(main, 1202);
    ASSERT_NE(strip, nullptr);
    RECT place;
    GetWindowRect(strip, &place);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&place), 2);
    EXPECT_EQ(place.left, 12);
    EXPECT_EQ(place.top, 8);
    mvxtest::SaveWindowShot(main, mvxtest::fixturePath("shell", "main_window.bmp"));

    struct Tab {
        int zone;
        const char* title;
    } tabs[] = {{127, "Tervalis Morvantix - Player"}, {195, "Tervalis Morvantix - Cutter"}, {255, kTitle}};
    for (const Tab& tab : tabs) {
        SCOPED_TRACE(tab.title);
        POINT at;
        ASSERT_TRUE(dialogdriver::SkinZoneCentre("tabs", tab.zone, at));
        DWORD_PTR result = 0;
        SendMessageTimeoutA(strip, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y), SMTO_NORMAL, 5000, &result);
        SendMessageTimeoutA(strip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y), SMTO_NORMAL, 5000, &result);
        SendMessageTimeoutA(strip, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y), SMTO_NORMAL, 5000, &result);
        EXPECT_EQ(WindowTitle(main), tab.title);
    }

    // Enter does nothing; "Always On Top" toggles the window's z-order.
    ProgramDriver::Command(main, IDOK);
    EXPECT_TRUE(IsWindow(main));
    ProgramDriver::Command(main, 32816);
    EXPECT_TRUE(GetWindowLongA(main, GWL_EXSTYLE) & WS_EX_TOPMOST);
    ProgramDriver::Command(main, 32816);
    EXPECT_FALSE(GetWindowLongA(main, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // The log window docks below the main window, which moves to the top.
    ProgramDriver::Command(main, 32791);
    // This program's, not a "Log" window another test shows on the display.
    HWND log = nullptr;
    for (DWORD process = 0; (log = FindWindowExA(nullptr, log, nullptr, "Log")) != nullptr;)
        if (GetWindowThreadProcessId(log, &process) && process == program.ProcessId())
            break;
    ASSERT_NE(log, nullptr);
    RECT mainRect, logRect;
    GetWindowRect(main, &mainRect);
    GetWindowRect(log, &logRect);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(mainRect.top, work.top);
    EXPECT_EQ(logRect.top, mainRect.bottom);
    EXPECT_EQ(logRect.left, mainRect.left);
    EXPECT_EQ(logRect.right, mainRect.right);
    EXPECT_EQ(logRect.bottom, work.bottom);

    // "Minimize To System Tray" hides the window; the tray's "Restore"
    // brings it back.
    ProgramDriver::Command(main, 32815);
    EXPECT_FALSE(IsWindowVisible(main));
    ProgramDriver::Command(main, 5711);
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_FALSE(IsIconic(main));

    // File > Quit closes it through WM_CLOSE.
    EXPECT_EQ(program.Quit(main), 0u);
    // Every handler traced its command first.
    for (const char* line : {"ACTION 32816", "ACTION 32791", "ACTION 32815", "ACTION 5711", "ACTION 32830"})
        EXPECT_TRUE(program.TraceHas(line)) << line;
}
