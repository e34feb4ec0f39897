/*
 * Turns the four or five bytes after an MPEG picture start code into the fields of one picture,
 * and copies such headers between files. read fetches the bytes and leaves the bit work to decode,
 * while copy passes raw bytes on without touching an object. typeLetter and print show what the
 * last decode stored.
 */
#include "snipwise/PictureHeader.h"

#include "mpegcore/StartCodes.h"

#include "snipwise/HugeFile.h"
#include "snipwise/VideoStream.h"

#include <stdio.h>

namespace qorv {

PictureHeader::PictureHeader()
    : temporalReference(0), pictureCodingType(0), vbvDelay(0), fullPelForwardVector(0), forwardFCode(0),
      fullPelBackwardVector(0), backwardFCode(0)
{}

void PictureHeader::decode(const unsigned char* p, int available)
{
    if (available < 4)
        return;
    // The 10-bit reference spans two bytes and the 3-bit type follows it: the bytes 02 50 give 2 *
    // 4 + 1 = 9 and type 2, a P picture.
    temporalReference = p[0] << 2 | p[1] >> 6;
    pictureCodingType = (p[1] >> 3) & 7;
    vbvDelay = (p[1] & 7) << 13 | p[2] << 5 | p[3] >> 3;
    if ((pictureCodingType == PICTURE_P || pictureCodingType == PICTURE_B) && available >= 5) {
        fullPelForwardVector = (p[3] >> 2) & 1;
        forwardFCode = (p[3] & 3) << 1 | p[4] >> 7;
        if (pictureCodingType == PICTURE_B) {
            fullPelBackwardVector = (p[4] >> 6) & 1;
            backwardFCode = (p[4] >> 3) & 7;
        }
    }
}

int PictureHeader::read(hugefile* file)
{
    if (!file)
        return 0;
    unsigned char p[5] = {0, 0, 0, 0, 0};
    file->read(p, 4);
    // When the file stood on the start code itself, the four bytes just read were no fields, so
    // the next four replace them.
    if (mpegcore::isStartCode(p, mpegcore::kPictureStartCode)) {
        p[0] = p[1] = p[2] = p[3] = 0;
        file->read(p, 4);
    }
    int type = (p[1] >> 3) & 7;
    if (type == PICTURE_P || type == PICTURE_B)
        file->read(p + 4, 1);
    decode(p, 5);
    return 0;
}

int PictureHeader::copy(hugefile* source, hugefile* destination, int minimum, unsigned startCode)
{
    unsigned char p[4] = {0, 0, 0, 0};
    if (source)
        source->read(p, 4);
    int reference = p[0] << 2 | p[1] >> 6;
    // A picture below minimum is consumed but not written; its reference is returned either way.
    if (reference >= minimum && destination) {
        VideoStream::writeStartCode(destination, startCode);
        destination->write(p, 4);
    }
    return reference;
}

char PictureHeader::typeLetter() const
{
    static const char letters[] = "-IPBD";
    return pictureCodingType >= 0 && pictureCodingType <= 4 ? letters[pictureCodingType] : '?';
}

void PictureHeader::print() const
{
    printf("type: %c, temporal ref.: %d\n", typeLetter(), temporalReference);
}

}  // namespace qorv
