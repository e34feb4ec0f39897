// The debug trace of the base classes.
#pragma once
#if __has_include("DebugTrace.h")
#include "DebugTrace.h"
#else
// The trace module is not part of this build yet: trace lines compile away.
#define DbgLog(x) ((void)0)
#define DbgInitialise(h) ((void)(h))
#define DbgTerminate() ((void)0)
#endif
