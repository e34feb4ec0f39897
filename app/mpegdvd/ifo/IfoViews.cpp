#include "IfoViews.h"

#include <cstring>

namespace qorv {
namespace ifo {

bool VmgiMat::isValid() const { return p_ && std::memcmp(p_, "DVDVIDEO-VMG", 12) == 0; }

bool VtsiMat::isValid() const { return p_ && std::memcmp(p_, "DVDVIDEO-VTS", 12) == 0; }

int VideoAttr::frameSize(int& width, int& height) const
{
    static const int widths[4] = {720, 704, 352, 352};
    const unsigned s = standard();
    if (s >= 2)
        return 1;
    const unsigned r = resolution();
    width = widths[r];
    height = s == 0 ? 480 : 576;
    if (r == 3)
        height /= 2;
    return 0;
}

} // namespace ifo
} // namespace qorv
