#include "ProgramShots.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <PageWindows.h>

#include "TestFiles.h"

namespace programshots {

std::string Folder()
{
    std::string fixtures = mvxtest::fixtureDir();
    while (!fixtures.empty() && (fixtures.back() == '\\' || fixtures.back() == '/'))
        fixtures.pop_back();
    const std::string folder = fixtures.substr(0, fixtures.rfind('\\')) + "\\screens\\program";
    SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    return folder;
}

bool Save(HWND window, const std::string& name)
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string test = info ? std::string(info->test_suite_name()) + "_" + info->name() : "shot";
    for (char& c : test)
        if (c == '/' || c == '\\')
            c = '_';
    // The window is another process's: it paints once its thread runs,
    // so a picture of one flat colour is taken again a moment later.
    const std::string path = Folder() + "\\" + test + "_" + name + ".bmp";
    for (int tries = 0; tries < 5; ++tries) {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
        Sleep(200);
        if (mvxtest::SaveWindowShot(window, path))
            return true;
    }
    return false;
}

}  // namespace programshots
