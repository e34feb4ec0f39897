// The conversion run's host inside the program: the image and burn progress
// window that the main window made (its bar, status and Stop), the main
// window's commands and the folder of the application's log. Installed
// once at start-up.
#pragma once

void InstallShellRunHost();
// Hides the progress window when it is shown; from any thread.
void HideArchiveProgress();
