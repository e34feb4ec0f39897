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
#include <Mpeg4Encoder.h>
#include <PushSource.h>

#include "VideoTypes.h"

namespace {

TEST(EncoderGraph, FormatChangesTimesAndReconnection)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    kit::PushSourceConfig sc;
    sc.types = {I420VideoType(352, 288)};
    sc.bufferSize = 352 * 288 * 3 / 2;
    auto small = std::make_shared<CMediaType>(I420VideoType(176, 144));
    for (int i = 0; i < 20; ++i) {
        const int w = i < 10 ? 352 : 176, h = i < 10 ? 288 : 144;
        kit::SampleScript s;
        s.data.assign(size_t(w) * h * 3 / 2, 128);
        for (int k = 0; k < w * h; ++k)
            s.data[size_t(k)] = BYTE(k % w + i);
        s.start = REFERENCE_TIME(i) * 400000;
        s.stop = s.start + 400000;
        s.hasTime = i != 3 && i != 4;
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
    filter->AddRef();
    IVexaCodecOpts* opts = nullptr;
    filter->QueryInterface(IID_IVexaCodecOpts, reinterpret_cast<void**>(&opts));
    QORV4_Mpeg4EncoderParams b = {};
    b.profileLevel = 3;
    opts->GetDefaultOptions(&b, 0);
    b.frameRate = 25;
    opts->SetOptions(&b, 0);
    opts->Release();
    graph->AddFilter(static_cast<IBaseFilter*>(source), L"Source");
    graph->AddFilter(filter, L"Encoder");
    graph->AddFilter(static_cast<IBaseFilter*>(sink), L"Sink");
    IPin* in = PinOf(filter, PINDIR_INPUT);
    IPin* out = PinOf(filter, PINDIR_OUTPUT);
    ASSERT_EQ(graph->ConnectDirect(source->Pin(), in, nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(out, sink->Pin(), nullptr), S_OK);
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    long code = 0;
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    EXPECT_EQ(kit::WaitForGraphEnd(graph, &code, 30000), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    control->Stop();

    EXPECT_EQ(encoder->InputGeometry().width, 176);
    const auto samples = sink->Samples();
    ASSERT_EQ(samples.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        const REFERENCE_TIME want = (i == 3 || i == 4 ? 2 : i) * REFERENCE_TIME(400000);
        EXPECT_EQ(samples[size_t(i)].start, want) << i;
        EXPECT_EQ(samples[size_t(i)].stop - samples[size_t(i)].start, 400000) << i;
        EXPECT_FALSE(samples[size_t(i)].data.empty());
    }
    EXPECT_TRUE(samples[0].sync);

    // Applying the page on the stopped, connected filter reconnects its
    // output with the new size.
    IVexaPageProps* page = nullptr;
    filter->QueryInterface(IID_IVexaPageProps, reinterpret_cast<void**>(&page));
    CodecPropertyDesc* row = nullptr;
    ASSERT_EQ(page->GetProperty(1, &row), S_OK);
    CodecPropertyDesc width = *row;
    width.value = 320;
    page->SetProperty(1, &width);
    EXPECT_EQ(page->ApplyProperties(), S_OK);
    AM_MEDIA_TYPE mt = {};
    ASSERT_EQ(out->ConnectionMediaType(&mt), S_OK);
    EXPECT_EQ(reinterpret_cast<const MPEG2VIDEOINFO*>(mt.pbFormat)->hdr.bmiHeader.biWidth, 320);
    FreeMediaType(mt);
    page->Release();
    control->Release();
    in->Release();
    out->Release();
    filter->Release();
    graph->Release();
    CoUninitialize();
}

}  // namespace
