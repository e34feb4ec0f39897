// The property, resource and chapter bags, owned by a counting test owner.
#include <SplitterBags.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// An owner in the way the filter is one: it answers the bags' interfaces.
class Owner : public IUnknown {
public:
    // Answers IUnknown itself, so every route leads to one identity pointer, and leaves other ids
    // to the bags. A null ppv is refused before anything writes through it.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        // The braced list is evaluated in full before the loop starts, so all three bags are asked
        // even if the first one answered. A bag must therefore leave ppv alone when the interface
        // is not its own.
        for (HRESULT hr : {properties.QueryBagInterface(riid, ppv), resources.QueryBagInterface(riid, ppv),
                           chapters.QueryBagInterface(riid, ppv)})
            if (hr == S_OK)
                return S_OK;
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The count is only kept, not acted on: owners live on the stack of a test, so Release at zero
    // must not delete.
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }

    // Starts at 0, not 1, so a test that has released all it took ends at 0 again.
    LONG refs = 0;
    // Each bag gets the owner's address, and references taken on a bag's interface are counted in
    // refs above.
    SplitterPropertyBag properties{this};
    SplitterResourceBag resources{this};
    SplitterChapterBag chapters{this};
};

// Takes over the string and frees it, so s must not be used afterwards. Null gives an empty
// string, which makes null and empty look the same to the caller.
std::wstring Take(BSTR s)
{
    std::wstring out = s ? std::wstring(s, SysStringLen(s)) : std::wstring();
    SysFreeString(s);
    return out;
}

// REFERENCE_TIME counts units of 100 ns.
constexpr REFERENCE_TIME kSecond = 10000000;

}  // namespace

TEST(PropertyBag, InterfacesBelongToTheOwner)
{
    Owner owner;
    ISplitterPropertyBag* bag = nullptr;
    ASSERT_EQ(owner.QueryInterface(IID_ISplitterPropertyBag, reinterpret_cast<void**>(&bag)), S_OK);
    IPropertyBag* plain = nullptr;
    // Asking one bag interface for another goes through the owner and adds a reference there.
    ASSERT_EQ(bag->QueryInterface(IID_IPropertyBag, reinterpret_cast<void**>(&plain)), S_OK);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(plain->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    // COM identity: whichever interface is asked, IUnknown must be the same pointer, that of the
    // owner and not of the bag.
    EXPECT_EQ(unknown, static_cast<IUnknown*>(&owner));
    // One reference each for bag, plain and unknown.
    EXPECT_EQ(owner.refs, 3);
    unknown->Release();
    plain->Release();
    bag->Release();
    EXPECT_EQ(owner.refs, 0);
    void* none = nullptr;
    EXPECT_EQ(owner.QueryInterface(IID_IPersist, &none), E_NOINTERFACE);
}

TEST(PropertyBag, StringPropertiesAndTheMediaContentKeys)
{
    Owner owner;
    SplitterPropertyBag& bag = owner.properties;
    BSTR value = nullptr;
    EXPECT_EQ(bag.GetStringProperty(MediaContentKey::AuthorName, &value), E_FAIL);  // empty bag

    EXPECT_EQ(bag.SetStringProperty(MediaContentKey::Title, L"A"), S_OK);
    // The key written through the Title constant is found under its literal spelling.
    ASSERT_EQ(bag.GetStringProperty(L"TITL", &value), S_OK);
    EXPECT_EQ(Take(value), L"A");
    // A second value for a key that holds a non-empty one replaces it and adds no entry.
    bag.SetStringProperty(L"TITL", L"B");
    bag.GetStringProperty(L"TITL", &value);
    EXPECT_EQ(Take(value), L"B");
    EXPECT_EQ(bag.GetStringProperty(L"titl", &value), E_FAIL);  // case matters

    // An empty value is not replaced: the next value makes a second entry.
    bag.SetStringProperty(L"DESC", L"");
    bag.SetStringProperty(L"DESC", L"text");
    // The search stops at the first entry with the key, so the empty value hides the later one.
    ASSERT_EQ(bag.GetStringProperty(L"DESC", &value), S_OK);
    EXPECT_EQ(Take(value), L"");
    ULONG count = 0;
    bag.CountProperties(&count);
    // One TITL entry and two DESC entries.
    EXPECT_EQ(count, 3u);

    // Removes just the first match, which brings the second DESC entry into view.
    EXPECT_EQ(bag.RemoveProperty(L"DESC"), S_OK);
    ASSERT_EQ(bag.GetStringProperty(L"DESC", &value), S_OK);
    EXPECT_EQ(Take(value), L"text");
    // Removing an absent key is no error, but S_FALSE tells it from a real removal.
    EXPECT_EQ(bag.RemoveProperty(L"NONE"), S_FALSE);
    EXPECT_EQ(bag.SetStringProperty(nullptr, L"x"), E_POINTER);
    EXPECT_EQ(bag.GetStringProperty(L"TITL", nullptr), E_POINTER);
    bag.RemoveAllProperties();
    bag.CountProperties(&count);
    EXPECT_EQ(count, 0u);
}

TEST(PropertyBag, VariantAccess)
{
    Owner owner;
    SplitterPropertyBag& bag = owner.properties;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 5;
    // Only strings are stored; an integer VARIANT is refused, not converted.
    EXPECT_EQ(bag.SetVariantProperty(L"RTNG", &v), E_INVALIDARG);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(L"PG");
    EXPECT_EQ(bag.Write(L"RTNG", &v), S_OK);
    // The caller's string is freed here and the value is still read below, so the bag must hold
    // its own copy.
    VariantClear(&v);

    // IPropertyBag::Read wants an empty VARIANT even for a present key.
    v.vt = VT_I4;
    EXPECT_EQ(bag.Read(L"RTNG", &v, nullptr), E_INVALIDARG);
    // Resetting without VariantClear loses nothing, as an integer VARIANT owns no memory.
    VariantInit(&v);
    ASSERT_EQ(bag.Read(L"RTNG", &v, nullptr), S_OK);
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(v.bstrVal), L"PG");
    VariantClear(&v);
    // v is empty after VariantClear, so this failure comes from the missing key and not from the
    // VARIANT's type.
    EXPECT_EQ(bag.Read(L"NONE", &v, nullptr), E_FAIL);

    // IPropertyBag2: absent keys read as empty strings.
    PROPBAG2 props[2] = {};
    props[0].pstrName = const_cast<LPOLESTR>(L"RTNG");
    props[1].pstrName = const_cast<LPOLESTR>(L"NONE");
    VARIANT values[2];
    VariantInit(&values[0]);
    VariantInit(&values[1]);
    values[1].vt = VT_I4;  // cleared first
    // Starting from E_FAIL shows that the call itself writes S_OK, even for the absent key.
    HRESULT results[2] = {E_FAIL, E_FAIL};
    ASSERT_EQ(bag.Read(2, props, nullptr, values, results), S_OK);
    EXPECT_EQ(std::wstring(values[0].bstrVal), L"PG");
    EXPECT_EQ(values[1].vt, VT_BSTR);
    EXPECT_EQ(std::wstring(values[1].bstrVal), L"");
    EXPECT_EQ(results[1], S_OK);
    VariantClear(&values[0]);
    VariantClear(&values[1]);
    // Zero properties is a valid request, whereas a null property array with a count of 1 is not.
    EXPECT_EQ(bag.Read(0, props, nullptr, values, results), S_OK);
    EXPECT_EQ(bag.Read(1, nullptr, nullptr, values, results), E_POINTER);

    bag.SetStringProperty(L"AUTH", L"me");
    PROPBAG2 info[3] = {};
    ULONG returned = 0;
    // Asking for more than there is succeeds, and returned gives the number filled in. Entries
    // come in the order they were added.
    ASSERT_EQ(bag.GetPropertyInfo(0, 3, info, &returned), S_OK);  // only two keys exist
    EXPECT_EQ(returned, 2u);
    EXPECT_EQ(std::wstring(info[1].pstrName), L"AUTH");
    // The names are allocated for the caller, who frees them with CoTaskMemFree. The third element
    // was not filled.
    CoTaskMemFree(info[0].pstrName);
    CoTaskMemFree(info[1].pstrName);
    EXPECT_EQ(bag.LoadObject(L"x", 0, nullptr, nullptr), E_NOTIMPL);
}

TEST(ResourceBag, ResourcesByIndexAndTag)
{
    Owner owner;
    SplitterResourceBag& bag = owner.resources;
    const BYTE cover[] = {1, 2, 3, 4};
    ASSERT_EQ(bag.AppendResource(L"cover.jpg", nullptr, L"image/jpeg", cover, 4, 7), S_OK);
    // Null strings are accepted: name and description read back empty, and the type falls back to
    // the general binary one. The entry's tag is 0.
    ASSERT_EQ(bag.AppendResource(nullptr, nullptr, nullptr, nullptr, 0, 0), S_OK);
    ASSERT_EQ(bag.AppendResource(L"font", L"a font", nullptr, cover, 2, 7), S_OK);
    EXPECT_EQ(bag.GetResourceCount(), 3u);

    BSTR name = nullptr, description = nullptr, mime = nullptr;
    BYTE* data = nullptr;
    DWORD length = 0;
    DWORD_PTR tag = 0;
    ASSERT_EQ(bag.GetResource(1, &name, &description, &mime, &data, &length, &tag), S_OK);
    EXPECT_EQ(Take(name), L"");
    EXPECT_EQ(Take(description), L"");
    EXPECT_EQ(Take(mime), L"application/octet-stream");
    EXPECT_EQ(length, 0u);
    CoTaskMemFree(data);
    // Null output pointers are skipped, so a caller can fetch just the parts it wants.
    ASSERT_EQ(bag.GetResource(0, nullptr, nullptr, nullptr, &data, &length, &tag), S_OK);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(data[3], 4);
    EXPECT_EQ(tag, 7u);
    CoTaskMemFree(data);
    // Data without a place for its length is refused, since the caller could not tell how many
    // bytes it got.
    EXPECT_EQ(bag.GetResource(0, nullptr, nullptr, nullptr, &data, nullptr, nullptr), E_POINTER);
    // Valid indexes run from 0 to 2, and the index is checked even when nothing is asked for.
    EXPECT_EQ(bag.GetResource(3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);

    // Data null with a length keeps the bytes; with length 0 it empties them.
    ASSERT_EQ(bag.SetResource(0, nullptr, nullptr, nullptr, nullptr, 99, 7), S_OK);
    bag.GetResource(0, nullptr, nullptr, nullptr, &data, &length, nullptr);
    EXPECT_EQ(length, 4u);
    CoTaskMemFree(data);
    ASSERT_EQ(bag.SetResource(0, nullptr, nullptr, nullptr, nullptr, 0, 7), S_OK);
    bag.GetResource(0, &name, nullptr, nullptr, &data, &length, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(Take(name), L"cover.jpg");  // not given: kept
    CoTaskMemFree(data);

    // Entries 0 and 2 carry tag 7 and go; the entry with tag 0 remains.
    EXPECT_EQ(bag.RemoveResources(7), S_OK);  // only those with the tag
    EXPECT_EQ(bag.GetResourceCount(), 1u);
    EXPECT_EQ(bag.RemoveResource(1), E_INVALIDARG);
    bag.AppendResource(L"x", nullptr, nullptr, cover, 1, 9);
    // Tag 0 is a wildcard here, not a match for entries tagged 0: the entry tagged 9 goes too.
    EXPECT_EQ(bag.RemoveResources(0), S_OK);  // all
    EXPECT_EQ(bag.GetResourceCount(), 0u);
}

TEST(ChapterBag, SortingAndSearch)
{
    Owner owner;
    SplitterChapterBag& bag = owner.chapters;
    bag.AppendChapter(30 * kSecond, L"three");
    bag.AppendChapter(10 * kSecond, L"one");
    bag.AppendChapter(20 * kSecond, L"two");
    bag.AppendChapter(20 * kSecond, L"two again");
    // S_OK means there was sorting to do, S_FALSE that the list was already in order.
    EXPECT_EQ(bag.SortChapters(), S_OK);
    EXPECT_EQ(bag.SortChapters(), S_FALSE);
    const wchar_t* expected[] = {L"one", L"two", L"two again", L"three"};
    for (DWORD i = 0; i < 4; ++i) {
        BSTR name = nullptr;
        ASSERT_EQ(bag.GetChapter(i, nullptr, &name), S_OK);
        EXPECT_EQ(Take(name), expected[i]);  // equal times keep their append order
    }
    EXPECT_EQ(bag.SetChapter(3, 40 * kSecond, nullptr), S_OK);
    // The times are 10, 20, 20 and 40 s, already in order, yet the result is S_OK: changing a
    // chapter marks the list as unsorted.
    EXPECT_EQ(bag.SortChapters(), S_OK);

    REFERENCE_TIME t = 15 * kSecond;
    BSTR name = nullptr;
    // The time goes in as the position sought and comes back as the start of the chapter found: 15
    // s lies in the chapter that starts at 10 s, index 0.
    EXPECT_EQ(bag.FindChapter(&t, &name), 0);
    EXPECT_EQ(t, 10 * kSecond);
    EXPECT_EQ(Take(name), L"one");
    t = 5 * kSecond;
    // Before the first chapter there is nothing to find; past the last start, the last chapter is
    // the answer.
    EXPECT_EQ(bag.FindChapter(&t, nullptr), -1);
    t = 50 * kSecond;
    EXPECT_EQ(bag.FindChapter(&t, nullptr), 3);
    EXPECT_EQ(bag.FindChapter(nullptr, nullptr), -1);
    EXPECT_EQ(bag.GetChapter(4, &t, nullptr), E_INVALIDARG);
    EXPECT_EQ(bag.RemoveChapter(9), E_INVALIDARG);
    bag.RemoveAllChapters();
    // An empty bag gives -1 as well, so callers need no separate check of the count.
    t = 0;
    EXPECT_EQ(bag.FindChapter(&t, nullptr), -1);
}

TEST(ChapterBag, SearchAgreesWithALinearWalk)
{
    // The fixed seed makes each run see the same chapter lists, so a failure can be repeated.
    std::mt19937 random(12);
    for (int round = 0; round < 40; ++round) {
        Owner owner;
        std::vector<REFERENCE_TIME> times;
        const int n = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < n; ++i) {
            // Up to 12 draws from 50 whole seconds, so equal times can occur. They are appended
            // unsorted and SortChapters is not called, which leaves the ordering to FindChapter.
            times.push_back(static_cast<REFERENCE_TIME>(random() % 50) * kSecond);
            owner.chapters.AppendChapter(times.back(), L"");
        }
        std::sort(times.begin(), times.end());
        // Half-second steps put probes on, between, before and after the chapter times, which lie
        // from 0 to 49 s.
        for (REFERENCE_TIME probe = -kSecond; probe <= 51 * kSecond; probe += kSecond / 2) {
            REFERENCE_TIME t = probe;
            const long index = owner.chapters.FindChapter(&t, nullptr);
            // The time of the last chapter at or before the probe.
            const auto after = std::upper_bound(times.begin(), times.end(), probe);
            // upper_bound gives the first time after the probe; if that is the very first one, no
            // chapter has started yet.
            if (after == times.begin()) {
                EXPECT_EQ(index, -1) << probe;
            } else {
                ASSERT_GE(index, 0) << probe;
                // Compares the time rather than the index, so the check does not depend on which
                // of several equal chapters is reported.
                EXPECT_EQ(t, *(after - 1)) << probe;
            }
        }
    }
}
