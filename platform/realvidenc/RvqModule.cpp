/*
 * Keeps the DLL's instance handle, runs the settings dialog, and writes or removes the registry
 * value naming this DLL's folder. DllMain stores the handle at process attach, before an export
 * can be called, and the folder lookup and the dialog both depend on it. A dialog request passes
 * the registry switch first, then a modal dialog edits the caller's job in place on OK.
 * Registering and unregistering derive the folder the same way, so the comparison on removal
 * matches what was recorded.
 */
#include "RvqModule.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "RvqResource.h"

namespace {

HINSTANCE g_instance;

// Cuts the DLL's full path at its last separator: C:\conv\realvidenc.dll gives C:\conv, with no
// trailing backslash. A null handle here would name the host program's executable instead. If the
// lookup fails, n is 0 and the result is empty.
std::string ModuleFolder()
{
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(g_instance, path, MAX_PATH);
    std::string folder(path, n);
    size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

struct DialogState {
    RealVideoJob* job;
};

INT_PTR CALLBACK SettingsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    // Null until WM_INITDIALOG stores it, because a dialog receives some messages earlier; use it
    // only in branches that run afterwards.
    DialogState* state = reinterpret_cast<DialogState*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        state = reinterpret_cast<DialogState*>(lp);
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        const RealVideoSettings* s = state->job->settings;
        SetDlgItemInt(dlg, IDC_RVQ_QUALITY, s ? s->quality : 3, TRUE);
        SetDlgItemInt(dlg, IDC_RVQ_KEYFRAMES, s ? s->keyFrameSeconds : 10, TRUE);
        CheckDlgButton(dlg, IDC_RVQ_AUDIO, state->job->withAudio ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, IDC_RVQ_KEEPSIZE, state->job->keepPictureSize ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            BOOL ok1 = FALSE, ok2 = FALSE;
            int quality = static_cast<int>(GetDlgItemInt(dlg, IDC_RVQ_QUALITY, &ok1, TRUE));
            int keys = static_cast<int>(GetDlgItemInt(dlg, IDC_RVQ_KEYFRAMES, &ok2, TRUE));
            // Signed parsing lets -1 arrive as a number and fail the range test, while empty or
            // non-numeric text clears ok1 or ok2. The job is still untouched here, and without a
            // settings block the checks apply although the numbers are then dropped.
            if (!ok1 || quality < 1 || quality > 5 || !ok2 || keys < 1 || keys > 60) {
                MessageBeep(MB_ICONWARNING);
                return TRUE;  // stays open until the values are in range
            }
            if (RealVideoSettings* s = state->job->settings) {
                s->quality = quality;
                s->keyFrameSeconds = keys;
            }
            state->job->withAudio = IsDlgButtonChecked(dlg, IDC_RVQ_AUDIO) == BST_CHECKED;
            state->job->keepPictureSize = IsDlgButtonChecked(dlg, IDC_RVQ_KEEPSIZE) == BST_CHECKED;
            EndDialog(dlg, RVQ_OK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, RVQ_DIALOG_CANCELLED);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

bool ShowSettingsWanted()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, RVQ_OWN_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return true;
    DWORD value = 1, type = 0, size = sizeof value;
    LONG rc = RegQueryValueExA(key, RVQ_SHOW_SETTINGS_VALUE, 0, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // Only a readable REG_DWORD of 0 suppresses the dialog.
    return rc != ERROR_SUCCESS || type != REG_DWORD || value != 0;
}

}  // namespace

HINSTANCE RvqInstance() { return g_instance; }

int32_t RvqShowSettingsDialog(RealVideoJob* job)
{
    if (!ShowSettingsWanted())
        return RVQ_OK;
    // May live on the stack because DialogBoxParamA returns only after the dialog has closed.
    DialogState state{job};
    INT_PTR r = DialogBoxParamA(g_instance, MAKEINTRESOURCEA(IDD_RVQ_SETTINGS), GetActiveWindow(), SettingsProc,
                                reinterpret_cast<LPARAM>(&state));
    return r == RVQ_OK ? RVQ_OK : RVQ_DIALOG_CANCELLED;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

// Records this module's folder as the installation the program looks for;
// fails when the folder lacks the plug-in, so a half copy is not offered.
extern "C" HRESULT WINAPI DllRegisterServer()
{
    std::string folder = ModuleFolder();
    std::string plugin = folder + "\\" REAL_VIDEO_PLUGIN_FILE;
    if (GetFileAttributesA(plugin.c_str()) == INVALID_FILE_ATTRIBUTES)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, RVQ_PRODUCER_KEY, 0, 0, 0, KEY_WRITE, 0, &key, 0) != ERROR_SUCCESS)
        return E_ACCESSDENIED;
    // The size counts the terminating null, as REG_SZ requires: C:\conv is stored as 8 bytes.
    LONG rc = RegSetValueExA(key, RVQ_PRODUCER_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                             static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? S_OK : E_FAIL;
}

// Removes the record only when it names this module's folder: another
// installation's stays.
extern "C" HRESULT WINAPI DllUnregisterServer()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, RVQ_PRODUCER_KEY, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return S_OK;
    char value[MAX_PATH + 1] = {};
    // One byte less than the buffer, so the zero fill still terminates a value stored without its
    // null. A longer value fails the query and stays.
    DWORD type = 0, size = MAX_PATH;
    if (RegQueryValueExA(key, RVQ_PRODUCER_VALUE, 0, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
        type == REG_SZ && _stricmp(value, ModuleFolder().c_str()) == 0)
        RegDeleteValueA(key, RVQ_PRODUCER_VALUE);
    RegCloseKey(key);
    return S_OK;
}
