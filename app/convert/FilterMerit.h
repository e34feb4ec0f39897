// The merit under which DirectShow offers a filter to intelligent connect,
// changed in its registration data ("FilterData"): in the legacy filter
// category under HKEY_CLASSES_ROOT, or, where that entry cannot be
// changed, in the device enumerator's cache of it in the user's hive.
#pragma once

#include <windows.h>

// 0 when the merit was written, -1 otherwise (the class id has no text
// form, neither entry could be changed).
int SetFilterMerit(CLSID clsid, unsigned long merit);

// Replaces bytes 4-7 (the merit) of the "FilterData" value under root\path,
// keeping every other byte: 0 when written, -1 when the key cannot be
// opened, the value is not REG_BINARY of at least 16 bytes (up to 1024) of
// version 2, or writing fails. Nothing is written on failure.
int SetFilterDataMerit(HKEY root, const char* path, unsigned long merit);

// Opens the outside frame-rate converter's entry in the legacy filter
// category (creating it) and writes its "CLSID" and "FriendlyName"; false
// when the key cannot be created or opened. No "FilterData" is written.
bool RegisterFrameRateConverter();
