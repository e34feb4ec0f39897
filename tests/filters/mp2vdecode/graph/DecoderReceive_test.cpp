// What the decoder takes from its input pin: pack, system and PES headers
// in front of the video data, a sample holding only a pack header, several
// pictures in one timed sample, and a stream that starts after its I
// picture. A kit source pushes an elementary stream, wrapped or not.
#include <gtest/gtest.h>

#include <GraphWait.h>

#include <DShowBase.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <algorithm>
#include <string>
#include <vector>

#include <PushSource.h>

#include "DecoderGraph.h"

namespace {

struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

std::vector<BYTE> LoadStream(const std::string& name)
{
    const char* dir = getenv("MVX_FIXTURE_DIR");
    std::string path = std::string("Z:") + (dir ? dir : "") + "/mp2vdecode_graph/" + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    std::vector<BYTE> data;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return data;
    BYTE b[65536];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0)
        data.insert(data.end(), b, b + n);
    fclose(f);
    return data;
}

struct Frame {
    REFERENCE_TIME start, stop;
    std::vector<BYTE> bytes;
};

// Pushes the samples into the decoder (type: MPEG-2 video, 720 x 576) and
// collects the YV12 frames.
std::vector<Frame> Push(const std::vector<kit::SampleScript>& samples, const GUID& major = MEDIATYPE_Video)
{
    std::vector<Frame> frames;
    IGraphBuilder* graph = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph))))
        return frames;
    IMediaFilter* mf = nullptr;
    graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&mf));
    mf->SetSyncSource(nullptr);
    mf->Release();
    kit::PushSourceConfig config;
    CMediaType mt;
    mt.SetType(&major);
    mt.SetSubtype(&MEDIASUBTYPE_MPEG2_VIDEO);
    mt.SetFormatType(&FORMAT_VideoInfo);
    VIDEOINFOHEADER* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    vih->AvgTimePerFrame = 400000;
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = 720;
    vih->bmiHeader.biHeight = 576;
    config.types.push_back(mt);
    config.bufferSize = 1 << 20;
    config.samples = samples;
    HRESULT hr = S_OK;
    kit::PushSource* source = kit::PushSource::Create(config, &hr);
    source->NonDelegatingAddRef();
    CUnknown* object = MPEG2Decoder::CreateInstance(nullptr, &hr);
    IBaseFilter* decoder = nullptr;
    object->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&decoder));
    RawVideoSinkConfig sc;
    sc.subtypes = {MEDIASUBTYPE_YV12};
    sc.onSample = [&](const BYTE* d, long n, REFERENCE_TIME a, REFERENCE_TIME b, bool) {
        frames.push_back({a, b, std::vector<BYTE>(d, d + n)});
    };
    RawVideoSink* sink = RawVideoSink::Create(sc, &hr);
    graph->AddFilter(source, L"Source");
    graph->AddFilter(decoder, L"Decoder");
    graph->AddFilter(sink, L"Sink");
    IPin* in = FindFilterPin(decoder, PINDIR_INPUT, L"Video");
    IPin* out = FindFilterPin(decoder, PINDIR_OUTPUT, L"Output");
    hr = graph->ConnectDirect(source->Pin(), in, nullptr);
    if (SUCCEEDED(hr))
        hr = graph->ConnectDirect(out, sink->Pin(), nullptr);
    in->Release();
    out->Release();
    EXPECT_EQ(hr, S_OK);
    if (SUCCEEDED(hr)) {
        IMediaControl* control = nullptr;
        IMediaEvent* event = nullptr;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&event));
        control->Run();
        long code = 0;
        EXPECT_EQ(kit::WaitForGraphEnd(graph, &code, 20000), S_OK);
        control->Stop();
        event->Release();
        control->Release();
    }
    graph->RemoveFilter(source);
    graph->RemoveFilter(decoder);
    graph->RemoveFilter(sink);
    graph->Release();
    source->NonDelegatingRelease();
    decoder->Release();
    sink->Release();
    return frames;
}

// Offsets of the picture start codes of an elementary stream.
std::vector<size_t> PictureStarts(const std::vector<BYTE>& es)
{
    std::vector<size_t> at;
    for (size_t i = 0; i + 3 < es.size(); ++i)
        if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1 && es[i + 3] == 0)
            at.push_back(i);
    return at;
}

kit::SampleScript Sample(const std::vector<BYTE>& bytes, bool timed = false, REFERENCE_TIME start = 0)
{
    kit::SampleScript s;
    s.data = bytes;
    s.hasTime = timed;
    s.start = start;
    s.stop = start + 400000;
    return s;
}

// Splits the stream before every picture: one sample per picture; the
// first sample also holds the sequence and GOP headers.
std::vector<std::vector<BYTE>> PerPicture(const std::vector<BYTE>& es)
{
    std::vector<size_t> cuts = PictureStarts(es);
    cuts.erase(cuts.begin());
    cuts.push_back(es.size());
    std::vector<std::vector<BYTE>> parts;
    size_t from = 0;
    for (size_t to : cuts) {
        parts.emplace_back(es.begin() + from, es.begin() + to);
        from = to;
    }
    return parts;
}

std::vector<BYTE> Wrapped(const std::vector<BYTE>& payload)
{
    // Pack header (stuffing 2), system header (6 + 6 bytes), PES header with
    // a PTS (9 + 5 bytes).
    std::vector<BYTE> w = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xFA, 0xFF, 0xFF};
    const BYTE system[] = {0, 0, 1, 0xBB, 0, 6, 0x80, 0x89, 0xC3, 0x04, 0xE1, 0xFF};
    w.insert(w.end(), system, system + sizeof system);
    const BYTE pes[] = {0, 0, 1, 0xE0, 0, 0, 0x81, 0x80, 5, 0x21, 0, 1, 0, 1};
    w.insert(w.end(), pes, pes + sizeof pes);
    w.insert(w.end(), payload.begin(), payload.end());
    return w;
}

}  // namespace

TEST(DecoderReceive, WrappersAreStrippedAndAPackAloneDecodesNothing)
{
    ComScope com;
    const std::vector<BYTE> es = LoadStream("ended.m2v");
    ASSERT_FALSE(es.empty());
    std::vector<kit::SampleScript> plain, wrapped;
    for (const std::vector<BYTE>& part : PerPicture(es)) {
        plain.push_back(Sample(part));
        wrapped.push_back(Sample(Wrapped(part)));
        wrapped.push_back(Sample(std::vector<BYTE>{0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8}));
    }
    wrapped.front().hasTime = plain.front().hasTime = true;
    const std::vector<Frame> a = Push(plain), b = Push(wrapped, MEDIATYPE_MPEG2_PES);
    ASSERT_EQ(a.size(), 30u);
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(a[i].bytes == b[i].bytes) << i;
}

TEST(DecoderReceive, PicturesSharingATimedSampleGetTheNextTimes)
{
    ComScope com;
    const std::vector<BYTE> es = LoadStream("ended.m2v");
    ASSERT_FALSE(es.empty());
    // Everything in one sample stamped 1 s: the first picture shown takes
    // it, every one after it follows one frame later.
    const std::vector<Frame> frames = Push({Sample(es, true, 10000000)});
    ASSERT_EQ(frames.size(), 30u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].start, 10000000 + 400000 * (REFERENCE_TIME)i) << i;
        EXPECT_EQ(frames[i].stop, frames[i].start + 400000) << i;
    }
}

TEST(DecoderReceive, AfterADiscontinuityNothingUntilAnIPicture)
{
    ComScope com;
    const std::vector<BYTE> es = LoadStream("ended.m2v");
    ASSERT_FALSE(es.empty());
    const std::vector<std::vector<BYTE>> parts = PerPicture(es);
    // The first GOP's header and I picture, then a discontinuity in front of
    // its P and B pictures: they must wait for the next GOP's I picture.
    std::vector<kit::SampleScript> samples;
    for (size_t i = 0; i < parts.size(); ++i) {
        samples.push_back(Sample(parts[i], i == 0));
        if (i == 1)
            samples.back().discontinuity = true;
    }
    const std::vector<Frame> all = Push({Sample(es, true)});
    const std::vector<Frame> resumed = Push(samples);
    ASSERT_EQ(all.size(), 30u);
    // The pictures before the second I picture (display index 12 of a GOP of
    // 12) are gone, except the first I picture, shown before the reset.
    ASSERT_FALSE(resumed.empty());
    ASSERT_LT(resumed.size(), all.size());
    const Frame& firstAfter = resumed.size() > 1 ? resumed[1] : resumed[0];
    bool found = false;
    for (size_t i = 12; i < all.size(); ++i)
        found |= all[i].bytes == firstAfter.bytes;
    EXPECT_TRUE(found);
    EXPECT_TRUE(resumed.back().bytes == all.back().bytes);
}
