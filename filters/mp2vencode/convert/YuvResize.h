// Picture routines on YUV420SE planes after conversion: resize to the
// encoder's frame size, the prefilter stage and trailer pictures. Plane sets
// are arrays of three pointers, Y, U, V; chroma is always 4:2:0 here.
#pragma once

#include "PlanarYuvConverters.h"

// A picture source for the trailer: fills three 704 x 576 4:2:0 planes and
// returns nonzero while it delivers pictures.
typedef int(__stdcall* QorvTrailerCallback)(MvxWord* y, MvxWord* u, MvxWord* v);

extern "C" {
// Scales a picture; 720-wide sources to 352 or 704 are cropped to the middle
// 704 columns (with the first field only when halving the height), and mode
// bit 0x1000 letterboxes 720 to 480 for SVCD.
void qorvResizeYUV(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                   const MvxWord* const source[3], MvxWord* const destination[3], int mode);
// The prefilter stage: copies (a x b luma samples, a quarter of that per
// chroma plane).
void qorvPreFilterYUV(int a, int b, const MvxWord* const source[3], MvxWord* const destination[3]);
// A 1-2-1 horizontal low-pass of the luma plane in place; the second plane
// set is not read.
void qorvPreFilterYUV2(int width, int height, MvxWord* const planes[3], MvxWord* const unused[3]);
// One trailer picture from the callback, fitted to the output size. 1 when
// there is no callback (nothing written), else the callback's result.
int qorvReadTrailer(QorvTrailerCallback callback, int width, int height, MvxWord* y, MvxWord* u, MvxWord* v);
}
