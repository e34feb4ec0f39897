// Helpers of the multiplex tool's graph tests: fixture paths, a graph
// manager that can save itself (Wine's cannot), and in-process classes
// that hide a registered class or stand in for a multiplexer.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <string>
#include <vector>

#include "iDirectShowLog.h"

namespace graphtest {

struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComScope() { CoUninitialize(); }
};

// The toolkit's log lines while it lives.
class RecordingLog : public DirectShow::iDirectShowLog {
public:
    RecordingLog() { DirectShow::SetLog(this); }
    ~RecordingLog() { DirectShow::SetLog(nullptr); }
    void Log(const char* text, int, HRESULT) override { lines.push_back(text ? text : ""); }
    bool Has(const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line == text)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

std::string in(const std::string& name);
std::string out(const std::string& name);

// What happened, in order: "save" for every graph save, "box: <text>" for
// every box of the graphs (installed by BoxRecorder).
extern std::vector<std::string> g_events;

class BoxRecorder {
public:
    BoxRecorder();
    ~BoxRecorder();
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;
    std::vector<std::string> Boxes() const;
};

// Wine's graph manager with IPersistStream added: a save writes a marker
// into the stream and records "save". The caller owns the reference.
IUnknown* CreateSavingGraph();

// While it lives, every graph manager the process creates is such a saving
// one (for graphs that code under test makes itself).
class SavingGraphRegistration {
public:
    SavingGraphRegistration();
    ~SavingGraphRegistration();
    SavingGraphRegistration(const SavingGraphRegistration&) = delete;
    SavingGraphRegistration& operator=(const SavingGraphRegistration&) = delete;
    bool Active() const { return m_cookie != 0; }

private:
    DWORD m_cookie = 0;
};

// Waits for the graph to end: EC_COMPLETE, EC_ERRORABORT or 0 on time-out.
long WaitForEnd(IUnknown* graph, DWORD timeoutMs);

// True when both files hold the same bytes (and could be read).
bool SameBytes(const std::string& a, const std::string& b);

}  // namespace graphtest
