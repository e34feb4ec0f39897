// Shortening paths for display.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "UiHelpers.h"

TEST(CompactPath, Table)
{
    struct Case {
        const char* path;
        int size;
        const char* shown;
    };
    const char* clip = "C:\\Videos\\Holiday\\clip.avi";
    const Case cases[] = {
        {clip, 40, clip},
        {clip, 28, clip},
        {clip, 27, "C:\\Videos\\Holi...\\clip.avi"},
        {clip, 20, "C:\\Vide...\\clip.avi"},
        {clip, 14, "C...\\clip.avi"},
        {clip, 13, "...\\clip.avi"},
        {clip, 10, "...\\cl..."},
        {clip, 8, "...\\..."},
        {clip, 7, "...\\.."},  // no room for a cut name and its dots
        {clip, 6, "...\\."},
        {clip, 2, "."},
        {clip, 1, ""},
        {"movie-without-folder.mpg", 10, "movie-..."},
        {"movie-without-folder.mpg", 4, "..."},
        {"movie-without-folder.mpg", 3, ".."},
        {"C:/a/b/c.txt", 12, "C:.../c.txt"},
        {"C:\\a\\b\\", 6, "...\\."},
    };
    for (const Case& c : cases) {
        char out[64];
        std::memset(out, '#', sizeof(out));
        EXPECT_NE(CompactPath(out, c.path, c.size), 0) << c.path << " " << c.size;
        EXPECT_STREQ(out, c.shown) << c.path << " " << c.size;
        EXPECT_LT(static_cast<int>(std::strlen(out)), c.size);
        EXPECT_EQ(out[c.size], '#') << "wrote past the buffer";
    }
    char untouched = '#';
    EXPECT_EQ(CompactPath(&untouched, clip, 0), 0);
    EXPECT_EQ(untouched, '#');
}

TEST(CompactPath, NeverSplitsADoubleByteCharacter)
{
    // Under a double-byte code page a cut that would end on a lead byte is
    // one byte shorter; elsewhere every byte is a character of its own.
    std::string path = "C:\\\x82\xa0\x82\xa0\x82\xa0\x82\xa0\\file.avi";
    char out[64];
    for (int size = 7; size < static_cast<int>(path.size()) + 1; ++size) {
        ASSERT_NE(CompactPath(out, path.c_str(), size), 0);
        EXPECT_LT(static_cast<int>(std::strlen(out)), size);
        const char* dots = std::strstr(out, "...");
        ASSERT_NE(dots, nullptr);
        int prefix = static_cast<int>(dots - out);
        if (IsDBCSLeadByte(static_cast<BYTE>('\x82'))) {
            // The prefix holds whole characters: "C:\" then pairs.
            EXPECT_TRUE(prefix <= 3 || (prefix - 3) % 2 == 0) << size << ": " << out;
        }
    }
}
