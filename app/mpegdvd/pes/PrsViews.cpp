#include "PrsViews.h"

namespace qorv {
namespace prs {

Timestamp PackHeader::scr() const
{
    const u32 high = (p_[4] >> 5) & 1u;
    const u32 low = (u32((p_[4] >> 3) & 3u) << 30) | (u32(p_[4] & 3u) << 28) | (u32(p_[5]) << 20) |
                    (u32(p_[6] >> 3) << 15) | (u32(p_[6] & 3u) << 13) | (u32(p_[7]) << 5) | u32(p_[8] >> 3);
    return Timestamp(low, high);
}

void PackHeader::write(Timestamp scrBase, unsigned scrExt, unsigned rate, unsigned stuffing)
{
    const u64 v = scrBase.ticks();
    p_[0] = 0;
    p_[1] = 0;
    p_[2] = 1;
    p_[3] = 0xBA;
    p_[4] = u8(0x40 | ((v >> 27) & 0x38) | 0x04 | ((v >> 28) & 0x03));
    p_[5] = u8(v >> 20);
    p_[6] = u8(((v >> 12) & 0xF8) | 0x04 | ((v >> 13) & 0x03));
    p_[7] = u8(v >> 5);
    p_[8] = u8(((v << 3) & 0xF8) | 0x04 | ((scrExt >> 7) & 0x03));
    p_[9] = u8(((scrExt << 1) & 0xFE) | 1);
    const u32 r = ((rate & 0x3FFFFF) << 2) | 3;
    p_[10] = u8(r >> 16);
    p_[11] = u8(r >> 8);
    p_[12] = u8(r);
    p_[13] = u8(0xF8 | (stuffing & 7));
}

} // namespace prs
} // namespace qorv
