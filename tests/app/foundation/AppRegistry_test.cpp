// The program's registry values under its root key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>

#include "AppRegistry.h"
#include "RegistryTestKey.h"

namespace {

// Points the program's root at a key of this test case and back.
class TestRoot : public RegistryTestKey {
public:
    // The base part is built first, so Path() can be used here. strcpy checks no length: the path
    // and its terminator have to fit g_AppRegistryRoot.
    TestRoot() { std::strcpy(g_AppRegistryRoot, Path()); }
    // This body runs before the base destructor, so the root already points back at the default
    // when the base part goes.
    ~TestRoot() { std::strcpy(g_AppRegistryRoot, APP_REGISTRY_ROOT_DEFAULT); }
};

}  // namespace

TEST(AppRegistry, TheRootIsTheProgramsKey)
{
    EXPECT_STREQ(g_AppRegistryRoot, "SOFTWARE\\Tervalis\\Morvantix-Pro");
}

TEST(AppRegistry, UserValueWinsAndAUserKeyHidesTheMachine)
{
    TestRoot root;
    root.SetDword(HKEY_LOCAL_MACHINE, REGVAL_USE_WM_SOURCE, 1);
    root.SetDword(HKEY_LOCAL_MACHINE, REGVAL_LOG_BURN, 1);
    EXPECT_EQ(AppRegGetInt(REGVAL_USE_WM_SOURCE, 0), 1);
    root.SetDword(HKEY_CURRENT_USER, REGVAL_USE_WM_SOURCE, 2);
    EXPECT_EQ(AppRegGetInt(REGVAL_USE_WM_SOURCE, 0), 2);
    // The user's key opened first is the only one asked.
    EXPECT_EQ(AppRegGetInt(REGVAL_LOG_BURN, 0), 0);
}

TEST(AppRegistry, NumbersFromTexts)
{
    TestRoot root;
    // The length 4 is the three characters of "-40" plus the terminator.
    root.Set(HKEY_CURRENT_USER, REGVAL_AUDIO_VIDEO_OFFSET, REG_SZ, "-40", 4);
    EXPECT_EQ(AppRegGetInt(REGVAL_AUDIO_VIDEO_OFFSET, 0), -40);
    // This value was not written, so the default 1 comes back although the user's key exists.
    EXPECT_EQ(AppRegGetInt(REGVAL_INTERNAL_RESAMPLING, 1), 1);
}

TEST(AppRegistry, TextsWrittenAndRead)
{
    TestRoot root;
    char text[8] = "xxxxxxx";
    EXPECT_EQ(AppRegGetString(REGVAL_LANG, text, sizeof(text)), -1);
    EXPECT_EQ(AppRegSetString(REGVAL_LANG, "en"), 0);
    EXPECT_EQ(AppRegGetString(REGVAL_LANG, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "en");
    EXPECT_EQ(AppRegSetString(REGVAL_LANG, ""), 0);
    EXPECT_EQ(AppRegGetString(REGVAL_LANG, text, sizeof(text)), 0);
    // An empty text counts as a stored value: the read gives 0, not the -1 of a missing one.
    EXPECT_STREQ(text, "");
    EXPECT_EQ(AppRegSetString(REGVAL_LANG, "a longer text"), 0);
    // 13 characters and a terminator need 14 bytes, more than the 8 of the buffer.
    EXPECT_EQ(AppRegGetString(REGVAL_LANG, text, sizeof(text)), -1);
}
