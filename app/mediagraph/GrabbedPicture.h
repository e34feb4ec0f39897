// A grabbed frame as a picture: the one place that decides whether a
// grabber's bytes hold a whole picture of the connected size.
#pragma once

#include <windows.h>

class nDib;

// A new picture of width × |height| × bitCount with the bytes as its bits;
// null when length is shorter than the picture's rows (it would be read
// past its end) or the size is none a picture can have.
nDib* PictureFromBuffer(int width, int height, int bitCount, const BYTE* bytes, long length);
