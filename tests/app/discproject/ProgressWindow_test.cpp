// The progress window (bar, status line, Stop, calls from worker threads)
// and the first project page.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <thread>

#include "DiscProjectResource.h"
#include "ModalScript.h"
#include "ProcessUtilities.h"
#include "BalloonTips.h"
#include "COXToolTipCtrl.h"
#include "dlgArchiveProgress.h"
#include "dlgArchiveProject.h"
#include "kstArchiveModule.h"
#include "nLogger.h"

namespace {

// Runs the waiting messages before asking the bar, so a change still in the queue counts in the
// answer.
int BarPosition(dlgArchiveProgress& window)
{
    PumpMessages(false);
    return static_cast<int>(::SendDlgItemMessageA(window.GetSafeHwnd(), IDC_PROGRESS_BAR, PBM_GETPOS, 0, 0));
}

struct Progress {
    Progress() { window.Create(IDD_ARCHIVE_PROGRESS, nullptr); }
    ~Progress()
    {
        window.DestroyWindow();
        // The window is a member and goes with this object, so the global must not keep pointing
        // at it.
        g_pArchiveProgress = nullptr;
    }
    dlgArchiveProgress window;
};

// Carries the caption into the enumeration and the window out of it through one LPARAM; found
// stays null when nothing matches.
struct DialogSearch {
    const char* caption;
    HWND found;
};

BOOL CALLBACK MatchDialog(HWND hwnd, LPARAM param)
{
    DialogSearch* s = reinterpret_cast<DialogSearch*>(param);
    DWORD process = 0;
    ::GetWindowThreadProcessId(hwnd, &process);
    // A class name longer than 15 characters is cut, which does no harm: it still cannot equal the
    // six characters compared below.
    char name[16] = {}, text[256] = {};
    ::GetClassNameA(hwnd, name, sizeof name);
    ::GetWindowTextA(hwnd, text, sizeof text);
    // "#32770" is the window class Windows gives its dialogs. The caption must match as a whole,
    // including case.
    if (process == ::GetCurrentProcessId() && lstrcmpA(name, "#32770") == 0 && lstrcmpA(text, s->caption) == 0) {
        s->found = hwnd;
        // FALSE ends the enumeration at the first match, TRUE moves on to the next window.
        return FALSE;
    }
    return TRUE;
}

// Only this process's dialogs: the suite runs other test processes on the
// same display, and one of them may show a dialog of the same caption.
HWND FindDialog(const char* caption)
{
    DialogSearch search = {caption, nullptr};
    ::EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

TEST(ProgressWindow, BarTruncatesAndStatusTextStaysAsItIs)
{
    nLogger log;
    Progress p;
    ASSERT_EQ(g_pArchiveProgress, &p.window);
    p.window.SetProgress(99.9);
    EXPECT_EQ(BarPosition(p.window), 99);
    // Truncation goes towards zero: -0.5 becomes 0, where rounding down would give -1.
    p.window.SetProgress(-0.5);
    EXPECT_EQ(BarPosition(p.window), 0);
    int before = log.GetCount();
    // The percent signs show that neither the control nor the log treats the text as a format;
    // "%s" would ask for an argument that does not exist.
    p.window.SetStatusText("50% of %s done");
    char shown[64] = {};
    ::GetDlgItemTextA(p.window.GetSafeHwnd(), IDC_PROGRESS_STATUS, shown, sizeof(shown));
    EXPECT_STREQ(shown, "50% of %s done");
    ASSERT_EQ(log.GetCount(), before + 1);
    EXPECT_STREQ(log.GetItem(before)->GetText(0), "50% of %s done");
}

TEST(ProgressWindow, StopEndsTheRunningJobOnly)
{
    Progress p;
    HWND window = p.window.GetSafeHwnd();
    // Showing clears the Stop flag and hiding leaves it alone: it reads 0, then 1 after Stop, 1
    // while hidden and 0 at the next show.
    p.window.ShowWindow(SW_SHOW);
    EXPECT_EQ(p.window.IsCancelled(), 0);
    ::SendMessageA(window, WM_COMMAND, IDC_PROGRESS_STOP, 0);
    EXPECT_EQ(p.window.IsCancelled(), 1);
    p.window.ShowWindow(SW_HIDE);
    EXPECT_EQ(p.window.IsCancelled(), 1) << "the stopped job still sees its Stop";
    p.window.ShowWindow(SW_SHOW);
    EXPECT_EQ(p.window.IsCancelled(), 0) << "the next job starts afresh";
    ::SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(::IsWindow(window)) << "Escape keeps the one progress window";
}

TEST(ProgressWindow, WorkerThreadCallsReachTheControls)
{
    Progress p;
    std::thread worker([&] {
        // The range comes first, since a progress bar starts with 0 to 100 and would hold 321 back
        // at 100.
        p.window.SetRange(500);
        p.window.SetProgress(321.7);
    });
    // This thread handles no messages while it waits, so a worker call that waited for the window
    // to answer would never return.
    worker.join();
    EXPECT_EQ(BarPosition(p.window), 321);
    EXPECT_EQ(::SendDlgItemMessageA(p.window.GetSafeHwnd(), IDC_PROGRESS_BAR, PBM_GETRANGE, FALSE, 0), 500);
}

TEST(ProjectDialog, MediaSizesAndTheEndingButtons)
{
    CCmdTarget target;
    struct Case {
        UINT button;
        INT_PTR result;
    } cases[] = {{IDC_PROJECT_NEXT, IDOK}, {IDCANCEL, IDCANCEL}};
    for (const Case& c : cases) {
        int count = -1, selected = -1;
        char text[64] = {};
        // Set up before DoModal, which returns only when the dialog has ended. The script answers
        // false until it finds the dialog and true when it is finished.
        ModalScript script([&] {
            HWND dialog = FindDialog("Archive");
            if (!dialog)
                return false;
            HWND sizes = ::GetDlgItem(dialog, IDC_PROJECT_MEDIA_SIZE);
            count = static_cast<int>(::SendMessageA(sizes, CB_GETCOUNT, 0, 0));
            selected = static_cast<int>(::SendMessageA(sizes, CB_GETCURSEL, 0, 0));
            ::SendMessageA(sizes, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
            ::PostMessageA(dialog, WM_COMMAND, c.button, 0);
            // The button command was posted, not sent, so the script is over before the dialog
            // closes.
            return true;
        });
        dlgArchiveProject dialog;
        EXPECT_EQ(dialog.DoModal(IDD_ARCHIVE_PROJECT, &target), c.result);
        EXPECT_EQ(count, 25);
        // Entry 1 is both the one selected at the start and the one whose text was read.
        EXPECT_EQ(selected, 1);
        EXPECT_STREQ(text, "9  MB (1 min)");
    }
}

TEST(BalloonTip, OneControlShowsEachText)
{
    EXPECT_EQ(ShowCmdFromBool(true), SW_SHOW);
    EXPECT_EQ(ShowCmdFromBool(false), SW_HIDE);
    Progress p;
    COXToolTipCtrl* tip = nullptr;
    ShowBalloonTip(&p.window, &tip, 2331);
    ASSERT_NE(tip, nullptr);
    COXToolTipCtrl* first = tip;
    CString text;
    ASSERT_TRUE(tip->GetToolText(&p.window, text));
    EXPECT_STREQ(text, "9  MB (1 min)");
    ShowBalloonTip(&p.window, &tip, 2332);
    // The second call must reuse the control the first one made through the pointer, changing only
    // its text.
    EXPECT_EQ(tip, first);
    ASSERT_TRUE(tip->GetToolText(&p.window, text));
    EXPECT_STREQ(text, "44 MB (5 min)");
    // The caller owns the control: its window goes first, then the object, both while the parent
    // window still exists.
    tip->DestroyWindow();
    delete tip;
}

// Without a request the project page runs, and after "Next" the track list
// page over the module's tracks; a cancelled project page shows no list.
TEST(ProjectDialog, NextLeadsToTheTrackListOfTheModule)
{
    kstArchiveModule module;
    module.InitDefaults();
    kstArchiveTrack& track = module.m_Tracks["C:\\in\\title1.vob"];
    track.m_VideoFile = "C:\\in\\title1.vob";
    track.m_Title = "Holiday";
    for (bool next : {false, true}) {
        bool sawTracks = false;
        int rows = -1, columns = -1;
        char first[64] = {}, title[64] = {};
        ModalScript script([&] {
            if (HWND project = FindDialog("Archive")) {
                ::PostMessageA(project, WM_COMMAND, next ? IDC_PROJECT_NEXT : IDCANCEL, 0);
                // False in both rounds, so the script goes on looking for the track list. After a
                // cancel it finds none, and Archive returns by itself.
                return false;
            }
            HWND tracks = FindDialog("Media Tracks");
            if (!tracks)
                return false;
            sawTracks = true;
            HWND list = ::GetDlgItem(tracks, IDC_TRACKS_LIST);
            rows = ListView_GetItemCount(list);
            columns = Header_GetItemCount(ListView_GetHeader(list));
            ListView_GetItemText(list, 0, 0, first, sizeof(first));
            ListView_GetItemText(list, 0, 3, title, sizeof(title));
            ::PostMessageA(tracks, WM_COMMAND, IDCANCEL, 0);
            return true;
        });
        // True is expected also for the cancelled page; only sawTracks tells the two rounds apart.
        EXPECT_TRUE(module.Archive(nullptr));
        if (!next) {
            EXPECT_FALSE(sawTracks);
            continue;
        }
        ASSERT_TRUE(sawTracks);
        EXPECT_EQ(rows, 1);
        EXPECT_EQ(columns, 5);
        EXPECT_STREQ(first, "title1.vob");
        EXPECT_STREQ(title, "Holiday");
    }
}
