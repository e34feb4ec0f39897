// Registry and trace fixtures of the decoder tests: a private key under
// HKEY_CURRENT_USER that is removed afterwards, and a capture of this
// module's debug trace into a file.
#pragma once

#include <windows.h>

#include <sstream>
#include <string>

#include "DebugTrace.h"
#include "TestFiles.h"

// A key of its own for each test process, so tests running in parallel
// never share values.
class TestKey {
public:
    explicit TestKey(const std::string& name)
    {
        std::ostringstream path;
        path << "SOFTWARE\\MorvantixTests\\" << name << "_" << GetCurrentProcessId();
        path_ = path.str();
        RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    }
    ~TestKey()
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, path_.c_str());
    }
    const char* path() const { return path_.c_str(); }

    static bool SetRaw(HKEY root, const std::string& key, const char* name, DWORD type, const void* data, DWORD size)
    {
        HKEY h;
        if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) != ERROR_SUCCESS)
            return false;
        const LONG rc = RegSetValueExA(h, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(h);
        return rc == ERROR_SUCCESS;
    }
    bool SetDword(const char* name, DWORD value, HKEY root = HKEY_CURRENT_USER) const
    {
        return SetRaw(root, path_, name, REG_DWORD, &value, sizeof value);
    }
    bool SetString(const char* name, const std::string& text, HKEY root = HKEY_CURRENT_USER) const
    {
        return SetRaw(root, path_, name, REG_SZ, text.c_str(), (DWORD)text.size() + 1);
    }

private:
    std::string path_;
};

// Sends this module's trace at TRACE level 1 (or the given level) and below
// to a file.
class TraceCapture {
public:
    explicit TraceCapture(DWORD level = 1)
    {
        std::ostringstream name;
        name << "mp2vdecode_test_" << GetCurrentProcessId();
        module_ = name.str();
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        file_ = std::string(dir) + module_ + ".log";
        DeleteFileA(file_.c_str());
        key_ = "SOFTWARE\\DebugVexa\\" + module_;
        TestKey::SetRaw(HKEY_CURRENT_USER, key_, "TRACE", REG_DWORD, &level, sizeof level);
        TestKey::SetRaw(HKEY_CURRENT_USER, key_, "LogToFile", REG_SZ, file_.c_str(), (DWORD)file_.size() + 1);
        DbgSetModuleName(module_.c_str());
    }
    ~TraceCapture()
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
        DbgSetModuleName("");
        DeleteFileA(file_.c_str());
    }
    std::string Text() const { return mvxtest::readWholeText(file_); }
    // How many lines end with this text.
    int Count(const std::string& text) const
    {
        const std::string all = Text();
        int n = 0;
        for (size_t at = 0; (at = all.find(text + "\r\n", at)) != std::string::npos; at += text.size())
            ++n;
        return n;
    }

private:
    std::string module_, file_, key_;
};
