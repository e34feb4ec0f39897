#include "nBuffer.h"

#include <cstdlib>

nBuffer::nBuffer(DWORD bytes)
{
    Alloc(bytes);
}

nBuffer::~nBuffer()
{
    Free();
}

void nBuffer::Free()
{
    if (owns)
        std::free(data);
    data = nullptr;
    size = 0;
    owns = false;
}

bool nBuffer::Alloc(DWORD bytes)
{
    Free();
    // calloc of 0 bytes may give null; one byte keeps the block valid.
    BYTE* block = static_cast<BYTE*>(std::calloc(bytes ? bytes : 1, 1));
    if (!block)
        return false;
    data = block;
    size = bytes;
    owns = true;
    return true;
}
