// Run-time classes, exceptions, collections and geometry.
#include <gtest/gtest.h>

#include <string>

#include "afx.h"

namespace {

// Covers the object model and the containers of the afx layer. Two small classes give the run-time
// class tests a hierarchy with one class that can be created by name and one that cannot. The
// exception tests throw through the Afx helpers and follow who deletes the caught object, by hand
// in plain catch blocks or through the TRY macros. The list and array tests edit one container
// step by step, so each expected value depends on the edits before it.
class CShape : public CObject {
    DECLARE_DYNAMIC(CShape)
};
class CCircle : public CShape {
    DECLARE_DYNCREATE(CCircle)
public:
    // The non-zero initial value shows that creation by name really ran the constructor.
    int radius = 7;
};
IMPLEMENT_DYNAMIC(CShape, CObject)
IMPLEMENT_DYNCREATE(CCircle, CShape)

TEST(CObject, RunTimeClassNamesAndKinds)
{
    CCircle circle;
    // The checks below go through the base pointer, so the answers must come from the object's
    // real class and not from the static type.
    CObject* object = &circle;
    EXPECT_STREQ("CCircle", object->GetRuntimeClass()->m_lpszClassName);
    EXPECT_STREQ("CShape", object->GetRuntimeClass()->m_pBaseClass->m_lpszClassName);
    EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(object->IsKindOf(RUNTIME_CLASS(CException)));
    EXPECT_FALSE(object->IsSerializable());
    EXPECT_EQ(&circle, DYNAMIC_DOWNCAST(CCircle, object));
    // A downcast to an unrelated class gives null, and so does a null input.
    EXPECT_EQ(nullptr, DYNAMIC_DOWNCAST(CFile, object));
    EXPECT_EQ(nullptr, DYNAMIC_DOWNCAST(CCircle, static_cast<CObject*>(NULL)));

    // Each class has a single CRuntimeClass object, so a lookup by name must return the very same
    // pointer.
    EXPECT_EQ(RUNTIME_CLASS(CCircle), CRuntimeClass::FromName("CCircle"));
    EXPECT_EQ(RUNTIME_CLASS(CFile), CRuntimeClass::FromName("CFile"));
    EXPECT_EQ(nullptr, CRuntimeClass::FromName("CNoSuchClass"));
    CObject* made = CRuntimeClass::CreateObject("CCircle");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(7, STATIC_DOWNCAST(CCircle, made)->radius);
    // The caller owns an object made by CreateObject.
    delete made;
    EXPECT_EQ(nullptr, RUNTIME_CLASS(CShape)->CreateObject()) << "not DYNCREATE";
}

TEST(CException, ArchiveExceptionCarriesItsCause)
{
    try {
        AfxThrowArchiveException(CArchiveException::badSchema, "profile.pro.qzpf");
        ADD_FAILURE() << "no exception";
    } catch (CArchiveException* e) {
        // The literal pins the numeric value of badSchema, which a comparison with the enumerator
        // would not.
        EXPECT_EQ(7, e->m_cause);
        EXPECT_STREQ("profile.pro.qzpf", e->m_strFileName);
        e->Delete();
    }
    // By the base class, told apart by run-time class.
    try {
        AfxThrowArchiveException(CArchiveException::endOfFile);
    } catch (CException* e) {
        ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CArchiveException)));
        EXPECT_FALSE(e->IsKindOf(RUNTIME_CLASS(CFileException)));
        // The static_cast relies on the ASSERT above, which has already established the class.
        EXPECT_EQ(CArchiveException::endOfFile, static_cast<CArchiveException*>(e)->m_cause);
        e->Delete();
    }
}

TEST(CException, MemoryExceptionIsSharedAndNeverFreed)
{
    // Keeps the pointer from the first throw to compare with the second; both must be the same
    // object.
    CMemoryException* first = nullptr;
    for (int i = 0; i < 2; ++i) {
        try {
            AfxThrowMemoryException();
        } catch (CMemoryException* e) {
            if (!first)
                first = e;
            EXPECT_EQ(first, e);
            EXPECT_STREQ("Out of memory.", e->GetErrorMessage());
            e->Delete();  // a no-op for the shared object
        }
    }
}

TEST(CException, CatchMacrosDeleteUnlessRethrown)
{
    int caught = 0;
    TRY
    {
        AfxThrowFileException(CFileException::diskFull);
    }
    // Handlers are tried in order, so a file exception passes this one and lands in AND_CATCH. No
    // Delete is written there because the macros do it.
    CATCH(CArchiveException, e)
    {
        ADD_FAILURE() << e->m_cause;
    }
    AND_CATCH(CFileException, e)
    {
        EXPECT_EQ(CFileException::diskFull, e->m_cause);
        ++caught;
    }
    END_CATCH

    try {
        TRY
        {
            AfxThrowNotSupportedException();
        }
        CATCH_ALL(e)
        {
            ++caught;
            // Passes the current exception on, so the macros must not delete it; the outer catch
            // becomes its owner and calls Delete.
            THROW_LAST();
        }
        END_CATCH_ALL
    } catch (CNotSupportedException* e) {
        ++caught;  // still alive after the inner block
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CSimpleException)));
        e->Delete();
    }
    // One count each from AND_CATCH, CATCH_ALL and the outer catch.
    EXPECT_EQ(3, caught);
}

TEST(CStringList, OrderedInsertionAndIteration)
{
    CStringList list;
    // Sorted insertion: before the first entry that is not smaller.
    for (const char* s : {"c:\\b.dll", "c:\\a.dll", "c:\\c.dll", "c:\\a.dll"}) {
        POSITION pos = list.GetHeadPosition();
        // GetAt looks without moving and GetNext advances pos, which turns null after the tail.
        // The entry c.dll runs off the end and is appended, while the second a.dll stops at the
        // first one and goes before it.
        while (pos && list.GetAt(pos).Compare(s) < 0)
            list.GetNext(pos);
        if (pos)
            list.InsertBefore(pos, s);
        else
            list.AddTail(s);
    }
    std::string all;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        all += std::string(list.GetNext(pos)) + ";";
    EXPECT_EQ("c:\\a.dll;c:\\a.dll;c:\\b.dll;c:\\c.dll;", all);
    EXPECT_EQ(4, list.GetCount());

    POSITION b = list.Find("c:\\b.dll");
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(list.FindIndex(2), b);
    EXPECT_EQ(nullptr, list.FindIndex(4));
    // The search starts after the given position, so the head is skipped and the duplicate at
    // index 1 is found.
    POSITION a2 = list.Find("c:\\a.dll", list.GetHeadPosition());
    EXPECT_EQ(list.FindIndex(1), a2);
    // The position b is dead from here on. The two ends added next are taken off again, which
    // leaves a, a and c.
    list.RemoveAt(b);
    list.InsertAfter(list.GetTailPosition(), "z");
    list.AddHead("0");
    EXPECT_STREQ("0", list.RemoveHead());
    EXPECT_STREQ("z", list.RemoveTail());
    EXPECT_STREQ("c:\\c.dll", list.GetTail());

    std::string back;
    for (POSITION pos = list.GetTailPosition(); pos;)
        back += std::string(list.GetPrev(pos)) + ";";
    EXPECT_EQ("c:\\c.dll;c:\\a.dll;c:\\a.dll;", back);

    CStringList copy(list);
    copy.AddTail(&copy);  // appending a list to itself doubles it
    EXPECT_EQ(6, copy.GetCount());
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(nullptr, list.GetHeadPosition());
}

TEST(CStringArray, GrowsInsertsAndRemoves)
{
    CStringArray a;
    EXPECT_EQ(0, a.Add("one"));
    EXPECT_EQ(1, a.Add("two"));
    // Setting index 4 in an array of two grows it to five and leaves empty strings at 2 and 3.
    a.SetAtGrow(4, "five");
    EXPECT_EQ(5, a.GetSize());
    EXPECT_TRUE(a[2].IsEmpty());
    // Two copies go in at 1, so "two" moves from index 1 to 3.
    a.InsertAt(1, "x", 2);
    EXPECT_EQ(7, a.GetSize());
    EXPECT_STREQ("one", a[0]);
    EXPECT_STREQ("x", a[2]);
    EXPECT_STREQ("two", a[3]);
    a.RemoveAt(1, 2);
    EXPECT_STREQ("two", a[1]);
    EXPECT_STREQ("five", a.GetAt(a.GetUpperBound()));
    // Growing may move the storage while the argument still refers into it, so the value has to
    // survive that.
    a.SetAtGrow(a.GetSize(), a[0]);  // an element of the array itself
    EXPECT_STREQ("one", a[5]);

    CStringArray b;
    for (int i = 0; i < 1000; ++i) {
        CString s;
        s.Format("%d", i);
        b.Add(s);
    }
    // Append returns the index of the first new element: 1000 - 994 = 6.
    EXPECT_EQ(6, b.Append(a) - 994);
    EXPECT_STREQ("999", b[999]);
    EXPECT_STREQ("one", b[1000]);
    // The six elements of a push "0" from index 0 to 6.
    b.InsertAt(0, &a);
    EXPECT_STREQ("one", b[0]);
    EXPECT_STREQ("0", b[6]);
    // A start before the first element inserts at the front.
    CStringArray c;
    c.Add("last");
    c.InsertAt(-2, &a);
    ASSERT_EQ(a.GetSize() + 1, c.GetSize());
    EXPECT_STREQ("one", c[0]);
    EXPECT_STREQ("two", c[1]);
    EXPECT_STREQ("last", c[c.GetUpperBound()]);
    b.RemoveAll();
    EXPECT_EQ(0, b.GetSize());
}

TEST(Geometry, RectPointSize)
{
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(100, r.Width());
    EXPECT_EQ(50, r.Height());
    EXPECT_EQ(CSize(100, 50), r.Size());
    EXPECT_EQ(CPoint(60, 45), r.CenterPoint());
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(110, 20))) << "right and bottom are outside";
    // TopLeft refers into the rectangle, so assigning it moves that corner alone and the rectangle
    // grows.
    r.TopLeft() = CPoint(0, 0);
    EXPECT_EQ(CRect(0, 0, 110, 70), r);
    // The offset gives (5, 5, 115, 75), and deflating by 5 on every side gives (10, 10, 110, 70).
    r.OffsetRect(5, 5);
    r.DeflateRect(5, 5);
    EXPECT_EQ(CRect(10, 10, 110, 70), r);
    CRect i;
    EXPECT_TRUE(i.IntersectRect(r, CRect(100, 60, 200, 200)));
    EXPECT_EQ(CRect(100, 60, 110, 70), i);
    // Rectangles that do not meet return FALSE and also empty the target, which still held the
    // earlier result.
    EXPECT_FALSE(i.IntersectRect(r, CRect(200, 200, 300, 300)));
    EXPECT_TRUE(i.IsRectEmpty());
    CRect n(50, 40, 10, 20);
    n.NormalizeRect();
    EXPECT_EQ(CRect(10, 20, 50, 40), n);
    EXPECT_EQ(CRect(0, 0, 60, 70), n | CRect(0, 0, 60, 70));
    EXPECT_EQ(CPoint(3, 4), CPoint(1, 1) + CSize(2, 3));
    EXPECT_EQ(CSize(2, 3), CPoint(3, 4) - CPoint(1, 1));
    // The low word is x and the high word y, each read as signed 16 bits; without sign extension
    // -5 would come out as 65531.
    CPoint packed(static_cast<LPARAM>(MAKELONG(static_cast<WORD>(-5), 7)));
    EXPECT_EQ(CPoint(-5, 7), packed);
    RECT* plain = r;  // usable where Win32 takes a RECT
    EXPECT_EQ(10, plain->left);
}

}  // namespace
