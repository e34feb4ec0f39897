// VexaBurn.exe as the program starts it: "<exe>" "<image>" burn. The
// program is a process of its own, so these tests script the real
// stand-ins' key (one exe at a time holds it) rather than a private hive.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "RecorderScript.h"

namespace {

// Starts the burn program as a child process against a scripted recorder and judges it by its exit
// code, the files in the disc folder and its argument log. Settings reach the child only through
// the script, which is cleared before and after each test so that nothing carries over. Run waits
// for the child, so the files can be checked as soon as it returns.
class BurnProgram : public testing::Test {
protected:
    void SetUp() override
    {
        RecorderScript::Clear();
        script.Device(0, "WRITER", {"WriteCDR", "WriteDVDR"});
        script.Text("", "DiscFolder", Disc());
        script.Text("", "ProgramLog", scratch.Path("args.log"));
    }
    void TearDown() override { RecorderScript::Clear(); }

    std::string Disc() const { return scratch.Path("disc"); }

    // The exit code; -1 when the program did not start.
    static int Run(const std::string& arguments)
    {
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, sizeof self);
        std::string exe = self;
        // The program is expected beside the test's own exe: the path is cut behind its last
        // backslash and the name added.
        exe = exe.substr(0, exe.find_last_of('\\') + 1) + "VexaBurn.exe";
        // The quotes keep a path with spaces together as one argument.
        std::string line = "\"" + exe + "\" " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process;
        if (!CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return -1;
        // If the minute runs out, the code read below is STILL_ACTIVE, 259, which no test expects.
        WaitForSingleObject(process.hProcess, 60000);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        return static_cast<int>(code);
    }

    ScratchFolder scratch;
    RecorderScript script;
};

}  // namespace

TEST_F(BurnProgram, BurnsTheImageAndLogsItsArguments)
{
    // The space in the name checks that the quoted path arrives as a single argument.
    std::string image = scratch.File("my image.iso", 1 << 20);
    ASSERT_EQ(Run("\"" + image + "\" burn"), 0);
    EXPECT_TRUE(ScratchFolder::Read(Disc() + "\\my image.iso") == ScratchFolder::Read(image));
    std::string log = ScratchFolder::Read(scratch.Path("args.log"));
    // The folder before the exe's name varies, so the search starts at the name.
    EXPECT_NE(log.find("VexaBurn.exe\" \"" + image + "\" burn\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("argument 1: " + image + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("argument 2: burn\r\n"), std::string::npos) << log;

    // A cue sheet by its ending burns with its bin.
    std::string cue = scratch.Write("svcd.cue", "FILE \"svcd.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n");
    scratch.File("svcd.bin", 2352 * 10);
    ASSERT_EQ(Run("\"" + cue + "\" burn"), 0);
    // The first image is still there because the folder is not emptied between the two runs.
    EXPECT_EQ(ScratchFolder::Names(Disc()), (std::vector<std::string>{"my image.iso", "svcd.bin", "svcd.cue"}));
}

TEST_F(BurnProgram, ExitsWithTheFailureAndLeavesNoDisc)
{
    scratch.Write("lonely.cue", "FILE \"lonely.bin\" BINARY\r\n");
    scratch.File("big.iso", 4 * 2048);
    scratch.File("good.iso", 3 << 20);
    // Each cause has its own code: 1 for a missing image, 2 for a sheet without its bin, 3 for 4
    // sectors on a medium of 3, 4 for a write error, and 64 when the verb is missing or unknown.
    struct Case {
        const char* arguments;
        DWORD sectors, writeError;
        int code;
    } cases[] = {
        {"\"missing.iso\" burn", 0, 0, 1}, {"\"lonely.cue\" burn", 0, 0, 2}, {"\"big.iso\" burn", 3, 0, 3},
        {"\"good.iso\" burn", 0, 1, 4},    {"\"good.iso\"", 0, 0, 64},      {"\"good.iso\" erase", 0, 0, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Both values are written for every case, so the write error of the fourth does not reach
        // the fifth.
        script.Number("Devices\\0", "MediumSectors", c.sectors);
        script.Number("", "WriteError", c.writeError);
        std::string arguments = c.arguments;
        // Position 1 is just behind the opening quote, so "big.iso" becomes the full path inside
        // the same quotes.
        arguments.insert(1, scratch.Path(""));
        EXPECT_EQ(Run(arguments), c.code);
        EXPECT_TRUE(ScratchFolder::Names(Disc()).empty());
    }
}
