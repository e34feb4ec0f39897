// The cut library writes its progress (LOG_TRACE) and its failures
// (LOG_ERROR) to the platform's debug trace.
#ifndef SNIPWISE_SWTRACE_H
#define SNIPWISE_SWTRACE_H

#if __has_include("DebugTrace.h")
#include "DebugTrace.h"
#else
// The platform trace has not landed on this branch yet: trace lines compile
// to nothing until it does.
#define LOG_TIMING 0x01
#define LOG_TRACE 0x02
#define LOG_MEMORY 0x04
#define LOG_LOCKING 0x08
#define LOG_ERROR 0x10
#define DbgLog(args) ((void)0)
#endif

#endif
