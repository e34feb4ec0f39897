// The settings save at exit with the documents folder on a disk that fills
// while the file is written: the save fails, says where and why, leaves the
// file of the last save whole and nothing beside it, and the next save with
// room writes the new settings.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "PrivateHive.h"
#include "ShellDoubles.h"
#include "SmallDrive.h"
#include "TestFiles.h"
#include "kstOptions.h"
#include "nLogger.h"

namespace {

bool Logged(nLogger& log, const std::string& text)
{
    for (int i = 0; i < log.GetCount(); ++i)
        if (std::string(static_cast<kstLogEntry*>(log.GetItem(i))->m_strText).find(text) != std::string::npos)
            return true;
    return false;
}

std::string LogText(nLogger& log)
{
    std::string text;
    for (int i = 0; i < log.GetCount(); ++i)
        text += std::string(static_cast<kstLogEntry*>(log.GetItem(i))->m_strText) + "\n";
    return text;
}

void AddPlaylistEntries(kstApp& app, int count, const char* stem)
{
    for (int i = 0; i < count; ++i) {
        const std::string path =
            std::string("C:\\videos\\") + stem + "_" + std::to_string(i) + "_" + std::string(60, 'v') + ".mpg";
        app.m_Playlist[path.c_str()].SetPath(path.c_str());
    }
}

// Bytes left free when the save starts: none, a page, part of the file.
class SettingsFullDisk : public ::testing::TestWithParam<int> {};

TEST_P(SettingsFullDisk, SaveKeepsTheLastFileWholeAndTheNextSaveWrites)
{
    MVX_REQUIRE_SMALL_DRIVE();
    mvxtest::SmallDrive drive;
    const std::string documents = drive.Folder("documents");
    // This process's documents folder is on the small drive.
    PrivateHive user(HKEY_CURRENT_USER);
    ASSERT_TRUE(user.Ok());
    HKEY folders;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER,
                              "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &folders, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(folders, "Personal", 0, REG_SZ, reinterpret_cast<const BYTE*>(documents.c_str()),
                   static_cast<DWORD>(documents.size() + 1));
    RegCloseKey(folders);
    ASSERT_EQ(std::string(kstApp::SettingsFolder()).find(documents), 0u) << kstApp::SettingsFolder();

    nLogger::SetErrorPresenter([](const char*) {});
    TestApp app;  // the application log too
    g_Options.SetDefaults();
    AddPlaylistEntries(app, 20, "earlier");
    ASSERT_TRUE(app.LoadSaveSettings(false)) << LogText(app);
    const std::string file = static_cast<const char*>(kstApp::SettingsFile());
    const std::string earlier = mvxtest::readWholeText(file);
    ASSERT_NE(earlier.find("earlier_19"), std::string::npos);

    // The new settings are several times what stays free.
    AddPlaylistEntries(app, 400, "later");
    ASSERT_TRUE(drive.LeaveFree(GetParam()));
    HANDLE marker = CreateFileA(kstApp::CrashMarker(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(marker);
    EXPECT_FALSE(app.LoadSaveSettings(false));
    EXPECT_TRUE(Logged(app, "Could not save the settings file " + file + ": " + mvxtest::SmallDrive::DiskFullText()))
        << LogText(app);
    EXPECT_EQ(mvxtest::readWholeText(file), earlier);
    const std::vector<std::string> left =
        mvxtest::SmallDrive::FilesUnder(static_cast<const char*>(kstApp::SettingsFolder()));
    ASSERT_EQ(left.size(), 1u) << left.back();
    EXPECT_EQ(left[0], std::string(file.substr(file.rfind('\\') + 1)));

    drive.RemoveBallast();
    EXPECT_TRUE(app.LoadSaveSettings(false)) << LogText(app);
    EXPECT_NE(mvxtest::readWholeText(file).find("later_399"), std::string::npos);
    nLogger::SetErrorPresenter(nullptr);
}

INSTANTIATE_TEST_SUITE_P(FreeBytes, SettingsFullDisk, ::testing::Values(0, 4096, 16384));

}  // namespace
