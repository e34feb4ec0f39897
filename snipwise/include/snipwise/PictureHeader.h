// The picture header that follows 00 00 01 00.
#ifndef SNIPWISE_PICTUREHEADER_H
#define SNIPWISE_PICTUREHEADER_H

#include "snipwise/SnipwiseApi.h"

class hugefile;

namespace qorv {

// picture_coding_type
enum PictureType { PICTURE_I = 1, PICTURE_P = 2, PICTURE_B = 3, PICTURE_D = 4 };

class SNIPWISE_API PictureHeader {
public:
    PictureHeader();

    // Decodes p0..p3 and, for P and B pictures, p4 (available: bytes held).
    void decode(const unsigned char* p, int available);
    // Reads the 4 header bytes (4 more when they are the picture start code
    // itself) and the fifth byte P and B pictures need; 0.
    int read(hugefile* file);
    // Reads the first 4 header bytes at the source and returns their
    // temporal_reference; when it is at least minimum, writes startCode (4
    // bytes, big-endian) and the 4 bytes to the destination.
    static int copy(hugefile* source, hugefile* destination, int minimum, unsigned startCode);
    void print() const;
    // The type letter from "-IPBD".
    char typeLetter() const;

    int temporalReference;
    int pictureCodingType;
    int vbvDelay;
    int fullPelForwardVector;
    int forwardFCode;
    int fullPelBackwardVector;
    int backwardFCode;
};

}  // namespace qorv

#endif
