// String collections: CStringList (doubly linked, iterated by POSITION) and
// CStringArray (growable).  Indexes and positions passed in must be valid
// unless a member says otherwise.
#pragma once

#include "AfxObject.h"
#include "AfxString.h"

class CStringList : public CObject {
    DECLARE_DYNAMIC(CStringList)
public:
    explicit CStringList(INT_PTR nBlockSize = 10);  // the block size is not used
    CStringList(const CStringList& other);
    CStringList& operator=(const CStringList& other);
    ~CStringList() override;

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    CString& GetHead();
    const CString& GetHead() const;
    CString& GetTail();
    const CString& GetTail() const;
    CString RemoveHead();
    CString RemoveTail();
    POSITION AddHead(LPCSTR newElement);
    POSITION AddTail(LPCSTR newElement);
    void AddHead(const CStringList* pNewList);
    void AddTail(const CStringList* pNewList);
    void RemoveAll();

    POSITION GetHeadPosition() const;
    POSITION GetTailPosition() const;
    // The element at rPosition; rPosition moves on (null past the end).
    CString& GetNext(POSITION& rPosition);
    const CString& GetNext(POSITION& rPosition) const;
    CString& GetPrev(POSITION& rPosition);
    const CString& GetPrev(POSITION& rPosition) const;
    CString& GetAt(POSITION position);
    const CString& GetAt(POSITION position) const;
    void SetAt(POSITION pos, LPCSTR newElement);
    void RemoveAt(POSITION position);
    POSITION InsertBefore(POSITION position, LPCSTR newElement);  // null: at the head
    POSITION InsertAfter(POSITION position, LPCSTR newElement);   // null: at the tail
    // First position at or after startAfter's successor holding the value
    // (exact, case-sensitive); null when none.
    POSITION Find(LPCSTR searchValue, POSITION startAfter = NULL) const;
    POSITION FindIndex(INT_PTR nIndex) const;  // null when out of range

private:
    struct Node;
    Node* NewNode(LPCSTR value, Node* prev, Node* next);
    void FreeNode(Node* node);
    Node* m_pNodeHead;
    Node* m_pNodeTail;
    INT_PTR m_nCount;
};

class CStringArray : public CObject {
    DECLARE_DYNAMIC(CStringArray)
public:
    CStringArray();
    CStringArray(const CStringArray& other);
    CStringArray& operator=(const CStringArray& other);
    ~CStringArray() override;

    INT_PTR GetSize() const { return m_nSize; }
    INT_PTR GetCount() const { return m_nSize; }
    BOOL IsEmpty() const { return m_nSize == 0; }
    INT_PTR GetUpperBound() const { return m_nSize - 1; }
    // Resizes (new elements empty); nGrowBy >= 0 replaces the growth step.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);
    void FreeExtra();
    void RemoveAll() { SetSize(0); }

    const CString& GetAt(INT_PTR nIndex) const;
    CString& ElementAt(INT_PTR nIndex);
    void SetAt(INT_PTR nIndex, LPCSTR newElement);
    const CString& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    CString& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
    const CString* GetData() const { return m_pData; }
    CString* GetData() { return m_pData; }

    void SetAtGrow(INT_PTR nIndex, LPCSTR newElement);  // grows when nIndex >= size
    INT_PTR Add(LPCSTR newElement);                     // returns the new index
    INT_PTR Append(const CStringArray& src);            // returns the old size
    void Copy(const CStringArray& src);
    void InsertAt(INT_PTR nIndex, LPCSTR newElement, INT_PTR nCount = 1);
    void InsertAt(INT_PTR nStartIndex, const CStringArray* pNewArray);
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1);

private:
    void Reserve(INT_PTR capacity);
    CString* m_pData;
    INT_PTR m_nSize;
    INT_PTR m_nMaxSize;
    INT_PTR m_nGrowBy;
};
