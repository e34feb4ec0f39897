// Scratch folders for the foundation tests: one fresh folder per test case
// below the fixture folder, as a Windows path.
#pragma once

#include <string>

#include "TestFiles.h"

// "Z:\...\fixtures\foundation\<name>", emptied and made anew.
std::string FreshTestFolder(const std::string& name);
// The current test case's own folder (suite_name).
std::string CaseFolder();
// A folder nobody may create files in, not even root (the tests run as
// root, so permission bits would not stop them): /proc, seen through Wine.
inline std::string ReadOnlyFolder()
{
    return "Z:\\proc";
}
// Writes text to a file; false on failure.
bool WriteTextFile(const std::string& path, const std::string& text);

#include <vector>

#include <utility>

// Sends this process's debug trace (by default TRACE up to level 2; other
// categories as given, e.g. {{"LOCKING", 3}}) into a log file of the
// current test case while it lives (configured under a module name of its
// own, so that parallel tests do not meet).
class TraceCapture {
public:
    explicit TraceCapture(std::vector<std::pair<std::string, unsigned long>> levels = {{"TRACE", 2}});
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;
    // The lines written so far, each without its module and time prefix.
    std::vector<std::string> Lines();

private:
    std::string m_Module;
    std::string m_LogFile;
};
