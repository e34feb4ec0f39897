// Storage for the bytes of demultiplexed packets, kept for reuse once a
// packet is done with it. The splitter takes and frees tens of thousands of
// packet buffers a second on two threads; under Wine the heap soon
// decommits what is freed, so every buffer would fault its pages in afresh
// (and the freeing thread pays for unmapping them). Blocks come in powers of
// two from 4 KB to 4 MB; larger ones go straight to the heap, and the pool
// keeps at most 16 MB.
#pragma once

#include <windows.h>

#include <cstddef>

class DemuxBufferPool {
public:
    // A block of at least `size` bytes, its size in `capacity`; null when
    // no memory is left.
    static BYTE* Take(size_t size, size_t& capacity);
    // Gives back a block from Take with the capacity it came with (null is
    // ignored).
    static void Give(BYTE* block, size_t capacity);
    // Bytes held for reuse, for tests.
    static size_t HeldBytes();
};
