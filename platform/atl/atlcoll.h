// Our own small subset of the ATL collection templates: CAtlList, CAtlMap and
// CAtlArray, with the member names code written for ATL expects.
//
// Differences that callers must know:
// - Nothing here throws for lack of memory. Operations that allocate report
//   failure by their result: AddHead/AddTail/InsertBefore/InsertAfter/SetAt
//   return a null POSITION, CAtlArray::Add/InsertAt return false-like
//   values documented at each method, SetCount returns false. An exception
//   thrown by an element's own copy constructor passes through, and the
//   container is left as it was before the call.
// - There is no operator[] on CAtlMap (it could not report a failure); use
//   Lookup and SetAt.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

// An opaque iterator of the collection classes; null means "none". The
// same declaration as the MFC layer's (platform/afx), so that both layers
// can be used in one file: the struct is only declared here, and repeating
// an identical typedef is allowed.
struct __POSITION;
// One handle type serves the lists and maps here: it is a node's address behind a cast. The
// compiler cannot catch a POSITION handed to the wrong container, or one whose node is gone.
typedef __POSITION* POSITION;

// How a container hashes and compares its elements. Integral and pointer
// keys work as they are; other key types specialise this template.
template <typename T> class CElementTraits {
public:
    // Folds the upper half of a 64-bit key into the lower, so that the upper bits count as well:
    // 0x100000002 gives 2 ^ 1 = 3.
    static ULONG Hash(const T& element)
    {
        const std::uint64_t v = static_cast<std::uint64_t>(element);
        return static_cast<ULONG>(v ^ (v >> 32));
    }
    static bool CompareElements(const T& a, const T& b) { return a == b; }
};

template <typename T> class CElementTraits<T*> {
public:
    // The lowest two bits are dropped because they are zero for objects aligned to 4 bytes: 0x1000
    // hashes to 0x400. Addresses that share a hash are still told apart, as CompareElements tests
    // the whole pointer.
    static ULONG Hash(T* element)
    {
        const std::uintptr_t v = reinterpret_cast<std::uintptr_t>(element);
        return static_cast<ULONG>(v >> 2);
    }
    static bool CompareElements(T* a, T* b) { return a == b; }
};

namespace mvx_atl_detail {

// Fixed-size nodes carved from blocks of `blockSize` nodes. Blocks are kept
// until the pool is emptied (RemoveAll of the owning container).
class NodePool {
public:
    // A node is at least as large as a pointer, since a free one stores the link to the next free
    // one in its own memory. A block size of 0 becomes 10.
    NodePool(size_t nodeSize, UINT blockSize)
        : m_nodeSize(nodeSize < sizeof(void*) ? sizeof(void*) : nodeSize), m_blockSize(blockSize ? blockSize : 10)
    {}
    ~NodePool() { FreeAll(); }
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

    // Returns raw memory: the caller constructs the contents and hands the same pointer back
    // through Give. Null means that no further block could be made.
    void* Take()
    {
        if (!m_free && !Grow())
            return nullptr;
        FreeNode* n = m_free;
        m_free = n->next;
        return n;
    }
    // The link overwrites the first bytes of the node, so its contents must be destroyed before.
    // The node given last is taken first.
    void Give(void* p)
    {
        FreeNode* n = static_cast<FreeNode*>(p);
        n->next = m_free;
        m_free = n;
    }
    // Runs no destructors: the owning container must have destroyed the contents of its nodes
    // first, and pointers from Take are dead afterwards.
    void FreeAll()
    {
        while (m_blocks) {
            Block* next = m_blocks->next;
            std::free(m_blocks);
            m_blocks = next;
        }
        m_free = nullptr;
    }

private:
    struct FreeNode {
        FreeNode* next;
    };
    // The alignment also pads the size of this header, so the nodes that start right behind it are
    // aligned as well.
    struct alignas(std::max_align_t) Block {
        Block* next;
    };

    bool Grow()
    {
        // Rounds the node size up so that each node in the block is aligned: 20 bytes with an
        // alignment of 8 become (20 + 7) / 8 * 8 = 24. The test below keeps the size of the whole
        // block from overflowing.
        const size_t stride =
            (m_nodeSize + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
        if (stride > (SIZE_MAX - sizeof(Block)) / m_blockSize)
            return false;
        void* raw = std::malloc(sizeof(Block) + stride * m_blockSize);
        if (!raw)
            return false;
        Block* b = static_cast<Block*>(raw);
        b->next = m_blocks;
        m_blocks = b;
        char* first = reinterpret_cast<char*>(b + 1);
        // Going from the last node to the first leaves the first on top of the free list, so a new
        // block is handed out in address order.
        for (UINT i = m_blockSize; i-- > 0;)
            Give(first + i * stride);
        return true;
    }

    size_t m_nodeSize;
    UINT m_blockSize;
    FreeNode* m_free = nullptr;
    Block* m_blocks = nullptr;
};

}  // namespace mvx_atl_detail

// A doubly linked list. POSITION values stay valid until their node is
// removed.
template <typename E, class ETraits = CElementTraits<E>> class CAtlList {
    // A CNode is not constructed as a whole: NewNode builds just the element in pooled memory,
    // Link fills in both pointers, and FreeNode destroys just the element.
    struct CNode {
        CNode* next;
        CNode* prev;
        E element;
    };

public:
    typedef E& OUTARGTYPE;

    explicit CAtlList(UINT blockSize = 10) : m_pool(sizeof(CNode), blockSize) {}
    ~CAtlList() { RemoveAll(); }
    CAtlList(const CAtlList&) = delete;
    CAtlList& operator=(const CAtlList&) = delete;

    size_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    // The list must not be empty, and nothing checks this. The same holds for GetTail and for the
    // calls that remove the head or tail.
    E& GetHead() { return m_head->element; }
    const E& GetHead() const { return m_head->element; }
    E& GetTail() { return m_tail->element; }
    const E& GetTail() const { return m_tail->element; }

    POSITION GetHeadPosition() const { return ToPos(m_head); }
    POSITION GetTailPosition() const { return ToPos(m_tail); }

    // pos moves on before the element is returned, so a loop can save pos, call GetNext and then
    // remove the saved one. pos must not be null on entry and becomes null behind the last
    // element.
    E& GetNext(POSITION& pos)
    {
        CNode* n = ToNode(pos);
        pos = ToPos(n->next);
        return n->element;
    }
    const E& GetNext(POSITION& pos) const
    {
        CNode* n = ToNode(pos);
        pos = ToPos(n->next);
        return n->element;
    }
    E& GetPrev(POSITION& pos)
    {
        CNode* n = ToNode(pos);
        pos = ToPos(n->prev);
        return n->element;
    }
    const E& GetPrev(POSITION& pos) const
    {
        CNode* n = ToNode(pos);
        pos = ToPos(n->prev);
        return n->element;
    }
    E& GetAt(POSITION pos) { return ToNode(pos)->element; }
    const E& GetAt(POSITION pos) const { return ToNode(pos)->element; }
    void SetAt(POSITION pos, const E& element) { ToNode(pos)->element = element; }

    // Without an argument the element is value-initialised, so a number or pointer starts as zero.
    // In all four calls a null from NewNode passes through Link and leaves the list unchanged.
    POSITION AddHead() { return Link(NewNode(), nullptr, m_head); }
    POSITION AddHead(const E& element) { return Link(NewNode(element), nullptr, m_head); }
    POSITION AddTail() { return Link(NewNode(), m_tail, nullptr); }
    POSITION AddTail(const E& element) { return Link(NewNode(element), m_tail, nullptr); }

    // pos null inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION pos, const E& element)
    {
        CNode* at = ToNode(pos);
        if (!at)
            return AddHead(element);
        return Link(NewNode(element), at->prev, at);
    }
    POSITION InsertAfter(POSITION pos, const E& element)
    {
        CNode* at = ToNode(pos);
        if (!at)
            return AddTail(element);
        return Link(NewNode(element), at, at->next);
    }

    void RemoveAt(POSITION pos) { FreeNode(Unlink(ToNode(pos))); }
    E RemoveHead()
    {
        CNode* n = Unlink(m_head);
        E e(std::move(n->element));
        FreeNode(n);
        return e;
    }
    E RemoveTail()
    {
        CNode* n = Unlink(m_tail);
        E e(std::move(n->element));
        FreeNode(n);
        return e;
    }
    void RemoveHeadNoReturn() { FreeNode(Unlink(m_head)); }
    void RemoveTailNoReturn() { FreeNode(Unlink(m_tail)); }
    // Elements are destroyed one by one before the pool drops its blocks. POSITION values are dead
    // afterwards, but the list can be filled again.
    void RemoveAll()
    {
        while (m_head)
            FreeNode(Unlink(m_head));
        m_pool.FreeAll();
    }

    POSITION FindIndex(size_t index) const
    {
        if (index >= m_count)
            return nullptr;
        CNode* n = m_head;
        while (index-- > 0)
            n = n->next;
        return ToPos(n);
    }
    // The first element equal to `element` behind `startAfter` (or from
    // the head when it is null).
    POSITION Find(const E& element, POSITION startAfter = nullptr) const
    {
        // The search begins behind startAfter, so handing back the last result finds the next
        // match: in 5, 7, 5 the first search for 5 gives the first node and the second gives the
        // third.
        CNode* n = startAfter ? ToNode(startAfter)->next : m_head;
        for (; n; n = n->next)
            if (ETraits::CompareElements(n->element, element))
                return ToPos(n);
        return nullptr;
    }

private:
    static POSITION ToPos(CNode* n) { return reinterpret_cast<POSITION>(n); }
    static CNode* ToNode(POSITION p) { return reinterpret_cast<CNode*>(p); }

    // If the element's constructor throws, the memory goes back to the pool and the exception
    // passes on. The list is untouched at that point, because next and prev are set only later, in
    // Link.
    template <typename... A> CNode* NewNode(A&&... args)
    {
        void* raw = m_pool.Take();
        if (!raw)
            return nullptr;
        CNode* n = static_cast<CNode*>(raw);
        try {
            new (&n->element) E(std::forward<A>(args)...);
        } catch (...) {
            m_pool.Give(raw);
            throw;
        }
        return n;
    }
    // Puts n between prev and next, which must be neighbours. A null prev makes n the head and a
    // null next makes it the tail; in an empty list both are null and n becomes both.
    POSITION Link(CNode* n, CNode* prev, CNode* next)
    {
        if (!n)
            return nullptr;
        n->prev = prev;
        n->next = next;
        if (prev)
            prev->next = n;
        else
            m_head = n;
        if (next)
            next->prev = n;
        else
            m_tail = n;
        ++m_count;
        return ToPos(n);
    }
    // The node keeps its element, so the caller must pass it on to FreeNode or the element is not
    // destroyed.
    CNode* Unlink(CNode* n)
    {
        if (n->prev)
            n->prev->next = n->next;
        else
            m_head = n->next;
        if (n->next)
            n->next->prev = n->prev;
        else
            m_tail = n->prev;
        --m_count;
        return n;
    }
    void FreeNode(CNode* n)
    {
        n->element.~E();
        m_pool.Give(n);
    }

    mvx_atl_detail::NodePool m_pool;
    CNode* m_head = nullptr;
    CNode* m_tail = nullptr;
    size_t m_count = 0;
};

// A hash map with chained bins. It starts with 17 bins (made on the first
// insertion) and rehashes to a prime bin count aimed at a load of 0.75
// when the load leaves 0.25 .. 2.25. Iteration runs bin by bin.
template <typename K, typename V, class KTraits = CElementTraits<K>, class VTraits = CElementTraits<V>> class CAtlMap {
public:
    class CPair {
    public:
        // The key is const because its hash chose the bin the node hangs in; after a change,
        // Lookup would search the wrong chain.
        const K m_key;
        V m_value;

    protected:
        template <typename... A> CPair(const K& key, A&&... value) : m_key(key), m_value(std::forward<A>(value)...) {}
    };

private:
    class CNode : public CPair {
    public:
        template <typename... A>
        CNode(UINT hash, const K& key, A&&... value) : CPair(key, std::forward<A>(value)...), m_hash(hash)
        {}
        CNode* m_next = nullptr;
        // The full hash is kept so that Rehash, Following and RemoveAtPos find the bin without
        // hashing the key again, and Find compares keys only when the hashes agree.
        UINT m_hash;
    };

public:
    explicit CAtlMap(UINT bins = 17, float optimalLoad = 0.75f, float loThreshold = 0.25f, float hiThreshold = 2.25f,
                     UINT blockSize = 10)
        : m_pool(sizeof(CNode), blockSize), m_initialBins(bins ? bins : 17), m_optimalLoad(optimalLoad),
          m_loThreshold(loThreshold), m_hiThreshold(hiThreshold)
    {}
    ~CAtlMap() { RemoveAll(); }
    CAtlMap(const CAtlMap&) = delete;
    CAtlMap& operator=(const CAtlMap&) = delete;

    size_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    UINT GetHashTableSize() const { return m_nBins; }

    bool Lookup(const K& key, V& value) const
    {
        const CNode* n = Find(key);
        if (!n)
            return false;
        value = n->m_value;
        return true;
    }
    const CPair* Lookup(const K& key) const { return Find(key); }
    // The pair returned is the node itself. It survives a rehash and is valid until the entry is
    // removed.
    CPair* Lookup(const K& key) { return const_cast<CNode*>(Find(key)); }

    // Adds or replaces; null when the entry could not be allocated.
    POSITION SetAt(const K& key, const V& value)
    {
        if (CNode* n = const_cast<CNode*>(Find(key))) {
            n->m_value = value;
            return ToPos(n);
        }
        return Insert(key, value);
    }

    bool RemoveKey(const K& key)
    {
        if (!m_bins)
            return false;
        const UINT hash = KTraits::Hash(key);
        // link is the pointer that leads to n, either the bin or the m_next of the node before, so
        // removing the first entry of a chain needs no special case.
        CNode** link = &m_bins[hash % m_nBins];
        for (CNode* n = *link; n; link = &n->m_next, n = n->m_next) {
            if (n->m_hash == hash && KTraits::CompareElements(n->m_key, key)) {
                *link = n->m_next;
                FreeNode(n);
                ShrinkIfSparse();
                return true;
            }
        }
        return false;
    }
    // pos must belong to an entry still in this map, since the walk along the chain has no end
    // test. As with RemoveKey, the removal may rehash and so change the order of iteration: a loop
    // that removes as it goes can miss entries or meet them twice.
    void RemoveAtPos(POSITION pos)
    {
        CNode* target = ToNode(pos);
        CNode** link = &m_bins[target->m_hash % m_nBins];
        while (*link != target)
            link = &(*link)->m_next;
        *link = target->m_next;
        FreeNode(target);
        ShrinkIfSparse();
    }
    void RemoveAll()
    {
        if (m_bins) {
            for (UINT i = 0; i < m_nBins; ++i) {
                CNode* n = m_bins[i];
                while (n) {
                    // Read before FreeNode, because the pool then writes its own link into the
                    // node's memory.
                    CNode* next = n->m_next;
                    FreeNode(n);
                    n = next;
                }
            }
            std::free(m_bins);
            m_bins = nullptr;
        }
        m_nBins = 0;
        m_count = 0;
        m_pool.FreeAll();
    }

    POSITION GetStartPosition() const { return ToPos(FirstFrom(0)); }
    CPair* GetNext(POSITION& pos)
    {
        CNode* n = ToNode(pos);
        pos = ToPos(Following(n));
        return n;
    }
    const CPair* GetNext(POSITION& pos) const
    {
        CNode* n = ToNode(pos);
        pos = ToPos(Following(n));
        return n;
    }
    void GetNextAssoc(POSITION& pos, K& key, V& value) const
    {
        const CPair* p = GetNext(pos);
        key = p->m_key;
        value = p->m_value;
    }
    const K& GetKeyAt(POSITION pos) const { return ToNode(pos)->m_key; }
    V& GetValueAt(POSITION pos) { return ToNode(pos)->m_value; }
    const V& GetValueAt(POSITION pos) const { return ToNode(pos)->m_value; }
    void SetValueAt(POSITION pos, const V& value) { ToNode(pos)->m_value = value; }

private:
    static POSITION ToPos(const CNode* n) { return reinterpret_cast<POSITION>(const_cast<CNode*>(n)); }
    static CNode* ToNode(POSITION p) { return reinterpret_cast<CNode*>(p); }

    const CNode* Find(const K& key) const
    {
        if (!m_bins)
            return nullptr;
        const UINT hash = KTraits::Hash(key);
        for (const CNode* n = m_bins[hash % m_nBins]; n; n = n->m_next)
            if (n->m_hash == hash && KTraits::CompareElements(n->m_key, key))
                return n;
        return nullptr;
    }
    CNode* FirstFrom(UINT bin) const
    {
        for (UINT i = bin; i < m_nBins; ++i)
            if (m_bins[i])
                return m_bins[i];
        return nullptr;
    }
    // Goes down the chain first, then to the bins behind it: with 17 bins an entry of hash 20 sits
    // in bin 3, so the search goes on at bin 4. An order changed by a rehash changes what follows.
    CNode* Following(const CNode* n) const { return n->m_next ? n->m_next : FirstFrom(n->m_hash % m_nBins + 1); }

    POSITION Insert(const K& key, const V& value)
    {
        if (!m_bins && !Rehash(m_initialBins))
            return nullptr;
        const UINT hash = KTraits::Hash(key);
        void* raw = m_pool.Take();
        if (!raw)
            return nullptr;
        CNode* n;
        try {
            n = new (raw) CNode(hash, key, value);
        } catch (...) {
            m_pool.Give(raw);
            throw;
        }
        CNode*& bin = m_bins[hash % m_nBins];
        n->m_next = bin;
        bin = n;
        ++m_count;
        // With 17 bins the limit is 17 * 2.25 = 38.25, so the 39th entry makes PickSize look for
        // 39 / 0.75 = 52 and take 53 bins. n stays valid, because a rehash relinks nodes and does
        // not move them.
        if (m_count > m_hiThreshold * m_nBins)
            Rehash(PickSize(m_count));  // a failed rehash keeps the old bins
        return ToPos(n);
    }
    void FreeNode(CNode* n)
    {
        n->~CNode();
        m_pool.Give(n);
        --m_count;
    }
    void ShrinkIfSparse()
    {
        // A map at its starting bin count or below is left alone. With the default values 53 bins
        // are too many below 13.25 entries; for 13 entries PickSize wants 17.3 and gives 23.
        if (m_nBins > m_initialBins && m_count < m_loThreshold * m_nBins)
            Rehash(PickSize(m_count));
    }

    UINT PickSize(size_t count) const
    {
        static const UINT primes[] = {
            17,     23,     29,     37,     41,      53,      67,      83,      103,     131,     163,
            211,    257,    331,    409,    521,     647,     821,     1031,    1291,    1627,    2053,
            2591,   3251,   4099,   5167,   6521,    8209,    10331,   13007,   16411,   20663,   26017,
            32771,  41299,  52021,  65537,  82571,   104033,  131101,  165161,  208067,  262147,  330287,
            416147, 524309, 660563, 832291, 1048583, 1321139, 1664543, 2097169, 2642257, 3329023, 4194319};
        const double wanted = static_cast<double>(count) / m_optimalLoad;
        // The primes ascend, so the first that fits is the smallest. Beyond the last one the bin
        // count stays there and the chains grow longer.
        for (UINT p : primes)
            if (p >= wanted)
                return p;
        return primes[sizeof(primes) / sizeof(primes[0]) - 1];
    }
    bool Rehash(UINT bins)
    {
        if (bins == m_nBins)
            return true;
        // calloc fills the new bins with null. This is the only step that can fail and it comes
        // first, so the map is not left half moved.
        CNode** fresh = static_cast<CNode**>(std::calloc(bins, sizeof(CNode*)));
        if (!fresh)
            return false;
        for (UINT i = 0; i < m_nBins; ++i) {
            CNode* n = m_bins[i];
            while (n) {
                CNode* next = n->m_next;
                CNode*& bin = fresh[n->m_hash % bins];
                n->m_next = bin;
                bin = n;
                n = next;
            }
        }
        std::free(m_bins);
        m_bins = fresh;
        m_nBins = bins;
        return true;
    }

    mvx_atl_detail::NodePool m_pool;
    CNode** m_bins = nullptr;
    UINT m_nBins = 0;
    size_t m_count = 0;
    UINT m_initialBins;
    float m_optimalLoad, m_loThreshold, m_hiThreshold;
};

// A growable array. Elements are moved when the storage grows.
template <typename E, class ETraits = CElementTraits<E>> class CAtlArray {
public:
    // What Add and InsertAt return when the storage could not grow.
    static constexpr size_t InvalidIndex = static_cast<size_t>(-1);

    CAtlArray() = default;
    ~CAtlArray() { RemoveAll(); }
    CAtlArray(const CAtlArray&) = delete;
    CAtlArray& operator=(const CAtlArray&) = delete;
    CAtlArray(CAtlArray&& other) noexcept { Swap(other); }
    CAtlArray& operator=(CAtlArray&& other) noexcept
    {
        if (this != &other) {
            // Without this the old elements would pass to other in the swap and live on there.
            RemoveAll();
            Swap(other);
        }
        return *this;
    }

    size_t GetCount() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }
    E* GetData() { return m_data; }
    const E* GetData() const { return m_data; }
    E& operator[](size_t i) { return m_data[i]; }
    const E& operator[](size_t i) const { return m_data[i]; }
    E& GetAt(size_t i) { return m_data[i]; }
    const E& GetAt(size_t i) const { return m_data[i]; }
    void SetAt(size_t i, const E& element) { m_data[i] = element; }

    // Grows with default-constructed elements or shrinks; false (and no
    // change) when the storage cannot grow.
    bool SetCount(size_t count)
    {
        if (count > m_size) {
            if (!Reserve(count))
                return false;
            size_t i = m_size;
            try {
                for (; i < count; ++i)
                    new (&m_data[i]) E();
            } catch (...) {
                // Undoes a growth cut short by a throwing constructor. i is the index that failed:
                // with 2 old elements and a failure at 4, elements 3 and 2 are destroyed. m_size
                // has not been raised yet.
                while (i-- > m_size)
                    m_data[i].~E();
                throw;
            }
        } else {
            // Shrinking destroys the elements behind count but keeps the storage for later growth.
            for (size_t i = count; i < m_size; ++i)
                m_data[i].~E();
        }
        m_size = count;
        return true;
    }

    // The index of the new element, or InvalidIndex.
    size_t Add()
    {
        if (!Reserve(m_size + 1))
            return InvalidIndex;
        new (&m_data[m_size]) E();
        return m_size++;
    }
    size_t Add(const E& element)
    {
        if (!Reserve(m_size + 1))
            return InvalidIndex;
        new (&m_data[m_size]) E(element);
        return m_size++;
    }
    size_t Add(E&& element)
    {
        if (!Reserve(m_size + 1))
            return InvalidIndex;
        new (&m_data[m_size]) E(std::move(element));
        return m_size++;
    }
    // Inserts at index (at most the count); false when it cannot grow.
    bool InsertAt(size_t index, const E& element)
    {
        if (index > m_size)
            index = m_size;
        // The copy is made first because element may refer to a member of this array, which
        // Reserve or the shift below would move.
        E copy(element);
        if (!Reserve(m_size + 1))
            return false;
        // The slot behind the end is raw memory and cannot be assigned to, so E needs a default
        // constructor to fill it. The shift then runs from the end down, so that nothing is
        // overwritten before it has moved: x put at 1 in a, b, c gives a, x, b, c.
        new (&m_data[m_size]) E();
        for (size_t i = m_size; i > index; --i)
            m_data[i] = std::move(m_data[i - 1]);
        m_data[index] = std::move(copy);
        ++m_size;
        return true;
    }
    void RemoveAt(size_t index, size_t count = 1)
    {
        if (index >= m_size)
            return;
        // Compared by subtraction, since index + count could overflow for a huge count.
        if (count > m_size - index)
            count = m_size - index;
        // Closes the gap from the front and destroys the slots left over: taking 2 at index 1 from
        // a, b, c, d moves d to slot 1 and destroys slots 2 and 3.
        for (size_t i = index; i + count < m_size; ++i)
            m_data[i] = std::move(m_data[i + count]);
        for (size_t i = m_size - count; i < m_size; ++i)
            m_data[i].~E();
        m_size -= count;
    }
    void RemoveAll()
    {
        for (size_t i = 0; i < m_size; ++i)
            m_data[i].~E();
        std::free(m_data);
        m_data = nullptr;
        m_size = m_capacity = 0;
    }

private:
    void Swap(CAtlArray& other)
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }
    // Makes room without changing m_size. Growing by half keeps repeated Adds cheap: the capacity
    // goes 4, 6, 9, 13. New storage means that pointers and references into the old one are dead.
    bool Reserve(size_t wanted)
    {
        if (wanted <= m_capacity)
            return true;
        size_t cap = m_capacity < 4 ? 4 : m_capacity + m_capacity / 2;
        if (cap < wanted)
            cap = wanted;
        if (cap > SIZE_MAX / sizeof(E))
            return false;
        E* fresh = static_cast<E*>(std::malloc(cap * sizeof(E)));
        if (!fresh)
            return false;
        for (size_t i = 0; i < m_size; ++i) {
            // The moved-from element is destroyed at once, because std::free runs no destructors.
            new (&fresh[i]) E(std::move(m_data[i]));
            m_data[i].~E();
        }
        std::free(m_data);
        m_data = fresh;
        m_capacity = cap;
        return true;
    }

    E* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

#include "atlbase.h"

// A list that owns the objects it points to: added CAutoPtrs hand their
// objects over, removed ones come back as CAutoPtrs, and the rest are
// deleted with the list.
template <typename T> class CAutoPtrList {
public:
    CAutoPtrList() = default;
    // The inner list would destroy only the pointers, so the objects have to be deleted here.
    ~CAutoPtrList() { RemoveAll(); }
    CAutoPtrList(const CAutoPtrList&) = delete;
    CAutoPtrList& operator=(const CAutoPtrList&) = delete;

    size_t GetCount() const { return m_list.GetCount(); }
    bool IsEmpty() const { return m_list.IsEmpty(); }

    // On success the list owns the object and p is null; on failure (no
    // memory for the node) p still owns it and the result is null.
    POSITION AddTail(CAutoPtr<T>& p)
    {
        // p gives up the object only once the node exists, so exactly one side owns it at the end.
        // An empty p is added as a null entry.
        POSITION pos = m_list.AddTail(p.m_p);
        if (pos)
            p.Detach();
        return pos;
    }
    POSITION AddHead(CAutoPtr<T>& p)
    {
        POSITION pos = m_list.AddHead(p.m_p);
        if (pos)
            p.Detach();
        return pos;
    }
    CAutoPtr<T> RemoveHead() { return CAutoPtr<T>(m_list.RemoveHead()); }
    CAutoPtr<T> RemoveTail() { return CAutoPtr<T>(m_list.RemoveTail()); }
    void RemoveAt(POSITION pos)
    {
        delete m_list.GetAt(pos);
        m_list.RemoveAt(pos);
    }
    void RemoveAll()
    {
        // Each pointer leaves the list before its object is deleted, so a destructor that looks at
        // the list does not meet it.
        while (!m_list.IsEmpty())
            delete m_list.RemoveHead();
    }

    // These calls lend plain pointers and the list stays the owner: callers must not delete them
    // or use them after the entry is removed.
    T* GetHead() const { return m_list.GetHead(); }
    T* GetTail() const { return m_list.GetTail(); }
    POSITION GetHeadPosition() const { return m_list.GetHeadPosition(); }
    POSITION GetTailPosition() const { return m_list.GetTailPosition(); }
    T* GetNext(POSITION& pos) const { return m_list.GetNext(pos); }
    T* GetPrev(POSITION& pos) const { return m_list.GetPrev(pos); }
    T* GetAt(POSITION pos) const { return m_list.GetAt(pos); }

private:
    CAtlList<T*> m_list;
};
