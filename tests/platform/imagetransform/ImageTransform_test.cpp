// The image transform between kit filters: alternating black and white
// lines come out grey when the deinterlacing values the conversion engine
// writes are set as the stream starts, and unchanged when they are not.
#include <gtest/gtest.h>

#include <KitChain.h>
#include <PrivateHive.h>
#include <VideoFrameLayout.h>
#include <preprocessing_filters.h>

#include <uuids.h>

#include <dshow_subtypes.h>

namespace {

struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

void WriteSettings(DWORD on, DWORD method)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\GNU\\ffdshow\\default", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "isDeinterlace", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    RegSetValueExA(key, "deinterlaceMethod", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&method), sizeof method);
    RegCloseKey(key);
}

// One frame of each type whose rows alternate black and white (luma 16 and
// 235 with grey chroma for YUV), through the filter.
std::vector<BYTE> RunStriped(const GUID& subtype, VideoFrameLayout* layout)
{
    const int w = 32, h = 16;
    CMediaType mt = MakeVideoInfoType(subtype, w, h, 400000);
    EXPECT_TRUE(DescribeVideoFrame(&mt, layout));
    kit::SampleScript frame;
    frame.data.assign(static_cast<size_t>(layout->frameBytes), 128);
    const bool rgb = layout->planeCount == 1 && !IsEqualGUID(subtype, MEDIASUBTYPE_YUY2);
    for (int y = 0; y < h; y++) {
        BYTE* row = layout->Row(frame.data.data(), 0, y);
        for (int x = 0; x < layout->planes[0].rowBytes; x++)
            if (rgb || layout->planeCount == 3 || x % 2 == 0)
                row[x] = y % 2 ? (rgb ? 255 : 235) : (rgb ? 0 : 16);
    }
    frame.stop = 400000;
    frame.sync = true;
    kit::PushSourceConfig sc;
    sc.types = {mt};
    sc.bufferSize = layout->frameBytes;
    sc.samples = {frame};
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Video;
    kit::KitChain chain;
    kit::CaptureSink* sink = chain.Line(sc, CLSID_ImageTransform, kc);
    EXPECT_TRUE(sink != nullptr);
    if (!sink)
        return {};
    EXPECT_TRUE(chain.RunToEnd());
    const auto out = sink->Samples();
    return out.size() == 1 ? out[0].data : std::vector<BYTE>();
}

TEST(ImageTransform, BlendsFieldsOnlyWhenTheSettingsSaySo)
{
    ComScope com;
    PrivateHive user(HKEY_CURRENT_USER);
    ASSERT_TRUE(user.Ok());
    for (const GUID* subtype : {&MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_I420}) {
        VideoFrameLayout l;
        WriteSettings(1, 0);
        const std::vector<BYTE> grey = RunStriped(*subtype, &l);
        ASSERT_EQ(grey.size(), static_cast<size_t>(l.frameBytes));
        const bool rgb = IsEqualGUID(*subtype, MEDIASUBTYPE_RGB24);
        const int mid = rgb ? 128 : 126;  // (0|16 + 255|235) / 2
        // Inner rows: a quarter of each neighbour, half of itself.
        for (int y = 1; y < l.height - 1; y++)
            for (int x : {0, 2, 10})
                EXPECT_NEAR(l.Row(grey.data(), 0, y)[x], mid, 1) << y << " " << x;

        // Another method, or deinterlacing off: the stripes stay.
        for (DWORD method : {DWORD(1), DWORD(0)}) {
            WriteSettings(method == 0 ? 0 : 1, method);
            const std::vector<BYTE> striped = RunStriped(*subtype, &l);
            ASSERT_EQ(striped.size(), static_cast<size_t>(l.frameBytes));
            EXPECT_EQ(l.Row(striped.data(), 0, 4)[2], rgb ? 0 : 16);
            EXPECT_EQ(l.Row(striped.data(), 0, 5)[2], rgb ? 255 : 235);
        }
    }
    // No settings at all: off.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\GNU");
    VideoFrameLayout l;
    const std::vector<BYTE> striped = RunStriped(MEDIASUBTYPE_RGB24, &l);
    ASSERT_FALSE(striped.empty());
    EXPECT_EQ(l.Row(striped.data(), 0, 5)[2], 255);
}

}  // namespace
