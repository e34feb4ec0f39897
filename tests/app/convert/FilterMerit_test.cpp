// Filter merits in registration data: only the four merit bytes change, in
// the legacy category entry when it can be changed and else in the device
// enumerator's cache; unknown layouts are left alone. The frame-rate
// converter's category entry holds its two texts and nothing else.
#include <gtest/gtest.h>

#include <PrivateHive.h>
#include <RegistryTestKey.h>

#include "FilterMerit.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// {E2510970-F137-11CE-8B67-00AA00A3F1A6}, the platform's AVI multiplexer.
const CLSID kAviMux = {0xE2510970, 0xF137, 0x11CE, {0x8B, 0x67, 0x00, 0xAA, 0x00, 0xA3, 0xF1, 0xA6}};
const char kAviMuxEntry[] =
    "CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance\\{E2510970-F137-11CE-8B67-00AA00A3F1A6}";
// Same category and filter as the entry above, under the current user. The letter case of the
// category GUID differs, which is harmless because registry key names ignore case.
const char kAviMuxCache[] = "Software\\Microsoft\\ActiveMovie\\devenum\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\"
                            "{E2510970-F137-11CE-8B67-00AA00A3F1A6}";

struct Value {
    bool present = false;
    DWORD type = 0;
    std::vector<BYTE> bytes;
};

// A missing key, a missing value and a value above 2048 bytes all come back as not present, with
// no bytes. Otherwise bytes is cut to the size actually read.
Value Read(HKEY root, const char* path, const char* name)
{
    Value v;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return v;
    DWORD size = 2048;
    v.bytes.resize(size);
    v.present = RegQueryValueExA(key, name, nullptr, &v.type, v.bytes.data(), &size) == ERROR_SUCCESS;
    v.bytes.resize(v.present ? size : 0);
    RegCloseKey(key);
    return v;
}

// Creates the key when it is not there. A failed ASSERT leaves only this function, not the calling
// test, and it needs the void return type.
void Write(HKEY root, const char* path, const char* name, DWORD type, const std::vector<BYTE>& bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

// FilterData of a version, a merit and some bytes behind them.
std::vector<BYTE> FilterData(DWORD version, DWORD merit, size_t size)
{
    // The filler counts up from 0x40, so bytes that move or change show up. With 40 bytes, version
    // 2 and merit 0x00600000, the data begins 02 00 00 00 00 00 60 00 and goes on with 0x48.
    std::vector<BYTE> data(size);
    for (size_t i = 0; i < size; i++)
        data[i] = static_cast<BYTE>(0x40 + i);
    if (size >= 8) {
        std::memcpy(data.data(), &version, 4);
        std::memcpy(data.data() + 4, &merit, 4);
    }
    return data;
}

DWORD MeritOf(const Value& v)
{
    DWORD m = 0;
    // A value too short to hold a merit reads as 0.
    if (v.bytes.size() >= 8)
        std::memcpy(&m, v.bytes.data() + 4, 4);
    return m;
}

// Puts a value back as it was found, whatever the test does.
struct RestoreValue {
    HKEY root;
    // Only the pointers are kept, so the path and the name must outlive this object.
    const char* path;
    const char* name;
    Value saved;
    RestoreValue(HKEY r, const char* p, const char* n) : root(r), path(p), name(n), saved(Read(r, p, n)) {}
    ~RestoreValue()
    {
        // A value that was absent at the start is not written back.
        if (saved.present)
            Write(root, path, name, saved.type, saved.bytes);
    }
};

TEST(SetFilterMerit, ChangesOnlyTheMeritOfTheCategoryEntry)
{
    PrivateHive user(HKEY_CURRENT_USER);
    ASSERT_TRUE(user.Ok());
    const std::vector<BYTE> cache = FilterData(2, 0x00600000, 40);
    Write(HKEY_CURRENT_USER, kAviMuxCache, "FilterData", REG_BINARY, cache);

    // Only the current user's hive is private in this test. The category entry is the real one of
    // the machine, so its value is saved before the change and written back when the test ends,
    // even after a failed assertion.
    RestoreValue restore(HKEY_CLASSES_ROOT, kAviMuxEntry, "FilterData");
    const Value before = restore.saved;
    ASSERT_TRUE(before.present) << "the platform's AVI multiplexer is not registered";
    ASSERT_GE(before.bytes.size(), 16u);
    // One above its own merit: nothing else picks the multiplexer differently meanwhile.
    const DWORD merit = MeritOf(before) + 1;
    EXPECT_EQ(SetFilterMerit(kAviMux, merit), 0);
    const Value after = Read(HKEY_CLASSES_ROOT, kAviMuxEntry, "FilterData");
    ASSERT_EQ(after.bytes.size(), before.bytes.size());
    EXPECT_EQ(after.type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(MeritOf(after), merit);
    // Bytes 4 to 7 hold the merit; the version before them and everything behind them must be
    // unchanged.
    for (size_t i = 0; i < before.bytes.size(); i++)
        if (i < 4 || i >= 8)
            EXPECT_EQ(after.bytes[i], before.bytes[i]) << i;
    // The cache is left alone.
    EXPECT_EQ(Read(HKEY_CURRENT_USER, kAviMuxCache, "FilterData").bytes, cache);
}

TEST(SetFilterMerit, FallsBackToTheDeviceEnumeratorCache)
{
    PrivateHive classes(HKEY_CLASSES_ROOT);  // no category entry to change
    PrivateHive user(HKEY_CURRENT_USER);
    // Must pass before anything else happens: the test later deletes Software\Microsoft under the
    // current user, which may only hit the private hive.
    ASSERT_TRUE(classes.Ok() && user.Ok());
    std::vector<BYTE> cache = FilterData(2, 0x00600000, 40);
    Write(HKEY_CURRENT_USER, kAviMuxCache, "FilterData", REG_BINARY, cache);
    EXPECT_EQ(SetFilterMerit(kAviMux, 0x00700000), 0);
    const DWORD merit = 0x00700000;
    // Patches the expected copy at offset 4 and then compares all the bytes. Going from 0x00600000
    // to 0x00700000 alters a single byte, the one at offset 6.
    std::memcpy(cache.data() + 4, &merit, 4);
    EXPECT_EQ(Read(HKEY_CURRENT_USER, kAviMuxCache, "FilterData").bytes, cache);

    // Neither entry there: failure.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Microsoft");
    EXPECT_EQ(SetFilterMerit(kAviMux, 0x00700000), -1);
}

TEST(SetFilterDataMerit, LeavesUnknownLayoutsAlone)
{
    RegistryTestKey key;
    struct Case {
        const char* what;
        DWORD type;
        std::vector<BYTE> data;
    };
    // Each case breaks one condition only: the version is not 2, the value is shorter than 16
    // bytes, or the type is not REG_BINARY. A failure thus points to the check concerned.
    const Case cases[] = {
        {"version 1", REG_BINARY, FilterData(1, 0x00200000, 40)},
        {"12 bytes", REG_BINARY, FilterData(2, 0x00200000, 12)},
        {"not binary", REG_SZ, FilterData(2, 0x00200000, 40)},
    };
    for (const Case& c : cases) {
        key.Set(HKEY_CURRENT_USER, "FilterData", c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
        EXPECT_EQ(SetFilterDataMerit(HKEY_CURRENT_USER, key.Path(), 0x00800000), -1) << c.what;
        EXPECT_EQ(Read(HKEY_CURRENT_USER, key.Path(), "FilterData").bytes, c.data) << c.what;
    }
    // A 16-byte version 2 value is the shortest that changes.
    const std::vector<BYTE> shortest = FilterData(2, 0x00200000, 16);
    key.Set(HKEY_CURRENT_USER, "FilterData", REG_BINARY, shortest.data(), 16);
    EXPECT_EQ(SetFilterDataMerit(HKEY_CURRENT_USER, key.Path(), 0x00800000), 0);
    EXPECT_EQ(MeritOf(Read(HKEY_CURRENT_USER, key.Path(), "FilterData")), 0x00800000u);
    // A key that does not exist is a failure too.
    EXPECT_EQ(SetFilterDataMerit(HKEY_CURRENT_USER, "Software\\MvxTest\\no such key", 1), -1);
}

TEST(RegisterFrameRateConverter, WritesItsTwoTextsOnly)
{
    PrivateHive classes(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(classes.Ok());
    const char entry[] =
        "CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance\\{93714ED0-53F0-11D2-9EE6-006008039E37}";
    EXPECT_TRUE(RegisterFrameRateConverter());
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, entry, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    // The two are CLSID and FriendlyName; an added value such as FilterData would raise the count
    // and fail here.
    EXPECT_EQ(values, 2u);
    const std::string clsid = "{93714ED0-53F0-11D2-9EE6-006008039E37}";
    const std::string name = "Frame Rate Converter";
    const Value c = Read(HKEY_CLASSES_ROOT, entry, "CLSID");
    const Value f = Read(HKEY_CLASSES_ROOT, entry, "FriendlyName");
    EXPECT_EQ(c.type, static_cast<DWORD>(REG_SZ));
    // The stored size includes the closing zero, so the expected text needs one as well: 38
    // characters and the zero make 39 bytes.
    EXPECT_EQ(std::string(c.bytes.begin(), c.bytes.end()), clsid + '\0');
    EXPECT_EQ(std::string(f.bytes.begin(), f.bytes.end()), name + '\0');
}

}  // namespace
