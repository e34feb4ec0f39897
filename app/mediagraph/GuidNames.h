// Names of media-type, subtype, format and other DirectShow GUIDs for log
// lines and the debug trace.
//
//   DirectShow::GuidName(MEDIASUBTYPE_MPEG2_VIDEO)   "MEDIASUBTYPE_MPEG2_VIDEO"
//   DirectShow::GuidName(FourCCSubtype('DIVX'))      "MEDIASUBTYPE_DIVX" (FOURCC text)
//   DirectShow::GuidName(someOtherGuid)              "Unknown"
#pragma once

#include <windows.h>
#include "DShowHeaders.h"

namespace DirectShow {

// The MPEG and DVD names first, then the general table; a constant or
// static text (valid until the next call), "Unknown" when nothing names it.
const char* GuidName(const GUID& guid);

// Buffers for the functions below: the longest name fits.
const int GuidNameBufferSize = 64;

}  // namespace DirectShow

// The table name of a GUID, then the DivX names, then for a GUID of the
// FOURCC family its wave-format name or "MEDIASUBTYPE_" and its FOURCC text:
// 0 with the name in buffer (DirectShow::GuidNameBufferSize bytes), or 1
// with "GUID_UNKNOWN".
int GetMediaSubtypeName(char* buffer, const GUID& guid);
// The table name of the type's format type (cut to size - 1): 0, or 1 with
// "Format_None".
int GetFormatTypeName(char* buffer, const AM_MEDIA_TYPE* type, int size);
// "<major>  <subtype>" from the table, braced GUID text where it has no
// name; 0, or the failure of StringFromCLSID with buffer untouched. The
// buffer needs 2 × 64 + 2 bytes.
HRESULT GetMediaTypeText(char* buffer, const AM_MEDIA_TYPE* type);
