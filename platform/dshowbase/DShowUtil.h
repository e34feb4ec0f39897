// Small helpers over media types and pins.
#pragma once

#include "ComBase.h"

// The BITMAPINFOHEADER inside a video format block: VIDEOINFOHEADER and
// MPEG1VIDEOINFO (FORMAT_VideoInfo, FORMAT_MPEGVideo) hold it 48 bytes in,
// VIDEOINFOHEADER2 and MPEG2VIDEOINFO (FORMAT_VideoInfo2,
// FORMAT_MPEG2Video) 72 bytes in. Null for other format types and for a
// format block too short to hold the header.
BITMAPINFOHEADER* GetBitmapHeader(const AM_MEDIA_TYPE* pmt);

// Asks an allocator for buffers of at least size bytes (at least one
// buffer, alignment at least 1, more where the request already says so):
// E_FAIL when it hands out less.
HRESULT SetBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp, long size);

// ISpecifyPropertyPages::GetPages of a filter with one page.
HRESULT GetSinglePage(CAUUID* pPages, REFCLSID page);

// The class id of the filter that owns a pin; GUID_NULL for a null pin, a
// failed query or a pin without a filter.
CLSID GetPinFilterClassId(IPin* pPin);
