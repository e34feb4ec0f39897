// The virtual recorder through its C++ entry: the disc folder receives the
// image byte for byte, a cue sheet with its bin, and every refusal leaves
// no file behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PrivateHive.h"
#include "RecorderScript.h"
#include "VirtualRecorder.h"

namespace {

// Burns small images through RecorderBurn onto scripted devices and checks the folder that stands
// for the disc. The fixture scripts a reader at index 0 and a writer at index 1 and names a disc
// folder inside a scratch folder. Tests write images into that scratch folder, burn them, then
// check the result code together with the names and bytes found in the disc folder. Failed and
// aborted burns must leave that folder empty, and the last test covers how drives report their
// medium size and how a path selects the image kind.
const char kCue[] = "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n";

// The refusal table's arrangements reach the fixture's members.
class Recorder : public testing::Test {
public:
    // A fatal assertion in SetUp makes gtest skip the test body, so no burn runs if the hive could
    // not be set up.
    void SetUp() override
    {
        ASSERT_TRUE(hive.Ok());
        script.Device(0, "READER", {});
        script.Device(1, "WRITER", {"WriteCDR", "WriteDVDR"});
        script.Text("", "DiscFolder", Disc());
    }
    std::string Disc() const { return scratch.Path("disc"); }

    // Members are built in this order and destroyed in reverse, so the hive is in place before the
    // script exists and outlives it.
    PrivateHive hive{HKEY_CURRENT_USER};
    ScratchFolder scratch;
    RecorderScript script;
};

bool CollectPercent(void* context, int percent)
{
    // Returning true lets the burn go on; the abort test below returns false to stop it.
    static_cast<std::vector<int>*>(context)->push_back(percent);
    return true;
}

}  // namespace

TEST_F(Recorder, BurnsAnIsoImageByteForByteWithRisingProgress)
{
    // 2.5 MiB plus one 2048-byte sector, 1281 sectors in all, so a copy in larger power-of-two
    // blocks has to handle a partial last block.
    std::string image = scratch.File("movie.iso", 2621440 + 2048);
    std::vector<int> percents;
    // No device named: the first that writes a medium, past the reader.
    ASSERT_EQ(RecorderBurn(nullptr, RECORDER_ISO_IMAGE, image.c_str(), CollectPercent, &percents), RECORDER_OK);
    EXPECT_EQ(ScratchFolder::Names(Disc()), std::vector<std::string>{"movie.iso"});
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files into the log.
    EXPECT_TRUE(ScratchFolder::Read(Disc() + "\\movie.iso") == ScratchFolder::Read(image));
    // is_sorted accepts equal neighbours, so a percentage may be reported twice but may not go
    // back.
    ASSERT_GE(percents.size(), 3u);
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
}

TEST_F(Recorder, BurnsACueSheetWithTheBinItNames)
{
    // The sheet names its bin without a folder, so the bin has to lie beside the sheet. It holds
    // 300 raw sectors of 2352 bytes.
    std::string cue = scratch.Write("disc.cue", kCue);
    std::string bin = scratch.File("disc.bin", 2352 * 300);
    ASSERT_EQ(RecorderBurn("WRITER", RecorderKindOf(cue.c_str()), cue.c_str()), RECORDER_OK);
    EXPECT_EQ(ScratchFolder::Names(Disc()), (std::vector<std::string>{"disc.bin", "disc.cue"}));
    EXPECT_EQ(ScratchFolder::Read(Disc() + "\\disc.cue"), kCue);
    EXPECT_TRUE(ScratchFolder::Read(Disc() + "\\disc.bin") == ScratchFolder::Read(bin));
}

TEST_F(Recorder, EveryRefusalLeavesNoDisc)
{
    // The image is a name inside the scratch folder, and a null device leaves the choice to the
    // recorder.
    struct Case {
        const char* what;
        std::function<void(Recorder&)> arrange;
        const char* device;
        const char* image;
        RecorderImageKind kind;
        int result;
    };
    const Case cases[] = {
        {"missing image", [](Recorder&) {}, nullptr, "none.iso", RECORDER_ISO_IMAGE, RECORDER_NO_IMAGE},
        {"a folder as image", [](Recorder& t) { CreateDirectoryA(t.scratch.Path("dir.iso").c_str(), nullptr); },
         nullptr, "dir.iso", RECORDER_ISO_IMAGE, RECORDER_NO_IMAGE},
        {"cue without its bin", [](Recorder& t) { t.scratch.Write("disc.cue", kCue); }, nullptr, "disc.cue",
         RECORDER_CUE_SHEET, RECORDER_NO_BIN},
        {"cue naming no file", [](Recorder& t) { t.scratch.Write("disc.cue", "TRACK 01 AUDIO\r\n"); }, nullptr,
         "disc.cue", RECORDER_CUE_SHEET, RECORDER_NO_IMAGE},
        {"larger than the medium",
         [](Recorder& t) {
             // The last argument counts sectors of 2048 bytes: the medium holds 2 of them, 4096
             // bytes, and the image needs 6144.
             t.script.Device(1, "WRITER", {"WriteCDR"}, 2);
             t.scratch.File("image.iso", 3 * 2048);
         },
         nullptr, "image.iso", RECORDER_ISO_IMAGE, RECORDER_TOO_LARGE},
        {"scripted write error",
         [](Recorder& t) {
             t.script.Number("", "WriteError", 1);
             t.scratch.File("image.iso", 3 << 20);
         },
         nullptr, "image.iso", RECORDER_ISO_IMAGE, RECORDER_WRITE_ERROR},
        {"a reader named", [](Recorder& t) { t.scratch.File("image.iso", 2048); }, "READER", "image.iso",
         RECORDER_ISO_IMAGE, RECORDER_NO_DEVICE},
        {"an unknown device", [](Recorder& t) { t.scratch.File("image.iso", 2048); }, "NOBODY", "image.iso",
         RECORDER_ISO_IMAGE, RECORDER_NO_DEVICE},
        {"no disc folder",
         [](Recorder& t) {
             t.script.Text("", "DiscFolder", "");
             t.scratch.File("image.iso", 2048);
         },
         nullptr, "image.iso", RECORDER_ISO_IMAGE, RECORDER_NO_DISC_FOLDER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one fixture, so the medium size, the write error and the disc folder are
        // put back before each arrangement. Image files stay in the scratch folder, so no
        // arrangement may create none.iso or disc.bin, or the cases that need them missing would
        // fail.
        script.Device(1, "WRITER", {"WriteCDR", "WriteDVDR"}, 2295104);
        script.Number("", "WriteError", 0);
        script.Text("", "DiscFolder", Disc());
        c.arrange(*this);
        std::string image = scratch.Path(c.image);
        EXPECT_EQ(RecorderBurn(c.device, c.kind, image.c_str()), c.result);
        EXPECT_TRUE(ScratchFolder::Names(Disc()).empty());
    }
}

TEST_F(Recorder, AnAbortFromTheProgressCallbackRemovesWhatWasWritten)
{
    std::string image = scratch.File("image.iso", 3 << 20);
    int calls = 0;
    // The count is raised before the comparison: the first call gives 1 < 2 and goes on, the
    // second gives 2 < 2 and stops. A count of exactly 2 afterwards shows that the callback is not
    // called again once it has refused.
    auto stopSecond = [](void* context, int) { return ++*static_cast<int*>(context) < 2; };
    EXPECT_EQ(RecorderBurn("WRITER", RECORDER_ISO_IMAGE, image.c_str(), stopSecond, &calls), RECORDER_ABORTED);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(ScratchFolder::Names(Disc()).empty());
}

TEST_F(Recorder, MediumSizesFollowTheFlagsUnlessTheKeyNamesOne)
{
    script.Device(2, "CD ONLY", {"WriteCDRW"});
    script.Device(3, "SMALL", {"WriteDVDPLUSR"}, 1000);
    std::vector<RecorderDrive> drives = RecorderDrives();
    ASSERT_EQ(drives.size(), 4u);
    // A drive without write flags reports no medium. Drive 1 has both a CD and a DVD flag and gets
    // the DVD size.
    EXPECT_EQ(drives[0].mediumBytes, 0u);
    EXPECT_EQ(drives[1].mediumBytes, kRecorderDvdBytes);
    EXPECT_EQ(drives[2].mediumBytes, kRecorderCdBytes);
    EXPECT_EQ(drives[3].mediumBytes, 1000u * 2048);
    // The extension is matched without regard to case and needs its dot: a file named just cue
    // counts as an ISO image.
    EXPECT_EQ(RecorderKindOf("a\\B.CUE"), RECORDER_CUE_SHEET);
    EXPECT_EQ(RecorderKindOf("a\\cue"), RECORDER_ISO_IMAGE);
}
