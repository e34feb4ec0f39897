// Media type GUIDs that MinGW-w64's uuids.h does not declare.
//
// Some of them are in MinGW's strmiids library but missing from its headers
// (they are only declared here); the rest are defined in dshow_subtypes.cpp.
#pragma once

#include <windows.h>
#include <guiddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Present in libstrmiids, absent from the headers.
extern const GUID MEDIASUBTYPE_I420;  // {30323449-0000-0010-8000-00AA00389B71}

// FourCC and wave-format-tag subtypes ({XXXXXXXX-0000-0010-8000-00AA00389B71}).
extern const GUID MEDIASUBTYPE_AAC;   // wave format tag 0x00FF
extern const GUID MEDIASUBTYPE_MP3;   // wave format tag 0x0055
extern const GUID MEDIASUBTYPE_AVC1;  // 'AVC1'
extern const GUID MEDIASUBTYPE_avc1;  // 'avc1'
extern const GUID MEDIASUBTYPE_H264;  // 'H264'
extern const GUID MEDIASUBTYPE_MP4V;  // 'MP4V'
extern const GUID MEDIASUBTYPE_XVID;  // 'XVID'
extern const GUID MEDIASUBTYPE_DIVX;  // 'DIVX'

// Subtitle and sub-picture types of MPEG splitters.
extern const GUID MEDIATYPE_Subtitle;            // {E487EB08-6B26-4BE9-9DD3-993434D313FD}
extern const GUID MEDIASUBTYPE_CVD_SUBPICTURE;   // {7B57308F-5154-4C36-B903-52FE76E184FC}
extern const GUID MEDIASUBTYPE_SVCD_SUBPICTURE;  // {DA5B82EE-6BD2-426F-BF1E-30112DA78AE1}
extern const GUID MEDIASUBTYPE_PVA;              // {0E3A2342-F6E2-4C91-BDAE-87C71EAD0D63}

#ifdef __cplusplus
}

// The subtype GUID of a FourCC or wave format tag.
inline GUID FourCCSubtype(DWORD fourcc)
{
    GUID g = {fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    return g;
}
#endif
