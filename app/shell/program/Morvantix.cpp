// The program: its one application object. The framework's WinMain runs it.
#include "kstApp.h"
#include "kstTimeline.h"

// Before the application object, whose log writes the trace's first line.
static const LONGLONG g_logSizeAtStart = NoteLogSizeAtStart();
// The cutter's timeline is the program's edit module.
static const bool g_editModuleFactory = (SetEditModuleFactory(CreateTimelineModule), true);

kstApp theApp;
