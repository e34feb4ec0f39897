/*
 * Decodes the SCR base of a pack header in place and writes the 14-byte header through the view.
 */
#include "PrsViews.h"

namespace qorv {
namespace prs {

Timestamp PackHeader::scr() const
{
    const u64 v = mpegcore::decodeScrBase(p_ + 4);
    return Timestamp(u32(v), u32(v >> 32));
}

void PackHeader::write(Timestamp scrBase, unsigned scrExt, unsigned rate, unsigned stuffing)
{
    p_[0] = 0;
    p_[1] = 0;
    p_[2] = 1;
    p_[3] = mpegcore::kPackHeaderCode;
    mpegcore::encodeScr(p_ + 4, scrBase.ticks(), scrExt);
    // The two low bits are markers: rate 25200 gives 100803, stored as 01 89 C3.
    const u32 r = ((rate & 0x3FFFFF) << 2) | 3;
    p_[10] = u8(r >> 16);
    p_[11] = u8(r >> 8);
    p_[12] = u8(r);
    p_[13] = u8(0xF8 | (stuffing & 7));
}

}  // namespace prs
}  // namespace qorv
