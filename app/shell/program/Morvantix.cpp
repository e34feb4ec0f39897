// The program: its one application object. The framework's WinMain runs it.
#include "kstApp.h"

// Before the application object, whose log writes the trace's first line.
static const LONGLONG g_logSizeAtStart = NoteLogSizeAtStart();

kstApp theApp;
