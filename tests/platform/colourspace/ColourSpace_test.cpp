// The colour space converter between kit filters: one picture in each input
// format comes out as a bottom-up RGB24 DIB within 2 of ffmpeg's BT.601
// bgr24 conversion of the same input, and as RGB32 when downstream takes
// only that.
#include <gtest/gtest.h>

#include <KitChain.h>
#include <TestFiles.h>
#include <VideoFrameLayout.h>

#include <uuids.h>

#include <dshow_subtypes.h>

#include <cstdlib>
#include <cstring>

namespace {

// Runs the converter between a scripted source and a capturing sink and checks the pixels that
// arrive. Raw fixture frames are first spread into the buffer layout of their media type and
// pushed as one sample; the captured DIB is then packed back to top-down BGR and compared with a
// reference. Another test pushes three frames, the middle one cut in half, and looks at which
// samples survive. COM must be up before a chain is built and stay up until it is gone, so this
// scope object comes first in each test.
struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

// 50 pixels make 150 bytes of RGB24, which a DIB pads to 152, so a mix-up of row length and stride
// shows up in the pixels. Both sizes are even, as 4:2:0 chroma of 25 x 15 needs.
const int kW = 50, kH = 30;

// ffmpeg's raw frame (top-down, rows packed) laid out as the type's buffer.
std::vector<BYTE> ToBuffer(const std::vector<uint8_t>& raw, const VideoFrameLayout& l, bool swapChroma)
{
    std::vector<BYTE> buffer(static_cast<size_t>(l.frameBytes), 0);
    // The read position advances by the packed row length, while Row finds the target by the
    // buffer's own stride; padding stays zero.
    size_t at = 0;
    for (int p = 0; p < l.planeCount; p++) {
        // For planes 1 and 2, 3 - p exchanges them: the file's U, at p = 1, goes to plane 2 and
        // its V to plane 1. Luma stays at plane 0.
        const int plane = swapChroma && p > 0 ? 3 - p : p;
        const VideoPlane& vp = l.planes[plane];
        for (int y = 0; y < vp.rows; y++, at += vp.rowBytes)
            std::memcpy(l.Row(buffer.data(), plane, y), raw.data() + at, static_cast<size_t>(vp.rowBytes));
    }
    return buffer;
}

// The RGB pixels of a DIB, top-down and packed, 3 bytes each.
std::vector<uint8_t> BgrOf(const std::vector<BYTE>& dib, const VideoFrameLayout& l)
{
    std::vector<uint8_t> bgr;
    for (int y = 0; y < l.height; y++) {
        // Row counts from the top of the picture even though the DIB is stored bottom-up, so the
        // result lines up with ffmpeg's frame. Copying 3 bytes of each pixel also drops the fourth
        // byte of RGB32.
        const BYTE* row = l.Row(dib.data(), 0, y);
        for (int x = 0; x < l.width; x++)
            bgr.insert(bgr.end(), row + x * l.bytesPerPixel, row + x * l.bytesPerPixel + 3);
    }
    return bgr;
}

std::vector<BYTE> Convert(const GUID& in, const std::vector<BYTE>& frame, const GUID& out)
{
    // 400000 units of 100 ns are 40 ms, the same length as the single sample below.
    CMediaType mt = MakeVideoInfoType(in, kW, kH, 400000);
    kit::SampleScript s;
    s.data = frame;
    s.stop = 400000;
    s.sync = true;
    kit::PushSourceConfig sc;
    sc.types = {mt};
    sc.bufferSize = static_cast<long>(frame.size());
    sc.samples = {s};
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Video;
    kc.subtypes = {out};
    kit::KitChain chain;
    kit::CaptureSink* sink = chain.Line(sc, CLSID_Colour, kc);
    // ASSERT_TRUE cannot be used in a function that returns a value, hence the expectation
    // followed by an explicit return.
    EXPECT_TRUE(sink != nullptr);
    if (!sink)
        return {};
    EXPECT_TRUE(chain.RunToEnd());
    const auto samples = sink->Samples();
    // Anything but exactly one sample yields an empty vector, which the callers catch by checking
    // the size.
    return samples.size() == 1 ? samples[0].data : std::vector<BYTE>();
}

int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // 256 is more than two bytes can differ, so a size mismatch fails whatever the tolerance.
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); i++)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

TEST(ColourSpace, EachInputMatchesFfmpegBt601)
{
    ComScope com;
    struct Case {
        const GUID* subtype;
        const char* format;  // ffmpeg's name of the same layout
        bool swapChroma;     // YV12: V before U
    };
    // ffmpeg names the bytes in memory order, so its bgr24 is RGB24 here. The yuv420p fixture
    // serves twice, once with its chroma planes exchanged for YV12.
    const Case cases[] = {
        {&MEDIASUBTYPE_RGB555, "rgb555le", false}, {&MEDIASUBTYPE_RGB565, "rgb565le", false},
        {&MEDIASUBTYPE_RGB24, "bgr24", false},     {&MEDIASUBTYPE_RGB32, "bgr0", false},
        {&MEDIASUBTYPE_YUY2, "yuyv422", false},    {&MEDIASUBTYPE_UYVY, "uyvy422", false},
        {&MEDIASUBTYPE_I420, "yuv420p", false},    {&MEDIASUBTYPE_YV12, "yuv420p", true},
    };
    CMediaType outType = MakeVideoInfoType(MEDIASUBTYPE_RGB24, kW, kH);
    VideoFrameLayout out;
    ASSERT_TRUE(DescribeVideoFrame(&outType, &out));
    for (const Case& c : cases) {
        const auto raw = mvxtest::readWholeFile(mvxtest::fixturePath("colourspace", std::string("in.") + c.format));
        const auto ref =
            mvxtest::readWholeFile(mvxtest::fixturePath("colourspace", std::string("ref.") + c.format + ".bgr24"));
        // The reference is packed, 50 x 30 x 3 = 4500 bytes, whereas the converter's result below
        // is measured with its row padding.
        ASSERT_EQ(ref.size(), size_t(kW * kH * 3)) << c.format;
        CMediaType inType = MakeVideoInfoType(*c.subtype, kW, kH);
        VideoFrameLayout in;
        ASSERT_TRUE(DescribeVideoFrame(&inType, &in)) << c.format;
        const std::vector<BYTE> result = Convert(*c.subtype, ToBuffer(raw, in, c.swapChroma), MEDIASUBTYPE_RGB24);
        ASSERT_EQ(result.size(), size_t(out.frameBytes)) << c.format;
        EXPECT_LE(MaxDifference(BgrOf(result, out), ref), 2) << c.format << (c.swapChroma ? " as YV12" : "");
    }

    // RGB32 out, when that is all downstream takes.
    const auto raw = mvxtest::readWholeFile(mvxtest::fixturePath("colourspace", "in.yuv420p"));
    const auto ref = mvxtest::readWholeFile(mvxtest::fixturePath("colourspace", "ref.yuv420p.bgr24"));
    CMediaType i420 = MakeVideoInfoType(MEDIASUBTYPE_I420, kW, kH);
    VideoFrameLayout in;
    ASSERT_TRUE(DescribeVideoFrame(&i420, &in));
    // The RGB24 reference serves here too, as only the three colour bytes of each pixel are
    // compared.
    CMediaType rgb32 = MakeVideoInfoType(MEDIASUBTYPE_RGB32, kW, kH);
    VideoFrameLayout out32;
    ASSERT_TRUE(DescribeVideoFrame(&rgb32, &out32));
    const std::vector<BYTE> result = Convert(MEDIASUBTYPE_I420, ToBuffer(raw, in, false), MEDIASUBTYPE_RGB32);
    ASSERT_EQ(result.size(), size_t(out32.frameBytes));
    EXPECT_LE(MaxDifference(BgrOf(result, out32), ref), 2);
}

}  // namespace

namespace {

// A frame shorter than its type (damaged input) is dropped, not read past
// its end; the whole frames around it still come through.
TEST(ColourSpace, ShortFrameIsDropped)
{
    ComScope com;
    CMediaType i420 = MakeVideoInfoType(MEDIASUBTYPE_I420, kW, kH, 400000);
    VideoFrameLayout in;
    ASSERT_TRUE(DescribeVideoFrame(&i420, &in));
    kit::PushSourceConfig sc;
    sc.types = {i420};
    // The buffers are sized for a whole frame; only the data length of the middle sample is short.
    sc.bufferSize = in.frameBytes;
    for (int i = 0; i < 3; i++) {
        kit::SampleScript s;
        // Frame 1 carries half the bytes its type calls for. The starts are 0, 400000 and 800000.
        s.data.assign(static_cast<size_t>(i == 1 ? in.frameBytes / 2 : in.frameBytes), 128);
        s.start = i * 400000LL;
        s.stop = (i + 1) * 400000LL;
        s.sync = true;
        sc.samples.push_back(s);
    }
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Video;
    kc.subtypes = {MEDIASUBTYPE_RGB24};
    kit::KitChain chain;
    kit::CaptureSink* sink = chain.Line(sc, CLSID_Colour, kc);
    ASSERT_TRUE(sink != nullptr);
    // The run must still succeed: a short frame costs one sample and does not stop the stream.
    ASSERT_TRUE(chain.RunToEnd());
    const auto out = sink->Samples();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].start, 0);
    EXPECT_EQ(out[1].start, 800000);
    // The start of 800000 shows that frame 1 was the one dropped, and the frame after the gap has
    // to be marked as a discontinuity.
    EXPECT_TRUE(out[1].discontinuity);
}

}  // namespace
