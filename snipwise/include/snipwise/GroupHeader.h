// The group-of-pictures header that follows 00 00 01 B8.
#ifndef SNIPWISE_GROUPHEADER_H
#define SNIPWISE_GROUPHEADER_H

#include "snipwise/SnipwiseApi.h"

class hugefile;

namespace qorv {

class SNIPWISE_API GroupHeader {
public:
    GroupHeader();

    void decode(const unsigned char* g);
    // Reads and decodes the 4 header bytes (missing bytes read as 0); 0.
    int read(hugefile* file);
    // Copies the 4 header bytes from source to destination; with clear only
    // closed_gop is kept of the fourth byte (broken_link and the rest become
    // 0). Returns closed_gop as read.
    static bool copy(hugefile* source, hugefile* destination, int clear);
    void print() const;

    int dropFrameFlag;
    int hours;
    int minutes;
    int markerBit;
    int seconds;
    int pictures;
    int closedGop;
    int brokenLink;
};

}  // namespace qorv

#endif
