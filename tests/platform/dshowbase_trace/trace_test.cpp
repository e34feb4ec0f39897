// The debug trace, driven through the registry as a module sees it.
#include <gtest/gtest.h>
#include <windows.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DebugTrace.h"
#include "TestFiles.h"

namespace {

// Drives the trace the way a module meets it: a test writes levels and a log target under this
// root, names the module, calls DbgInitialise, emits lines, ends the trace and reads the log file
// back. ScopedKey owns the registry changes, Lines splits the log, and TextAfterPrefix checks and
// strips the start of a line. The trace's state belongs to the whole process, so the order name,
// initialise, log, terminate matters, and the fixture ends the trace after each test. The console
// test runs this same program as a child and reads its report through a pipe.
const char kRoot[] = "SOFTWARE\\DebugVexa\\";

std::string TempFile(const char* tag)
{
    // The process id keeps runs at the same time apart. The path is only a name here; the trace
    // creates the file.
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::ostringstream name;
    name << dir << "mvx_trace_" << tag << "_" << GetCurrentProcessId() << ".log";
    // Logs are appended to, as the global key test relies on, so a leftover from an earlier run
    // would add lines to the count.
    DeleteFileA(name.str().c_str());
    return name.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    // "a\r\nb\r\n" gives "a" and "b": the breaks are found at 1 and 4, so start moves to 3 and
    // then to 6, the size of the text. An empty text gives no lines and passes the end check.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // Text after the last CR LF is not returned as a line; it shows up as this failure instead.
    EXPECT_EQ(start, text.size()) << "last line not ended by CR LF";
    return lines;
}

// A registry key written for one test and removed (or restored) after it.
class ScopedKey {
public:
    ScopedKey(HKEY root, const std::string& sub) : root_(root), path_(kRoot + sub)
    {
        // Probe before creating: RegCreateKeyExA also opens a key that is already there, so
        // afterwards the two cases would look alike and the destructor could delete a user's own
        // key.
        HKEY probe;
        existed_ = RegOpenKeyExA(root_, path_.c_str(), 0, KEY_READ, &probe) == ERROR_SUCCESS;
        if (existed_)
            RegCloseKey(probe);
        // Missing parent keys are created too. Under HKEY_LOCAL_MACHINE this normally needs an
        // elevated process.
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root_, path_.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key_, NULL));
    }
    ~ScopedKey()
    {
        // Values are put back in the order they were saved, which relies on a test setting each
        // name only once per object. Names that had no value before are deleted.
        for (auto& saved : saved_) {
            if (saved.present)
                RegSetValueExA(key_, saved.name.c_str(), 0, saved.type,
                               reinterpret_cast<const BYTE*>(saved.data.data()), static_cast<DWORD>(saved.data.size()));
            else
                RegDeleteValueA(key_, saved.name.c_str());
        }
        // The handle is closed first because a deleted registry key only disappears once its last
        // handle is closed.
        RegCloseKey(key_);
        if (!existed_)
            RegDeleteKeyA(root_, path_.c_str());
    }
    void SetDword(const char* name, DWORD value)
    {
        // The old value has to be saved before it is overwritten.
        Save(name);
        RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    }
    void SetString(const char* name, const std::string& value)
    {
        Save(name);
        // The size counts the terminating null, which REG_SZ data is expected to include.
        RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    }

private:
    // What a value held before the test; type and data mean something only when present is true.
    struct Saved {
        std::string name;
        bool present;
        DWORD type;
        std::string data;
    };
    void Save(const char* name)
    {
        Saved s{name, false, 0, std::string(1024, '\0')};
        // In: the room in the buffer. Out: the number of bytes the value takes.
        DWORD size = static_cast<DWORD>(s.data.size());
        s.present =
            RegQueryValueExA(key_, name, NULL, &s.type, reinterpret_cast<BYTE*>(&s.data[0]), &size) == ERROR_SUCCESS;
        // Cuts the buffer to the bytes read, so that the restored value gets its former size and
        // not the zero padding.
        s.data.resize(size);
        saved_.push_back(s);
    }
    HKEY root_;
    std::string path_;
    bool existed_ = false;
    HKEY key_ = NULL;
    std::vector<Saved> saved_;
};

// Every line must start with the module name and the thread/time prefix.
std::string Prefix(const std::string& module)
{
    // The longest result is "(tid ", eight hex digits, ") " and the null: 16 characters.
    char tid[32];
    // This is the id of the calling thread, so the prefix fits only lines written by the thread
    // that checks them.
    wsprintfA(tid, "(tid %x) ", GetCurrentThreadId());
    return module + tid;
}

// "<module>(tid <tid>) <8-wide ms> : " -> the text after it, or "" + failure.
std::string TextAfterPrefix(const std::string& line, const std::string& module)
{
    std::string prefix = Prefix(module);
    if (line.compare(0, prefix.size(), prefix) != 0) {
        ADD_FAILURE() << "bad prefix: " << line;
        return "";
    }
    // After the prefix come 8 characters of time and 3 of " : ", so the text starts 11 characters
    // on. In "      12 : abc" that leaves "abc".
    std::string ms = line.substr(prefix.size(), 8);
    EXPECT_EQ(8u, ms.size());
    EXPECT_NE(ms.find_first_of("0123456789"), std::string::npos) << line;
    // Together with the check above: padding blanks are allowed, but at least one digit must be
    // there.
    EXPECT_EQ(ms.find_first_not_of(" 0123456789"), std::string::npos) << line;
    EXPECT_EQ(" : ", line.substr(prefix.size() + 8, 3)) << line;
    return line.substr(prefix.size() + 11);
}

class TraceTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well, so no test leaves its log open for the next. Most tests
    // have already ended the trace by then, so a second DbgTerminate must do no harm.
    void TearDown() override { DbgTerminate(); }
};

TEST_F(TraceTest, ModuleLevelDecidesWhichLinesReachTheFile)
{
    const std::string module = "mvxTraceLevels.exe";
    const std::string log = TempFile("levels");
    {
        // The key lives only for this block. The checks below therefore also show that the
        // settings read by DbgInitialise stay in force once the registry values are gone.
        ScopedKey key(HKEY_CURRENT_USER, module);
        key.SetDword("TRACE", 2);
        key.SetString("LogToFile", log);
        DbgSetModuleName(module.c_str());
        DbgInitialise(NULL);
    }
    EXPECT_STREQ(module.c_str(), DbgGetModuleName());
    EXPECT_STREQ(log.c_str(), DbgGetLogFileName());
    EXPECT_TRUE(DbgCheckModuleLevel(LOG_TRACE, 2));
    EXPECT_FALSE(DbgCheckModuleLevel(LOG_TRACE, 3));
    EXPECT_FALSE(DbgCheckModuleLevel(LOG_ERROR, 1));
    // One enabled category is enough: TRACE reaches level 2 although ERROR stays at 0.
    EXPECT_TRUE(DbgCheckModuleLevel(LOG_ERROR | LOG_TRACE, 2));
    EXPECT_TRUE(DbgCheckModuleLevel(LOG_ERROR, 0));  // unset categories keep level 0

    int evaluated = 0;
    DbgLog((LOG_TRACE, 2, "level two %d", 42));
    // The increment shows whether DbgLog skips its arguments for a line that is off; a plain
    // function call would always evaluate them.
    DbgLog((LOG_TRACE, 3, "level three %d", ++evaluated));
    DbgLog((LOG_ERROR, 0, "error %s", "zero"));
    EXPECT_EQ(0, evaluated) << "arguments of a disabled line are not evaluated";
    // The trace is ended before the log is read, so the result does not depend on when lines are
    // flushed.
    DbgTerminate();

    std::vector<std::string> lines = Lines(mvxtest::readWholeText(log));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("level two 42", TextAfterPrefix(lines[0], module));
    EXPECT_EQ("error zero", TextAfterPrefix(lines[1], module));
    DeleteFileA(log.c_str());
}

TEST_F(TraceTest, GlobalKeyAppliesWhenTheModuleKeyIsAbsent)
{
    const std::string module = "mvxTraceGlobal.dll";
    const std::string log = TempFile("global");
    {
        // This key is machine-wide, and other modules read it while the test runs, hence the
        // filter on the module name further down.
        ScopedKey global(HKEY_LOCAL_MACHINE, "GLOBAL");
        global.SetDword("CUSTOM1", 3);
        global.SetString("LogToFile", log);
        DbgSetModuleName(module.c_str());
        DbgInitialise(NULL);
        EXPECT_TRUE(DbgCheckModuleLevel(LOG_CUSTOM1, 3));
        EXPECT_FALSE(DbgCheckModuleLevel(LOG_CUSTOM1, 4));
        DbgLog((LOG_CUSTOM1, 3, "from global"));
        DbgLog((LOG_CUSTOM1, 4, "too detailed"));
        // Ends the first session so that the next DbgInitialise reads the registry afresh, now
        // with a module key in place.
        DbgTerminate();

        // A module key replaces the values it holds; the others stay global.
        ScopedKey own(HKEY_CURRENT_USER, module);
        // The module key lowers CUSTOM1 from 3 to 1 and has no LogToFile, so the log path still
        // has to come from GLOBAL.
        own.SetDword("CUSTOM1", 1);
        DbgInitialise(NULL);
        EXPECT_FALSE(DbgCheckModuleLevel(LOG_CUSTOM1, 2));
        EXPECT_STREQ(log.c_str(), DbgGetLogFileName());
        DbgLog((LOG_CUSTOM1, 2, "hidden by the module key"));
        DbgLog((LOG_CUSTOM1, 1, "module level"));
        DbgTerminate();
    }
    std::vector<std::string> lines;
    for (const std::string& line : Lines(mvxtest::readWholeText(log)))
        if (line.compare(0, module.size(), module) == 0)
            lines.push_back(line);  // other modules may share it
    // One line from each session: the second one added to the log and did not start it anew.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("from global", TextAfterPrefix(lines[0], module));
    EXPECT_EQ("module level", TextAfterPrefix(lines[1], module));
    DeleteFileA(log.c_str());
}

TEST_F(TraceTest, TextGivenAsDataIsWrittenLiterally)
{
    const std::string module = "mvxTraceLiteral.exe";
    const std::string log = TempFile("literal");
    {
        ScopedKey key(HKEY_CURRENT_USER, module);
        key.SetString("LogToFile", log);
        DbgSetModuleName(module.c_str());
        DbgInitialise(NULL);
    }
    // Taken as a format string, this would fetch arguments that were never passed, and %n would
    // even write through one. It must come out unchanged both as a "%s" argument and through
    // DbgLogString.
    const char* hostile = "name %s%n%x 100%";
    DbgLog((LOG_TRACE, 0, "%s", hostile));
    DbgLogString(LOG_TRACE, 0, hostile);
    // The key sets no TRACE level, so TRACE stays at 0 and this line is dropped: four calls, three
    // lines.
    DbgLogString(LOG_TRACE, 1, "not at level 1");
    // The "!" behind the 5000 characters proves that the end of a long line is kept.
    std::string longText(5000, 'x');
    DbgLog((LOG_TRACE, 0, "%s!", longText.c_str()));
    DbgTerminate();

    std::vector<std::string> lines = Lines(mvxtest::readWholeText(log));
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(hostile, TextAfterPrefix(lines[0], module));
    EXPECT_EQ(hostile, TextAfterPrefix(lines[1], module));
    EXPECT_EQ(longText + "!", TextAfterPrefix(lines[2], module)) << "long lines are whole";
    DeleteFileA(log.c_str());
}

TEST_F(TraceTest, LinesFromSeveralThreadsStayWhole)
{
    const std::string module = "mvxTraceThreads.exe";
    const std::string log = TempFile("threads");
    {
        ScopedKey key(HKEY_CURRENT_USER, module);
        key.SetDword("LOCKING", 5);
        key.SetString("LogToFile", log);
        DbgSetModuleName(module.c_str());
        DbgInitialise(NULL);
    }
    const int kThreads = 4, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                DbgLog((LOG_LOCKING, 5, "thread %d line %d end", t, i));
        });
    for (auto& th : threads)
        th.join();
    // Only after every writer has been joined, since the trace is shared by all of them.
    DbgTerminate();

    std::vector<std::string> lines = Lines(mvxtest::readWholeText(log));
    ASSERT_EQ(static_cast<size_t>(kThreads * kLines), lines.size());
    // next[t] is the line number expected next from thread t. Threads may interleave freely, but
    // each must count 0, 1, 2 and so on.
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : lines) {
        // Prefix() cannot be used here: it would give the id of this thread and not of the writer.
        ASSERT_EQ(0u, line.find(module + "(tid ")) << line;
        int t = -1, i = -1;
        size_t at = line.find(" : thread ");
        ASSERT_NE(std::string::npos, at) << line;
        ASSERT_EQ(2, sscanf(line.c_str() + at, " : thread %d line %d end", &t, &i)) << line;
        ASSERT_TRUE(t >= 0 && t < kThreads);
        EXPECT_EQ(next[t]++, i) << "lines of one thread keep their order";
        // " end" must be the last 4 characters, so a line with another one's text run into it is
        // caught.
        EXPECT_EQ(line.size() - 4, line.rfind(" end"));
    }
    DeleteFileA(log.c_str());
}

TEST_F(TraceTest, WithoutConfigurationOnlyLevelZeroIsOn)
{
    // No key is written for this name, so the defaults apply as long as the machine's GLOBAL key
    // sets no levels either.
    DbgSetModuleName("mvxTraceUnconfigured.exe");
    DbgInitialise(NULL);
    EXPECT_TRUE(DbgCheckModuleLevel(LOG_TRACE, 0));
    EXPECT_FALSE(DbgCheckModuleLevel(LOG_TRACE, 1));
    EXPECT_FALSE(DbgCheckModuleLevel(0, 0)) << "no category, nothing enabled";
    EXPECT_EQ(INFINITE, DbgGetWaitTimeout());
}

TEST_F(TraceTest, ModuleNameComesFromTheModuleFileUnlessSet)
{
    // Drops the name an earlier test may have set; otherwise the module handle below would be
    // ignored, as the last check of this test shows.
    DbgSetModuleName(NULL);
    DbgInitialise(GetModuleHandleA(NULL));
    // Has to follow the name of the test executable if the build renames it.
    EXPECT_STREQ("platform_trace_test.exe", DbgGetModuleName());
    DbgSetModuleName("mvxTraceNamed.exe");
    EXPECT_STREQ("mvxTraceNamed.exe", DbgGetModuleName());
    DbgTerminate();
    DbgInitialise(GetModuleHandleA(NULL));
    EXPECT_STREQ("mvxTraceNamed.exe", DbgGetModuleName()) << "a set name survives re-initialisation";
}

// "Console" opens a console titled "vexaco Debug Output" and writes there.
TEST_F(TraceTest, ConsoleOutputOpensATitledConsole)
{
    const std::string module = "mvxTraceConsole.exe";
    // Kept until the end of the test, because the child process reads it in its own DbgInitialise.
    ScopedKey key(HKEY_CURRENT_USER, module);
    key.SetString("LogToFile", "Console");

    // TRUE makes both pipe ends inheritable, which the child needs to write its report.
    SECURITY_ATTRIBUTES sa = {sizeof(sa), NULL, TRUE};
    HANDLE readEnd = NULL, writeEnd = NULL;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &sa, 0));
    // The child needs only the write end, so the read end is kept from it.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    char exe[MAX_PATH];
    GetModuleFileNameA(NULL, exe, MAX_PATH);
    std::string command = std::string("\"") + exe + "\" --console-child " + module;
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    // DETACHED_PROCESS starts the child without a console. A process can have only one, so with an
    // inherited console the trace could not open its own.
    ASSERT_TRUE(CreateProcessA(NULL, &command[0], NULL, NULL, TRUE, DETACHED_PROCESS, NULL, NULL, &si, &pi));
    // The parent's copy must go before reading: the pipe reports its end only when no write handle
    // is left, and the loop below would wait forever.
    CloseHandle(writeEnd);
    std::string output;
    char buffer[512];
    DWORD n = 0;
    while (ReadFile(readEnd, buffer, sizeof(buffer), &n, NULL) && n)
        output.append(buffer, n);
    CloseHandle(readEnd);
    // Waits only after the pipe is drained, so a child blocked on a full pipe cannot stall the
    // test.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 10000));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    std::vector<std::string> lines = Lines(output);
    ASSERT_EQ(2u, lines.size()) << output;
    EXPECT_EQ("title=vexaco Debug Output", lines[0]);
    // The child reads up to 255 character cells, which can span several console rows and brings
    // padding blanks along, so the text is searched for and not compared whole.
    EXPECT_EQ(0u, lines[1].find("screen=" + module + "(tid ")) << lines[1];
    EXPECT_NE(std::string::npos, lines[1].find(" : to the console 7")) << lines[1];
}

}  // namespace
