/*
 * Checks that SetSplitterFastSeeking creates the splitter's key when it is missing and leaves
 * FastSeeking as a REG_DWORD of 0, also over an earlier 1. The tested function and the reading
 * helper both go through HKEY_CURRENT_USER, which the hive object redirects first.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "FilterRegistrySettings.h"

namespace {
const char kKey[] = "Software\\MainConcept\\DirectShow\\MPEGSplitter";

// Points this process's HKEY_CURRENT_USER at a private key while it lives,
// so that other test processes never see these values come and go.
class PrivateUserHive {
public:
    PrivateUserHive()
    {
        // Opened before the redirection, so it lies under the user's real hive; the key outlasts
        // the process.
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Morvantix-Tests\\convert_test", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &m_key, nullptr);
        m_ok = m_key && RegOverridePredefKey(HKEY_CURRENT_USER, m_key) == ERROR_SUCCESS;
    }
    ~PrivateUserHive()
    {
        // A null key restores the normal mapping; this comes before the handle it pointed to is
        // closed.
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        if (m_key)
            RegCloseKey(m_key);
    }
    bool Ok() const { return m_ok; }

private:
    HKEY m_key = nullptr;
    bool m_ok = false;
};

bool ReadFastSeeking(DWORD& value, DWORD& type)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD size = sizeof(value);
    LONG rc = RegQueryValueExA(key, "FastSeeking", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}
}  // namespace

TEST(SetSplitterFastSeeking, CreatesTheKeyAndTurnsFastSeekingOff)
{
    PrivateUserHive hive;
    ASSERT_TRUE(hive.Ok());
    // Removes what an earlier run may have left in the private key, so that the function has to
    // create it.
    RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
    // Starting from 7 shows that the later 0 was read from the registry.
    DWORD value = 7, type = 0;
    ASSERT_FALSE(ReadFastSeeking(value, type));

    EXPECT_TRUE(SetSplitterFastSeeking());
    ASSERT_TRUE(ReadFastSeeking(value, type));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, 0u);

    // An existing value is overwritten.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    DWORD on = 1;
    RegSetValueExA(key, "FastSeeking", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof(on));
    RegCloseKey(key);
    EXPECT_TRUE(SetSplitterFastSeeking());
    ASSERT_TRUE(ReadFastSeeking(value, type));
    EXPECT_EQ(value, 0u);
}
