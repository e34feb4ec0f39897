// Drive S:, a small disk of a few tens of MB that a test fills part way, so
// that a job writing its output there runs out of space in the middle. The
// test exe asks for it with mvx_gtest(... SMALL_DRIVE), which also keeps
// its cases from sharing the drive.
//
//   MVX_REQUIRE_SMALL_DRIVE();                   // skips, saying why, without it
//   mvxtest::SmallDrive drive;
//   std::string out = drive.Folder("convert");   // S:\convert, empty
//   ASSERT_TRUE(drive.LeaveFree(2 << 20));       // ballast: 2 MB stay free
//   ... run the job into out, expect its failure ...
//   EXPECT_TRUE(drive.FilesUnder(out).empty());
//   drive.RemoveBallast();                       // room for the next job
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mvxtest {

class SmallDrive {
public:
    // Why the drive cannot be used (not mounted, no permission to mount);
    // empty when it can.
    static std::string Unavailable();
    static std::string Root();  // "S:\\"
    // The system's text for a full disk, as the jobs' messages quote it.
    static std::string DiskFullText();

    SmallDrive();
    // Removes the ballast and everything the test left on the drive.
    ~SmallDrive();
    SmallDrive(const SmallDrive&) = delete;
    SmallDrive& operator=(const SmallDrive&) = delete;

    // A new, empty folder on the drive (made afresh when it exists).
    std::string Folder(const std::string& name);
    std::uint64_t FreeBytes() const;
    // Writes ballast until no more than `bytes` (and no less than `bytes`
    // less a page) stay free; false when the drive has less free already.
    bool LeaveFree(std::uint64_t bytes);
    void RemoveBallast();
    // Every file below a folder, as paths relative to it.
    static std::vector<std::string> FilesUnder(const std::string& folder);
    static void RemoveTree(const std::string& folder);

private:
    std::vector<std::string> m_Ballast;
    std::vector<std::string> m_Folders;
};

}  // namespace mvxtest

#define MVX_REQUIRE_SMALL_DRIVE()                                                                                      \
    do {                                                                                                               \
        const std::string mvx_small_drive_reason_ = mvxtest::SmallDrive::Unavailable();                                \
        if (!mvx_small_drive_reason_.empty())                                                                          \
            GTEST_SKIP() << mvx_small_drive_reason_;                                                                   \
    } while (0)
