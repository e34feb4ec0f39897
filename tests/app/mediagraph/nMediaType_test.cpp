// Media types: deep copies and their references, the format-block queries,
// the RGB and PCM builders, the archive form and its refusal of damaged
// records, the wave-format row text and picture fitting.
#include <gtest/gtest.h>

#include <cstring>

#include "MediaGraph.h"

#include <amvideo.h>
#include <dvdmedia.h>
#include <mmreg.h>
#include "MediaGraphTestSupport.h"
#include "nArchive.h"

namespace {

using DirectShow::nMediaType;

// Counts references like a COM object.
struct CountedUnknown : IUnknown {
    // The count starts at 1 for the test itself, and Release only lowers it without deleting
    // anything, so the object can sit on the stack and its count can be read at any point.
    LONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }
};

// Records the largest task-allocator request while it is registered.
class LargestAllocation : public IMallocSpy {
public:
    // COM accepts one malloc spy at a time, so registering can fail. The outcome is kept because
    // the destructor may revoke only a spy that was really registered.
    LargestAllocation() { registered = SUCCEEDED(CoRegisterMallocSpy(this)); }
    ~LargestAllocation()
    {
        if (registered)
            CoRevokeMallocSpy();
    }
    bool registered = false;
    SIZE_T largest = 0;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IMallocSpy) {
            *ppv = static_cast<IMallocSpy*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts: the spy lives and dies with its scope, so references held by COM must not
    // decide its lifetime.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // The value returned is the size that COM really allocates, so the request has to go back
    // unchanged for the spy to stay a mere observer.
    STDMETHODIMP_(SIZE_T) PreAlloc(SIZE_T cbRequest) override
    {
        if (cbRequest > largest)
            largest = cbRequest;
        return cbRequest;
    }
    STDMETHODIMP_(void*) PostAlloc(void* pActual) override { return pActual; }
    STDMETHODIMP_(void*) PreFree(void* pRequest, BOOL) override { return pRequest; }
    STDMETHODIMP_(void) PostFree(BOOL) override {}
    // A growing block counts like a new one. The pointer must be handed on through ppNewRequest,
    // since that is the block COM goes on to reallocate.
    STDMETHODIMP_(SIZE_T) PreRealloc(void* pRequest, SIZE_T cbRequest, void** ppNewRequest, BOOL) override
    {
        if (cbRequest > largest)
            largest = cbRequest;
        *ppNewRequest = pRequest;
        return cbRequest;
    }
    STDMETHODIMP_(void*) PostRealloc(void* pActual, BOOL) override { return pActual; }
    STDMETHODIMP_(void*) PreGetSize(void* pRequest, BOOL) override { return pRequest; }
    STDMETHODIMP_(SIZE_T) PostGetSize(SIZE_T cbActual, BOOL) override { return cbActual; }
    STDMETHODIMP_(void*) PreDidAlloc(void* pRequest, BOOL) override { return pRequest; }
    STDMETHODIMP_(int) PostDidAlloc(void*, BOOL, int fActual) override { return fActual; }
    STDMETHODIMP_(void) PreHeapMinimize() override {}
    STDMETHODIMP_(void) PostHeapMinimize() override {}
};

// Builds a VIDEOINFOHEADER2 type by hand, with its block from the COM task allocator as is the
// rule for pbFormat. The block is zeroed first, so each field not set below reads as 0. The frame
// time is in units of 100 ns: 10000000 / 400000 gives 25 frames a second.
nMediaType VideoInfo2Type(LONG width, LONG height)
{
    nMediaType type;
    type.majortype = MEDIATYPE_Video;
    type.subtype = MEDIASUBTYPE_MPEG2_VIDEO;
    type.formattype = FORMAT_VideoInfo2;
    type.cbFormat = sizeof(VIDEOINFOHEADER2);
    type.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(type.cbFormat));
    std::memset(type.pbFormat, 0, type.cbFormat);
    auto* info = reinterpret_cast<VIDEOINFOHEADER2*>(type.pbFormat);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;
    info->dwPictAspectRatioX = 16;
    info->dwPictAspectRatioY = 9;
    info->AvgTimePerFrame = 400000;
    info->dwBitRate = 8000000;
    return type;
}

}  // namespace

TEST(nMediaType, CopiesAreDeepAndHoldOneReferenceOnPUnk)
{
    CountedUnknown unknown;
    nMediaType original;
    original.SetRGBVideo(24, {320, 240});
    // Writing the field directly takes no reference, so the test has to add the one that
    // original.Clear() gives back further down.
    original.pUnk = &unknown;
    unknown.AddRef();  // the original's reference
    {
        nMediaType copy(original);
        // One reference each for the test, the original and the copy.
        EXPECT_EQ(unknown.refs, 3);
        ASSERT_EQ(copy.cbFormat, original.cbFormat);
        // Equal bytes at different addresses show that the block was duplicated; a shared block
        // would be freed twice.
        EXPECT_NE(copy.pbFormat, original.pbFormat);
        EXPECT_EQ(std::memcmp(copy.pbFormat, original.pbFormat, copy.cbFormat), 0);
        nMediaType assigned;
        // The cast picks the assignment from a plain AM_MEDIA_TYPE pointer, which has to copy as
        // deeply as the copy constructor and raises the count to 4.
        assigned = static_cast<const AM_MEDIA_TYPE*>(&copy);
        EXPECT_EQ(unknown.refs, 4);
        assigned = static_cast<const AM_MEDIA_TYPE*>(nullptr);  // null empties
        EXPECT_TRUE(assigned.IsEmpty());
        EXPECT_EQ(unknown.refs, 3);
    }
    // The copy's destructor has given back its reference, which leaves those of the test and the
    // original.
    EXPECT_EQ(unknown.refs, 2);
    original.Clear();
    EXPECT_EQ(unknown.refs, 1);
    EXPECT_TRUE(original.IsEmpty());

    // Without a format block the copy must have a null pointer and size 0, not an allocation of
    // zero bytes.
    nMediaType bare;
    bare.majortype = MEDIATYPE_Audio;
    nMediaType bareCopy(bare);
    EXPECT_EQ(bareCopy.cbFormat, 0u);
    EXPECT_EQ(bareCopy.pbFormat, nullptr);
}

TEST(nMediaType, RgbAndPcmBuildersGiveTheExpectedBlocks)
{
    nMediaType video;
    // A negative height marks a top-down picture. The sign has to survive in biHeight while the
    // image size is worked out from the absolute value.
    ASSERT_TRUE(video.SetRGBVideo(24, {720, -576}));
    EXPECT_EQ(video.majortype, MEDIATYPE_Video);
    EXPECT_EQ(video.subtype, MEDIASUBTYPE_RGB24);
    EXPECT_EQ(video.formattype, FORMAT_VideoInfo);
    // 48 bytes of VIDEOINFOHEADER fields plus the 40-byte BITMAPINFOHEADER.
    ASSERT_EQ(video.cbFormat, 88u);
    BITMAPINFOHEADER* bmi = video.GetBitmapInfoHeader();
    ASSERT_NE(bmi, nullptr);
    EXPECT_EQ(bmi->biSizeImage, 1244160u);  // stride 2160 × 576
    EXPECT_EQ(bmi->biHeight, -576);
    EXPECT_EQ(bmi->biBitCount, 24);
    EXPECT_EQ(video.lSampleSize, 1244160u);
    EXPECT_TRUE(video.bFixedSizeSamples);

    struct Case {
        int bits;
        const GUID* subtype;
        WORD used;
        LONG width;
        DWORD image;
    };
    // The image size is the padded row times 2 rows: 321 x 2 = 642 bytes become 644, 3 x 4 = 12
    // already fits, and 5 x 3 = 15 become 16.
    const Case cases[] = {
        {16, &MEDIASUBTYPE_RGB565, 16, 321, 644 * 2},  // odd width: rows padded to 4 bytes
        {32, &MEDIASUBTYPE_ARGB32, 32, 3, 12 * 2},
        {8, &MEDIASUBTYPE_RGB24, 24, 5, 16 * 2},  // anything else is 24-bit
    };
    for (const Case& c : cases) {
        nMediaType t;
        ASSERT_TRUE(t.SetRGBVideo(c.bits, {c.width, 2}));
        EXPECT_EQ(t.subtype, *c.subtype) << c.bits;
        EXPECT_EQ(t.GetBitmapInfoHeader()->biBitCount, c.used) << c.bits;
        EXPECT_EQ(t.GetBitmapInfoHeader()->biSizeImage, c.image) << c.bits;
    }

    nMediaType audio;
    ASSERT_TRUE(audio.SetPCMAudio(44100));
    EXPECT_EQ(audio.formattype, FORMAT_WaveFormatEx);
    ASSERT_EQ(audio.cbFormat, sizeof(WAVEFORMATEX));
    const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(audio.pbFormat);
    EXPECT_EQ(wave->nChannels, 2);
    EXPECT_EQ(wave->nBlockAlign, 4);
    // Two channels of 16 bits make blocks of 4 bytes, and 44100 x 4 x 8 is 1411200 bits a second.
    EXPECT_EQ(audio.GetBitRate(), 1411200u);
}

TEST(nMediaType, QueriesReadOnlyWhatTheFormatBlockHolds)
{
    nMediaType vih2 = VideoInfo2Type(720, 576);
    SIZE size = vih2.GetImageSize();
    EXPECT_EQ(size.cx, 720);  // the header at byte 72
    EXPECT_EQ(size.cy, 576);
    // Resizing is refused for this kind of header, and the refusal must leave the old size in
    // place, as the next line checks.
    EXPECT_FALSE(vih2.SetVideoSize({1, 1}));
    EXPECT_EQ(vih2.GetImageSize().cx, 720);
    EXPECT_DOUBLE_EQ(vih2.GetFrameRate(), 25.0);
    EXPECT_EQ(vih2.GetBitRate(), 8000000u);
    int x = 0, y = 0;
    vih2.GetAspectRatio(&x, &y);
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 9);

    // The same type with a block cut short: nothing is read past its end.
    vih2.cbFormat = 80;
    // Bit rate and frame time lie in the first 48 bytes, so 80 bytes would still cover them. The
    // queries nevertheless want the complete 112-byte header and answer 0 for a shorter block.
    EXPECT_EQ(vih2.GetImageSize().cx, 0);
    EXPECT_EQ(vih2.GetBitRate(), 0u);
    EXPECT_DOUBLE_EQ(vih2.GetFrameRate(), 0.0);
    EXPECT_FALSE(vih2.IsVideoFormat(1));
    // Only the stated length was changed; the allocation kept its full size, so putting the number
    // back makes the type whole again.
    vih2.cbFormat = sizeof(VIDEOINFOHEADER2);

    nMediaType vih;
    vih.SetRGBVideo(32, {640, 480});
    EXPECT_DOUBLE_EQ(vih.GetFrameRate(), 0.0);  // AvgTimePerFrame 0
    // 10000000 / 25 gives the 400000 units of 100 ns checked next.
    vih.SetFrameRate(25.0);
    EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(vih.pbFormat)->AvgTimePerFrame, 400000);
    EXPECT_DOUBLE_EQ(vih.GetFrameRate(), 25.0);
    EXPECT_TRUE(vih.SetVideoSize({352, 288}));
    EXPECT_EQ(vih.GetImageSize().cy, 288);
    // The argument is a bit rate, and the query that follows reads back the same 1150000.
    EXPECT_TRUE(vih.IsVideoFormat(1150000));
    EXPECT_EQ(vih.GetBitRate(), 1150000u);
    // A VIDEOINFOHEADER has no aspect fields, so the answer is 1:1. Since x and y still hold 16
    // and 9 from above, the call must really write them.
    vih.GetAspectRatio(&x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);

    nMediaType none;
    // The format GUID alone promises a header, so the queries have to look at the block itself
    // before they read from it.
    none.formattype = FORMAT_VideoInfo;  // a video format type without a block
    EXPECT_EQ(none.GetImageSize().cx, 0);
    EXPECT_EQ(none.GetBitmapInfoHeader(), nullptr);
    EXPECT_EQ(none.GetBitRate(), 0u);
}

TEST(nMediaType, ArchiveFormRoundTrips)
{
    // Declared before the types that point at it, so it is still there when their destructors give
    // their references back.
    CountedUnknown unknown;
    nMediaType original = VideoInfo2Type(704, 480);
    original.bTemporalCompression = TRUE;
    original.lSampleSize = 12345;
    original.pUnk = &unknown;
    unknown.AddRef();

    nArchive* store = CreateArchive();
    store->SetStoring(1);
    store->SerializeItem("Type", &original);
    // Without a TEMP variable the file goes to the root of drive C.
    std::string path = std::string(getenv("TEMP") ? getenv("TEMP") : "C:\\") + "\\mvx_mediatype.xml";
    ASSERT_TRUE(store->Save(path.c_str()));
    store->Release();

    // A second archive object reads the file, so the values compared below have really passed
    // through the disk.
    nArchive* load = CreateArchive();
    ASSERT_TRUE(load->Load(path.c_str()));
    nMediaType loaded;
    loaded.SetPCMAudio(48000);  // replaced by what is loaded
    load->SerializeItem("Type", &loaded);
    load->Release();
    DeleteFileA(path.c_str());

    EXPECT_EQ(loaded.majortype, original.majortype);
    EXPECT_EQ(loaded.subtype, original.subtype);
    EXPECT_EQ(loaded.formattype, original.formattype);
    EXPECT_EQ(loaded.bFixedSizeSamples, original.bFixedSizeSamples);
    EXPECT_EQ(loaded.bTemporalCompression, TRUE);
    EXPECT_EQ(loaded.lSampleSize, 12345u);
    // An interface pointer means nothing once it has been read back from a file, so the loaded
    // type must come out without one.
    EXPECT_EQ(loaded.pUnk, nullptr);
    ASSERT_EQ(loaded.cbFormat, original.cbFormat);
    EXPECT_EQ(std::memcmp(loaded.pbFormat, original.pbFormat, loaded.cbFormat), 0);
    EXPECT_EQ(unknown.refs, 2);  // loading touched no stored pointer
}

// Each case writes a media type record whose cbFormat disagrees with the "Format" bytes stored
// beside it, then loads it into a type that already holds something. The load has to leave that
// type empty, and a claim above the limit must not lead to a large allocation on the way.
TEST(nMediaType, DamagedRecordsAreRefusedWithoutAllocatingTheirClaim)
{
    struct Case {
        const char* what;
        ULONG cbFormat;
        int storedFormat;  // bytes of "Format" written, -1 none
    };
    const Case cases[] = {
        {"claims 64 MB", 64u << 20, 16},
        {"claims 4 GB - 1", 0xFFFFFFFFu, 16},
        {"announced block missing", 88, -1},
    };
    ComScope com;
    for (const Case& c : cases) {
        nMediaType source;
        source.SetRGBVideo(24, {16, 16});
        // This is a shallow copy: the plain struct has no destructor, so the block still belongs
        // to source. Changing cbFormat here damages only what gets written.
        AM_MEDIA_TYPE record = *static_cast<AM_MEDIA_TYPE*>(&source);
        record.cbFormat = c.cbFormat;
        nArchive* archive = CreateArchive();
        archive->SetStoring(1);
        archive->WriteBinary("MediaType", &record, sizeof(record));
        if (c.storedFormat >= 0)
            archive->WriteBinary("Format", source.pbFormat, c.storedFormat);
        // With storing switched off, the same archive gives back the records just written, so no
        // file is needed.
        archive->SetStoring(0);

        nMediaType loaded;
        // The type is filled beforehand, so finding it empty at the end shows that the load
        // cleared it.
        loaded.SetPCMAudio(48000);
        {
            // The inner scope keeps the spy to the allocations made by Serialize and revokes it
            // before the archive is released.
            LargestAllocation spy;
            ASSERT_TRUE(spy.registered) << "CoRegisterMallocSpy";
            loaded.Serialize(archive);
            // The ceiling of 1 MB is checked only for claims above the limit. The case of the
            // missing block claims just 88 bytes, so its allocation would prove nothing.
            if (c.cbFormat > DirectShow::nMediaType::MaxArchivedFormatSize) {
                EXPECT_LT(spy.largest, static_cast<SIZE_T>(1u << 20)) << c.what;
            }
        }
        archive->Release();
        EXPECT_TRUE(loaded.IsEmpty()) << c.what;
    }
}

TEST(nWaveFormatEx, RowTextNamesRateBitsKilobitsAndChannels)
{
    DirectShow::nWaveFormatEx format;
    EXPECT_STREQ(format.GetText(0), "No format");
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nSamplesPerSec = 48000;
    format.nChannels = 2;
    format.wBitsPerSample = 16;
    format.nAvgBytesPerSec = 192000;
    // 192000 bytes a second x 8 / 1000 gives 1536K.
    EXPECT_STREQ(format.GetText(0), "48000/16 1536K Stereo");
    // With no bit depth known, the slash and the number after it disappear from the text.
    format.wBitsPerSample = 0;
    EXPECT_STREQ(format.GetText(3), "48000 1536K Stereo");
    format.nChannels = 1;
    format.nSamplesPerSec = 22050;
    format.nAvgBytesPerSec = 8000;  // 64 kbit/s
    EXPECT_STREQ(format.GetText(0), "22050 64K Mono");
    // Clearing must bring back the text of a format that was never set.
    format.Clear();
    EXPECT_STREQ(format.GetText(0), "No format");
}

TEST(FitRectToAspect, FitsCentredKeepingTheAspect)
{
    struct Case {
        RECT outer, inner, expected;
    };
    // 720 x 576 is 5:4. In 640 x 480 it becomes 600 x 480, leaving 20 on either side. In the
    // window 320 wide and 480 high it becomes 320 x 256, which leaves 112 above and below, so it
    // runs from 10 + 112 = 122 to 378.
    const Case cases[] = {
        {{0, 0, 640, 480}, {0, 0, 720, 576}, {20, 0, 620, 480}},  // wider window: bars left and right
        {{0, 0, 720, 300}, {0, 0, 400, 400}, {210, 0, 510, 300}},
        {{10, 10, 330, 490}, {0, 0, 720, 576}, {10, 122, 330, 378}},  // taller window: bars above and below
        {{0, 0, 640, 480}, {0, 0, 0, 576}, {320, 0, 320, 480}},       // no picture: no width, centred
        {{5, 5, 5, 9}, {0, 0, 0, 0}, {5, 5, 5, 9}},                   // neither has an area: the window
    };
    for (const Case& c : cases) {
        // The function overwrites the rectangle it is given, so it works on a copy of the constant
        // case.
        RECT r = c.inner;
        FitRectToAspect(&c.outer, &r);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}
