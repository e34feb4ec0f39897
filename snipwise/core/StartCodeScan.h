// Byte-wise start-code search shared by the video and program-stream
// scanners.
#ifndef SNIPWISE_STARTCODESCAN_H
#define SNIPWISE_STARTCODESCAN_H

#include <cstdint>  // the CRT header that brings __int64

class hugefile;

namespace qorv {
namespace scan {

// Reads up to the next 00 00 01 xx: xx with the file just after it, -1 at
// the end of the file or (with a limit) when the next byte would lie at or
// beyond the limit position.
int nextCodeByte(hugefile* file, __int64 limit = -1);
// The next start code whose code byte is one of codes[0..n): 0x100 + code
// with the file just after it, 0 at the end of the file.
unsigned nextCodeOf(hugefile* file, const unsigned char* codes, int n);
// Writes code as 4 big-endian bytes.
void putCode(hugefile* file, unsigned code);

}  // namespace scan
}  // namespace qorv

#endif
