// nMap: the program's hash map. It keeps its entries in insertion order,
// presents them through a lazily built position index that can be sorted
// (stable merge sort by a value or key comparison) and keeps a selection
// flag per entry.
//
//   nMap<int, int, CString, const CString&> names;
//   names[7] = "seven";                       // find or insert
//   if (names.Lookup(7)) ...
//   names.SetAt(7, "again");                  // appends, no duplicate check
//   POSITION pos = names.GetStartPosition();  // insertion order, always
//   while (pos) { CString& v = names.GetNext(pos); ... }
//   names.SortBy(CompareNames, 0);            // index sorted, list untouched
//   CString* first = names.GetAtIndex(0);     // by index position
//   names.SetSelected(0, true); names.MoveSelected(3); names.RemoveSelected();
//
// Keys reach the map through HashKey (of an ARG_KEY and of a stored KEY; both
// must agree) and CompareElements(const KEY*, ARG_KEY), found unqualified:
// 4-byte keys (integers, handles, pointers) hash as key >> 4, text keys as
// h = h * 33 + c over signed characters, GUIDs by Data1 >> 4. Other key types
// overload the helpers next to their class (nFilePath.h, kstListEntry.h).
//
// The bucket table is built by the first lookup with floor(count * 1.25 + 1)
// buckets and rebuilt to that size whenever operator[] inserts a key and the
// count reaches 0.7 x the bucket count. SetAt and AddNew skip the table.
// Entries live in blocks of blockSize entries and never move, so value
// pointers stay valid until their entry is removed. No locks.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include <windows.h>

#include "AfxDefs.h"
#include "AfxString.h"
#include "nArray.h"

// ---- key helpers -------------------------------------------------------------

// 4-byte keys: integers, enums, handles and pointers.
template <class ARG_KEY> inline unsigned int HashKey(ARG_KEY key)
{
    // The shift needs a 4-byte key, so a wider type stops the build here instead of losing bits.
    // Sixteen neighbouring integers share a hash: 0 to 15 give 0, and 32 gives 2.
    static_assert(sizeof(ARG_KEY) == 4, "nMap: give this key type its own HashKey");
    if constexpr (std::is_pointer<ARG_KEY>::value)
        return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(key)) >> 4;
    else
        return static_cast<unsigned int>(key) >> 4;
}

// Texts (the argument type of CString and nFilePath maps).
inline unsigned int HashKey(const char* text)
{
    // A null text hashes to 0 like an empty one, which matches CompareElements treating null as
    // "". For "ab" the result is 97 * 33 + 98 = 3299; longer texts wrap modulo 2^32.
    unsigned int hash = 0;
    if (text)
        for (; *text; ++text)
            hash = hash * 33 + static_cast<unsigned int>(static_cast<int>(static_cast<signed char>(*text)));
    return hash;
}
inline unsigned int HashKey(const CString& text)
{
    // The cast selects the character overload, so a stored CString and a const char* argument with
    // the same text reach the same bucket.
    return HashKey(static_cast<const char*>(text));
}

inline unsigned int HashKey(const GUID& guid)
{
    // GUIDs that differ only after Data1 fall into the same chain; the full memcmp in
    // CompareElements tells them apart.
    return static_cast<unsigned int>(guid.Data1) >> 4;
}

template <class KEY, class ARG_KEY> inline bool CompareElements(const KEY* key, ARG_KEY argument)
{
    // Used for key types without an overload of their own; the stored key's == against the
    // argument type decides equality.
    return *key == argument;
}
inline bool CompareElements(const CString* key, const char* argument)
{
    // A null argument finds the entry with the empty key, in step with its hash of 0. The
    // comparison is case-sensitive.
    return std::strcmp(*key, argument ? argument : "") == 0;
}
inline bool CompareElements(const GUID* key, const GUID& argument)
{
    return std::memcmp(key, &argument, sizeof(GUID)) == 0;
}

// A stored key in the form the map's operations take it: the key itself, or
// its address for maps whose argument type is a pointer to the key
// (the convert list).
template <class ARG_KEY, class KEY> inline ARG_KEY AsKeyArgument(const KEY& key)
{
    // Only a pointer to a class that KEY is or derives from takes the address branch. A const
    // char* argument for a CString key has the pointee char, which is no class, so the key is
    // converted instead. A map whose KEY is itself a pointer also passes the key unchanged.
    typedef typename std::remove_cv<typename std::remove_pointer<ARG_KEY>::type>::type Pointee;
    if constexpr (std::is_pointer<ARG_KEY>::value && std::is_class<Pointee>::value &&
                  std::is_base_of<Pointee, KEY>::value)
        return const_cast<ARG_KEY>(static_cast<const Pointee*>(&key));
    else
        return static_cast<ARG_KEY>(key);
}

// ---- the map -----------------------------------------------------------------

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class nMap {
public:
    // One entry. The selection flag comes first; key and value last.
    struct CAssoc {
        unsigned char selected;
        // While an entry is unused this same field links it into the free list, so it must be read
        // before the entry is freed.
        CAssoc* pNext;  // insertion order
        CAssoc* pPrev;
        CAssoc* pHashNext;  // hash chain
        // Valid only while a hash table exists: building the table or inserting through operator[]
        // sets it, and RemoveAssoc uses it to find the chain without hashing again.
        unsigned int nBucket;
        KEY key;
        VALUE value;
    };
    // Negative or zero keeps the left entry first, positive puts the right one first. The
    // parameter is handed through unchanged from SortBy.
    typedef int (*ValueCompare)(const VALUE*, const VALUE*, intptr_t parameter);
    typedef int (*KeyCompare)(const KEY*, const KEY*, intptr_t parameter);

    explicit nMap(int blockSize = 10) : m_nBlockSize(blockSize < 1 ? 10 : blockSize) {}
    nMap(const nMap&) = delete;
    nMap& operator=(const nMap&) = delete;
    virtual bool SetCurrentIndex(int index);
    virtual ~nMap() { RemoveAll(); }

    // Read-only views of the counts.
    const int& m_SelectedCount = m_nSelected;
    // A reference to the live counter, so it follows insertions and removals without being
    // updated.
    const int& m_Count = m_nCount;

    int GetCount() const { return m_nCount; }
    int GetSize() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    int GetSelectedCount() const { return m_nSelected; }
    // Buckets of the table; 0 while there is none (17 before the first use).
    unsigned int GetHashTableSize() const { return m_nHashTableSize; }
    bool HasHashTable() const { return m_pHashTable != nullptr; }

    // The reference stays usable across later insertions and table rebuilds, because those relink
    // entries without moving them.
    VALUE& operator[](ARG_KEY key);
    bool Lookup(ARG_KEY key);
    bool Lookup(ARG_KEY key, VALUE& value);
    // Does not drop the index. A value changed through this pointer keeps its old place in a
    // sorted view until the index is next rebuilt.
    VALUE* LookupValue(ARG_KEY key);  // the stored value, or null
    VALUE* SetAt(ARG_KEY key, ARG_VALUE value);
    // The value is left as constructed for the caller to fill in. An equal key already present is
    // not looked for.
    VALUE* AddNew(ARG_KEY key);
    bool RemoveKey(ARG_KEY key);
    void RemoveAll();

    // The position is the address of the head entry, and null for an empty map.
    POSITION GetStartPosition() const { return reinterpret_cast<POSITION>(m_pHead); }
    VALUE& GetNext(POSITION& position) const;
    VALUE& GetNext(POSITION& position, const KEY*& key) const;

    // By position in the index (built when missing). Null outside 0..count-1.
    VALUE* GetAtIndex(int index);
    VALUE* GetValueAt(int index) { return GetAtIndex(index); }
    KEY* GetKeyAt(int index);
    int FindPosition(ARG_KEY key);  // -1 when absent
    // Adding an entry makes it the current one; removing an entry, even a different one, leaves
    // the map with no current entry.
    int GetCurrentIndex();          // -1 when there is no current entry
    VALUE* GetCurrentValue() { return m_pCurrent ? &m_pCurrent->value : nullptr; }

    bool SortBy(ValueCompare compare, intptr_t parameter);
    bool SortByKey(KeyCompare compare, intptr_t parameter);
    // With dropOnly the index is just discarded and the next access by position builds it again;
    // otherwise it is built at once.
    void RebuildIndex(bool dropOnly);

    bool IsSelected(int index);
    bool SetSelected(int index, bool selected);
    bool SetSelectedRange(int from, int to, bool selected);
    bool DeselectAll();
    int RemoveSelected();
    bool MoveSelected(int position);
    // Appends copies of the selected entries, in list order, to other.
    void CopySelected(nMap& other) const;

    // Sets bucket on a miss too, so that operator[] can link a new entry without hashing twice.
    CAssoc* GetAssocAt(ARG_KEY key, unsigned int& bucket);

protected:
    CAssoc* NewAssoc();
    void FreeAssoc(CAssoc* assoc);
    void BuildHashTable(unsigned int size, bool allocate);
    void FreeHashTable();
    // Unlinks the entry from its chain (when there is a table) and frees it.
    void RemoveAssoc(CAssoc* assoc);
    void EnsureIndex()
    {
        // An empty map keeps no index, so a null m_pIndex is normal there and callers must check
        // the range first.
        if (!m_pIndex && m_nCount > 0)
            RebuildIndex(false);
    }
    CAssoc* AssocAtIndex(int index)
    {
        // The range check comes before the build, so an index outside the range costs nothing and
        // an empty map never reaches the array access.
        if (index < 0 || index >= m_nCount)
            return nullptr;
        EnsureIndex();
        return m_pIndex[index];
    }
    // Gives 1 for no entries and 13 for ten (12.5 + 1, rounded down). It is never 0, so the bucket
    // modulus always has a divisor.
    static unsigned int TableSizeFor(int count) { return static_cast<unsigned int>(std::floor(count * 1.25 + 1.0)); }

    intptr_t m_KeyCompareParameter = 0;
    intptr_t m_ValueCompareParameter = 0;
    // At most one of the two comparisons is set, since SortBy and SortByKey clear each other's.
    // The setting outlives the index, so a rebuild after an insertion sorts the same way again.
    ValueCompare m_pValueCompare = nullptr;
    KeyCompare m_pKeyCompare = nullptr;
    CAssoc** m_pHashTable = nullptr;
    // The initial 17 allocates nothing; the first lookup sees a null table and replaces the number
    // with a size taken from the count.
    unsigned int m_nHashTableSize = 17;
    // Null means stale or not built. Code that adds, removes or reorders entries must drop it
    // first, since it holds plain entry addresses.
    CAssoc** m_pIndex = nullptr;  // entries in presentation order
    int m_nCount = 0;
    int m_nSelected = 0;
    CAssoc* m_pCurrent = nullptr;
    // Belongs to the present index: it returns to -1 when the index is dropped and is found again
    // from m_pCurrent on a rebuild.
    int m_nCurrentIndex = -1;
    CAssoc* m_pFreeList = nullptr;
    CAssoc* m_pHead = nullptr;
    CAssoc* m_pTail = nullptr;
    struct Block {
        Block* pNext;
    };
    // Newest block first. Removing single entries returns them to the free list; the blocks
    // themselves are released only by RemoveAll, which also runs when the last entry goes.
    Block* m_pBlocks = nullptr;
    int m_nBlockSize;

private:
    // Rounds the link up to the entry's alignment so that the first entry behind it is aligned. A
    // 4-byte link with 8-byte alignment gives (4 + 7) / 8 * 8 = 8.
    static constexpr size_t kBlockHeader = (sizeof(Block) + alignof(CAssoc) - 1) / alignof(CAssoc) * alignof(CAssoc);
    int Compare(const CAssoc* left, const CAssoc* right) const
    {
        // Called only while sorting, when one of the two comparisons is set; with both null the
        // key call would go through a null pointer.
        if (m_pValueCompare)
            return m_pValueCompare(&left->value, &right->value, m_ValueCompareParameter);
        return m_pKeyCompare(&left->key, &right->key, m_KeyCompareParameter);
    }
    void MergeSort(CAssoc** items, CAssoc** scratch, int lo, int hi);
};

// ---- implementation ------------------------------------------------------------

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
typename nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::CAssoc* nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::NewAssoc()
{
    // A block is raw storage: its entries get a constructed key and value only when they are
    // handed out, and lose them again in FreeAssoc or RemoveAll.
    if (!m_pFreeList) {
        size_t bytes = kBlockHeader + static_cast<size_t>(m_nBlockSize) * sizeof(CAssoc);
        Block* block = static_cast<Block*>(nArrayDetail::AllocateBlock(bytes, 1));
        block->pNext = m_pBlocks;
        m_pBlocks = block;
        CAssoc* entries = reinterpret_cast<CAssoc*>(reinterpret_cast<unsigned char*>(block) + kBlockHeader);
        // Threaded backwards so that they are handed out in address order.
        for (int i = m_nBlockSize - 1; i >= 0; --i) {
            entries[i].pNext = m_pFreeList;
            m_pFreeList = &entries[i];
        }
    }
    CAssoc* assoc = m_pFreeList;
    // Remembered but not yet stored as the new head. If a constructor throws, the entry is still
    // on the free list and neither the list nor the count has changed.
    CAssoc* nextFree = assoc->pNext;
    ConstructElements(&assoc->key, 1);
    try {
        ConstructElements(&assoc->value, 1);
    } catch (...) {
        // The key was already built when the value's constructor failed, so it is destroyed before
        // the slot is left for reuse.
        DestructElements(&assoc->key, 1);
        throw;
    }
    m_pFreeList = nextFree;
    assoc->selected = 0;
    assoc->pHashNext = nullptr;
    assoc->nBucket = 0;
    assoc->pNext = nullptr;
    assoc->pPrev = m_pTail;
    if (m_pTail)
        m_pTail->pNext = assoc;
    else
        m_pHead = assoc;
    m_pTail = assoc;
    // The caller must have dropped the index before this point; otherwise the current entry and
    // m_nCurrentIndex would disagree.
    m_pCurrent = assoc;
    ++m_nCount;
    return assoc;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::FreeAssoc(CAssoc* assoc)
{
    // Expects the entry to be out of its hash chain and the index to be dropped, which RemoveAssoc
    // sees to. Only the insertion list, the counters and the free list are handled here.
    DestructElements(&assoc->value, 1);
    DestructElements(&assoc->key, 1);
    if (assoc->pPrev)
        assoc->pPrev->pNext = assoc->pNext;
    else
        m_pHead = assoc->pNext;
    if (assoc->pNext)
        assoc->pNext->pPrev = assoc->pPrev;
    else
        m_pTail = assoc->pPrev;
    bool wasSelected = assoc->selected != 0;
    // Overwrites the insertion link, so the neighbours have to be joined before this. The freed
    // slot is the next one handed out.
    assoc->pNext = m_pFreeList;
    m_pFreeList = assoc;
    m_pCurrent = nullptr;
    --m_nCount;
    if (wasSelected)
        --m_nSelected;
    // The list is already empty, so nothing is destroyed twice; this releases the blocks, the hash
    // table and the index.
    if (m_nCount == 0)
        RemoveAll();
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::BuildHashTable(unsigned int size, bool allocate)
{
    // The old table is freed before the new one is allocated, so a failed allocation leaves the
    // map without a table and the next lookup tries again.
    FreeHashTable();
    if (allocate && size > 0) {
        m_pHashTable = static_cast<CAssoc**>(nArrayDetail::AllocateBlock(size, sizeof(CAssoc*)));
        std::memset(m_pHashTable, 0, size * sizeof(CAssoc*));
    }
    m_nHashTableSize = size;
    if (!m_pHashTable)
        return;
    // Entries are put at the front of their chain, so among duplicate keys the one latest in the
    // list is found first. With 13 buckets, integer key 100 hashes to 6 and lands in bucket 6.
    for (CAssoc* assoc = m_pHead; assoc; assoc = assoc->pNext) {
        unsigned int bucket = HashKey(assoc->key) % size;
        assoc->nBucket = bucket;
        assoc->pHashNext = m_pHashTable[bucket];
        m_pHashTable[bucket] = assoc;
    }
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::FreeHashTable()
{
    if (m_pHashTable)
        nArrayDetail::FreeBlock(m_pHashTable);
    m_pHashTable = nullptr;
    // With the size at 0 no bucket may be computed until a table is built. The chain links and
    // bucket numbers left in the entries are stale from here on.
    m_nHashTableSize = 0;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
typename nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::CAssoc*
nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetAssocAt(ARG_KEY key, unsigned int& bucket)
{
    // Even a lookup in an empty map builds a table, of one bucket.
    if (!m_pHashTable)
        BuildHashTable(TableSizeFor(m_nCount), true);
    bucket = HashKey(key) % m_nHashTableSize;
    for (CAssoc* assoc = m_pHashTable[bucket]; assoc; assoc = assoc->pHashNext)
        if (CompareElements(&assoc->key, key))
            return assoc;
    return nullptr;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
VALUE& nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::operator[](ARG_KEY key)
{
    // Dropped even when the key exists, since the caller may change the returned value and with it
    // the sort order. The current entry is kept, but its position is worked out anew.
    RebuildIndex(true);
    unsigned int bucket;
    CAssoc* assoc = GetAssocAt(key, bucket);
    if (assoc)
        return assoc->value;
    // NewAssoc leaves the hash table alone, so the bucket found by the lookup still holds.
    assoc = NewAssoc();
    assoc->nBucket = bucket;
    assoc->key = key;
    // The count already includes the new entry. A first insertion has 1 entry for 1 bucket, and 1
    // >= 0.7 leads to a rebuild with 2. With 13 buckets left from ten entries and only five
    // remaining, the next insertion compares 6 with 9.1 and just links the entry.
    if (static_cast<double>(m_nCount) >= 0.7 * static_cast<double>(m_nHashTableSize)) {
        // The rebuild walks the whole list, the new entry included.
        BuildHashTable(TableSizeFor(m_nCount), true);
        return assoc->value;
    }
    assoc->pHashNext = m_pHashTable[bucket];
    m_pHashTable[bucket] = assoc;
    return assoc->value;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
bool nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::Lookup(ARG_KEY key)
{
    unsigned int bucket;
    return GetAssocAt(key, bucket) != nullptr;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
bool nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::Lookup(ARG_KEY key, VALUE& value)
{
    unsigned int bucket;
    CAssoc* assoc = GetAssocAt(key, bucket);
    if (!assoc)
        return false;
    // Reached only on a hit; on a miss the caller's variable keeps its former content.
    value = assoc->value;
    return true;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
VALUE* nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::LookupValue(ARG_KEY key)
{
    unsigned int bucket;
    CAssoc* assoc = GetAssocAt(key, bucket);
    return assoc ? &assoc->value : nullptr;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
VALUE* nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::SetAt(ARG_KEY key, ARG_VALUE value)
{
    // The value may live in this map: copy it before anything moves.
    VALUE copy(value);
    VALUE* stored = AddNew(key);
    *stored = copy;
    return stored;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
VALUE* nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::AddNew(ARG_KEY key)
{
    // The new entry is not put into a chain, so a table left in place would miss it. A run of
    // appends costs no hashing, but a lookup after each one rebuilds the whole table.
    FreeHashTable();
    RebuildIndex(true);
    CAssoc* assoc = NewAssoc();
    assoc->key = key;
    return &assoc->value;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveAssoc(CAssoc* assoc)
{
    if (m_pHashTable) {
        // Walks the links rather than the entries, so the first entry of a chain is removed in the
        // same way as a later one.
        CAssoc** link = &m_pHashTable[assoc->nBucket];
        while (*link && *link != assoc)
            link = &(*link)->pHashNext;
        if (*link)
            *link = assoc->pHashNext;
    }
    // Must come before the entry is freed, as the index still holds its address.
    RebuildIndex(true);
    FreeAssoc(assoc);
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
bool nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveKey(ARG_KEY key)
{
    // Spares an empty map the building of a table. With duplicate keys one call removes a single
    // entry, the first in the chain.
    if (m_nCount == 0)
        return false;
    unsigned int bucket;
    CAssoc* assoc = GetAssocAt(key, bucket);
    if (!assoc)
        return false;
    RemoveAssoc(assoc);
    return true;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> void nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveAll()
{
    // The sort comparison is not reset here, so a map that is filled again is presented in the
    // same order as before.
    RebuildIndex(true);
    // Reading pNext after the destructors is possible because they end only the key and value; the
    // block memory is released further down.
    for (CAssoc* assoc = m_pHead; assoc; assoc = assoc->pNext) {
        DestructElements(&assoc->value, 1);
        DestructElements(&assoc->key, 1);
    }
    FreeHashTable();
    m_nCount = 0;
    m_nSelected = 0;
    m_pCurrent = nullptr;
    m_nCurrentIndex = -1;
    // The free entries lie inside the blocks about to be released, so the list must be forgotten
    // with them.
    m_pFreeList = nullptr;
    m_pHead = m_pTail = nullptr;
    while (m_pBlocks) {
        Block* next = m_pBlocks->pNext;
        nArrayDetail::FreeBlock(m_pBlocks);
        m_pBlocks = next;
    }
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
VALUE& nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetNext(POSITION& position) const
{
    CAssoc* assoc = reinterpret_cast<CAssoc*>(position);
    // Advances before returning, so the caller may remove the returned entry and carry on. The
    // position must not be null on entry; it becomes null after the last entry.
    position = reinterpret_cast<POSITION>(assoc->pNext);
    return assoc->value;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
VALUE& nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetNext(POSITION& position, const KEY*& key) const
{
    CAssoc* assoc = reinterpret_cast<CAssoc*>(position);
    position = reinterpret_cast<POSITION>(assoc->pNext);
    key = &assoc->key;
    return assoc->value;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
VALUE* nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetAtIndex(int index)
{
    CAssoc* assoc = AssocAtIndex(index);
    return assoc ? &assoc->value : nullptr;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
KEY* nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetKeyAt(int index)
{
    CAssoc* assoc = AssocAtIndex(index);
    return assoc ? &assoc->key : nullptr;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
int nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::FindPosition(ARG_KEY key)
{
    if (m_nCount == 0)
        return -1;
    unsigned int bucket;
    CAssoc* assoc = GetAssocAt(key, bucket);
    if (!assoc)
        return -1;
    EnsureIndex();
    // A linear search, as entries do not store their position. For a duplicate key it reports the
    // entry that the hash chain yields first.
    for (int i = 0; i < m_nCount; ++i)
        if (m_pIndex[i] == assoc)
            return i;
    return -1;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
int nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetCurrentIndex()
{
    EnsureIndex();
    return m_nCurrentIndex;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
bool nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::SetCurrentIndex(int index)
{
    if (index < 0 || index >= m_nCount)
        return false;
    // The index must exist before the position is stored, because building it would overwrite
    // m_nCurrentIndex.
    EnsureIndex();
    m_pCurrent = m_pIndex[index];
    m_nCurrentIndex = index;
    return true;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
bool nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::SortBy(ValueCompare compare, intptr_t parameter)
{
    // With a null comparison both are cleared and the index returns to list order. The sort always
    // starts from the list, so an earlier sort does not influence ties.
    m_pKeyCompare = nullptr;
    m_pValueCompare = compare;
    m_ValueCompareParameter = parameter;
    RebuildIndex(false);
    return true;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
bool nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::SortByKey(KeyCompare compare, intptr_t parameter)
{
    m_pValueCompare = nullptr;
    m_pKeyCompare = compare;
    m_KeyCompareParameter = parameter;
    RebuildIndex(false);
    return true;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::MergeSort(CAssoc** items, CAssoc** scratch, int lo, int hi)
{
    // Both bounds are inclusive, and scratch needs as many slots as items. For 3, 1, 2 the middle
    // is 1: the left run becomes 1, 3, the right run is 2, and the merge gives 1, 2, 3.
    if (lo >= hi)
        return;
    int mid = (lo + hi) / 2;
    MergeSort(items, scratch, mid + 1, hi);
    MergeSort(items, scratch, lo, mid);
    int left = lo, right = mid + 1, out = lo;
    while (left <= mid && right <= hi) {
        // Ties take the left run: equal entries keep their order.
        if (Compare(items[left], items[right]) <= 0)
            scratch[out++] = items[left++];
        else
            scratch[out++] = items[right++];
    }
    // One run is used up by now, so only one of these two loops has anything left to copy.
    while (left <= mid)
        scratch[out++] = items[left++];
    while (right <= hi)
        scratch[out++] = items[right++];
    for (int i = lo; i <= hi; ++i)
        items[i] = scratch[i];
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RebuildIndex(bool dropOnly)
{
    // Reset first, so that an early return or an exception leaves no position without an index
    // behind it.
    m_nCurrentIndex = -1;
    if (m_pIndex) {
        nArrayDetail::FreeBlock(m_pIndex);
        m_pIndex = nullptr;
    }
    if (dropOnly || m_nCount == 0)
        return;
    CAssoc** index = static_cast<CAssoc**>(nArrayDetail::AllocateBlock(static_cast<size_t>(m_nCount), sizeof(CAssoc*)));
    int n = 0;
    for (CAssoc* assoc = m_pHead; assoc; assoc = assoc->pNext)
        index[n++] = assoc;
    if (m_pValueCompare || m_pKeyCompare) {
        CAssoc** scratch = nullptr;
        // The allocation or the comparison may throw. The new index is not yet stored in the
        // member, so freeing it leaves the map in the dropped state and a later access builds it
        // again.
        try {
            scratch =
                static_cast<CAssoc**>(nArrayDetail::AllocateBlock(static_cast<size_t>(m_nCount), sizeof(CAssoc*)));
            MergeSort(index, scratch, 0, m_nCount - 1);
        } catch (...) {
            if (scratch)
                nArrayDetail::FreeBlock(scratch);
            nArrayDetail::FreeBlock(index);
            throw;
        }
        nArrayDetail::FreeBlock(scratch);
    }
    m_pIndex = index;
    // The current entry is followed by address through the sort. After adding 30, 10, 20 the
    // current one is 20 at position 2; sorted upwards it is found at position 1.
    if (m_pCurrent)
        for (int i = 0; i < m_nCount; ++i)
            if (index[i] == m_pCurrent) {
                m_nCurrentIndex = i;
                break;
            }
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
bool nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::IsSelected(int index)
{
    CAssoc* assoc = AssocAtIndex(index);
    return assoc && assoc->selected;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
bool nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::SetSelected(int index, bool selected)
{
    CAssoc* assoc = AssocAtIndex(index);
    // Returning early when the flag already has the wanted state keeps m_nSelected equal to the
    // number of flagged entries.
    if (!assoc || (assoc->selected != 0) == selected)
        return false;
    assoc->selected = selected ? 1 : 0;
    m_nSelected += selected ? 1 : -1;
    return true;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
bool nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::SetSelectedRange(int from, int to, bool selected)
{
    // The ends may come in either order and outside the map: (5, -2) with four entries becomes 0
    // to 3. An empty map gives 0 to -1, so the loop does not run.
    if (from > to) {
        int t = from;
        from = to;
        to = t;
    }
    if (from < 0)
        from = 0;
    if (to >= m_nCount)
        to = m_nCount - 1;
    // All changes in one call go in the same direction, so comparing the count before and after
    // shows whether a flag changed.
    int before = m_nSelected;
    for (int i = from; i <= to; ++i)
        SetSelected(i, selected);
    return m_nSelected != before;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
bool nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::DeselectAll()
{
    // Goes through the list, so no index is built. The result is true even when nothing was
    // selected.
    for (CAssoc* assoc = m_pHead; assoc; assoc = assoc->pNext)
        assoc->selected = 0;
    m_nSelected = 0;
    return true;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
int nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveSelected()
{
    if (m_nSelected == 0)
        return 0;
    int removed = 0;
    CAssoc* assoc = m_pHead;
    while (assoc) {
        // Taken before the removal, because freeing the entry turns pNext into a free-list link,
        // and freeing the last one releases the block itself.
        CAssoc* next = assoc->pNext;
        if (assoc->selected) {
            // The entry itself, not the first of its key: duplicate keys
            // (SetAt) must not take an unselected twin along.
            RemoveAssoc(assoc);
            ++removed;
        }
        assoc = next;
    }
    RebuildIndex(true);
    return removed;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
bool nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::MoveSelected(int position)
{
    // The position counts in list order, even when the index is sorted. While a comparison is set,
    // the move therefore shows only among entries that compare equal.
    if (m_nCount < 2)
        return false;
    nArray<CAssoc*, CAssoc*> selected, rest;
    // For A B C D E with B and D selected and position 4, rest is A C E and splitAt is 2, giving A
    // C B D E. A position at or past the count moves the selection to the end, and 0 or less to
    // the front.
    int splitAt = 0;  // entries of rest that stood before position
    int i = 0;
    for (CAssoc* assoc = m_pHead; assoc; assoc = assoc->pNext, ++i) {
        // Dropping onto a selected entry is refused here, while no link has been changed yet.
        if (i == position && assoc->selected)
            return false;
        if (assoc->selected) {
            selected.Add(assoc);
        } else {
            rest.Add(assoc);
            if (i < position)
                splitAt = rest.GetSize();
        }
    }
    CAssoc* previous = nullptr;
    // Rewrites the links in place, which is why the walk over the old order has to be finished
    // first. Entries stay at their addresses, so the hash chains and value pointers remain valid.
    auto link = [&](CAssoc* assoc) {
        assoc->pPrev = previous;
        if (previous)
            previous->pNext = assoc;
        else
            m_pHead = assoc;
        previous = assoc;
    };
    for (int k = 0; k < splitAt; ++k)
        link(rest[k]);
    for (int k = 0; k < selected.GetSize(); ++k)
        link(selected[k]);
    for (int k = splitAt; k < rest.GetSize(); ++k)
        link(rest[k]);
    // At least two entries were linked, so previous is not null. The last entry may still carry a
    // link from its old place, which would otherwise leave the list without an end.
    previous->pNext = nullptr;
    m_pTail = previous;
    RebuildIndex(true);
    return true;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void nMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::CopySelected(nMap& other) const
{
    // The copies arrive unselected, and keys already present in other are added again rather than
    // replaced. The source flags stay as they are.
    for (CAssoc* assoc = m_pHead; assoc; assoc = assoc->pNext)
        if (assoc->selected)
            other.SetAt(AsKeyArgument<ARG_KEY>(assoc->key), assoc->value);
}
