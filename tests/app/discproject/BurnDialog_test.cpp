// The burn dialog driven by messages while it runs modally: its log box,
// the burner lists of both engines, the file checks, NeroAPI's
// initialisation failures and user-dialog requests, a burn through each
// engine on the virtual recorder and an abort in the middle of a burn.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BurnResource.h"
#include "BurnSupport.h"
#include "CNeroBurn.h"

using namespace disctest;
using namespace burntest;

namespace {

void QuietErrors(const char*) {}

// Lies in the range Windows leaves to applications, so it does not collide with system messages.
// OnInitDialog posts it and WindowProc catches it.
const UINT kRunScript = WM_APP + 7;

// The dialog with the test's script run once it shows, and a file chooser
// that answers what the test says.
class ScriptedBurn : public CNeroBurn {
public:
    ScriptedBurn() : CNeroBurn(nullptr) {}

    std::function<void(ScriptedBurn&)> script;
    std::string chosen;     // empty: the chooser is cancelled
    // Overwritten by each chooser call, so after a run they describe the last request only.
    std::string lastFilter, lastDefault;
    int chooserCalls = 0;
    bool endAfterScript = true;  // false: the dialog must close by itself

    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    // Sent, not posted: the handler has finished when this returns, so the next step of a script
    // sees the result of a whole burn.
    void Click(int id) { SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id))); }
    // Posted, so the click waits in the queue until something pumps messages, which can be in the
    // middle of a burn.
    void PostClick(int id)
    {
        ::PostMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
    }
    void SelectEngine(int index)
    {
        ::SendMessageA(Item(IDC_BURN_ENGINE), CB_SETCURSEL, index, 0);
        // Windows sends no CBN_SELCHANGE when a program sets the selection, so the dialog has to
        // be told by hand.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BURN_ENGINE, CBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(Item(IDC_BURN_ENGINE)));
    }
    void Choose(const std::string& path)
    {
        // Must be set before the click, because the chooser is asked during it. The path stays in
        // place and also answers later requests.
        chosen = path;
        Click(IDC_BURN_BROWSE);
    }
    // Reads the live window, so scripts copy the text before the dialog closes. A text longer than
    // the buffer is cut.
    std::string Log() const
    {
        char text[65536] = "";
        ::GetDlgItemTextA(m_hWnd, IDC_BURN_LOG, text, sizeof text);
        return text;
    }
    std::vector<std::string> Burners() const
    {
        std::vector<std::string> names;
        HWND box = Item(IDC_BURN_BURNER);
        int count = static_cast<int>(::SendMessageA(box, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // CB_GETLBTEXT is not told the buffer size, so burner names have to stay under 256
            // characters.
            char name[256] = "";
            ::SendMessageA(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(name));
            names.push_back(name);
        }
        return names;
    }
    // The log box's text from a mark on.
    std::string LogSince(size_t mark) const { return Log().substr(mark); }

protected:
    BOOL OnInitDialog() override
    {
        // The base class sets the dialog up first. The script is then posted, so it runs from the
        // message loop after this method has returned.
        BOOL result = CNeroBurn::OnInitDialog();
        ::PostMessageA(m_hWnd, kRunScript, 0, 0);
        return result;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kRunScript) {
            if (script)
                script(*this);
            // A step may already have closed the dialog, hence the checks. A normal end gives
            // IDOK, which sets it apart from a dialog that closed by itself.
            if (endAfterScript && m_hWnd && IsModalRunning())
                EndDialog(IDOK);
            return 0;
        }
        return CNeroBurn::WindowProc(message, wParam, lParam);
    }
    bool ChooseFile(const char* filter, const char* defaultName, CString& path) override
    {
        // Counted and noted before the cancel check, so a cancelled request leaves its trace too.
        // Null texts are kept as "", and path is untouched on cancel.
        ++chooserCalls;
        lastFilter = filter ? filter : "";
        lastDefault = defaultName ? defaultName : "";
        if (chosen.empty())
            return false;
        path = chosen.c_str();
        return true;
    }
};

class BurnDialog : public testing::Test {
protected:
    void SetUp() override
    {
        nLogger::SetErrorPresenter(QuietErrors);
        // Device 1 cannot write and so is missing from the burner list. List positions therefore
        // differ from device numbers: DVD WRITER is device 2 but entry 1.
        script.Device(0, "CD WRITER", {"WriteCDR"});
        script.Device(1, "READER", {});
        script.Device(2, "DVD WRITER", {"WriteDVDR"});
        script.Text("", "DiscFolder", Disc());
    }

    std::string Disc() const { return scratch.Path("disc"); }
    // A fresh dialog for each run, as the program makes one per command.
    INT_PTR Run(std::function<void(ScriptedBurn&)> steps)
    {
        // The object outlives its run, so a test can still read fields such as lastFilter
        // afterwards, until the next Run replaces it.
        dialog.reset(new ScriptedBurn);
        dialog->script = std::move(steps);
        return dialog->DoModal();
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    // Members are destroyed in reverse order, so the dialog goes first, while the script, folders,
    // host and log it may use still exist.
    CleanKey clean;
    nLogger log;
    BurnHost host{std::string("burndialog_") + testing::UnitTest::GetInstance()->current_test_info()->name()};
    ScratchFolder scratch;
    RecorderScript script;
    std::unique_ptr<ScriptedBurn> dialog;
};

}  // namespace

TEST_F(BurnDialog, OpensOnTheBurnLibraryWithItsWritersAndTheSystemsAspi)
{
    std::string opened;
    std::vector<std::string> burners;
    int engine = -1;
    ASSERT_EQ(Run([&](ScriptedBurn& d) {
                  opened = d.Log();
                  burners = d.Burners();
                  engine = static_cast<int>(::SendMessageA(d.Item(IDC_BURN_ENGINE), CB_GETCURSEL, 0, 0));
              }),
              IDOK);
    EXPECT_EQ(opened, "\r\nInit vexaBURN API\r\nExternal ASPI");
    EXPECT_EQ(burners, (std::vector<std::string>{"CD WRITER", "DVD WRITER"}));
    EXPECT_EQ(engine, 0);
    // Starts at 7 so that a failed read cannot pass for the expected 0.
    DWORD internal = 7, size = sizeof internal;
    RegGetValueA(HKEY_CURRENT_USER, RecorderScript::kKey, "UseInternal", RRF_RT_REG_DWORD, nullptr, &internal, &size);
    EXPECT_EQ(internal, 0u);
}

TEST_F(BurnDialog, TheNeroListLeavesImageRecordersOutAndSwitchingBackSetsTheLibraryUpAgain)
{
    // The names try the filter's use of case: "My IMAGEDRIVE" and "Image Recorder" are left out,
    // but the lower-case "imagedrive two" stays. The log still names all four and marks the two it
    // drops.
    script.List("Nero", "Drives", {"WRITER", "My IMAGEDRIVE", "imagedrive two", "Image Recorder"});
    std::vector<std::string> nero, library;
    std::string text;
    Run([&](ScriptedBurn& d) {
        d.SelectEngine(1);
        nero = d.Burners();
        d.SelectEngine(0);
        library = d.Burners();
        text = d.Log();
    });
    EXPECT_EQ(nero, (std::vector<std::string>{"WRITER", "imagedrive two"}));
    EXPECT_EQ(library, (std::vector<std::string>{"CD WRITER", "DVD WRITER"}));
    EXPECT_TRUE(Has(text, "Init NeroBurn API\r\nNero API version "));
    EXPECT_TRUE(Has(text, "Init NeroAPI Ok.\r\nBurn Devices:\r\nWRITER\r\nMy IMAGEDRIVE\r\n(Image Device)\r\n"
                          "imagedrive two\r\nImage Recorder\r\n(Image Device)\r\n\r\nInit vexaBURN API"));
}

TEST_F(BurnDialog, NeroInitFailuresAreNamedAndListNoDrive)
{
    // Result 1 has a text of its own; 2, 5 and 9 share the general one.
    struct Case {
        DWORD result;
        const char* line;
    } cases[] = {
        {1, "The arguments are not valid."},
        {2, "An error occured. The type of error cannot be determined."},
        {5, "An error occured. The type of error cannot be determined."},
        {9, "An error occured. The type of error cannot be determined."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // Set before the run, because selecting the engine is what starts the initialisation.
        script.Number("Nero", "InitResult", c.result);
        std::string text;
        std::vector<std::string> burners;
        Run([&](ScriptedBurn& d) {
            d.SelectEngine(1);
            text = d.Log();
            burners = d.Burners();
        });
        EXPECT_TRUE(Has(text, std::string("\r\n") + c.line)) << text;
        EXPECT_FALSE(Has(text, "Burn Devices:"));
        EXPECT_TRUE(burners.empty());
    }
    // Without a window, as the options dialog asks.
    script.Number("Nero", "InitResult", 5);
    // With no window to write to, the failure comes back as the plain result code.
    CNeroBurn lister(nullptr);
    EXPECT_EQ(lister.InitNeroApi(nullptr), 5);
    lister.DoneNeroApi();
}

TEST_F(BurnDialog, AFileNamedCueOrMissingIsRefusedAndAnUpperCaseCueBurnsAsAnImage)
{
    // The file exists, so it is refused for its name and not because it cannot be opened.
    std::string bare = scratch.File("cue", 4096);
    std::string upper = scratch.File("DISC.CUE", 8 * 2048, 3);
    std::string gone = scratch.Path("gone.iso");
    std::string text;
    std::vector<std::string> disc;
    Run([&](ScriptedBurn& d) {
        d.Click(IDC_BURN_START);
        d.Choose(bare);
        d.Click(IDC_BURN_START);
        d.Choose(gone);
        d.Click(IDC_BURN_START);
        // Three starts have been tried by now, with no file, "cue" and a missing file, and none
        // may leave anything on the disc.
        EXPECT_EQ(ScratchFolder::Names(Disc()).size(), 0u);
        d.Choose(upper);
        d.Click(IDC_BURN_START);
        text = d.Log();
    });
    size_t refusals = 0;
    // Each search starts one character after the last hit, so every refusal is counted once. The
    // missing file gives another message and does not add to the count.
    for (size_t at = text.find("Please select an image file to burn!"); at != std::string::npos;
         at = text.find("Please select an image file to burn!", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 2u) << "no file yet, and one named cue";
    EXPECT_TRUE(Has(text, "Cannot open image file!"));
    // The extension in capitals is not taken for a cue sheet: the file goes through the ISO mode
    // and reaches the disc unchanged.
    EXPECT_TRUE(Has(text, upper + "\r\nVexaBurn...\r\nIso Burn Mode\r\nShow() returned 0"));
    EXPECT_TRUE(ScratchFolder::Read(Disc() + "\\DISC.CUE") == ScratchFolder::Read(upper));
    // Searching backwards from position 0 can only match at the start, so this checks how the
    // filter begins.
    EXPECT_EQ(dialog->lastFilter.rfind("Image Files (*.iso;*.cue)|*.iso;*.cue|", 0), 0u);
}

TEST_F(BurnDialog, AnIsoBurnsByteForByteThroughEitherEngineAndAFailedShowSaysSo)
{
    // The image fills 40 sectors of 2048 bytes, more than the 16 the CD medium is given below.
    std::string iso = scratch.File("movie.iso", 40 * 2048, 9);
    std::string text;
    Run([&](ScriptedBurn& d) {
        // The library on the CD writer's medium of 16 sectors: refused.
        script.Number("Devices\\0", "MediumSectors", 16);
        d.Choose(iso);
        d.Click(IDC_BURN_START);
        EXPECT_TRUE(ScratchFolder::Names(Disc()).empty());
        // The library on the DVD writer.
        ::SendMessageA(d.Item(IDC_BURN_BURNER), CB_SETCURSEL, 1, 0);
        // The selection was set without a notice to the dialog, and the CD medium is still too
        // small. This burn succeeds only if the chosen burner is read when it starts.
        d.Click(IDC_BURN_START);
        EXPECT_TRUE(ScratchFolder::Read(Disc() + "\\movie.iso") == ScratchFolder::Read(iso));
        ::DeleteFileA((Disc() + "\\movie.iso").c_str());
        // NeroAPI on its first CD drive, the medium large again.
        script.Number("Devices\\0", "MediumSectors", 359846);
        d.SelectEngine(1);
        d.Click(IDC_BURN_START);
        // The copy from the library's burn was deleted before, so the file found here comes from
        // NeroAPI.
        EXPECT_TRUE(ScratchFolder::Read(Disc() + "\\movie.iso") == ScratchFolder::Read(iso));
        text = d.Log();
    });
    EXPECT_TRUE(Has(text, "Iso Burn Mode\r\nBurnDLL-Log:\r\nShow() returned -1"));
    EXPECT_TRUE(HasText(LogTexts(log), "Burn: Show returned -1"));
    EXPECT_TRUE(Has(text, "NeroBurn...\r\nImage File:\r\nmovie.iso\r\n" + iso + "\r\nMajor Phase 1\r\n"));
    EXPECT_TRUE(Has(text, "BurnCD() : Ok !"));
}

TEST_F(BurnDialog, UserDialogRequestsGetTheirAnswersAndTheChosenImageFitsItsBuffer)
{
    script.List("Nero", "Drives", {"WRITER"});
    script.Number("Nero", "BurnResult", 0);
    script.List("Nero", "UserDialogs", {"2", "6", "7", "10", "11", "12", "13", "14", "15 3", "20", "99"});
    std::string iso = scratch.File("a.iso", 2048);
    // A path longer than the request's buffer: it is cut, never overrun.
    std::string longPath = "C:\\" + std::string(300, 'n') + ".nrg";
    // The path has 3 + 300 + 4 = 307 characters. Only the first NERO_FILESEL_BUFFER - 1 may
    // arrive, which leaves room for the closing zero.
    std::string text;
    Run([&](ScriptedBurn& d) {
        d.SelectEngine(1);
        d.Choose(iso);
        // Changes the chooser's next answer without browsing again, so a.iso stays the image to
        // burn and the long path goes to request 20.
        d.chosen = longPath;
        d.Click(IDC_BURN_START);
        text = d.Log();
    });
    EXPECT_EQ(script.ReadText("Nero", "Answers"), "2=5 6=3 7=5 10=0 11=0 12=5 13=1 14=0 15=0 20=1 99=0");
    EXPECT_EQ(script.ReadText("Nero", "ChosenFile"), longPath.substr(0, NERO_FILESEL_BUFFER - 1));
    EXPECT_TRUE(Has(text, "\r\nPlease wait while the disc is prepared.\r\n")) << "request 15's wait text";
    EXPECT_EQ(dialog->lastDefault, "test.nrg");
    EXPECT_EQ(dialog->lastFilter, "Image Files (*.nrg)|*.nrg|All Files (*.*)|*.*||");

    // The chooser cancelled: 21.
    script.List("Nero", "UserDialogs", {"20"});
    Run([&](ScriptedBurn& d) {
        d.SelectEngine(1);
        d.Choose(iso);
        // Cleared only after the image is chosen, so browsing works and just request 20 is
        // cancelled, which turns its answer from 1 into 21.
        d.chosen.clear();
        d.Click(IDC_BURN_START);
    });
    EXPECT_EQ(script.ReadText("Nero", "Answers"), "20=21");
}

TEST_F(BurnDialog, AnAbortDuringABurnEndsWithSixSetsTheEventAndClosesAtOnce)
{
    script.List("Nero", "Drives", {"WRITER"});
    script.Number("Nero", "BurnResult", 0);
    std::string iso = scratch.File("a.iso", 2048);
    std::string text;
    INT_PTR result = Run([&](ScriptedBurn& d) {
        // The script must not end the dialog itself, or its IDOK would hide whether the abort
        // closed it.
        d.endAfterScript = false;
        d.SelectEngine(1);
        d.Choose(iso);
        // Abort arrives while the burn runs: the idle callback pumps it.
        d.PostClick(IDC_BURN_ABORT);
        d.Click(IDC_BURN_START);
        text = d.Log();
    });
    EXPECT_EQ(result, IDCANCEL) << "the aborted poll closed the dialog";
    EXPECT_TRUE(Has(text, "BurnCD() : user aborted")) << text;
    EXPECT_TRUE(NeroAbortEvent().Wait(0));
    EXPECT_LT(dialog->GetLastCloseWait(), 1000u);
    // The event is reached through a function and outlives the dialog, so it is reset here to keep
    // the abort out of later burns.
    NeroAbortEvent().Reset();
    EXPECT_FALSE(NeroAbortEvent().Wait(0));
}
