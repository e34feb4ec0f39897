/*
 * Picks recorded log lines by prefix, runs a message loop for a bounded time, and builds fixture
 * paths through the shared test helper.
 */
#include "MediaGraphTestSupport.h"

#include "TestFiles.h"

#include <cstdlib>

std::vector<LoggedLine> RecordingLog::Starting(const std::string& prefix) const
{
    std::vector<LoggedLine> found;
    for (const LoggedLine& line : lines)
        if (line.text.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}

bool PumpMessages(DWORD ms, const std::function<bool()>& done)
{
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            if (done && done())
                return true;
        }
        if (done && done())
            return true;
        DWORD elapsed = GetTickCount() - start;
        // Leaving once elapsed reaches ms keeps the unsigned ms - elapsed below from wrapping into
        // a very long wait; with ms 0 the queue is still emptied once.
        if (elapsed >= ms)
            return done ? done() : false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - elapsed, QS_ALLINPUT);
    }
}

std::string FixturePath(const char* name)
{
    return mvxtest::fixturePath("mediagraph", name);
}
