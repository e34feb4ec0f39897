// The host filter object without a graph: the interface's answers before
// and after a plug-in is loaded, the settings block, the persistence
// stream and the WIN.INI parameters.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "CVdubwrap.h"
#include "PluginFiles.h"

namespace {

// Must be declared before any filter or interface pointer in a test: locals are destroyed in
// reverse order, so COM is then closed only after the filters are gone.
struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

// A filter object held by its non-delegating reference.
struct Filter {
    // The base class starts an object with a count of zero, so this reference is what keeps it
    // alive, and the release in the destructor deletes it unless someone else still holds one.
    Filter()
    {
        HRESULT hr = S_OK;
        object = static_cast<CVdubwrap*>(CVdubwrap::CreateInstance(nullptr, &hr));
        object->NonDelegatingAddRef();
    }
    ~Filter() { object->NonDelegatingRelease(); }
    CVdubwrap* operator->() const { return object; }
    // A plain cast to the interface takes no reference, so the result must not be released and is
    // valid only as long as this holder.
    IVdubwrap* wrap() const { return static_cast<IVdubwrap*>(object); }
    CVdubwrap* object;
};

TEST(VdubwrapFilter, WithoutPluginOrInputTheOperationsFail)
{
    ComScope com;
    Filter f;
    char name[300];
    // GetFilterName takes the address of a pointer and writes through it into the caller's buffer,
    // so the text is read from name afterwards.
    char* p = name;
    EXPECT_EQ(f.wrap()->GetFilterName(&p), E_UNEXPECTED);
    // S_FALSE counts as success for the SUCCEEDED macro, so callers of these methods have to
    // compare with S_OK to notice the refusal.
    EXPECT_EQ(f.wrap()->StartFilter(), S_FALSE);
    EXPECT_EQ(f.wrap()->Configure(1), S_FALSE);
    EXPECT_EQ(f.wrap()->Configure(0), S_FALSE);
    // Starting from 5 shows that the refused call still writes a zero.
    int size = 5;
    EXPECT_EQ(f.wrap()->GetBlobSize(&size), S_FALSE);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(f.wrap()->SetBlob("x", 1), S_FALSE);

    // Loaded, the pins created but the input unconnected: nothing reads a format.
    ASSERT_EQ(f.wrap()->LoadFilter(TestPluginPath("invert").c_str()), S_OK);
    ASSERT_NE(f->GetPin(0), nullptr);
    EXPECT_EQ(f.wrap()->StartFilter(), S_FALSE);
    EXPECT_EQ(f.wrap()->Configure(1), S_FALSE);
    std::vector<uint8_t> blob(64);
    // Refused while the pins exist without a connection. The settings test below never asks for a
    // pin, and there the same call succeeds.
    EXPECT_EQ(f.wrap()->SetBlob(blob.data(), (int)blob.size()), S_FALSE);
    EXPECT_EQ(f.wrap()->Configure(0), S_OK);  // the plug-in's dialog, without a format
    ASSERT_EQ(f.wrap()->GetFilterName(&p), S_OK);
    EXPECT_STREQ(name, "test invert");

    // A longer name is cut to 255 characters and its zero.
    ASSERT_EQ(f.wrap()->LoadFilter(TestPluginPath("longname").c_str()), S_OK);
    // The filler makes the end of the write visible: characters go to 0 to 254, the zero to 255,
    // and byte 256 must still be 0x7f.
    memset(name, 0x7f, sizeof name);
    ASSERT_EQ(f.wrap()->GetFilterName(&p), S_OK);
    EXPECT_EQ(strlen(name), 255u);
    EXPECT_EQ(name[256], 0x7f);
}

TEST(VdubwrapFilter, RefusedLoadsLeaveNoPlugin)
{
    ComScope com;
    Filter f;
    for (const char* kind : {"missing", "nodeinit", "initonly", "oldapi", "failinit"}) {
        // A working plug-in is loaded before each bad one, so the test shows that a refused load
        // also drops the plug-in that was there.
        ASSERT_EQ(f.wrap()->LoadFilter(TestPluginPath("invert").c_str()), S_OK);
        EXPECT_EQ(f.wrap()->LoadFilter(TestPluginPath(kind).c_str()), S_FALSE) << kind;
        char name[300];
        char* p = name;
        EXPECT_EQ(f.wrap()->GetFilterName(&p), E_UNEXPECTED) << kind;
    }
}

TEST(VdubwrapFilter, SettingsBlockOnAFilterWhosePinsWereNeverTouched)
{
    ComScope com;
    Filter f;
    ASSERT_EQ(f.wrap()->LoadFilter(TestPluginPath("invert").c_str()), S_OK);
    int size = 0;
    ASSERT_EQ(f.wrap()->GetBlobSize(&size), S_OK);
    ASSERT_GT(size, 8);
    std::vector<uint8_t> blob(size);
    // The size goes in as the buffer's capacity and comes out as the bytes used. One byte too few
    // fails and leaves the number as it was; ten too many come back cut to the real size.
    int small = size - 1;
    EXPECT_EQ(f.wrap()->GetBlob(blob.data(), &small), S_FALSE);
    EXPECT_EQ(small, size - 1);
    int got = size + 10;
    ASSERT_EQ(f.wrap()->GetBlob(blob.data(), &got), S_OK);
    EXPECT_EQ(got, size);
    long firstFrame;
    memcpy(&firstFrame, blob.data(), sizeof firstFrame);
    EXPECT_EQ(firstFrame, -100);  // what the plug-in's initProc wrote

    std::vector<uint8_t> settings(size);
    for (int i = 0; i < size; ++i)
        settings[i] = (uint8_t)(i * 3 + 1);
    EXPECT_EQ(f.wrap()->SetBlob(settings.data(), size - 1), S_FALSE);  // shorter: nothing copied
    // After the first successful call got equals the block size, which is exactly enough capacity
    // for the calls that follow.
    ASSERT_EQ(f.wrap()->GetBlob(blob.data(), &got), S_OK);
    EXPECT_NE(blob, settings);
    ASSERT_EQ(f.wrap()->SetBlob(settings.data(), size), S_OK);
    ASSERT_EQ(f.wrap()->GetBlob(blob.data(), &got), S_OK);
    EXPECT_EQ(blob, settings);

    // Without a dialog there is no settings block to hand out, even with
    // instance data.
    ASSERT_EQ(f.wrap()->LoadFilter(TestPluginPath("noconfig").c_str()), S_OK);
    EXPECT_EQ(f.wrap()->GetBlobSize(&size), S_FALSE);
    // The size still held the previous plug-in's value, so the zero must have been written by this
    // call.
    EXPECT_EQ(size, 0);
    EXPECT_EQ(f.wrap()->Configure(0), S_FALSE);
}

TEST(VdubwrapFilter, PersistenceStreamAndProfile)
{
    ComScope com;
    Filter f;
    IPersistStream* persist = nullptr;
    // The query adds a reference of its own, so each persist pointer needs the release at the end
    // or the filter would outlive its holder.
    ASSERT_EQ(f->NonDelegatingQueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)), S_OK);
    ULARGE_INTEGER max;
    ASSERT_EQ(persist->GetSizeMax(&max), S_OK);
    EXPECT_EQ(max.QuadPart, 536u);
    CLSID clsid;
    ASSERT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Vdubwrap);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);

    // 2.25 is exact in binary, which allows the plain equality checks after the trip through text
    // and through the stream.
    const VdubwrapParameters set = {7, 2.25};
    ASSERT_EQ(f.wrap()->SetParameters(&set), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    char text[64];
    // The default of -1 could not be mistaken for the stored 7, so a missing entry would show.
    EXPECT_EQ(GetProfileIntA("vdubwrap", "Parameters1", -1), 7u);
    GetProfileStringA("vdubwrap", "Parameters2", "", text, sizeof text);
    EXPECT_STREQ(text, "2.250000");

    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ASSERT_EQ(persist->Save(stream, TRUE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    STATSTG st;
    stream->Stat(&st, STATFLAG_NONAME);
    // The 36 bytes are 12 wide characters of version text (24 bytes), a 4-byte integer and an
    // 8-byte double, with no padding between them.
    ASSERT_EQ(st.cbSize.QuadPart, 36u);
    HGLOBAL memory;
    GetHGlobalFromStream(stream, &memory);
    const uint8_t* bytes = static_cast<const uint8_t*>(GlobalLock(memory));
    EXPECT_EQ(0, memcmp(bytes, L"00000000000 ", 24));
    int32_t p1;
    double p2;
    // The double sits at offset 28, which is not a multiple of 8, so the values are copied out
    // instead of read through a cast pointer. The copies also outlast the unlock below.
    memcpy(&p1, bytes + 24, 4);
    memcpy(&p2, bytes + 28, 8);
    GlobalUnlock(memory);
    EXPECT_EQ(p1, 7);
    EXPECT_EQ(p2, 2.25);

    // A new filter starts from the profile, and the stream brings back its own.
    Filter g;
    VdubwrapParameters got = {};
    ASSERT_EQ(g.wrap()->GetParameters(&got), S_OK);
    EXPECT_EQ(got.Parameters1, 7);
    EXPECT_EQ(got.Parameters2, 2.25);
    const VdubwrapParameters other = {1, 0.5};
    // Moving g away from 7 and 2.25 first means that only the stream can bring those values back.
    g.wrap()->SetParameters(&other);
    IPersistStream* persistG = nullptr;
    ASSERT_EQ(g->NonDelegatingQueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persistG)), S_OK);
    LARGE_INTEGER zero = {};
    // Save left the position at the end of the data, so the stream has to be rewound before Load
    // can read it.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(persistG->Load(stream), S_OK);
    ASSERT_EQ(g.wrap()->GetParameters(&got), S_OK);
    EXPECT_EQ(got.Parameters1, 7);
    EXPECT_EQ(got.Parameters2, 2.25);
    EXPECT_EQ(g.wrap()->GetParameters(nullptr), E_POINTER);
    persistG->Release();
    stream->Release();
    persist->Release();
}

}  // namespace
