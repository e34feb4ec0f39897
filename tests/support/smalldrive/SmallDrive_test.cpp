/*
 * Checks that a small test drive can be filled to a chosen amount of free space and that writing
 * past it gives a real disk-full error. The one test fills the drive, writes a file that fits and
 * one that doesn't, then removes everything and compares the free space with the start.
 */
#include "SmallDrive.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// Writes `bytes` to a new file; the error of the first write that fails.
DWORD WriteFileOf(const std::string& path, DWORD bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    std::string block(64 * 1024, 'x');
    DWORD error = ERROR_SUCCESS;
    // Writes whole 64 KiB blocks, so a size that isn't a multiple is rounded up.
    for (DWORD done = 0; done < bytes && error == ERROR_SUCCESS; done += static_cast<DWORD>(block.size())) {
        DWORD written = 0;
        if (!WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &written, nullptr))
            error = GetLastError();
        else if (written < block.size())
            error = ERROR_DISK_FULL;
    }
    CloseHandle(file);
    return error;
}

}  // namespace

TEST(SmallDrive, BallastLeavesWhatWasAskedAndAWriteBeyondItFindsTheDiskFull)
{
    MVX_REQUIRE_SMALL_DRIVE();
    mvxtest::SmallDrive drive;
    const std::string folder = drive.Folder("probe");
    const std::uint64_t before = drive.FreeBytes();
    ASSERT_GT(before, 8u << 20);

    ASSERT_TRUE(drive.LeaveFree(1 << 20));
    EXPECT_LE(drive.FreeBytes(), 1u << 20);
    EXPECT_GE(drive.FreeBytes(), (1u << 20) - 4096);
    EXPECT_EQ(WriteFileOf(folder + "\\small.bin", 512 * 1024), static_cast<DWORD>(ERROR_SUCCESS));
    // At most 512 KiB remain after the small file, so 2 MiB can't fit. The partly written file
    // stays and is counted below.
    EXPECT_EQ(WriteFileOf(folder + "\\large.bin", 2 << 20), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(mvxtest::SmallDrive::FilesUnder(folder).size(), 2u);
    // Windows says "There is not enough space on the disk.", Wine "Disk full.".
    EXPECT_FALSE(mvxtest::SmallDrive::DiskFullText().empty());

    drive.RemoveBallast();
    mvxtest::SmallDrive::RemoveTree(folder);
    // Holds only once both the ballast and the probe folder are gone.
    EXPECT_EQ(drive.FreeBytes(), before);
    EXPECT_FALSE(drive.LeaveFree(before + 4096));
}
