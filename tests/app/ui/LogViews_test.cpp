// The application log's views: the error dialog it shows for errors once
// the program installed it, and the log window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>

#include "CDlgError.h"
#include "FoundationTestIds.h"
#include "LogViews.h"
#include "LogViewsResource.h"
#include "ModalScript.h"
#include "ProgramRoot.h"
#include "dlgLog.h"
#include "nLogger.h"

namespace {

// The error dialog as the program sets it up, for one test.
class ErrorDialogInstalled {
public:
    // The presenter is shared by all loggers, so it is tied to a scope: the destructor takes it
    // out even when an ASSERT leaves the test early, and later tests get no modal dialog.
    ErrorDialogInstalled() { UseLogErrorDialog(); }
    ~ErrorDialogInstalled() { nLogger::SetErrorPresenter(nullptr); }
};

}  // namespace

TEST(LogViews, ErrorDialogOpensShortAndShowsTheLogOnRequest)
{
    ProgramRoot root("MvxTest-LogDefaults");  // no such key: both switches 1
    ErrorDialogInstalled dialog;
    nLogger log;
    // ErrorId below has to open a dialog for the script to find, so the test stops here if the
    // switch is off.
    ASSERT_EQ(log.GetMessageBoxSwitch(), 1);
    // The script only stores what it sees in these locals; they are compared after the dialog has
    // closed.
    std::string message;
    int shortHeight = 0, tallHeight = 0, clientHeight = 0, templateHeight = 0;
    bool listHidden = false, listShown = false;
    int listRows = -1;
    // Runs while ErrorId is blocked in the modal dialog. Returning false means the dialog is not
    // there yet, true that the work is done.
    ModalScript script([&] {
        HWND dialog = FindModalDialog();
        if (!dialog)
            return false;
        char text[256] = {};
        GetDlgItemTextA(dialog, IDC_ERROR_MESSAGE, text, sizeof(text));
        message = text;
        // The rectangle starts in dialog units; MapDialogRect turns it into pixels in place, so
        // the expected height follows the dialog's font.
        RECT window, client, mapped = {0, 0, 321, 151};
        GetWindowRect(dialog, &window);
        GetClientRect(dialog, &client);
        MapDialogRect(dialog, &mapped);
        shortHeight = window.bottom - window.top;
        clientHeight = client.bottom;
        templateHeight = mapped.bottom;
        HWND list = GetDlgItem(dialog, IDC_LOG_LIST);
        listHidden = !IsWindowVisible(list);
        // Sent, not posted: the dialog has finished growing when the next line measures it.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_ERROR_DETAILS, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_ERROR_DETAILS)));
        GetWindowRect(dialog, &window);
        tallHeight = window.bottom - window.top;
        listShown = IsWindowVisible(list) != FALSE;
        listRows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        // Posted, so the script can return before the dialog ends.
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return true;
    });
    log.ErrorId(IDS_TEST_FORMAT, 3, "Holiday.mpg");
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(message, "Track 3 of Holiday.mpg");
    // The dialog opens 100 pixels shorter than its template, and the details button gives back the
    // same 100.
    EXPECT_EQ(clientHeight, templateHeight - 100);
    EXPECT_EQ(tallHeight - shortHeight, 100);
    EXPECT_TRUE(listHidden);
    EXPECT_TRUE(listShown);
    EXPECT_EQ(listRows, log.GetCount());
    EXPECT_EQ(log.GetClientCount(), 0);  // the dialog's list detached itself
    EXPECT_STREQ(log.GetItemText(log.GetCount() - 1, 0), "Track 3 of Holiday.mpg");
}

TEST(LogViews, LogWindowListsTheEntries)
{
    ProgramRoot root("MvxTest-LogQuiet");
    nLogger log;
    log.Warning("careful");
    dlgLog window(nullptr);
    ASSERT_TRUE(window.Create(IDD_LOG, nullptr));
    window.ShowWindow(SW_SHOW);
    // One warning was written but two rows are expected: row 0 is an entry the test didn't write,
    // and "careful" is row 1.
    EXPECT_EQ(window.m_List.GetItemCount(), 2);
    EXPECT_EQ(window.m_List.GetItemText(1, 0), CString("careful"));
    CHeaderCtrl* header = window.m_List.GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetItemCount(), 3);
    // Only a header attached to a lasting CWnd object is in the permanent map; the temporary
    // object GetHeaderCtrl may hand out is not.
    EXPECT_NE(CWnd::FromHandlePermanent(header->GetSafeHwnd()), nullptr);
    DWORD extended = static_cast<DWORD>(window.m_List.SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE));
    EXPECT_EQ(extended, static_cast<DWORD>(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP));
    // The open window follows the log without being told to reload.
    log.Log("one more");
    EXPECT_EQ(window.m_List.GetItemCount(), 3);
    // The size change alone must make the list fill the client area again.
    window.SetWindowPos(nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER);
    CRect client, list;
    window.GetClientRect(&client);
    window.m_List.GetWindowRect(&list);
    EXPECT_EQ(list.Width(), client.Width());
    EXPECT_EQ(list.Height(), client.Height());
    window.DestroyWindow();
    // The log outlives the window, so the list has to sign off on destruction, or the next entry
    // would go to a dead window.
    EXPECT_EQ(log.GetClientCount(), 0);
}
