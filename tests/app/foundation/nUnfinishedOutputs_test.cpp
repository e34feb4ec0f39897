// The journal of unfinished outputs: what one run listed and did not
// settle is removed by the next run's start, and nothing else is.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FoundationTestFiles.h"
#include "nUnfinishedOutputs.h"

namespace {

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadText(const std::string& path)
{
    std::string text;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(file);
    return text;
}

}  // namespace

TEST(UnfinishedOutputs, WhatARunLeftListedGoesAtTheNextStartAndNothingElse)
{
    const std::string folder = FreshTestFolder("unfinished");
    const std::string journal = folder + "\\run.writing";
    const std::string cut = folder + "\\cut.mpg", done = folder + "\\done.iso", other = folder + "\\other.mpg";
    const std::string videoTs = folder + "\\VIDEO_TS", volume = folder + "\\Volume";
    CreateDirectoryA(videoTs.c_str(), nullptr);
    CreateDirectoryA(volume.c_str(), nullptr);
    CreateDirectoryA((volume + "\\Keep").c_str(), nullptr);
    for (const std::string& file : {cut, done, other, videoTs + "\\VIDEO_TS.IFO", videoTs + "\\VTS_01_1.VOB",
                                    volume + "\\VTS_01_1.VOB", volume + "\\Keep\\notes.txt"})
        ASSERT_TRUE(WriteTextFile(file, "x")) << file;

    // A run: its list on disk as it goes, with what was settled struck off.
    EXPECT_TRUE(nUnfinishedOutputs::Recover(journal).empty());
    EXPECT_FALSE(Exists(journal)) << "an empty list needs no file";
    for (const std::string& output : {cut, done, videoTs, volume})
        nUnfinishedOutputs::Begin(output);
    nUnfinishedOutputs::Begin(cut);  // listed once
    // A path is one path however it is spelt.
    std::string doneOtherwise = done;
    std::transform(doneOtherwise.begin(), doneOtherwise.end(), doneOtherwise.begin(), ::toupper);
    std::replace(doneOtherwise.begin(), doneOtherwise.end(), '\\', '/');
    nUnfinishedOutputs::End(doneOtherwise);
    EXPECT_EQ(ReadText(journal), cut + "\r\n" + videoTs + "\r\n" + volume + "\r\n");

    // The run is killed; the next one starts with the list it left.
    const std::vector<std::string> removed = nUnfinishedOutputs::Recover(journal);
    EXPECT_EQ(removed, (std::vector<std::string>{cut, videoTs}));
    EXPECT_FALSE(Exists(cut));
    EXPECT_FALSE(Exists(videoTs));
    // A listed folder loses the files in it; a folder of its own in it
    // stays, with its files.
    EXPECT_FALSE(Exists(volume + "\\VTS_01_1.VOB"));
    EXPECT_TRUE(Exists(volume + "\\Keep\\notes.txt"));
    EXPECT_TRUE(Exists(done));
    EXPECT_TRUE(Exists(other));
    EXPECT_TRUE(nUnfinishedOutputs::Listed().empty());
    EXPECT_FALSE(Exists(journal));
}
