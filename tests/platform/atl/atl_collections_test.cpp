/*
 * Exercises ATL's list, map, array, owning pointer and scoped lock through their public calls. The
 * containers are compared with plain standard ones or with values worked out by hand. Ownership is
 * checked through a shared count of live objects: the tests that use it keep their containers in
 * an inner scope and expect the count to be 0 once that scope has ended. The count is static, so
 * an object leaked in one test would also upset the numbers of the next.
 */
#include <atlcoll.h>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// GetNext returns the element at pos and moves pos on; pos becomes null behind the last element,
// which ends the loop.
template <typename E> std::vector<E> Items(const CAtlList<E>& list)
{
    std::vector<E> out;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out.push_back(list.GetNext(pos));
    return out;
}

// Counts live objects, so that leaks and double destruction show.
struct Tracked {
    static int live;
    int value;
    // Every constructor counts, the moving one too, because a moved-from object is still destroyed
    // later and counted down. Assignments create nothing and leave the count alone.
    explicit Tracked(int v = 0) : value(v) { ++live; }
    Tracked(const Tracked& o) : value(o.value) { ++live; }
    Tracked(Tracked&& o) noexcept : value(o.value) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) = default;
    ~Tracked() { --live; }
};
int Tracked::live = 0;

}  // namespace

TEST(AtlList, KeepsOrderThroughInsertsAndRemovals)
{
    CAtlList<int> list;
    EXPECT_TRUE(list.IsEmpty());
    list.AddTail(2);
    list.AddHead(1);
    const POSITION four = list.AddTail(4);
    list.InsertBefore(four, 3);
    list.InsertAfter(four, 5);
    list.InsertBefore(nullptr, 0);  // null: at the head
    EXPECT_EQ(Items(list), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(list.GetCount(), 6u);

    // The position in four is dead after this and must not be used again.
    list.RemoveAt(four);
    EXPECT_EQ(list.RemoveHead(), 0);
    EXPECT_EQ(list.RemoveTail(), 5);
    EXPECT_EQ(Items(list), (std::vector<int>{1, 2, 3}));
    // Indexes start at 0, so in the list 1, 2, 3 index 2 is the last element and index 3 gives
    // null.
    EXPECT_EQ(list.GetAt(list.FindIndex(2)), 3);
    EXPECT_EQ(list.FindIndex(3), nullptr);
    EXPECT_EQ(list.GetAt(list.Find(2)), 2);
    EXPECT_EQ(list.Find(7), nullptr);

    POSITION back = list.GetTailPosition();
    std::vector<int> reversed;
    while (back)
        reversed.push_back(list.GetPrev(back));
    EXPECT_EQ(reversed, (std::vector<int>{3, 2, 1}));
}

TEST(AtlList, DestroysEveryElementAcrossManyBlocks)
{
    {
        CAtlList<Tracked> list;
        for (int i = 0; i < 95; ++i)
            list.AddTail(Tracked(i));
        for (int i = 0; i < 40; ++i)
            list.RemoveHeadNoReturn();
        for (int i = 0; i < 30; ++i)
            list.AddHead(Tracked(-i));
        // 95 added, 40 removed and 30 added leave 85. The equal live count shows that removed
        // elements were destroyed at once and not just unlinked.
        EXPECT_EQ(list.GetCount(), 85u);
        EXPECT_EQ(Tracked::live, 85);
        list.RemoveAll();
        EXPECT_EQ(Tracked::live, 0);
        list.AddTail(Tracked(1));  // usable again after RemoveAll
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(AtlMap, BehavesLikeAReferenceMapThroughGrowthAndShrinking)
{
    CAtlMap<WORD, int> map;
    std::map<WORD, int> reference;
    // The fixed seed gives the same sequence of keys in every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int step = 0; step < 6000; ++step) {
        const WORD key = static_cast<WORD>(random() % 700);
        if (random() % 3 == 0) {
            // Both sides have to agree on whether the key was there; about a third of the steps
            // remove, often a key that is absent.
            EXPECT_EQ(map.RemoveKey(key), reference.erase(key) == 1);
        } else {
            ASSERT_NE(map.SetAt(key, step), nullptr);
            reference[key] = step;
        }
    }
    EXPECT_EQ(map.GetCount(), reference.size());
    EXPECT_GT(map.GetHashTableSize(), 17u);  // it grew from its first 17 bins
    for (const auto& kv : reference) {
        int value = -1;
        ASSERT_TRUE(map.Lookup(kv.first, value));
        EXPECT_EQ(value, kv.second);
    }
    // Iteration visits every entry once.
    std::map<WORD, int> seen;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        WORD key;
        int value;
        map.GetNextAssoc(pos, key, value);
        // emplace reports false for a key it already holds, so an entry visited twice fails here;
        // one left out shows in the comparison below.
        EXPECT_TRUE(seen.emplace(key, value).second);
    }
    EXPECT_EQ(seen, reference);

    for (const auto& kv : reference)
        map.RemoveKey(kv.first);
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetHashTableSize(), 17u);  // shrunk back
    EXPECT_EQ(map.Lookup(3), nullptr);
}

TEST(AtlMap, PairsGiveKeysAndWritableValues)
{
    CAtlMap<WORD, std::string> map;
    map.SetAt(0x100, "video");
    map.SetAt(0x101, "audio");
    map.SetAt(0x100, "replaced");
    EXPECT_EQ(map.GetCount(), 2u);
    // The pair lies inside the map, so writing its m_value changes the stored entry without
    // another SetAt.
    auto* pair = map.Lookup(0x100);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->m_key, 0x100);
    EXPECT_EQ(pair->m_value, "replaced");
    pair->m_value = "changed";
    std::string value;
    EXPECT_TRUE(map.Lookup(0x100, value));
    EXPECT_EQ(value, "changed");
    POSITION pos = map.GetStartPosition();
    ASSERT_NE(pos, nullptr);
    map.RemoveAtPos(pos);
    EXPECT_EQ(map.GetCount(), 1u);
}

TEST(AtlArray, GrowsInsertsAndRemovesWithoutLeaks)
{
    {
        CAtlArray<Tracked> array;
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(array.Add(Tracked(i)), static_cast<size_t>(i));
        EXPECT_TRUE(array.InsertAt(0, Tracked(-1)));
        // With -1 in front, index i holds i - 1. Removing indexes 10 to 14 takes out the values 9
        // to 13, so 46 of 51 stay and index 10 now holds 14.
        array.RemoveAt(10, 5);
        EXPECT_EQ(array.GetCount(), 46u);
        EXPECT_EQ(array[0].value, -1);
        EXPECT_EQ(array[10].value, 14);
        EXPECT_EQ(Tracked::live, 46);
        EXPECT_TRUE(array.SetCount(3));
        EXPECT_EQ(Tracked::live, 3);
        // Shrinking to 3 destroyed the other 43; growing to 5 builds two default objects, whose
        // value is 0.
        EXPECT_TRUE(array.SetCount(5));
        EXPECT_EQ(array[4].value, 0);
        array.RemoveAt(99);  // outside: ignored
        CAtlArray<Tracked> moved(std::move(array));
        EXPECT_TRUE(array.IsEmpty());
        EXPECT_EQ(moved.GetCount(), 5u);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(AtlArray, RefusesACountItCannotHold)
{
    CAtlArray<int> array;
    // Half the range of size_t times the size of an int does not fit into size_t, so the byte
    // count would overflow. The call must fail and leave the array as it was.
    EXPECT_FALSE(array.SetCount(static_cast<size_t>(-1) / 2));
    EXPECT_TRUE(array.IsEmpty());
}

TEST(AutoPtr, ListOwnsAndHandsBackItsObjects)
{
    {
        CAutoPtrList<Tracked> list;
        CAutoPtr<Tracked> a(new Tracked(1));
        CAutoPtr<Tracked> b(new Tracked(2));
        // The list takes the object over from the pointer passed in, which is why a is empty
        // afterwards.
        ASSERT_NE(list.AddTail(a), nullptr);
        ASSERT_NE(list.AddHead(b), nullptr);
        EXPECT_EQ(a.m_p, nullptr);
        EXPECT_EQ(list.GetHead()->value, 2);
        CAutoPtr<Tracked> head = list.RemoveHead();
        EXPECT_EQ(head->value, 2);
        // One object is still in the list and the other belongs to head, so removing destroyed
        // nothing.
        EXPECT_EQ(Tracked::live, 2);
        CAutoPtr<Tracked> other(head);  // copying hands the object over
        EXPECT_EQ(head.m_p, nullptr);
        EXPECT_EQ(other->value, 2);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(CritSecLock, LocksForItsScope)
{
    CComAutoCriticalSection cs;
    {
        CComCritSecLock<CComAutoCriticalSection> lock(cs);
        EXPECT_NE(cs.m_sec.OwningThread, nullptr);
        // The lock can be given up and taken again within its scope; it is held once more when the
        // destructor releases it.
        lock.Unlock();
        lock.Lock();
    }
    EXPECT_TRUE(TryEnterCriticalSection(&cs.m_sec));
    LeaveCriticalSection(&cs.m_sec);
}

// The MFC layer declares POSITION too; both layers work in one file.
#include <AfxDefs.h>

// Much of this check happens at compile time: with both headers in one file, a second, different
// POSITION would not build.
TEST(AtlList, PositionIsTheMfcLayersType)
{
    CAtlList<int> list;
    const POSITION pos = list.AddTail(1);
    EXPECT_EQ(list.GetAt(pos), 1);
}
