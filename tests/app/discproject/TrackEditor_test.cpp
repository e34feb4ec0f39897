// The track editor: chapter times and their generation, what Cancel leaves
// alone, thumbnails from a frame of a clip and from a bitmap file, and who
// frees the pictures it makes.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <map>
#include <string>
#include <vector>

#include "CDVDSource.h"
#include "DiscProjectEditorsResource.h"
#include "DiscTestSupport.h"
#include "ModalScript.h"
#include "ProcessUtilities.h"
#include "dlgArchiveTrackEdit.h"
#include "nDib.h"
#include "nLogger.h"
#include "nMediaPlayer.h"

using namespace disctest;

namespace {

// Joins the list's entries in order, with a comma after each one, so a test can check count, order
// and text in one comparison. An empty list gives an empty string, and a single chapter gives
// "00:01:00.00,".
std::string ListEntries(HWND dialog)
{
    std::string entries;
    int count = static_cast<int>(::SendDlgItemMessageA(dialog, IDC_EDIT_CHAPTERS, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // LB_GETTEXT takes no buffer size, so the array must hold the longest entry with its
        // terminating null. A chapter time such as "00:01:00.00" needs 12 bytes.
        char text[64] = {};
        ::SendDlgItemMessageA(dialog, IDC_EDIT_CHAPTERS, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        entries += std::string(text) + ",";
    }
    return entries;
}

// Pictures that count, by their number, how often each was freed.
std::map<int, int> g_Freed;

// Counts a release under the picture's number before passing it on to nDib. The map gains an entry
// at the first release, so a missing key means never freed and a value of 2 would mean freed
// twice.
class CountingPicture : public nDib {
public:
    explicit CountingPicture(int number) : m_Number(number) {}
    void Release() override
    {
        ++g_Freed[m_Number];
        nDib::Release();
    }
    const int m_Number;
};

// Replaces both sources of pictures with Made, so the ownership test needs no clip or bitmap and
// can follow a picture by its number.
class CountingEditor : public dlgArchiveTrackEdit {
public:
    iDib* GrabPicture() override { return Made(); }
    iDib* NewPicture() override { return Made(); }
    iDib* Made()
    {
        // The counter is read before it is raised: pictures are numbered from 0, and made is both
        // the number of pictures so far and the next number.
        CountingPicture* picture = new CountingPicture(made++);
        BYTE pixels[16 * 16 * 3] = {};
        picture->Create(16, 16, 24, pixels);
        last = picture;
        return picture;
    }
    int made = 0;
    iDib* last = nullptr;
};

// "#32770" is the window class Windows gives to dialogs. Returning FALSE ends the enumeration, so
// the first visible dialog is the one kept.
BOOL CALLBACK FindDialog(HWND window, LPARAM out)
{
    char name[32] = {};
    ::GetClassNameA(window, name, sizeof(name));
    if (std::string(name) == "#32770" && ::IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(out) = window;
        return FALSE;
    }
    return TRUE;
}

// Looks only among the calling thread's windows, so it must run on the thread that shows the
// dialog. It gives null while no dialog is visible, which the scripts pass on as false.
HWND OwnModalDialog()
{
    HWND found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The message is sent, not posted, so the handler has finished when this returns and the caller
// can check its effect at once. The control's handle goes along, as in a real notification.
void Command(HWND dialog, int id, int code = BN_CLICKED)
{
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

}  // namespace

TEST(TrackEditor, ChapterTimes)
{
    // Times are cut to hundredths: frame 1501 at 25 is 60.04 s, and 1798 at 29.97 is 59.993 s,
    // shown as 59.99. A rate of 0 gives the same text as 25 does.
    struct Case {
        int frame;
        double rate;
        const char* text;
    } shown[] = {{1500, 25, "00:01:00.00"},   {0, 25, "00:00:00.00"},    {1501, 25, "00:01:00.04"},
                 {90000, 25, "01:00:00.00"},  {1800, 30, "00:01:00.00"}, {1500, 0, "00:01:00.00"},
                 {1798, 29.97, "00:00:59.99"}};
    for (const Case& c : shown) {
        EXPECT_EQ(std::string(ChapterTextOfFrame(c.frame, c.rate)), c.text);
        // The way back is not exact for every case. "00:00:59.99" at 29.97 stands for frame
        // 1797.9, no longer 1798, and a rate of 0 turns text into frame 0.
        if (c.rate > 0 && c.frame != 1501 && c.frame != 1798)
            EXPECT_EQ(ChapterFrameOfText(c.text, c.rate), c.frame) << c.text;
    }
    EXPECT_EQ(ChapterFrameOfText("00:01:00.04", 25), 1501);
    // NTSC: a minute is 1798.2 frames, not 1800 (nor 1500).
    EXPECT_EQ(ChapterFrameOfText("00:01:00.00", 29.97), 1798);
    // Wrong digit widths, wrong separators, an empty text and a letter all give frame 0, not a
    // value from the part that could be read.
    for (const char* bad : {"1:00:00.00", "00-01:00.00", "00:01:00,00", "", "0a:01:00.00"})
        EXPECT_EQ(ChapterFrameOfText(bad, 25), 0) << bad;
    EXPECT_EQ(ChapterFrameOfText("00:01:00.00", 0), 0);

    // Lengths and entries are in hundredths of a second. With spacing set, count is the seconds
    // per chapter, and a chapter is placed only where a whole spacing still fits: 15000 with 60
    // gives 0 and 6000, but not 12000, which has only 3000 left. Without it, count is the number
    // of equal parts: 9000 in 3 gives steps of 3000.
    struct Generated {
        long long length, count;
        bool spacing;
        std::vector<long long> entries;
    } generated[] = {
        {15000, 60, true, {0, 6000}}, {5900, 60, true, {}}, {9000, 3, false, {0, 3000, 6000}},
        {9000, 0, false, {}},         {9000, -2, true, {}}, {9000, 2147483647LL, true, {}},
        {100, 1, true, {0}},
    };
    for (const Generated& g : generated)
        EXPECT_EQ(GenerateChapters(g.length, g.count, g.spacing), g.entries) << g.length << " " << g.count;
    // One chapter a second over 1000000 seconds would make a million entries; the list stops at
    // MaxChapters.
    EXPECT_EQ(GenerateChapters(100000000, 1, true).size(), static_cast<size_t>(MaxChapters));
}

TEST(TrackEditor, ChaptersOfADvdSource)
{
    nLogger log;
    CDVDSource dvd;
    dvd.isDVDSource = true;
    dvd.vobfiles.Add("C:\\missing\\VIDEO_TS\\VTS_01_1.VOB");
    dvd.chapterlist.Add(1500);
    dvd.lengthinseconds = 150;
    dlgArchiveTrackEdit editor;
    // The source must be set before Create, which fills the chapter list and takes the file name
    // from it. The editor works on the test's own object, so later changes to its length count at
    // the next click.
    editor.Options().dvdSource = &dvd;
    ASSERT_TRUE(editor.Create(IDD_TRACK_EDIT, nullptr));
    HWND d = editor.GetSafeHwnd();
    EXPECT_EQ(ListEntries(d), "00:01:00.00,");
    EXPECT_STREQ(editor.Options().file, "C:\\missing\\VIDEO_TS\\VTS_01_1.VOB");
    // Seconds per chapter (60 at start) on 150 s, then 3 equal chapters on 90 s.
    Command(d, IDC_EDIT_SET_SPACING);
    EXPECT_EQ(ListEntries(d), "00:00:00.00,00:01:00.00,");
    // One second short of a spacing: the old entries go and none replace them. A count of 0,
    // further down, leaves the list as it was.
    dvd.lengthinseconds = 59;
    Command(d, IDC_EDIT_SET_SPACING);
    EXPECT_EQ(ListEntries(d), "");
    dvd.lengthinseconds = 90;
    ::SetDlgItemTextA(d, IDC_EDIT_CHAPTER_COUNT, "3");
    Command(d, IDC_EDIT_SET_COUNT);
    EXPECT_EQ(ListEntries(d), "00:00:00.00,00:00:30.00,00:01:00.00,");
    ::SetDlgItemTextA(d, IDC_EDIT_CHAPTER_COUNT, "0");
    Command(d, IDC_EDIT_SET_COUNT);
    EXPECT_EQ(ListEntries(d), "00:00:00.00,00:00:30.00,00:01:00.00,") << "nothing unless N > 0";
    // Until here the entries are only in the dialog. Storing replaces the single chapter of the
    // source with three, as frames at 25 a second: 30 s becomes 750 and 60 s becomes 1500.
    editor.StoreChapters();
    ASSERT_EQ(dvd.chapterlist.GetSize(), 3);
    EXPECT_EQ(dvd.chapterlist[1], 750);
    EXPECT_EQ(dvd.chapterlist[2], 1500);
    // Clearing leaves the chapter at the start of the title, so the list does not become empty.
    Command(d, IDC_EDIT_CLEAR_CHAPTERS);
    EXPECT_EQ(ListEntries(d), "00:00:00.00,");
    editor.DestroyWindow();
}

TEST(TrackEditor, CancelChangesNothing)
{
    nLogger log;
    CDVDSource dvd;
    dvd.isDVDSource = true;
    dvd.chapterlist.Add(1500);
    dvd.lengthinseconds = 150;
    nDib* thumbnail = nDib::New();
    BYTE pixels[8 * 8 * 3];
    // A known byte pattern shows later whether the caller's picture was written to.
    std::memset(pixels, 0x5A, sizeof(pixels));
    thumbnail->Create(8, 8, 24, pixels);
    CString title = "Holiday";
    TrackEditOptions result;
    result.title = "untouched";
    // The script must be set up before EditTrack, which does not return until the dialog has
    // closed. It then works on the dialog from inside that call.
    ModalScript script([] {
        HWND d = OwnModalDialog();
        if (!d)
            return false;
        ::SetDlgItemTextA(d, IDC_EDIT_TITLE, "Other");
        Command(d, IDC_EDIT_CLEAR_CHAPTERS);
        Command(d, IDC_EDIT_SET_SPACING);
        ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        // Cancel was posted, so the dialog closes after the script has returned and not in the
        // middle of it.
        return true;
    });
    EXPECT_FALSE(dlgArchiveTrackEdit::EditTrack("C:\\missing.mpg", thumbnail, &title, &dvd, &result));
    EXPECT_TRUE(script.Done());
    EXPECT_STREQ(title, "Holiday");
    EXPECT_STREQ(result.title, "untouched");
    ASSERT_EQ(dvd.chapterlist.GetSize(), 1);
    EXPECT_EQ(dvd.chapterlist[0], 1500);
    // The picture still belongs to the test. Reading it here and releasing it below relies on the
    // editor not having freed it.
    EXPECT_EQ(thumbnail->GetWidth(), 8);
    EXPECT_EQ(thumbnail->GetPixels()[0], 0x5A);
    thumbnail->Release();
}

// The chapters typed for a track land at its own frame rate, which the
// result record brings (an NTSC track's, here).
TEST(TrackEditor, ChaptersGoByTheTracksFrameRate)
{
    nLogger log;
    CDVDSource dvd;
    dvd.isDVDSource = true;
    dvd.lengthinseconds = 150;
    CString title = "Holiday";
    TrackEditOptions result;
    // The record carries input too: the rate must be in it before the call. 60 s at 29.97 is
    // 1798.2, hence frame 1798, where 25 would give 1500.
    result.frameRate = 29.97;
    ModalScript script([] {
        HWND d = OwnModalDialog();
        if (!d)
            return false;
        Command(d, IDC_EDIT_CLEAR_CHAPTERS);
        Command(d, IDC_EDIT_SET_SPACING);
        ::PostMessageA(d, WM_COMMAND, IDOK, 0);
        return true;
    });
    dlgArchiveTrackEdit::EditTrack("C:\\missing.mpg", nullptr, &title, &dvd, &result);
    EXPECT_TRUE(script.Done());
    ASSERT_GE(dvd.chapterlist.GetSize(), 2);
    EXPECT_EQ(dvd.chapterlist[0], 0);
    EXPECT_EQ(dvd.chapterlist[1], 1798) << "the chapter at one minute";
}

TEST(TrackEditor, EachPictureMadeIsFreedOnceAndNeverTheCallersOwn)
{
    nLogger log;
    g_Freed.clear();
    // The number 100 lies far from those the editor hands out from 0, so a release of the caller's
    // picture would show under a key of its own.
    CountingPicture* given = new CountingPicture(100);  // a track's picture
    {
        CountingEditor editor;
        editor.Options().thumbnail = given;
        ASSERT_TRUE(editor.Create(IDD_TRACK_EDIT, nullptr));
        HWND d = editor.GetSafeHwnd();
        // Makes pictures 0, 1 and 2. The first takes the place of the caller's picture, which must
        // stay alive; the later ones replace pictures the editor made, which it must free.
        for (int i = 0; i < 3; ++i)
            Command(d, IDC_EDIT_SELECT_THUMB);
        editor.Options().thumbFilename = In("red.png").c_str();
        Command(d, IDC_EDIT_OTHER_BITMAP);  // a bitmap thumbnail, made anew
        EXPECT_TRUE(editor.Options().useBitmap);
        ASSERT_EQ(editor.made, 4);
        EXPECT_EQ(editor.Options().thumbnail, editor.last);
        editor.DestroyWindow();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(g_Freed[i], 1) << i;
        // Asked with count, because indexing would add the key 3 and upset the size check that
        // follows the block.
        EXPECT_EQ(g_Freed.count(3), 0u) << "still the editor's";
    }
    // The editor is gone by now and has freed picture 3 as well, which makes four entries, 0 to 3.
    EXPECT_EQ(g_Freed.size(), 4u);
    for (const auto& freed : g_Freed)
        EXPECT_EQ(freed.second, 1) << freed.first;
    EXPECT_EQ(g_Freed.count(100), 0u);

    // Handed over, the last picture is the caller's.
    g_Freed.clear();
    iDib* taken = nullptr;
    {
        CountingEditor editor;
        ASSERT_TRUE(editor.Create(IDD_TRACK_EDIT, nullptr));
        Command(editor.GetSafeHwnd(), IDC_EDIT_SELECT_THUMB);
        // Taking the picture moves the duty to free it to the caller: neither DestroyWindow nor
        // the editor's destructor may release it afterwards.
        taken = editor.TakeThumbnail();
        EXPECT_NE(taken, nullptr);
        editor.DestroyWindow();
    }
    EXPECT_TRUE(g_Freed.empty());
    taken->Release();
    EXPECT_EQ(g_Freed[0], 1);
    given->Release();
}

TEST(TrackEditor, ThumbnailsFromTheClipAndFromABitmap)
{
    nLogger log;
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        // The inner block ends the editor, and its player with it, before CoUninitialize closes
        // COM on this thread.
        dlgArchiveTrackEdit editor;
        editor.Options().file = In("clip5.avi").c_str();
        ASSERT_TRUE(editor.Create(IDD_TRACK_EDIT, nullptr));
        HWND d = editor.GetSafeHwnd();
        nMediaPlayer* player = static_cast<nMediaPlayer*>(editor.Player());
        DWORD start = ::GetTickCount();
        // The wait pumps messages so that the player can get on, and gives up after 10 s. The
        // unsigned subtraction stays right even if the tick count wraps.
        while (player->GetPlayState() != 3 && ::GetTickCount() - start < 10000) {
            PumpMessages(false);
            ::Sleep(10);
        }
        ASSERT_EQ(player->GetPlayState(), 3) << "paused on the first frame";
        EXPECT_GE(player->GetDuration(), 49000000LL);
        // The player may hand out its first frame only once it was shown.
        iDib* thumbnail = nullptr;
        start = ::GetTickCount();
        while (!thumbnail && ::GetTickCount() - start < 10000) {
            Command(d, IDC_EDIT_SELECT_THUMB);
            thumbnail = editor.Options().thumbnail;
            PumpMessages(false);
        }
        ASSERT_NE(thumbnail, nullptr);
        nDib* frame = static_cast<nDib*>(thumbnail);
        EXPECT_EQ(frame->GetWidth(), 176);
        EXPECT_EQ(frame->GetHeight(), 144);

        // The bitmap takes the place of the grabbed frame, which the editor frees, so frame must
        // not be used after the command.
        editor.Options().thumbFilename = In("seed.bmp").c_str();
        Command(d, IDC_EDIT_OTHER_BITMAP);
        nDib* still = static_cast<nDib*>(editor.Options().thumbnail);
        ASSERT_NE(still, nullptr);
        EXPECT_EQ(still->GetWidth(), 720);
        EXPECT_EQ(still->GetHeight(), 576);
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(d, IDC_EDIT_PREVIEW)));
        editor.DestroyWindow();
    }
    ::CoUninitialize();
}
