/*
 * Splits packed Y0 U Y1 V rows into separate Y, U and V planes, taking four source bytes per pair
 * of pixels and finding each row from its index and the byte pitch.
 */
#include "ipp_resize.h"

IppStatus ippiYCbCr422ToYCbCr422_8u_C2P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst[3], int dstStep[3],
                                          IppiSize roiSize)
{
    if (!pSrc || !pDst || !pDst[0] || !pDst[1] || !pDst[2])
        return ippStsNullPtrErr;
    if (roiSize.width < 2 || roiSize.height <= 0)
        return ippStsSizeErr;
    // Width 720 gives 360 pairs: 720 luma bytes and 360 of each chroma per row.
    const int pairs = roiSize.width / 2;
    for (int y = 0; y < roiSize.height; ++y) {
        const Ipp8u* s = pSrc + static_cast<ptrdiff_t>(y) * srcStep;
        Ipp8u* py = pDst[0] + static_cast<ptrdiff_t>(y) * dstStep[0];
        Ipp8u* pu = pDst[1] + static_cast<ptrdiff_t>(y) * dstStep[1];
        Ipp8u* pv = pDst[2] + static_cast<ptrdiff_t>(y) * dstStep[2];
        for (int i = 0; i < pairs; ++i, s += 4) {
            py[2 * i] = s[0];
            pu[i] = s[1];
            py[2 * i + 1] = s[2];
            pv[i] = s[3];
        }
    }
    return ippStsNoErr;
}
