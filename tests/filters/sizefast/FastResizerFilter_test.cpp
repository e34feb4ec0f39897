// The filter object without a graph: settings through IResize and
// IResizer2, the accepted type pairs with their chroma swap, and the
// refusals of an unconnected filter.
#include <gtest/gtest.h>

#include <DShowBase.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <dshow_subtypes.h>

#include <vector>

#include "FastResizerFilter.h"
#include "VideoInfoType.h"

namespace {

// Holds one filter for the length of a test. A CUnknown starts with a count of zero, so the
// constructor takes the first reference itself; the destructor's release brings the count back to
// zero and deletes the filter.
struct FilterRef {
    FilterRef()
    {
        HRESULT hr = S_OK;
        object = FastResizerFilter::CreateInstance(nullptr, &hr);
        object->NonDelegatingAddRef();
    }
    ~FilterRef() { object->NonDelegatingRelease(); }
    FastResizerFilter* operator->() { return static_cast<FastResizerFilter*>(object); }
    CUnknown* object;
};

TEST(FastResizerFilter, NewFilterSettings)
{
    FilterRef f;
    int w = 0, h = 0;
    // The starting values differ from the expected ones, so a get_Size that left an argument
    // unwritten would be caught.
    long mode = 7;
    EXPECT_EQ(f->get_Size(&w, &h, &mode), S_OK);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(f->get_InputSize(&w, &h), E_FAIL);
    EXPECT_EQ(f->Interpolation(), 2);
    // A refused value must leave the setting as it was, hence the second read of 2 before 8 is
    // accepted.
    EXPECT_EQ(f->SetInterpolation(3), E_FAIL);
    EXPECT_EQ(f->Interpolation(), 2);
    EXPECT_EQ(f->SetInterpolation(8), S_OK);
    EXPECT_EQ(f->Interpolation(), 8);
    CMediaType mt;
    EXPECT_EQ(f->GetMediaType(0, &mt), E_UNEXPECTED);
    EXPECT_EQ(f->put_MediaType(&mt), E_NOTIMPL);
}

TEST(FastResizerFilter, PutSizeChangesOnlyPositiveSides)
{
    FilterRef f;
    ASSERT_EQ(f->put_Size(352, 288, 2), S_OK);
    // Zero sides are no error: the call succeeds, keeps 352 x 288 and still takes the new mode.
    EXPECT_EQ(f->put_Size(0, 0, 3), S_OK);
    int w, h;
    long mode;
    f->get_Size(&w, &h, &mode);
    EXPECT_EQ(w, 352);
    EXPECT_EQ(h, 288);
    EXPECT_EQ(mode, 3);
    // Each side is judged on its own: the width changes to 720 while -1 keeps the height of 288.
    f->put_Size(720, -1, 2);
    f->get_Size(&w, &h, &mode);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 288);
}

TEST(FastResizerFilter, AcceptedPairsAndChromaSwap)
{
    const GUID* subtypes[] = {&MEDIASUBTYPE_YV12, &MEDIASUBTYPE_I420, &MEDIASUBTYPE_IYUV, &MEDIASUBTYPE_YUY2,
                              &MEDIASUBTYPE_RGB24};
    // accepted[in][out], swap[in][out] in the order above.
    const bool accepted[5][5] = {{1, 1, 1, 0, 0}, {1, 1, 1, 0, 0}, {1, 1, 1, 0, 0}, {1, 1, 1, 0, 0}, {0, 0, 0, 0, 1}};
    // The flag is set when one side is YV12 and the other stores U first. It is expected for
    // refused pairs too: YV12 to YUY2 is not accepted, yet its swap entry is 1.
    const bool swap[5][5] = {{0, 1, 1, 1, 0}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
    // One filter goes through all 25 pairs, so a flag left over from the previous pair would show:
    // YV12 to YUY2 sets it and the next pair, YV12 to RGB24, must clear it.
    FilterRef f;
    for (int i = 0; i < 5; ++i)
        for (int o = 0; o < 5; ++o) {
            // The bit count is 12 for every subtype, even RGB24, whose pair with itself must still
            // be accepted.
            const CMediaType in = VideoInfoType(*subtypes[i], 720, 576, 12),
                             out = VideoInfoType(*subtypes[o], 352, 288, 12);
            EXPECT_EQ(f->CheckTransform(&in, &out) == S_OK, accepted[i][o]) << i << " -> " << o;
            EXPECT_EQ(f->ChromaSwap(), swap[i][o]) << i << " -> " << o;
        }
}

// A negative height means rows stored top down, taken for I420 but not for YV12. Among the huge
// frames, 0x40000000 x 4 is 2^32 pixels, which wraps to 0 in 32 bits and would look small; 70000 x
// 70000 at 12 bits needs 7350000000 bytes. A width of zero is refused as well.
TEST(FastResizerFilter, InputChecks)
{
    FilterRef f;
    const CMediaType topDownI420 = VideoInfoType(MEDIASUBTYPE_I420, 720, -576, 12);
    const CMediaType topDownYv12 = VideoInfoType(MEDIASUBTYPE_YV12, 720, -576, 12);
    const CMediaType rgb32 = VideoInfoType(MEDIASUBTYPE_RGB32, 720, 576, 32);
    EXPECT_EQ(f->CheckInputType(&topDownI420), S_OK);
    EXPECT_EQ(f->CheckInputType(&topDownYv12), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(f->CheckInputType(&rgb32), VFW_E_TYPE_NOT_ACCEPTED);
    // Frames no buffer can hold, whose byte counts overflow 32 bits.
    for (const CMediaType& huge :
         {VideoInfoType(MEDIASUBTYPE_I420, 70000, -70000, 12), VideoInfoType(MEDIASUBTYPE_I420, 0x40000000, 4, 12),
          VideoInfoType(MEDIASUBTYPE_RGB24, 0x7FFFFFFF, 2, 24), VideoInfoType(MEDIASUBTYPE_YV12, 720, 0x40000000, 12),
          VideoInfoType(MEDIASUBTYPE_I420, 0, 576, 12)})
        EXPECT_EQ(f->CheckInputType(&huge), VFW_E_TYPE_NOT_ACCEPTED);

    // A top-down I420 input is planar YUV like any other: its rows count.
    f->SetMediaType(PINDIR_INPUT, &topDownI420);
    int w = 0, h = 0;
    long mode = 0;
    f->get_Size(&w, &h, &mode);
    // No put_Size came first, so the output size follows the input, with the height of -576 turned
    // into 576 rows.
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 576);
    EXPECT_EQ(f->CheckTransform(&topDownI420, &topDownI420), S_OK);
}

TEST(FastResizerFilter, OnePropertyPage)
{
    FilterRef f;
    CAUUID pages = {};
    ASSERT_EQ(f->GetPages(&pages), S_OK);
    ASSERT_EQ(pages.cElems, 1u);
    EXPECT_EQ(pages.pElems[0], CLSID_ResizerPropertyPage);
    CoTaskMemFree(pages.pElems);
}

}  // namespace

namespace {

// Transform over plain samples: the PAL-to-SIF rule turns mode 2 into 3 for
// exactly 720 x 576 -> 352 x 288, once per media type; samples shorter than
// their frames are refused.
struct FrameSamples {
    FrameSamples()
        : in("in", nullptr, &hr, inBytes.data(), static_cast<LONG>(inBytes.size())),
          out("out", nullptr, &hr, outBytes.data(), static_cast<LONG>(outBytes.size()))
    {}
    // Members are built in the order declared here, so hr and both byte vectors must stay above
    // the samples, whose constructors take their addresses. The samples point into the vectors and
    // copy nothing.
    HRESULT hr = S_OK;
    std::vector<BYTE> inBytes = std::vector<BYTE>(720 * 576 * 3 / 2, 128);
    // Twice the 152064 bytes that a 352 x 288 frame takes at 12 bits per pixel, so the output
    // length is no reason for a refusal.
    std::vector<BYTE> outBytes = std::vector<BYTE>(352 * 288 * 3 / 2 * 2, 0);
    CMediaSample in;
    CMediaSample out;
};

TEST(FastResizerFilter, PalToSifRuleOncePerMediaTypeAndShortSamplesRefused)
{
    const CMediaType pal = VideoInfoType(MEDIASUBTYPE_I420, 720, 576, 12),
                     sif = VideoInfoType(MEDIASUBTYPE_I420, 352, 288, 12);
    const CMediaType other = VideoInfoType(MEDIASUBTYPE_I420, 704, 576, 12);
    FrameSamples s;
    FilterRef f;
    f->put_Size(352, 288, 2);
    f->SetMediaType(PINDIR_INPUT, &pal);
    f->SetMediaType(PINDIR_OUTPUT, &sif);
    ASSERT_EQ(f->Transform(&s.in, &s.out), S_OK);
    EXPECT_EQ(f->Mode(), 3);
    // Setting the size and mode again does not arm the rule; only the SetMediaType below does,
    // even with the same type as before.
    f->put_Size(352, 288, 2);
    f->Transform(&s.in, &s.out);
    EXPECT_EQ(f->Mode(), 2) << "the rule fired twice for one media type";
    f->SetMediaType(PINDIR_INPUT, &pal);
    f->Transform(&s.in, &s.out);
    EXPECT_EQ(f->Mode(), 3) << "a new media type arms the rule again";

    HRESULT hr = S_OK;
    // Both short samples announce just the luma plane, 414720 of 622080 bytes for the input and
    // 101376 of 152064 for the output. The memory behind them is large enough, so the refusal has
    // to come from the announced length.
    CMediaSample shortIn("short", nullptr, &hr, s.inBytes.data(), 720 * 576);
    CMediaSample shortOut("short", nullptr, &hr, s.outBytes.data(), 352 * 288);
    EXPECT_EQ(f->Transform(&shortIn, &s.out), E_FAIL) << "an input shorter than its frame";
    EXPECT_EQ(f->Transform(&s.in, &shortOut), E_FAIL) << "an output shorter than its frame";

    FilterRef g;  // another size, or the rule switched off: mode 2 stays
    g->put_Size(352, 288, 2);
    g->SetMediaType(PINDIR_INPUT, &other);
    g->SetMediaType(PINDIR_OUTPUT, &sif);
    // The shared input sample is larger than a 704 x 576 frame needs (608256 bytes), so its length
    // does not get in the way.
    g->Transform(&s.in, &s.out);
    EXPECT_EQ(g->Mode(), 2);
    FilterRef h;
    // Everything else matches the first filter, where mode 2 became 3, so the switch alone
    // accounts for the different result.
    h->SetPalSifCrop(FALSE);
    h->put_Size(352, 288, 2);
    h->SetMediaType(PINDIR_INPUT, &pal);
    h->SetMediaType(PINDIR_OUTPUT, &sif);
    h->Transform(&s.in, &s.out);
    EXPECT_EQ(h->Mode(), 2);
}

}  // namespace
