// The convert list's commands that open the shell's dialogs: a recording
// from the DV camcorder (1504), the crop editor (2279) and the preview
// (2280), each through the host as the shell would be asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConvertModuleSupport.h"

using namespace convertmodule;

namespace {

// The recording host, which also records the dialogs it is asked for.
class DialogHost : public RecordingHost {
public:
    CString GetCaptureDir() override { return captureDir.c_str(); }
    // This call, the preview and the capture file share one list, so a test checks their order as
    // well as their arguments.
    void SetUIMode(int mode) override { calls.push_back("mode " + std::to_string(mode)); }
    int StartDvPreview() override
    {
        calls.push_back("preview");
        return previewResult;
    }
    void SetDvCaptureFile(const char* path) override { calls.push_back(std::string("file ") + path); }
    bool EditCrop(int width, int height, const CDVDSource& dvd, iDib* picture, int& cropLeftRight,
                  int& cropTopBottom) override
    {
        // The incoming crop is recorded before the two references are overwritten below; the other
        // way round, the record would hold 40 and 12 instead of the track's own crop.
        crop = {width, height, dvd.isDVDSource, picture, cropLeftRight, cropTopBottom};
        ++crops;
        // New values are written even when cropOk is false, so a Cancel test proves that the
        // module drops them, not merely that none came.
        cropLeftRight = 40;
        cropTopBottom = 12;
        return cropOk;
    }
    void ShowPreview(kstConvertTrack& track, const kstCompressProfile& profile, int frameRate) override
    {
        // Only addresses are kept, to compare which track and profile were passed; the record does
        // not keep either of them alive.
        previews.push_back({&track, &profile, frameRate});
    }

    std::string captureDir;
    int previewResult = 0;
    std::vector<std::string> calls;
    struct Crop {
        int width, height;
        bool dvd;
        iDib* picture;
        int cropLeftRight, cropTopBottom;
    } crop = {};
    int crops = 0;
    bool cropOk = true;
    struct Preview {
        kstConvertTrack* track;
        const kstCompressProfile* profile;
        int frameRate;
    };
    std::vector<Preview> previews;
};

// The host is declared before the module: it registers itself on construction, so it is in place
// before the module is built and, as members are destroyed in reverse, until after the module is
// gone.
struct DialogCommands : ::testing::Test {
    DialogHost host;
    LogLines log;
    RecordingModule module;
    std::string folder = ScratchFolder("dialogs");

    // Stores a three-second track of a 1000-byte file and returns the one found in the module's
    // list under the stored key. The local track ends with this call, so its address would be no
    // use to a test.
    kstConvertTrack* AddTrack(const char* name)
    {
        const std::string path = folder + "\\" + name;
        WriteBytes(path, 1000);
        kstConvertTrack track = MadeTrack(path.c_str(), 3.0);
        const kstListEntry key = module.StoreTrack(track, path.c_str());
        return module.m_Tracks.LookupValue(const_cast<kstListEntry*>(&key));
    }
};

}  // namespace

TEST_F(DialogCommands, ACamcorderRecordingGoesToATimedFileInTheCaptureFolderOrBackToTheConverter)
{
    const std::string capture = folder + "\\camera\\tapes";
    // An empty folder left by an earlier run is removed, so that the first case has to make it;
    // when there is none the call just fails.
    RemoveDirectoryA(capture.c_str());
    // Every case starts with mode 4 and the preview. Success then sets the file, while a refused
    // preview or an unusable folder goes back to mode 0, and only the folder brings a box. The bad
    // path holds a control character and a second colon, which Windows does not allow in a folder
    // name.
    const struct {
        const char* what;
        std::string captureDir;
        int previewResult;
        std::vector<std::string> calls;
        int boxes;
    } cases[] = {
        {"a folder made on the way", capture, 0,
         {"mode 4", "preview", "file " + capture + "\\dv_20240102_030405.avi"}, 0},
        {"a folder with its backslash", capture + "\\", 0,
         {"mode 4", "preview", "file " + capture + "\\dv_20240102_030405.avi"}, 0},
        {"no camcorder", capture, 1, {"mode 4", "preview", "mode 0"}, 0},
        {"a folder that cannot be made", "Q:\\\x01:bad", 0, {"mode 4", "preview", "mode 0"}, 1},
        {"no capture folder", "", 0, {"mode 4", "preview", "mode 0"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one host, so its records are emptied each time; otherwise the comparison
        // and index 0 below would see the case before.
        host.calls.clear();
        host.boxes.clear();
        host.boxTypes.clear();
        host.captureDir = c.captureDir;
        host.previewResult = c.previewResult;
        Command(module, 1504);
        EXPECT_EQ(host.calls, c.calls);
        // An assertion that ends the test, because the lines below read the first box.
        ASSERT_EQ(static_cast<int>(host.boxes.size()), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(host.boxes[0], "Cannot create folder " + c.captureDir + ".");
            EXPECT_EQ(host.boxTypes[0], static_cast<UINT>(MB_ICONEXCLAMATION));
        }
    }
    const DWORD attributes = GetFileAttributesA(capture.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(Update(module, 1504).enabled, 1);
}

TEST_F(DialogCommands, TheCropEditorShowsTheClickedTrackAndOnlyOkChangesItsCrop)
{
    Command(module, 2279);
    EXPECT_EQ(host.crops, 0) << "no clicked track, no editor";

    kstConvertTrack* track = AddTrack("crop.avi");
    // The crop of 8 and 4 differs from the host's 40 and 12, so a kept crop and a changed one can
    // be told apart.
    track->imgSize[0] = 720;
    track->imgSize[1] = 576;
    track->crop_left_right = 8;
    track->crop_top_bottom = 4;
    track->m_DVDSource.isDVDSource = true;
    iDib* picture = track->thumbnail;
    // With a null thumbnail, the picture check below would also pass for an editor that was given
    // no picture.
    ASSERT_NE(picture, nullptr);
    module.m_pClickedTrack = track;

    // Cancel comes before OK: once the track holds 40 and 12, a Cancel that wrongly stored the
    // host's same values would go unnoticed.
    host.cropOk = false;
    Command(module, 2279);
    EXPECT_EQ(host.crops, 1);
    EXPECT_EQ(host.crop.width, 720);
    EXPECT_EQ(host.crop.height, 576);
    EXPECT_TRUE(host.crop.dvd);
    EXPECT_EQ(host.crop.picture, picture);
    EXPECT_EQ(host.crop.cropLeftRight, 8);
    EXPECT_EQ(host.crop.cropTopBottom, 4);
    EXPECT_EQ(track->crop_left_right, 8) << "Cancel keeps the crop";
    EXPECT_EQ(track->crop_top_bottom, 4);

    host.cropOk = true;
    Command(module, 2279);
    EXPECT_EQ(track->crop_left_right, 40);
    EXPECT_EQ(track->crop_top_bottom, 12);
    EXPECT_EQ(Update(module, 2279).enabled, 1);
}

TEST_F(DialogCommands, ThePreviewGetsTheClickedTrackTheModulesProfileAnd25FramesButNotDuringARun)
{
    Command(module, 2280);
    EXPECT_TRUE(host.previews.empty()) << "no clicked track, no preview";

    module.m_pClickedTrack = AddTrack("preview.avi");
    Command(module, 2280);
    ASSERT_EQ(host.previews.size(), 1u);
    EXPECT_EQ(host.previews[0].track, module.m_pClickedTrack);
    EXPECT_EQ(host.previews[0].profile, &module.m_Profile);
    EXPECT_EQ(host.previews[0].frameRate, 25);

    // The preview's conversion would take over the run's shared state.
    module.m_bRunning = true;
    Command(module, 2280);
    // The flag is lowered again so that the update request below meets an idle module.
    module.m_bRunning = false;
    // Still the one preview from before the run.
    EXPECT_EQ(host.previews.size(), 1u);
    EXPECT_TRUE(log.Has("No preview while the list is being converted"));
    EXPECT_EQ(Update(module, 2280).enabled, 1);
}
