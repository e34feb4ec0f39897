// The QuickTime source stand-in, the source filter a Windows user gets for
// the QuickTime family (".mp4", ".m4v", ".mov", ".3gp", ".3g2") with a
// codec pack: the file through the media file reader (H.264, MPEG-4 Part 2,
// AAC, MP3 and AMR decoded), under a class of its own.
#pragma once

#include "MediaFileReader.h"

// {6F3B2C41-8E0D-4A7B-9C52-3D1E7A4B6C90}
extern const CLSID CLSID_QuickTimeSourceStandIn;

// The extensions the source reads ("mov" without the dot), in lower case;
// nullptr ends the list.
extern const char* const kQuickTimeExtensions[];

class CQuickTimeSourceFilter : public CMediaFileReader {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr)
    {
        return NewMediaFileReader<CQuickTimeSourceFilter>(outer, phr);
    }
    CQuickTimeSourceFilter(LPUNKNOWN outer, HRESULT* phr);
};
