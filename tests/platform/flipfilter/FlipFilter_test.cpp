// The flip filter between kit filters: one RGB24 picture, handed over as a
// bottom-up DIB, turned by 90, 180 and 270 degrees (set by the interface's
// sixth method, as the preprocessing chain calls it after connecting the
// input) is byte for byte ffmpeg's transpose=clock, hflip,vflip and
// transpose=cclock; other angles are refused.
#include <gtest/gtest.h>

#include <KitChain.h>
#include <TestFiles.h>
#include <VideoFrameLayout.h>
#include <preprocessing_filters.h>

#include <uuids.h>

#include <cstring>

namespace {

// Runs the filter in a graph of push source, flip filter and capture sink. The first test sets the
// angle between connecting the input and the output, then compares the one delivered picture with
// a stored one; ToDib and FromDib convert between packed rows and the padded DIB. The second test
// changes the angle on a finished connection and reads the new size from the output pin's media
// type. Each test declares its ComScope first, so that COM is closed only after the chain and its
// filters are gone.
struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

// Top-down packed rows into a DIB of the layout, and back.
std::vector<BYTE> ToDib(const std::vector<uint8_t>& topDown, const VideoFrameLayout& l)
{
    // Padding bytes start as zero. Row() finds the place of picture row y, so the bottom-up order
    // and the stride are dealt with there. The caller must supply height x rowBytes bytes; the
    // test checks that size first.
    std::vector<BYTE> dib(static_cast<size_t>(l.frameBytes), 0);
    const int row = l.planes[0].rowBytes;
    for (int y = 0; y < l.height; y++)
        std::memcpy(l.Row(dib.data(), 0, y), topDown.data() + y * row, static_cast<size_t>(row));
    return dib;
}

std::vector<uint8_t> FromDib(const std::vector<BYTE>& dib, const VideoFrameLayout& l)
{
    // Only rowBytes of each row are copied, so whatever the filter leaves in the padding does not
    // affect the comparison.
    const int row = l.planes[0].rowBytes;
    std::vector<uint8_t> topDown(static_cast<size_t>(row * l.height));
    for (int y = 0; y < l.height; y++)
        std::memcpy(topDown.data() + y * row, l.Row(dib.data(), 0, y), static_cast<size_t>(row));
    return topDown;
}

TEST(FlipFilter, QuarterTurnsMatchFfmpeg)
{
    ComScope com;
    // 50 pixels take 150 bytes and a DIB row is padded to 152; turned, 30 pixels take 90 and are
    // padded to 92. Both directions thus have padding.
    const int w = 50, h = 30;
    const auto picture = mvxtest::readWholeFile(mvxtest::fixturePath("flipfilter", "in.bgr24"));
    ASSERT_EQ(picture.size(), size_t(w * h * 3));
    CMediaType inType = MakeVideoInfoType(MEDIASUBTYPE_RGB24, w, h, 400000);
    VideoFrameLayout in;
    ASSERT_TRUE(DescribeVideoFrame(&inType, &in));
    ASSERT_GT(in.planes[0].stride, in.planes[0].rowBytes);  // padded rows are part of the case

    for (int degrees : {90, 180, 270}) {
        kit::SampleScript frame;
        frame.data = ToDib(picture, in);
        // In units of 100 ns: one frame of 40 ms.
        frame.stop = 400000;
        frame.sync = true;
        kit::PushSourceConfig sc;
        sc.types = {inType};
        sc.bufferSize = in.frameBytes;
        sc.samples = {frame};
        kit::CaptureSinkConfig kc;
        kc.majortype = MEDIATYPE_Video;
        kc.subtypes = {MEDIASUBTYPE_RGB24};

        // A fresh chain for each angle, so no turn builds on the one before.
        kit::KitChain chain;
        ASSERT_EQ(chain.Build(sc, CLSID_FlipFilter), S_OK);
        ASSERT_EQ(chain.ConnectSource(), S_OK);
        IUnknown* flip = nullptr;
        ASSERT_EQ(chain.filter->QueryInterface(IID_IFlipFilter, reinterpret_cast<void**>(&flip)), S_OK);
        using SixthMethod = HRESULT(STDMETHODCALLTYPE*)(void*, int);
        // Called by slot to pin down the interface's method order: 3 methods of IUnknown come
        // first, then the sixth own method at index 5, so slot 8. Inserting or moving a method
        // would break this call.
        void** vtable = *reinterpret_cast<void***>(flip);
        EXPECT_EQ(reinterpret_cast<SixthMethod>(vtable[3 + 5])(flip, 45), E_INVALIDARG);
        ASSERT_EQ(reinterpret_cast<SixthMethod>(vtable[3 + 5])(flip, degrees), S_OK);
        flip->Release();

        kit::CaptureSink* sink = chain.AddSink(kc);
        // The output connects after the angle is set, so its type is agreed with the turned size
        // from the start.
        ASSERT_EQ(chain.ConnectOutput(0, sink), S_OK);
        ASSERT_TRUE(chain.RunToEnd());
        const auto out = sink->Samples();
        ASSERT_EQ(out.size(), 1u);

        // Quarter turns exchange the sides, 50 x 30 becoming 30 x 50; the half turn keeps them.
        const bool swap = degrees != 180;
        CMediaType outType = MakeVideoInfoType(MEDIASUBTYPE_RGB24, swap ? h : w, swap ? w : h);
        VideoFrameLayout ol;
        ASSERT_TRUE(DescribeVideoFrame(&outType, &ol));
        ASSERT_EQ(out[0].data.size(), size_t(ol.frameBytes)) << degrees;
        const auto expected =
            mvxtest::readWholeFile(mvxtest::fixturePath("flipfilter", "turn" + std::to_string(degrees) + ".bgr24"));
        EXPECT_TRUE(FromDib(out[0].data, ol) == expected) << degrees;
    }
}

}  // namespace

namespace {

// A quarter turn set after the output connected reconnects it with the
// turned size; a half turn keeps the connection as it is.
TEST(FlipFilter, TurnAfterConnectingReconnectsTheOutput)
{
    ComScope com;
    kit::PushSourceConfig sc;
    sc.types = {MakeVideoInfoType(MEDIASUBTYPE_RGB32, 40, 20, 400000)};
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Video;
    kit::KitChain chain;
    ASSERT_TRUE(chain.Line(sc, CLSID_FlipFilter, kc) != nullptr);
    IFlipFilter* flip = nullptr;
    ASSERT_EQ(chain.filter->QueryInterface(IID_IFlipFilter, reinterpret_cast<void**>(&flip)), S_OK);
    IPin* out = kit::FilterPin(chain.filter, PINDIR_OUTPUT);
    // Asks the pin anew on each call, since SetAngle may replace the connection. An unconnected
    // pin gives (-1, -1), which fails the comparison without touching a format block.
    auto connectedSize = [out]() {
        AM_MEDIA_TYPE mt = {};
        if (out->ConnectionMediaType(&mt) != S_OK)
            return std::make_pair(-1L, -1L);
        const BITMAPINFOHEADER& bih = reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
        // Copied out before FreeMediaType, because bih refers into the format block that call
        // frees.
        const auto size = std::make_pair(static_cast<long>(bih.biWidth), static_cast<long>(bih.biHeight));
        FreeMediaType(mt);
        return size;
    };
    EXPECT_EQ(connectedSize(), std::make_pair(40L, 20L));
    EXPECT_EQ(flip->SetAngle(270), S_OK);
    EXPECT_EQ(connectedSize(), std::make_pair(20L, 40L));
    // From one quarter turn to the other: the angle changes but the size stays 20 x 40.
    EXPECT_EQ(flip->SetAngle(90), S_OK);
    EXPECT_EQ(connectedSize(), std::make_pair(20L, 40L));
    int w = 0, h = 0;
    EXPECT_EQ(flip->GetOutputSize(&w, &h), S_OK);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 40);
    // These references are given back while the chain still exists.
    out->Release();
    flip->Release();
}

}  // namespace
