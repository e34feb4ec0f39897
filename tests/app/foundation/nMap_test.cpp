/*
 * Checks nMap, a map that keeps its entries in a linked list and adds a hash table for key lookup
 * and a sorted index for access by position. Both are dropped by some changes and rebuilt when
 * next needed, so many tests change the map and then look at table size, list order or index
 * order. The current entry and the selection belong to entries rather than positions, and are
 * followed through sorting, moving and removal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nMap.h"

namespace {

typedef nMap<int, int, int, int> IntMap;

// Walks the linked list, whose order sorting does not change. GetNext returns the value and moves
// pos on, and pos is null after the last entry.
std::vector<int> ListOrder(IntMap& map)
{
    std::vector<int> values;
    POSITION pos = map.GetStartPosition();
    while (pos)
        values.push_back(map.GetNext(pos));
    return values;
}

// Reads by position, which follows the sorted index once a comparison is set. The two helpers
// therefore differ after a sort.
std::vector<int> IndexOrder(IntMap& map)
{
    std::vector<int> values;
    for (int i = 0; i < map.GetCount(); ++i)
        values.push_back(*map.GetAtIndex(i));
    return values;
}

int ByValue(const int* a, const int* b, intptr_t)
{
    return *a - *b;
}
// Treats values with the same tens digit as equal, for example 31, 35 and 33, so their resulting
// order shows whether the sort is stable.
int ByTens(const int* a, const int* b, intptr_t)
{
    return *a / 10 - *b / 10;
}
int ByKeyDescending(const int* a, const int* b, intptr_t)
{
    return *b - *a;
}

}  // namespace

TEST(nMap, BucketTableGrowsWithEveryNewKey)
{
    IntMap map;
    EXPECT_EQ(map.GetHashTableSize(), 17u);  // set by the constructor, never used
    EXPECT_FALSE(map.HasHashTable());
    // Even a failed lookup in an empty map builds the table: floor(0 * 1.25 + 1) = 1.
    EXPECT_FALSE(map.Lookup(42));
    EXPECT_EQ(map.GetHashTableSize(), 1u);
    std::vector<unsigned> sizes;
    for (int key = 0; key < 4; ++key) {
        map[key] = key;
        sizes.push_back(map.GetHashTableSize());
    }
    // For 1 to 4 entries, count * 1.25 + 1 gives 2.25, 3.5, 4.75 and 6, rounded down.
    EXPECT_EQ(sizes, (std::vector<unsigned>{2, 3, 4, 6}));
    map[2] = 20;  // an existing key: no new entry, no rebuild
    EXPECT_EQ(map.GetHashTableSize(), 6u);
    EXPECT_EQ(map.GetCount(), 4);

    map.SetAt(9, 9);  // appends skip the table
    EXPECT_FALSE(map.HasHashTable());
    EXPECT_TRUE(map.Lookup(9));
    EXPECT_EQ(map.GetHashTableSize(), 7u);  // floor(5 * 1.25 + 1)
}

TEST(nMap, KeysOfOneRunOfSixteenShareABucketAndAreAllFound)
{
    IntMap map;
    for (int key = 0; key < 40; ++key)
        map[key] = key * 3;
    // Starts at a value that cannot be expected, so a 0 afterwards must have been written by
    // GetAssocAt.
    unsigned bucket = 99;
    for (int key = 0; key < 16; ++key) {
        IntMap::CAssoc* assoc = map.GetAssocAt(key, bucket);
        ASSERT_NE(assoc, nullptr) << key;
        EXPECT_EQ(bucket, 0u) << key;
        EXPECT_EQ(assoc->value, key * 3);
    }
    for (int key = 0; key < 40; ++key)
        ASSERT_EQ(map[key], key * 3);
    EXPECT_EQ(map.GetCount(), 40);
    // An int key is shifted right by four bits. Keys 0 to 15 therefore all hash to 0 and have to
    // be told apart by comparing the keys themselves.
    EXPECT_EQ(HashKey(0x12345678), 0x01234567u);
    EXPECT_EQ(HashKey("ab"), 97u * 33 + 98);
    // 0xE4 is -28 as a signed char and is widened with its sign. Treating it as 228 would give
    // another hash.
    EXPECT_EQ(HashKey("\xE4"), static_cast<unsigned>(-28));  // signed characters
}

TEST(nMap, SetAtTwiceKeepsBothAndLookupFindsTheLast)
{
    IntMap map;
    // SetAt appends without looking for the key, unlike operator[], so the same key can be in the
    // list twice.
    map.SetAt(5, 1);
    map.SetAt(5, 2);
    EXPECT_EQ(map.GetCount(), 2);
    int value = 0;
    EXPECT_TRUE(map.Lookup(5, value));
    EXPECT_EQ(value, 2);
    EXPECT_EQ(ListOrder(map), (std::vector<int>{1, 2}));

    // Removing the selected twin takes that entry, not the one a key lookup finds.
    map.SetSelected(0, true);
    EXPECT_EQ(map.RemoveSelected(), 1);
    EXPECT_EQ(ListOrder(map), (std::vector<int>{2}));
    EXPECT_TRUE(map.RemoveKey(5));
    EXPECT_FALSE(map.RemoveKey(5));
    EXPECT_TRUE(map.IsEmpty());
}

TEST(nMap, StableSortKeepsInsertionOrderOfEqualValues)
{
    IntMap map;
    int values[] = {31, 12, 35, 14, 33, 10};
    for (int i = 0; i < 6; ++i)
        map[i] = values[i];
    map.SortByKey(ByKeyDescending, 0);
    // The keys run from 5 down to 0, so the values appear in reverse order of insertion.
    EXPECT_EQ(IndexOrder(map), (std::vector<int>{10, 33, 14, 35, 12, 31}));
    map.SortBy(ByTens, 0);  // replaces the key comparison
    // Equal tens come out in insertion order, 12, 14, 10 and then 31, 35, 33, and not in the order
    // the key sort left behind.
    EXPECT_EQ(IndexOrder(map), (std::vector<int>{12, 14, 10, 31, 35, 33}));
    EXPECT_EQ(ListOrder(map), (std::vector<int>{31, 12, 35, 14, 33, 10}));  // iteration untouched

    map[6] = 11;  // an insertion drops the index; it comes back sorted
    // The new 11 is equal to 12, 14 and 10 for this comparison and was inserted last, so it lands
    // behind them at position 3.
    EXPECT_EQ(IndexOrder(map), (std::vector<int>{12, 14, 10, 11, 31, 35, 33}));
    EXPECT_EQ(*map.GetKeyAt(3), 6);
    EXPECT_EQ(map.FindPosition(5), 2);
    EXPECT_EQ(map.FindPosition(77), -1);
}

TEST(nMap, CurrentIndexFollowsTheSortedPosition)
{
    IntMap map;
    for (int i = 0; i < 5; ++i)
        map[i] = 50 - i * 10;  // 50 40 30 20 10
    EXPECT_FALSE(map.SetCurrentIndex(5));
    EXPECT_FALSE(map.SetCurrentIndex(-1));
    ASSERT_TRUE(map.SetCurrentIndex(1));  // the entry holding 40
    map.SortBy(ByValue, 0);
    // Sorted, the values are 10, 20, 30, 40, 50. The entry with 40 is still current and its
    // position went from 1 to 3.
    EXPECT_EQ(map.GetCurrentIndex(), 3);
    ASSERT_TRUE(map.SetCurrentIndex(map.GetCurrentIndex() + 1));
    EXPECT_EQ(*map.GetCurrentValue(), 50);
    map.RemoveKey(0);  // any removal clears the current entry
    EXPECT_EQ(map.GetCurrentIndex(), -1);
    EXPECT_EQ(map.GetCurrentValue(), nullptr);
}

TEST(nMap, MoveSelectedRelinksAroundTheTarget)
{
    struct Case {
        int position;
        bool moved;
        const char* order;
    };
    // B and D are selected. They go in front of the entry at the given position: 2 is C, which
    // gives A, B, D, C, E. A position past the end appends them, and a selected target changes
    // nothing.
    const Case cases[] = {
        {2, true, "ABDCE"}, {5, true, "ACEBD"},  {9, true, "ACEBD"},
        {0, true, "BDACE"}, {1, false, "ABCDE"},  // the target is selected
    };
    for (const Case& c : cases) {
        IntMap map;
        for (int i = 0; i < 5; ++i)
            map[i] = 'A' + i;
        map.SetSelected(1, true);
        map.SetSelected(3, true);
        map.SetCurrentIndex(4);
        EXPECT_EQ(map.MoveSelected(c.position), c.moved) << c.position;
        std::string order;
        for (int v : ListOrder(map))
            order += static_cast<char>(v);
        EXPECT_EQ(order, c.order) << c.position;
        // Moving relinks entries without removing them, so the current entry is still E wherever
        // it now stands.
        EXPECT_EQ(std::string(1, static_cast<char>(*map.GetCurrentValue())), "E");
        EXPECT_EQ(map.GetSelectedCount(), 2);
        for (int i = 0; i < 5; ++i)  // every key is still found
            EXPECT_EQ(map[i], 'A' + i);
    }
    IntMap one;
    one[1] = 1;
    EXPECT_FALSE(one.MoveSelected(0));
}

TEST(nMap, SelectionCountsStayExact)
{
    IntMap map;
    for (int i = 0; i < 6; ++i)
        map[i] = i;
    EXPECT_TRUE(map.SetSelectedRange(4, 1, true));  // either order
    // Both ends belong to the range, so 4 and 1 cover four entries.
    EXPECT_EQ(map.m_SelectedCount, 4);
    EXPECT_FALSE(map.SetSelectedRange(2, 3, true));  // nothing changed
    EXPECT_FALSE(map.SetSelected(2, true));
    EXPECT_TRUE(map.SetSelected(2, false));
    EXPECT_EQ(map.GetSelectedCount(), 3);
    // Entries 1, 3 and 4 are selected here. Taking out 3 leaves two, which RemoveSelected then
    // removes.
    EXPECT_TRUE(map.RemoveKey(3));  // removing a selected entry lowers the count
    EXPECT_EQ(map.GetSelectedCount(), 2);
    EXPECT_EQ(map.RemoveSelected(), 2);
    EXPECT_EQ(ListOrder(map), (std::vector<int>{0, 2, 5}));
    map.SetSelected(0, true);
    map.RemoveAll();
    EXPECT_EQ(map.GetSelectedCount(), 0);
    EXPECT_EQ(map.RemoveSelected(), 0);
    EXPECT_EQ(map.m_Count, 0);
}

TEST(nMap, EntriesAreRecycledAndValuesStayPut)
{
    nMap<int, int, std::string, const std::string&> map(3);
    // The pointer is kept across five rounds of adding and removing 20 other entries. It stays
    // valid because a growing table does not move the entries, and callers may hold a value's
    // address while its entry exists.
    std::string* first = &map[100];
    *first = "kept";
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 20; ++i)
            map[i] = std::to_string(i);
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(map.RemoveKey(i));
    }
    EXPECT_EQ(first, map.LookupValue(100));  // the entry never moved
    EXPECT_EQ(*first, "kept");
}

TEST(nMap, TextAndGuidKeys)
{
    nMap<CString, const char*, int, int> texts;
    texts["Options"] = 1;
    texts["options"] = 2;  // case-sensitive
    EXPECT_EQ(texts.GetCount(), 2);
    EXPECT_EQ(texts["Options"], 1);
    EXPECT_FALSE(texts.Lookup("Player"));

    const GUID a = {0x10, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    const GUID b = {0x11, 1, 2, {1, 2, 3, 4, 5, 6, 7, 9}};  // same bucket run, other bytes
    nMap<GUID, const GUID&, int, int> guids;
    guids[a] = 1;
    guids[b] = 2;
    // The hashes are equal although the GUIDs differ in the first field and the last byte, so
    // finding the right value depends on the full comparison.
    EXPECT_EQ(HashKey(a), HashKey(b));
    EXPECT_EQ(guids[a], 1);
    EXPECT_EQ(guids[b], 2);
}
