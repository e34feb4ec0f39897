// The module's two coefficient scan tables (ISO/IEC 13818-2 7.3): entry i is
// the block position of the i-th coefficient of the bitstream. They start in
// natural order (8 * row + column) and are permuted once per process by the
// chosen inverse DCT's init, so that coefficients land where its kernels
// read them.
#pragma once

#include <stdint.h>

extern uint8_t ZigzagScan[64];
extern uint8_t AlternateScan[64];

// The tables as the standard gives them, in natural order.
extern const uint8_t ZigzagScanNatural[64];
extern const uint8_t AlternateScanNatural[64];
