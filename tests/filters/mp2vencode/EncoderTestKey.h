// A settings subkey of the current test case under the module's key
// ("SOFTWARE\Tervalis\vexaPEG\MvxTest_<suite>_<test>"), made the
// process-wide settings key while the object lives and removed from the
// current user's registry when made and when destroyed: test processes
// share one prefix and run in parallel.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "TvStandardCheck.h"

class EncoderTestKey {
public:
    EncoderTestKey()
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        subkey_ = std::string("MvxTest_") + info->test_suite_name() + "_" + info->name();
        for (char& c : subkey_)
            if (c == '/')
                c = '_';
        path_ = "SOFTWARE\\Tervalis\\vexaPEG\\" + subkey_;
        RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
        M2vSetSettingsSubkey(subkey_.c_str());
    }
    ~EncoderTestKey()
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
        M2vSetSettingsSubkey("CodecSettings");
    }
    const char* Subkey() const { return subkey_.c_str(); }
    const char* Path() const { return path_.c_str(); }

    void SetDword(const char* name, DWORD value) const { Set(name, REG_DWORD, &value, sizeof value); }
    void SetText(const char* name, const std::string& text) const
    {
        Set(name, REG_SZ, text.c_str(), (DWORD)text.size() + 1);
    }
    void Set(const char* name, DWORD type, const void* data, DWORD size) const
    {
        HKEY h;
        ASSERT_EQ(
            RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
        RegSetValueExA(h, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(h);
    }
    // The value as stored: a DWORD as its number, a text as it is; "" when
    // missing.
    std::string Get(const char* name) const
    {
        HKEY h;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
            return "";
        char data[1024] = {};
        DWORD size = sizeof data - 1, type = 0;
        const LONG rc = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
        RegCloseKey(h);
        if (rc != ERROR_SUCCESS)
            return "";
        if (type == REG_DWORD)
            return std::to_string(*reinterpret_cast<int*>(data));
        return data;
    }

private:
    std::string subkey_, path_;
};
