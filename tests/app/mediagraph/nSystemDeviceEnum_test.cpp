/*
 * Checks how nSystemDeviceEnum reads device categories, sorts and caches them, and finds devices
 * in them. Most tests register a fake enumerator under the system class id, so the wrapper's
 * Create reaches a table that the test controls, and the table's enumerations counter shows when
 * the cache was passed by. FakeDevices must therefore exist before Create is called. The last test
 * uses the real enumerator and makes a filter from one of its monikers.
 */
#include "SourceTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

#include "nBaseFilter.h"
#include "nSystemDeviceEnum.h"

using DirectShow::nSystemDeviceEnum;

namespace {

// The two ids differ only in their last byte, so a lookup has to compare the whole GUID to keep
// the categories apart.
const GUID kCategory = {0x5E1A0D27, 0x4A9B, 0x4D77, {0x9A, 0x41, 0x2B, 0x1C, 0x61, 0x0E, 0x35, 0x02}};
const GUID kEmptyCategory = {0x5E1A0D27, 0x4A9B, 0x4D77, {0x9A, 0x41, 0x2B, 0x1C, 0x61, 0x0E, 0x35, 0x03}};

// The enumerator stand-in, registered under the system device
// enumerator's class id while it lives.
struct FakeDevices {
    // Members are set up in the order they are declared, so the table exists by the time the
    // registration's creator takes it.
    FakeDevices()
        : table(std::make_shared<standin::FakeDeviceTable>()),
          registration(CLSID_SystemDeviceEnum, standin::DeviceEnumCreator(table))
    {
        // Each entry gives display name, friendly name and device path. They are out of order on
        // purpose and hold two equal names and one empty one.
        table->categories.push_back({kCategory,
                                     {{L"@device:2", L"Zeta", L"\\\\?\\zeta"},
                                      {L"@device:1", L"Alpha", L""},
                                      {L"@device:3", L"Alpha", L"\\\\?\\alpha"},
                                      {L"@device:4", L"", L""}}});
        table->categories.push_back({kEmptyCategory, {}});
    }
    std::shared_ptr<standin::FakeDeviceTable> table;
    kit::ClassRegistration registration;
};

}  // namespace

TEST(SystemDeviceEnum, ReadsACategoryOnceSortedByFriendlyName)
{
    ComScope com;
    FakeDevices fake;
    RecordingLog log;
    {
        nSystemDeviceEnum devices;
        ASSERT_TRUE(devices.Create());
        // The first question about a category fetches it; the later ones in this block must not
        // raise the counter above 1.
        EXPECT_EQ(devices.GetDeviceCount(kCategory), 4);
        EXPECT_EQ(fake.table->enumerations, 1);
        EXPECT_EQ(log.Starting("DeviceEnum::FetchCategory").size(), 1u);

        // A device without a property bag value sorts first (empty name);
        // equal names keep their enumeration order.
        const char* order[] = {"@device:4", "@device:1", "@device:3", "@device:2"};
        for (int i = 0; i < 4; ++i)
            EXPECT_STREQ(devices.GetDisplayName(kCategory, i), order[i]);
        // Indexes just past the end and below zero both give null.
        EXPECT_EQ(devices.GetDisplayName(kCategory, 4), nullptr);
        EXPECT_EQ(devices.GetDisplayName(kCategory, -1), nullptr);
        nSystemDeviceEnum::DEVICE* zeta = devices.GetDevice(kCategory, 3);
        ASSERT_NE(zeta, nullptr);
        EXPECT_STREQ(zeta->friendlyName, "Zeta");
        EXPECT_STREQ(zeta->devicePath, "\\\\?\\zeta");
        EXPECT_STREQ(zeta->GetText(3), "Zeta");
        EXPECT_NE(zeta->moniker, nullptr);

        // A device that appears later is not seen: the category is cached.
        fake.table->categories[0].devices.push_back({L"@device:5", L"Beta", L""});
        EXPECT_EQ(devices.GetDeviceCount(kCategory), 4);
        EXPECT_EQ(devices.FindDevice(kCategory, nullptr, "Beta", nullptr), -1);
        EXPECT_EQ(fake.table->enumerations, 1);
        EXPECT_EQ(log.Starting("DeviceEnum::FetchCategory").size(), 1u);
    }
    // The cache gave back every moniker and bag.
    EXPECT_EQ(kit::LiveObjects(), 0);
}

// The results are positions in the sorted list, which here reads @device:4, @device:1, @device:3,
// @device:2 from 0 to 3.
TEST(SystemDeviceEnum, FindDeviceByPathNameOrDisplayName)
{
    ComScope com;
    FakeDevices fake;
    nSystemDeviceEnum devices;
    ASSERT_TRUE(devices.Create());
    EXPECT_EQ(devices.FindDevice(kCategory, nullptr, "Alpha", nullptr), 1);  // the first in list order
    EXPECT_EQ(devices.FindDevice(kCategory, "\\\\?\\alpha", nullptr, nullptr), 2);
    EXPECT_EQ(devices.FindDevice(kCategory, nullptr, nullptr, "@device:2"), 3);
    // The path is unknown and the name differs in case, so only the display name leads to row 3.
    EXPECT_EQ(devices.FindDevice(kCategory, "\\\\?\\none", "alpha", "@device:2"), 3);  // any text may match
    EXPECT_EQ(devices.FindDevice(kCategory, nullptr, "alpha", nullptr), -1);           // case counts
    // Null texts are not compared at all: they do not match the device with the empty name either.
    EXPECT_EQ(devices.FindDevice(kCategory, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(devices.FindDevice(kEmptyCategory, nullptr, "Alpha", nullptr), -1);

    // The list model, with a device made the current row.
    iMapServer* list = devices.GetDeviceList(kCategory, "@device:3");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 4);
    // The display name given to GetDeviceList has selected its row, @device:3 at index 2.
    EXPECT_EQ(list->GetCurrentIndex(), 2);
    EXPECT_STREQ(list->GetItemText(2, 0), "Alpha");
    devices.GetDeviceList(kCategory, "@device:none");
    // An unknown name leaves the current row where it was.
    EXPECT_EQ(list->GetCurrentIndex(), 2);
}

TEST(SystemDeviceEnum, EmptyCategoriesAndNoEnumerator)
{
    ComScope com;
    FakeDevices fake;
    {
        nSystemDeviceEnum devices;
        ASSERT_TRUE(devices.Create());
        // The count leaves no entry, so the enumerator is asked each time ...
        EXPECT_EQ(devices.GetDeviceCount(kEmptyCategory), 0);
        EXPECT_EQ(devices.GetDeviceCount(kEmptyCategory), 0);
        EXPECT_EQ(fake.table->enumerations, 2);
        // ... until the list model leaves an empty one.
        iMapServer* list = devices.GetDeviceList(kEmptyCategory);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetCount(), 0);
        EXPECT_EQ(fake.table->enumerations, 3);
        // The empty entry left by the list model now answers, so the counter stays at 3.
        EXPECT_EQ(devices.GetDeviceCount(kEmptyCategory), 0);
        EXPECT_EQ(devices.GetDisplayName(kEmptyCategory, 0), nullptr);
        EXPECT_EQ(fake.table->enumerations, 3);
    }
    {
        nSystemDeviceEnum devices;  // never created
        EXPECT_EQ(devices.GetDeviceCount(kCategory), 0);
        EXPECT_EQ(devices.GetDisplayName(kCategory, 0), nullptr);
        EXPECT_EQ(devices.FindDevice(kCategory, nullptr, "Alpha", nullptr), -1);
        iMapServer* list = devices.GetDeviceList(kCategory);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetCount(), 0);
        // A wrapper that was never created does not reach the enumerator: the count is still the 3
        // of the block above.
        EXPECT_EQ(fake.table->enumerations, 3);
    }
}

TEST(SystemDeviceEnum, RepeatedDisplayNameReusesItsRecord)
{
    ComScope com;
    FakeDevices fake;
    // Two devices share one display name, which identifies a record in the cache.
    fake.table->categories[0].devices = {{L"@same", L"First", L""}, {L"@same", L"Second", L""}};
    {
        nSystemDeviceEnum devices;
        ASSERT_TRUE(devices.Create());
        EXPECT_EQ(devices.GetDeviceCount(kCategory), 1);
        // The second device took over the record, and its name replaced the first one.
        EXPECT_STREQ(devices.GetDevice(kCategory, 0)->friendlyName, "Second");
    }
    // Overwriting the record must also release what the first device had stored in it.
    EXPECT_EQ(kit::LiveObjects(), 0);
}

TEST(SystemDeviceEnum, WinesOwnFilterCategory)
{
    ComScope com;
    nSystemDeviceEnum devices;
    ASSERT_TRUE(devices.Create());
    // The category is the system's own, so neither its size nor the position of a device is known
    // beforehand; the filter is looked up by name.
    int count = devices.GetDeviceCount(CLSID_LegacyAmFilterCategory);
    ASSERT_GT(count, 0);
    int found = devices.FindDevice(CLSID_LegacyAmFilterCategory, nullptr, "AVI Splitter", nullptr);
    ASSERT_GE(found, 0);
    nSystemDeviceEnum::DEVICE* device = devices.GetDevice(CLSID_LegacyAmFilterCategory, found);
    ASSERT_NE(device, nullptr);
    // Searching by the display name just read has to lead back to the same row.
    EXPECT_EQ(devices.FindDevice(CLSID_LegacyAmFilterCategory, nullptr, nullptr, device->displayName), found);
    // The kept moniker still makes the filter.
    DirectShow::nBaseFilter filter;
    EXPECT_TRUE(filter.CreateFromMoniker(device->moniker, false));
    EXPECT_TRUE(filter.IsValid());
    EXPECT_STREQ(filter.m_FriendlyName, "AVI Splitter");
}
