/*
 * Gives one test a private folder under the system's temp folder, emptied and created by the
 * constructor and deleted with its contents by the destructor. The writers and the reader go
 * through File(), so names are relative to that folder, and a subfolder needs MakeFolder before
 * files go into it. Pictures are drawn in a KitImage and saved as BMP; a failed ASSERT there marks
 * the test failed but returns only from the writer.
 */
#include "SkinTestFolder.h"

#include "KitImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            // Every folder lists itself and its parent; following them would recurse without end
            // or delete outside the tree.
            if (name == "." || name == "..")
                continue;
            std::string path = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // Windows removes only empty folders, so the contents go first.
    RemoveDirectoryA(folder.c_str());
}

}  // namespace

SkinTestFolder::SkinTestFolder()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    // Suite, test and process id keep tests that run side by side apart; outside a running test
    // the middle part is "x".
    m_path = std::string(temp) + "mvxskin_" + (info ? std::string(info->test_suite_name()) + "_" + info->name() : "x") +
             "_" + std::to_string(GetCurrentProcessId());
    // A run that was cut short may have left files under the same process id.
    RemoveTree(m_path);
    CreateDirectoryA(m_path.c_str(), nullptr);
}

SkinTestFolder::~SkinTestFolder()
{
    RemoveTree(m_path);
}

void SkinTestFolder::MakeFolder(const std::string& name) const
{
    CreateDirectoryA(File(name).c_str(), nullptr);
}

void SkinTestFolder::WriteText(const std::string& name, const std::string& text) const
{
    // Binary mode keeps "\n" from becoming "\r\n", so the file holds exactly the given bytes.
    std::ofstream out(File(name), std::ios::binary);
    out << text;
}

void SkinTestFolder::WriteFlat(const std::string& name, int width, int height, COLORREF color) const
{
    KitImage image;
    ASSERT_TRUE(image.Create(width, height));
    image.FillRect(RECT{0, 0, width, height}, color);
    WriteImage(name, image);
}

void SkinTestFolder::WriteGray(const std::string& name, int width, int height, BYTE level) const
{
    KitImage image;
    ASSERT_TRUE(image.Create(width, height));
    image.FillRect(RECT{0, 0, width, height}, RGB(level, level, level));
    image.GrayScale();
    WriteImage(name, image);
}

void SkinTestFolder::WriteImage(const std::string& name, const KitImage& image) const
{
    ASSERT_TRUE(image.SaveBmp(File(name).c_str())) << name;
}

std::vector<BYTE> SkinTestFolder::ReadBytes(const std::string& name) const
{
    std::ifstream in(File(name), std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string SkinTestFolder::BuildSkinsFolder()
{
    std::string path = "Z:" MVX_TEST_SKIN_DIR;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}
