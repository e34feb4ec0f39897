// The registered deferred resizer in Wine's graph: the output runs on its
// own allocator, and the sink's read of each sample doubles a 16-bit
// 352 x 288 frame to 704 x 576.
#include <gtest/gtest.h>

#include <DShowBase.h>
#include <uuids.h>

#include <cstring>
#include <vector>

#include "DeferredResizerFilter.h"
#include "FilterChain.h"
#include "VideoInfoType.h"

namespace {

struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

TEST(DeferredGraph, SinkReadDoublesA16BitFrame)
{
    ComScope com;
    const int iw = 352, ih = 288, ow = 704, oh = 576;
    CMediaType in = VideoInfoType(MEDIASUBTYPE_RGB555, iw, ih, 16);
    reinterpret_cast<VIDEOINFOHEADER*>(in.Format())->bmiHeader.biSizeImage = iw * ih * 2;
    in.SetSampleSize(iw * ih * 2);
    kit::PushSourceConfig sc;
    sc.types = {in};
    sc.bufferSize = iw * ih * 2;
    kit::SampleScript frame;
    frame.data.resize(iw * ih * 2);
    for (size_t i = 0; i < frame.data.size(); ++i)
        frame.data[i] = static_cast<BYTE>(i * 7 + i / 704);
    frame.stop = 400000;
    frame.sync = true;
    sc.samples = {frame};
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Video;

    FilterChain chain;
    ASSERT_EQ(chain.Build(sc, kc, CLSID_DeferredResizer), S_OK);
    IResize* resize = nullptr;
    ASSERT_EQ(chain.filter->QueryInterface(IID_IResize, reinterpret_cast<void**>(&resize)), S_OK);
    ASSERT_EQ(chain.graph->ConnectDirect(chain.sourceOut, chain.filterIn, nullptr), S_OK);
    ASSERT_EQ(resize->put_Size(oh, ow, 0), S_OK);  // height first
    ASSERT_EQ(chain.graph->ConnectDirect(chain.filterOut, chain.sinkIn, nullptr), S_OK);
    ASSERT_TRUE(chain.RunFor(1));
    const auto samples = chain.sink->Samples();
    ASSERT_EQ(samples.size(), 1u);
    const std::vector<BYTE>& out = samples[0].data;
    ASSERT_EQ(out.size(), static_cast<size_t>(ow * oh * 2));
    for (int y = 0; y < oh; y += 37)
        for (int x = 0; x < ow; x += 29)
            ASSERT_EQ(0, std::memcmp(&out[(y * ow + x) * 2], &frame.data[((y / 2) * iw + x / 2) * 2], 2))
                << x << "," << y;

    resize->Release();
}

}  // namespace
