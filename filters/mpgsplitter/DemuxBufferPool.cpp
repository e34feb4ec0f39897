/*
 * Keeps freed blocks in one linked list per power-of-two size, so that Take can reuse what Give
 * returned. The static functions forward to one pool shared by the module, whose lock guards the
 * lists and the held total, while the heap calls in Take and Give run outside it.
 */
#include "DemuxBufferPool.h"

#include <CritSec.h>

#include <cstdlib>

namespace {

constexpr size_t kSmallestBlock = 4096;
constexpr int kClasses = 11;  // 4 KB .. 4 MB
constexpr size_t kMostHeld = 16u << 20;

// A free block holds the link to the next one of its size.
struct FreeBlock {
    // The link lies in the block's own first bytes, so the lists need no memory of their own.
    FreeBlock* next;
};

class Pool {
public:
    ~Pool()
    {
        for (FreeBlock*& head : m_free)
            while (head) {
                FreeBlock* next = head->next;
                std::free(head);
                head = next;
            }
    }

    // The class of a block of `capacity` bytes, or -1 when it has none.
    static int ClassOf(size_t capacity)
    {
        // Only an exact class size matches, so an oversized block from Take goes back to the heap.
        size_t block = kSmallestBlock;
        for (int c = 0; c < kClasses; ++c, block <<= 1)
            if (capacity == block)
                return c;
        return -1;
    }

    BYTE* Take(size_t size, size_t& capacity)
    {
        // A size of 5000 becomes 8192, class 1; a size of 0 still gets 4096.
        size_t block = kSmallestBlock;
        int c = 0;
        while (c < kClasses && block < size) {
            block <<= 1;
            ++c;
        }
        if (c == kClasses) {
            capacity = size;
            return static_cast<BYTE*>(std::malloc(size));
        }
        capacity = block;
        {
            CAutoLock lock(&m_lock);
            if (FreeBlock* head = m_free[c]) {
                m_free[c] = head->next;
                m_held -= block;
                return reinterpret_cast<BYTE*>(head);
            }
        }
        return static_cast<BYTE*>(std::malloc(block));
    }

    void Give(BYTE* block, size_t capacity)
    {
        if (!block)
            return;
        const int c = ClassOf(capacity);
        if (c >= 0) {
            CAutoLock lock(&m_lock);
            // A block that would push the total over the limit is freed instead; a total exactly
            // at the limit is allowed.
            if (m_held + capacity <= kMostHeld) {
                FreeBlock* freed = reinterpret_cast<FreeBlock*>(block);
                freed->next = m_free[c];
                m_free[c] = freed;
                m_held += capacity;
                return;
            }
        }
        std::free(block);
    }

    size_t Held()
    {
        CAutoLock lock(&m_lock);
        return m_held;
    }

private:
    CCritSec m_lock;
    FreeBlock* m_free[kClasses] = {};
    size_t m_held = 0;
};

Pool g_pool;

}  // namespace

BYTE* DemuxBufferPool::Take(size_t size, size_t& capacity)
{
    return g_pool.Take(size, capacity);
}

void DemuxBufferPool::Give(BYTE* block, size_t capacity)
{
    g_pool.Give(block, capacity);
}

size_t DemuxBufferPool::HeldBytes()
{
    return g_pool.Held();
}
