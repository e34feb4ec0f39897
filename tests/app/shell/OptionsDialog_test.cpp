// The options dialog and the About box, driven by messages, with the
// stand-in burn library beside the exe (three scripted devices) and, built
// with MVX_BURN_ENGINE_ABSENT, without it.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "AppRegistry.h"
#include "ArchiveItemFile.h"
#include "ComponentVersions.h"
#include "DialogDriver.h"
#include "DialogsResource.h"
#include "ModalScript.h"
#include "PrivateHive.h"
#include "RegistryTestKey.h"
#include "dlgAbout.h"
#include "kstOptions.h"
#include "nLogger.h"

using namespace dialogdriver;

namespace {

// Records folder errors and beeps instead of showing or sounding them, so a test can count them
// and no box holds up the dialog.
class TestOptions : public kstOptions {
public:
    std::vector<std::string> folderErrors;
    int beeps = 0;

protected:
    void ShowFolderError(const char* text) override { folderErrors.push_back(text); }
    void Beep() override { ++beeps; }
};

// Binary mode keeps line ends as they are, which a byte-for-byte comparison needs. A file that
// cannot be opened gives an empty string, not an error, so callers have to check for that.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A folder of the test case under the fixtures (or the temporary folder).
std::string CaseFolder()
{
    // The suite and test names go into the path, so two cases do not share a folder. With
    // MVX_FIXTURE_DIR set to /work/fix, the base becomes Z:\work\fix\shell\dialogs: the drive is
    // put in front and the loop turns the slashes round. The folder is not emptied, so files of an
    // earlier run may still be in it.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    char base[MAX_PATH] = "";
    const char* fixtures = getenv("MVX_FIXTURE_DIR");
    if (fixtures && *fixtures)
        snprintf(base, sizeof base, "Z:%s\\shell\\dialogs", fixtures);
    else
        GetTempPathA(sizeof base, base);
    for (char* c = base; *c; ++c)
        if (*c == '/')
            *c = '\\';
    std::string folder = std::string(base) + "\\" + info->test_suite_name() + "_" + info->name();
    SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    return folder;
}

class OptionsDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        key.SetDword(HKEY_CURRENT_USER, "LogErrorMessageBoxes", 1);
        lstrcpynA(g_AppRegistryRoot, key.Path(), sizeof(g_AppRegistryRoot));
        log = new nLogger;
        // The presenter is a lambda without captures, so it cannot reach the fixture; it writes to
        // the static list behind Shown() instead. That list outlives a test case and is therefore
        // cleared here.
        nLogger::SetErrorPresenter([](const char* text) { Shown().push_back(text); });
        Shown().clear();
        folder = CaseFolder();
        // The folder options point into the case's own folder, because closing the dialog with OK
        // creates folders.
        options.m_ItemDir = folder.c_str();
        options.m_MovieDir = (folder + "\\Movies").c_str();
        options.m_ImageDir = (folder + "\\Images").c_str();
        options.m_TempDir = (folder + "\\TempFiles").c_str();
        options.m_CameraDir = (folder + "\\DVCamera").c_str();
    }
    void TearDown() override
    {
        // The presenter is taken away and the log deleted while the registry root still names the
        // test key; the default root comes back last.
        nLogger::SetErrorPresenter(nullptr);
        delete log;
        lstrcpynA(g_AppRegistryRoot, APP_REGISTRY_ROOT_DEFAULT, sizeof(g_AppRegistryRoot));
    }
    static std::vector<std::string>& Shown()
    {
        static std::vector<std::string> shown;
        return shown;
    }
    // Runs the dialog; the step sees it open and acts, then it is closed
    // with the button given.
    void Run(const std::function<void(HWND)>& step, int closeWith = IDOK)
    {
        // ShowDialog blocks until the dialog closes, so the step has to run from the script. The
        // flag catches a dialog that returned without the script having found it, in which case
        // the step's own expectations would never have been checked.
        bool stepped = false;
        ModalScript script([&] {
            HWND dialog = FindModalDialog();
            // A window counts as the options dialog only if it has no control ID of its own and
            // holds the volume ID field; until then the script keeps polling.
            if (!dialog || GetDlgCtrlID(dialog) != 0 || !GetDlgItem(dialog, IDC_OPT_VOLUME_ID))
                return false;
            step(dialog);
            stepped = true;
            PostMessageA(dialog, WM_COMMAND, closeWith, 0);
            return true;
        });
        options.ShowDialog();
        EXPECT_TRUE(stepped);
    }

    RegistryTestKey key;
    nLogger* log = nullptr;
    // One object serves all runs of a case, so what one run changes is still there in the next
    // unless the test resets it.
    TestOptions options;
    std::string folder;
};

}  // namespace

#ifndef MVX_BURN_ENGINE_ABSENT

TEST_F(OptionsDialogTest, CancelLeavesTheSavedOptionsByteForByte)
{
    // A value other than the one chosen below (4), so that Cancel has a change to undo.
    options.m_nMPEGSplitter = 2;
    std::string before = folder + "\\before.xml", after = folder + "\\after.xml";
    // The options are saved before and after the dialog and the two files compared. A saved option
    // that Cancel failed to restore shows up as a difference even if no line here names it.
    ASSERT_TRUE(ArchiveItemPath(&options, false, before.c_str(), "Options"));
    Run(
        [&](HWND dialog) {
            Type(dialog, IDC_OPT_OUTPUT_DIR, (folder + "\\Elsewhere").c_str());
            Type(dialog, IDC_OPT_TEMP_DIR, (folder + "\\Scratch").c_str());
            Type(dialog, IDC_OPT_VOLUME_ID, "holiday");
            for (int id : {IDC_OPT_SHUTDOWN, IDC_OPT_DSHOW_MUX, IDC_OPT_INTERNAL_ASPI, IDC_OPT_VERIFY, IDC_OPT_VCD_MENU,
                           IDC_OPT_DELETE_MOVIES, IDC_OPT_DELETE_IMAGES, IDC_OPT_OVERWRITE})
                Click(dialog, id);
            EXPECT_TRUE(Choose(dialog, IDC_OPT_SPLITTER, ID_SPLITTER_INTERNAL));
            EXPECT_TRUE(Choose(dialog, IDC_OPT_TIMESTAMPS, ID_TIMESTAMPS_EXTERNAL));
            EXPECT_TRUE(Choose(dialog, IDC_OPT_BURN_ENGINE, ID_BURN_ENGINE_NERO));
            EXPECT_TRUE(Choose(dialog, IDC_OPT_AUTOFIT, ID_AUTOFIT_BEST_QUALITY));
            // The controls change the live options at once.
            EXPECT_EQ(options.m_nMPEGSplitter, 4);
            EXPECT_EQ(options.m_nTimestampCreation, 1);
            EXPECT_EQ(options.m_nBurnEngine, 1);
            EXPECT_EQ(options.m_nAutofitDefaultMode, 1);
            EXPECT_EQ(options.m_nShutDown, 1);
            EXPECT_FALSE(options.m_bDeleteTempFiles);
            EXPECT_STREQ(options.m_strDiskVolumeID, "HOLIDAY");
            // Only the output folder was typed; the movie folder followed it.
            EXPECT_EQ(std::string(options.m_MovieDir), folder + "\\Elsewhere\\Movies");
        },
        IDCANCEL);
    ASSERT_TRUE(ArchiveItemPath(&options, false, after.c_str(), "Options"));
    std::string saved = ReadFile(before);
    // Without this, two files that could not be read would compare as equal.
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(ReadFile(after), saved);
}

TEST_F(OptionsDialogTest, OutputFolderCarriesTheOthersAndOkCreatesThem)
{
    std::string output = folder + "\\NewOutput";
    Run([&](HWND dialog) { Type(dialog, IDC_OPT_OUTPUT_DIR, output.c_str()); });
    EXPECT_EQ(std::string(options.m_ItemDir), output);
    EXPECT_EQ(std::string(options.m_MovieDir), output + "\\Movies");
    EXPECT_EQ(std::string(options.m_ImageDir), output + "\\Images");
    EXPECT_EQ(std::string(options.m_TempDir), output + "\\TempFiles");
    // The folders exist only because OK made them: the step typed the path and created nothing.
    for (const char* sub : {"\\Movies", "\\Images", "\\TempFiles"})
        EXPECT_NE(GetFileAttributesA((output + sub).c_str()), INVALID_FILE_ATTRIBUTES) << sub;
    EXPECT_TRUE(options.folderErrors.empty());
}

TEST_F(OptionsDialogTest, AnUncreatableFolderIsReportedAndOkStillCloses)
{
    std::string blocker = folder + "\\a-file";
    // The temporary stream closes the file at the end of the statement. A plain file now stands
    // where the path needs a folder, so creating Movies below it has to fail.
    std::ofstream(blocker) << "x";
    std::string movies = blocker + "\\Movies";
    Run([&](HWND dialog) { Type(dialog, IDC_OPT_MOVIE_DIR, movies.c_str()); });
    // An assertion, not an expectation, because the next line reads element 0. A count of one also
    // means that the other folders raised no error.
    ASSERT_EQ(options.folderErrors.size(), 1u);
    EXPECT_EQ(options.folderErrors[0], "Cannot create folder " + movies + ".");
}

TEST_F(OptionsDialogTest, ListsTheDevicesThatCanWriteAndLogsEveryCapability)
{
    // Set up before the device keys are written, since they go under HKEY_CURRENT_USER.
    PrivateHive user(HKEY_CURRENT_USER);
    ASSERT_TRUE(user.Ok());
    // Each flag named here is written as a DWORD of 1. The others get no value at all, and the log
    // then reports them as "NO!".
    struct Device {
        const char* name;
        std::vector<const char*> flags;
    } devices[] = {{"WRITER ONE", {"WriteCDR", "WriteDVDPLUSRW"}}, {"READER", {}}, {"WRITER TWO", {"WriteDVDRAM"}}};
    for (int i = 0; i < 3; ++i) {
        std::string path = "SOFTWARE\\Tervalis\\vexaBurn\\Devices\\" + std::to_string(i);
        HKEY device;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &device,
                                  nullptr),
                  ERROR_SUCCESS);
        // The size of a REG_SZ value includes the terminating null, hence the added 1.
        RegSetValueExA(device, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(devices[i].name),
                       DWORD(strlen(devices[i].name) + 1));
        for (const char* flag : devices[i].flags) {
            DWORD one = 1;
            RegSetValueExA(device, flag, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
        }
        RegCloseKey(device);
    }
    // Marks the end of the log so far, so the counts below take in only what the dialog adds.
    int first = log->GetCount();
    std::vector<std::string> listed, nero;
    Run([&](HWND dialog) {
        listed = ComboTexts(Item(dialog, IDC_OPT_DEVICES));
        nero = ComboTexts(Item(dialog, IDC_OPT_NERO_DRIVES));
        // The command is numbered by device, not by place in the list. WRITER TWO is second in the
        // list, because READER is left out, but it is device 2, and that is the index stored.
        EXPECT_TRUE(Choose(dialog, IDC_OPT_DEVICES, ID_BURN_DEVICE_FIRST + 2));
    });
    EXPECT_EQ(listed, (std::vector<std::string>{"WRITER ONE", "WRITER TWO"}));
    EXPECT_STREQ(options.m_strBurner, "WRITER TWO");
    EXPECT_EQ(options.m_nBurnerIndex, 2);
    ASSERT_NE(options.m_pDeviceList, nullptr);
    EXPECT_EQ(options.m_pDeviceList->count, 3);

    std::vector<std::string> texts = LogTexts(*log, first);
    // The log covers all three devices, READER included, so the OK and NO! lines of a capability
    // add up to three: WriteCDR has one OK and two NO!, and WriteCDRW, which no device has, three
    // NO!.
    EXPECT_EQ(CountOf(texts, "Found 3 CD/DVD devices"), 1);
    EXPECT_EQ(CountOf(texts, "READER"), 1);
    EXPECT_EQ(CountOf(texts, "Device Cap WriteCDR OK"), 1);
    EXPECT_EQ(CountOf(texts, "Device Cap WriteCDR NO!"), 2);
    EXPECT_EQ(CountOf(texts, "Device Cap WriteDVDRAM OK"), 1);
    EXPECT_EQ(CountOf(texts, "Device Cap WriteCDRW NO!"), 3);
    EXPECT_EQ(CountOf(texts, "Illegal Burning DLL"), 0);
    // NeroAPI offers the CD writer and its image drive; the image drive is
    // not a burner.
    EXPECT_EQ(CountOf(texts, "NeroAPI not found (1)"), 0);
    EXPECT_EQ(nero, (std::vector<std::string>{"WRITER ONE"}));
}

TEST_F(OptionsDialogTest, VolumeIdKeepsEightLettersAndDigitsInUpperCase)
{
    std::string shown;
    Run([&](HWND dialog) {
        // Nine characters are typed. The refused hyphen still uses up one of the eight places:
        // "ab-c1234" loses it and becomes "ABC1234", seven characters, and the x is not taken to
        // fill the gap.
        Type(dialog, IDC_OPT_VOLUME_ID, "ab-c1234x");
        shown = ItemText(dialog, IDC_OPT_VOLUME_ID);
    });
    EXPECT_EQ(shown, "ABC1234");
    EXPECT_STREQ(options.m_strDiskVolumeID, "ABC1234");
    // The hyphen beeps; the ninth character goes without a word.
    EXPECT_EQ(options.beeps, 1);
}

// A language chosen in the dialog: the notice that it applies at the next
// start, as the box the user sees (its text and whether it shows the
// information icon, not an error's).
struct Notice {
    std::string text;
    bool information = false;
};

std::vector<Notice> ChooseLanguage(HWND dialog, UINT command)
{
    std::vector<Notice> notices;
    // The notice is modal, so Choose does not return until it is closed. Its script must therefore
    // exist before the choice is made, and it runs while the options dialog's own script is still
    // inside its step.
    ModalScript box([&] {
        HWND shown = FindModalDialog();
        // The options dialog is itself modal and may be found first, so it is passed over. 0xFFFF
        // is the ID a message box gives its text.
        if (!shown || shown == dialog || !GetDlgItem(shown, 0xFFFF))
            return false;
        Notice notice;
        notice.text = ItemText(shown, 0xFFFF);
        HWND icon = GetDlgItem(shown, 1088);
        // Handles can be compared because LoadIcon returns the shared system icon. A box without
        // an icon leaves the flag false.
        notice.information = icon && reinterpret_cast<HICON>(SendMessageA(icon, STM_GETICON, 0, 0)) ==
                                         LoadIcon(nullptr, IDI_INFORMATION);
        notices.push_back(notice);
        PostMessageA(shown, WM_COMMAND, IDOK, 0);
        return true;
    });
    // By now the script has closed the notice, so the list is complete. An empty list means that
    // no notice came up.
    EXPECT_TRUE(Choose(dialog, IDC_OPT_LANGUAGE, command));
    return notices;
}

TEST_F(OptionsDialogTest, ALanguageChoiceIsStoredAndTheUserIsToldWhenItApplies)
{
    struct Case {
        UINT command;
        int language;
        const char* lang;  // null: no value
    } cases[] = {{ID_LANGUAGE_ENGLISH, 9, "en"}, {ID_LANGUAGE_GERMAN, 7, "de"}, {ID_LANGUAGE_AUTOMATIC, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // An earlier choice stands, so "Automatic" has one to remove.
        key.SetText(HKEY_CURRENT_USER, "Lang", "de");
        std::vector<Notice> notices;
        Run([&](HWND dialog) { notices = ChooseLanguage(dialog, c.command); });
        EXPECT_EQ(options.m_nLanguage, c.language);
        // The text of a registry query: "REG_SZ" appears in it only if the value exists, so its
        // absence stands for a removed value.
        const std::string query = RegQueryUser(key.Path(), "Lang");
        if (c.lang) {
            EXPECT_NE(query.find("REG_SZ"), std::string::npos) << query;
            EXPECT_NE(query.find(c.lang), std::string::npos) << query;
        } else {
            // No value: the next start follows the system's language.
            EXPECT_EQ(query.find("REG_SZ"), std::string::npos) << query;
        }
        // Stops the case here unless there is exactly one notice, since the lines below read
        // element 0.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].text, "These settings will be applied after next application start.");
        EXPECT_TRUE(notices[0].information);
        // The message is evaluated only when the expectation fails, so Shown()[0] is not read from
        // an empty list.
        EXPECT_TRUE(Shown().empty()) << "reported as an error: " << Shown()[0];
    }
}

TEST_F(OptionsDialogTest, CancelLeavesTheLanguageAsItWas)
{
    // Each command differs from the value that stands before it, so a choice that survived Cancel
    // would be noticed.
    struct Case {
        const char* before;  // null: no value
        UINT command;
    } cases[] = {{"de", ID_LANGUAGE_ENGLISH}, {nullptr, ID_LANGUAGE_GERMAN}, {"en", ID_LANGUAGE_AUTOMATIC}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before ? c.before : "none");
        if (c.before)
            key.SetText(HKEY_CURRENT_USER, "Lang", c.before);
        else
            RegDeleteKeyValueA(HKEY_CURRENT_USER, key.Path(), "Lang");
        options.m_nLanguage = 0;
        Run([&](HWND dialog) { ChooseLanguage(dialog, c.command); }, IDCANCEL);
        EXPECT_EQ(options.m_nLanguage, 0);
        const std::string query = RegQueryUser(key.Path(), "Lang");
        if (c.before) {
            // The type, four spaces and the value, as the query prints them. Searching for "de"
            // alone could match some other part of the output.
            EXPECT_NE(query.find(std::string("REG_SZ    ") + c.before), std::string::npos) << query;
        } else {
            EXPECT_EQ(query.find("REG_SZ"), std::string::npos) << query;
        }
    }
}

TEST_F(OptionsDialogTest, TheBurnEngineDecidesWhichBurnerListShows)
{
    options.m_nBurnEngine = 1;
    // Each flag starts as the opposite of what is expected, so a step that never ran fails all
    // four checks.
    bool devicesShown = true, drivesShown = false;
    bool devicesAfter = false, drivesAfter = true;
    Run([&](HWND dialog) {
        devicesShown = IsWindowVisible(Item(dialog, IDC_OPT_DEVICES)) != FALSE;
        drivesShown = IsWindowVisible(Item(dialog, IDC_OPT_NERO_DRIVES)) != FALSE;
        // The lists must swap while the dialog is open, so visibility is read again straight after
        // the choice, before OK.
        Choose(dialog, IDC_OPT_BURN_ENGINE, ID_BURN_ENGINE_VEXABURN);
        devicesAfter = IsWindowVisible(Item(dialog, IDC_OPT_DEVICES)) != FALSE;
        drivesAfter = IsWindowVisible(Item(dialog, IDC_OPT_NERO_DRIVES)) != FALSE;
    });
    EXPECT_FALSE(devicesShown);
    EXPECT_TRUE(drivesShown);
    EXPECT_TRUE(devicesAfter);
    EXPECT_FALSE(drivesAfter);
}

TEST_F(OptionsDialogTest, ListsShowTheirOptionAndAnUnofferedSplitterShowsTheFirst)
{
    // Splitter 3 is not in the list, so it shows entry 0, while splitter 4 moves up to entry 3.
    struct Case {
        int splitter;
        int shown;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.splitter);
        options.m_nMPEGSplitter = c.splitter;
        int selection = -1;
        Run([&](HWND dialog) {
            selection = static_cast<int>(SendMessageA(Item(dialog, IDC_OPT_SPLITTER), CB_GETCURSEL, 0, 0));
        });
        EXPECT_EQ(selection, c.shown);
        // Run closes with OK, so this also checks that showing the first entry for splitter 3 does
        // not overwrite the option: it stays 3, not 0.
        EXPECT_EQ(options.m_nMPEGSplitter, c.splitter);
    }
}

#else

// The exe has a folder of its own, but ctest starts it in the folder of the
// exes with the library beside them, which the search path holds.
const bool g_inOwnFolder = [] {
    // Initialised before main, so the current folder is already the exe's own when the first test
    // starts. The path is cut at its last backslash to leave the folder.
    char folder[MAX_PATH];
    GetModuleFileNameA(nullptr, folder, MAX_PATH);
    *strrchr(folder, '\\') = 0;
    return SetCurrentDirectoryA(folder) != FALSE;
}();

TEST_F(OptionsDialogTest, WithoutTheBurnLibraryThreeErrorsAndTheDialogWorks)
{
    ASSERT_TRUE(g_inOwnFolder);
    int first = log->GetCount();
    // Starts at -1, so that 0 can only come from the list itself.
    int listed = -1;
    Run([&](HWND dialog) {
        listed = static_cast<int>(SendMessageA(Item(dialog, IDC_OPT_DEVICES), CB_GETCOUNT, 0, 0));
        // A control that has nothing to do with burning must still change its option when the
        // library is absent.
        Click(dialog, IDC_OPT_SHUTDOWN);
    });
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(options.m_nShutDown, 1);
    std::vector<std::string> texts = LogTexts(*log, first);
    EXPECT_EQ(CountOf(texts, "Illegal Burning DLL"), 3);
    EXPECT_EQ(CountOf(texts, "...failed!!!"), 1);
}

#endif

// ---- About box ----------------------------------------------------------------

namespace {

struct AboutTexts {
    std::string title, version, windows, encoderFilter, encoderEngine, burnEngine, burnLibrary;
};

// Reads the texts while the box is open, as its controls are gone after DoModal, and closes it
// with OK. The burn library line tells the script that it has found the right window.
AboutTexts ShowAbout()
{
    AboutTexts shown;
    ModalScript script([&] {
        HWND dialog = FindModalDialog();
        if (!dialog || !GetDlgItem(dialog, IDC_ABOUT_BURN_LIBRARY))
            return false;
        // The values are assigned by position, so their order must match the members of
        // AboutTexts. All are strings, and the compiler would not notice a swap.
        shown = {ItemText(dialog, IDC_ABOUT_TITLE),          ItemText(dialog, IDC_ABOUT_VERSION),
                 ItemText(dialog, IDC_ABOUT_WINDOWS),        ItemText(dialog, IDC_ABOUT_ENCODER_FILTER),
                 ItemText(dialog, IDC_ABOUT_ENCODER_ENGINE), ItemText(dialog, IDC_ABOUT_BURN_ENGINE),
                 ItemText(dialog, IDC_ABOUT_BURN_LIBRARY)};
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return true;
    });
    dlgAbout about(nullptr);
    EXPECT_EQ(about.DoModal(), IDOK);
    return shown;
}

}  // namespace

#ifndef MVX_BURN_ENGINE_ABSENT

TEST(AboutBox, EachLineShowsItsModulesVersionAsTheStartUpLogReadsIt)
{
    // The engine and library versions below are written under HKEY_CURRENT_USER, so this comes
    // first.
    PrivateHive user(HKEY_CURRENT_USER);
    ASSERT_TRUE(user.Ok());
    HKEY burn;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Tervalis\\vexaBurn", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &burn, nullptr),
              ERROR_SUCCESS);
    // The size is 11: ten characters of "7, 1, 0, 3" and the terminating null. A longer version
    // text needs a larger number.
    RegSetValueExA(burn, "EngineVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>("7, 1, 0, 3"), 11);
    RegSetValueExA(burn, "LibraryVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>("7, 1, 0, 9"), 11);
    RegCloseKey(burn);

    // The function is given no sizes, so each buffer has to be large enough for its text. Zeroing
    // them makes an unfilled one read as an empty string.
    char versions[9][196] = {};
    GetComponentVersions(versions[0], versions[1], versions[2], versions[3], versions[4], versions[5], versions[6],
                         versions[7], versions[8]);
    AboutTexts shown = ShowAbout();
    EXPECT_EQ(shown.title, "Tervalis Morvantix Pro");
    // The Windows and program lines are compared with what GetComponentVersions returned, not with
    // fixed texts, so the test does not depend on the system it runs on.
    EXPECT_EQ(shown.windows, versions[0]);
    EXPECT_EQ(shown.version, versions[1]);
    // The version DLLs beside the exe stand for the encoder filter and engine.
    EXPECT_EQ(shown.encoderFilter, "vexaPEG Engine: 3, 2, 1, 0");
    EXPECT_EQ(shown.encoderEngine, "vexaPEG DLL: 6, 1, 0, 7");
    EXPECT_EQ(shown.burnEngine, "vexaBurn Engine: 7, 1, 0, 3");
    EXPECT_EQ(shown.burnLibrary, "vexaBurn DLL: 7, 1, 0, 9");
    // The function gives the bare number; the label in front of it belongs to the box.
    EXPECT_EQ(std::string(versions[5]), "7, 1, 0, 3");
}

#else

TEST(AboutBox, WithoutTheBurnLibraryItsLinesEndAfterTheirLabels)
{
    AboutTexts shown = ShowAbout();
    // The label stays, with its trailing space, and nothing follows it: a version that cannot be
    // read leaves no error text in the line.
    EXPECT_EQ(shown.burnEngine, "vexaBurn Engine: ");
    EXPECT_EQ(shown.burnLibrary, "vexaBurn DLL: ");
    EXPECT_EQ(shown.encoderFilter, "vexaPEG Engine: ");
}

#endif
