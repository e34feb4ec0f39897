/*
 * Gives the tests fixture bytes to read, scratch folders to write into and checks on what was
 * written. A TempDir clears and creates its folder when built and deletes it through removeTree
 * when destroyed, so outputs must be read while it lives. Missing input is reported as a failed
 * expectation, -1 or false, and the calling test runs on.
 */
#include "MpegDvdTestUtil.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace mpegdvdtest {

std::vector<std::uint8_t> loadFixture(const std::string& name)
{
    std::vector<std::uint8_t> bytes = mvxtest::readWholeFile(fixture(name));
    EXPECT_FALSE(bytes.empty()) << "missing fixture " << fixture(name);
    return bytes;
}

long reportValue(const std::string& line, const std::string& key)
{
    // The leading space keeps "packs" from matching inside "navpacks"; it also means that a key at
    // the very start of the line gives -1.
    const std::string k = " " + key + "=";
    const size_t at = line.find(k);
    return at == std::string::npos ? -1 : std::strtol(line.c_str() + at + k.size(), nullptr, 10);
}

void removeTree(const std::string& dir)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = fd.cFileName;
            // Entering these two would recurse into the folder itself or empty its parent.
            if (name == "." || name == "..")
                continue;
            const std::string p = dir + "\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(p);
            else
                DeleteFileA(p.c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
}

TempDir::TempDir(const std::string& tag)
{
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    path_ = std::string(base) + "mvx_" + tag + "_" + std::to_string(GetCurrentProcessId());
    // Process ids are reused, so an earlier run may have left a folder of this name.
    removeTree(path_);
    CreateDirectoryA(path_.c_str(), nullptr);
}

TempDir::~TempDir()
{
    removeTree(path_);
}

std::vector<std::uint8_t> pattern(size_t n)
{
    std::vector<std::uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = std::uint8_t(i * 13 + i / 509);
    return v;
}

bool fileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

long long fileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d))
        return -1;
    return (static_cast<long long>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

}  // namespace mpegdvdtest
