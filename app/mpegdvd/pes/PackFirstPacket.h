// Where the first PES packet of a 2048-byte DVD pack lies: behind the MPEG-2
// pack header and its stuffing. The audio pack filter of the title reader and
// the VOB demultiplexer both decide on this packet alone, as DVD packs carry
// one packet each (the navigation pack's system header aside).
#pragma once

#include "DvdTypes.h"

namespace qorv {
namespace pes {

struct PackFirstPacket {
    int offset = 0;          // of the packet's start code in the pack
    unsigned streamId = 0;   // 0xBB for a system header
    unsigned substream = 0;  // first payload byte of private stream 1, else 0
    int payload = 0;         // first payload byte (the sub-stream id for 0xBD)
    int end = 0;             // one past the packet, cut at the pack's end
};

// False when the bytes do not start with an MPEG-2 pack header followed by a
// start code inside the pack. Every offset it reports lies inside `size`.
bool findFirstPacket(const u8* pack, int size, PackFirstPacket* out);

}  // namespace pes
}  // namespace qorv
