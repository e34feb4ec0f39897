// The deferred resizer's IResize (height first), its requested type and the
// checks of the scale step on headers and buffer sizes.
#include <gtest/gtest.h>

#include "DeferredResizerFilter.h"
#include "VideoInfoType.h"

#include <uuids.h>

#include <vector>

namespace {

// Holds the filter without an outer object or a graph. CreateInstance returns it with no reference
// counted, so the constructor takes one and the destructor's release destroys the filter.
struct FilterRef {
    FilterRef()
    {
        HRESULT hr = S_OK;
        object = DeferredResizerFilter::CreateInstance(nullptr, &hr);
        object->NonDelegatingAddRef();
    }
    ~FilterRef() { object->NonDelegatingRelease(); }
    DeferredResizerFilter* operator->() { return static_cast<DeferredResizerFilter*>(object); }
    CUnknown* object;
};

// The subtype stays RGB24 whatever bits and compression say, so a test can give a header that
// contradicts it.
CMediaType RgbType(LONG width, LONG height, WORD bits = 24, DWORD compression = BI_RGB)
{
    return VideoInfoType(MEDIASUBTYPE_RGB24, width, height, bits, compression);
}

TEST(DeferredResizerFilter, SizeBeforeAnyTypeIsRefusedButKeepsTheMode)
{
    FilterRef f;
    EXPECT_EQ(f->put_Size(288, 352, 2), E_UNEXPECTED);
    // Start values that get_Size must overwrite; a mode of 2 can then only come from the refused
    // put_Size.
    int h = -5, w = -5;
    long mode = -1;
    ASSERT_EQ(f->get_Size(&h, &w, &mode), S_OK);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(f->get_Size(nullptr, &w, &mode), E_POINTER);
    EXPECT_EQ(f->get_InputSize(&h, &w), E_POINTER);
}

TEST(DeferredResizerFilter, RequestedTypeHeightFirst)
{
    FilterRef f;
    CMediaType audio;
    audio.SetType(&MEDIATYPE_Audio);
    EXPECT_EQ(f->put_MediaType(&audio), static_cast<HRESULT>(0x80040248));
    const CMediaType pal = RgbType(720, 576);
    ASSERT_EQ(f->CheckInputType(&pal), S_OK);  // the requested type follows the input
    int h = 0, w = 0;
    long mode = 0;
    f->get_Size(&h, &w, &mode);
    EXPECT_EQ(h, 576);
    EXPECT_EQ(w, 720);
    // Height first again: 1152 by 1440. From here an output type must have this size, so the
    // unscaled one is refused.
    ASSERT_EQ(f->put_Size(576 * 2, 720 * 2, 0), S_OK);
    const CMediaType doubled = RgbType(1440, 1152), same = RgbType(720, 576);
    EXPECT_EQ(f->CheckTransform(&pal, &doubled), S_OK);
    EXPECT_EQ(f->CheckTransform(&pal, &same), E_FAIL);
    const CMediaType topDown = RgbType(720, -576);
    EXPECT_EQ(f->CheckInputType(&topDown), E_FAIL);
    CMediaType mt;
    EXPECT_EQ(f->GetMediaType(0, &mt), E_UNEXPECTED);
}

TEST(DeferredResizerFilter, ScaleStepChecksHeadersAndBufferSizes)
{
    struct Case {
        DWORD inCompression;
        size_t inBytes, outBytes;
        HRESULT expected;
    };
    // 24-bit rows of 8 and 16 pixels are 24 and 48 bytes, already multiples of four, so the exact
    // sizes are 192 and 768 bytes without padding. The failing rows are one byte short on either
    // side or carry the wrong compression.
    const Case cases[] = {
        {BI_RGB, 8 * 8 * 3, 16 * 16 * 3, S_OK},
        {BI_RGB, 8 * 8 * 3 - 1, 16 * 16 * 3, E_FAIL},
        {BI_RGB, 8 * 8 * 3, 16 * 16 * 3 - 1, E_FAIL},
        {BI_BITFIELDS, 8 * 8 * 3, 16 * 16 * 3, E_FAIL},
    };
    for (const Case& c : cases) {
        FilterRef f;
        const CMediaType in = RgbType(8, 8, 24, c.inCompression), out = RgbType(16, 16);
        f->SetMediaType(PINDIR_INPUT, &in);
        f->SetMediaType(PINDIR_OUTPUT, &out);
        // An input of nothing but 9s must scale to 9s, while the output starts as 0xEE, so a 9 in
        // the last byte shows that the picture was written to its end.
        std::vector<BYTE> inBytes(c.inBytes, 9), outBytes(c.outBytes, 0xEE);
        HRESULT hr = S_OK;
        CMediaSample input("in", nullptr, &hr, inBytes.data(), static_cast<LONG>(inBytes.size()));
        EXPECT_EQ(f->ScaleInto(&input, outBytes.data(), static_cast<LONG>(outBytes.size())), c.expected);
        if (c.expected == S_OK)
            EXPECT_EQ(outBytes.back(), 9);
    }
}

}  // namespace
