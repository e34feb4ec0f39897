// The convert list's "Add Movie from DVCAM" in the real Morvantix.exe, with
// the test camcorder registered (its script is shared with the program's
// graph) or without any device: the DV page with the camera's picture, a
// recording of about 3 s that joins the convert list once, or the way back
// to the converter with the log line.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <PageWindows.h>

#include "DialogDriver.h"
#include "ProgramDriver.h"
#include "TestFiles.h"
#include "camcorder/TestCamcorderModule.h"

namespace {

const UINT kRecord = 2413;
const int kConvertList = 1249;
const int kConvertPanel = 1286;
const int kDvVideoFrame = 7373;

// A click on the "convert_panel" zone of "Add Movie from DVCAM", with the
// pointer resting on it; the command comes after the click's messages.
void ClickAddFromCamcorder(HWND main)
{
    POINT centre;
    ASSERT_TRUE(dialogdriver::SkinZoneCentre("convert_panel", 100, centre));
    HWND panel = ProgramDriver::VisibleControl(main, kConvertPanel);
    ASSERT_NE(panel, nullptr);
    // The button works once the program's first update has enabled it:
    // then it shows the panel's NORMAL picture.
    const unsigned normal = dialogdriver::SkinPictureColour("convert_panel", "NORMAL", centre);
    ASSERT_NE(normal, CLR_INVALID);
    const unsigned colour = mvxtest::ProbeColour(panel, centre.x, centre.y, {normal});
    EXPECT_EQ(colour, normal) << std::hex << colour;
    POINT screen = centre;
    ClientToScreen(panel, &screen);
    POINT resting = {};
    GetCursorPos(&resting);
    SetCursorPos(screen.x, screen.y);
    const LPARAM at = MAKELPARAM(centre.x, centre.y);
    PostMessageA(panel, WM_MOUSEMOVE, 0, at);
    PostMessageA(panel, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(panel, WM_LBUTTONUP, 0, at);
    DWORD_PTR result = 0;
    SendMessageTimeoutA(panel, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &result);
    SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &result);
    SetCursorPos(resting.x, resting.y);
}

std::string Title(HWND window)
{
    char text[256] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The capture folder of the default settings.
std::string CaptureFolder()
{
    char videos[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_MYVIDEO, nullptr, 0, videos);
    return std::string(videos) + "\\My Converted Videos\\DVCamera";
}

std::vector<std::string> Recordings()
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((CaptureFolder() + "\\*.avi").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(data.cFileName);
    while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

// The distinct colours of a grid over the window as the screen shows it,
// at the points where a window of the process lies on top.
size_t ColoursShown(HWND window, DWORD process)
{
    RECT r;
    GetWindowRect(window, &r);
    std::set<COLORREF> colours;
    HDC screen = GetDC(nullptr);
    for (int i = 1; i < 8; ++i)
        for (int j = 1; j < 8; ++j) {
            const POINT p = {r.left + (r.right - r.left) * i / 8, r.top + (r.bottom - r.top) * j / 8};
            DWORD owner = 0;
            GetWindowThreadProcessId(WindowFromPoint(p), &owner);
            if (owner == process)
                colours.insert(GetPixel(screen, p.x, p.y));
        }
    ReleaseDC(nullptr, screen);
    colours.erase(CLR_INVALID);
    return colours.size();
}

// Waits for the condition, looking every 100 ms; whether it came.
template <typename Condition>
bool WaitUntil(Condition condition, int milliseconds)
{
    for (int waited = 0; waited <= milliseconds; waited += 100) {
        if (condition())
            return true;
        Sleep(100);
    }
    return condition();
}

class DvCaptureProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The registration goes through the filter mapper.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(camcorder.script) << "shell_test_camcorder.dll is not beside the test";
        camcorder.PlayAsCamera(mvxtest::fixturePath("timeline", "camera.dv").c_str());
        ProgramDriver::ClearSettings();
        // The information lines ("Adding File ...") reach the trace too.
        ProgramDriver::SetNumber("LogInfo", 1);
    }
    void TearDown() override
    {
        ProgramDriver::DeleteValue("LogInfo");
        camcorder.registerDevices(0);
        CoUninitialize();
    }

    TestCamcorderModule camcorder;
};

TEST_F(DvCaptureProgramTest, TheCamcorderRecordsIntoTheConvertList)
{
    ASSERT_EQ(camcorder.registerDevices(TestDeviceCamcorder), S_OK);
    for (const std::string& old : Recordings())
        DeleteFileA((CaptureFolder() + "\\" + old).c_str());
    ProgramDriver program;
    ASSERT_TRUE(program.Start());
    HWND main = program.WaitMainWindow();
    ASSERT_NE(main, nullptr);

    ClickAddFromCamcorder(main);
    // The panel's button posts its command.
    EXPECT_TRUE(WaitUntil([&] { return Title(main) == "Tervalis Morvantix - DV-Capture"; }, 20000)) << Title(main);
    HWND frame = ProgramDriver::VisibleControl(main, kDvVideoFrame);
    ASSERT_NE(frame, nullptr) << "the DV page is not shown";
    // The preview runs: the camera's picture (colour bars) over the frame.
    const DWORD process = program.ProcessId();
    EXPECT_TRUE(WaitUntil([&] { return ColoursShown(frame, process) >= 4; }, 15000))
        << ColoursShown(frame, process) << " colours in the preview";
    EXPECT_TRUE(WaitUntil([&] { return program.TraceHas("Camera Mode"); }, 5000));

    ProgramDriver::Command(main, kRecord);
    Sleep(3000);
    ProgramDriver::Command(main, kRecord);
    EXPECT_GT(camcorder.script->framesDelivered, 50);
    // The finished recording joins the list with the next update the
    // program routes, and the converter comes back.
    EXPECT_TRUE(WaitUntil([&] { return Title(main) == "Tervalis Morvantix Pro"; }, 10000)) << Title(main);
    HWND list = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (list = ProgramDriver::VisibleControl(main, kConvertList)) != nullptr; }, 5000));
    if (list) {
        EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 1);
    }

    const std::vector<std::string> recordings = Recordings();
    ASSERT_EQ(recordings.size(), 1u);
    // "dv_" with the local time as YYYYMMDD_HHMMSS.
    const std::string& name = recordings[0];
    ASSERT_EQ(name.size(), std::string("dv_20261228_004512.avi").size()) << name;
    EXPECT_EQ(name.compare(0, 3, "dv_"), 0) << name;
    EXPECT_EQ(name.find_first_not_of("0123456789", 3), 11u) << name;
    EXPECT_EQ(name.find_first_not_of("0123456789", 12), 18u) << name;
    const std::string path = CaptureFolder() + "\\" + name;
    const std::string trace = program.Trace();
    const std::string added = "Adding File " + path;
    const size_t first = trace.find(added);
    EXPECT_NE(first, std::string::npos) << added;
    EXPECT_EQ(trace.find(added, first + 1), std::string::npos) << "added twice";

    EXPECT_EQ(program.Quit(main), 0u);
    // The host's tools read the recording.
    EXPECT_TRUE(CopyFileA(path.c_str(), mvxtest::fixturePath("timeline", "out/dvprogram.avi").c_str(), FALSE));
    DeleteFileA(path.c_str());
}

TEST_F(DvCaptureProgramTest, WithoutACamcorderTheConverterComesBack)
{
    ASSERT_EQ(camcorder.registerDevices(0), S_OK);
    ProgramDriver program;
    ASSERT_TRUE(program.Start());
    HWND main = program.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    ClickAddFromCamcorder(main);
    EXPECT_TRUE(WaitUntil([&] { return program.TraceHas("There are no DV camcorder devices on this system"); }, 5000));
    // Through the DV page and back.
    EXPECT_TRUE(WaitUntil([&] { return Title(main) == "Tervalis Morvantix Pro"; }, 5000)) << Title(main);
    EXPECT_TRUE(program.TraceHas("ACTION 32832"));
    EXPECT_NE(ProgramDriver::VisibleControl(main, kConvertList), nullptr);
    EXPECT_EQ(ProgramDriver::VisibleControl(main, kDvVideoFrame), nullptr);
    EXPECT_EQ(program.Quit(main), 0u);
}

}  // namespace
