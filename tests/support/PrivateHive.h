// Points one of this process's predefined registry roots (HKEY_CURRENT_USER,
// HKEY_CLASSES_ROOT) at an empty private key of the current test case while
// it lives, so that a test can write what the code under test reads, or
// hide what the machine has, without other test processes seeing it. The
// private key, "Software\MvxHive\<suite>_<test>_<n>" in the real user hive,
// is deleted with all it holds when made and when the object goes.
//
//   PrivateHive user(HKEY_CURRENT_USER);
//   ASSERT_TRUE(user.Ok());
//   // ... HKEY_CURRENT_USER\X now means the private key's X
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

class PrivateHive {
public:
    explicit PrivateHive(HKEY root) : m_root(root)
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        m_name = std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                 std::to_string(reinterpret_cast<UINT_PTR>(root) & 0xFF);
        // A handle of the parent itself, so that removing the key later is
        // not redirected by another override.
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\MvxHive", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_parent,
                            nullptr) != ERROR_SUCCESS)
            return;
        RegDeleteTreeA(m_parent, m_name.c_str());
        if (RegCreateKeyExA(m_parent, m_name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr) ==
            ERROR_SUCCESS)
            m_ok = RegOverridePredefKey(root, m_key) == ERROR_SUCCESS;
    }
    ~PrivateHive()
    {
        if (m_ok)
            RegOverridePredefKey(m_root, nullptr);
        if (m_key)
            RegCloseKey(m_key);
        if (m_parent) {
            RegDeleteTreeA(m_parent, m_name.c_str());
            RegCloseKey(m_parent);
        }
    }
    PrivateHive(const PrivateHive&) = delete;
    PrivateHive& operator=(const PrivateHive&) = delete;

    bool Ok() const { return m_ok; }

private:
    HKEY m_root;
    HKEY m_parent = nullptr;
    HKEY m_key = nullptr;
    std::string m_name;
    bool m_ok = false;
};
