// The registered encoder as the conversion program meets it: its vendor
// text, the input types it takes, the output types by profile and codec,
// and its saved state. The skip account runs on the filter object itself.
#include <gtest/gtest.h>

#include <DShowBase.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <m2vencoder.h>

#include <deque>
#include <vector>

#include <PushSource.h>

#include "EncoderTestKit.h"
#include "M2vEncoderFilter.h"
#include "M2vEncoderPins.h"
#include "M2vFilterSettings.h"
#include "M2vOptions.h"
#include "M2vProcessOptions.h"
#include "PlanarYuvConverters.h"

namespace {

// Looks at the encoder from two sides: through the COM interfaces of a filter made by
// CreateEncoder, and on an m2vEnc object made directly, whose own methods the tests can call.
// CreateEncoder drops the result of the creation and returns null when it fails, so callers check
// the pointer. The direct tests first set AnswerOk as box handler, take the first reference with
// NonDelegatingAddRef, and remove the handler after the last release. VideoType builds the input
// types to be offered, and TestClock gives the skip test a time that moves only when told to.
IBaseFilter* CreateEncoder()
{
    IBaseFilter* f = nullptr;
    CoCreateInstance(CLSID_M2vEncoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&f));
    return f;
}

// The format GUID decides the block: VIDEOINFOHEADER gets a picture time of 40 ms,
// VIDEOINFOHEADER2 gets interlace flags, and any other format gets no block, so that the size
// arguments go unused. biCompression stays 0 even for the YUV types, which leaves the subtype to
// tell them apart.
CMediaType VideoType(const GUID& subtype, const GUID& format, LONG width, LONG height, WORD bits)
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&format);
    BITMAPINFOHEADER* bmi = nullptr;
    if (format == FORMAT_VideoInfo) {
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
        // The new format buffer is not cleared by its allocation, and the fields not set here must
        // read as zero.
        ZeroMemory(vih, sizeof *vih);
        vih->AvgTimePerFrame = 400000;
        bmi = &vih->bmiHeader;
    } else if (format == FORMAT_VideoInfo2) {
        auto* vih = reinterpret_cast<VIDEOINFOHEADER2*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
        ZeroMemory(vih, sizeof *vih);
        vih->dwInterlaceFlags = AMINTERLACE_IsInterlaced | AMINTERLACE_Field1First;
        bmi = &vih->bmiHeader;
    }
    if (bmi) {
        bmi->biSize = sizeof *bmi;
        bmi->biWidth = width;
        bmi->biHeight = height;
        bmi->biBitCount = bits;
        // A negative height marks a top-down picture; biHeight keeps the sign, but the size needs
        // the magnitude: 720 x -576 at 16 bits gives 720 * 576 * 16 / 8 = 829,440 bytes.
        bmi->biSizeImage = width * (height < 0 ? -height : height) * bits / 8;
    }
    return mt;
}

TEST(EncoderObject, VendorTextInA100ByteBlock)
{
    enctest::ComScope com;
    IBaseFilter* f = CreateEncoder();
    ASSERT_NE(f, nullptr);
    LPWSTR text = nullptr;
    ASSERT_EQ(f->QueryVendorInfo(&text), S_OK);
    EXPECT_STREQ(text, L"Tervalis MPEG Video Encoder 3.0");
    IMalloc* malloc = nullptr;
    ASSERT_EQ(CoGetMalloc(1, &malloc), S_OK);
    // The text needs 32 wide characters with its terminator, 64 bytes, so 100 shows a block of
    // fixed size and not one fitted to the text.
    EXPECT_EQ(malloc->GetSize(text), 100u);
    malloc->Release();
    // The caller owns the string that QueryVendorInfo returns and frees it with the task
    // allocator.
    CoTaskMemFree(text);
    f->Release();
}

TEST(EncoderObject, InputTypes)
{
    enctest::ComScope com;
    IBaseFilter* f = CreateEncoder();
    ASSERT_NE(f, nullptr);
    IPin* in = enctest::PinAt(f, 0);
    const struct {
        const char* what;
        CMediaType type;
        // A refusal is S_FALSE, which SUCCEEDED would let pass, so the exact code is compared.
        HRESULT want;
    } cases[] = {
        {"YUY2", VideoType(MEDIASUBTYPE_YUY2, FORMAT_VideoInfo, 720, 576, 16), S_OK},
        {"UYVY", VideoType(MEDIASUBTYPE_UYVY, FORMAT_VideoInfo, 720, 576, 16), S_OK},
        {"YV12", VideoType(MEDIASUBTYPE_YV12, FORMAT_VideoInfo, 720, 576, 12), S_OK},
        {"IYUV", VideoType(MEDIASUBTYPE_IYUV, FORMAT_VideoInfo, 720, 576, 12), S_OK},
        {"I420", VideoType(MEDIASUBTYPE_I420, FORMAT_VideoInfo2, 720, 576, 12), S_OK},
        {"own planar", VideoType(MEDIASUBTYPE_YUV420SE, FORMAT_VideoInfo, 720, 576, 24), S_OK},
        {"RGB24", VideoType(MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, 720, 576, 24), S_OK},
        {"RGB32", VideoType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, 640, 480, 32), S_OK},
        {"RGB565", VideoType(MEDIASUBTYPE_RGB565, FORMAT_VideoInfo, 720, 576, 16), S_FALSE},
        // Without a format block the size of the last header stands.
        {"no format", VideoType(MEDIASUBTYPE_YUY2, FORMAT_None, 0, 0, 0), S_OK},
        {"top-down", VideoType(MEDIASUBTYPE_YUY2, FORMAT_VideoInfo, 720, -576, 16), S_FALSE},
    };
    for (const auto& c : cases) {
        CMediaType t = c.type;
        EXPECT_EQ(in->QueryAccept(&t), c.want) << c.what;
    }
    // A subtype the pin takes as video, under the audio major type: the subtype alone must not be
    // enough.
    CMediaType audio;
    audio.SetType(&MEDIATYPE_Audio);
    audio.SetSubtype(&MEDIASUBTYPE_YUY2);
    EXPECT_EQ(in->QueryAccept(&audio), S_FALSE);
    in->Release();
    f->Release();
}

TEST(EncoderObject, OutputTypesByProfileAndCodec)
{
    enctest::ComScope com;
    IBaseFilter* f = CreateEncoder();
    ASSERT_NE(f, nullptr);
    IM2vEncoderOptions2* options = nullptr;
    ASSERT_EQ(f->QueryInterface(IID_IM2vEncoderOptions2, reinterpret_cast<void**>(&options)), S_OK);
    IPin* out = enctest::PinAt(f, 1);
    // In the rows with profile 0 the codec alone makes the difference: 1 gives MPEG-1 and 2 gives
    // MPEG-2.
    const struct {
        int profile, codec;
        GUID want;
        DWORD fourcc;  // of the video-info type for receivers that need one
    } cases[] = {
        {1, 0, MEDIASUBTYPE_MPEG1Video, MAKEFOURCC('m', 'p', 'g', '1')},
        {0, 1, MEDIASUBTYPE_MPEG1Video, MAKEFOURCC('m', 'p', 'g', '1')},
        {3, 2, MEDIASUBTYPE_MPEG2_VIDEO, MAKEFOURCC('m', 'p', 'g', '2')},
        {0, 2, MEDIASUBTYPE_MPEG2_VIDEO, MAKEFOURCC('m', 'p', 'g', '2')},
    };
    for (const auto& c : cases) {
        m2vOptions o;
        // Fills in the defaults first, so that the rows differ in nothing but profile and codec.
        qorvInitM2vOptions(&o);
        o.profile = c.profile;
        o.codec = c.codec;
        ASSERT_GE(options->SetOptions2(&o), 0);
        IEnumMediaTypes* e = nullptr;
        // A fresh enumerator for each row, taken after the options are set, because the types
        // offered depend on them.
        ASSERT_EQ(out->EnumMediaTypes(&e), S_OK);
        AM_MEDIA_TYPE* types[4] = {};
        ULONG got = 0;
        // Asks for four although three are expected, so that a surplus type would show in the
        // count.
        e->Next(4, types, &got);
        ASSERT_EQ(got, 3u) << c.profile;
        EXPECT_EQ(types[0]->majortype, MEDIATYPE_Video);
        EXPECT_EQ(types[0]->subtype, c.want) << c.profile << " " << c.codec;
        EXPECT_EQ(types[0]->formattype, FORMAT_None);
        EXPECT_FALSE(types[0]->bFixedSizeSamples);
        EXPECT_EQ(types[1]->majortype, MEDIATYPE_Stream);
        // The stream type keeps the MPEG-2 subtype in each row, also in those that code MPEG-1.
        EXPECT_EQ(types[1]->subtype, MEDIASUBTYPE_MPEG2_VIDEO);
        EXPECT_EQ(types[2]->majortype, MEDIATYPE_Video);
        ASSERT_EQ(types[2]->formattype, FORMAT_VideoInfo);
        // Makes sure the block is large enough before it is read as a VIDEOINFOHEADER.
        ASSERT_GE(types[2]->cbFormat, sizeof(VIDEOINFOHEADER));
        EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(types[2]->pbFormat)->bmiHeader.biCompression, c.fourcc);
        // A subtype made from a four-character code carries it in Data1, so the header and the
        // GUID have to agree.
        EXPECT_EQ(types[2]->subtype.Data1, c.fourcc);
        // The caller owns the types it was handed; this frees each structure together with its
        // format block.
        for (ULONG i = 0; i < got; ++i)
            DeleteMediaType(types[i]);
        e->Release();
    }
    out->Release();
    options->Release();
    f->Release();
}

TEST(EncoderObject, SavedStateIsTheVersionAndTheBlockAndLoadingKeepsOptions)
{
    enctest::ComScope com;
    IBaseFilter* f = CreateEncoder();
    ASSERT_NE(f, nullptr);
    IPersistStream* ps = nullptr;
    IM2vEncoderOptions2* options = nullptr;
    ASSERT_EQ(f->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&ps)), S_OK);
    ASSERT_EQ(f->QueryInterface(IID_IM2vEncoderOptions2, reinterpret_cast<void**>(&options)), S_OK);
    ULARGE_INTEGER max = {};
    ASSERT_EQ(ps->GetSizeMax(&max), S_OK);
    // An upper bound only: the save below writes 236 bytes.
    EXPECT_EQ(max.QuadPart, 4120u);

    m2vOptions o;
    qorvInitM2vOptions(&o);
    o.bitrate = 6000000;
    o.N = 15;
    o.M = 3;
    o.aspect = 3;
    ASSERT_GE(options->SetOptions2(&o), 0);
    IStream* stream = nullptr;
    // TRUE ties the memory to the stream, so the handle fetched from it later is never freed here.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ASSERT_EQ(ps->Save(stream, TRUE), S_OK);
    STATSTG st = {};
    stream->Stat(&st, STATFLAG_NONAME);
    // Twelve wide characters of version text (24 bytes), the block size as a 4-byte integer, then
    // the option block of 208 bytes: 236 in all.
    ASSERT_EQ(st.cbSize.QuadPart, 24u + 4 + 208);
    HGLOBAL mem = nullptr;
    GetHGlobalFromStream(stream, &mem);
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(mem));
    // Version 0, written as eleven digits and a space. The text has no terminator in the stream,
    // so the length is passed explicitly.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(bytes), 12), L"00000000000 ");
    int32_t size = 0;
    memcpy(&size, bytes + 24, 4);
    EXPECT_EQ(size, 208);
    m2vOptions saved;
    memcpy(&saved, bytes + 28, sizeof saved);
    EXPECT_EQ(saved.bitrate, 6000000);
    EXPECT_EQ(saved.N, 15);
    EXPECT_EQ(saved.aspect, 3);
    // Copied while the memory is still locked, since bytes must not be used after the unlock.
    std::vector<BYTE> copy(bytes, bytes + st.cbSize.QuadPart);
    GlobalUnlock(mem);

    // Load a state with other options: the filter's options stay.
    m2vOptions other = saved;
    other.bitrate = 1150000;
    other.N = 12;
    // Offset 28 is 24 + 4, just past the version and the size. Both stay as saved, so the state
    // remains well formed and differs in its options alone.
    memcpy(copy.data() + 28, &other, sizeof other);
    IStream* in = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &in), S_OK);
    in->Write(copy.data(), static_cast<ULONG>(copy.size()), nullptr);
    LARGE_INTEGER zero = {};
    // Writing left the position at the end, where Load would find nothing to read.
    in->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(ps->Load(in), S_OK);
    IStream* again = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &again), S_OK);
    // Saving once more, into a new stream, shows what the filter holds after the load.
    ASSERT_EQ(ps->Save(again, TRUE), S_OK);
    GetHGlobalFromStream(again, &mem);
    bytes = static_cast<const BYTE*>(GlobalLock(mem));
    m2vOptions after;
    memcpy(&after, bytes + 28, sizeof after);
    GlobalUnlock(mem);
    // Still the values given to SetOptions2, not the 1150000 and 12 of the loaded state, although
    // Load answered S_OK.
    EXPECT_EQ(after.bitrate, 6000000);
    EXPECT_EQ(after.N, 15);
    for (IUnknown* p : {static_cast<IUnknown*>(again), static_cast<IUnknown*>(in), static_cast<IUnknown*>(stream),
                        static_cast<IUnknown*>(options), static_cast<IUnknown*>(ps), static_cast<IUnknown*>(f)})
        p->Release();
}

// A clock whose time the test sets.
class TestClock : public IReferenceClock {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IReferenceClock) {
            *ppv = static_cast<IReferenceClock*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The clock lives on the stack, so the counts are constants and a Release never deletes it. It
    // must therefore outlast its use by the filter.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTime(REFERENCE_TIME* t) override
    {
        *t = now;
        return S_OK;
    }
    // Only reading the time is supported; requests to be notified are turned down.
    STDMETHODIMP AdviseTime(REFERENCE_TIME, REFERENCE_TIME, HEVENT, DWORD_PTR*) override { return E_NOTIMPL; }
    STDMETHODIMP AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE, DWORD_PTR*) override { return E_NOTIMPL; }
    STDMETHODIMP Unadvise(DWORD_PTR) override { return E_NOTIMPL; }
    // In units of 100 ns: 10,000,000 make a second.
    REFERENCE_TIME now = 0;
};

// Stands in for the user, so that a message box cannot hold up the test.
int AnswerOk(const char*, const char*, UINT)
{
    return IDOK;
}

TEST(EncoderObject, SkipAccountsTheStreamTimeBetweenOnAndOff)
{
    enctest::ComScope com;
    // The engine may not be found beside the test: its box is answered.
    mp2vencode_SetMessageBoxHandler(AnswerOk);
    HRESULT hr = S_OK;
    CUnknown* unk = m2vEnc::CreateInstance(nullptr, &hr);
    ASSERT_NE(unk, nullptr);
    m2vEnc* f = static_cast<m2vEnc*>(unk);
    // The object is created with a count of zero. This takes the first reference, and the matching
    // NonDelegatingRelease destroys the filter.
    f->NonDelegatingAddRef();
    TestClock clock;
    ASSERT_EQ(f->SetSyncSource(&clock), S_OK);
    clock.now = 100000000;
    f->SetSkip(TRUE);
    clock.now = 140000000;
    f->SetSkip(FALSE);
    // On at 10 s and off at 14 s: 140,000,000 - 100,000,000 = 40,000,000, or 4 s.
    EXPECT_EQ(f->SkippedInterval(), 40000000);
    // A second FALSE counts from the last TRUE once more.
    clock.now = 150000000;
    f->SetSkip(FALSE);
    // The second interval runs from the same start at 10 s to 15 s, and its 5 s are added to the
    // first 4 s, so the overlap counts twice.
    EXPECT_EQ(f->SkippedInterval(), 40000000 + 50000000);
    // Takes the clock away from the filter while the clock still exists, since its reference count
    // would not keep it alive.
    f->SetSyncSource(nullptr);
    f->NonDelegatingRelease();
    mp2vencode_SetMessageBoxHandler(nullptr);
}

TEST(EncoderObject, InputAllocatorListsItsSamplesAndTheFilterReleasesThoseNotGivenBack)
{
    enctest::ComScope com;
    mp2vencode_SetMessageBoxHandler(AnswerOk);
    HRESULT hr = S_OK;
    m2vEnc* f = static_cast<m2vEnc*>(m2vEnc::CreateInstance(nullptr, &hr));
    ASSERT_NE(f, nullptr);
    f->NonDelegatingAddRef();
    m2vInputAllocator* alloc = f->InputAllocator();
    alloc->AddRef();  // outlives the filter, to be looked at
    ALLOCATOR_PROPERTIES want = {4, 1000, 1, 0}, got = {};
    ASSERT_EQ(alloc->SetProperties(&want, &got), S_OK);
    // The allocator goes by this setting and not by the 4 buffers requested. The checks below
    // index samples[2], so the setting has to be at least 3.
    const int count = M2vSettings().allocBuffers;
    EXPECT_EQ(got.cBuffers, count);
    ASSERT_EQ(alloc->Commit(), S_OK);

    std::vector<IMediaSample*> samples(size_t(count), nullptr);
    for (IMediaSample*& s : samples)
        ASSERT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
    IMediaSample* none = nullptr;
    // With each buffer handed out, a plain GetBuffer would wait until one came back; AM_GBF_NOWAIT
    // makes it fail at once.
    EXPECT_EQ(alloc->GetBuffer(&none, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
    // The list keeps the order in which the samples were handed out.
    EXPECT_EQ(alloc->HandedOut(), std::deque<IMediaSample*>(samples.begin(), samples.end()));
    // A sample given back leaves the list, wherever it stands.
    samples[1]->Release();
    auto out = alloc->HandedOut();
    ASSERT_EQ(out.size(), size_t(count - 1));
    EXPECT_EQ(out[0], samples[0]);
    // With sample 1 gone, sample 2 moves up behind sample 0 and the order of the rest is kept.
    EXPECT_EQ(out[1], samples[2]);
    for (size_t i = 2; i < samples.size(); ++i)
        samples[i]->Release();
    // The first is held twice and never given back: the filter's end
    // returns it to the allocator.
    samples[0]->AddRef();
    // Sample 0 is the only one still out, now with two references on it.
    EXPECT_EQ(alloc->FreeCount(), count - 1);
    // The last reference to the filter. A single Release of sample 0 during its destruction would
    // not bring the sample back, as it is held twice.
    f->NonDelegatingRelease();
    EXPECT_TRUE(alloc->HandedOut().empty());
    EXPECT_EQ(alloc->FreeCount(), count);
    // The test's own reference has kept the allocator alive past the filter; it is decommitted
    // once its samples are back.
    alloc->Decommit();
    alloc->Release();
    mp2vencode_SetMessageBoxHandler(nullptr);
}

TEST(EncoderObject, SeekingGoesThroughToTheSourceAndTheModuleFindsItsFilter)
{
    enctest::ComScope com;
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    IBaseFilter* f = CreateEncoder();
    ASSERT_NE(f, nullptr);
    kit::PushSourceConfig sc;
    sc.types = {enctest::VideoInfoType(MEDIASUBTYPE_YUY2, 352, 288, 16, MAKEFOURCC('Y', 'U', 'Y', '2'))};
    sc.bufferSize = 352 * 288 * 2;
    sc.samples = kit::CountingSamples(10, 352 * 288 * 2, 400000);
    HRESULT hr = S_OK;
    kit::PushSource* source = kit::PushSource::Create(sc, &hr);
    graph->AddFilter(static_cast<IBaseFilter*>(source), L"Source");
    graph->AddFilter(f, L"Encoder");
    IPin* out = enctest::PinAt(static_cast<IBaseFilter*>(source), 0);
    IPin* in = enctest::PinAt(f, 0);
    // Seeking requests travel upstream through the input pin, so the source has to be connected
    // before the duration is asked for.
    ASSERT_EQ(graph->ConnectDirect(out, in, nullptr), S_OK);
    out->Release();
    in->Release();

    IMediaSeeking* seeking = nullptr;
    ASSERT_EQ(f->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)), S_OK);
    LONGLONG duration = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
    // Ten samples of 400,000 units each, the length of the source's script.
    EXPECT_EQ(duration, 4000000);
    // IMediaPosition goes the same way (to a source that does not offer it).
    IMediaPosition* position = nullptr;
    ASSERT_EQ(f->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&position)), S_OK);
    REFTIME seconds = 0;
    EXPECT_EQ(position->get_Duration(&seconds), E_NOTIMPL);
    // Both are parts of the encoder.
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    seeking->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    f->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    // COM requires an object to answer IID_IUnknown with the same pointer through each of its
    // interfaces, so equal pointers prove one object.
    EXPECT_EQ(a, b);
    a->Release();
    b->Release();
    position->Release();
    seeking->Release();
    graph->Release();
    f->Release();

    // The module's own code asks for the filter object itself.
    mp2vencode_SetMessageBoxHandler(AnswerOk);
    m2vEnc* enc = static_cast<m2vEnc*>(m2vEnc::CreateInstance(nullptr, &hr));
    ASSERT_NE(enc, nullptr);
    enc->NonDelegatingAddRef();
    void* self = nullptr;
    ASSERT_EQ(enc->NonDelegatingQueryInterface(IID_m2vEnc, &self), S_OK);
    // The query returns the address of the m2vEnc itself and not of one of its bases, so a caller
    // may cast the void pointer straight back.
    EXPECT_EQ(self, static_cast<void*>(enc));
    // Two releases: one for the reference taken after creation, one for the reference the query
    // added.
    enc->NonDelegatingRelease();
    enc->NonDelegatingRelease();
    mp2vencode_SetMessageBoxHandler(nullptr);
}

}  // namespace
