/*
 * Answers what a profile asks of its surrounding program: messages, language, editors and the
 * state of focused controls. GetProfileHost returns a built-in default until SetProfileHost
 * installs another host. Several defaults merely log the call and return a fixed or system value.
 */
#include "kstProfileHost.h"

#include <commctrl.h>

#include "AfxCmdTarget.h"
#include "AfxWnd.h"
#include "DefaultHost.h"
#include "RealVideoOutput.h"
#include "TranslateText.h"

namespace {

kstProfileHost g_DefaultHost;
// Starts at the default object, so GetProfileHost has a host to return before one is installed.
kstProfileHost* g_pHost = &g_DefaultHost;

// English texts of the strings the profile shows, for a program whose
// string table does not hold them.
const char* FallbackText(UINT id)
{
    switch (id) {
    case 106:
        return "Loading failed. The file has been created by another version of Morvantix.";
    default:
        return "";
    }
}

HWND FocusedControl(UINT controlId)
{
    HWND focus = ::GetFocus();
    return focus && static_cast<UINT>(::GetDlgCtrlID(focus)) == controlId ? focus : nullptr;
}

}  // namespace

int kstProfileHost::ShowMessage(UINT stringId, UINT type)
{
    CString text = TranslateText(stringId);
    // The built-in English text is used only when the translation is empty.
    if (text.IsEmpty())
        text = FallbackText(stringId);
    return ::MessageBoxA(::GetActiveWindow(), text, "Morvantix", type);
}

int kstProfileHost::GetUILanguage()
{
    LogDefaultHost("kstProfileHost::GetUILanguage");
    return PRIMARYLANGID(LANGIDFROMLCID(::GetThreadLocale()));
}

bool kstProfileHost::GetDeleteTempFiles()
{
    LogDefaultHost("kstProfileHost::GetDeleteTempFiles");
    return true;
}

int kstProfileHost::RunOptionsEditor(kstCompressProfile&)
{
    LogDefaultHost("kstProfileHost::RunOptionsEditor");
    return IDCANCEL;
}

bool kstProfileHost::ConfigureRealVideo()
{
    // The converter's own settings, once it is bound and installed.
    if (RealVideoConvert() != 0)
        return false;
    // A missing dialog counts as not configured, the same as a cancelled one.
    RvqCreateDialogFn dialog = GetRealVideoDialog();
    return dialog && dialog(&GetRealVideoJob()) == RVQ_OK;
}

void kstProfileHost::SendConvertPanelSlider(UINT, WPARAM, LPARAM)
{
    LogDefaultHost("kstProfileHost::SendConvertPanelSlider");
}

bool kstProfileHost::IsFocused(UINT controlId)
{
    return FocusedControl(controlId) != nullptr;
}

int kstProfileHost::GetFocusedSliderPos(UINT controlId)
{
    HWND control = FocusedControl(controlId);
    // 0 can mean the slider's start or no focus; IsFocused tells them apart.
    return control ? static_cast<int>(::SendMessageA(control, TBM_GETPOS, 0, 0)) : 0;
}

CString kstProfileHost::GetFocusedText(UINT controlId)
{
    HWND control = FocusedControl(controlId);
    // Room for 63 characters; longer text is cut, and without the focus the result is empty.
    char text[64] = {};
    if (control)
        ::GetWindowTextA(control, text, sizeof(text));
    return CString(text);
}

void kstProfileHost::SetSliderPos(CCmdUI* cmdUI, int position)
{
    // The 1 asks the trackbar to redraw at its new position.
    if (cmdUI && cmdUI->m_pOther && cmdUI->m_pOther->GetSafeHwnd())
        ::SendMessageA(cmdUI->m_pOther->GetSafeHwnd(), TBM_SETPOS, 1, position);
}

kstProfileHost& GetProfileHost()
{
    return *g_pHost;
}

void SetProfileHost(kstProfileHost* host)
{
    // Null restores the default. The host is not owned and must outlive its use here.
    g_pHost = host ? host : &g_DefaultHost;
}
