/*
 * Checks and stamps the identifiers of the two file headers, fills the provider field and decodes
 * picture sizes, directly in the image bytes.
 */
#include "IfoViews.h"

#include <cstring>

namespace qorv {
namespace ifo {

namespace {
// Exactly twelve characters with no terminating zero, so sizeof gives the length to compare and
// copy.
const char kVmgIdentifier[12] = {'D', 'V', 'D', 'V', 'I', 'D', 'E', 'O', '-', 'V', 'M', 'G'};
const char kVtsIdentifier[12] = {'D', 'V', 'D', 'V', 'I', 'D', 'E', 'O', '-', 'V', 'T', 'S'};
}  // namespace

bool VmgiMat::isValid() const
{
    return p_ && std::memcmp(p_, kVmgIdentifier, sizeof kVmgIdentifier) == 0;
}

void VmgiMat::setIdentifier()
{
    std::memcpy(p_, kVmgIdentifier, sizeof kVmgIdentifier);
}

void VmgiMat::setProviderId(const void* id, unsigned length)
{
    std::memcpy(p_ + kProviderId, id, length < unsigned(kProviderIdSize) ? length : unsigned(kProviderIdSize));
}

bool VtsiMat::isValid() const
{
    return p_ && std::memcmp(p_, kVtsIdentifier, sizeof kVtsIdentifier) == 0;
}

void VtsiMat::setIdentifier()
{
    std::memcpy(p_, kVtsIdentifier, sizeof kVtsIdentifier);
}

int VideoAttr::frameSize(int& width, int& height) const
{
    static const int widths[4] = {720, 704, 352, 352};
    const unsigned s = standard();
    if (s >= 2)
        return 1;
    // The code is two bits wide, so it cannot index past the four widths.
    const unsigned r = resolution();
    width = widths[r];
    height = s == 0 ? 480 : 576;
    // Code 3 gives 352x240 for standard 0 and 352x288 for standard 1.
    if (r == 3)
        height /= 2;
    return 0;
}

}  // namespace ifo
}  // namespace qorv
