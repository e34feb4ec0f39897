// The dialogs the application's commands open: the About box, the
// multiplex tool in either mode, the decoder overview, the floating video
// window and the process-priority choice.
#pragma once

#include <windows.h>

class kstApp;

// Runs the dialog of an application command; false for any other id.
bool RunCommandDialog(kstApp& app, UINT commandId);

// The priority choice: 0 high, 1 normal, 2 low, or -1 when cancelled.
int ChoosePriorityIndex(int current);
