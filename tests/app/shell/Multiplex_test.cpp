// The multiplex tool driven as a user would: elementary streams into a DVD
// program stream, that stream back in as video (the remultiplex graph), its
// demultiplexing, a missing input, and "Clear" of one mode's histories.
// ffprobe judges the outputs afterwards (check_tool_outputs.sh).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CDlgMultiplex.h"
#include "DialogDriver.h"
#include "DialogsResource.h"
#include "ModalScript.h"
#include "AppRegistry.h"
#include "MplexFrontEnd.h"
#include "OfflineMuxGraphs.h"
#include "RegistryTestKey.h"
#include "ShellDoubles.h"
#include "nLogger.h"

using namespace dialogdriver;

namespace {

std::string ToolsFolder()
{
    return FixturePath("shell/tools");
}

std::string File(const char* name)
{
    return ToolsFolder() + "\\" + name;
}

// A folder passes as well as a file, and an empty file as well as a full one, so true says only
// that the name is there.
bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The tool with its file chooser answered by the test.
class TestMultiplex : public CDlgMultiplex {
public:
    TestMultiplex() : CDlgMultiplex(nullptr) {}
    // The answer the file chooser gives. Left empty, ChooseFile returns false, as when the user
    // cancels.
    std::string chosen;

protected:
    bool ChooseFile(const CString&, bool, CString& path) override
    {
        path = chosen.c_str();
        return !chosen.empty();
    }
};

class MultiplexTool : public testing::Test {
protected:
    void SetUp() override
    {
        // The application is the log; its errors stay in it.
        key.SetDword(HKEY_CURRENT_USER, "LogErrorMessageBoxes", 0);
        // The registry root is redirected to the test key before the application object is built,
        // so settings it reads through that root come from the test. TearDown restores the default
        // only after the object is deleted.
        lstrcpynA(g_AppRegistryRoot, key.Path(), sizeof(g_AppRegistryRoot));
        app = new TestApp;
        CoInitialize(nullptr);
        // Each case its own histories: cases run side by side.
        registryKey = std::string("MvxTest\\") + testing::UnitTest::GetInstance()->current_test_info()->name();
        app->SetRegistryKey(registryKey.c_str());
        // Both boxes are replaced by functions that do nothing, so neither can wait for a click
        // during a case; errors are checked through the status text and the log instead.
        SetMuxErrorBox([](const char*) {});
        SetMuxBoxFunction([](const char*) {});
    }
    void TearDown() override
    {
        SetMuxBoxFunction(nullptr);
        SetMuxErrorBox(nullptr);
        CoUninitialize();
        delete app;
        lstrcpynA(g_AppRegistryRoot, APP_REGISTRY_ROOT_DEFAULT, sizeof(g_AppRegistryRoot));
    }
    // Runs the tool in a mode: the step fills it and presses Start; the
    // script then waits for a graph to end before it closes the tool.
    void Run(TestMultiplex& tool, int mode, const std::function<void(HWND)>& step)
    {
        tool.m_nMode = mode;
        bool started = false;
        DWORD deadline = 0;
        // The script is polled: false asks for another call, true ends it. The first poll that
        // finds the tool runs the step, and later ones wait while the graph runs, for at most 60
        // seconds counted from the end of the step. After that the tool is closed whatever the
        // graph does, so the caller's expectations must tell whether it finished.
        ModalScript script(
            [&] {
                HWND dialog = FindModalDialog();
                if (!dialog || !GetDlgItem(dialog, IDC_MUX_START))
                    return false;
                if (!started) {
                    step(dialog);
                    started = true;
                    deadline = GetTickCount() + 60000;
                    return false;
                }
                if (tool.IsGraphRunning() && GetTickCount() < deadline)
                    return false;
                // Read before the close, because the control goes with the dialog. The close is
                // posted, not sent, so the script can return before the dialog handles it.
                status = ItemText(dialog, IDC_MUX_STATUS);
                PostMessageA(dialog, WM_COMMAND, IDC_MUX_CLOSE, 0);
                return true;
            },
            50);
        tool.DoModal();
    }
    // The path MFC gives a profile: Software, the registry key, the profile name. It must stay in
    // step with the key passed to SetRegistryKey in SetUp.
    std::string HistoryKey() const
    {
        return "Software\\" + registryKey + "\\" + (app->m_pszProfileName ? app->m_pszProfileName : "");
    }

    RegistryTestKey key;
    std::string registryKey;
    TestApp* app = nullptr;
    std::string status;
};

void SetField(HWND dialog, int id, const std::string& text)
{
    SetWindowTextA(Item(dialog, id), text.c_str());
}

void Start(HWND dialog)
{
    Click(dialog, IDC_MUX_START);
}

}  // namespace

TEST_F(MultiplexTool, StreamsBecomeADvdProgramStreamThatRemultiplexesAndSplitsByGraph)
{
    // Outputs left by an earlier run would satisfy the Exists checks below.
    DeleteFileA(File("multiplexed.mpg").c_str());
    DeleteFileA(File("remultiplexed.mpg").c_str());
    {
        TestMultiplex tool;
        Run(tool, CDlgMultiplex::MODE_MULTIPLEX, [&](HWND dialog) {
            SetField(dialog, IDC_MUX_VIDEO, File("video.m2v"));
            SetField(dialog, IDC_MUX_AUDIO, File("audio.mp2"));
            SetField(dialog, IDC_MUX_STREAM, File("multiplexed.mpg"));
            HWND standard = Item(dialog, IDC_MUX_STANDARD);
            SendMessageA(standard, CB_SETCURSEL, 2, 0);
            // CB_SETCURSEL moves the selection without notifying the parent, so the test sends the
            // CBN_SELCHANGE that a user's choice would cause.
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_MUX_STANDARD, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(standard));
            Start(dialog);
        });
        EXPECT_EQ(tool.m_nStandard, 2);
        EXPECT_EQ(status, "");
        EXPECT_TRUE(Exists(File("multiplexed.mpg")));
    }

    TestMultiplex tool;
    tool.chosen = File("multiplexed.mpg");
    std::string audioField;
    bool graphRoute = false, cancelEnabled = false;
    Run(tool, CDlgMultiplex::MODE_MULTIPLEX, [&](HWND dialog) {
        Click(dialog, IDC_MUX_VIDEO_BROWSE);
        audioField = ItemText(dialog, IDC_MUX_AUDIO);
        SetField(dialog, IDC_MUX_STREAM, File("remultiplexed.mpg"));
        Start(dialog);
        // Asked inside the step, right after Start returns: by the time Run is back the dialog is
        // closed and neither answer can be had.
        graphRoute = tool.IsGraphRunning();
        cancelEnabled = IsWindowEnabled(Item(dialog, IDC_MUX_CANCEL)) != FALSE;
    });
    EXPECT_EQ(audioField, File("multiplexed.mpg"));
    EXPECT_TRUE(graphRoute);
    EXPECT_TRUE(cancelEnabled);
    std::vector<std::string> texts = LogTexts(*app);
    // One, although two runs have been made: the first, from elementary streams, does not log this
    // line. The log belongs to the application object and lasts for the whole case, so the split
    // below brings the count to two.
    EXPECT_EQ(CountOf(texts, "Filtergraph conversion complete."), 1);
    EXPECT_TRUE(Exists(File("remultiplexed.mpg")));

    // The program stream split again into its elementary streams.
    TestMultiplex splitter;
    Run(splitter, CDlgMultiplex::MODE_DEMULTIPLEX, [&](HWND dialog) {
        SetField(dialog, IDC_MUX_VIDEO, File("demuxed.m2v"));
        SetField(dialog, IDC_MUX_AUDIO, File("demuxed.mpa"));
        SetField(dialog, IDC_MUX_STREAM, File("multiplexed.mpg"));
        Start(dialog);
    });
    EXPECT_EQ(CountOf(LogTexts(*app), "Filtergraph conversion complete."), 2);
    EXPECT_TRUE(Exists(File("demuxed.m2v")));
    EXPECT_TRUE(Exists(File("demuxed.mpa")));
}

TEST_F(MultiplexTool, AMissingInputIsReportedAndWritesNothing)
{
    TestMultiplex tool;
    std::string missing = File("no-such-video.m2v");
    Run(tool, CDlgMultiplex::MODE_MULTIPLEX, [&](HWND dialog) {
        SetField(dialog, IDC_MUX_VIDEO, missing);
        SetField(dialog, IDC_MUX_AUDIO, File("audio.mp2"));
        SetField(dialog, IDC_MUX_STREAM, File("never.mpg"));
        Start(dialog);
    });
    EXPECT_EQ(status, "Multiplex Error " + missing);
    EXPECT_EQ(CountOf(LogTexts(*app), "Multiplex Error " + missing), 1);
    EXPECT_FALSE(Exists(File("never.mpg")));
}

TEST_F(MultiplexTool, ClearEmptiesOnlyTheCurrentModesHistories)
{
    for (int mode : {CDlgMultiplex::MODE_MULTIPLEX, CDlgMultiplex::MODE_DEMULTIPLEX}) {
        TestMultiplex tool;
        Run(tool, mode, [&](HWND dialog) {
            SetField(dialog, IDC_MUX_VIDEO, File("keep-video.m2v"));
            SetField(dialog, IDC_MUX_AUDIO, File("keep-audio.mp2"));
            SetField(dialog, IDC_MUX_STREAM, File("keep.mpg"));
            // Only the histories matter here: the inputs do not exist.
            Start(dialog);
        });
    }
    // Shows that a history was written, since the checks after Clear would also pass on keys that
    // never held anything. An entry's name is its section's name with the index added, so entry 0
    // of MultiplexFilename1 is MultiplexFilename10.
    EXPECT_NE(RegQueryUser(HistoryKey() + "\\MultiplexFilename1", "MultiplexFilename10").find("keep-video"),
              std::string::npos);
    TestMultiplex tool;
    Run(tool, CDlgMultiplex::MODE_MULTIPLEX, [&](HWND dialog) { Click(dialog, IDC_MUX_CLEAR); });
    for (const char* name : {"MultiplexFilename1", "MultiplexFilename2", "MultiplexFilename3"})
        EXPECT_EQ(RegQueryUser(HistoryKey() + "\\" + name, std::string(name) + "0").find("keep"), std::string::npos)
            << name;
    for (const char* name : {"DeMultiplexFilename1", "DeMultiplexFilename2", "DeMultiplexFilename3"})
        EXPECT_NE(RegQueryUser(HistoryKey() + "\\" + name, std::string(name) + "0").find("keep"), std::string::npos)
            << name;
}
