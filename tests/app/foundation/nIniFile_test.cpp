/*
 * Checks how nIniFile works out its file path and how it reads values from it. The reading test
 * writes a real ini file to the temp folder, looks entries up by section and key, then rewrites
 * and deletes the file under the same object to show that the next read follows the disk. Defaults
 * are checked for a missing key, section, file and file name.
 */
#include <gtest/gtest.h>

#include "nIniFile.h"

#include <fstream>
#include <string>

namespace {
// Binary mode keeps the "\r\n" pairs as given, where text mode would write "\r\r\n". The stream is
// a temporary, so the file is closed before the path is returned, and an earlier file of that name
// is replaced.
std::string tempIni(const char* name, const std::string& content)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string path = std::string(dir) + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}
}  // namespace

TEST(IniFile, NameRule)
{
    // Without a name, the program's last extension becomes ".ini", so app.v2.exe gives app.v2.ini.
    // A bare name lands in the program's folder, and the names that hold a folder stay unchanged,
    // even relative ones.
    const struct {
        const char* program;
        const char* name;
        const char* result;
    } cases[] = {
        {"C:\\Prog\\app.exe", nullptr, "C:\\Prog\\app.ini"},
        {"C:\\Prog\\app.v2.exe", nullptr, "C:\\Prog\\app.v2.ini"},
        {"C:\\Prog\\app.exe", "skin.ini", "C:\\Prog\\skin.ini"},
        {"C:\\Prog\\app.exe", "D:\\Skins\\blue\\skin.ini", "D:\\Skins\\blue\\skin.ini"},
        {"C:\\Prog\\app.exe", "..\\skin\\skin.ini", "..\\skin\\skin.ini"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(nIniFile::ResolveName(c.program, c.name), c.result) << (c.name ? c.name : "(none)");

    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string expected(program);
    expected = expected.substr(0, expected.rfind('.')) + ".ini";
    EXPECT_STREQ(nIniFile().GetFileName(), expected.c_str());
}

TEST(IniFile, ReadsValuesAndDefaults)
{
    const std::string longValue(600, 'x');
    const std::string path = tempIni(
        "mvx_ini_test.ini", "[Module]\r\nTextColor=FF8800\r\nAlpha=42\r\nLong=" + longValue + "\r\nWord=abc\r\n");
    nIniFile ini(path.c_str());
    EXPECT_STREQ(ini["Module"].GetEntry("TextColor", "").GetString(), "FF8800");
    EXPECT_EQ(ini["Module"]("Alpha").GetInt(), 42);
    EXPECT_EQ(ini["Module"]("Missing", 7).GetInt(), 7);
    EXPECT_STREQ(ini["Other"].GetEntry("TextColor", "dflt").GetString(), "dflt");
    CString cut = ini["Module"].GetEntry("Long", "").GetString();
    EXPECT_EQ(cut.GetLength(), 510);
    EXPECT_EQ(std::string(cut), longValue.substr(0, 510));

    // Nothing is cached: a changed file is seen at once.
    tempIni("mvx_ini_test.ini", "[Module]\r\nAlpha=5\r\n");
    EXPECT_EQ(ini["Module"]("Alpha").GetInt(), 5);
    DeleteFileA(path.c_str());
    EXPECT_EQ(ini["Module"]("Alpha", 3).GetInt(), 3);
}

TEST(IniFile, EmptyFileNameGivesDefaultsWithoutTouchingFiles)
{
    // The text and number defaults are separate: GetString gives "none" while GetInt gives 11.
    nIniFile::Entry entry("", "Module", "TextColor", "none", 11);
    EXPECT_STREQ(entry.GetString(), "none");
    EXPECT_EQ(entry.GetInt(), 11);
    // The platform would otherwise create or read win.ini.
    nIniFile::Entry nullName(nullptr, "Module", "TextColor", "none", 11);
    EXPECT_STREQ(nullName.GetString(), "none");
}
