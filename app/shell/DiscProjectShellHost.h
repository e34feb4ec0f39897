// The disc projects' host over the program's options: the working folders,
// the volume name, the VCD menu switch and the burn options of kstOptions,
// the folder of the application's log file, the program's open dialog and
// the DVD source (with its chapters) of a converted track. The track editor
// and the start menu's preview are the library's own dialogs.
#pragma once

// Installs the host; the application calls it once at start-up.
void UseShellDiscProjectHost();
