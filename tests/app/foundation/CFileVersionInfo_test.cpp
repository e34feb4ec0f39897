/*
 * Checks how version texts and numbers are read from DLLs that lie beside the test exe, and how
 * the modules of a process are listed with them. CFileVersionInfo picks a translation by the
 * user's language, while FileVersionReader takes the first one in the file. The module list tests
 * reuse one of these DLLs, loading it so that it appears in the listing.
 */
#include <gtest/gtest.h>

#include "CFileVersionInfo.h"

#include <string>

namespace {

std::string besideTest(const char* name)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    // The cut is made after the last separator, which stays: "C:\t\a.exe" gives "C:\t\" and then
    // the name. The full path makes the tests independent of the current folder.
    std::string dir(self);
    return dir.substr(0, dir.find_last_of("\\/") + 1) + name;
}

}  // namespace

TEST(FileVersionInfo, TranslationChoiceFollowsUserLanguage)
{
    const std::string file = besideTest("verfix_de_en.dll");
    const struct {
        LANGID user;
        // The German literals below are split after \xfc because the f that follows is a hex digit
        // and would be read as part of the escape.
        const char* description;
    } cases[] = {
        {0x0407, "Pr\xfc"
                 "fmodul"},  // German
        {0x0807, "Pr\xfc"
                 "fmodul"},       // Swiss German: primary-language match
        {0x040C, "Test module"},  // French: no table, English after neutral
        {0x0409, "Test module"},
    };
    for (const auto& c : cases) {
        CFileVersionInfo info;
        // The primary language is the low 10 bits of the id, so 0x0807 and 0x0407 both give 7 and
        // Swiss German finds the German texts.
        ASSERT_TRUE(info.CreateForLanguage(file.c_str(), c.user));
        EXPECT_STREQ(info.GetFileDescription(), c.description) << std::hex << c.user;
        EXPECT_STREQ(info.GetCompanyName(), "Tervalis");
        EXPECT_STREQ(info.GetFileVersion(), "6.5.2600.1");
    }
    CFileVersionInfo info;
    ASSERT_TRUE(info.CreateForLanguage(file.c_str(), 0x0407));
    // Parts count from the right: in 6.5.2600.1 part 3 is the 6 and part 0 the last 1. Part 4 does
    // not exist and gives 0.
    EXPECT_EQ(info.GetFileVersionPart(3), 6);
    EXPECT_EQ(info.GetFileVersionPart(2), 5);
    EXPECT_EQ(info.GetFileVersionPart(1), 2600);
    EXPECT_EQ(info.GetFileVersionPart(0), 1);
    EXPECT_EQ(info.GetFileVersionPart(4), 0);
    EXPECT_EQ(info.GetProductVersionPart(3), 1);
    EXPECT_STREQ(info.GetSpecialBuild(), "");  // only the English block has it
}

TEST(FileVersionInfo, MissingPiecesGiveEmptyResults)
{
    CFileVersionInfo info;
    EXPECT_FALSE(info.Create(besideTest("verfix_none.dll").c_str()));
    // The getters may be called after a failed Create and then give an empty text or 0.
    EXPECT_STREQ(info.GetFileVersion(), "");
    EXPECT_EQ(info.GetFileVersionPart(3), 0);
    EXPECT_FALSE(info.Create("Z:\\no\\such\\file.dll"));

    // No translation table: texts stay empty, the fixed information is read.
    ASSERT_TRUE(info.Create(besideTest("verfix_notable.dll").c_str()));
    EXPECT_STREQ(info.GetFileDescription(), "");
    EXPECT_EQ(info.GetFileVersionPart(3), 2);
    EXPECT_EQ(info.GetFileVersionPart(0), 7);

    FileVersionReader reader;
    EXPECT_FALSE(reader.Open(besideTest("verfix_none.dll").c_str()));
    // The reader refuses a file without a translation table, which CFileVersionInfo accepts above.
    EXPECT_FALSE(reader.Open(besideTest("verfix_notable.dll").c_str()));
    // The old text shows that a query without a result empties its output instead of leaving it.
    CString text("stale");
    reader.QueryValue(text, "FileVersion");
    EXPECT_STREQ(text, "");
    EXPECT_STREQ(reader.GetFixedFileVersion(), "");
}

TEST(FileVersionInfo, ReaderUsesTheFirstTranslation)
{
    FileVersionReader reader;
    ASSERT_TRUE(reader.Open(besideTest("verfix_en.dll").c_str()));
    // The language is in the high word and the code page in the low one. GetTranslationId below
    // works on table entries with the two words the other way round, as the version resource
    // stores them.
    EXPECT_EQ(reader.GetTranslation(), 0x040904B0u);
    EXPECT_STREQ(reader.GetFileDescription(), "English only");
    EXPECT_STREQ(reader.GetFileVersion(), "1.2.3.4");
    EXPECT_STREQ(reader.GetFixedFileVersion(), "1,2,3,4");
    CString other;
    // This file has no German block, and the reader does not fall back to the English one when a
    // translation is named.
    reader.QueryValue(other, "FileDescription", 0x040704B0);
    EXPECT_STREQ(other, "");

    ASSERT_TRUE(reader.Open(besideTest("verfix_de_en.dll").c_str()));
    EXPECT_EQ(reader.GetTranslation(), 0x040704B0u);
}

TEST(FileVersionInfo, TranslationIdLookup)
{
    const DWORD table[] = {0x04B00407, 0x04B00809};
    DWORD id = 0;
    EXPECT_TRUE(CFileVersionInfo::GetTranslationId(table, sizeof table, 0x0809, id, false));
    EXPECT_EQ(id, 0x04B00809u);
    // 0x0C09 and 0x0809 share the primary language 9, which counts as a match only when the last
    // argument is true.
    EXPECT_FALSE(CFileVersionInfo::GetTranslationId(table, sizeof table, 0x0C09, id, false));
    EXPECT_TRUE(CFileVersionInfo::GetTranslationId(table, sizeof table, 0x0C09, id, true));
    EXPECT_EQ(id, 0x04B00809u);
    // The size bounds the scan: the second entry is outside a 4-byte table.
    EXPECT_FALSE(CFileVersionInfo::GetTranslationId(table, 4, 0x0809, id, false));
}

TEST(ModuleList, NamesTheTestExeInByteOrder)
{
    CStringList plain;
    // 0 asks for the calling process, which is why the test's own exe has to turn up in the list.
    ASSERT_NE(ListLoadedModules(0, plain, false), 0);
    ASSERT_GT(plain.GetCount(), 2);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    CString me(self);
    me.MakeLower();
    bool found = false;
    CString previous;
    for (POSITION pos = plain.GetHeadPosition(); pos;) {
        const CString& entry = plain.GetNext(pos);
        // The empty first value of previous sorts before every path, so the first comparison holds
        // as well.
        EXPECT_LE(strcmp(previous, entry), 0) << previous.GetString() << " / " << entry.GetString();
        CString lower(entry);
        lower.MakeLower();
        EXPECT_STREQ(lower, entry) << "upper case in a module path";
        found |= entry == me;
        previous = entry;
    }
    EXPECT_TRUE(found);

    // With details, the fixture DLL (loaded here) carries its version text.
    HMODULE fixture = LoadLibraryA(besideTest("verfix_en.dll").c_str());
    ASSERT_NE(fixture, nullptr);
    CStringList detailed;
    ASSERT_NE(ListLoadedModules(0, detailed, true), 0);
    bool lineFound = false;
    for (POSITION pos = detailed.GetHeadPosition(); pos;) {
        const CString& line = detailed.GetNext(pos);
        // The tab after the name makes sure that the path field ends there, and the tabs around
        // the version below that it fills a field of its own.
        if (strstr(line, "verfix_en.dll\t")) {
            lineFound = true;
            EXPECT_NE(strstr(line, "\t1.2.3.4\t"), nullptr) << line.GetString();
        }
    }
    EXPECT_TRUE(lineFound);
    // Freed only after the listing, which needs the DLL loaded.
    FreeLibrary(fixture);

    CStringList untouched;
    untouched.AddTail("keep");
    // No process is expected under this id; the failed listing gives 0 and leaves the caller's
    // list as it was.
    EXPECT_EQ(ListLoadedModules(0x7FFFFFF0, untouched, false), 0);
    EXPECT_EQ(untouched.GetCount(), 1);
}

TEST(ModuleList, LineOfAFileWithoutStatus)
{
    CString line;
    // A file that cannot be examined still gives a line and true: the path, a question mark and
    // two empty fields.
    EXPECT_TRUE(FormatModuleLine("z:\\no\\such\\module.dll", line));
    EXPECT_STREQ(line, "z:\\no\\such\\module.dll\t?\t\t");
}
