// Registry access of the filter modules.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include "RegistryHelpers.h"
#include "TestRegistry.h"

namespace {

// A number is returned as stored. A text is read up to the first character that is not part of a
// number, so "  -42xyz" gives -42, and one without digits gives 0, not the default. Other types,
// overlong texts and absent names give the default.
TEST(RegistryHelpers, IntegerValues)
{
    TestKey key("RegistryInt");
    // Read before anything is written, while the key itself does not exist yet.
    EXPECT_EQ(-9, getRegistryKeyInt(key.path(), "Missing", -9)) << "no key";
    ASSERT_TRUE(key.SetDword("Dword", 0x12345678));
    ASSERT_TRUE(key.SetString("Text", "  -42xyz"));
    ASSERT_TRUE(key.SetString("Letters", "abc"));
    const BYTE binary[4] = {1, 2, 3, 4};
    ASSERT_TRUE(TestKey::SetRaw(HKEY_CURRENT_USER, key.path(), "Binary", REG_BINARY, binary, 4));
    const std::string longText(600, '7');
    ASSERT_TRUE(key.SetString("Long", longText));
    EXPECT_EQ(0x12345678, getRegistryKeyInt(key.path(), "Dword", 5));
    EXPECT_EQ(-42, getRegistryKeyInt(key.path(), "Text", 5));
    EXPECT_EQ(0, getRegistryKeyInt(key.path(), "Letters", 5));
    EXPECT_EQ(5, getRegistryKeyInt(key.path(), "Binary", 5));
    EXPECT_EQ(5, getRegistryKeyInt(key.path(), "Long", 5)) << "longer than 512 bytes";
    EXPECT_EQ(5, getRegistryKeyInt(key.path(), "Missing", 5));
    // A text stored without its terminating zero.
    const std::string raw = "123" + std::string(508, 'x');
    ASSERT_TRUE(TestKey::SetRaw(HKEY_CURRENT_USER, key.path(), "Raw", REG_SZ, raw.data(), 511));
    EXPECT_EQ(123, getRegistryKeyInt(key.path(), "Raw", 5));
}

TEST(RegistryHelpers, CurrentUserKeyHidesTheMachineValue)
{
    TestKey key("RegistryRoots");
    // Writing below the machine root can need rights the test run lacks.
    if (!key.SetDword("Both", 2, HKEY_LOCAL_MACHINE))
        GTEST_SKIP() << "machine key not writable";
    EXPECT_EQ(2, getRegistryKeyInt(key.path(), "Both", -1)) << "only the machine has the key";
    // The value's name does not matter here; writing it creates the user's key, which is then the
    // one opened.
    ASSERT_TRUE(key.SetDword("Other", 1));
    EXPECT_EQ(-1, getRegistryKeyInt(key.path(), "Both", -1))
        << "the user's key opens, lacks the value, and the machine's is not searched";
    char buffer[16] = "untouched";
    EXPECT_EQ(-1, getRegistryKeyString(key.path(), "Both", buffer, sizeof buffer));
}

// The integer setter returns the value it was given, even when the key cannot be created. The text
// functions return 0 for success and -1 for failure.
TEST(RegistryHelpers, WritingAndReadingBack)
{
    TestKey key("RegistryWrite");
    std::string sub = std::string(key.path()) + "\\Deeper";
    EXPECT_EQ(77, setRegistryKeyInt(sub.c_str(), "Value", 77));
    EXPECT_EQ(77, getRegistryKeyInt(sub.c_str(), "Value", 0)) << "the key was created";
    EXPECT_EQ(0, setRegistryKeyString(sub.c_str(), "Name", "hello world"));
    char buffer[32];
    // Filled with letters so that the comparison holds only if the terminator was really written.
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(0, getRegistryKeyString(sub.c_str(), "Name", buffer, sizeof buffer));
    EXPECT_STREQ("hello world", buffer);

    // A key name that cannot be created (a component beyond 255 characters).
    const std::string bad = std::string(key.path()) + "\\" + std::string(300, 'k');
    EXPECT_EQ(13, setRegistryKeyInt(bad.c_str(), "Value", 13));
    EXPECT_EQ(-1, setRegistryKeyString(bad.c_str(), "Value", "x"));
    EXPECT_EQ(-1, getRegistryKeyString(bad.c_str(), "Value", buffer, sizeof buffer));
}

TEST(RegistryHelpers, TextsStayWithinTheBuffer)
{
    TestKey key("RegistryText");
    ASSERT_TRUE(key.SetString("Ten", "0123456789"));
    char buffer[8];
    memset(buffer, 'x', sizeof buffer);
    // Ten characters and the terminator need 11 bytes, and the buffer has 8.
    EXPECT_EQ(-1, getRegistryKeyString(key.path(), "Ten", buffer, sizeof buffer)) << "too small";
    // A value stored without its terminating zero that fills the buffer.
    ASSERT_TRUE(TestKey::SetRaw(HKEY_CURRENT_USER, key.path(), "Raw", REG_SZ, "abcdefgh", 8));
    // One byte more than the size passed in first. The last byte serves as a guard then, and as
    // room for the terminator in the second read.
    char exact[9];
    memset(exact, 'x', sizeof exact);
    EXPECT_EQ(-1, getRegistryKeyString(key.path(), "Raw", exact, 8)) << "no room for the terminator";
    EXPECT_EQ('x', exact[8]) << "nothing written past the buffer";
    EXPECT_EQ(0, getRegistryKeyString(key.path(), "Raw", exact, 9));
    EXPECT_STREQ("abcdefgh", exact);
    EXPECT_EQ(-1, getRegistryKeyString(key.path(), "Ten", buffer, 0));
}

TEST(RegistryHelpers, ReadsAreTraced)
{
    TestKey key("RegistryTrace");
    TraceCapture trace;
    ASSERT_TRUE(key.SetDword("Level", 3));
    ASSERT_TRUE(key.SetString("Name", "abc"));
    getRegistryKeyInt(key.path(), "Level", 9);
    getRegistryKeyInt(key.path(), "Name", 9);  // a text: returned without a line
    char buffer[16];
    getRegistryKeyString(key.path(), "Name", buffer, sizeof buffer);
    const std::string k = key.path();
    // The counts are exact, so a read traced twice would fail as well.
    EXPECT_EQ(1, trace.Count("getRegistryKey " + k + " Level returns 3 (default 9)"));
    EXPECT_EQ(0, trace.Count("getRegistryKey " + k + " Name returns 0 (default 9)"));
    EXPECT_EQ(1, trace.Count("getRegistryKey " + k + " Name returns abc"));
}

}  // namespace
