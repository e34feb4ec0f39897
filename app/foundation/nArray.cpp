/*
 * Copies raw bytes and allocates untyped blocks; no constructor or destructor runs here, so
 * element lifetimes are the caller's job.
 */
#include "nArray.h"

#include <cstdint>

void MemCopy(void* destination, const void* source, int count)
{
    auto* to = static_cast<unsigned char*>(destination);
    auto* from = static_cast<const unsigned char*>(source);
    while (count >= 4) {
        uint32_t word;
        std::memcpy(&word, from, 4);  // the blocks need not be aligned
        std::memcpy(to, &word, 4);
        to += 4;
        from += 4;
        count -= 4;
    }
    // A count of 11 leaves 3 bytes for this loop; zero or less copies nothing.
    while (count > 0) {
        *to++ = *from++;
        --count;
    }
}

namespace nArrayDetail {

void* AllocateBlock(size_t count, size_t elementSize)
{
    // Checked by division because the product could wrap: with a 32-bit size_t, 0x40000000
    // elements of 4 bytes give 0.
    if (elementSize != 0 && count > SIZE_MAX / elementSize)
        AfxThrowMemoryException();
    void* block = ::operator new(count* elementSize, std::nothrow);
    if (!block)
        AfxThrowMemoryException();
    return block;
}

void FreeBlock(void* block)
{
    ::operator delete(block);
}

}  // namespace nArrayDetail
