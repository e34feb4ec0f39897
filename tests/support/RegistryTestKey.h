// A registry key of the current test case, "Software\MvxTest\<suite>_<test>",
// removed from HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE when made and when
// destroyed (tests of one prefix run in parallel: each case its own key).
//
//   RegistryTestKey key;
//   key.SetDword(HKEY_LOCAL_MACHINE, "Preset", 7);
//   key.SetText(HKEY_CURRENT_USER, "Name", "x");
//   key.Create(HKEY_CURRENT_USER);               // an empty key
//   GetSettingInt(key.Path(), "Preset", 0);
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

class RegistryTestKey {
public:
    RegistryTestKey()
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        m_path = std::string("Software\\MvxTest\\") + info->test_suite_name() + "_" + info->name();
        Remove();
    }
    ~RegistryTestKey() { Remove(); }
    RegistryTestKey(const RegistryTestKey&) = delete;
    RegistryTestKey& operator=(const RegistryTestKey&) = delete;

    const char* Path() const { return m_path.c_str(); }

    void Create(HKEY root) const { Set(root, nullptr, 0, nullptr, 0); }
    void Set(HKEY root, const char* name, DWORD type, const void* data, DWORD size) const
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(root, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        if (name) {
            EXPECT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        }
        RegCloseKey(key);
    }
    void SetDword(HKEY root, const char* name, DWORD value) const { Set(root, name, REG_DWORD, &value, sizeof value); }
    // A text value, with or without its terminating NUL.
    void SetText(HKEY root, const char* name, const char* text, bool withNul = true) const
    {
        Set(root, name, REG_SZ, text, static_cast<DWORD>(std::strlen(text) + (withNul ? 1 : 0)));
    }

private:
    void Remove() const
    {
        RegDeleteKeyA(HKEY_CURRENT_USER, m_path.c_str());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, m_path.c_str());
    }
    std::string m_path;
};
