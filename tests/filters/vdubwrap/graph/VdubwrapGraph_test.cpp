// The registered plug-in host in Wine's graph between kit filters, with the
// test plug-ins: frames pass unchanged until a plug-in starts, an in-place
// plug-in's frames come out inverted from frame number 0, a doubling one
// retypes the output, and a plug-in's Except fails the stream, not the
// process.
#include <gtest/gtest.h>

#include <DShowBase.h>
#include <uuids.h>

#include <stdio.h>
#include <string.h>

#include <vector>

#include <TestFiles.h>

#include "CVdubwrap.h"
#include "FilterChain.h"
#include "PluginFiles.h"
#include "VideoInfoType.h"

namespace {

// Puts the calling thread in the multithreaded apartment for the life of the object. HostChain
// holds one as its first member, so COM outlives the interfaces the chain keeps.
struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

constexpr int kW = 64, kH = 48, kFrames = 3;

// Scripts three RGB32 frames of 64 x 48, 12288 bytes each, for the source. The size is given to
// the bitmap header, the media type and the source's buffer alike, and the frame times follow on
// without a gap: frame 1 runs from 400000 to 800000 in units of 100 ns.
kit::PushSourceConfig Rgb32Source()
{
    CMediaType mt = VideoInfoType(MEDIASUBTYPE_RGB32, kW, kH, 32);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.Format());
    vih->bmiHeader.biSizeImage = kW * kH * 4;
    // 40 ms in units of 100 ns; the in-place test expects it back from the plug-in as 40000
    // microseconds.
    vih->AvgTimePerFrame = 400000;
    mt.SetSampleSize(kW * kH * 4);
    kit::PushSourceConfig sc;
    sc.types = {mt};
    sc.bufferSize = kW * kH * 4;
    for (int n = 0; n < kFrames; ++n) {
        kit::SampleScript s;
        s.data.resize(kW * kH * 4);
        // A row is 256 bytes and 256 * 7 is a multiple of 256, so without i / 256 all rows would
        // be alike and a row mix-up would go unseen. The n * 31 term tells the frames apart: byte
        // 300 of frame 1 is 2100 + 31 + 1 = 2132, stored as 84.
        for (size_t i = 0; i < s.data.size(); ++i)
            s.data[i] = (uint8_t)(i * 7 + n * 31 + i / 256);
        s.start = n * 400000;
        s.stop = (n + 1) * 400000;
        s.sync = true;
        sc.samples.push_back(s);
    }
    return sc;
}

kit::CaptureSinkConfig VideoSink()
{
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Video;
    return kc;
}

// The kit source's RGB32 frames into the host, its input connected; the
// output is connected where each test needs it.
struct HostChain {
    HostChain() : sc(Rgb32Source())
    {
        // Each step runs only if the one before succeeded. The host's interface is fetched before
        // the pins are connected, so the destructor releases it even when the connection fails.
        ok = chain.Build(sc, VideoSink(), CLSID_Vdubwrap) == S_OK &&
             chain.filter->QueryInterface(IID_IVdubwrap, reinterpret_cast<void**>(&wrap)) == S_OK &&
             chain.graph->ConnectDirect(chain.sourceOut, chain.filterIn, nullptr) == S_OK;
    }
    ~HostChain()
    {
        // Runs before the members are destroyed, so the interface goes before the chain, and the
        // chain before COM.
        if (wrap)
            wrap->Release();
    }
    HRESULT ConnectOutput() { return chain.graph->ConnectDirect(chain.filterOut, chain.sinkIn, nullptr); }

    // Has to stay the first member: members are built in this order and destroyed in reverse.
    ComScope com;
    const kit::PushSourceConfig sc;
    FilterChain chain;
    IVdubwrap* wrap = nullptr;
    bool ok = false;
};

// Loading alone must not touch the stream: bytes, start times and sync flags have to arrive as the
// source scripted them.
TEST(VdubwrapGraph, FramesPassUnchangedBeforeStart)
{
    HostChain h;
    ASSERT_TRUE(h.ok);
    const kit::PushSourceConfig& sc = h.sc;
    FilterChain& chain = h.chain;
    IVdubwrap* wrap = h.wrap;
    ASSERT_EQ(wrap->LoadFilter(TestPluginPath("invert").c_str()), S_OK);  // loaded, not started
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    ASSERT_TRUE(chain.RunFor(kFrames));
    const auto samples = chain.sink->Samples();
    ASSERT_EQ(samples.size(), (size_t)kFrames);
    for (int n = 0; n < kFrames; ++n) {
        EXPECT_EQ(samples[n].data, sc.samples[n].data) << n;
        EXPECT_EQ(samples[n].start, sc.samples[n].start);
        EXPECT_TRUE(samples[n].sync);
    }
}

TEST(VdubwrapGraph, InPlacePluginInvertsFromFrameZero)
{
    HostChain h;
    ASSERT_TRUE(h.ok);
    const kit::PushSourceConfig& sc = h.sc;
    FilterChain& chain = h.chain;
    IVdubwrap* wrap = h.wrap;
    ASSERT_EQ(wrap->LoadFilter(TestPluginPath("invert").c_str()), S_OK);
    ASSERT_EQ(wrap->Configure(1), S_OK);
    ASSERT_EQ(wrap->StartFilter(), S_OK);
    // Connected after the start here; the doubling test has it the other way round, so both orders
    // are covered.
    ASSERT_EQ(h.ConnectOutput(), S_OK);

    // The graph is run by hand, not through RunFor, to get a call in between Run and Stop.
    IMediaControl* control = nullptr;
    chain.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    // The refused load must also leave the running plug-in in place, which the inverted frames
    // below confirm.
    EXPECT_EQ(wrap->LoadFilter(TestPluginPath("double").c_str()), S_FALSE);  // not while streaming
    EXPECT_TRUE(chain.sink->WaitForSamples(kFrames, 10000));
    control->Stop();
    control->Release();

    const auto samples = chain.sink->Samples();
    ASSERT_EQ(samples.size(), (size_t)kFrames);
    for (int n = 0; n < kFrames; ++n) {
        const std::vector<BYTE>& in = sc.samples[n].data;
        ASSERT_EQ(samples[n].data.size(), in.size());
        // The plug-in XORs each pixel with 0x00ffffff, so bytes 0 to 2 are inverted and byte 3 of
        // each pixel keeps its value.
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(samples[n].data[i], i % 4 == 3 ? in[i] : (BYTE)~in[i]) << n << " " << i;
    }
    // The size is in bytes. The blob is the plug-in's InvertState, eight longs, read here by
    // position: 0 is firstFrame, 2 is lastFrame, 4 is microsecsPerFrame. Its Init sets firstFrame
    // to -100, so a 0 can only come from a processed frame.
    int size = 0;
    ASSERT_EQ(wrap->GetBlobSize(&size), S_OK);
    std::vector<long> state(size / sizeof(long));
    ASSERT_EQ(wrap->GetBlob(state.data(), &size), S_OK);
    EXPECT_EQ(state[0], 0);  // the first frame number
    EXPECT_EQ(state[2], kFrames - 1);
    EXPECT_EQ(state[4], 40000);  // microseconds per frame from the type
}

// The output is connected at the source's size first, so starting the plug-in has to change the
// type of a standing connection.
TEST(VdubwrapGraph, DoublingPluginRetypesTheOutput)
{
    HostChain h;
    ASSERT_TRUE(h.ok);
    const kit::PushSourceConfig& sc = h.sc;
    FilterChain& chain = h.chain;
    IVdubwrap* wrap = h.wrap;
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    ASSERT_EQ(wrap->LoadFilter(TestPluginPath("double").c_str()), S_OK);
    ASSERT_EQ(wrap->StartFilter(), S_OK);

    AM_MEDIA_TYPE mt;
    ASSERT_EQ(chain.sinkIn->ConnectionMediaType(&mt), S_OK);
    ASSERT_EQ(mt.formattype, FORMAT_VideoInfo);
    // Copied out by value, because FreeMediaType releases the format block that pbFormat points
    // to.
    const BITMAPINFOHEADER bih = reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
    FreeMediaType(mt);
    EXPECT_EQ(bih.biWidth, kW * 2);
    EXPECT_EQ(bih.biHeight, kH * 2);
    EXPECT_EQ(bih.biSizeImage, (DWORD)(kW * kH * 16));

    ASSERT_TRUE(chain.RunFor(kFrames));
    const auto samples = chain.sink->Samples();
    ASSERT_EQ(samples.size(), (size_t)kFrames);
    for (int n = 0; n < kFrames; ++n) {
        const std::vector<BYTE>& in = sc.samples[n].data;
        ASSERT_EQ(samples[n].data.size(), (size_t)(kW * kH * 16));
        // Every source pixel must fill a block of 2 x 2. Output pixel (5, 3) comes from source
        // pixel (2, 1): byte offset (3 * 128 + 5) * 4 = 1556 against (64 + 2) * 4 = 264.
        for (int y = 0; y < kH * 2; ++y)
            for (int x = 0; x < kW * 2; ++x)
                ASSERT_EQ(0, memcmp(&samples[n].data[(y * kW * 2 + x) * 4], &in[((y / 2) * kW + x / 2) * 4], 4))
                    << n << " " << x << "," << y;
    }
    // For the host's comparison with ffmpeg's nearest-neighbour doubling.
    const std::string dir = mvxtest::fixtureDir() + "vdubwrap";
    CreateDirectoryA(dir.c_str(), nullptr);
    for (const auto& [name, bytes] : {std::make_pair("\\double_in.bgra", &sc.samples[0].data),
                                      std::make_pair("\\double_out.bgra", &samples[0].data)}) {
        // Binary mode, or the C runtime would put a carriage return before each pixel byte of
        // value 10.
        FILE* f = fopen((dir + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes->data(), 1, bytes->size(), f);
        fclose(f);
    }
}

TEST(VdubwrapGraph, ExceptInRunFailsTheStreamNotTheProcess)
{
    HostChain h;
    ASSERT_TRUE(h.ok);
    FilterChain& chain = h.chain;
    IVdubwrap* wrap = h.wrap;
    ASSERT_EQ(h.ConnectOutput(), S_OK);
    ASSERT_EQ(wrap->LoadFilter(TestPluginPath("exceptrun").c_str()), S_OK);
    ASSERT_EQ(wrap->StartFilter(), S_OK);
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    chain.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    chain.graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    // The graph's owner hears of the abort.
    bool aborted = false;
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // Other events may come first, so the loop takes them one by one until the abort or 10 seconds
    // have passed. A GetEvent that times out after 100 ms has no parameters to free.
    for (const DWORD end = GetTickCount() + 10000; !aborted && GetTickCount() < end;) {
        if (events->GetEvent(&code, &p1, &p2, 100) != S_OK)
            continue;
        aborted = code == EC_ERRORABORT;
        events->FreeEventParams(code, p1, p2);
    }
    EXPECT_TRUE(aborted);
    // Has to come before the next load, which the host refuses while streaming.
    control->Stop();
    events->Release();
    control->Release();
    // The first frame is already refused, so nothing may reach the sink.
    EXPECT_TRUE(chain.sink->Samples().empty());
    // Still the same process and filter: a clean plug-in runs now.
    ASSERT_EQ(wrap->LoadFilter(TestPluginPath("exceptstart").c_str()), S_OK);
    // This plug-in calls Except in startProc; the host must report that as S_FALSE and still take
    // the next plug-in.
    EXPECT_EQ(wrap->StartFilter(), S_FALSE);
    ASSERT_EQ(wrap->LoadFilter(TestPluginPath("invert").c_str()), S_OK);
    ASSERT_EQ(wrap->StartFilter(), S_OK);
    ASSERT_TRUE(chain.RunFor(1));
}

}  // namespace
