#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

// Runs an exe built beside this one; its exit code, or a failure when it
// does not end within ten seconds.
testing::AssertionResult RunSibling(const char* exe, DWORD& code)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string dir(self);
    dir.resize(dir.find_last_of("\\/") + 1);
    std::string cmd = "\"" + dir + exe + "\"";

    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return testing::AssertionFailure() << "error " << GetLastError();
    DWORD wait = WaitForSingleObject(pi.hProcess, 10000);
    code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    if (wait != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (wait != WAIT_OBJECT_0)
        return testing::AssertionFailure() << exe << " did not end";
    return testing::AssertionSuccess();
}

}  // namespace

TEST(Crash, CrashingChildExitsNonZeroWithinSeconds)
{
    DWORD code = 0;
    ASSERT_TRUE(RunSibling(CRASHER_EXE, code));
    EXPECT_NE(code, 0u);
}

// A case that ends its process with exit(0) leaves no zero exit code behind
// for ctest to take for a pass.
TEST(Crash, ATestExeEndedByItsCaseFails)
{
    DWORD code = 0;
    ASSERT_TRUE(RunSibling(QUITTER_EXE, code));
    EXPECT_EQ(code, 3u);
}
