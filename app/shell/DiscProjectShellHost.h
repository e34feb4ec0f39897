// The disc projects' host over the program's options: the working folders,
// the volume name, the VCD menu switch and the burn options of kstOptions,
// and the folder of the application's log file. The track editor
// and the start-menu preview come with their dialogs' work; until then they
// answer "cancelled".
#pragma once

// Installs the host; the application calls it once at start-up.
void UseShellDiscProjectHost();
