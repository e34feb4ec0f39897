/*
 * Builds a picture from raw frame bytes once their count covers the image size, which is computed
 * after a negative height is made positive.
 */
#include "GrabbedPicture.h"

#include "nDib.h"

nDib* PictureFromBuffer(int width, int height, int bitCount, const BYTE* bytes, long length)
{
    if (height < 0)
        height = -height;
    DWORD needed = nDib::ImageSize(width, height, bitCount);
    if (!bytes || needed == 0 || length < 0 || static_cast<DWORD>(length) < needed)
        return nullptr;
    nDib* picture = nDib::New();
    picture->Create(width, height, bitCount, bytes);
    return picture;
}
