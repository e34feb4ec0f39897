// Choosing a DVD title: the DVD structure dialog's texts, its selections and
// copy modes, what OK stores in the DVD source (with the entries the title
// set's attributes do not have left out), and the VOB list of a title set.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <thread>
#include <atomic>
#include <vector>

#include "CDVDSource.h"
#include "DiscProjectEditorsResource.h"
#include "DiscTestSupport.h"
#include "DvdTitleSelection.h"
#include "IfoDlg.h"
#include "ModalScript.h"
#include "SettingsAccess.h"

using namespace disctest;

namespace {

// Copies just the first two characters of language, so the text must have at least two. No
// terminator is stored.
DvdTitleInfo::Audio Audio(int coding, int rate, int channels, const char* language)
{
    DvdTitleInfo::Audio audio;
    audio.codingMode = coding;
    audio.sampleRate = rate;
    audio.channels = channels;
    audio.language[0] = language[0];
    audio.language[1] = language[1];
    return audio;
}

// The length is given as hours, minutes, seconds and frames, with rate as the frames in a second.
// The pairs and the subpicture numbers are the streams this chain offers out of those its title
// set describes.
DvdTitleInfo::Pgc Pgc(int h, int m, int s, int f, int rate, std::vector<std::pair<int, int>> audio = {},
                      std::vector<unsigned> subpictures = {})
{
    DvdTitleInfo::Pgc pgc;
    pgc.hours = h;
    pgc.minutes = m;
    pgc.seconds = s;
    pgc.frames = f;
    pgc.frameRate = rate;
    pgc.audioStreams = audio;
    pgc.subpictureStreams = subpictures;
    return pgc;
}

// Two title sets: the first with two program chains, two audio streams
// (English AC-3, German MPEG) and a German subtitle; the second without
// program chains.
std::vector<DvdTitleInfo> Titles()
{
    DvdTitleInfo first;
    first.width = 720;
    first.height = 576;
    first.aspectRatio = 3;
    first.audio = {Audio(0, 48000, 6, "en"), Audio(2, 48000, 2, "de")};
    first.subpictureLanguages = {{'d', 'e'}};
    // The second chain offers just the German stream. Its entry 0 therefore leads to audio 1 of
    // the title set, which lets the tests tell a position in the chain's list from a stream
    // number.
    first.pgcs = {Pgc(0, 0, 4, 0, 25, {{0, 0}, {1, 1}}, {0}), Pgc(1, 32, 10, 12, 25, {{1, 1}})};
    DvdTitleInfo second;
    return {first, second};
}

// The buffer starts zeroed, so a row that does not exist comes back as an empty text. LB_GETTEXT
// is given no length, so an entry must stay below 256 characters.
std::string ListText(HWND dialog, int id, int row)
{
    char text[256] = {};
    ::SendDlgItemMessageA(dialog, id, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
    return text;
}

int Count(HWND dialog, int id)
{
    return static_cast<int>(::SendDlgItemMessageA(dialog, id, LB_GETCOUNT, 0, 0));
}

// LB_GETSEL answers above zero for a selected row, zero for one that is not, and a negative number
// on error. The comparison keeps errors out of the count.
int Selected(HWND dialog, int id)
{
    int n = 0;
    for (int row = 0; row < Count(dialog, id); ++row)
        n += ::SendDlgItemMessageA(dialog, id, LB_GETSEL, row, 0) > 0;
    return n;
}

// Sends the dialog the message a control would send after a user's action. SendMessage returns
// after the handler has run, so the tests can check the outcome at once.
void Notify(HWND dialog, int id, int code)
{
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// Setting the selection by message raises no LBN_SELCHANGE, so the dialog would not notice it
// without the Notify that follows.
void Choose(HWND dialog, int id, int row)
{
    ::SendDlgItemMessageA(dialog, id, LB_SETCURSEL, row, 0);
    Notify(dialog, id, LBN_SELCHANGE);
}

// The audio list allows several selections, so LB_SETSEL adds this row and leaves the others as
// they are.
void ClickAudio(HWND dialog, int row)
{
    ::SendDlgItemMessageA(dialog, IDC_IFO_AUDIO, LB_SETSEL, TRUE, row);
    Notify(dialog, IDC_IFO_AUDIO, LBN_SELCHANGE);
}

// The mode is the row in the combo box. The tests show 1 as quick copy, 2 as copying the program
// chain and 3 as shrinking.
void CopyMode(HWND dialog, int mode)
{
    ::SendDlgItemMessageA(dialog, IDC_IFO_COPY_MODE, CB_SETCURSEL, mode, 0);
    Notify(dialog, IDC_IFO_COPY_MODE, CBN_SELCHANGE);
}

// Closes the message boxes of this process while it runs, counting them.
class MessageBoxCloser {
public:
    // A message box holds up the thread that opened it, so the watching is done on a thread of its
    // own, which looks for a box about every 20 milliseconds.
    MessageBoxCloser()
        : m_Thread([this] {
              while (!m_Stop) {
                  HWND box = ::FindWindowA("#32770", "");
                  DWORD process = 0;
                  if (box) {
                      ::GetWindowThreadProcessId(box, &process);
                      char text[256] = {};
                      ::GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
                      // The DVD structure dialog has the same window class as a message box.
                      // Checking the process and the start of the text leaves it and the windows
                      // of other programs alone.
                      if (process == ::GetCurrentProcessId() && std::string(text).find("QuickCopy") == 0) {
                          // Counted before the OK is posted, so the number is already right when
                          // the test goes on after the box closes.
                          ++m_Closed;
                          ::PostMessageA(box, WM_COMMAND, IDOK, 0);
                      }
                  }
                  ::Sleep(20);
              }
          })
    {
    }
    // The thread uses this object's members, so it has to end before they are destroyed.
    ~MessageBoxCloser()
    {
        m_Stop = true;
        m_Thread.join();
    }
    std::atomic<int> m_Closed{0};

private:
    std::atomic<bool> m_Stop{false};
    // Declared last, so that the flag and the counter are initialised before the thread begins to
    // read them.
    std::thread m_Thread;
};

// Opens the dialog without a modal loop, so a test can send it messages directly. Titles, output
// format and source are set before Create because the lists are filled as the window opens. In the
// tests 83 stands for a DVD and 50 for a VCD.
struct OpenIfoDialog {
    explicit OpenIfoDialog(int format)
    {
        dialog.m_Titles = Titles();
        dialog.m_OutputFormat = format;
        dialog.m_pSource = &source;
        dialog.Create(IDD_IFO, nullptr);
        hwnd = dialog.GetSafeHwnd();
    }
    // The window goes while source, which the dialog points to, still exists.
    ~OpenIfoDialog() { dialog.DestroyWindow(); }
    IfoDlg dialog;
    CDVDSource source;
    HWND hwnd = nullptr;
};

// Leaves an empty file, cutting an existing one to nothing. That is enough, as the VOB list is
// checked by names alone. The folder must already be there.
void MakeFile(const std::string& path)
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ::CloseHandle(file);
}

}  // namespace

TEST(TitleSelection, ListTexts)
{
    // The index counts from 0 and the text from 1, with two digits: index 11 becomes Title 12 and
    // VTS_12.
    EXPECT_EQ(std::string(IfoTitleText(0)), "Title 01 \t VTS_01_0.IFO");
    EXPECT_EQ(std::string(IfoTitleText(11)), "Title 12 \t VTS_12_0.IFO");
    std::vector<DvdTitleInfo> titles = Titles();
    const std::string pgc = static_cast<const char*>(IfoPgcText(titles[0], 1));
    // Finding the text at 0 means that the entry starts with it. The rest is the duration in
    // words, and the longer size shows that it is present.
    EXPECT_EQ(pgc.find("Pgc02   25 Hz  720x576 16:9, 01:32:10.12"), 0u) << pgc;
    EXPECT_GT(pgc.size(), std::string("Pgc02   25 Hz  720x576 16:9, 01:32:10.12").size()) << "the spoken duration";
    // The aspect code chooses the text: 3 gives 16:9, 0 gives 4:3, and a code such as 2 leaves the
    // place empty before the comma.
    titles[0].aspectRatio = 0;
    EXPECT_EQ(std::string(IfoPgcText(titles[0], 0)).find("Pgc01   25 Hz  720x576  4:3, 00:00:04.00"), 0u);
    titles[0].aspectRatio = 2;
    EXPECT_EQ(std::string(IfoPgcText(titles[0], 0)).find("Pgc01   25 Hz  720x576  , 00:00:04.00"), 0u);

    // The byte e4 is the a-umlaut of the Windows Western code page. An unknown language such as xx
    // is shown as Audio, and coding 5, which has no name, is shown with its number.
    struct AudioCase {
        int coding;
        const char* language;
        const char* text;
    } audio[] = {
        {0, "en", "AC3,  48 kHz, 6 Kan\xe4le   English"}, {2, "de", "MPEG,  48 kHz, 6 Kan\xe4le   Deutsch"},
        {3, "fr", "MPEG/Ext,  48 kHz, 6 Kan\xe4le   French"}, {4, "xx", "PCM,  48 kHz, 6 Kan\xe4le   Audio"},
        {6, "en", "DTS,  48 kHz, 6 Kan\xe4le   English"},     {7, "en", "SDDS,  48 kHz, 6 Kan\xe4le   English"},
        {5, "en", "reserved(5),  48 kHz, 6 Kan\xe4le   English"},
    };
    for (const AudioCase& c : audio)
        EXPECT_EQ(std::string(IfoAudioText(Audio(c.coding, 48000, 6, c.language))), c.text);
    EXPECT_EQ(std::string(IfoSubtitleText(0, {'d', 'e'})), "0 Deutsch");
    // A blank language code is listed as NN.
    EXPECT_EQ(std::string(IfoSubtitleText(3, {' ', ' '})), "3 NN");
    // The digit is replaced by a blank and the letter stays, so each character is judged by
    // itself.
    char a = '1', b = 'n';
    BlankLanguage(a, b);
    EXPECT_EQ(a, ' ');
    EXPECT_EQ(b, 'n');
}

TEST(TitleSelection, LengthRoundsUpPastHalfASecond)
{
    // 1:32:10 is 3600 + 1920 + 10 = 5530 seconds. At 25 frames a second, 12 frames are 0.48 and
    // dropped, while 13 are 0.52 and add a second. Exactly half, 15 of 30, does not round up.
    struct Case {
        int frames, rate, seconds;
    } cases[] = {{12, 25, 5530}, {13, 25, 5531}, {15, 30, 5530}, {16, 30, 5531}, {0, 1, 5530}};
    for (const Case& c : cases)
        EXPECT_EQ(PgcLengthSeconds(Pgc(1, 32, 10, c.frames, c.rate)), c.seconds) << c.frames << "@" << c.rate;
}

TEST(TitleSelection, OkStoresTheChoiceAndLeavesOutMissingEntries)
{
    const std::vector<DvdTitleInfo> titles = Titles();
    // The audio and subtitle numbers are positions in the chosen chain's lists. In the second
    // chain, position 0 is therefore the German track, while position 3 and subtitle 0 do not
    // exist and are left out without failing the call. A missing chain or title set makes it
    // return false and leaves the source as it was.
    struct Case {
        const char* what;
        int title, pgc;
        std::vector<int> audio, subtitles;
        bool stored;
        const char* names;  // display name and type of each audio track
        int subtitleCount, length;
    } cases[] = {
        {"opening", 0, 0, {}, {}, true, "", 0, 4},
        {"both audio", 0, 0, {0, 1}, {0}, true, "English AC3/0;Deutsch MPEG-Audio/2;", 1, 4},
        {"second pgc", 0, 1, {0}, {}, true, "Deutsch MPEG-Audio/2;", 0, 5530},
        {"pair past the pgc", 0, 1, {3}, {}, true, "", 0, 5530},
        {"subtitle not available", 0, 1, {}, {0}, true, "", 0, 5530},
        {"no program chain", 1, 0, {0}, {0}, false, "", 0, 0},
        {"no title set", 5, 0, {}, {}, false, "", 0, 0},
    };
    for (const Case& c : cases) {
        // A new source for each case keeps tracks stored by one case out of the next.
        CDVDSource source;
        IfoChoice choice;
        choice.title = c.title;
        choice.pgc = c.pgc;
        choice.audioPairs = c.audio;
        choice.subtitles = c.subtitles;
        choice.shrink = true;
        EXPECT_EQ(StoreIfoChoice(titles, choice, &source), c.stored) << c.what;
        std::string names;
        for (int i = 0; i < source.GetAudioTrackCount(); ++i)
            names += std::string(source.GetAudioTrack(i)->displayname) + "/" +
                     std::to_string(source.GetAudioTrack(i)->type) + ";";
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(source.subpicturestreams.GetSize(), c.subtitleCount) << c.what;
        EXPECT_EQ(source.lengthinseconds, c.length) << c.what;
        // The stored title counts from 1, so 0 means that nothing was chosen.
        EXPECT_EQ(source.title, c.stored ? c.title + 1 : 0) << c.what;
        EXPECT_EQ(source.useRequantDVD, c.stored) << c.what;
        if (c.stored)
            EXPECT_EQ(source.aspectcode, 3);
    }
    // An attribute table shorter than the pair's audio index stores nothing.
    std::vector<DvdTitleInfo> broken = Titles();
    // The second chain still refers to audio 1, but the table now ends after audio 0. The choice
    // is stored all the same, with no audio track.
    broken[0].audio.resize(1);
    CDVDSource source;
    IfoChoice choice;
    choice.pgc = 1;
    choice.audioPairs = {0};
    EXPECT_TRUE(StoreIfoChoice(broken, choice, &source));
    EXPECT_EQ(source.GetAudioTrackCount(), 0);
}

TEST(TitleSelection, DialogSelectionsAndCopyModes)
{
    OpenIfoDialog open(83);
    HWND d = open.hwnd;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Count(d, IDC_IFO_TITLES), 2);
    EXPECT_EQ(ListText(d, IDC_IFO_TITLES, 1), "Title 02 \t VTS_02_0.IFO");
    EXPECT_EQ(::SendDlgItemMessageA(d, IDC_IFO_TITLES, LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(Count(d, IDC_IFO_PGCS), 2);
    EXPECT_EQ(::SendDlgItemMessageA(d, IDC_IFO_PGCS, LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(Count(d, IDC_IFO_AUDIO), 2);
    // Nothing is selected when the dialog opens, although the first chain has two audio tracks.
    EXPECT_EQ(Selected(d, IDC_IFO_AUDIO), 0);
    EXPECT_EQ(ListText(d, IDC_IFO_SUBTITLES, 0), "0 Deutsch");
    EXPECT_EQ(::SendDlgItemMessageA(d, IDC_IFO_COPY_MODE, CB_GETCOUNT, 0, 0), 4);

    // The program chain's first audio track is chosen with it.
    Choose(d, IDC_IFO_PGCS, 1);
    // The list now holds just the stream of the second chain, and that one row is selected.
    EXPECT_EQ(Count(d, IDC_IFO_AUDIO), 1);
    EXPECT_EQ(Selected(d, IDC_IFO_AUDIO), 1);
    EXPECT_EQ(Count(d, IDC_IFO_SUBTITLES), 0);
    // A title set without program chains shows empty lists; OK stores
    // nothing and keeps the dialog open.
    Choose(d, IDC_IFO_TITLES, 1);
    EXPECT_EQ(Count(d, IDC_IFO_PGCS), 0);
    EXPECT_EQ(Count(d, IDC_IFO_AUDIO), 0);
    Notify(d, IDOK, BN_CLICKED);
    EXPECT_TRUE(::IsWindow(d));
    // Zero is the value of a source that has not been filled, so the refused OK has written
    // nothing.
    EXPECT_EQ(open.source.title, 0);
    Choose(d, IDC_IFO_TITLES, 0);
    // Going back to the first title set gives the state at opening again, with no audio selected.
    EXPECT_EQ(Selected(d, IDC_IFO_AUDIO), 0);

    // Quick copy onto a DVD keeps every stream chosen whatever is clicked.
    CopyMode(d, 1);
    EXPECT_EQ(open.dialog.m_QuickCopy, 1);
    // Quick copy selects both audio tracks although none was selected before.
    EXPECT_EQ(Selected(d, IDC_IFO_AUDIO), 2);
    ::SendDlgItemMessageA(d, IDC_IFO_AUDIO, LB_SETSEL, FALSE, 0);
    // The row was taken out of the selection just before. The handler has to put it back and keep
    // the mode.
    Notify(d, IDC_IFO_AUDIO, LBN_SELCHANGE);
    EXPECT_EQ(open.dialog.m_QuickCopy, 1);
    EXPECT_EQ(Selected(d, IDC_IFO_AUDIO), 2);
    EXPECT_EQ(Selected(d, IDC_IFO_SUBTITLES), 1);
    // The modes exclude one another: choosing this one clears quick copy, and choosing the next
    // clears m_CopyPgc.
    CopyMode(d, 2);
    EXPECT_EQ(open.dialog.m_QuickCopy, 0);
    EXPECT_EQ(open.dialog.m_CopyPgc, 1);
    CopyMode(d, 3);
    EXPECT_EQ(open.dialog.m_Shrink, 1);
    EXPECT_EQ(open.dialog.m_CopyPgc, 0);
}

TEST(TitleSelection, QuickCopyOfAVcdShowsItsMessageAndClears)
{
    // Declared before the dialog, so the closer is already watching when a box opens and goes on
    // until the dialog is gone.
    MessageBoxCloser closer;
    OpenIfoDialog open(50);
    HWND d = open.hwnd;
    CopyMode(d, 1);
    EXPECT_EQ(open.dialog.m_QuickCopy, 1);
    // Choosing the mode brings no message. It comes with the first click on a stream, and that
    // click also ends quick copy.
    EXPECT_EQ(closer.m_Closed, 0);
    ClickAudio(d, 0);
    EXPECT_EQ(open.dialog.m_QuickCopy, 0);
    // ClickAudio does not return while the box is open, so the count is final here.
    EXPECT_EQ(closer.m_Closed, 1);
    ClickAudio(d, 1);
    EXPECT_EQ(closer.m_Closed, 1) << "cleared: no second message";
}

TEST(TitleSelection, VobListsOfATitleSet)
{
    // The listing starts at the first number present, as with 5 and 6, and ends at the first gap,
    // which leaves 4 out after 1 and 2. A set that starts at 11 gives an empty list.
    struct Case {
        const char* what;
        std::vector<int> present;
        std::vector<int> listed;
    } cases[] = {
        {"with the menu VOB", {0, 1, 2}, {0, 1, 2}},
        {"without it", {1, 2}, {1, 2}},
        {"up to the first gap", {1, 2, 4}, {1, 2}},
        {"from number 5", {5, 6}, {5, 6}},
        {"from number 11", {11, 12}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case has a folder of its own, emptied first so that files of an earlier run cannot
        // join the list.
        const std::string folder = Out("vobs" + std::to_string(n++));
        RemoveTree(folder);
        ::CreateDirectoryA(folder.c_str(), nullptr);
        for (int number : c.present)
            MakeFile(folder + "\\vts_01_" + std::to_string(number) + ".vob");
        // BuildDvdFileList takes the folder from this global path and leaves its result in
        // vobFiles and vobCount of the same object, so the path has to be set before each call.
        std::snprintf(g_DvdSelection.ifoPath, sizeof(g_DvdSelection.ifoPath), "%s\\vts_01_0.ifo", folder.c_str());
        BuildDvdFileList(0);
        std::vector<int> listed;
        for (int i = 0; i < g_DvdSelection.vobCount; ++i) {
            std::string name = g_DvdSelection.vobFiles[i];
            // The number follows the last underscore, and stoi stops at the dot: vts_01_2.vob
            // gives 2.
            listed.push_back(std::stoi(name.substr(name.rfind('_') + 1)));
            EXPECT_EQ(name.find(folder + "\\vts_01_"), 0u) << name;
        }
        EXPECT_EQ(listed, c.listed) << c.what;
    }
    // A folder of more matching names than a title set may hold stops at the
    // list's size.
    const std::string folder = Out("vobs_many");
    RemoveTree(folder);
    ::CreateDirectoryA(folder.c_str(), nullptr);
    // Numbers 0 to 119 have no gap, so it is the room in the list that ends it here.
    for (int number = 0; number < 120; ++number)
        MakeFile(folder + "\\vts_01_" + std::to_string(number) + ".vob");
    std::snprintf(g_DvdSelection.ifoPath, sizeof(g_DvdSelection.ifoPath), "%s\\vts_01_0.ifo", folder.c_str());
    BuildDvdFileList(0);
    EXPECT_EQ(g_DvdSelection.vobCount, static_cast<int>(DvdSelection::MaxVobFiles));
}

namespace {

// Answers the folder browser and then the DVD structure dialog, each with
// the button given.
// True once the folder browser's tree has selected a folder below a drive.
bool BrowserShowsStartFolder(HWND browser)
{
    HWND tree = ::FindWindowExA(browser, nullptr, "SysTreeView32", nullptr);
    if (!tree)
        return true;  // a browser without a tree: nothing to wait for
    // The caret is the tree's current selection. While there is none, the browser is still
    // starting and the caller has to wait.
    HTREEITEM item = reinterpret_cast<HTREEITEM>(
        ::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (!item)
        return false;
    char text[MAX_PATH] = {};
    TVITEMA tvi = {};
    tvi.mask = TVIF_TEXT;
    tvi.hItem = item;
    // The tree writes the text through this pointer, which works because the browser runs in the
    // test's own process.
    tvi.pszText = text;
    tvi.cchTextMax = sizeof(text);
    ::SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tvi));
    // VIDEO_TS is the last part of the folder the test stores as LastDir. Letter case is ignored,
    // as in Windows file names.
    return ::_stricmp(text, "VIDEO_TS") == 0;
}

// The lambda answers at most one window each time it runs. It returns false while there is more to
// wait for and true once the structure dialog has been answered, which is the last one expected.
class SelectionScript {
public:
    SelectionScript(int browserButton, int structureButton)
        : m_Script([this, browserButton, structureButton] {
              HWND window = ::GetActiveWindow();
              // An answered window can stay active until its posted command is handled.
              // Remembering it prevents a second answer and a wrong count.
              if (!window || window == m_Answered)
                  return false;
              char name[32] = {};
              ::GetClassNameA(window, name, sizeof(name));
              if (std::string(name) != "#32770")
                  return false;
              // Both dialogs have the same window class, so the title list tells the structure
              // dialog from the folder browser.
              const bool structure = ::GetDlgItem(window, IDC_IFO_TITLES) != nullptr;
              // The folder browser selects its starting folder after it shows,
              // and later still on a busy machine: an OK pressed before that
              // would choose the tree's root.
              if (!structure && browserButton == IDOK) {
                  if (!m_FirstSeen)
                      m_FirstSeen = ::GetTickCount();
                  m_StartShown = BrowserShowsStartFolder(window);
                  // After 10 seconds OK is pressed anyway, so the test cannot hang, and
                  // m_StartShown stays false to report it. The unsigned subtraction also holds
                  // when the tick count wraps.
                  if (!m_StartShown && ::GetTickCount() - m_FirstSeen < 10000)
                      return false;
              }
              m_Answered = window;
              ::PostMessageA(window, WM_COMMAND, structure ? structureButton : browserButton, 0);
              ++m_Dialogs;
              return structure;
          })
    {
    }
    int m_Dialogs = 0;
    // Set only on the way to an OK in the folder browser, so it stays false in a script that
    // cancels there.
    bool m_StartShown = false;

private:
    DWORD m_FirstSeen = 0;
    HWND m_Answered = nullptr;
    // Declared last, so the fields used by the lambda are initialised before the script starts and
    // are still there when it is destroyed.
    ModalScript m_Script;
};

// A missing key gives an empty text, and so does a missing value, because the buffer starts
// zeroed.
std::string StoredLastDir()
{
    char text[600] = {};
    DWORD size = sizeof(text);
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kDvdSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "";
    ::RegQueryValueExA(key, "LastDir", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    ::RegCloseKey(key);
    return text;
}

}  // namespace

TEST(TitleSelection, AChosenTitleReachesTheSourceAndTheVobList)
{
    const std::string folder = In("twotitles\\VIDEO_TS");
    // The folder browser takes its starting folder from this setting, so OK can be pressed without
    // choosing anything in the tree.
    ASSERT_EQ(SetSettingString(kDvdSettingsKey, "LastDir", folder.c_str()), 0);
    // The filler shows that a cancelled selection clears the path and does not just leave it
    // alone.
    char out[MAX_PATH] = "untouched";
    {
        // Each script lives in its own block, so the cancelling one is gone before the next starts
        // to answer.
        SelectionScript script(IDCANCEL, IDCANCEL);
        CDVDSource source;
        EXPECT_EQ(SelectDvdTitleSource(0, out, &source, 83), 1);
        EXPECT_STREQ(out, "");
        EXPECT_EQ(source.title, 0);
    }
    {
        SelectionScript script(IDOK, IDOK);
        CDVDSource source;
        // The result is kept and checked later, because the test must first find out whether the
        // browser reached the starting folder at all.
        const int chosen = SelectDvdTitleSource(0, out, &source, 83);
        if (!script.m_StartShown)
            GTEST_SKIP() << "Wine's folder browser did not select the starting folder " << folder
                         << " here (it cannot read the drive above it), so OK would choose the drive";
        EXPECT_EQ(chosen, 0);
        EXPECT_EQ(script.m_Dialogs, 2);
        EXPECT_STREQ(out, folder.c_str()) << "as the browser gave it, without a backslash";
        EXPECT_EQ(StoredLastDir(), folder);
        EXPECT_EQ(source.title, 1);
        EXPECT_FALSE(source.useAudioTempFile);
        EXPECT_EQ(std::string(g_DvdSelection.ifoPath), folder + "\\vts_01_0.ifo");
        // This title set has one VOB, number 1, and no menu VOB in front of it.
        ASSERT_EQ(g_DvdSelection.vobCount, 1);
        EXPECT_EQ(std::string(g_DvdSelection.vobFiles[0]), folder + "\\vts_01_1.vob");
    }
    ::RegDeleteKeyA(HKEY_CURRENT_USER, kDvdSettingsKey);
}
