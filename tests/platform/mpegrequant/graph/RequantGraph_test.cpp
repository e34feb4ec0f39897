// The registered requantiser in Wine's graph: behind a kit push source and
// behind File Source and the MPEG splitter on a DVD program stream, the
// bytes delivered are the engine's for the same input and every time stamp
// is one of the input's; a seek flushes and starts the stream afresh. And
// the filter object: the types it takes and its quality setting.
#include <gtest/gtest.h>

#include <DShowBase.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <algorithm>
#include <set>

#include <DemuxInterfaces.h>
#include <dshow_subtypes.h>
#include <irequant.h>

#include "FilterChain.h"
#include "MpegRequantFilter.h"
#include "RequantStreams.h"
#include "TestFiles.h"

namespace {

// Declared first in a test, so it is destroyed last: the chain's destructor still releases its COM
// objects while COM is initialised.
struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

// FORMAT_None means the type carries no format block, so acceptance rests on major type and
// subtype.
CMediaType MpegVideoType(const GUID& subtype = MEDIASUBTYPE_MPEG2_VIDEO, const GUID& major = MEDIATYPE_Video)
{
    CMediaType mt;
    mt.SetType(&major);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_None);
    return mt;
}

// At 100 ns units a piece lasts 40 ms. Piece 100, where the seek lands, therefore starts at byte
// 2000000 and at 4 s.
const size_t kPiece = 20000;
const REFERENCE_TIME kPieceDuration = 400000;

// Stamps follow from the piece's index, and the last piece may be short: 50000 bytes become pieces
// of 20000, 20000 and 10000 starting at 0, 400000 and 800000. The first piece alone is marked as a
// sync point.
std::vector<kit::SampleScript> Pieces(const std::vector<uint8_t>& stream)
{
    std::vector<kit::SampleScript> samples;
    for (size_t pos = 0; pos < stream.size(); pos += kPiece) {
        kit::SampleScript s;
        s.data.assign(stream.begin() + (ptrdiff_t)pos,
                      stream.begin() + (ptrdiff_t)std::min(pos + kPiece, stream.size()));
        s.start = (REFERENCE_TIME)samples.size() * kPieceDuration;
        s.stop = s.start + kPieceDuration;
        s.sync = samples.empty();
        samples.push_back(s);
    }
    return samples;
}

// Joins the payloads from sample `from` on. Sample boundaries are dropped on purpose, since the
// filter may cut its output differently from its input.
std::vector<uint8_t> Bytes(const std::vector<kit::CapturedSample>& samples, size_t from = 0)
{
    std::vector<uint8_t> all;
    for (size_t k = from; k < samples.size(); ++k)
        all.insert(all.end(), samples[k].data.begin(), samples[k].data.end());
    return all;
}

// Timed samples carry input times, each at most once, in order.
void ExpectInputTimes(const std::vector<kit::CapturedSample>& out, const std::set<REFERENCE_TIME>& inputTimes)
{
    // Below the first valid stamp, so a sample at time 0 passes the strict comparison. Being
    // strict, that comparison also catches a stamp used twice.
    REFERENCE_TIME last = -1;
    int timed = 0;
    for (const kit::CapturedSample& s : out) {
        if (!s.hasTime)
            continue;
        ++timed;
        EXPECT_TRUE(inputTimes.count(s.start)) << s.start;
        EXPECT_GT(s.start, last);
        last = s.start;
    }
    // Untimed samples are skipped above, so without this floor an output that had lost all its
    // stamps would pass.
    EXPECT_GT(timed, 10);
}

// The caller owns the returned reference and must release it. The result stays null if the filter
// does not offer the interface.
IRequantQuality* QualityOf(IBaseFilter* filter)
{
    IRequantQuality* q = nullptr;
    filter->QueryInterface(IID_IRequantQuality, reinterpret_cast<void**>(&q));
    return q;
}

// Leaves the graph running after the end of stream, which lets a test seek and wait for a second
// end without another Run. A failed Run returns false without waiting.
bool RunToEnd(IGraphBuilder* graph, kit::CaptureSink* sink)
{
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    const bool ok = SUCCEEDED(control->Run()) && sink->WaitForEndOfStream(30000);
    control->Release();
    return ok;
}

void StopGraph(IGraphBuilder* graph)
{
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    control->Stop();
    control->Release();
}

TEST(RequantFilter, TakesMpegVideoAndAPositiveQuality)
{
    HRESULT hr = S_OK;
    CUnknown* object = MpegRequantFilter::CreateInstance(nullptr, &hr);
    ASSERT_NE(object, nullptr);
    // A CUnknown is created with a count of zero. This reference keeps the object alive for the
    // direct calls below, and the NonDelegatingRelease at the end destroys it.
    object->NonDelegatingAddRef();
    MpegRequantFilter* filter = static_cast<MpegRequantFilter*>(object);
    const struct {
        GUID major, subtype;
        HRESULT result;
    } types[] = {
        {MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO, S_OK},
        {MEDIATYPE_Video, MEDIASUBTYPE_MPEG1Payload, S_OK},
        {MEDIATYPE_Stream, MEDIASUBTYPE_MPEG1Video, S_OK},
        {MEDIATYPE_Video, MEDIASUBTYPE_MPEG1Packet, VFW_E_TYPE_NOT_ACCEPTED},  // packet headers in the samples
        {MEDIATYPE_Video, MEDIASUBTYPE_YV12, VFW_E_TYPE_NOT_ACCEPTED},
        {MEDIATYPE_Audio, MEDIASUBTYPE_MPEG2_VIDEO, VFW_E_TYPE_NOT_ACCEPTED},
    };
    // Asks the filter directly, with no graph or pins connected, so a result depends on the type
    // alone.
    for (const auto& t : types) {
        const CMediaType mt = MpegVideoType(t.subtype, t.major);
        EXPECT_EQ(filter->CheckInputType(&mt), t.result);
    }

    // 100 is the setting of a new filter. Zero is refused with an error, and 70 is read back to
    // show that it was stored.
    int q = 0;
    EXPECT_EQ(filter->GetQuality(&q), S_OK);
    EXPECT_EQ(q, 100);
    EXPECT_EQ(filter->SetQuality(0), E_INVALIDARG);
    EXPECT_EQ(filter->SetQuality(70), S_OK);
    EXPECT_EQ(filter->GetQuality(&q), S_OK);
    EXPECT_EQ(q, 70);
    object->NonDelegatingRelease();
}

TEST(RequantGraph, PushSourceDeliversTheEngineOutputWithInputTimesAndASeekFlushes)
{
    ComScope com;
    const std::vector<uint8_t> in = rqtest::LoadStream("mpegrequant/dvd.m2v");
    // Stops here if the fixture could not be loaded, since an empty stream would make the
    // comparisons below meaningless.
    ASSERT_GT(in.size(), 1000000u);
    kit::PushSourceConfig sc;
    sc.types = {MpegVideoType()};
    sc.samples = Pieces(in);
    // Large enough for the longest sample that Pieces makes.
    sc.bufferSize = (long)kPiece;
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Video;
    kc.subtypes = {MEDIASUBTYPE_MPEG2_VIDEO};
    std::set<REFERENCE_TIME> times;
    for (const kit::SampleScript& s : sc.samples)
        times.insert(s.start);

    FilterChain chain;
    ASSERT_EQ(chain.Build(sc, kc, CLSID_MpegRequant), S_OK);
    IRequantQuality* quality = QualityOf(chain.filter);
    ASSERT_NE(quality, nullptr);
    // Set before the graph runs, so the whole stream is requantised at 70, as in the reference run
    // of the engine.
    EXPECT_EQ(quality->SetQuality(70), S_OK);
    quality->Release();
    ASSERT_EQ(chain.graph->ConnectDirect(chain.sourceOut, chain.filterIn, nullptr), S_OK);
    ASSERT_EQ(chain.graph->Connect(chain.filterOut, chain.sinkIn), S_OK);

    ASSERT_TRUE(RunToEnd(chain.graph, chain.sink));
    const auto out = chain.sink->Samples();
    // The graph feeds pieces of 20000 bytes and Requantise feeds 65536, so equality also requires
    // that the output not depend on how the input is cut.
    EXPECT_EQ(Bytes(out), rqtest::Requantise(in, 70));
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(out[0].hasTime);
    EXPECT_EQ(out[0].start, 0);
    ExpectInputTimes(out, times);

    // A seek to piece 100: what follows the flush is the engine's output
    // for the stream from that piece on, the first sample a discontinuity.
    chain.sink->ClearRecords();
    IMediaSeeking* seeking = nullptr;
    ASSERT_EQ(chain.graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)), S_OK);
    // 100 * 400000 = 40000000, the start stamp of piece 100.
    LONGLONG at = 100 * kPieceDuration;
    // The stop position is left as it was, so the stream again runs to its end.
    EXPECT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    seeking->Release();
    ASSERT_TRUE(chain.sink->WaitForEndOfStream(30000));
    // The samples after the last end of flush.
    int first = -1;
    // Samples recorded before a flush has ended belong to the old position and are ignored. Each
    // further EndFlush clears the find: for EndFlush, sample 5, EndFlush, sample 8, sample 9 the
    // result is 8.
    bool flushed = false;
    for (const kit::SinkEvent& e : chain.sink->Events())
        if (e.kind == kit::EventKind::EndFlush) {
            flushed = true;
            first = -1;
        } else if (e.kind == kit::EventKind::Sample && flushed && first < 0) {
            first = e.sample;
        }
    const auto after = chain.sink->Samples();
    ASSERT_TRUE(flushed);
    ASSERT_GE(first, 0);
    // Cuts at byte 100 * 20000 = 2000000, the start of piece 100, so the fixture has to reach
    // beyond that.
    const std::vector<uint8_t> tail(in.begin() + 100 * kPiece, in.end());
    // The expected bytes come from a new engine that never saw the first 100 pieces. Anything the
    // filter kept from before the seek would show up as a difference.
    EXPECT_EQ(Bytes(after, (size_t)first), rqtest::Requantise(tail, 70));
    EXPECT_TRUE(after[(size_t)first].discontinuity);
    StopGraph(chain.graph);
}

// File Source -> splitter -> (requantiser) -> sink.
struct SplitterChain {
    // Builds the chain from source to sink and returns the first failure it meets. The graph is
    // stored in the member at once, so the destructor also cleans up after a build that stopped
    // halfway. With `requant` false the splitter feeds the sink directly, which gives the
    // reference input.
    HRESULT Build(const std::string& path, bool requant)
    {
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      reinterpret_cast<void**>(&graph));
        if (FAILED(hr))
            return hr;
        IMediaFilter* mediaFilter = nullptr;
        if (SUCCEEDED(graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&mediaFilter)))) {
            mediaFilter->SetSyncSource(nullptr);  // as fast as samples come
            mediaFilter->Release();
        }
        // Zeroed so that the third entry, and with it `requantiser`, stays null in a chain without
        // the requantiser.
        IBaseFilter* filters[3] = {};
        const CLSID* classes[3] = {&CLSID_AsyncReader, &CLSID_MpegSplitter, &CLSID_MpegRequant};
        const wchar_t* names[3] = {L"File Source", L"MPEG Splitter", L"Tervalis MPEG Requant"};
        for (int k = 0; k < (requant ? 3 : 2); ++k) {
            if (FAILED(hr = CoCreateInstance(*classes[k], nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                             reinterpret_cast<void**>(&filters[k]))))
                return hr;
            graph->AddFilter(filters[k], names[k]);
            filters[k]->Release();  // the graph holds them
        }
        // Borrowed, not owned: the pointer is good only while the graph holds the filter.
        requantiser = filters[2];
        IFileSourceFilter* load = nullptr;
        filters[0]->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load));
        const std::wstring wide(path.begin(), path.end());
        // The file has to be loaded before the pins are joined, because File Source has no output
        // pin to offer until then.
        hr = load->Load(wide.c_str(), nullptr);
        load->Release();
        if (FAILED(hr))
            return hr;
        kit::CaptureSinkConfig kc;
        kc.majortype = MEDIATYPE_Video;
        sink = kit::CaptureSink::Create(kc, &hr);
        if (!sink)
            return E_FAIL;
        graph->AddFilter(static_cast<IBaseFilter*>(sink), L"Sink");
        IPin* out = PinOf(filters[0], PINDIR_OUTPUT);
        IPin* in = PinOf(filters[1], PINDIR_INPUT);
        hr = graph->ConnectDirect(out, in, nullptr);
        out->Release();
        in->Release();
        if (FAILED(hr))
            return hr;
        // The splitter's video pin, then the requantiser, then the sink.
        IPin* video = nullptr;
        // The splitter creates its output pins once its input is connected and it has read the
        // stream, so this lookup must follow the connection above. `video` stays null if there is
        // no such pin.
        filters[1]->FindPin(L"Video", &video);
        if (!video)
            return E_FAIL;
        IPin* sinkIn = PinOf(static_cast<IBaseFilter*>(sink), PINDIR_INPUT);
        if (requant) {
            IPin* rIn = PinOf(requantiser, PINDIR_INPUT);
            IPin* rOut = PinOf(requantiser, PINDIR_OUTPUT);
            hr = graph->ConnectDirect(video, rIn, nullptr);
            // Joined from upstream to downstream; the second link is tried only if the first was
            // made, so hr keeps the earlier error.
            if (SUCCEEDED(hr))
                hr = graph->ConnectDirect(rOut, sinkIn, nullptr);
            rIn->Release();
            rOut->Release();
        } else {
            hr = graph->ConnectDirect(video, sinkIn, nullptr);
        }
        // Reached whether or not the connections succeeded, so the pin references are dropped on
        // both paths.
        video->Release();
        sinkIn->Release();
        return hr;
    }
    // Stops the streaming before the graph lets go of its filters. The graph is null if its
    // creation failed, and then nothing is left to undo.
    ~SplitterChain()
    {
        if (graph) {
            StopGraph(graph);
            graph->Release();
        }
    }
    IGraphBuilder* graph = nullptr;
    IBaseFilter* requantiser = nullptr;
    kit::CaptureSink* sink = nullptr;
};

TEST(RequantGraph, BehindTheSplitterOnADvdProgramStream)
{
    ComScope com;
    const std::string path = mvxtest::fixturePath("mpegrequant", "dvd.mpg");
    std::vector<kit::CapturedSample> plain;
    {
        // The inner scope tears this graph down before the second one opens the same file; the
        // samples are copied out first.
        SplitterChain reference;
        ASSERT_EQ(reference.Build(path, false), S_OK);
        ASSERT_TRUE(RunToEnd(reference.graph, reference.sink));
        plain = reference.sink->Samples();
    }
    // The splitter does not have to stamp each sample, so only those that carry a time enter the
    // set.
    std::set<REFERENCE_TIME> times;
    for (const kit::CapturedSample& s : plain)
        if (s.hasTime)
            times.insert(s.start);
    // What the splitter delivers is the requantiser's input in the second run, so it is also the
    // input for the expected output.
    const std::vector<uint8_t> elementary = Bytes(plain);
    ASSERT_GT(elementary.size(), 1000000u);

    SplitterChain chain;
    ASSERT_EQ(chain.Build(path, true), S_OK);
    IRequantQuality* quality = QualityOf(chain.requantiser);
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(quality->SetQuality(70), S_OK);
    quality->Release();
    ASSERT_TRUE(RunToEnd(chain.graph, chain.sink));
    const auto out = chain.sink->Samples();
    const std::vector<uint8_t> bytes = Bytes(out);
    EXPECT_EQ(bytes, rqtest::Requantise(elementary, 70));
    // Checks the size apart from the engine comparison, which alone would pass if filter and
    // engine both failed to shrink the stream. For 2000000 bytes in, at most 1400000 may come out.
    EXPECT_LE(bytes.size(), elementary.size() * 70 / 100);
    ExpectInputTimes(out, times);
}

}  // namespace
