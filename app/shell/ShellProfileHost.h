// The output profile's host inside the program: the encoding-options
// editor runs as the shell's dialog, the language and the temporary-files
// option are the program's, and the bit-rate slider is the converter page's.
// Installed once at start-up.
#pragma once

#include "kstProfileHost.h"

class ShellProfileHost : public kstProfileHost {
public:
    // The editor on the given copy; the copy takes the edits on IDOK.
    int RunOptionsEditor(kstCompressProfile& profile) override;
    int GetUILanguage() override;
    bool GetDeleteTempFiles() override;
    void SendConvertPanelSlider(UINT message, WPARAM wParam, LPARAM lParam) override;
};

void InstallShellProfileHost();
