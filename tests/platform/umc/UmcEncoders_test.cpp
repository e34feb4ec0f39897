// The codec stand-in: exact frame rates, what Init refuses, frames held by
// the encoders and given back by a drain in input order, a reset that
// drops them, and the preprocessor's colour conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include <H264VideoEncoder.h>
#include <MPEG4VideoEncoder.h>
#include <VideoProcessing.h>

namespace {

TEST(UmcFrameRate, NtscRatesBecomeExactRatios)
{
    struct Case {
        double rate;
        int num, den;
        long long duration;
    };
    // The duration is 10,000,000 units of 100 ns times den over num, rounded to the nearest: 29.97
    // gives 10,000,000 * 1001 / 30000 = 333,666.67, so 333667. The two spellings 23.97 and 23.976
    // must meet at the same ratio, and 12.5 shows a fraction that is not NTSC, reduced to 25/2.
    for (const Case& c :
         {Case{29.97, 30000, 1001, 333667}, Case{23.97, 24000, 1001, 417083}, Case{23.976, 24000, 1001, 417083},
          Case{59.94, 60000, 1001, 166833}, Case{25.0, 25, 1, 400000}, Case{10.0, 10, 1, 1000000},
          Case{20.0, 20, 1, 500000}, Case{12.5, 25, 2, 800000}}) {
        int num = 0, den = 0;
        ASSERT_TRUE(UMC::FrameRateRatio(c.rate, &num, &den)) << c.rate;
        EXPECT_EQ(num, c.num) << c.rate;
        EXPECT_EQ(den, c.den) << c.rate;
        EXPECT_EQ(UMC::FrameDuration100ns(c.rate), c.duration) << c.rate;
    }
    // Zero and negative rates have no ratio, and the false return is how a caller learns it.
    int num = 0, den = 0;
    EXPECT_FALSE(UMC::FrameRateRatio(0, &num, &den));
    EXPECT_FALSE(UMC::FrameRateRatio(-5, &num, &den));
}

// Returns the concrete parameter class by value, because Init refuses a plain VideoEncoderParams.
// Fields not set here keep the defaults of the class, and the tests override single ones
// afterwards.
template <class Params> Params Basic(int w, int h)
{
    Params p;
    p.info.width = w;
    p.info.height = h;
    p.info.bitrate = 500000;
    p.info.framerate = 25;
    return p;
}

// Luma is a slanted ramp that shifts by 5 per frame, so successive pictures differ. The sum wraps
// at 256: x 100, y 10, i 2 gives 320, stored as 64. The chroma planes are flat and are filled over
// the whole pitch, half the height each.
void Fill(UMC::VideoData* frame, int i)
{
    for (int y = 0; y < frame->Height(); ++y)
        for (int x = 0; x < frame->Width(); ++x)
            frame->Plane(0)[y * frame->Pitch(0) + x] = uint8_t(x * 3 + y + i * 5);
    std::memset(frame->Plane(1), 128, size_t(frame->Pitch(1)) * frame->Height() / 2);
    std::memset(frame->Plane(2), 100, size_t(frame->Pitch(2)) * frame->Height() / 2);
}

// Encodes n frames timed 0.04 s apart, then drains; the output times.
std::vector<double> EncodeAll(UMC::VideoEncoder* enc, int n, int w, int h, int* heldAtLeast)
{
    // One frame object is refilled for each input, so a picture the encoder holds back has to be
    // kept by the encoder, not here.
    UMC::VideoData frame;
    frame.Init(w, h, UMC::YUV420);
    frame.Alloc();
    std::vector<uint8_t> buffer(1 << 20);
    UMC::MediaData out;
    std::vector<double> times;
    *heldAtLeast = 0;
    for (int i = 0; i < n; ++i) {
        Fill(&frame, i);
        frame.SetTime(i * 0.04);
        frame.SetFrameType(UMC::NONE_PICTURE);
        // The same MediaData serves each call, so it is pointed at the full buffer again before
        // the encoder writes to it.
        out.SetBufferPointer(buffer.data(), buffer.size());
        EXPECT_EQ(enc->GetFrame(&frame, &out), UMC::UMC_OK);
        // UMC_OK with an empty output means the encoder took the frame but kept it. Such calls are
        // counted, and the frames come out later in the drain.
        if (out.GetDataSize())
            times.push_back(out.GetTime());
        else
            ++*heldAtLeast;
    }
    // A null input asks for the held frames, one per call, until UMC_ERR_NOT_ENOUGH_DATA says that
    // none is left.
    for (;;) {
        out.SetBufferPointer(buffer.data(), buffer.size());
        const UMC::Status s = enc->GetFrame(nullptr, &out);
        if (s == UMC::UMC_ERR_NOT_ENOUGH_DATA)
            break;
        EXPECT_EQ(s, UMC::UMC_OK);
        // Another error, or UMC_OK without data, also ends the loop; otherwise an encoder that
        // stays in that state would keep the test running forever.
        if (s != UMC::UMC_OK || !out.GetDataSize())
            break;
        times.push_back(out.GetTime());
    }
    return times;
}

TEST(UmcEncoders, InitRefusesZeroBitRateOrSize)
{
    UMC::MPEG4VideoEncoder m4;
    UMC::H264VideoEncoder avc;
    for (UMC::VideoEncoder* enc : {static_cast<UMC::VideoEncoder*>(&m4), static_cast<UMC::VideoEncoder*>(&avc)}) {
        const bool isAvc = enc == &avc;
        // Builds the parameters that match the encoder under test. In the calls below the
        // temporary pointer lives until the end of the statement, which covers the Init call.
        auto make = [&](int w, int h, int bitrate) -> std::unique_ptr<UMC::VideoEncoderParams> {
            std::unique_ptr<UMC::VideoEncoderParams> p;
            if (isAvc)
                p.reset(new UMC::H264EncoderParams(Basic<UMC::H264EncoderParams>(w, h)));
            else
                p.reset(new UMC::MPEG4EncoderParams(Basic<UMC::MPEG4EncoderParams>(w, h)));
            p->info.bitrate = bitrate;
            return p;
        };
        // Each of the three calls spoils one value and leaves the others valid, so a refusal can
        // be traced to that value.
        EXPECT_NE(enc->Init(make(176, 144, 0).get()), UMC::UMC_OK);
        EXPECT_NE(enc->Init(make(0, 144, 500000).get()), UMC::UMC_OK);
        EXPECT_NE(enc->Init(make(176, 0, 500000).get()), UMC::UMC_OK);
        // A negative height counts by its magnitude.
        EXPECT_EQ(enc->Init(make(176, -144, 500000).get()), UMC::UMC_OK);
        // The wrong parameter class is refused.
        UMC::VideoEncoderParams plain;
        // The info copied here is the valid one, so the class of the object is the only ground for
        // refusal.
        plain.info = make(176, 144, 500000)->info;
        EXPECT_NE(enc->Init(&plain), UMC::UMC_OK);
    }
}

TEST(UmcEncoders, HeldFramesDrainInOrderAndResetDropsThem)
{
    auto m4p = Basic<UMC::MPEG4EncoderParams>(176, 144);
    m4p.profile = 15;
    m4p.PVOPdist = 3;  // two B-VOPs: the encoder holds frames back
    auto avcp = Basic<UMC::H264EncoderParams>(176, 144);
    avcp.PFrameDistance = 2;
    UMC::MPEG4VideoEncoder m4;
    UMC::H264VideoEncoder avc;
    ASSERT_EQ(m4.Init(&m4p), UMC::UMC_OK);
    ASSERT_EQ(avc.Init(&avcp), UMC::UMC_OK);
    for (UMC::VideoEncoder* enc : {static_cast<UMC::VideoEncoder*>(&m4), static_cast<UMC::VideoEncoder*>(&avc)}) {
        int held = 0;
        const std::vector<double> times = EncodeAll(enc, 20, 176, 144, &held);
        // At least one input must have come back without output, or the drain and the reset below
        // would have nothing to prove. All 20 frames must still come out, in input order.
        EXPECT_GT(held, 0);
        ASSERT_EQ(times.size(), 20u);
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_DOUBLE_EQ(times[i], i * 0.04);

        // Frames held at a reset are gone; the next stream starts afresh.
        UMC::VideoData frame;
        frame.Init(176, 144, UMC::YUV420);
        frame.Alloc();
        std::vector<uint8_t> buffer(1 << 20);
        UMC::MediaData out;
        // These frames are timed 10, 11 and 12 and never drained. If the reset kept one, the next
        // run would give more than five outputs or start at a time other than 0.
        for (int i = 0; i < 3; ++i) {
            Fill(&frame, i);
            frame.SetTime(10 + i);
            out.SetBufferPointer(buffer.data(), buffer.size());
            enc->GetFrame(&frame, &out);
        }
        EXPECT_EQ(enc->Reset(), UMC::UMC_OK);
        const std::vector<double> after = EncodeAll(enc, 5, 176, 144, &held);
        ASSERT_EQ(after.size(), 5u);
        EXPECT_DOUBLE_EQ(after.front(), 0.0);
    }
}

TEST(UmcEncoders, KeyFrameRequestAndTypes)
{
    auto p = Basic<UMC::H264EncoderParams>(176, 144);
    p.IFrameDistance = 100;
    UMC::H264VideoEncoder avc;
    ASSERT_EQ(avc.Init(&p), UMC::UMC_OK);
    UMC::VideoData frame;
    frame.Init(176, 144, UMC::YUV420);
    frame.Alloc();
    std::vector<uint8_t> buffer(1 << 20);
    UMC::MediaData out;
    std::vector<int> types;
    // Records a picture type only when data came out, and hands the status back so that the drain
    // loop can use the call as its condition.
    auto take = [&](UMC::Status s) {
        if (s == UMC::UMC_OK && out.GetDataSize())
            types.push_back(out.GetFrameType());
        return s;
    };
    for (int i = 0; i < 12; ++i) {
        Fill(&frame, i);
        frame.SetTime(i * 0.04);
        frame.SetFrameType(i == 7 ? UMC::I_PICTURE : UMC::NONE_PICTURE);
        out.SetBufferPointer(buffer.data(), buffer.size());
        take(avc.GetFrame(&frame, &out));
    }
    do
        out.SetBufferPointer(buffer.data(), buffer.size());
    while (take(avc.GetFrame(nullptr, &out)) == UMC::UMC_OK);
    ASSERT_EQ(types.size(), 12u);
    // Output index and input index are the same here because the frames come out in input order.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(types[i] == UMC::I_PICTURE, i == 0 || i == 7) << i;
}

TEST(UmcProcessing, PackedAndPlanarInputsBecomeI420)
{
    // One colour in every layout: BGR (40, 90, 200) and its BT.601 YUV.
    UMC::VideoProcessing pp;
    UMC::VideoProcessingParams params;
    ASSERT_EQ(pp.Init(&params), UMC::UMC_OK);
    const int w = 32, h = 16;
    struct Case {
        UMC::ColorFormat format;
        std::vector<uint8_t> pixel;  // one pixel (two for YUY2), repeated
    };
    // The limited-range formula gives Y = 16 + 0.257 * 40 + 0.504 * 90 + 0.098 * 200 = 91.2, and
    // in the same way U = 183.7 and V = 98.2, rounded.
    const int Y = 91, U = 184, V = 98;  // of B 200, G 90, R 40
    const Case cases[] = {
        {UMC::RGB24, {200, 90, 40}},
        {UMC::RGB32, {200, 90, 40, 0}},
        {UMC::YUY2, {Y, U, Y, V}},
    };
    UMC::VideoData out;
    out.Init(w, h, UMC::YUV420);
    out.Alloc();
    for (const Case& c : cases) {
        UMC::VideoData in;
        ASSERT_EQ(in.Init(w, h, c.format), UMC::UMC_OK);
        in.Alloc();
        // Copies one whole group per step, so the frame size has to be a multiple of the group
        // size, or the last copy would run past the buffer.
        for (size_t at = 0; at < in.FrameSize(); at += c.pixel.size())
            std::memcpy(in.GetBufferPointer() + at, c.pixel.data(), c.pixel.size());
        ASSERT_EQ(pp.GetFrame(&in, &out), UMC::UMC_OK);
        // Samples row 5, column 7 of luma. The chroma planes are 16 wide, so index 3 * 32 / 2 + 2
        // = 50 is row 3, column 2. The tolerance of 2 leaves room for rounding.
        EXPECT_NEAR(out.Plane(0)[5 * w + 7], Y, 2) << c.format;
        EXPECT_NEAR(out.Plane(1)[3 * w / 2 + 2], U, 2) << c.format;
        EXPECT_NEAR(out.Plane(2)[3 * w / 2 + 2], V, 2) << c.format;
    }
    // YV12 hands V first: the planes come out in I420 order.
    UMC::VideoData yv12;
    yv12.Init(w, h, UMC::YV12);
    yv12.Alloc();
    std::memset(yv12.Plane(0), Y, size_t(w) * h);
    std::memset(yv12.Plane(1), U, size_t(w) * h / 4);
    std::memset(yv12.Plane(2), V, size_t(w) * h / 4);
    // Plane(1) is U and Plane(2) is V whatever the layout; in YV12 only their order in memory
    // differs, with V at the lower address.
    EXPECT_LT(yv12.Plane(2), yv12.Plane(1));
    ASSERT_EQ(pp.GetFrame(&yv12, &out), UMC::UMC_OK);
    // No colour arithmetic is involved for a planar input, so the values must match exactly.
    EXPECT_EQ(out.Plane(1)[10], U);
    EXPECT_EQ(out.Plane(2)[10], V);
    // Only I420 goes out.
    EXPECT_NE(pp.GetFrame(&out, &yv12), UMC::UMC_OK);
}

}  // namespace
