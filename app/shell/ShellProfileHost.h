// The output profile's host inside the program: the encoding-options
// editor runs as the shell's dialog. Installed once at start-up.
#pragma once

#include "kstProfileHost.h"

class ShellProfileHost : public kstProfileHost {
public:
    // The editor on the given copy; the copy takes the edits on IDOK.
    int RunOptionsEditor(kstCompressProfile& profile) override;
};

void InstallShellProfileHost();
