/*
 * Creates a modeless dialog from the exe's own resources and reads its texts back.
 * CreateDialogParamA sends WM_INITDIALOG before it returns, so the edit text is in place when the
 * test reads it.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "dialog_test_ids.h"

namespace {
INT_PTR CALLBACK DialogProc(HWND dlg, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        SetDlgItemTextA(dlg, IDC_EDIT, "720x576");
        return TRUE;
    }
    // FALSE leaves the message to the dialog manager's default handling.
    return FALSE;
}
}  // namespace

TEST(Dialog, TemplateFromResourcesShowsItsControls)
{
    HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_HARNESS), nullptr, DialogProc, 0);
    ASSERT_NE(dlg, nullptr) << "error " << GetLastError();
    ShowWindow(dlg, SW_SHOW);

    char text[64] = {};
    GetDlgItemTextA(dlg, IDC_EDIT, text, sizeof text);
    EXPECT_STREQ(text, "720x576");

    // The label came through windres as UTF-8 and reads back in the ANSI code page.
    WCHAR wide[64] = {};
    // Read as UTF-16, so that the comparison does not depend on the code page.
    GetDlgItemTextW(dlg, IDC_LABEL, wide, 64);
    EXPECT_EQ(std::wstring(wide), std::wstring(L"Gr\u00f6\u00dfe w\u00e4hlen"));

    char caption[64] = {};
    GetWindowTextA(dlg, caption, sizeof caption);
    EXPECT_STREQ(caption, "Harness");
    EXPECT_TRUE(DestroyWindow(dlg));
}
