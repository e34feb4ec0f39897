// The hosts' defaults (convert, run, profile and disc-project hosts) stand
// in for the program while a library runs without it, as in its own tests.
// A default that does nothing, or answers "not available" for what only the
// program has, writes one line to the debug trace (once per method), e.g.
//
//   DEFAULT HOST kstConvertHost::BrowseMediaFiles
//
// at level 0 (written whatever the trace level), so that a run of the
// program shows that every call reached the program's own host.
#pragma once

void LogDefaultHost(const char* method);
