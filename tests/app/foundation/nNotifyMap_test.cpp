/*
 * Checks nNotifyMap, a map of display items that tells attached clients about changes to its
 * count, selection and order. A recording client logs the calls it gets, and the tests compare
 * that log after a few operations, so both the calls and their order matter. Other tests cover the
 * current row, handing clients from one sublist to the next, summing a property, and storing to an
 * archive and loading back from it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FoundationTestFiles.h"
#include "kstListEntry.h"
#include "nArchive.h"
#include "nNotifyMap.h"

namespace {

class Row : public iDisplayItem {
public:
    // Runs for storing and for loading, with the archive deciding the direction. The text goes
    // through a CString and is copied back if the archive reports success, so a failed read leaves
    // it unchanged.
    void Serialize(iArchive* ar) override
    {
        SerializeBinary(ar, "number", number);
        CString t = text.c_str();
        if (SerializeString(ar, "text", t))
            text = static_cast<const char*>(t);
    }
    const char* GetText(int column) override { return column == 0 ? text.c_str() : ""; }
    void Activate(bool active, int) override { activated += active ? 1 : 0; }
    // Hands out a pointer to the row's own size instead of a copy, so the result is valid only as
    // long as the row. Any id but 10 is refused and leaves the property untouched.
    bool GetProperty(DisplayProperty* property, int id) override
    {
        if (id != 10)
            return false;
        property->pValue = &size;
        property->nType = DISPPROP_SUM_INT64;
        return true;
    }

    int number = 0;
    std::string text;
    INT64 size = 0;
    int activated = 0;
};

typedef nNotifyMap<int, int, Row, Row&> RowMap;

class RecordingClient : public iMapClient {
public:
    void SelectionChanged(int index) override { log.push_back("sel:" + std::to_string(index)); }
    void SetItemCount(int count) override { log.push_back("count:" + std::to_string(count)); }
    void Refresh() override { log.push_back("refresh"); }
    // Swapping empties the log, so a check sees just the calls made since the previous one.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
    std::vector<std::string> log;
};

typedef std::vector<std::string> Calls;

// A row that is itself a list model (master-detail lists).
class SubList : public iDisplayItem, public nNotifyMap<int, int, Row, Row&> {
public:
    // Both bases take part in serializing, so this sends the item's Serialize to the map's, which
    // stores the rows.
    void Serialize(iArchive* ar) override { nNotifyMap<int, int, Row, Row&>::Serialize(ar); }
};

}  // namespace

TEST(nNotifyMap, ClientSeesCountAndRefreshInOrder)
{
    RowMap map;
    RecordingClient view;
    EXPECT_TRUE(map.AddClient(&view, true));
    EXPECT_EQ(view.m_pMapServer, &map);
    EXPECT_EQ(view.Take(), (Calls{"count:0", "refresh"}));

    Row row;
    map.SetAt(1, row);
    map[2].number = 2;
    map[2].number = 3;  // existing key: no notification
    map.AddNew(3);
    EXPECT_EQ(view.Take(), (Calls{"count:1", "count:2", "count:3"}));

    EXPECT_TRUE(map.Select(1, true, 0));
    EXPECT_FALSE(map.Select(1, true, 0));  // told before the flag is looked at
    // The second Select changes nothing and returns false, yet the client hears of it again.
    EXPECT_EQ(view.Take(), (Calls{"sel:1", "sel:1"}));
    EXPECT_TRUE(map.SelectRange(2, 2, true, 0));  // no client calls
    // Rows 1 and 2 are selected and move to the front, giving the keys 2, 3, 1. The next call
    // finds a selected row at position 0, so it fails and sends no refresh.
    EXPECT_TRUE(map.MoveSelected(0));
    EXPECT_FALSE(map.MoveSelected(0));  // the target is selected now
    EXPECT_EQ(view.Take(), (Calls{"refresh"}));

    EXPECT_EQ(map.RemoveSelected(0), 2);
    map.RemoveKey(1);  // plain map operations do not notify
    map.RemoveAll();
    // RemoveSelected reports the one row left. The two calls after it add a single count between
    // them, even though both leave the map empty.
    EXPECT_EQ(view.Take(), (Calls{"count:1", "count:0"}));

    EXPECT_TRUE(map.AddClient(&view, true));  // attached again: one entry, told again
    EXPECT_EQ(map.GetClientCount(), 1);
    EXPECT_EQ(view.Take(), (Calls{"count:0", "refresh"}));
    map.RefreshClients();
    EXPECT_EQ(view.Take(), (Calls{"count:0", "refresh"}));

    RecordingClient stranger;
    RowMap other;
    // The client claims to belong to another map. Detaching it here must fail and leave that link
    // alone.
    stranger.m_pMapServer = &other;
    EXPECT_FALSE(map.AddClient(&stranger, false));
    EXPECT_EQ(stranger.m_pMapServer, &other);  // untouched
    EXPECT_TRUE(map.AddClient(&view, false));
    EXPECT_EQ(view.m_pMapServer, nullptr);
}

TEST(nNotifyMap, DestroyedModelLetsGoOfItsViews)
{
    // Declared outside the block so that it outlives the map. Its server pointer would dangle if
    // the map did not clear it on destruction.
    RecordingClient view;
    {
        RowMap map;
        map.AddClient(&view, true);
    }
    EXPECT_EQ(view.m_pMapServer, nullptr);
}

TEST(nNotifyMap, SortMovesTheCurrentRowAndNextFollowsSortedOrder)
{
    RowMap map;
    const char* names[] = {"delta", "alpha", "charlie", "bravo"};
    for (int i = 0; i < 4; ++i)
        map[i].text = names[i];
    ASSERT_TRUE(map.SetCurrentIndex(0, nullptr));  // delta
    EXPECT_EQ(map[0].activated, 1);
    map.Sort(0);
    // The order is now alpha, bravo, charlie, delta, so the current row went from 0 to 3 without
    // being chosen again.
    EXPECT_EQ(map.GetCurrentIndex(), 3);
    EXPECT_STREQ(map.GetItemText(0, 0), "alpha");
    EXPECT_FALSE(map.MoveNext());  // delta is last
    ASSERT_TRUE(map.SetCurrentIndex(1, nullptr));
    // From bravo at 1 the next row is charlie at 2. In order of insertion it would have been
    // different.
    EXPECT_TRUE(map.MoveNext());
    EXPECT_STREQ(map.GetItem(map.GetCurrentIndex())->GetName(), "charlie");
    ASSERT_TRUE(map.SetCurrentIndex(0, nullptr));
    EXPECT_FALSE(map.MovePrev());
    EXPECT_EQ(map.GetCurrentIndex(), 0);
    // Four rows give positions 0 to 3. A refused position leaves the current row as it was, as a
    // refused step does.
    EXPECT_FALSE(map.SetCurrentIndex(4, nullptr));
    EXPECT_EQ(map.GetCurrentIndex(), 0);
}

TEST(nNotifyMap, CurrentSubListHandsItsViewsOn)
{
    RecordingClient detail;  // outlives the lists that point at it
    nNotifyMap<int, int, SubList, SubList&> lists;
    lists[0][7].text = "first";
    lists[1][8].text = "second";
    ASSERT_TRUE(lists.SetCurrentIndex(0, nullptr));
    lists[0].AddClient(&detail, true);
    // Changing the current sublist moves its clients to the new one, so a detail view follows the
    // master row without attaching itself again.
    ASSERT_TRUE(lists.SetCurrentIndex(1, nullptr));
    EXPECT_EQ(detail.m_pMapServer, static_cast<iMapServer*>(&lists[1]));
    EXPECT_EQ(lists[0].GetClientCount(), 0);
    EXPECT_EQ(lists[1].GetClientCount(), 1);
    EXPECT_STREQ(detail.m_pMapServer->GetItemText(0, 0), "second");
}

TEST(nNotifyMap, SumPropertyAddsSelectedSizes)
{
    RowMap map;
    INT64 total = 0;
    DisplayProperty result = {&total, {}, DISPPROP_SUM_INT64};
    EXPECT_FALSE(map.SumProperty(&result, 10, 0));
    // On an empty map the call fails and also resets the caller's pointer and type, which is why
    // the structure is filled again below before it is reused.
    EXPECT_EQ(result.pValue, nullptr);
    EXPECT_EQ(result.nType, DISPPROP_NONE);

    // The sizes are multiples of 2^32, so a sum kept in 32 bits would come out as 0.
    for (int i = 0; i < 4; ++i)
        map[i].size = 0x100000000LL * (i + 1);
    result = {&total, {}, DISPPROP_SUM_INT64};
    EXPECT_FALSE(map.SumProperty(&result, 10, 1));  // nothing selected
    map.SelectRange(1, 3, true, 0);
    TraceCapture trace;
    EXPECT_TRUE(map.SumProperty(&result, 10, 1));
    // Rows 1 to 3 hold 2, 3 and 4 times 2^32, which makes 9 times. Row 0 is not selected and is
    // left out, because the last argument is 1.
    EXPECT_EQ(total, 0x100000000LL * 9);
    EXPECT_EQ(trace.Lines(),
              (std::vector<std::string>{"dispGetPropertyBig(10) = 8589934592", "dispGetPropertyBig(10) = 12884901888",
                                        "dispGetPropertyBig(10) = 17179869184"}));
    EXPECT_FALSE(map.SumProperty(&result, 11, 0));  // no row has property 11
}

TEST(nNotifyMap, StoresIntKeysAsKeyAndValueElements)
{
    RowMap map;
    // Not in numeric order, so the checks also show that storing and loading keep the order of
    // insertion.
    int keys[] = {5, 1, 0x1234};
    for (int i = 0; i < 3; ++i) {
        map[keys[i]].number = 100 + i;
        map[keys[i]].text = "row" + std::to_string(i);
    }
    nArchive* ar = CreateArchive();
    ar->SetStoring(1);
    ar->SerializeItem("List", &map);

    TiXmlElement* list = ar->GetCurrentElement()->FirstChildElement("List");
    ASSERT_NE(list, nullptr);
    TiXmlElement* coll = list->FirstChildElement("NotifyMap");
    ASSERT_NE(coll, nullptr);
    EXPECT_STREQ(coll->Attribute("Count"), "3");
    std::vector<std::string> names, texts;
    for (TiXmlElement* e = coll->FirstChildElement(); e; e = e->NextSiblingElement()) {
        names.push_back(e->Value());
        // Key elements carry a Size and value elements do not, so this picks out the keys.
        if (e->Attribute("Size")) {
            EXPECT_STREQ(e->Attribute("Size"), "4");
            texts.push_back(e->GetText());
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Key_0", "Value_0", "Key_1", "Value_1", "Key_2", "Value_2"}));
    // The keys are stored as their four bytes in memory order, lowest byte first, so 0x1234
    // becomes 34120000.
    EXPECT_EQ(texts, (std::vector<std::string>{"05000000", "01000000", "34120000"}));

    RecordingClient view;
    RowMap loaded;
    loaded[99].number = 1;  // loading empties the map first
    loaded.AddClient(&view, true);
    // Throws away the calls from attaching, so that the check below sees just what loading sends.
    view.Take();
    ar->SetStoring(0);
    ar->SerializeItem("List", &loaded);
    ar->Release();
    // Loading reports once at the end. The client hears neither about the emptying nor about the
    // single rows.
    EXPECT_EQ(view.Take(), (Calls{"count:3"}));
    ASSERT_EQ(loaded.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(*loaded.GetKeyAt(i), keys[i]);
        EXPECT_EQ(loaded.GetAtIndex(i)->number, 100 + i);
        EXPECT_EQ(loaded.GetAtIndex(i)->text, "row" + std::to_string(i));
    }
    EXPECT_TRUE(loaded.Lookup(0x1234));
    EXPECT_FALSE(loaded.Lookup(99));
}

TEST(nNotifyMap, LoadingWithoutCollectionGivesAnEmptyMap)
{
    RowMap map;
    // This row has to disappear: a load that finds no collection still empties the map.
    map[1].number = 1;
    nArchive* ar = CreateArchive();
    map.Serialize(ar);  // loading, nothing stored
    ar->Release();
    EXPECT_EQ(map.GetCount(), 0);
}

TEST(nNotifyMap, ConvertListKeysAreTheir292ByteImage)
{
    class Track : public iDisplayItem {};
    nNotifyMap<kstListEntry, kstListEntryKey*, Track, Track&> list;
    kstListEntry key;
    // The first and last bytes of the image are set, so a key that was cut short at either end
    // would show up.
    key.m_Image[0] = 'A';
    key.m_Image[291] = 0x7F;
    list[&key];
    // The same key object is used again with one byte changed. It gives a second entry, so the map
    // keeps its own copy and compares contents, not addresses.
    key.m_Image[0] = 'B';
    list[&key];
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(list.Lookup(&key));

    nArchive* ar = CreateArchive();
    ar->SetStoring(1);
    list.Serialize(ar);
    TiXmlElement* stored = ar->GetCurrentElement()->FirstChildElement("NotifyMap")->FirstChildElement("Key_1");
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored->Attribute("Size"), "292");
    ar->SetStoring(0);
    nNotifyMap<kstListEntry, kstListEntryKey*, Track, Track&> back;
    back.Serialize(ar);
    ar->Release();
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetKeyAt(0)->m_Image[0], 'A');
    EXPECT_EQ(back.GetKeyAt(1)->m_Image[291], 0x7F);
    // The key still holds 'B' and 0x7F, the second one stored, so this also proves that lookup
    // works on keys read back from the archive.
    EXPECT_TRUE(back.Lookup(&key));
}
