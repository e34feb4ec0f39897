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

// Declared first in each test, so it is destroyed last and COM stays initialised while the chain
// is torn down.
struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

// A source of one RGB frame of the given bytes.
kit::PushSourceConfig OneFrame(const GUID& subtype, int width, int height, WORD bits, std::vector<BYTE> bytes)
{
    // Counts no row padding, so it fits only widths whose rows already fill whole 4-byte units,
    // such as 352 * 2 = 704 or 352 * 3 = 1056.
    const long size = width * height * bits / 8;
    CMediaType in = VideoInfoType(subtype, width, height, bits);
    reinterpret_cast<VIDEOINFOHEADER*>(in.Format())->bmiHeader.biSizeImage = size;
    in.SetSampleSize(size);
    kit::PushSourceConfig sc;
    sc.types = {in};
    sc.bufferSize = size;
    kit::SampleScript frame;
    frame.data = std::move(bytes);
    // Media times are in units of 100 ns, so the frame ends at 40 ms.
    frame.stop = 400000;
    frame.sync = true;
    sc.samples = {frame};
    return sc;
}

TEST(DeferredGraph, SinkReadDoublesA16BitFrame)
{
    ComScope com;
    const int iw = 352, ih = 288, ow = 704, oh = 576;
    std::vector<BYTE> bytes(iw * ih * 2);
    // An input row is 704 bytes. With i * 7 alone each row would start 64 higher and every fourth
    // row would repeat; i / 704 makes that 65, so row 4 starts with 4 and not 0.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i * 7 + i / 704);
    const kit::PushSourceConfig sc = OneFrame(MEDIASUBTYPE_RGB555, iw, ih, 16, bytes);
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Video;

    FilterChain chain;
    ASSERT_EQ(chain.Build(sc, kc, CLSID_DeferredResizer), S_OK);
    IResize* resize = nullptr;
    // This reference is the test's own and is released at the end, before the chain and COM go
    // away.
    ASSERT_EQ(chain.filter->QueryInterface(IID_IResize, reinterpret_cast<void**>(&resize)), S_OK);
    ASSERT_EQ(chain.graph->ConnectDirect(chain.sourceOut, chain.filterIn, nullptr), S_OK);
    // Set between the two connections, so the output pin connects at the new size straight away.
    // The next test sets the size after both are connected.
    ASSERT_EQ(resize->put_Size(oh, ow, 0), S_OK);  // height first
    ASSERT_EQ(chain.graph->ConnectDirect(chain.filterOut, chain.sinkIn, nullptr), S_OK);
    ASSERT_TRUE(chain.RunFor(1));
    const auto samples = chain.sink->Samples();
    ASSERT_EQ(samples.size(), 1u);
    const std::vector<BYTE>& out = samples[0].data;
    ASSERT_EQ(out.size(), static_cast<size_t>(ow * oh * 2));
    // Odd steps make rows and columns alternate between even and odd, so both halves of the
    // doubled blocks are sampled: y = 37 reads row 18, x = 29 reads column 14.
    for (int y = 0; y < oh; y += 37)
        for (int x = 0; x < ow; x += 29)
            ASSERT_EQ(0, std::memcmp(&out[(y * ow + x) * 2], &bytes[((y / 2) * iw + x / 2) * 2], 2)) << x << "," << y;

    resize->Release();
}

// A new size on the connected filter reconnects its output with that size,
// and the frames come out at it.
TEST(DeferredGraph, NewSizeOnAConnectedFilterReconnectsItsOutput)
{
    ComScope com;
    // Every byte is 77, so whichever source pixel the scaler picks, the output value is known.
    const kit::PushSourceConfig sc = OneFrame(MEDIASUBTYPE_RGB24, 352, 288, 24, std::vector<BYTE>(352 * 288 * 3, 77));
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Video;

    FilterChain chain;
    ASSERT_EQ(chain.Build(sc, kc, CLSID_DeferredResizer), S_OK);
    IResize* resize = nullptr;
    ASSERT_EQ(chain.filter->QueryInterface(IID_IResize, reinterpret_cast<void**>(&resize)), S_OK);
    ASSERT_EQ(chain.graph->ConnectDirect(chain.sourceOut, chain.filterIn, nullptr), S_OK);
    ASSERT_EQ(chain.graph->ConnectDirect(chain.filterOut, chain.sinkIn, nullptr), S_OK);
    // Must succeed with both pins connected; the checks below read the resulting type from the
    // output pin instead of trusting the return value.
    ASSERT_EQ(resize->put_Size(240, 320, 0), S_OK);  // height first

    AM_MEDIA_TYPE mt = {};
    ASSERT_EQ(chain.filterOut->ConnectionMediaType(&mt), S_OK);
    // h refers into the format block of mt, so it must not be used after FreeMediaType.
    const BITMAPINFOHEADER& h = reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
    EXPECT_EQ(h.biWidth, 320);
    EXPECT_EQ(h.biHeight, 240);
    FreeMediaType(mt);
    ASSERT_TRUE(chain.RunFor(1));
    const auto samples = chain.sink->Samples();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].data.size(), 320u * 240 * 3);
    // Byte 30 of row 100, the first byte of pixel 10.
    EXPECT_EQ(samples[0].data[320 * 3 * 100 + 30], 77);
    resize->Release();
}

}  // namespace
