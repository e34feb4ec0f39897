// The bottom-up RGB24 type the decoder stand-ins offer on their outputs:
// the picture's size, its frame time and the sample size of its rows
// rounded to four bytes.
#pragma once

#include <DShowBase.h>

// The bytes of one width × height RGB24 picture.
long Rgb24Bytes(LONG width, LONG height);

HRESULT SetRgb24VideoType(CMediaType* mt, LONG width, LONG height, REFERENCE_TIME avgTimePerFrame);
