/*
 * Sets the name, class id and subtype of the QuickTime reader over the generic one and defines its
 * null-terminated extension list.
 */
#include "QuickTimeSourceFilter.h"

// {6F3B2C41-8E0D-4A7B-9C52-3D1E7A4B6C90}
const CLSID CLSID_QuickTimeSourceStandIn = {
    0x6F3B2C41, 0x8E0D, 0x4A7B, {0x9C, 0x52, 0x3D, 0x1E, 0x7A, 0x4B, 0x6C, 0x90}};

const char* const kQuickTimeExtensions[] = {"mp4", "m4v", "mov", "3gp", "3g2", nullptr};

CQuickTimeSourceFilter::CQuickTimeSourceFilter(LPUNKNOWN outer, HRESULT* phr)
    : CMediaFileReader("QuickTime Source", outer, CLSID_QuickTimeSourceStandIn, MEDIASUBTYPE_QTMovie, phr)
{}
