/*
 * Finds MPEG start codes by reading a file one byte at a time, and writes codes back out.
 */
#include "StartCodeScan.h"

#include "snipwise/HugeFile.h"

#include "mpegcore/StartCodes.h"

namespace qorv {
namespace scan {

int nextCodeByte(hugefile* file, __int64 limit)
{
    if (!file)
        return -1;
    // The scanner is new for each call, so a prefix has to lie wholly within the bytes this call
    // reads.
    mpegcore::StartCodeScanner scanner;
    unsigned char b;
    while ((limit < 0 || file->tell() < limit) && file->readByte(&b)) {
        // The limit is tested again for the code byte: a prefix that ends exactly at the limit
        // gives -1.
        if (scanner.push(b))
            return (limit < 0 || file->tell() < limit) && file->readByte(&b) ? b : -1;
    }
    return -1;
}

unsigned nextCodeOf(hugefile* file, const unsigned char* codes, int n)
{
    for (;;) {
        int code = nextCodeByte(file);
        if (code < 0)
            return 0;
        // Byte B3 is returned as 1B3; adding 100 keeps code byte 00 apart from the 0 for the end.
        for (int i = 0; i < n; ++i)
            if (codes[i] == code)
                return 0x100 + code;
    }
}

void putCode(hugefile* file, unsigned code)
{
    unsigned char b[4] = {(unsigned char)(code >> 24), (unsigned char)(code >> 16), (unsigned char)(code >> 8),
                          (unsigned char)code};
    if (file)
        file->write(b, 4);
}

}  // namespace scan
}  // namespace qorv
