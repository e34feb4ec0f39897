/*
 * Gives tests emptied scratch folders and a debug-trace log of their own. The folder for a test
 * case, the trace module name and the log path are built from the running test's suite and name,
 * so those helpers need a test in progress. A capture puts its levels and log path in the
 * registry, lets the trace library read them, deletes the key again, and later reads the log back
 * as separate lines.
 */
#include "FoundationTestFiles.h"

#include <cstdio>
#include <cstdlib>

#include <windows.h>

#include <gtest/gtest.h>

#include "DebugTrace.h"

namespace {

void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string path = folder + "\\" + name;
            // Read-only files and folders refuse deletion, so the attribute is cleared first. The
            // directory test below still uses the attributes the search returned.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &data));
        // An open search handle would keep the folder from being removed, so it is closed before
        // RemoveDirectoryA.
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

std::string FixtureRoot()
{
    std::string root = mvxtest::fixtureDir();
    if (root.empty()) {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        root = temp;
    }
    // GetTempPathA ends its path with a backslash; stripping it keeps the join below from doubling
    // the separator.
    while (!root.empty() && root.back() == '\\')
        root.pop_back();
    return root + "\\foundation";
}

}  // namespace

std::string FreshTestFolder(const std::string& name)
{
    std::string root = FixtureRoot();
    // CreateDirectoryA makes a single level, so the root has to exist before the named folder. A
    // root that is already there just makes the call fail, which is ignored.
    CreateDirectoryA(root.c_str(), nullptr);
    std::string folder = root + "\\" + name;
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

namespace {

std::string CaseName()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterized tests carry slashes in their names, which Windows would take for path
    // separators.
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

}  // namespace

std::string CaseFolder()
{
    return FreshTestFolder(CaseName());
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose flushes what is still buffered, so its result counts too. It stands before ok so that
    // a short write still closes the file.
    return std::fclose(file) == 0 && ok;
}

TraceCapture::TraceCapture(std::vector<std::pair<std::string, unsigned long>> levels)
{
    m_Module = "mvx" + CaseName() + ".exe";
    m_LogFile = FreshTestFolder(CaseName() + "_trace") + "\\trace.log";
    std::string keyName = "SOFTWARE\\DebugVexa\\" + m_Module;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        for (const auto& category : levels) {
            DWORD level = category.second;
            RegSetValueExA(key, category.first.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level),
                           sizeof(level));
        }
        RegSetValueExA(key, "LogToFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(m_LogFile.c_str()),
                       static_cast<DWORD>(m_LogFile.size() + 1));
        RegCloseKey(key);
    }
    DbgSetModuleName(m_Module.c_str());
    DbgInitialise(nullptr);  // reads the settings now, while the key is there
    RegDeleteKeyA(HKEY_CURRENT_USER, keyName.c_str());
}

TraceCapture::~TraceCapture()
{
    DbgTerminate();
    DbgSetModuleName(nullptr);
}

std::vector<std::string> TraceCapture::Lines()
{
    DbgTerminate();  // closes the file; a later line opens it again
    std::vector<std::string> lines;
    std::string text = mvxtest::readWholeText(m_LogFile);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Cuts at the first separator only: "a : b : c" becomes "b : c", and a line without one is
        // kept whole.
        size_t colon = line.find(" : ");
        lines.push_back(colon == std::string::npos ? line : line.substr(colon + 3));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}
