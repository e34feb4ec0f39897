// The registered null transform between kit filters: video frames arrive
// unchanged with their times and flags; other media is refused.
#include <gtest/gtest.h>

#include <KitChain.h>
#include <VideoFrameLayout.h>
#include <preprocessing_filters.h>

#include <uuids.h>

namespace {

// Each test declares this first, so it is destroyed last and COM stays up until the chain and its
// filters are gone.
struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

TEST(NullTransform, PassesFramesUnchanged)
{
    ComScope com;
    kit::PushSourceConfig sc;
    // A row of 30 pixels at 3 bytes is 90 bytes, padded to 92, and 20 rows make the 1840 bytes of
    // each sample below. The buffers are larger at 2400, so the comparison also fails if a
    // buffer's size is passed on as the data length.
    sc.types = {MakeVideoInfoType(MEDIASUBTYPE_RGB24, 30, 20, 400000)};
    sc.bufferSize = 2400;
    sc.samples = kit::CountingSamples(3, 1840, 400000);
    // One sample in the middle is marked, so a flag that moved to a neighbour would show.
    sc.samples[1].discontinuity = true;
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Video;

    kit::KitChain chain;
    kit::CaptureSink* sink = chain.Line(sc, CLSID_NullTransform, kc);
    ASSERT_TRUE(sink != nullptr);
    ASSERT_TRUE(chain.RunToEnd());

    const auto out = sink->Samples();
    ASSERT_EQ(out.size(), 3u);
    for (size_t i = 0; i < out.size(); i++) {
        EXPECT_EQ(out[i].data, sc.samples[i].data) << i;
        EXPECT_EQ(out[i].start, sc.samples[i].start) << i;
        EXPECT_EQ(out[i].stop, sc.samples[i].stop) << i;
        EXPECT_EQ(out[i].sync, sc.samples[i].sync) << i;
        EXPECT_EQ(out[i].discontinuity, sc.samples[i].discontinuity) << i;
    }
}

TEST(NullTransform, PassesCodedPicturesLargerThanTheTypeSampleSize)
{
    // An MPEG elementary stream's type has no picture size and a sample
    // size of 1: the output buffers still hold a whole coded picture.
    ComScope com;
    kit::PushSourceConfig sc;
    CMediaType coded;
    coded.SetType(&MEDIATYPE_Video);
    coded.SetSubtype(&MEDIASUBTYPE_MPEG2_VIDEO);
    coded.SetSampleSize(1);
    sc.types = {coded};
    sc.bufferSize = 300 * 1024;
    sc.samples = kit::CountingSamples(2, 24275, 400000);
    // The second picture grows to 256,000 bytes, filled up with 7s, and still fits the source's
    // 307,200 byte buffers. The first stays at 24,275, so a small and a large picture pass through
    // the same connection.
    sc.samples[1].data.resize(250 * 1024, 7);
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Video;

    kit::KitChain chain;
    kit::CaptureSink* sink = chain.Line(sc, CLSID_NullTransform, kc);
    ASSERT_TRUE(sink != nullptr);
    ASSERT_TRUE(chain.RunToEnd());
    const auto out = sink->Samples();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].data, sc.samples[0].data);
    EXPECT_EQ(out[1].data, sc.samples[1].data);
}

TEST(NullTransform, RefusesAudio)
{
    ComScope com;
    kit::PushSourceConfig sc;
    CMediaType audio;
    audio.SetType(&MEDIATYPE_Audio);
    audio.SetSubtype(&MEDIASUBTYPE_PCM);
    sc.types = {audio};
    kit::KitChain chain;
    // Building must succeed, so the failure expected next belongs to the connection and not to
    // creating the filter.
    ASSERT_EQ(chain.Build(sc, CLSID_NullTransform), S_OK);
    EXPECT_TRUE(FAILED(chain.ConnectSource()));
}

}  // namespace
