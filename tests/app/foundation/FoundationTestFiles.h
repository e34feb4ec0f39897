// Scratch folders for the foundation tests: one fresh folder per test case
// below the fixture folder, as a Windows path.
#pragma once

#include <string>

// "Z:\...\fixtures\foundation\<name>", emptied and made anew.
std::string FreshTestFolder(const std::string& name);
// The current test case's own folder (suite_name).
std::string CaseFolder();
// Writes text to a file; false on failure.
bool WriteTextFile(const std::string& path, const std::string& text);
// The whole file, or "" when it cannot be read.
std::string ReadTextFile(const std::string& path);
