/*
 * Hands out successive pieces of the block, cutting the last one short where the data ends.
 */
#include "BufferStream.h"

#include <cstring>

namespace qorv {

int BufferStream::read(u8* buffer, int count)
{
    if (count <= 0 || eof())
        return 0;
    const int n = count < size_ - pos_ ? count : size_ - pos_;
    std::memcpy(buffer, data_ + pos_, size_t(n));
    pos_ += n;
    return n;
}

}  // namespace qorv
