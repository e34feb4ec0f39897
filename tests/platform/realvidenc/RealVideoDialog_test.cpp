// rvqCreateDialog: the converter's settings dialog edits the block, Cancel
// leaves it as it was, and the "ShowSettings" switch skips the window.
#include <gtest/gtest.h>

#include <windows.h>

#include <realvidenc.h>

#include "ModalScript.h"
#include "RvqModule.h"
#include "RvqResource.h"

namespace {

// The library is loaded once and kept. A null result means that the library or the export was not
// found, so each test asserts on it first.
RvqCreateDialogFn Dialog()
{
    static HMODULE dll = LoadLibraryA(REAL_VIDEO_DLL_NAME);
    return dll ? reinterpret_cast<RvqCreateDialogFn>(
                     reinterpret_cast<void*>(GetProcAddress(dll, RVQ_EXPORT_CREATE_DIALOG)))
               : nullptr;
}

// The job points at the settings in the same object, so a Block must not be copied while its job
// is in use.
struct Block {
    RealVideoSettings settings = {3, 10};
    RealVideoJob job = {};
    Block()
    {
        job.withAudio = 1;
        job.keepPictureSize = 1;
        job.settings = &settings;
    }
};

// The window is found by its title and is null until the dialog is up, which the scripts take as a
// sign to try again.
HWND SettingsWindow() { return FindWindowA(nullptr, "RealVideo settings"); }

TEST(RealVideoDialog, OkStoresTheEditedSettings)
{
    ASSERT_TRUE(Dialog());
    Block b;
    int step = 0;
    // The script has to be set up before the dialog call, which blocks until the dialog closes.
    // Returning false asks for another turn, true ends the script.
    ModalScript script([&] {
        HWND dlg = SettingsWindow();
        if (!dlg)
            return false;
        if (step++ == 0) {
            // Out of range first: the dialog stays open.
            SetDlgItemInt(dlg, IDC_RVQ_QUALITY, 9, TRUE);
            // SendMessage returns only after the dialog has handled OK, so the refusal is over
            // before the next turn. With step 0 this branch runs, and with step 1 the valid values
            // below are entered.
            SendMessageA(dlg, WM_COMMAND, IDOK, 0);
            return false;
        }
        SetDlgItemInt(dlg, IDC_RVQ_QUALITY, 5, TRUE);
        SetDlgItemInt(dlg, IDC_RVQ_KEYFRAMES, 4, TRUE);
        CheckDlgButton(dlg, IDC_RVQ_AUDIO, BST_UNCHECKED);
        // The message is posted, so the script can return before the dialog acts on it and closes.
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
        return true;
    });
    EXPECT_EQ(RVQ_OK, Dialog()(&b.job));
    // At least two turns prove that the dialog was still open after the value that was out of
    // range.
    EXPECT_GE(step, 2);
    EXPECT_EQ(5, b.settings.quality);
    EXPECT_EQ(4, b.settings.keyFrameSeconds);
    EXPECT_EQ(0, b.job.withAudio);
    EXPECT_EQ(1, b.job.keepPictureSize);
}

TEST(RealVideoDialog, CancelKeepsTheBlock)
{
    ASSERT_TRUE(Dialog());
    Block b;
    ModalScript script([&] {
        HWND dlg = SettingsWindow();
        if (!dlg)
            return false;
        // A valid change is made first, so the checks show that Cancel discards it and the quality
        // stays 3.
        SetDlgItemInt(dlg, IDC_RVQ_QUALITY, 1, TRUE);
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    EXPECT_EQ(RVQ_DIALOG_CANCELLED, Dialog()(&b.job));
    EXPECT_EQ(3, b.settings.quality);
    EXPECT_EQ(1, b.job.withAudio);
}

TEST(RealVideoDialog, ShowSettingsOffAcceptsWithoutAWindow)
{
    ASSERT_TRUE(Dialog());
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, RVQ_OWN_KEY, 0, 0, 0, KEY_WRITE, 0, &key, 0));
    DWORD off = 0;
    RegSetValueExA(key, RVQ_SHOW_SETTINGS_VALUE, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
    Block b;
    EXPECT_EQ(RVQ_OK, Dialog()(&b.job));
    EXPECT_EQ(3, b.settings.quality);
    // The switch is stored in the registry and would outlast this test, so it is removed to let
    // later dialogs show their window.
    RegDeleteValueA(key, RVQ_SHOW_SETTINGS_VALUE);
    RegCloseKey(key);
    EXPECT_EQ(RVQ_BAD_BLOCK, Dialog()(nullptr));
}

}  // namespace
