// The program: its one application object. The framework's WinMain runs it.
#include "dvbtodvd.h"
#include "kstApp.h"
#include "kstConvertHost.h"
#include "kstTimeline.h"

// Before the application object, whose log writes the trace's first line.
static const LONGLONG g_logSizeAtStart = NoteLogSizeAtStart();
// The cutter's timeline is the program's edit module.
static const bool g_editModuleFactory = (SetEditModuleFactory(CreateTimelineModule), true);

// The convert list asks dvbtodvd.dll whether an MPEG file is DVD-ready.
static const bool g_dvbToDvd = (SetDvbToDvdFunction(DvbToDvdFile), true);

kstApp theApp;
