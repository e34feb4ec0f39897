// The MPEG-4 filter object (not the registered DLL) in Wine's graph: a
// format change that rides on a sample is applied from that sample on,
// samples without a time take the one before, and every frame reaches the
// sink, each one frame long; applying the page reconnects the output.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <DShowBase.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <dshow_subtypes.h>

#include <CaptureSink.h>
#include <FilterChain.h>
#include <GraphWait.h>
#include <H264Encoder.h>
#include <Mpeg4Encoder.h>
#include <PushSource.h>

#include "VideoTypes.h"

namespace {

// One run covers all of it: the size drops at frame 10, frames 3 and 4 carry no time, and the
// settings page is used once the graph has stopped.
TEST(EncoderGraph, FormatChangesTimesAndReconnection)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    kit::PushSourceConfig sc;
    sc.types = {I420VideoType(352, 288)};
    // I420 stores one luma byte per pixel and two quarter-size chroma planes, hence 3/2: 352 x 288
    // gives 152064 bytes. The later 176 x 144 frames need 38016 and fit the same buffers.
    sc.bufferSize = 352 * 288 * 3 / 2;
    auto small = std::make_shared<CMediaType>(I420VideoType(176, 144));
    for (int i = 0; i < 20; ++i) {
        const int w = i < 10 ? 352 : 176, h = i < 10 ? 288 : 144;
        kit::SampleScript s;
        // Filling with 128 leaves the chroma planes neutral; the loop below overwrites only the
        // first w * h bytes, the luma plane.
        s.data.assign(size_t(w) * h * 3 / 2, 128);
        // A horizontal ramp moved on by one each frame, so neighbouring frames differ. The cast
        // wraps: column 255 of frame 1 becomes 0.
        for (int k = 0; k < w * h; ++k)
            s.data[size_t(k)] = BYTE(k % w + i);
        // Times are in 100 ns units, so 400000 is 40 ms, one frame at 25 per second. Frame 3 would
        // start at 1200000.
        s.start = REFERENCE_TIME(i) * 400000;
        s.stop = s.start + 400000;
        s.hasTime = i != 3 && i != 4;
        // Only the first small frame carries the new type. Frames 11 to 19 depend on it staying in
        // force.
        if (i == 10)
            s.typeChange = small;
        sc.samples.push_back(std::move(s));
    }
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Video;
    kc.subtypes = {MEDIASUBTYPE_MP4V};
    HRESULT hr = S_OK;
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    kit::PushSource* source = kit::PushSource::Create(sc, &hr);
    kit::CaptureSink* sink = kit::CaptureSink::Create(kc, &hr);
    auto* encoder = static_cast<CMpeg4Encoder*>(CMpeg4Encoder::CreateInstance(nullptr, &hr));
    ASSERT_TRUE(source && sink && encoder);
    IBaseFilter* filter = static_cast<IBaseFilter*>(encoder);
    // A CUnknown object starts with a count of zero. Without this reference, the QueryInterface
    // and Release pair on the options below would bring the count back to zero and destroy the
    // filter.
    filter->AddRef();
    IVexaCodecOpts* opts = nullptr;
    filter->QueryInterface(IID_IVexaCodecOpts, reinterpret_cast<void**>(&opts));
    QORV4_Mpeg4EncoderParams b = {};
    // The profile level is an input to GetDefaultOptions, which picks its preset from it, so it
    // has to be set first.
    b.profileLevel = 3;
    opts->GetDefaultOptions(&b, 0);
    // Matches the 40 ms spacing of the source frames, from which the expected sample length below
    // follows.
    b.frameRate = 25;
    opts->SetOptions(&b, 0);
    opts->Release();
    graph->AddFilter(static_cast<IBaseFilter*>(source), L"Source");
    graph->AddFilter(filter, L"Encoder");
    graph->AddFilter(static_cast<IBaseFilter*>(sink), L"Sink");
    IPin* in = PinOf(filter, PINDIR_INPUT);
    IPin* out = PinOf(filter, PINDIR_OUTPUT);
    // ConnectDirect joins exactly these two pins and inserts no other filter, so the sink sees
    // what the encoder itself delivers.
    ASSERT_EQ(graph->ConnectDirect(source->Pin(), in, nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(out, sink->Pin(), nullptr), S_OK);
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    long code = 0;
    // Run may return S_FALSE while the graph is still changing state, so success is tested instead
    // of S_OK.
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    EXPECT_EQ(kit::WaitForGraphEnd(graph, &code, 30000), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    control->Stop();

    EXPECT_EQ(encoder->InputGeometry().width, 176);
    const auto samples = sink->Samples();
    ASSERT_EQ(samples.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        // The two untimed frames repeat the start of frame 2, 800000, and are not extrapolated.
        // Frame 5 is back on its own time, 2000000.
        const REFERENCE_TIME want = (i == 3 || i == 4 ? 2 : i) * REFERENCE_TIME(400000);
        EXPECT_EQ(samples[size_t(i)].start, want) << i;
        // Untimed frames get a full length too, so samples 2, 3 and 4 all span 800000 to 1200000.
        EXPECT_EQ(samples[size_t(i)].stop - samples[size_t(i)].start, 400000) << i;
        EXPECT_FALSE(samples[size_t(i)].data.empty());
    }
    EXPECT_TRUE(samples[0].sync);

    // Applying the page on the stopped, connected filter reconnects its
    // output with the new size.
    IVexaPageProps* page = nullptr;
    filter->QueryInterface(IID_IVexaPageProps, reinterpret_cast<void**>(&page));
    CodecPropertyDesc* row = nullptr;
    // Row 1 is the picture width. The edit is made on a copy and handed back through SetProperty,
    // and the connection is examined only after ApplyProperties.
    ASSERT_EQ(page->GetProperty(1, &row), S_OK);
    CodecPropertyDesc width = *row;
    width.value = 320;
    page->SetProperty(1, &width);
    EXPECT_EQ(page->ApplyProperties(), S_OK);
    // ConnectionMediaType fills in a copy whose format block belongs to the caller, hence
    // FreeMediaType below.
    AM_MEDIA_TYPE mt = {};
    ASSERT_EQ(out->ConnectionMediaType(&mt), S_OK);
    EXPECT_EQ(reinterpret_cast<const MPEG2VIDEOINFO*>(mt.pbFormat)->hdr.bmiHeader.biWidth, 320);
    FreeMediaType(mt);
    // Every interface goes before CoUninitialize. Releasing the filter gives back the reference
    // taken at the start; the graph holds its own until it is released.
    page->Release();
    control->Release();
    in->Release();
    out->Release();
    filter->Release();
    graph->Release();
    CoUninitialize();
}

// An encoder that cannot start (no bit rate, or a rate its codec refuses
// at Init) ends the run with an error abort naming why, delivers nothing
// and passes the refusal upstream; the same filter set right runs to the
// end in the next run.
TEST(EncoderGraph, AnEncoderThatCannotStartAbortsTheRun)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Each case spoils one value, a bit rate of zero or a frame rate of 5000, and keeps the other
    // within what the second run uses.
    const struct {
        const char* name;
        bool h264;
        int32_t kbit;
        double frameRate;
    } cases[] = {
        {"MPEG-4 without a bit rate", false, 0, 25.0},
        {"MPEG-4 whose codec refuses the rate", false, 512, 5000.0},
        {"H.264 without a bit rate", true, 0, 25.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kit::PushSourceConfig sc;
        sc.types = {I420VideoType(176, 144)};
        sc.bufferSize = 176 * 144 * 3 / 2;
        for (int i = 0; i < 10; ++i) {
            kit::SampleScript s;
            s.data.assign(size_t(sc.bufferSize), BYTE(16 + i));
            s.start = REFERENCE_TIME(i) * 400000;
            s.stop = s.start + 400000;
            sc.samples.push_back(std::move(s));
        }
        kit::CaptureSinkConfig kc;
        // No subtypes are listed here, because the same sink settings serve both the MPEG-4 and
        // the H.264 encoder.
        kc.majortype = MEDIATYPE_Video;
        HRESULT hr = S_OK;
        CUnknown* object = c.h264 ? C264Encoder::CreateInstance(nullptr, &hr)
                                  : CMpeg4Encoder::CreateInstance(nullptr, &hr);
        ASSERT_TRUE(object);
        // Holds the new object, whose count starts at zero, while Build works with it. The
        // matching release comes before the ASSERT, which would leave the test on failure and skip
        // it.
        object->NonDelegatingAddRef();
        // CUnknown and IBaseFilter are separate bases, so the pointer goes down to the class that
        // has both and is then converted up to the interface.
        IBaseFilter* filter = static_cast<CBaseVideoEncoder*>(object);
        FilterChain chain;
        const HRESULT built = chain.Build(sc, kc, filter);
        object->NonDelegatingRelease();
        ASSERT_EQ(built, S_OK);
        IVexaCodecOpts* opts = nullptr;
        filter->QueryInterface(IID_IVexaCodecOpts, reinterpret_cast<void**>(&opts));
        // Sets the option block's bit rate and frame rate, keeping the rest.
        auto configure = [&](int32_t kbit, double rate) {
            if (c.h264) {
                QORV4_H264EncoderParams b = {};
                b.profile_idc = 66;
                b.level = 12;
                opts->GetDefaultOptions(&b, 0);
                b.width = 176;
                b.height = 144;
                b.kbitrate = kbit;
                b.frameRate = rate;
                return opts->SetOptions(&b, 0);
            }
            QORV4_Mpeg4EncoderParams b = {};
            b.profileLevel = 3;
            opts->GetDefaultOptions(&b, 0);
            // The preset for profile level 3 is 352 x 288, so both the picture and the encoded
            // size are set to the source's 176 x 144.
            b.width = b.encodedWidth = 176;
            b.height = b.encodedHeight = 144;
            b.kbitrate = kbit;
            // The block states the rate twice, in units of 1024 and in bits: 512 goes with 524288.
            // Both are set so that a rate of zero leaves no preset value behind.
            b.bitrate = kbit * 1024;
            b.frameRate = rate;
            return opts->SetOptions(&b, 0);
        };
        // SetOptions accepts even the bad values; the refusal comes only when the graph runs.
        ASSERT_EQ(configure(c.kbit, c.frameRate), S_OK);
        ASSERT_EQ(chain.graph->ConnectDirect(chain.sourceOut, chain.filterIn, nullptr), S_OK);
        ASSERT_EQ(chain.graph->ConnectDirect(chain.filterOut, chain.sinkIn, nullptr), S_OK);
        IMediaControl* control = nullptr;
        chain.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        long code = 0;
        // Receives the event's first parameter, which for EC_ERRORABORT is the HRESULT of the
        // failure.
        LONG_PTR why = 0;
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        EXPECT_EQ(kit::WaitForGraphEnd(chain.graph, &code, 30000, &why), S_OK);
        EXPECT_EQ(code, EC_ERRORABORT);
        EXPECT_EQ(HRESULT(why), E_INVALIDARG);
        control->Stop();
        EXPECT_TRUE(chain.sink->Samples().empty());
        // The refusal reached the source at its first frame.
        EXPECT_EQ(chain.source->Pin()->SamplesDelivered(), 1);

        // The graph stays connected between the runs; only the options change while it is stopped.
        ASSERT_EQ(configure(512, 25.0), S_OK);
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        EXPECT_EQ(kit::WaitForGraphEnd(chain.graph, &code, 30000), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        control->Stop();
        // The aborted run left nothing in the sink, so these ten are the second run's frames.
        EXPECT_EQ(chain.sink->Samples().size(), 10u);
        opts->Release();
        control->Release();
    }
    CoUninitialize();
}

}  // namespace
