// The conversion engine's entries in the application log: plain lines (a
// log that does not exist yet takes nothing) and the numbered messages of
// the string table, which fall back to their English text where the table
// lacks them (the engine's tests, a shell without the table).
//
//   ConvertLog("BuildCompressSection returns %d", result);
//   ConvertErrorId(5016, "The Listfile could not created: %s", path);
#pragma once

#include <windows.h>

#include "AfxString.h"

void ConvertLog(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
void ConvertWarning(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
void ConvertError(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

// The string-table text of id, or english when the table has none.
CString ConvertText(UINT id, const char* english);
// The numbered text, formatted with the arguments, as an entry of its level.
void ConvertInfoId(UINT id, const char* english, ...);
void ConvertWarningId(UINT id, const char* english, ...);
void ConvertErrorId(UINT id, const char* english, ...);
