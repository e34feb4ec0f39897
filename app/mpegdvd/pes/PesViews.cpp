/*
 * Maps stream ids and private stream 1 sub-stream ids between their byte values and a kind with a
 * number. classify() and set() mirror each other for the named kinds, so a new kind has to be
 * added to both.
 */
#include "PesViews.h"

namespace qorv {
namespace pes {

bool hasStreamHeader(unsigned id)
{
    switch (id) {
    case 0xBC:
    case 0xBE:
    case 0xBF:
    case 0xF0:
    case 0xF1:
    case 0xF2:
    case 0xF8:
    case 0xFF:
        return false;
    default:
        return true;
    }
}

unsigned streamClass(unsigned id)
{
    if (isAudioStreamId(id))
        return 0xC0;
    if (isVideoStreamId(id))
        return 0xE0;
    return id;
}

// Numbers wrap within the bits kept: audio number 33 gives 0xC1, video number 17 gives 0xE1.
unsigned streamIdFor(unsigned base, unsigned n)
{
    if (n == 0)
        return base;
    if (base == 0xC0)
        return 0xC0 | (n & 0x1F);
    if (base == 0xE0)
        return 0xE0 | (n & 0x0F);
    return base;
}

unsigned SubstreamId::classify(int& kind, int& number) const
{
    const unsigned b = p_[0];
    number = 0;
    if (b == 0x00)
        kind = SUBSTREAM_PCI;
    else if (b == 0x01)
        kind = SUBSTREAM_DSI;
    else if (b == 0x50)
        kind = SUBSTREAM_RDI;
    else if (b == 0xFF)
        kind = SUBSTREAM_FREE;
    else if (b >= 0x20 && b <= 0x3F) {
        // Sub-pictures have 5-bit numbers, 0x20 to 0x3F, so they cannot go through the 3-bit split
        // below.
        kind = SUBSTREAM_SUBPICTURE;
        number = int(b & 0x1F);
    } else {
        // The low three bits are the number and the rest selects the kind: 0x83 is AC-3 number 3.
        // An undefined byte reports its low bits too, so 0x9A gives number 2.
        number = int(b & 7);
        switch (b & 0xF8) {
        case 0x80:
            kind = SUBSTREAM_AC3;
            break;
        case 0x88:
            kind = SUBSTREAM_DTS;
            break;
        case 0x90:
            kind = SUBSTREAM_SDDS;
            break;
        case 0xA0:
            kind = SUBSTREAM_PCM;
            break;
        default:
            kind = SUBSTREAM_UNDEFINED;
            break;
        }
    }
    return b;
}

void SubstreamId::set(int kind, int number)
{
    const unsigned n = unsigned(number);
    switch (kind) {
    case SUBSTREAM_PCI:
        p_[0] = 0x00;
        break;
    case SUBSTREAM_DSI:
        p_[0] = 0x01;
        break;
    case SUBSTREAM_RDI:
        p_[0] = 0x50;
        break;
    case SUBSTREAM_SUBPICTURE:
        // Masking keeps a large number from spilling into the bits that tell the kind.
        p_[0] = u8(0x20 | (n & 0x1F));
        break;
    case SUBSTREAM_AC3:
        p_[0] = u8(0x80 | (n & 7));
        break;
    case SUBSTREAM_DTS:
        p_[0] = u8(0x88 | (n & 7));
        break;
    case SUBSTREAM_SDDS:
        p_[0] = u8(0x90 | (n & 7));
        break;
    case SUBSTREAM_PCM:
        p_[0] = u8(0xA0 | (n & 7));
        break;
    case SUBSTREAM_FREE:
        p_[0] = 0xFF;
        break;
    default:
        p_[0] = u8(kind);
        break;
    }
}

}  // namespace pes
}  // namespace qorv
