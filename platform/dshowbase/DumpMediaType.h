// A media type written to the debug trace (category TRACE), item by item:
// the label with the major type and subtype names, and the fields of a
// video format block or of a WAVEFORMATEX. The main lines are written at
// level 2, the details at level 5; nothing is written when the trace is
// off at those levels.
#pragma once

#include <windows.h>
#include <strmif.h>

void DumpMediaType(const char* label, const AM_MEDIA_TYPE* mt);

// The trace's name of a media GUID ("MEDIASUBTYPE_YV12"), or null when the
// base classes' list does not hold it.
const char* MediaGuidName(const GUID& guid);
