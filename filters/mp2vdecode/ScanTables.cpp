/*
 * Builds each scan order twice from one macro, so the constant and writable copies start out
 * identical.
 */
#include "ScanTables.h"

#define MVX_ZIGZAG                                                                                                     \
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21,  \
        28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60,    \
        61, 54, 47, 55, 62, 63

// Runs down column 0 first: entries 0 to 3 are 0, 8, 16, 24, so the fourth coefficient lands in
// row 3.
#define MVX_ALTERNATE                                                                                                  \
    0, 8, 16, 24, 1, 9, 2, 10, 17, 25, 32, 40, 48, 56, 57, 49, 41, 33, 26, 18, 3, 11, 4, 12, 19, 27, 34, 42, 50, 58,   \
        35, 43, 51, 59, 20, 28, 5, 13, 6, 14, 21, 29, 36, 44, 52, 60, 37, 45, 53, 61, 22, 30, 7, 15, 23, 31, 38, 46,   \
        54, 62, 39, 47, 55, 63

const uint8_t ZigzagScanNatural[64] = {MVX_ZIGZAG};
const uint8_t AlternateScanNatural[64] = {MVX_ALTERNATE};
// DecodeBlock indexes both block and weights by these entries, so the quantiser matrices must
// follow the same permutation.
uint8_t ZigzagScan[64] = {MVX_ZIGZAG};
uint8_t AlternateScan[64] = {MVX_ALTERNATE};
