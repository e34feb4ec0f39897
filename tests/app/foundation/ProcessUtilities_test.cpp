// Waiting with a message pump, starting a helper program, shutdown results.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "FoundationTestFiles.h"
#include "ProcessUtilities.h"

namespace {

const char* kHelper = "foundation_run_helper.exe";

// The lines the helper wrote.
std::vector<std::string> HelperLines(const std::string& file)
{
    std::vector<std::string> lines;
    std::string text = mvxtest::readWholeText(file);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Without a final newline, end is npos and npos - start still exceeds what is left, so
        // substr takes the rest of the text.
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

}  // namespace

TEST(RunProgramAndWait, ReturnsTheExitCode)
{
    std::string out = CaseFolder() + "\\args.txt";
    EXPECT_EQ(RunProgramAndWait(kHelper, out.c_str(), "exit=3", nullptr), 3);
    EXPECT_EQ(RunProgramAndWait(kHelper, out.c_str(), nullptr, nullptr), 0);
    // The helper writes its argument count first, then one argument per line. A null argument is
    // not passed at all, so the second run reports 1, and nothing of the first run remains in the
    // file.
    EXPECT_EQ(HelperLines(out), (std::vector<std::string>{"1", out}));
}

TEST(RunProgramAndWait, MissingProgramIsMinusOne)
{
    std::string out = CaseFolder() + "\\args.txt";
    EXPECT_EQ(RunProgramAndWait("no_such_helper.exe", out.c_str(), "exit=3", nullptr), -1);
    EXPECT_EQ(RunProgramAndWait(nullptr, out.c_str(), nullptr, nullptr), -1);
    // The helper would have created this file in the freshly emptied folder, so its absence shows
    // that nothing was run.
    EXPECT_EQ(GetFileAttributesA(out.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A clean exit and a start that failed both answer 0; started tells them
// apart (a folder named like a program exists but cannot be started).
TEST(RunProgramAndWait, StartedTellsAFailedStartFromACleanExit)
{
    std::string out = CaseFolder() + "\\args.txt";
    // Before each call started holds the opposite of the expected answer, so a call that left it
    // alone would fail the check.
    bool started = false;
    EXPECT_EQ(RunProgramAndWait(kHelper, out.c_str(), nullptr, nullptr, &started), 0);
    EXPECT_TRUE(started);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string folder = self;
    // The + 1 keeps the backslash, which puts the folder next to the test program itself.
    folder = folder.substr(0, folder.find_last_of('\\') + 1) + "mvx_not_a_program.exe";
    CreateDirectoryA(folder.c_str(), nullptr);
    started = true;
    EXPECT_EQ(RunProgramAndWait("mvx_not_a_program.exe", out.c_str(), nullptr, nullptr, &started), 0);
    EXPECT_FALSE(started);
    started = true;
    EXPECT_EQ(RunProgramAndWait("no_such_helper.exe", out.c_str(), nullptr, nullptr, &started), -1);
    EXPECT_FALSE(started);
    // This folder lies outside the case folder, so emptying that one would not remove it.
    RemoveDirectoryA(folder.c_str());
}

TEST(RunProgramAndWait, EachArgumentStaysOne)
{
    std::string out = CaseFolder() + "\\my args.txt";
    // Spaces, inner quotes and a final backslash in one argument: unless it is doubled, that
    // backslash would escape the closing quote and swallow the next argument.
    const char* tricky = "C:\\My Videos\\a \"quoted\" name\\";
    EXPECT_EQ(RunProgramAndWait(kHelper, out.c_str(), tricky, "exit=7"), 7);
    EXPECT_EQ(HelperLines(out), (std::vector<std::string>{"3", out, tricky, "exit=7"}));
    // A text that tries to add arguments of its own stays one argument.
    EXPECT_EQ(RunProgramAndWait(kHelper, out.c_str(), "x\" \"exit=9", nullptr), 0);
    EXPECT_EQ(HelperLines(out), (std::vector<std::string>{"2", out, "x\" \"exit=9"}));
}

TEST(RunProgramAndWait, QuotingTable)
{
    struct Case {
        const char* argument;
        const char* quoted;
    };
    // Backslashes are doubled only where a quote follows, including the closing one. In the sixth
    // case two backslashes before a quote become four, plus one to escape the quote, five in all.
    // The last case has none before a quote, so its text is unchanged inside the quotes.
    const Case cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"two words", "\"two words\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir\\", "\"C:\\dir\\\\\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
        {"C:\\a b\\c", "\"C:\\a b\\c\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteArgument(c.argument), c.quoted) << c.argument;
}

namespace {

// Both are shared by the timer callback and the message pump tests. A test must set the count to 0
// and create the event before it starts the timer, since the callback acts only when the count
// reaches exactly 3.
int dispatched = 0;
HANDLE event = nullptr;

void CALLBACK CountTicks(HWND window, UINT, UINT_PTR id, DWORD)
{
    // The third tick stops the timer and then signals. As the callback runs only when a message is
    // dispatched, the event can never be set by a wait that does not pump.
    if (++dispatched == 3) {
        KillTimer(window, id);
        SetEvent(event);
    }
}

}  // namespace

TEST(MessagePump, WaitDispatchesUntilSignalled)
{
    dispatched = 0;
    // STATIC is a class Windows provides, so the test needs no window class or window procedure of
    // its own.
    HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // A timer that signals the event from inside the pump.
    event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetTimer(window, 1, 10, CountTicks);
    EXPECT_TRUE(WaitWithMessagePump(event));
    // The timer was killed on the third tick, so a higher count would mean ticks were delivered
    // after that.
    EXPECT_EQ(dispatched, 3);
    EXPECT_FALSE(WaitWithMessagePump(nullptr));
    // Gives the pump one message to take; the peek below then shows that the queue was drained
    // without blocking.
    PostMessageA(window, WM_NULL, 0, 0);
    PumpMessages(false);
    MSG left;
    EXPECT_FALSE(PeekMessageA(&left, nullptr, 0, 0, PM_NOREMOVE));
    CloseHandle(event);
    DestroyWindow(window);
}

TEST(MessagePump, AQuitRequestMetWhilePumpingIsHandedBack)
{
    HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    struct Pump {
        const char* name;
        void (*run)(HWND window);
    };
    // The lambdas capture nothing, which lets them convert to plain function pointers; the window
    // therefore comes in as a parameter.
    const Pump pumps[] = {
        {"PumpMessages", [](HWND) { PumpMessages(false); }},
        {"WaitWithMessagePump",
         [](HWND w) {
             // The wait ends from a timer, after the quit request was met.
             dispatched = 0;
             event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
             SetTimer(w, 1, 10, CountTicks);
             EXPECT_TRUE(WaitWithMessagePump(event));
             CloseHandle(event);
         }},
    };
    for (const Pump& pump : pumps) {
        SCOPED_TRACE(pump.name);
        PostMessageA(window, WM_NULL, 0, 0);
        // Windows reports a quit request only once the posted messages are gone, so the WM_NULL
        // above is met first and the quit afterwards, within the same pump run.
        PostQuitMessage(7);
        pump.run(window);
        MSG left = {};
        // The pump must have posted the quit again with its exit code 7, or an outer message loop
        // would never learn of it. The second peek below shows that it is handed back once only,
        // which also leaves the queue empty for the next pump.
        ASSERT_TRUE(PeekMessageA(&left, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(left.message, static_cast<UINT>(WM_QUIT));
        EXPECT_EQ(left.wParam, 7u);
        EXPECT_FALSE(PeekMessageA(&left, nullptr, 0, 0, PM_REMOVE));
    }
    DestroyWindow(window);
}

// A job calls back far more often than anyone looks: the first call, the
// start and end of each step and a call a few times a second get through.
TEST(ProgressPace, FirstCallEachEndAndAFewTimesASecond)
{
    ProgressPace pace(60);
    // The rows go to one pace object in order, so each answer depends on the calls before it. For
    // example, 100 of 100 is due the first time and not the second, and moving a row changes the
    // meaning of those after it.
    const struct {
        int done, total;
        bool due;
    } calls[] = {
        {0, 100, true},                       // the first
        {1, 100, false},                      // too soon
        {100, 100, true},                     // the end
        {100, 100, false},                    // the same end again
        {0, 0, true},                         // back to the start: the next step
        {5, 0, false},                        // no total: no end
        {5, 100, false},   {120, 100, true},  // the end, past the total
        {130, 100, false},
    };
    for (const auto& c : calls)
        EXPECT_EQ(pace.Due(c.done, c.total), c.due) << c.done << " of " << c.total;
    ::Sleep(80);
    // The 80 ms pause outlasts the pace of 60 ms, so a call past the end that would otherwise be
    // held back gets through.
    EXPECT_TRUE(pace.Due(140, 100));
    int due = 0;
    const DWORD start = ::GetTickCount();
    // The count stops at 299999 of 1000000, so no call here is let through for reaching the end.
    for (int i = 0; i < 300000; ++i)
        due += pace.Due(i, 1000000) ? 1 : 0;
    // The limit grows with the time the loop really took, so a slow machine does not fail it:
    // after 130 ms the division gives 2 and up to 4 calls may be due.
    EXPECT_LE(due, 2 + int((::GetTickCount() - start) / 60));
}

TEST(ShutdownSystem, ResultsOfEachStep)
{
    // Script and record of a faked system in one: the first four fields and record decide what the
    // steps answer, the others keep what ShutdownSystem passed to them.
    struct Calls {
        bool version = true;
        int privilege = 0;
        bool initiate = true;
        int exitSucceedsOnCall = 1;  // 0: never
        OSVERSIONINFOA record = {};
        DWORD seconds = 0;
        std::string message;
        std::vector<UINT> exitFlags;
    };
    // The steps hold calls by reference, so what they record reaches the test. The Calls object
    // must therefore outlive the platform made from it.
    auto platformOf = [](Calls& calls) {
        ShutdownPlatform platform;
        platform.getVersion = [&calls](OSVERSIONINFOA& v) {
            v = calls.record;
            return calls.version;
        };
        platform.enableShutdownPrivilege = [&calls] { return calls.privilege; };
        platform.initiateShutdown = [&calls](const char* message, DWORD seconds) {
            calls.message = message;
            calls.seconds = seconds;
            return calls.initiate;
        };
        platform.exitWindows = [&calls](UINT flags, DWORD reason) {
            EXPECT_EQ(reason, 0x80040000u);
            calls.exitFlags.push_back(flags);
            // Succeeds only on the call with the chosen number. The size is at least 1 after the
            // push, so 0 never matches and every call fails.
            return static_cast<int>(calls.exitFlags.size()) == calls.exitSucceedsOnCall;
        };
        return platform;
    };
    {
        Calls nt;
        nt.record.dwPlatformId = VER_PLATFORM_WIN32_NT;
        EXPECT_EQ(ShutdownSystem(60, platformOf(nt)), 0);
        EXPECT_EQ(nt.message, "System Shutdown");
        EXPECT_EQ(nt.seconds, 60u);
        // From here each failing step has its own result: 1 for the version query, the privilege
        // step's own 2 or 3 passed on, and 5 for a refused request. Each field is put back before
        // the next step is made to fail.
        nt.version = false;
        EXPECT_EQ(ShutdownSystem(60, platformOf(nt)), 1);
        nt.version = true;
        nt.privilege = 2;
        EXPECT_EQ(ShutdownSystem(60, platformOf(nt)), 2);
        nt.privilege = 3;
        EXPECT_EQ(ShutdownSystem(60, platformOf(nt)), 3);
        // A refused shutdown request is a failure, not a success.
        nt.privilege = 0;
        nt.initiate = false;
        EXPECT_EQ(ShutdownSystem(60, platformOf(nt)), 5);
    }
    {
        Calls old;
        old.record.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
        EXPECT_EQ(ShutdownSystem(60, platformOf(old)), 0);
        EXPECT_EQ(old.exitFlags, std::vector<UINT>{9});
        // The list's size is also the call counter, so it has to be emptied before each run or
        // exitSucceedsOnCall would count from the wrong place.
        old.exitFlags.clear();
        old.exitSucceedsOnCall = 2;
        EXPECT_EQ(ShutdownSystem(60, platformOf(old)), 0);
        // The second set of flags is tried only after the first has failed; the run before stopped
        // at 9. When both fail, the result is 4.
        EXPECT_EQ(old.exitFlags, (std::vector<UINT>{9, 1}));
        old.exitFlags.clear();
        old.exitSucceedsOnCall = 0;
        EXPECT_EQ(ShutdownSystem(60, platformOf(old)), 4);
    }
}
