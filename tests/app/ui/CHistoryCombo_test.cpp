// Combo-box histories in the registry of a test application.
#include <gtest/gtest.h>

#include "CHistoryCombo.h"

#include <cstdlib>
#include <string>

namespace {

// Gives each test a real combo box, subclassed by the class under test, and a registry key of its
// own, so that what the combo stores can be compared with what lies in the registry.
class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.SetRegistryKey("MvxTest");
        // The host check reads one history after this exe has left it.
        const char* kept = std::getenv("MVX_KEEP_HISTORY");
        // Without the variable the name comes from the running test, so tests do not share a key.
        name = kept && *kept ? kept
                             : std::string("History_") + testing::UnitTest::GetInstance()->current_test_info()->name();
        key = std::string("Software\\MvxTest\\") + app.m_pszProfileName + "\\" + name;
        // Values left by an earlier run would be loaded as history, so the key goes before the
        // test starts.
        RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
        parent = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
        HWND h = CreateWindowExA(0, "ComboBox", "", WS_CHILD | CBS_DROPDOWN, 0, 0, 200, 200, parent, (HMENU)1, nullptr,
                                 nullptr);
        ASSERT_TRUE(combo.SubclassWindow(h));
    }
    void TearDown() override
    {
        combo.UnsubclassWindow();
        DestroyWindow(parent);
        if (!std::getenv("MVX_KEEP_HISTORY"))
            RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    }
    // Reads one stored entry, whose value name is the history name followed directly by the index.
    // Every failed read, such as a missing value or one that is not a string, gives "(none)".
    std::string Value(int index)
    {
        char text[300] = {};
        DWORD size = sizeof text;
        std::string value = name + std::to_string(index);
        if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr, text, &size) !=
            ERROR_SUCCESS)
            return "(none)";
        return text;
    }
    // Writes an entry past the combo, creating the key if needed. The length includes the
    // terminating null, as REG_SZ data requires.
    void SetValue(int index, const char* text)
    {
        HKEY k;
        RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
        RegSetValueExA(k, (name + std::to_string(index)).c_str(), 0, REG_SZ, (const BYTE*)text, lstrlenA(text) + 1);
        RegCloseKey(k);
    }
    CWinApp app;
    std::string name, key;
    HWND parent = nullptr;
    CHistoryCombo combo;
};

}  // namespace

TEST_F(HistoryTest, ElevenAddsKeepTheLastTenInTheListAndTheRegistry)
{
    combo.LoadHistory(name.c_str());
    for (int i = 1; i <= 11; ++i) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "C:\\video\\file%02d.mpg", i);
        EXPECT_GE(combo.AddToHistory(entry), 0);
    }
    ASSERT_EQ(combo.GetCount(), 10);
    CString first;
    combo.GetLBText(0, first);
    // With ten places, the eleventh add pushes out file01, so file02 moves to index 0 and file11
    // takes index 9.
    EXPECT_STREQ(first, "C:\\video\\file02.mpg");
    EXPECT_EQ(Value(0), "C:\\video\\file02.mpg");
    EXPECT_EQ(Value(9), "C:\\video\\file11.mpg");
    EXPECT_EQ(Value(10), "(none)");

    // A text listed already, in any letter case, changes nothing.
    EXPECT_EQ(combo.AddToHistory("c:\\VIDEO\\FILE05.MPG"), CB_ERR);
    EXPECT_EQ(combo.GetCount(), 10);
    combo.SetWindowText("C:\\video\\typed.mpg");
    // A null argument takes the text of the edit field. The list is full, so the oldest entry
    // drops out and the new one lands at 9 again.
    EXPECT_EQ(combo.AddToHistory(nullptr), 9);
    EXPECT_EQ(Value(9), "C:\\video\\typed.mpg");
}

TEST_F(HistoryTest, AGapEndsLoadingAndClearingLeavesWhatLiesBeyondIt)
{
    SetValue(0, "a.mpg");
    SetValue(1, "b.mpg");
    // Index 2 is left out on purpose: loading stops there and never reaches index 3.
    SetValue(3, "d.mpg");
    // Text typed before loading shows that LoadHistory empties the edit field.
    combo.SetWindowText("typed");
    combo.LoadHistory(name.c_str());
    EXPECT_EQ(combo.GetCount(), 2);
    CString edit;
    combo.GetWindowText(edit);
    EXPECT_STREQ(edit, "");
    combo.ClearHistory();
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(Value(0), "(none)");
    EXPECT_EQ(Value(1), "(none)");
    // Clearing removed the two loaded entries only.
    EXPECT_EQ(Value(3), "d.mpg");
}

TEST_F(HistoryTest, WithoutTheApplicationsKeyTheListWorksAndNoRegistryIsTouched)
{
    app.SetRegistryKey(static_cast<const char*>(nullptr));
    combo.LoadHistory(name.c_str());
    EXPECT_EQ(combo.AddToHistory("x.mpg"), 0);
    EXPECT_EQ(combo.GetCount(), 1);
    HKEY opened = nullptr;
    // SetUp deleted this key, so it could be opened only if the combo had created it.
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened), ERROR_SUCCESS);
    HKEY bare = nullptr;
    std::string stray = std::string("Software\\\\") + app.m_pszProfileName;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, stray.c_str(), 0, KEY_READ, &bare), ERROR_SUCCESS);
}
