// How the multiplexer front end ends a multiplexing early: the library's
// fatal errors and the user's stop unwind to the entry point as exceptions.
#pragma once

#include <cstdint>

// The library (or the front end's own reader or output) gave up.
struct MuxFatal {};
// The progress procedure asked to stop.
struct MuxStop {};

// Logs the message as a multiplexer error, shows it through the error box
// and throws MuxFatal.
[[noreturn]] void MuxFatalError(const char* format, ...) __attribute__((format(ms_printf, 1, 2)));

// The per-sector hook of an output: progress and stop (throws MuxStop).
class MuxSectorClock {
public:
    virtual ~MuxSectorClock() = default;
    virtual void Tick() = 0;
};
