// The project side's outputs for the host check: a DVD project made through
// the two project dialogs as a user would (DVD-Video, 4.7 GB, Next, two
// program streams added, the start menu edited, Save To Image), a dvdauthor
// VIDEO_TS mastered through the mastering dialog, and what the DVD
// structure dialog shows of a VIDEO_TS of two titles. Results go to
// project_result.txt ("name result" lines) and titles_shown.txt.
#include "ProjectOutputs.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "CDVDSource.h"
#include "DiscProjectEditorsResource.h"
#include "DiscProjectResource.h"
#include "DiscTestSupport.h"
#include "DvdTitleInfo.h"
#include "IfoDlg.h"
#include "ModalScript.h"
#include "dlgArchiveTrackEdit.h"
#include "kstArchiveMenu.h"
#include "kstArchiveModule.h"

using namespace disctest;

namespace {

// Gives null for a dialog that is hidden or belongs to another process. With no window at all
// process stays 0, which matches no running program. The scripts answer null with false and try
// again later.
HWND OwnDialog(const char* caption)
{
    HWND window = ::FindWindowA("#32770", caption);
    DWORD process = 0;
    if (window)
        ::GetWindowThreadProcessId(window, &process);
    return process == ::GetCurrentProcessId() && ::IsWindowVisible(window) ? window : nullptr;
}

// Sends the notification a control would send its dialog, with the id and code in wParam and the
// control in lParam. Being sent, it has been handled when Click returns. Other codes let it serve
// lists as well as buttons.
void Click(HWND dialog, int id, int code = BN_CLICKED)
{
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// Types into a field as the user would: focused, then changed.
void Type(HWND dialog, int id, const std::string& text)
{
    HWND field = ::GetDlgItem(dialog, id);
    ::SetFocus(field);
    ::SetWindowTextA(field, text.c_str());
}

bool ProjectThroughTheDialogs(const std::string& image)
{
    TestHost host("project");
    host.m_ChosenFiles = {In("title2.mpg"), In("a\\movie.mpg")};
    host.m_MenuResult = true;
    // The script is called again and again: step 0 waits for the project page, step 1 for the
    // track page that follows it.
    int step = 0;
    ModalScript script([&] {
        if (step == 0) {
            HWND project = OwnDialog("Archive");
            if (!project)
                return false;
            // Pressed before the sizes are read, since the size looked for is a DVD one.
            Click(project, ID_PROJECT_DVD);
            HWND sizes = ::GetDlgItem(project, IDC_PROJECT_MEDIA_SIZE);
            int count = static_cast<int>(::SendMessageA(sizes, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                char text[64] = {};
                ::SendMessageA(sizes, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
                // The size is found by its text, so its place in the list does not matter.
                if (std::string(text) == "4.7 GB DVD-5")
                    ::SendMessageA(sizes, CB_SETCURSEL, i, 0);
            }
            // CB_SETCURSEL tells the dialog nothing, so the notification of a user's choice is
            // sent by hand; without it the dialog would not learn of the new size.
            Click(project, IDC_PROJECT_MEDIA_SIZE, CBN_SELENDOK);
            Click(project, IDC_PROJECT_NEXT);
            step = 1;
            return false;
        }
        HWND tracks = OwnDialog("Media Tracks");
        if (!tracks)
            return false;
        Click(tracks, IDC_TRACKS_ADD);
        Click(tracks, IDC_TRACKS_EDIT_MENU);
        // Null if the menu button brought no menu to the host's editor; the header is then left as
        // it is.
        if (host.m_EditedMenu)
            host.m_EditedMenu->m_Header.Text = "Two programs";
        Type(tracks, IDC_TRACKS_IMAGE, image);
        // The click is sent and the cancel after it posted, so saving has been handled before the
        // page is told to close.
        Click(tracks, IDC_TRACKS_SAVE_IMAGE);
        ::PostMessageA(tracks, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    DoArchive(nullptr);
    // Everything must hold: the script reached its end, the request and the module took the
    // choices, both streams became tracks and an image file exists. What the image contains is not
    // looked at here.
    return script.Done() && g_ArchiveModule.m_Request.m_ProjectType == 2 &&
           g_ArchiveModule.m_MediumSize == EstimateMuxedSize(4700, 1000, 2048) && g_ArchiveModule.m_Tracks.GetSize() == 2 &&
           ::GetFileAttributesA(image.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MasterThroughTheDialog(const std::string& folder, const std::string& image)
{
    TestHost host("master");
    ModalScript script([&] {
        HWND dialog = OwnDialog("Make ISO UDF Image");
        if (!dialog)
            return false;
        Type(dialog, IDC_UDF_FOLDER, folder);
        Type(dialog, IDC_UDF_IMAGE, image);
        Click(dialog, IDC_UDF_SAVE_IMAGE);
        ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    // Returns once the script has closed the dialog, so the image can be checked straight after.
    DoArchiveUdfImage(0);
    return script.Done() && ::GetFileAttributesA(image.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// One line a program chain: "title pgc hh:mm:ss.ff codings".
void ShowTitles(FILE* out, const std::string& folder)
{
    IfoDlg dialog;
    for (int n = 1; n <= 2; ++n) {
        char ifo[MAX_PATH];
        // The number is padded to two digits: 1 gives VTS_01_0.IFO and 2 gives VTS_02_0.IFO.
        std::snprintf(ifo, sizeof(ifo), "%s\\VIDEO_TS\\VTS_%02d_0.IFO", folder.c_str(), n);
        DvdTitleInfo info;
        dvdtrackinfo(ifo, &info);
        dialog.m_Titles.push_back(info);
    }
    dialog.Create(IDD_IFO, nullptr);
    HWND d = dialog.GetSafeHwnd();
    for (int t = 0; t < static_cast<int>(dialog.m_Titles.size()); ++t) {
        ::SendDlgItemMessageA(d, IDC_IFO_TITLES, LB_SETCURSEL, t, 0);
        // Selecting by message sends no LBN_SELCHANGE, so it follows by hand; the program chains
        // read next belong to the selected title only after it. The same goes for the audio list
        // below.
        Click(d, IDC_IFO_TITLES, LBN_SELCHANGE);
        int pgcs = static_cast<int>(::SendDlgItemMessageA(d, IDC_IFO_PGCS, LB_GETCOUNT, 0, 0));
        for (int p = 0; p < pgcs; ++p) {
            ::SendDlgItemMessageA(d, IDC_IFO_PGCS, LB_SETCURSEL, p, 0);
            Click(d, IDC_IFO_PGCS, LBN_SELCHANGE);
            char text[256] = {};
            ::SendDlgItemMessageA(d, IDC_IFO_PGCS, LB_GETTEXT, p, reinterpret_cast<LPARAM>(text));
            // A copy, because the audio loop writes into the same buffer.
            std::string pgc = text;
            size_t comma = pgc.find(", ");
            // The time starts two characters after the comma and hh:mm:ss.ff is 11 long: in "1,
            // 00:01:02.03" the comma is at 1, so characters 3 to 13 are taken.
            std::fprintf(out, "%d %d %s", t + 1, p + 1, pgc.substr(comma + 2, 11).c_str());
            int audio = static_cast<int>(::SendDlgItemMessageA(d, IDC_IFO_AUDIO, LB_GETCOUNT, 0, 0));
            for (int a = 0; a < audio; ++a) {
                ::SendDlgItemMessageA(d, IDC_IFO_AUDIO, LB_GETTEXT, a, reinterpret_cast<LPARAM>(text));
                std::string entry = text;
                // The coding is what stands before the first comma; an entry without a comma is
                // written whole.
                std::fprintf(out, " %s", entry.substr(0, entry.find(',')).c_str());
            }
            std::fprintf(out, "\n");
        }
    }
    dialog.DestroyWindow();
}

}  // namespace

bool ChaptersThroughTheEditor(CDVDSource& dvd, int seconds, int frameRate, int value, bool spacing)
{
    // No file to play: the editor takes the title's length from the source.
    dvd.lengthinseconds = seconds;
    dlgArchiveTrackEdit editor;
    editor.SetFrameRate(frameRate);
    // The editor gets only the address, so dvd must outlive it. Frame rate and source are set
    // before Create, so they are there when the window opens.
    editor.Options().dvdSource = &dvd;
    if (!editor.Create(IDD_TRACK_EDIT, nullptr))
        return false;
    HWND d = editor.GetSafeHwnd();
    ::SetDlgItemTextA(d, spacing ? IDC_EDIT_CHAPTER_SECONDS : IDC_EDIT_CHAPTER_COUNT, std::to_string(value).c_str());
    Click(d, spacing ? IDC_EDIT_SET_SPACING : IDC_EDIT_SET_COUNT);
    // Stored while the window still exists, since the chapters come from its list.
    editor.StoreChapters();
    editor.DestroyWindow();
    return true;
}

int WriteProjectOutputs()
{
    int failures = 0;
    // Binary mode keeps each line end a single newline character on Windows.
    FILE* results = std::fopen(Out("project_result.txt").c_str(), "wb");
    if (!results)
        return 1;
    bool project = ProjectThroughTheDialogs(Out("project\\image\\project.iso"));
    std::fprintf(results, "project %d\n", project ? 1 : 0);
    // A failure adds one and the run goes on, so later outputs are still made: if only the project
    // and the opening of titles_shown.txt fail, the result is 2.
    failures += !project;
    bool master = MasterThroughTheDialog(In("twotitles\\VIDEO_TS"), Out("master\\image\\master.iso"));
    std::fprintf(results, "master %d\n", master ? 1 : 0);
    failures += !master;
    std::fclose(results);
    FILE* titles = std::fopen(Out("titles_shown.txt").c_str(), "wb");
    if (!titles)
        return failures + 1;
    ShowTitles(titles, In("twotitles"));
    std::fclose(titles);
    return failures;
}
