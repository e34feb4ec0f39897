// Filter creation: by class id, from a moniker with and without the vendor
// rejection, from Wine's own device categories by position and name, and
// by display name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MediaGraph.h"
#include "MediaGraphTestSupport.h"

#include "CaptureSink.h"
#include "ClassRegistration.h"
#include "FakeMoniker.h"

namespace {

using DirectShow::nBaseFilter;

// {6C1B3D0E-4F2A-4C77-9B51-2E8D7A4F9C31}
const CLSID CLSID_TestVendorSink = {0x6C1B3D0E, 0x4F2A, 0x4C77, {0x9B, 0x51, 0x2E, 0x8D, 0x7A, 0x4F, 0x9C, 0x31}};

// Builds a moniker that describes the test sink and hands its reference to the caller, who
// releases it. The CLSID string must stay the text form of CLSID_TestVendorSink, the class that
// the rejection test registers.
kit::FakeMoniker* MonikerFor(const wchar_t* friendlyName, const wchar_t* description)
{
    kit::PropertyBag* bag = kit::PropertyBag::Create();
    bag->WriteString(L"FriendlyName", friendlyName);
    bag->WriteString(L"Description", description);
    bag->WriteString(L"DevicePath", L"kit:vendor-sink");
    bag->WriteString(L"CLSID", L"{6C1B3D0E-4F2A-4C77-9B51-2E8D7A4F9C31}");
    kit::FakeMoniker* moniker = kit::FakeMoniker::Create(bag, L"@kit:vendor-sink");
    bag->Release();
    return moniker;
}

struct CategoryEntry {
    std::string friendlyName;
    std::wstring displayName;
    bool binds;
};

// Wine's own enumeration of a category, in its order.
std::vector<CategoryEntry> Enumerate(const CLSID& category)
{
    std::vector<CategoryEntry> entries;
    // A failure to create the enumerator object returns an empty list, which the caller's check on
    // the number of entries turns into a test failure.
    ICreateDevEnum* devices = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                reinterpret_cast<void**>(&devices))))
        return entries;
    IEnumMoniker* monikers = nullptr;
    // Compared with S_OK rather than tested with SUCCEEDED: for an empty category the call answers
    // S_FALSE, a success code, and gives no enumerator.
    if (devices->CreateClassEnumerator(category, &monikers, 0) == S_OK) {
        IMoniker* moniker = nullptr;
        while (monikers->Next(1, &moniker, nullptr) == S_OK) {
            CategoryEntry entry;
            IPropertyBag* bag = nullptr;
            if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
                VARIANT v;
                VariantInit(&v);
                if (SUCCEEDED(bag->Read(L"FriendlyName", &v, nullptr)) && v.vt == VT_BSTR)
                    entry.friendlyName = std::string(DirectShow::WideToCString(v.bstrVal));
                // Frees the string inside the variant, so the name has to be copied out before
                // this.
                VariantClear(&v);
                bag->Release();
            }
            LPOLESTR name = nullptr;
            if (SUCCEEDED(moniker->GetDisplayName(nullptr, nullptr, &name)) && name) {
                entry.displayName = name;
                CoTaskMemFree(name);
            }
            IBaseFilter* filter = nullptr;
            // A listed entry need not be creatable, so binding is tried here and the test can pick
            // one that works.
            entry.binds =
                SUCCEEDED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)));
            if (filter)
                filter->Release();
            // Added even when the name is missing or the binding failed; otherwise the position in
            // the list would no longer be the index that CreateFromCategory counts by.
            entries.push_back(entry);
            moniker->Release();
        }
        monikers->Release();
    }
    devices->Release();
    return entries;
}

}  // namespace

TEST(nBaseFilter, VendorWordsInTheFriendlyNameAreRejectedWhenAsked)
{
    ComScope com;
    kit::ClassRegistration registration(CLSID_TestVendorSink, [](LPUNKNOWN, HRESULT* phr) -> CUnknown* {
        return kit::CaptureSink::Create(kit::CaptureSinkConfig(), phr);
    });
    ASSERT_EQ(registration.Result(), S_OK);

    struct Case {
        const wchar_t* friendlyName;
        const char* word;  // null: accepted
    };
    // The first row is written in capitals but its word is expected in lower case: the match
    // ignores letter case, and the log line shows the word in lower case.
    const Case cases[] = {
        {L"Test ELECARD Renderer", "elecard"},
        {L"Sonyx Filter", "sony"},           // inside a longer word too
        {L"Main Concept Decoder", nullptr},  // broken by a blank
        {L"Clean Renderer", nullptr},        // the description is never looked at
    };
    for (const Case& c : cases) {
        // A fresh log for each case, so that the line counts below start from zero.
        RecordingLog log;
        // The description carries a word that does lead to rejection when it stands in a friendly
        // name, as the last part of this test shows, so the accepted rows prove that only the
        // friendly name counts.
        kit::FakeMoniker* moniker = MonikerFor(c.friendlyName, L"by ulead");
        nBaseFilter filter;
        bool created = filter.CreateFromMoniker(moniker, true);
        std::string name(DirectShow::WideToCString(c.friendlyName));
        EXPECT_EQ(std::string(filter.m_FriendlyName), name);
        EXPECT_EQ(std::string(filter.m_Description), "by ulead");
        EXPECT_EQ(std::string(filter.m_DevicePath), "kit:vendor-sink");
        ASSERT_GE(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].text, "Trying " + name + " = 0 (0=ok)");
        EXPECT_TRUE(filter.GetHeld() != nullptr) << name;  // held even when rejected
        if (c.word) {
            EXPECT_FALSE(created) << name;
            ASSERT_EQ(log.lines.size(), 2u);
            EXPECT_EQ(log.lines[1].text, "Rejected " + name + " [" + c.word + "]");
            EXPECT_EQ(log.lines[1].level, 0);
            // Without the rejection the same filter is taken.
            EXPECT_TRUE(filter.CreateFromMoniker(moniker, false));
        } else {
            EXPECT_TRUE(created) << name;
            EXPECT_EQ(log.lines.size(), 1u);
        }
        moniker->Release();
    }

    // With the switch on, a rejection is thrown instead of returned as false. Its code is -1, not
    // a result of the creation, which the cases above logged as 0.
    DirectShow::g_ThrowErrors = true;
    kit::FakeMoniker* moniker = MonikerFor(L"Ulead Sink", L"");
    nBaseFilter filter;
    try {
        filter.CreateFromMoniker(moniker, true);
        ADD_FAILURE() << "no exception";
    } catch (const nDXError& error) {
        EXPECT_EQ(error.m_Code, -1);
    }
    DirectShow::g_ThrowErrors = false;
    filter.Release();
    moniker->Release();
    EXPECT_GE(registration.Created(), 1);
}

TEST(nBaseFilter, CreateFromCategoryBindsWineMonikersByPositionAndName)
{
    ComScope com;
    std::vector<CategoryEntry> entries = Enumerate(CLSID_LegacyAmFilterCategory);
    ASSERT_GE(entries.size(), 3u);
    int index = -1;
    // Starts at 2 so that an ignored index or one that is off by one would bind another entry. The
    // entry also needs a name, because the lookups below use it, and the loop stops at the first
    // that fits.
    for (size_t i = 2; i < entries.size() && index < 0; ++i)
        if (entries[i].binds && !entries[i].friendlyName.empty())
            index = static_cast<int>(i);
    ASSERT_GE(index, 2);

    nBaseFilter byIndex;
    EXPECT_TRUE(byIndex.CreateFromCategory(CLSID_LegacyAmFilterCategory, nullptr, nullptr, index));
    EXPECT_TRUE(byIndex.IsValid());
    EXPECT_EQ(std::string(byIndex.m_FriendlyName), entries[index].friendlyName);

    const std::string& name = entries[index].friendlyName;
    nBaseFilter byName;
    // Here the name selects and the index is -1, the reverse of the call above, which gave an
    // index and no name.
    EXPECT_TRUE(byName.CreateFromCategory(CLSID_LegacyAmFilterCategory, nullptr, name.c_str(), -1));
    EXPECT_TRUE(byName.IsValid());
    EXPECT_EQ(std::string(byName.m_FriendlyName), name);

    // Names compare exactly: another letter case matches nothing.
    CString other(name.c_str());
    // A name already in capitals would come through unchanged and still match, so in that case
    // lower case is used instead.
    other.MakeUpper();
    if (std::string(other) == name)
        other.MakeLower();
    nBaseFilter none;
    // True although nothing matched: the result does not say that a filter was found, so a caller
    // has to ask IsValid.
    EXPECT_TRUE(none.CreateFromCategory(CLSID_LegacyAmFilterCategory, nullptr, other, -1));
    EXPECT_FALSE(none.IsValid());

    // An index past the end binds nothing either.
    nBaseFilter past;
    EXPECT_TRUE(
        past.CreateFromCategory(CLSID_LegacyAmFilterCategory, nullptr, nullptr, static_cast<int>(entries.size())));
    EXPECT_FALSE(past.IsValid());

    // The display name of the same moniker leads to the same filter.
    nBaseFilter byDisplayName;
    char display[512];
    // CreateByDisplayName takes narrow text, so the wide name is converted first; the length -1
    // makes the conversion include the terminating null.
    WideCharToMultiByte(CP_ACP, 0, entries[index].displayName.c_str(), -1, display, sizeof(display), nullptr, nullptr);
    EXPECT_TRUE(byDisplayName.CreateByDisplayName(display)) << display;
    EXPECT_EQ(std::string(byDisplayName.m_FriendlyName), name);
    // Unlike a category lookup without a match, a display name that leads nowhere answers false.
    EXPECT_FALSE(nBaseFilter().CreateByDisplayName("@device:nonsense"));
}

TEST(nBaseFilter, CreateByClassIdGivesBackWhatWasHeld)
{
    ComScope com;
    nBaseFilter renderer(CLSID_NullRenderer);
    ASSERT_TRUE(renderer.IsValid());
    renderer.m_FriendlyName = "kept";
    IBaseFilter* first = renderer.GetHeld();
    // The extra reference keeps the first filter alive, so the new one cannot get the same address
    // and the comparison means something. It also lets the Release below show, by returning 0,
    // that the wrapper gave its own reference back.
    first->AddRef();
    ASSERT_TRUE(renderer.CreateByCLSID(CLSID_NullRenderer));
    EXPECT_NE(renderer.GetHeld(), first);
    EXPECT_EQ(first->Release(), 0u);  // the first one was given back
    // Creating by class id replaces the filter but leaves the descriptive fields as they were.
    EXPECT_STREQ(renderer.m_FriendlyName, "kept");

    // A class id with nothing registered behind it: the failed creation leaves the wrapper empty
    // and does not keep the earlier filter.
    const CLSID nothing = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
    EXPECT_FALSE(renderer.CreateByCLSID(nothing));
    EXPECT_FALSE(renderer.IsValid());

    nBaseFilter copy(CLSID_NullRenderer);
    nBaseFilter shared(copy);
    // A copy shares the same filter object; it does not create a second one from the class id.
    EXPECT_EQ(shared.GetHeld(), copy.GetHeld());
}
