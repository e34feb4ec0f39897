// DV capture against the test camcorder and webcam (registered in the video
// input category for each case, removed after it): finding the device, its
// mode, the transport and time code, preview, recording a type-2 DV AVI
// that joins the convert list once, and tearing the graph down.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppRegistry.h"
#include "DvCaptureController.h"
#include "DvCaptureGraph.h"
#include "RegistryTestKey.h"
#include "SmallDrive.h"
#include "ShellDoubles.h"
#include "TestFiles.h"
#include "camcorder/TestCamcorderModule.h"

namespace {

// The ids stand in the order of the structure's members, and 2410 fills two places. The last one,
// 1051, is no command but the child window of the host that shows the time code.
const DvCommandIds kIds = {2400, 2402, 2401, 2404, 2403, 2409, 2410, 2411, 2410, 2413, 1051};

// Gives each case a controller wired to a hidden frame, an application object whose convert module
// records what is added, and a scripted camcorder. A case registers its devices first, then drives
// the controller by command ids and reads the result from the script, the log and the window
// texts.
class DvCaptureTest : public testing::Test {
protected:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        key.SetDword(HKEY_CURRENT_USER, "LogErrorMessageBoxes", 0);
        // The root moves to the test key before the application object is made, so settings it
        // reads from there while being built are the test's and not the user's.
        lstrcpynA(g_AppRegistryRoot, key.Path(), sizeof(g_AppRegistryRoot));
        app = new TestApp;
        app->m_pConvertModule = &convert;
        ASSERT_TRUE(camcorder.script) << "shell_test_camcorder.dll is not beside the test";
        camcorder.PlayAsCamera(mvxtest::fixturePath("timeline", "camera.dv").c_str());
        // Shown but never activated: other window tests keep the focus.
        host = CreateWindowExA(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr,
                               nullptr, nullptr, nullptr);
        ShowWindow(host, SW_SHOWNOACTIVATE);
        // For a child window the menu argument is its control id, which is how GetDlgItem finds it
        // under the host.
        CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 100, 20, host, reinterpret_cast<HMENU>(1051), nullptr,
                        nullptr);
        frame = CreateWindowExA(0, "STATIC", "", WS_CHILD, 20, 30, 200, 150, host, reinterpret_cast<HMENU>(7373),
                                nullptr, nullptr);
        controller.SetWindows(host, frame);
        controller.SetCommandIds(kIds);
    }
    void TearDown() override
    {
        // The controller is a fixture member and outlives TearDown, so its graph must be released
        // here, while the host window still exists and COM is still open.
        controller.DestroyGraph();
        DestroyWindow(host);
        delete app;
        lstrcpynA(g_AppRegistryRoot, APP_REGISTRY_ROOT_DEFAULT, sizeof(g_AppRegistryRoot));
        CoUninitialize();
    }
    // The argument combines TestDevice bits; 0 leaves the system without a test device.
    void Register(int devices) { ASSERT_EQ(camcorder.registerDevices(devices), S_OK); }
    // The result does not tell whether the command was carried out: the transport and record
    // commands return FALSE and still take effect.
    BOOL Command(UINT id) { return controller.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
    bool Logged(const std::string& text)
    {
        for (int i = 0; i < app->GetCount(); ++i)
            if (std::string(app->GetAtIndex(i)->m_strText) == text)
                return true;
        return false;
    }
    // Counts the filters in the controller's present graph, 0 when it has none. Next hands out a
    // reference with every filter, so each is released before the next one is fetched.
    int FilterCount()
    {
        IEnumFilters* filters = nullptr;
        int count = 0;
        if (controller.GetGraph() && SUCCEEDED(controller.GetGraph()->m_pGraph->EnumFilters(&filters))) {
            IBaseFilter* f = nullptr;
            while (filters->Next(1, &f, nullptr) == S_OK) {
                f->Release();
                ++count;
            }
            filters->Release();
        }
        return count;
    }

    RegistryTestKey key;
    TestCamcorderModule camcorder;
    RecordingConvertModule convert;
    TestApp* app = nullptr;
    DvCaptureController controller;
    HWND host = nullptr;
    HWND frame = nullptr;
};

TEST_F(DvCaptureTest, WithoutADeviceNothingStartsAndPlayDoesNothing)
{
    Register(0);
    DvCaptureGraph graph;
    // S_FALSE means that no device was found, while a device without DV input gives E_FAIL.
    // S_FALSE passes SUCCEEDED, so a caller has to compare with S_OK.
    EXPECT_EQ(graph.BuildBasicGraph(), S_FALSE);
    EXPECT_EQ(controller.StartPreview(), 1);
    EXPECT_TRUE(Logged("There are no DV camcorder devices on this system"));
    EXPECT_FALSE(Command(2400));
    EXPECT_EQ(controller.SetTransportMode(4296), S_FALSE);
    EXPECT_EQ(camcorder.script->modeCount, 0);
}

TEST_F(DvCaptureTest, AWebcamIsNoDvInput)
{
    Register(TestDeviceWebcam);
    DvCaptureGraph graph;
    EXPECT_EQ(graph.BuildBasicGraph(), E_FAIL);
    EXPECT_STREQ(graph.m_szDeviceName, "No DV-Input");
}

TEST_F(DvCaptureTest, TheDeviceTypeGivesTheMode)
{
    Register(TestDeviceCamcorder | TestDeviceWebcam);
    struct Case {
        long type;
        int mode;
    } cases[] = {{4996, 0}, {4104, 1}, {0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        camcorder.script->deviceType = c.type;
        DvCaptureGraph graph;
        ASSERT_EQ(graph.BuildBasicGraph(), S_OK);
        EXPECT_STREQ(graph.m_szDeviceName, "Test DV Camcorder");
        // Starts outside the modes 0 to 2, so a call that writes nothing shows up.
        int mode = -1;
        EXPECT_EQ(graph.GetDvMode(&mode), S_OK);
        EXPECT_EQ(mode, c.mode);
    }
    // A type it does not know leaves the mode; a failed query too.
    DvCaptureGraph graph;
    ASSERT_EQ(graph.BuildBasicGraph(), S_OK);
    // The type changes after the graph was built and still counts, because GetDvMode asks the
    // device at the time of the call.
    camcorder.script->deviceType = 4105;
    int mode = 7;
    EXPECT_EQ(graph.GetDvMode(&mode), S_OK);
    EXPECT_EQ(mode, 7);
    camcorder.script->capabilityResult = E_UNEXPECTED;
    EXPECT_EQ(graph.GetDvMode(&mode), E_UNEXPECTED);
    // The capability query is still set to fail with E_UNEXPECTED, so E_POINTER here and E_FAIL
    // for the empty graph below show that both conditions are checked ahead of the query's result.
    EXPECT_EQ(graph.GetDvMode(nullptr), E_POINTER);
    DvCaptureGraph empty;
    EXPECT_EQ(empty.GetDvMode(&mode), E_FAIL);
}

TEST_F(DvCaptureTest, TransportCommandsReachTheDeviceAndStepsShowTheTimecode)
{
    Register(TestDeviceCamcorder);
    // Two hex digits make up one field of the time code: 0x01234512 reads 01:23:45:12.
    camcorder.script->timecodeFrames = 0x01234512;
    ASSERT_EQ(controller.StartPreview(), S_OK);
    // The preview runs at once.
    OAFilterState state = State_Stopped;
    // GetState waits up to 5 s for a state change still under way, so a graph that is just
    // starting is not taken for a stopped one.
    controller.GetGraph()->m_pControl->GetState(5000, &state);
    EXPECT_EQ(state, State_Running);
    EXPECT_TRUE(Logged("Camera Mode"));
    EXPECT_TRUE(Logged("Test DV Camcorder"));
    char title[64] = {};
    GetWindowTextA(host, title, sizeof title);
    EXPECT_STREQ(title, "DV- Capture");

    // The two arrays run in parallel: command 2402 must reach the device as mode 4297, and 2410,
    // sent last, as 4905.
    const UINT ids[] = {2402, 2401, 2404, 2403, 2409, 2411, 2410};
    const long modes[] = {4297, 4298, 4300, 4301, 5029, 4304, 4905};
    for (UINT id : ids)
        EXPECT_FALSE(Command(id));
    ASSERT_EQ(camcorder.script->modeCount, 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(camcorder.script->modes[i], modes[i]) << i;
    char text[32] = {};
    GetDlgItemTextA(host, 1051, text, sizeof text);
    EXPECT_STREQ(text, "01:23:45:12");

    // Updates are answered for the page's ids only.
    CCmdUI ui;
    ui.m_nID = 2413;
    EXPECT_TRUE(controller.OnCmdMsg(2413, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_FALSE(controller.OnCmdMsg(2412, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_FALSE(controller.OnCmdMsg(static_cast<UINT>(-1), CN_COMMAND, nullptr, nullptr));
}

TEST_F(DvCaptureTest, RecordingTwiceGivesOneFileInTheConvertList)
{
    Register(TestDeviceCamcorder);
    const std::string file = mvxtest::fixturePath("timeline", "out/dvcapture.avi");
    DeleteFileA(file.c_str());
    controller.SetOutputFile(file.c_str());
    ASSERT_EQ(controller.StartPreview(), S_OK);
    // The global pointer is kept and put back at the end, so that later tests do not find this
    // fixture's controller in it.
    DvCaptureController* programs = g_pDvCaptureController;
    g_pDvCaptureController = &controller;
    app->m_pDvCapture = &controller;

    // The same command starts and ends a recording: the first one leads to StateRecording, the
    // second to StateRecordingFinished.
    EXPECT_FALSE(Command(2413));
    ASSERT_EQ(controller.GetState(), DvCaptureController::StateRecording);
    EXPECT_EQ(controller.GetGraphKind(), DvCaptureController::KindRecording);
    Sleep(3000);
    // At 25 frames a second 3 s would bring about 75 frames, so 50 leaves room for a slow start.
    EXPECT_GT(camcorder.script->framesDelivered, 50);
    EXPECT_FALSE(Command(2413));
    EXPECT_EQ(controller.GetState(), DvCaptureController::StateRecordingFinished);

    // The application takes the recording with the next update it routes.
    CCmdUI ui;
    ui.m_nID = 2400;
    app->m_nUIMode = UIMODE_DV;
    app->OnCmdMsg(2400, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    // The second update must find nothing left to take. The first one has added the file and set
    // the state to idle, so the list still holds one entry.
    app->OnCmdMsg(2400, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    EXPECT_EQ(convert.added, std::vector<std::string>{file});
    EXPECT_EQ(controller.GetState(), DvCaptureController::StateIdle);
    EXPECT_EQ(app->GetUIMode(), UIMODE_CONVERTER);
    app->m_pDvCapture = nullptr;
    g_pDvCaptureController = programs;
}

// A recording onto a disk that fills: no file joins the list, the log says
// where and why, nothing of it stays, and the next recording with room does.
TEST_F(DvCaptureTest, ARecordingThatFillsTheDiskLeavesNothingAndTheNextOneRecords)
{
    MVX_REQUIRE_SMALL_DRIVE();
    Register(TestDeviceCamcorder);
    mvxtest::SmallDrive drive;
    const std::string folder = drive.Folder("dvcapture");
    const std::string file = folder + "\\capture.avi";
    controller.SetOutputFile(file.c_str());
    ASSERT_EQ(controller.StartPreview(), S_OK);
    DvCaptureController* programs = g_pDvCaptureController;
    g_pDvCaptureController = &controller;
    app->m_pDvCapture = &controller;
    CCmdUI ui;
    ui.m_nID = 2400;
    app->m_nUIMode = UIMODE_DV;

    // The full round comes first and both use the same controller and file name, so the second
    // also shows that a failed recording does not block the next.
    for (const bool roomy : {false, true}) {
        SCOPED_TRACE(roomy ? "with room" : "full");
        if (!roomy)
            ASSERT_TRUE(drive.LeaveFree(1 << 20));  // under a second of DV
        else
            drive.RemoveBallast();
        EXPECT_FALSE(Command(2413));
        ASSERT_EQ(controller.GetState(), DvCaptureController::StateRecording);
        Sleep(2000);
        EXPECT_FALSE(Command(2413));
        // One update settles either outcome: the state returns to idle whether the file joined the
        // list or was dropped.
        app->OnCmdMsg(2400, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        EXPECT_EQ(controller.GetState(), DvCaptureController::StateIdle);
        if (!roomy) {
            EXPECT_TRUE(convert.added.empty());
            EXPECT_TRUE(Logged("Could not record to " + file + ": " + mvxtest::SmallDrive::DiskFullText()));
            EXPECT_TRUE(mvxtest::SmallDrive::FilesUnder(folder).empty());
        } else {
            EXPECT_EQ(convert.added, std::vector<std::string>{file});
            WIN32_FILE_ATTRIBUTE_DATA data = {};
            ASSERT_TRUE(GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data));
            // More than the 1 MiB that was free in the full round; 2 s of DV at about 3.6 MB a
            // second come to roughly 7 MB.
            EXPECT_GT(data.nFileSizeLow, 1u << 20);
        }
    }
    app->m_pDvCapture = nullptr;
    g_pDvCaptureController = programs;
}

TEST_F(DvCaptureTest, PlayWhileRecordingReturnsToThePreview)
{
    Register(TestDeviceCamcorder);
    controller.SetOutputFile(mvxtest::fixturePath("timeline", "out/dvplay.avi").c_str());
    ASSERT_EQ(controller.StartPreview(), S_OK);
    Command(2413);
    ASSERT_EQ(controller.GetState(), DvCaptureController::StateRecording);
    // Play exchanges the recording graph for a preview graph but leaves the state at
    // StateRecording, so the graph's kind and the controller's state have to be read separately.
    Command(2400);
    EXPECT_EQ(controller.GetGraphKind(), DvCaptureController::KindPreview);
    EXPECT_EQ(controller.GetState(), DvCaptureController::StateRecording);
    EXPECT_EQ(camcorder.script->modes[camcorder.script->modeCount - 1], 4296);

    DvCaptureGraph* graph = controller.GetGraph();
    ASSERT_TRUE(graph);
    // Pins do not disconnect while their filter runs, so the graph is stopped before filters are
    // taken out.
    graph->Stop();
    EXPECT_GT(FilterCount(), 1);
    // Removes what follows the given filter but not the filter itself, which is why one filter,
    // the capture device, is left.
    EXPECT_EQ(graph->RemoveDownstream(graph->m_pCapture), S_OK);
    EXPECT_EQ(FilterCount(), 1);
    EXPECT_EQ(graph->RemoveDownstream(nullptr), E_FAIL);
}

}  // namespace
