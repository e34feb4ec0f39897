// This exe's debug trace at TRACE level 1 in a file of its own while the
// object lives.
#pragma once

#include <windows.h>

#include <string>

#include "DebugTrace.h"
#include "TestFiles.h"

class TraceFile {
public:
    // The order matters: a log left under the same name is deleted, the registry values are
    // written, and the module name is set last, when its key is already complete. The process id
    // in the name keeps test processes running side by side apart.
    TraceFile()
    {
        module_ = "mpaudenc_test_" + std::to_string(GetCurrentProcessId());
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        file_ = std::string(dir) + module_ + ".log";
        DeleteFileA(file_.c_str());
        key_ = "SOFTWARE\\DebugVexa\\" + module_;
        HKEY h;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) ==
            ERROR_SUCCESS) {
            const DWORD level = 1;
            RegSetValueExA(h, "TRACE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level), sizeof level);
            // A REG_SZ size counts the terminating null, hence the + 1.
            RegSetValueExA(h, "LogToFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(file_.c_str()),
                           (DWORD)file_.size() + 1);
            RegCloseKey(h);
        }
        DbgSetModuleName(module_.c_str());
    }
    ~TraceFile()
    {
        // Clears the name before the key and the log it refers to are deleted.
        DbgSetModuleName("");
        RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
        DeleteFileA(file_.c_str());
    }
    // Rereads the file on each call, so text logged since the last call is found.
    bool Has(const std::string& text) const { return mvxtest::readWholeText(file_).find(text) != std::string::npos; }

private:
    std::string module_, file_, key_;
};
