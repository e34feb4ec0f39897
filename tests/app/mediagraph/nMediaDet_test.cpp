// The media detector on Wine's own detector and ffmpeg-made files.
#include "SourceTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

#include "nMediaDet.h"
#include "nMediaType.h"

// Opens fixture files in nMediaDet and compares what it reports with known values: the figures in
// a probe file, a sound-only file, and detectors that never opened a file. A ComScope comes first
// in each test, so it outlives the detectors declared after it. Size and stream count are asked
// for straight after Open, while frame rate and media type are read once SetCurrentStream has
// chosen a stream.
TEST(MediaDet, SizeAndRateOfAVideoAsFfprobeReadsThem)
{
    ComScope com;
    int width = 0, height = 0;
    double rate = 0;
    // The probe file lies on the Linux side too; read it through Wine's Z: drive.
    std::ifstream byWine(FixturePath("player\\ten.probe"));
    ASSERT_TRUE(byWine >> width >> height >> rate);

    DES::nMediaDet det;
    ASSERT_TRUE(det.Open(FixturePath("player\\ten.avi").c_str()));
    EXPECT_GE(det.GetOutputStreams(), 1);
    SIZE size = det.GetImageSize();
    EXPECT_EQ(size.cx, width);
    EXPECT_EQ(size.cy, height);
    ASSERT_TRUE(det.SetCurrentStream(0));
    EXPECT_NEAR(det.GetFrameRate(), rate, 1e-6);
    DirectShow::nMediaType type;
    ASSERT_TRUE(det.GetStreamMediaType(type));
    EXPECT_TRUE(type.majortype == MEDIATYPE_Video);
    EXPECT_FALSE(det.SelectAudioStream()) << "video only";
    // Stream indexes start at 0, so the count itself is the first index out of range: with one
    // stream, 0 is accepted and 1 is refused.
    EXPECT_FALSE(det.SetCurrentStream(det.GetOutputStreams())) << "past the last stream";
}

TEST(MediaDet, AudioOnlyFileHasNoPicture)
{
    ComScope com;
    DES::nMediaDet det;
    ASSERT_TRUE(det.Open(FixturePath("player\\tone.wav").c_str()));
    // A file without video still opens; its size comes back as 0 x 0 instead of as an error.
    SIZE size = det.GetImageSize();
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 0);
    EXPECT_TRUE(det.SelectAudioStream());
}

TEST(MediaDet, WithoutADetectorEveryQueryIsEmpty)
{
    ComScope com;
    DES::nMediaDet det;  // never opened: no detector object
    EXPECT_EQ(det.GetOutputStreams(), 0);
    EXPECT_FALSE(det.SetCurrentStream(0));
    DirectShow::nMediaType type;
    EXPECT_FALSE(det.GetStreamMediaType(type));
    EXPECT_EQ(det.GetFrameRate(), 0.0);
    EXPECT_FALSE(det.SelectAudioStream());
    EXPECT_EQ(det.GetImageSize().cx, 0);

    // A failed Open leaves the object usable, with the same empty answers as one that was never
    // opened.
    DES::nMediaDet missing;
    EXPECT_FALSE(missing.Open(FixturePath("player\\no such file.avi").c_str()));
    EXPECT_EQ(missing.GetImageSize().cy, 0);
}
