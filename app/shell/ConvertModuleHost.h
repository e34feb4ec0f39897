// The shell's host of the convert module (options, main window, disc
// projects); installed by the application object.
#pragma once

void InstallShellConvertHost();
