// Registry settings: HKCU first, HKLM only without a user key; types;
// terminated texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>

#include "RegistryTestKey.h"
#include "SettingsAccess.h"

TEST(SettingsAccess, MachineValueOnlyWithoutAUserKey)
{
    RegistryTestKey key;
    key.SetDword(HKEY_LOCAL_MACHINE, "Preset", 7);
    EXPECT_EQ(GetSettingInt(key.Path(), "Preset", -1), 7);
    char text[16];
    DWORD size = sizeof(text);
    key.SetText(HKEY_LOCAL_MACHINE, "Name", "machine");
    EXPECT_EQ(GetSettingString(key.Path(), "Name", text, &size), 0);
    EXPECT_STREQ(text, "machine");

    // An empty user key hides the machine's values.
    key.Create(HKEY_CURRENT_USER);
    // The mere existence of the user key decides: the machine still holds 7, yet the caller's
    // default comes back.
    EXPECT_EQ(GetSettingInt(key.Path(), "Preset", -1), -1);
    // The size goes in as the buffer's capacity and comes back as the text's length, so it is set
    // again before each call.
    size = sizeof(text);
    EXPECT_EQ(GetSettingString(key.Path(), "Name", text, &size), -1);
    key.SetDword(HKEY_CURRENT_USER, "Preset", 9);
    EXPECT_EQ(GetSettingInt(key.Path(), "Preset", -1), 9);
}

TEST(SettingsAccess, IntegerFromEachType)
{
    RegistryTestKey key;
    struct Case {
        const char* text;
        int expected;
    };
    // Text is read up to the first character that is no digit, after leading blanks. Text without
    // a number gives 0 and not the default 5, which is kept for values that are missing or cannot
    // be read.
    const Case texts[] = {{" 42abc", 42}, {"-40", -40}, {"abc", 0}, {"", 0}};
    for (const Case& c : texts) {
        key.SetText(HKEY_CURRENT_USER, "Value", c.text);
        EXPECT_EQ(GetSettingInt(key.Path(), "Value", 5), c.expected) << c.text;
    }
    const BYTE binary[4] = {1, 2, 3, 4};
    key.Set(HKEY_CURRENT_USER, "Value", REG_BINARY, binary, sizeof(binary));
    // Four bytes would fit an integer, but the type decides, so binary data gives the default.
    EXPECT_EQ(GetSettingInt(key.Path(), "Value", 5), 5);
    key.SetDword(HKEY_CURRENT_USER, "Value", 0xFFFFFFFF);
    // The DWORD is reinterpreted as signed, so all bits set reads as -1. The default of 5 tells
    // this apart from a failed read.
    EXPECT_EQ(GetSettingInt(key.Path(), "Value", 5), -1);
    // A text longer than 512 bytes is not read.
    std::string longText(600, '7');
    key.SetText(HKEY_CURRENT_USER, "Value", longText.c_str());
    EXPECT_EQ(GetSettingInt(key.Path(), "Value", 5), 5);
    EXPECT_EQ(GetSettingInt(key.Path(), "Missing", 5), 5);
    EXPECT_EQ(GetSettingInt("Software\\MvxTest\\NoSuchKey", "Value", 6), 6);
}

TEST(SettingsAccess, WrittenValuesReadBack)
{
    RegistryTestKey key;
    SetSettingInt(key.Path(), "Count", 1234);
    EXPECT_EQ(GetSettingInt(key.Path(), "Count", 0), 1234);
    EXPECT_EQ(SetSettingString(key.Path(), "Lang", "de"), 0);
    // Filled with x so that the terminator found later must have come from the call.
    char text[8] = "xxxxxxx";
    DWORD size = sizeof(text);
    EXPECT_EQ(GetSettingString(key.Path(), "Lang", text, &size), 0);
    EXPECT_EQ(size, 3u);  // with its terminating NUL
    EXPECT_STREQ(text, "de");
    EXPECT_EQ(SetSettingString(key.Path(), "Empty", ""), 0);
    size = sizeof(text);
    EXPECT_EQ(GetSettingString(key.Path(), "Empty", text, &size), 0);
    EXPECT_STREQ(text, "");
    // A key that cannot be made.
    std::string tooLong = std::string(key.Path()) + "\\" + std::string(300, 'k');
    // Registry key names may have at most 255 characters, so a part of 300 makes creating the key
    // fail.
    EXPECT_EQ(SetSettingString(tooLong.c_str(), "x", "y"), -1);
}

TEST(SettingsAccess, TextsAreAlwaysTerminated)
{
    RegistryTestKey key;
    // Stored without its NUL: terminated when there is room, refused when not.
    key.SetText(HKEY_CURRENT_USER, "Bare", "abcd", false);
    char text[8];
    std::memset(text, 'x', sizeof(text));
    DWORD size = sizeof(text);
    EXPECT_EQ(GetSettingString(key.Path(), "Bare", text, &size), 0);
    EXPECT_STREQ(text, "abcd");
    char exact[4];
    size = sizeof(exact);
    // "abcd" fills all four bytes and leaves no room for the NUL, so the call fails rather than
    // hand out an unterminated text.
    EXPECT_EQ(GetSettingString(key.Path(), "Bare", exact, &size), -1);
    // A value too big for the buffer.
    key.SetText(HKEY_CURRENT_USER, "Long", "0123456789");
    size = sizeof(text);
    // Ten digits and the NUL need 11 bytes: too many for the 8 of text, few enough for the 16 of
    // wide below.
    EXPECT_EQ(GetSettingString(key.Path(), "Long", text, &size), -1);
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, key.Path(), "Long", text, sizeof(text)), -1);
    char wide[16];
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, key.Path(), "Long", wide, sizeof(wide)), 0);
    EXPECT_STREQ(wide, "0123456789");
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, key.Path(), "None", wide, sizeof(wide)), -1);
}

TEST(SettingsAccess, SpecialFolders)
{
    char path[MAX_PATH] = {};
    int common = vexaSpecialFolder(43, path);
    if (common == 0)
        EXPECT_NE(std::string(path), "");
    else
        EXPECT_STREQ(path, "C:\\");
    EXPECT_EQ(vexaSpecialFolder(0x0005 /* CSIDL_PERSONAL */, path), 0);
    EXPECT_EQ(GetFileAttributesA(path) & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // A failed lookup also overwrites the buffer: the personal folder's path from the call above
    // is replaced by the fallback "C:\".
    EXPECT_NE(vexaSpecialFolder(0x00FE, path), 0);
    EXPECT_STREQ(path, "C:\\");
    EXPECT_EQ(LoadShFolder(), 0);
}
