// The (S)VCD reader filter from its engine: Load gives the probed subtype
// on the pin, a refused file leaves it without one, the file name, the
// source flag and what the pin serves through IAsyncReader.
#include "CdxaImage.h"

#include <VcdReaderFilter.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace xatest;

namespace {

// Keeps one filter alive for a test. A DirectShow base-class object starts with a reference count
// of zero, so the constructor takes the first reference and the destructor's release is what
// deletes the filter.
struct ReaderHandle {
    ReaderHandle()
    {
        HRESULT hr = S_OK;
        f = static_cast<VcdReaderFilter*>(VcdReaderFilter::CreateInstance(nullptr, &hr));
        f->NonDelegatingAddRef();
    }
    ~ReaderHandle() { f->NonDelegatingRelease(); }
    HRESULT load(const std::string& path)
    {
        // Widens byte by byte, which keeps a path intact only while it is plain ASCII.
        const std::wstring w(path.begin(), path.end());
        return f->Load(w.c_str(), nullptr);
    }
    VcdReaderFilter* f;
};

}  // namespace

TEST(VcdReader, LoadOffersTheProbedSubtype)
{
    const std::string dir = Scratch();
    std::vector<Bytes> payloads;
    for (int i = 0; i < 5; ++i)
        payloads.push_back(PackPayload(true, i));
    WriteFile(dir + "svcd.dat", MakeCdxa(payloads));
    Bytes bad = MakeCdxa(payloads);
    // A single flipped bit is the only difference from the good image, so the refusal below can
    // come from nothing else.
    bad[4] ^= 1;
    WriteFile(dir + "bad.dat", bad);

    ReaderHandle r;
    LPOLESTR name = nullptr;
    ASSERT_EQ(r.f->GetCurFile(&name, nullptr), S_OK);
    // Before a load the name is an empty string, not a null pointer, and the caller still has to
    // free it.
    EXPECT_EQ(name[0], 0);
    CoTaskMemFree(name);
    EXPECT_EQ(r.f->GetMiscFlags(), ULONG(AM_FILTER_MISC_FLAGS_IS_SOURCE));
    EXPECT_EQ(r.f->GetPinCount(), 1);

    EXPECT_EQ(r.load(dir + "bad.dat"), E_FAIL);
    CMediaType mt;
    EXPECT_EQ(r.f->GetPin(0)->GetMediaType(0, &mt), VFW_S_NO_MORE_ITEMS);
    EXPECT_EQ(r.load(dir + "missing.dat"), E_FAIL);

    // The same filter takes a good file after two refusals, so a failed Load must not leave it
    // unusable.
    ASSERT_EQ(r.load(dir + "svcd.dat"), S_OK);
    ASSERT_EQ(r.f->GetPin(0)->GetMediaType(0, &mt), S_OK);
    EXPECT_EQ(*mt.Type(), MEDIATYPE_Stream);
    EXPECT_EQ(*mt.Subtype(), MEDIASUBTYPE_MPEG2_PROGRAM);
    ASSERT_EQ(r.f->GetCurFile(&name, nullptr), S_OK);
    EXPECT_EQ(std::wstring(name), std::wstring(dir.begin(), dir.end()) + L"svcd.dat");
    CoTaskMemFree(name);

    IAsyncReader* reader = nullptr;
    ASSERT_EQ(r.f->GetPin(0)->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader)), S_OK);
    LONGLONG total = 0, available = 0;
    ASSERT_EQ(reader->Length(&total, &available), S_OK);
    EXPECT_EQ(total, 5 * kPayload);
    EXPECT_EQ(available, total);
    Bytes got(3000);
    // The read straddles two sectors: it starts 1000 bytes before the end of payload 0, so 1000
    // bytes come from there and the other 2000 from the start of payload 1.
    ASSERT_EQ(reader->SyncRead(kPayload - 1000, 3000, got.data()), S_OK);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 1000, payloads[0].end() - 1000));
    EXPECT_TRUE(std::equal(got.begin() + 1000, got.end(), payloads[1].begin()));
    reader->Release();
}
