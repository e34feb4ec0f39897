// kstProfileHost: what the output profile needs of the program around it
// (message boxes, the user-interface language, the options, the
// encoding-options editor, the convert panel's bit-rate slider, the
// RealVideo settings dialog and the focused control of a page). The shell
// installs its own host once those parts stand; tests install a scripted
// one. The default host uses plain Win32 and says "not available" for
// what is not built into this library.
//
//   class ShellHost : public kstProfileHost { ... };
//   static ShellHost host;
//   SetProfileHost(&host);              // null goes back to the default
#pragma once

#include <windows.h>

#include "AfxString.h"

class CCmdUI;
class kstCompressProfile;

class kstProfileHost {
public:
    enum { GermanLanguage = 7 };

    // A message box with the text of string id in the user's language;
    // the pressed button.
    virtual int ShowMessage(UINT stringId, UINT type);
    // The user-interface language (primary language id; 7 German).
    virtual int GetUILanguage();
    // The option "DeleteTempFiles".
    virtual bool GetDeleteTempFiles();

    // Runs the encoding-options editor on the given copy of a profile;
    // IDOK when the user accepted it. The default has no editor: IDCANCEL.
    virtual int RunOptionsEditor(kstCompressProfile& profile);
    // Opens the RealVideo settings dialog; false when the RealVideo library
    // or its dialog is not available.
    virtual bool ConfigureRealVideo();
    // A message to the convert panel's bit-rate slider (control 1286 of the
    // dialog registered as 0x8020); nothing while there is no panel.
    virtual void SendConvertPanelSlider(UINT message, WPARAM wParam, LPARAM lParam);

    // Slider and edit controls of the editor's pages are read only while
    // they have the keyboard focus and written only while they have not.
    virtual bool IsFocused(UINT controlId);
    virtual int GetFocusedSliderPos(UINT controlId);
    virtual CString GetFocusedText(UINT controlId);
    // Sets the slider behind an update request (TBM_SETPOS, redraw).
    virtual void SetSliderPos(CCmdUI* cmdUI, int position);

    virtual ~kstProfileHost() = default;
};

kstProfileHost& GetProfileHost();
void SetProfileHost(kstProfileHost* host);
