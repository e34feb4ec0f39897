// Routes the media libraries' log lines to the debug trace instead of the
// standard error. The libraries' log callback is a global of the module
// that links them: each module (DLL or program) that opens media with them
// calls this once before; later calls do nothing.
#pragma once

void RouteMediaLibraryLogToTrace();
