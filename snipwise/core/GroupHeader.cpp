/*
 * Decodes the four bytes behind a group start code into fields, or copies them from file to file.
 * read() sets the fields through decode(), while copy() works on the raw bytes and leaves the
 * fields alone.
 */
#include "snipwise/GroupHeader.h"

#include "snipwise/HugeFile.h"

#include <stdio.h>

namespace qorv {

GroupHeader::GroupHeader()
    : dropFrameFlag(0), hours(0), minutes(0), markerBit(0), seconds(0), pictures(0), closedGop(0), brokenLink(0)
{}

void GroupHeader::decode(const unsigned char* g)
{
    dropFrameFlag = g[0] >> 7;
    hours = (g[0] >> 2) & 0x1F;
    // Fields cross byte borders: g[0] = 0x02 and g[1] = 0x50 give 2 * 16 + 5 = 37 minutes.
    minutes = (g[0] & 3) << 4 | g[1] >> 4;
    markerBit = (g[1] >> 3) & 1;
    seconds = (g[1] & 7) << 3 | g[2] >> 5;
    pictures = (g[2] & 0x1F) << 1 | g[3] >> 7;
    closedGop = (g[3] >> 6) & 1;
    brokenLink = (g[3] >> 5) & 1;
}

int GroupHeader::read(hugefile* file)
{
    unsigned char g[4] = {0, 0, 0, 0};
    if (file)
        file->read(g, 4);
    decode(g);
    return 0;
}

bool GroupHeader::copy(hugefile* source, hugefile* destination, int clear)
{
    unsigned char g[4] = {0, 0, 0, 0};
    if (source)
        source->read(g, 4);
    bool closed = (g[3] & 0x40) != 0;
    // Clearing touches this byte only: 0xE0 becomes 0x40, so the closed bit stays and the broken
    // link bit goes.
    if (clear)
        g[3] &= 0x40;
    if (destination)
        destination->write(g, 4);
    return closed;
}

void GroupHeader::print() const
{
    printf("dropFrameFlag %d\n", dropFrameFlag);
    printf("timeCode h/m/s/p: %d %d %d %d\n", hours, minutes, seconds, pictures);
    printf("markerBit: %d, closedGop: %d, brokenLink: %d\n", markerBit, closedGop, brokenLink);
}

}  // namespace qorv
