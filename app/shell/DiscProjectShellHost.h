// The disc projects' host over the program's options: the working folders,
// the volume name and the VCD menu switch of kstOptions. The track editor
// and the start-menu preview come with their dialogs' work; until then they
// answer "cancelled".
#pragma once

// Installs the host; the application calls it once at start-up.
void UseShellDiscProjectHost();
