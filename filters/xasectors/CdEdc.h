// The error-detection code of CD-ROM sectors (ECMA-130): a 32-bit cyclic
// code computed least significant bit first, without a final inversion.
// Over bytes 16 to 2351 of a raw Mode 2 Form 2 sector, stored code
// included, it is 0 when the sector is intact.
#pragma once

#include <cstdint>

// The code of bytes[start] up to bytes[end - 1]; 0 when start >= end.
std::uint32_t ComputeCdEdc(const std::uint8_t* bytes, int end, int start);
