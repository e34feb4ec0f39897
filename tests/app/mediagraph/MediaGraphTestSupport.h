// Helpers of the media graph tests: COM for a test, a recording log sink,
// a message loop for a while, and the WAV fixtures.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "iDirectShowLog.h"

struct ComScope {
    explicit ComScope(DWORD model = COINIT_APARTMENTTHREADED) { CoInitializeEx(nullptr, model); }
    ~ComScope() { CoUninitialize(); }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
};

struct LoggedLine {
    std::string text;
    int level;
    HRESULT code;
};

// Installed as the toolkit's sink while it lives.
class RecordingLog : public DirectShow::iDirectShowLog {
public:
    RecordingLog() { DirectShow::SetLog(this); }
    ~RecordingLog() { DirectShow::SetLog(nullptr); }
    RecordingLog(const RecordingLog&) = delete;
    RecordingLog& operator=(const RecordingLog&) = delete;

    void Log(const char* text, int level, HRESULT code) override { lines.push_back({text ? text : "", level, code}); }
    // The lines that begin with prefix.
    std::vector<LoggedLine> Starting(const std::string& prefix) const;

    std::vector<LoggedLine> lines;
};

// Runs this thread's message loop for up to ms milliseconds, or until done()
// (checked after every message) is true; returns done() at the end.
bool PumpMessages(DWORD ms, const std::function<bool()>& done = nullptr);

// The Windows path of a fixture file of this area ("Z:\...\mediagraph\name").
std::string FixturePath(const char* name);
