// Files users have, started as the users start them
// (`Morvantix.exe /DVD <file>`): a WMV joins the convert list through our
// WM ASF Reader, and the program's modules show that our wmvcore.dll, the
// WMV writer's, never stands in for the platform's reader; an MP4, a MOV
// and a 3GP join it through our QuickTime source; damaged and
// unreadable files give the two messages of a source that does not open,
// and the program goes on and quits as always.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramDriver.h"
#include "TestFiles.h"

namespace {

// A file of the shell's sources, or of another area ("asfreader/av.wmv").
std::string Source(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return mvxtest::fixturePath(name.substr(0, name.find('/')), name.substr(name.find('/') + 1));
    return ProgramDriver::FixtureFolder("sources") + "\\" + name;
}

// The file names of the modules the process has loaded, lower case.
std::vector<std::string> Modules(HANDLE process)
{
    std::vector<HMODULE> handles(512);
    DWORD needed = 0;
    std::vector<std::string> names;
    if (!EnumProcessModules(process, handles.data(), static_cast<DWORD>(handles.size() * sizeof(HMODULE)), &needed))
        return names;
    handles.resize(std::min<size_t>(handles.size(), needed / sizeof(HMODULE)));
    for (HMODULE module : handles) {
        char path[MAX_PATH] = {};
        if (GetModuleFileNameExA(process, module, path, MAX_PATH)) {
            CharLowerA(path);
            names.push_back(path);
        }
    }
    return names;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The modules of that file name.
std::vector<std::string> Named(const std::vector<std::string>& modules, const std::string& name)
{
    std::vector<std::string> found;
    for (const std::string& m : modules)
        if (EndsWith(m, "\\" + name))
            found.push_back(m);
    return found;
}

// Waits until the program has dealt with its command-line file: the track
// is in the list (its source opened) or the failure is logged.
bool WaitForTheFile(ProgramDriver& program, bool added)
{
    for (int waited = 0; waited < 200; ++waited) {
        if (program.TraceHas("Could not add track."))
            return !added;
        if (added && !Named(Modules(program.Process()), "asfreader.dll").empty() &&
            program.TraceHas("Adding File"))
            return true;
        Sleep(100);
    }
    return false;
}

class ProgramSources : public testing::Test {
protected:
    void SetUp() override { ProgramDriver::ClearSettings(); }
    void TearDown() override { ProgramDriver::ClearSettings(); }
};

}  // namespace

TEST_F(ProgramSources, AWmvJoinsTheListThroughOurReaderBesideThePlatformsWmvcore)
{
    ProgramDriver program;
    ASSERT_TRUE(program.Start("/DVD \"" + Source("asfreader/av.wmv") + "\""));
    HWND main = program.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(WaitForTheFile(program, true)) << program.Trace();
    Sleep(2000);  // a reader that failed now would kill the process by now
    ASSERT_EQ(program.WaitExit(0), static_cast<DWORD>(STILL_ACTIVE)) << program.Trace();
    EXPECT_FALSE(program.TraceHas("Could not Add Stream Source"));

    const std::vector<std::string> modules = Modules(program.Process());
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    CharLowerA(system);
    // Our writer's wmvcore.dll is the one beside the program; any other
    // wmvcore the process holds is the platform's, from the system folder.
    const std::vector<std::string> wmvcore = Named(modules, "wmvcore.dll");
    ASSERT_FALSE(wmvcore.empty());
    bool ours = false;
    for (const std::string& m : wmvcore) {
        const bool beside = m.find(std::string("\\dist\\bin\\")) != std::string::npos;
        ours = ours || beside;
        if (!beside)
            EXPECT_EQ(m.rfind(std::string(system) + "\\", 0), 0u) << m;
    }
    EXPECT_TRUE(ours);
    // The reader is ours: the platform's (qasf) reads through wmvcore.
    EXPECT_EQ(Named(modules, "asfreader.dll").size(), 1u);
    EXPECT_EQ(program.Quit(main), 0u);
}

TEST_F(ProgramSources, TheQuickTimeFamilyJoinsTheListThroughOurSource)
{
    for (const char* name : {"asfreader/av.mp4", "asfreader/av.mov", "asfreader/av.3gp"}) {
        SCOPED_TRACE(name);
        ProgramDriver program;
        ASSERT_TRUE(program.Start("/DVD \"" + Source(name) + "\""));
        HWND main = program.WaitMainWindow();
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(WaitForTheFile(program, true)) << program.Trace();
        EXPECT_FALSE(program.TraceHas("Could not Add Stream Source")) << program.Trace();
        EXPECT_FALSE(program.TraceHas("Only Quicktime Files"));
        EXPECT_EQ(program.WaitExit(0), static_cast<DWORD>(STILL_ACTIVE));
        EXPECT_EQ(program.Quit(main), 0u);
    }
}

TEST_F(ProgramSources, AFileNoFilterReadsGivesTheTwoMessagesAndTheProgramGoesOn)
{
    for (const char* name : {"asfreader/cut.wmv", "damaged.mp4"}) {
        SCOPED_TRACE(name);
        ProgramDriver program;
        ASSERT_TRUE(program.Start("/DVD \"" + Source(name) + "\""));
        HWND main = program.WaitMainWindow();
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(WaitForTheFile(program, false)) << program.Trace();
        EXPECT_TRUE(program.TraceHas("Could not Add Stream Source.")) << program.Trace();
        EXPECT_TRUE(program.TraceHas("Could not add track."));
        EXPECT_EQ(program.WaitExit(0), static_cast<DWORD>(STILL_ACTIVE));
        EXPECT_EQ(program.Quit(main), 0u);
    }
}
