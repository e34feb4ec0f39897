#include "Mpeg4ClassIds.h"

#include <DShowBase.h>

bool IsMpeg4Subtype(const GUID& subtype)
{
    // FOURCC subtypes share the tail of MEDIASUBTYPE_PCM's GUID.
    GUID base = MEDIASUBTYPE_PCM;
    base.Data1 = subtype.Data1;
    if (subtype != base)
        return false;
    // Upper-case the four letters (digits are left as they are).
    DWORD upper = 0;
    for (int i = 0; i < 4; ++i) {
        BYTE c = static_cast<BYTE>(subtype.Data1 >> (8 * i));
        if (c >= 'a' && c <= 'z')
            c = static_cast<BYTE>(c - 'a' + 'A');
        upper |= static_cast<DWORD>(c) << (8 * i);
    }
    for (DWORD fourcc : kMpeg4Fourccs)
        if (upper == fourcc)
            return true;
    return false;
}
