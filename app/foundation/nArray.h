// nArray: the program's growable array, and the per-type element helpers
// that nArray and nMap reach their element types through.
//
//   nArray<CString, const char*> names;
//   names.Add("a.mpg");                // index of the new element
//   names.SetSize(10);                 // new elements default-constructed
//   names[3] = "b.mpg";                // no index check: 0 <= i < GetSize()
//   names.SetAtGrow(20, "c.mpg");      // grows to 21 first
//   names.InsertAt(0, "first", 2);     // two copies before element 0
//   names.RemoveAt(1);                 // closes the gap
//
// New elements are zero-filled and then default-constructed, so scalars and
// pointers start at 0. Elements keep their values and stay valid when the
// block is relocated, also for types that point into themselves
// (nFilePath): such types are moved element by element; trivially copyable
// ones are copied with MemCopy.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "AfxException.h"
#include "AfxObject.h"

// Copies count bytes, four at a time while four remain, then the rest byte
// by byte. The ranges must not overlap.
void MemCopy(void* destination, const void* source, int count);

// Element helpers. An instance may overload them for its own types; the
// templates call them unqualified.
template <class TYPE> inline void ConstructElements(TYPE* elements, int count)
{
    if (count <= 0)
        return;
    std::memset(static_cast<void*>(elements), 0, static_cast<size_t>(count) * sizeof(TYPE));
    for (int i = 0; i < count; ++i)
        ::new (static_cast<void*>(elements + i)) TYPE;
}

template <class TYPE> inline void DestructElements(TYPE* elements, int count)
{
    for (int i = 0; i < count; ++i)
        elements[i].~TYPE();
}

namespace nArrayDetail {
// Raw storage for count elements; the class library's out-of-memory
// exception when it cannot be had (also when the byte count overflows).
void* AllocateBlock(size_t count, size_t elementSize);
void FreeBlock(void* block);
}  // namespace nArrayDetail

template <class TYPE, class ARG_TYPE = const TYPE&> class nArray : public CObject {
public:
    nArray() = default;
    nArray(const nArray& other) : CObject() { Append(other); }
    nArray& operator=(const nArray& other)
    {
        if (this != &other) {
            RemoveAll();
            Append(other);
        }
        return *this;
    }
    ~nArray() override { SetSize(0, -1); }

    int GetSize() const { return m_nSize; }
    int GetCount() const { return m_nSize; }
    bool IsEmpty() const { return m_nSize == 0; }
    int GetUpperBound() const { return m_nSize - 1; }
    int GetAllocatedSize() const { return m_nMaxSize; }
    TYPE* GetData() { return m_pData; }
    const TYPE* GetData() const { return m_pData; }

    TYPE& operator[](int index) { return m_pData[index]; }
    const TYPE& operator[](int index) const { return m_pData[index]; }
    TYPE& ElementAt(int index) { return m_pData[index]; }
    const TYPE& GetAt(int index) const { return m_pData[index]; }
    void SetAt(int index, ARG_TYPE element) { m_pData[index] = element; }

    void SetSize(int newSize, int growBy = -1);
    int Add(ARG_TYPE element)
    {
        int index = m_nSize;
        SetAtGrow(index, element);
        return index;
    }
    void SetAtGrow(int index, ARG_TYPE element);
    void RemoveAll() { SetSize(0, -1); }
    void InsertAt(int index, ARG_TYPE element, int count = 1);
    // Out-of-range parts of [index, index + count) are ignored.
    void RemoveAt(int index, int count = 1);
    int Append(const nArray& other);

private:
    static constexpr bool kPlain = std::is_trivially_copyable<TYPE>::value;
    // Moves count live elements from source into raw storage at destination;
    // the sources are gone afterwards.
    static void Relocate(TYPE* destination, TYPE* source, int count);

    TYPE* m_pData = nullptr;  // null exactly when m_nMaxSize is 0
    int m_nSize = 0;
    int m_nMaxSize = 0;
    int m_nGrowBy = 0;  // 0: automatic
};

template <class TYPE, class ARG_TYPE> void nArray<TYPE, ARG_TYPE>::Relocate(TYPE* destination, TYPE* source, int count)
{
    if (count <= 0)
        return;
    if constexpr (kPlain) {
        MemCopy(destination, source, static_cast<int>(static_cast<size_t>(count) * sizeof(TYPE)));
    } else {
        for (int i = 0; i < count; ++i) {
            ::new (static_cast<void*>(destination + i)) TYPE(std::move(source[i]));
            source[i].~TYPE();
        }
    }
}

template <class TYPE, class ARG_TYPE> void nArray<TYPE, ARG_TYPE>::SetSize(int newSize, int growBy)
{
    if (newSize < 0)
        newSize = 0;
    if (growBy != -1)
        m_nGrowBy = growBy;

    if (newSize == 0) {
        if (m_pData) {
            DestructElements(m_pData, m_nSize);
            nArrayDetail::FreeBlock(m_pData);
            m_pData = nullptr;
        }
        m_nSize = m_nMaxSize = 0;
        return;
    }
    if (!m_pData) {
        m_pData = static_cast<TYPE*>(nArrayDetail::AllocateBlock(static_cast<size_t>(newSize), sizeof(TYPE)));
        ConstructElements(m_pData, newSize);
        m_nSize = m_nMaxSize = newSize;
        return;
    }
    if (newSize <= m_nMaxSize) {
        if (newSize > m_nSize)
            ConstructElements(m_pData + m_nSize, newSize - m_nSize);
        else if (newSize < m_nSize)
            DestructElements(m_pData + newSize, m_nSize - newSize);
        m_nSize = newSize;
        return;
    }

    int step = m_nGrowBy;
    if (step == 0) {
        step = m_nSize / 8;
        step = step < 4 ? 4 : (step > 1024 ? 1024 : step);
    }
    LONGLONG wanted = static_cast<LONGLONG>(m_nMaxSize) + step;
    LONGLONG newMax = newSize >= wanted ? newSize : wanted;
    if (newMax > 0x7FFFFFFF)
        AfxThrowMemoryException();
    TYPE* block = static_cast<TYPE*>(nArrayDetail::AllocateBlock(static_cast<size_t>(newMax), sizeof(TYPE)));
    Relocate(block, m_pData, m_nSize);
    try {
        ConstructElements(block + m_nSize, newSize - m_nSize);
    } catch (...) {
        // Keep the old contents in the new block; nothing is lost.
        nArrayDetail::FreeBlock(m_pData);
        m_pData = block;
        m_nMaxSize = static_cast<int>(newMax);
        throw;
    }
    nArrayDetail::FreeBlock(m_pData);
    m_pData = block;
    m_nSize = newSize;
    m_nMaxSize = static_cast<int>(newMax);
}

template <class TYPE, class ARG_TYPE> void nArray<TYPE, ARG_TYPE>::SetAtGrow(int index, ARG_TYPE element)
{
    if (index < 0)
        index = 0;
    if (index >= m_nSize) {
        // The element may live in this array: take it before the block moves.
        TYPE value(element);
        SetSize(index + 1, -1);
        m_pData[index] = std::move(value);
        return;
    }
    m_pData[index] = element;
}

template <class TYPE, class ARG_TYPE> void nArray<TYPE, ARG_TYPE>::InsertAt(int index, ARG_TYPE element, int count)
{
    if (count <= 0)
        return;
    if (index < 0)
        index = 0;
    TYPE value(element);
    if (index >= m_nSize) {
        SetSize(index + count, -1);
    } else {
        int oldSize = m_nSize;
        SetSize(m_nSize + count, -1);
        std::move_backward(m_pData + index, m_pData + oldSize, m_pData + oldSize + count);
    }
    for (int i = index; i < index + count; ++i)
        m_pData[i] = value;
}

template <class TYPE, class ARG_TYPE> void nArray<TYPE, ARG_TYPE>::RemoveAt(int index, int count)
{
    if (index < 0 || index >= m_nSize || count <= 0)
        return;
    if (count > m_nSize - index)
        count = m_nSize - index;
    std::move(m_pData + index + count, m_pData + m_nSize, m_pData + index);
    DestructElements(m_pData + m_nSize - count, count);
    m_nSize -= count;
}

template <class TYPE, class ARG_TYPE> int nArray<TYPE, ARG_TYPE>::Append(const nArray& other)
{
    int oldSize = m_nSize;
    int extra = other.m_nSize;
    if (extra == 0)
        return oldSize;
    SetSize(oldSize + extra, -1);
    // other may be this array: read it through the new block.
    const TYPE* source = (&other == this) ? m_pData : other.m_pData;
    for (int i = 0; i < extra; ++i)
        m_pData[oldSize + i] = source[i];
    return oldSize;
}
