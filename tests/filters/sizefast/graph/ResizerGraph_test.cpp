// The registered resizer in Wine's graph between kit filters: a PAL frame
// letterboxed to SIF lands where the geometry says, and a new size on a
// connected filter reconnects its output with that size.
#include <gtest/gtest.h>

#include <DShowBase.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <dshow_subtypes.h>

#include <resize_interfaces.h>

#include "FastResizerFilter.h"
#include "FilterChain.h"
#include "VideoInfoType.h"

namespace {

struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

CMediaType I420(LONG width, LONG height)
{
    CMediaType mt = VideoInfoType(MEDIASUBTYPE_I420, width, height, 12, MAKEFOURCC('I', '4', '2', '0'));
    const LONG bytes = width * (height < 0 ? -height : height) * 3 / 2;
    reinterpret_cast<VIDEOINFOHEADER*>(mt.Format())->bmiHeader.biSizeImage = bytes;
    mt.SetSampleSize(bytes);
    return mt;
}

// One I420 frame of luma 200 in its first lumaRows rows (below them 90) and
// chroma 90, typed with the given height (negative: top-down).
kit::PushSourceConfig OneFrame(LONG width, LONG typedHeight, int lumaRows)
{
    const LONG height = typedHeight < 0 ? -typedHeight : typedHeight;
    kit::PushSourceConfig sc;
    sc.types = {I420(width, typedHeight)};
    sc.bufferSize = width * height * 3 / 2;
    kit::SampleScript frame;
    frame.data.assign(width * height * 3 / 2, 90);
    std::fill(frame.data.begin(), frame.data.begin() + width * lumaRows, 200);
    frame.start = 0;
    frame.stop = 400000;
    frame.sync = true;
    sc.samples = {frame};
    return sc;
}

kit::CaptureSinkConfig I420Sink()
{
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Video;
    kc.subtypes = {MEDIASUBTYPE_I420};
    return kc;
}

LONG ConnectedWidth(IPin* pin)
{
    AM_MEDIA_TYPE mt = {};
    if (pin->ConnectionMediaType(&mt) != S_OK)
        return -1;
    const LONG w = reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader.biWidth;
    FreeMediaType(mt);
    return w;
}

TEST(ResizerGraph, LetterboxedFrameAndReconnection)
{
    ComScope com;
    FilterChain chain;
    ASSERT_EQ(chain.Build(OneFrame(720, 576, 576), I420Sink(), CLSID_FastResizer), S_OK);
    IResize* resize = nullptr;
    IResizer2* resizer2 = nullptr;
    ASSERT_EQ(chain.filter->QueryInterface(IID_IResize, reinterpret_cast<void**>(&resize)), S_OK);
    ASSERT_EQ(chain.filter->QueryInterface(IID_IResizer2, reinterpret_cast<void**>(&resizer2)), S_OK);
    resize->put_Size(352, 288, 2);
    resizer2->SetPalSifCrop(FALSE);
    resizer2->SetInterpolation(1);
    ASSERT_EQ(chain.graph->ConnectDirect(chain.sourceOut, chain.filterIn, nullptr), S_OK);
    ASSERT_EQ(chain.graph->Connect(chain.filterOut, chain.sinkIn), S_OK);
    EXPECT_EQ(ConnectedWidth(chain.filterOut), 352);
    int w = 0, h = 0;
    ASSERT_EQ(resize->get_InputSize(&w, &h), S_OK);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 576);

    ASSERT_TRUE(chain.RunFor(1));
    const auto samples = chain.sink->Samples();
    ASSERT_EQ(samples.size(), 1u);
    const std::vector<BYTE>& out = samples[0].data;
    ASSERT_GE(out.size(), 352u * 288 * 3 / 2);
    // 282 picture rows after 3 bar rows; chroma 141 rows after one.
    for (int r : {0, 2, 285, 287})
        EXPECT_EQ(out[r * 352 + 100], 0) << r;
    for (int r : {3, 284})
        EXPECT_EQ(out[r * 352 + 100], 200) << r;
    const BYTE* u = out.data() + 352 * 288;
    EXPECT_EQ(u[50], 127);
    EXPECT_EQ(u[176 + 50], 90);
    EXPECT_EQ(u[141 * 176 + 50], 90);
    EXPECT_EQ(u[142 * 176 + 50], 127);

    // A new size on the connected, stopped filter reconnects downstream.
    EXPECT_EQ(resize->put_Size(360, 288, 0), S_OK);
    EXPECT_EQ(ConnectedWidth(chain.filterOut), 360);

    resize->Release();
    resizer2->Release();
}

// A top-down I420 input is planar YUV as any other: it connects, and its
// frame comes out scaled.
TEST(ResizerGraph, TopDownI420Input)
{
    ComScope com;
    FilterChain chain;
    ASSERT_EQ(chain.Build(OneFrame(720, -576, 288), I420Sink(), CLSID_FastResizer), S_OK);  // the top half light
    IResize* resize = nullptr;
    ASSERT_EQ(chain.filter->QueryInterface(IID_IResize, reinterpret_cast<void**>(&resize)), S_OK);
    resize->put_Size(352, 288, 0);
    ASSERT_EQ(chain.graph->ConnectDirect(chain.sourceOut, chain.filterIn, nullptr), S_OK);
    ASSERT_EQ(chain.graph->Connect(chain.filterOut, chain.sinkIn), S_OK);
    ASSERT_TRUE(chain.RunFor(1));
    const auto samples = chain.sink->Samples();
    ASSERT_EQ(samples.size(), 1u);
    const std::vector<BYTE>& out = samples[0].data;
    ASSERT_GE(out.size(), 352u * 288 * 3 / 2);
    EXPECT_EQ(out[10 * 352 + 100], 200);
    EXPECT_EQ(out[280 * 352 + 100], 90);
    EXPECT_EQ(out[352 * 288 + 70 * 176 + 50], 90);
    resize->Release();
}

}  // namespace
