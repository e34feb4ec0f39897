/*
 * Keeps CString values in two containers: a doubly linked list walked by POSITION and a growable
 * array. In the list a POSITION is a node pointer cast to an opaque type, and every insertion
 * builds its node in NewNode before linking it, so the links and m_nCount change together. In the
 * array, growth goes through SetSize, which asks Reserve for room and constructs or destroys
 * elements in raw malloc storage; moves inside or between blocks are plain byte copies. A node or
 * block that cannot be allocated ends in AfxThrowMemoryException, except in FreeExtra, which can
 * do without the new block.
 */
#include "AfxColl.h"

#include <new>
#include <stdlib.h>
#include <string.h>

#include "AfxException.h"

IMPLEMENT_DYNAMIC(CStringList, CObject)
IMPLEMENT_DYNAMIC(CStringArray, CObject)

// ---- CStringList ----

struct CStringList::Node {
    // NewNode fills this struct from a brace list in the order pNext, pPrev, data. Swapping the
    // two links here would still compile and would reverse them.
    Node* pNext;
    Node* pPrev;
    CString data;
};

namespace {
// Turns the null result of a nothrow new into the framework's memory exception, so callers can use
// the pointer without a test.
template <class T> T* Checked(T* p)
{
    if (!p)
        AfxThrowMemoryException();
    return p;
}
}  // namespace

CStringList::CStringList(INT_PTR) : m_pNodeHead(NULL), m_pNodeTail(NULL), m_nCount(0) {}

CStringList::CStringList(const CStringList& other) : CStringList()
{
    // The delegated constructor has already finished, so if an allocation throws here the
    // destructor still runs and frees the nodes added so far.
    AddTail(&other);
}

CStringList& CStringList::operator=(const CStringList& other)
{
    // Without this test, RemoveAll would empty the source before it is copied.
    if (this != &other) {
        RemoveAll();
        AddTail(&other);
    }
    return *this;
}

CStringList::~CStringList()
{
    RemoveAll();
}

// The new node points at its neighbours, but they do not point back yet: the caller links them and
// moves m_pNodeHead or m_pNodeTail. As the text is stored before any link changes, a throw leaves
// the list as it was.
CStringList::Node* CStringList::NewNode(LPCSTR value, Node* prev, Node* next)
{
    Node* node = Checked(new (std::nothrow) Node{next, prev, CString()});
    // No one else knows the node yet, so it must be deleted here if storing the text throws. The
    // count is raised only after that.
    try {
        node->data = value;
    } catch (...) {
        delete node;
        throw;
    }
    ++m_nCount;
    return node;
}

// The node must be unlinked by the caller first; this only deletes it and lowers the count.
void CStringList::FreeNode(Node* node)
{
    delete node;
    --m_nCount;
}

// The list must not be empty, as the head is dereferenced without a test. The same holds for
// GetTail, RemoveHead and RemoveTail.
CString& CStringList::GetHead()
{
    return m_pNodeHead->data;
}
const CString& CStringList::GetHead() const
{
    return m_pNodeHead->data;
}
CString& CStringList::GetTail()
{
    return m_pNodeTail->data;
}
const CString& CStringList::GetTail() const
{
    return m_pNodeTail->data;
}

CString CStringList::RemoveHead()
{
    Node* old = m_pNodeHead;
    // The text is moved out first, because deleting the node destroys its data.
    CString value = static_cast<CString&&>(old->data);
    m_pNodeHead = old->pNext;
    // Removing the last element must clear the other end too, or m_pNodeTail would point at a
    // freed node.
    if (m_pNodeHead)
        m_pNodeHead->pPrev = NULL;
    else
        m_pNodeTail = NULL;
    FreeNode(old);
    return value;
}

CString CStringList::RemoveTail()
{
    Node* old = m_pNodeTail;
    CString value = static_cast<CString&&>(old->data);
    m_pNodeTail = old->pPrev;
    if (m_pNodeTail)
        m_pNodeTail->pNext = NULL;
    else
        m_pNodeHead = NULL;
    FreeNode(old);
    return value;
}

POSITION CStringList::AddHead(LPCSTR newElement)
{
    Node* node = NewNode(newElement, NULL, m_pNodeHead);
    // In an empty list the new node becomes both head and tail.
    if (m_pNodeHead)
        m_pNodeHead->pPrev = node;
    else
        m_pNodeTail = node;
    m_pNodeHead = node;
    return reinterpret_cast<POSITION>(node);
}

POSITION CStringList::AddTail(LPCSTR newElement)
{
    Node* node = NewNode(newElement, m_pNodeTail, NULL);
    if (m_pNodeTail)
        m_pNodeTail->pNext = node;
    else
        m_pNodeHead = node;
    m_pNodeTail = node;
    return reinterpret_cast<POSITION>(node);
}

void CStringList::AddHead(const CStringList* pNewList)
{
    if (!pNewList)
        return;
    // Walk from the tail so that the list keeps its order at the head.
    for (Node* n = pNewList->m_pNodeTail; n; n = n->pPrev)
        AddHead(n->data);
}

void CStringList::AddTail(const CStringList* pNewList)
{
    if (!pNewList)
        return;
    // Appending a list to itself makes it longer during the walk. With [a, b] the fixed count
    // stops after two steps and gives [a, b, a, b]; following pNext alone would never reach the
    // end.
    INT_PTR count = pNewList->m_nCount;  // the list may be this one
    Node* n = pNewList->m_pNodeHead;
    for (INT_PTR i = 0; i < count && n; ++i, n = n->pNext)
        AddTail(n->data);
}

void CStringList::RemoveAll()
{
    for (Node* n = m_pNodeHead; n;) {
        // The link has to be read before its node is deleted.
        Node* next = n->pNext;
        delete n;
        n = next;
    }
    m_pNodeHead = m_pNodeTail = NULL;
    m_nCount = 0;
}

POSITION CStringList::GetHeadPosition() const
{
    return reinterpret_cast<POSITION>(m_pNodeHead);
}
POSITION CStringList::GetTailPosition() const
{
    return reinterpret_cast<POSITION>(m_pNodeTail);
}

// The position moves on before the element is returned, so a caller may keep the old position,
// pass it to RemoveAt and go on walking. rPosition must not be null on entry.
CString& CStringList::GetNext(POSITION& rPosition)
{
    Node* node = reinterpret_cast<Node*>(rPosition);
    rPosition = reinterpret_cast<POSITION>(node->pNext);
    return node->data;
}

const CString& CStringList::GetNext(POSITION& rPosition) const
{
    // Casting const away is harmless to the list: the other overload changes only rPosition.
    return const_cast<CStringList*>(this)->GetNext(rPosition);
}

CString& CStringList::GetPrev(POSITION& rPosition)
{
    Node* node = reinterpret_cast<Node*>(rPosition);
    rPosition = reinterpret_cast<POSITION>(node->pPrev);
    return node->data;
}

const CString& CStringList::GetPrev(POSITION& rPosition) const
{
    return const_cast<CStringList*>(this)->GetPrev(rPosition);
}

CString& CStringList::GetAt(POSITION position)
{
    return reinterpret_cast<Node*>(position)->data;
}

const CString& CStringList::GetAt(POSITION position) const
{
    return reinterpret_cast<Node*>(position)->data;
}

void CStringList::SetAt(POSITION pos, LPCSTR newElement)
{
    reinterpret_cast<Node*>(pos)->data = newElement;
}

// Joins the two neighbours, or moves the list's end where there is none. Taking b out of [a, b, c]
// points a at c and c at a; positions of the other elements stay valid.
void CStringList::RemoveAt(POSITION position)
{
    Node* node = reinterpret_cast<Node*>(position);
    if (node->pPrev)
        node->pPrev->pNext = node->pNext;
    else
        m_pNodeHead = node->pNext;
    if (node->pNext)
        node->pNext->pPrev = node->pPrev;
    else
        m_pNodeTail = node->pPrev;
    FreeNode(node);
}

POSITION CStringList::InsertBefore(POSITION position, LPCSTR newElement)
{
    if (!position)
        return AddHead(newElement);
    Node* old = reinterpret_cast<Node*>(position);
    // Takes over old's predecessor, which must be read before old->pPrev is overwritten below.
    Node* node = NewNode(newElement, old->pPrev, old);
    if (old->pPrev)
        old->pPrev->pNext = node;
    else
        m_pNodeHead = node;
    old->pPrev = node;
    return reinterpret_cast<POSITION>(node);
}

POSITION CStringList::InsertAfter(POSITION position, LPCSTR newElement)
{
    if (!position)
        return AddTail(newElement);
    Node* old = reinterpret_cast<Node*>(position);
    Node* node = NewNode(newElement, old, old->pNext);
    if (old->pNext)
        old->pNext->pPrev = node;
    else
        m_pNodeTail = node;
    old->pNext = node;
    return reinterpret_cast<POSITION>(node);
}

POSITION CStringList::Find(LPCSTR searchValue, POSITION startAfter) const
{
    // The start element itself is skipped, so passing the last result back in finds the next
    // match. A null searchValue is compared as an empty string.
    Node* n = startAfter ? reinterpret_cast<Node*>(startAfter)->pNext : m_pNodeHead;
    for (; n; n = n->pNext)
        if (n->data == (searchValue ? searchValue : ""))
            return reinterpret_cast<POSITION>(n);
    return NULL;
}

POSITION CStringList::FindIndex(INT_PTR nIndex) const
{
    if (nIndex < 0 || nIndex >= m_nCount)
        return NULL;
    // Follows one link per index, so the cost grows with nIndex: index 2 is two steps from the
    // head.
    Node* n = m_pNodeHead;
    while (nIndex-- > 0)
        n = n->pNext;
    return reinterpret_cast<POSITION>(n);
}

// ---- CStringArray ----
// Elements live in raw storage: the first m_nSize are constructed CStrings.

CStringArray::CStringArray() : m_pData(NULL), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) {}

CStringArray::CStringArray(const CStringArray& other) : CStringArray()
{
    Copy(other);
}

CStringArray& CStringArray::operator=(const CStringArray& other)
{
    if (this != &other)
        Copy(other);
    return *this;
}

CStringArray::~CStringArray()
{
    SetSize(0);
}

// Only enlarges the block. Both throws come before a member changes, so a failure leaves the array
// intact.
void CStringArray::Reserve(INT_PTR capacity)
{
    if (capacity <= m_nMaxSize)
        return;
    if (capacity > INT_PTR(0x7FFFFFF))
        AfxThrowMemoryException();
    CString* data = static_cast<CString*>(malloc(sizeof(CString) * static_cast<size_t>(capacity)));
    if (!data)
        AfxThrowMemoryException();
    // A CString is one pointer to its own buffer: it can be moved bytewise.
    if (m_nSize)
        memcpy(static_cast<void*>(data), static_cast<void*>(m_pData), sizeof(CString) * static_cast<size_t>(m_nSize));
    // The old block is freed without running destructors: its strings now live in the new block
    // and still own their buffers.
    free(m_pData);
    m_pData = data;
    m_nMaxSize = capacity;
}

void CStringArray::SetSize(INT_PTR nNewSize, INT_PTR nGrowBy)
{
    if (nGrowBy >= 0)
        m_nGrowBy = nGrowBy;
    if (nNewSize < 0)
        nNewSize = 0;
    // Size 0 gives the block back, while shrinking to another size keeps the capacity. The growth
    // step survives both.
    if (nNewSize == 0) {
        for (INT_PTR i = 0; i < m_nSize; ++i)
            m_pData[i].~CString();
        free(m_pData);
        m_pData = NULL;
        m_nSize = m_nMaxSize = 0;
        return;
    }
    if (nNewSize > m_nMaxSize) {
        // With no step set, the array grows by an eighth of its size, held between 4 and 1024. A
        // full array of 80 asked for 81 gets room for 90; an empty one asked for 1 gets 4.
        INT_PTR step = m_nGrowBy;
        if (step == 0) {
            step = m_nSize / 8;
            step = step < 4 ? 4 : step > 1024 ? 1024 : step;
        }
        Reserve(nNewSize < m_nMaxSize + step ? m_nMaxSize + step : nNewSize);
    }
    // At most one of these two loops runs. Slots past m_nSize are raw memory, so they need
    // placement new rather than assignment.
    for (INT_PTR i = m_nSize; i < nNewSize; ++i)
        new (&m_pData[i]) CString();
    for (INT_PTR i = nNewSize; i < m_nSize; ++i)
        m_pData[i].~CString();
    m_nSize = nNewSize;
}

void CStringArray::FreeExtra()
{
    if (m_nSize == m_nMaxSize)
        return;
    // RemoveAt can empty the array and still leave it a block; SetSize(0) frees it.
    if (m_nSize == 0) {
        SetSize(0);
        return;
    }
    CString* data = static_cast<CString*>(malloc(sizeof(CString) * static_cast<size_t>(m_nSize)));
    if (!data)
        return;  // keeping the larger block loses nothing
    memcpy(static_cast<void*>(data), static_cast<void*>(m_pData), sizeof(CString) * static_cast<size_t>(m_nSize));
    free(m_pData);
    m_pData = data;
    m_nMaxSize = m_nSize;
}

const CString& CStringArray::GetAt(INT_PTR nIndex) const
{
    return m_pData[nIndex];
}
CString& CStringArray::ElementAt(INT_PTR nIndex)
{
    return m_pData[nIndex];
}
void CStringArray::SetAt(INT_PTR nIndex, LPCSTR newElement)
{
    m_pData[nIndex] = newElement;
}

void CStringArray::SetAtGrow(INT_PTR nIndex, LPCSTR newElement)
{
    if (nIndex < 0)
        nIndex = 0;
    CString value(newElement);  // newElement may live in this array
    // Skipped slots become empty strings: setting index 5 in an array of 2 makes the size 6, with
    // 2 to 4 empty.
    if (nIndex >= m_nSize)
        SetSize(nIndex + 1);
    m_pData[nIndex] = static_cast<CString&&>(value);
}

INT_PTR CStringArray::Add(LPCSTR newElement)
{
    INT_PTR index = m_nSize;
    SetAtGrow(index, newElement);
    return index;
}

INT_PTR CStringArray::Append(const CStringArray& src)
{
    INT_PTR old = m_nSize;
    INT_PTR count = src.m_nSize;
    // Appending to itself works from a snapshot, so the recursion goes one level deep.
    if (&src == this) {
        CStringArray copy(src);
        return Append(copy);
    }
    SetSize(old + count);
    for (INT_PTR i = 0; i < count; ++i)
        m_pData[old + i] = src.m_pData[i];
    return old;
}

void CStringArray::Copy(const CStringArray& src)
{
    if (&src == this)
        return;
    // Brings the size into line first, so that each assignment below has a constructed target.
    SetSize(src.m_nSize);
    for (INT_PTR i = 0; i < src.m_nSize; ++i)
        m_pData[i] = src.m_pData[i];
}

void CStringArray::InsertAt(INT_PTR nIndex, LPCSTR newElement, INT_PTR nCount)
{
    if (nCount <= 0)
        return;
    if (nIndex < 0)
        nIndex = 0;
    CString value(newElement);
    if (nIndex >= m_nSize) {
        // Inserting past the end leaves empty strings between the old end and nIndex.
        SetSize(nIndex + nCount);
    } else {
        INT_PTR old = m_nSize;
        // Putting 2 elements at index 1 of 5 makes the size 7, destroys the empty 5 and 6, moves 1
        // to 4 onto 3 to 6, and constructs 1 and 2 anew. The old bytes in the gap must not be
        // destroyed, as their buffers belong to the moved strings.
        SetSize(old + nCount);
        // Destroy the new tail elements, shift bytewise, re-create the gap.
        for (INT_PTR i = old; i < old + nCount; ++i)
            m_pData[i].~CString();
        memmove(static_cast<void*>(m_pData + nIndex + nCount), static_cast<void*>(m_pData + nIndex),
                sizeof(CString) * static_cast<size_t>(old - nIndex));
        for (INT_PTR i = nIndex; i < nIndex + nCount; ++i)
            new (&m_pData[i]) CString();
    }
    for (INT_PTR i = nIndex; i < nIndex + nCount; ++i)
        m_pData[i] = value;
}

void CStringArray::InsertAt(INT_PTR nStartIndex, const CStringArray* pNewArray)
{
    if (!pNewArray || pNewArray->m_nSize == 0)
        return;
    // The same clamp as the element form, which places the first element.
    if (nStartIndex < 0)
        nStartIndex = 0;
    // The source may be this array, whose elements are about to move.
    CStringArray copy(*pNewArray);
    // Opens the whole gap with one shift, filling it with the first element; the loop then
    // overwrites the rest.
    InsertAt(nStartIndex, copy.m_pData[0], copy.m_nSize);
    for (INT_PTR i = 1; i < copy.m_nSize; ++i)
        m_pData[nStartIndex + i] = copy.m_pData[i];
}

void CStringArray::RemoveAt(INT_PTR nIndex, INT_PTR nCount)
{
    if (nIndex < 0 || nCount <= 0 || nIndex >= m_nSize)
        return;
    // Compared by subtraction, so a huge nCount cannot overflow. RemoveAt(3, 10) on 5 elements
    // removes 2.
    if (nCount > m_nSize - nIndex)
        nCount = m_nSize - nIndex;
    for (INT_PTR i = nIndex; i < nIndex + nCount; ++i)
        m_pData[i].~CString();
    // Closes the gap bytewise. The slots left over at the end count as raw memory again, and the
    // capacity stays.
    memmove(static_cast<void*>(m_pData + nIndex), static_cast<void*>(m_pData + nIndex + nCount),
            sizeof(CString) * static_cast<size_t>(m_nSize - nIndex - nCount));
    m_nSize -= nCount;
}
