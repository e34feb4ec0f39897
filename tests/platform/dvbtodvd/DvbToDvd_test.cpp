// dvbtodvd.dll through its import library, as the program calls it.
#include <gtest/gtest.h>

#include <windows.h>

#include <dvbtodvd.h>

#include "TestFiles.h"

namespace {

std::string Fixture(const char* name) { return mvxtest::fixturePath("dvbtodvd", name); }

TEST(DvbToDvd, CheckTellsReadyPatchableAndUnfitFiles)
{
    struct Case {
        const char* file;
        int verdict;
    } cases[] = {
        {"paldvd.mpg", DVB_CHECK_READY},
        {"highrate_orig.mpg", DVB_CHECK_PATCHABLE},
        {"clip.avi", DVB_CHECK_UNFIT},
        {"missing.mpg", DVB_CHECK_UNFIT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.verdict, DvbToDvdFile(Fixture(c.file).c_str(), DVB_MODE_CHECK)) << c.file;
    EXPECT_EQ(DVB_CHECK_UNFIT, DvbToDvdFile(nullptr, DVB_MODE_CHECK));
    EXPECT_EQ(DVB_BAD_MODE, DvbToDvdFile(Fixture("paldvd.mpg").c_str(), 1));
}

TEST(DvbToDvd, PatchMakesTheHighRateFileReady)
{
    std::string patched = Fixture("highrate_patched.mpg");
    ASSERT_TRUE(CopyFileA(Fixture("highrate_orig.mpg").c_str(), patched.c_str(), FALSE));
    EXPECT_EQ(DVB_PATCH_DONE, DvbToDvdFile(patched.c_str(), DVB_MODE_PATCH));
    EXPECT_EQ(DVB_CHECK_READY, DvbToDvdFile(patched.c_str(), DVB_MODE_CHECK));
    // Patching again finds nothing left to do and changes nothing.
    std::vector<std::uint8_t> once = mvxtest::readWholeFile(patched);
    EXPECT_EQ(DVB_PATCH_DONE, DvbToDvdFile(patched.c_str(), DVB_MODE_PATCH));
    EXPECT_EQ(once, mvxtest::readWholeFile(patched));
}

TEST(DvbToDvd, PatchLeavesUnfitFilesUntouched)
{
    std::string copy = Fixture("clip_patch.avi");
    ASSERT_TRUE(CopyFileA(Fixture("clip.avi").c_str(), copy.c_str(), FALSE));
    EXPECT_EQ(DVB_PATCH_REFUSED, DvbToDvdFile(copy.c_str(), DVB_MODE_PATCH));
    EXPECT_EQ(mvxtest::readWholeFile(Fixture("clip.avi")), mvxtest::readWholeFile(copy));
    EXPECT_EQ(DVB_PATCH_IO_ERROR, DvbToDvdFile(Fixture("missing.mpg").c_str(), DVB_MODE_PATCH));
}

// A DVD-ready file whose later half is damaged: the check of its start says
// patchable (a high rate), but the patch walks the whole file first and
// refuses without writing a byte.
TEST(DvbToDvd, PatchChecksTheWholeFileBeforeWriting)
{
    std::vector<std::uint8_t> bytes = mvxtest::readWholeFile(Fixture("highrate_orig.mpg"));
    ASSERT_GT(bytes.size(), 6u << 20 >> 1);
    std::size_t late = (bytes.size() / 2048 - 2) * 2048;
    ASSERT_GT(late, 4u << 20) << "the fixture must reach beyond the checked start";
    bytes[late] = 0x47;  // the last whole pack loses its pack header
    std::string damaged = Fixture("highrate_damaged.mpg");
    FILE* f = fopen(damaged.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    EXPECT_EQ(DVB_CHECK_PATCHABLE, DvbToDvdFile(damaged.c_str(), DVB_MODE_CHECK));
    EXPECT_EQ(DVB_PATCH_REFUSED, DvbToDvdFile(damaged.c_str(), DVB_MODE_PATCH));
    EXPECT_EQ(bytes, mvxtest::readWholeFile(damaged));
}

}  // namespace
