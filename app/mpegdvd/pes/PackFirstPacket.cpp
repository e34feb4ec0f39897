/*
 * Locates the first packet after a pack header and reports its ids and payload range as offsets
 * from the pack's start. The result is built locally and copied out only on success, so a false
 * return leaves the caller's structure unchanged.
 */
#include "PackFirstPacket.h"

#include "ByteCursor.h"
#include "PesViews.h"
#include "PrsViews.h"

namespace qorv {
namespace pes {

bool findFirstPacket(const u8* pack, int size, PackFirstPacket* out)
{
    if (!pack || size < prs::PackHeader::kSize)
        return false;
    const prs::PackHeader header(pack);
    if (!header.isSync())
        return false;
    const int at = prs::PackHeader::kSize + int(header.stuffingLength());
    if (at + Header::kSize > size)
        return false;
    const Header packet(pack + at);
    if (!packet.isSync())
        return false;
    PackFirstPacket r;
    r.offset = at;
    r.streamId = packet.streamId();
    r.end = at + Header::kSize + int(packet.packetLength());
    // A stated length may run past the pack; the end is cut to the bytes at hand.
    if (r.end > size)
        r.end = size;
    r.payload = at + Header::kSize;
    if (r.streamId != 0xBB && hasStreamHeader(r.streamId) && r.payload + StreamHeader::kSize <= r.end) {
        const StreamHeader ext(pack + r.payload);
        if (ext.isSync())
            r.payload += StreamHeader::kSize + int(ext.headerDataLength());
    }
    if (r.payload > r.end)
        r.payload = r.end;
    // The sub-stream id stays part of the payload, so callers must skip it themselves.
    if (r.streamId == 0xBD && r.payload < r.end)
        r.substream = pack[r.payload];
    *out = r;
    return true;
}

}  // namespace pes
}  // namespace qorv
