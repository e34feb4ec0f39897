// The encoder's streaming side against the recording engine: what the
// engine's reads get and when they end, how its writes become stamped
// output samples, skipping, and filters that never stream.
#include <gtest/gtest.h>

#include <FilterChain.h>
#include <GraphWait.h>

#include "MpaTestSupport.h"
#include "TraceFile.h"

namespace {

// Hands bytes to the filter's Receive as a sample of its own.
HRESULT ReceiveBytes(mpaEnc* f, std::vector<BYTE> bytes, REFERENCE_TIME start, REFERENCE_TIME stop,
                     LONGLONG mediaStart = -1, LONGLONG mediaStop = -1)
{
    HRESULT hr = S_OK;
    // The sample is given the vector's own buffer, so the by-value parameter keeps those bytes in
    // place until Receive has returned.
    CMediaSample* s = new CMediaSample("pcm", nullptr, &hr, bytes.data(), (LONG)bytes.size());
    s->AddRef();
    s->SetActualDataLength((LONG)bytes.size());
    s->SetTime(&start, &stop);
    // A negative start, the default, leaves the sample without media times. The skip test passes
    // them because its count of skipped samples is checked against them.
    if (mediaStart >= 0)
        s->SetMediaTime(&mediaStart, &mediaStop);
    hr = f->Receive(s);
    s->Release();
    return hr;
}

// A filter ready to stream 48000 Hz stereo without a graph (its output
// unconnected: the engine's writes are taken and dropped).
void Prepare(mpaEnc* f, const CMediaType& in = PcmType(48000, 2))
{
    // The order matters: CheckInputType settles the output rate in the engine's settings, and
    // CheckTransform then judges the pair. A failed ASSERT leaves only this helper, so the calling
    // test would still run on.
    ASSERT_EQ(f->CheckInputType(&in), S_OK);
    ASSERT_EQ(f->CheckTransform(&in, &in), S_OK);
}

// A clock that moves only when a test assigns to now, so an interval measured on it comes out
// exact. The advise methods refuse, since these tests only need the time.
class FakeClock : public CUnknown, public IReferenceClock {
public:
    FakeClock() : CUnknown("clock", nullptr) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IReferenceClock)
            return GetInterface(static_cast<IReferenceClock*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP GetTime(REFERENCE_TIME* t) override
    {
        *t = now;
        return S_OK;
    }
    STDMETHODIMP AdviseTime(REFERENCE_TIME, REFERENCE_TIME, HEVENT, DWORD_PTR*) override { return E_NOTIMPL; }
    STDMETHODIMP AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE, DWORD_PTR*) override { return E_NOTIMPL; }
    STDMETHODIMP Unadvise(DWORD_PTR) override { return E_NOTIMPL; }
    // In units of 100 ns, like all reference times: 1000000 is a tenth of a second.
    REFERENCE_TIME now = 0;
};

TEST(MpaEncoderStreaming, EndOfStreamEncodesWhatTheRingStillHolds)
{
    EncoderRef f;
    RecordingControl engine(f.get());
    // Script and Results call through function pointers, which stay null when the engine or its
    // exports were not found.
    ASSERT_TRUE(engine.Ready());
    // The count is in 16-bit samples, so one read asks for 2304 * 2 = 4608 bytes. The 40000 bytes
    // sent below make eight such reads (36864 bytes) and a last one of 3136.
    engine.Script({{RecReadToEnd, 2304, 0, 0}});
    Prepare(f.get());
    ASSERT_EQ(f->StartStreaming(), S_OK);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(ReceiveBytes(f.get(), std::vector<BYTE>(4000, (BYTE)i), i * 1000000LL, (i + 1) * 1000000LL), S_OK);
    f->EndOfStream();
    // Checked straight after EndOfStream, without waiting: the call must return only when the
    // engine has finished, or the results read next would be incomplete.
    EXPECT_FALSE(f->EncoderRunning());
    const RecResults r = engine.Results();
    EXPECT_EQ(r.bytesRead, 40000) << "nothing of the last reads is lost";
    EXPECT_EQ(r.reads, 9) << "eight whole frames and one short read";
    // The read that returns 0 is what tells the engine that the input is over. It is not counted
    // among the nine.
    EXPECT_EQ(r.lastRead, 0);
    // The block as the filter filled it.
    EXPECT_STREQ(r.fileName, "c:\\out.mpa");
    EXPECT_EQ(r.input.channels, 2);
    EXPECT_EQ(r.input.bytesPerSample, 2);
    EXPECT_EQ(r.input.two, 2);
    EXPECT_EQ(r.input.sampleRate, 48000);
    EXPECT_EQ(r.one, 1);
    EXPECT_EQ(r.filter, static_cast<void*>(f.get()));
    EXPECT_EQ(r.settings.bitrate, 224);
    f->StopStreaming();
}

TEST(MpaEncoderStreaming, StopDiscardsAndEndsTheReads)
{
    EncoderRef f;
    RecordingControl engine(f.get());
    engine.Script({{RecReadToEnd, 2304, 0, 0}});
    Prepare(f.get());
    ASSERT_EQ(f->StartStreaming(), S_OK);
    ReceiveBytes(f.get(), std::vector<BYTE>(100000), 0, 1000000);
    // Gives the engine's thread time to read. How far it gets depends on scheduling, so the byte
    // count below is only bounded from above.
    Sleep(200);
    f->StopStreaming();
    EXPECT_FALSE(f->EncoderRunning());
    const RecResults r = engine.Results();
    EXPECT_EQ(r.runs, 1);
    EXPECT_LE(r.bytesRead, 100000);
    EXPECT_EQ(r.lastRead, 0);
}

TEST(MpaEncoderStreaming, FlushDiscardsWhatWasNotRead)
{
    EncoderRef f;
    RecordingControl engine(f.get());
    // The first step asks for far more than the 100000 bytes sent, so that read waits and leaves
    // the ring as it is. This makes the buffered count before the flush exact.
    engine.Script({{RecRead, 1000000, 0, 0}, {RecReadToEnd, 2304, 0, 0}});
    Prepare(f.get());
    ASSERT_EQ(f->StartStreaming(), S_OK);
    ReceiveBytes(f.get(), std::vector<BYTE>(100000), 0, 1000000);
    EXPECT_EQ(f->BufferedBytes(), 100000);
    f->BeginFlush();
    f->EndFlush();
    EXPECT_EQ(f->BufferedBytes(), 0);
    // The time spans must go together with the bytes they describe. A span left behind would put
    // the old times on the data that follows the flush.
    EXPECT_FALSE(f->TimeQueues().HasInput());
    // 4608 bytes are 1152 stereo samples, 24 ms at 48000 Hz, which gives the 240000 units between
    // start and stop.
    ReceiveBytes(f.get(), std::vector<BYTE>(4608), 5000000, 5240000);
    f->EndOfStream();
    EXPECT_EQ(engine.Results().bytesRead, 4608) << "only what came after the flush";
    f->StopStreaming();
}

TEST(MpaEncoderStreaming, ResamplingRateAndByteOrderReachTheBlock)
{
    EncoderRef f;
    RecordingControl engine(f.get());
    // With no steps the engine returns at once, but it still records the block it was given, which
    // is all this test looks at.
    engine.Script({});
    // Rate and resampling are set before Prepare because CheckInputType works from them. With
    // 44100 forced, the 16000 Hz input is accepted and the engine is told to put out 44100.
    f->SetSampleRate(44100);
    f->SetResampling(1);
    Prepare(f.get(), PcmType(16000, 1, 16, MEDIASUBTYPE_DVD_LPCM_AUDIO));
    // Twice: the engine is reloaded at every stop and must still be told.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(f->StartStreaming(), S_OK);
        // EndOfStream waits for the engine, so the block has been recorded by the time the results
        // are read.
        f->EndOfStream();
        f->StopStreaming();
        const RecResults r = engine.Results();
        EXPECT_EQ(r.settings.outputRate, 44100);
        EXPECT_EQ(r.input.sampleRate, 16000);
        EXPECT_EQ(r.input.channels, 1);
        EXPECT_EQ(r.bigEndian, 1);
    }
}

TEST(MpaEncoderStreaming, ReceiveWithoutEncoderReturnsAtOnce)
{
    EncoderRef f;
    Prepare(f.get());
    // More than the ring holds, and nobody reads.
    const DWORD before = GetTickCount();
    // No StartStreaming came before, so there is no engine to make room. Receive has to accept the
    // sample and keep nothing of it, as the buffered count of 0 shows.
    EXPECT_EQ(ReceiveBytes(f.get(), std::vector<BYTE>(500000), 0, 1000000), S_OK);
    EXPECT_EQ(ReceiveBytes(f.get(), std::vector<BYTE>(500000), 1000000, 2000000), S_OK);
    // The unsigned difference stays right even if the tick counter wraps between the two calls.
    EXPECT_LT(GetTickCount() - before, 1000u);
    EXPECT_EQ(f->BufferedBytes(), 0);

    // An engine that returns at once: Receive stops waiting for it.
    RecordingControl engine(f.get());
    engine.Script({});
    ASSERT_EQ(f->StartStreaming(), S_OK);
    // Four times 300000 bytes against a ring of 400000: the first sample fits, the second lacks
    // 200000 bytes of room. Receive would wait for good if it did not notice that the engine has
    // returned.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ReceiveBytes(f.get(), std::vector<BYTE>(300000), i * 1000000LL, (i + 1) * 1000000LL), S_OK);
    EXPECT_TRUE(f->StopRequested());
    f->StopStreaming();
}

TEST(MpaEncoderStreaming, TwoFiltersDestroyedInEitherOrder)
{
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order);
        // Held by pointer so that the test, not the scope, picks which filter goes first.
        EncoderRef* a = new EncoderRef;
        EncoderRef* b = new EncoderRef;
        Prepare(a->get());
        Prepare(b->get());
        // Leaves one filter having received data and the other not, so the two orders also differ
        // in which of them survives.
        ReceiveBytes(a->get(), std::vector<BYTE>(1000), 0, 1);
        EncoderRef* first = order ? b : a;
        EncoderRef* second = order ? a : b;
        delete first;
        // The survivor's ring is still its own.
        RecordingControl engine(second->get());
        engine.Script({{RecReadToEnd, 2304, 0, 0}});
        ASSERT_EQ((*second)->StartStreaming(), S_OK);
        ReceiveBytes(second->get(), std::vector<BYTE>(9216), 0, 1000000);
        (*second)->EndOfStream();
        EXPECT_EQ(engine.Results().bytesRead, 9216);
        (*second)->StopStreaming();
        delete second;
    }
}

TEST(MpaEncoderStreaming, SkipDropsInputAndAccountsTheInterval)
{
    TraceFile trace;
    EncoderRef f;
    RecordingControl engine(f.get());
    engine.Script({{RecReadToEnd, 2304, 0, 0}});
    FakeClock* clock = new FakeClock;
    // A CUnknown starts with no references. This one belongs to the test and keeps the clock alive
    // until the filter has let go of it at the end.
    clock->NonDelegatingAddRef();
    ASSERT_EQ(f->SetSyncSource(static_cast<IReferenceClock*>(clock)), S_OK);
    Prepare(f.get());
    ASSERT_EQ(f->StartStreaming(), S_OK);
    ReceiveBytes(f.get(), std::vector<BYTE>(4608), 0, 240000, 0, 1152);
    // The skip is timed by the clock, on at 1000000 and off at 5000000, which gives the interval
    // of 4000000. The skipped samples come from the media times instead: 1152 to 2304 and 2304 to
    // 3456, together 2304.
    clock->now = 1000000;
    f->SetSkip(1);
    ReceiveBytes(f.get(), std::vector<BYTE>(4608), 240000, 480000, 1152, 2304);
    ReceiveBytes(f.get(), std::vector<BYTE>(4608), 480000, 720000, 2304, 3456);
    clock->now = 5000000;
    f->SetSkip(0);
    ReceiveBytes(f.get(), std::vector<BYTE>(4608), 720000, 960000, 3456, 4608);
    EXPECT_EQ(f->SkippedInterval(), 4000000);
    EXPECT_EQ(f->SkippedSamples(), 2304);
    EXPECT_TRUE(trace.Has("lSkippedInterval : 4000000"));
    EXPECT_TRUE(trace.Has("lSkippedSamples  : 2304"));
    f->EndOfStream();
    EXPECT_EQ(engine.Results().bytesRead, 2 * 4608) << "the two samples between on and off are dropped";
    f->StopStreaming();
    // The filter gives up the clock before the test drops its own reference.
    f->SetSyncSource(nullptr);
    clock->NonDelegatingRelease();
}

// --- in Wine's graph, between kit filters --------------------------------

struct EncoderGraph {
    // Builds source, encoder and sink and connects them in that order, each step only if the one
    // before succeeded. ASSERT cannot be used in a constructor, so the outcome goes into built,
    // which a test must check before it touches the filter or its pins.
    explicit EncoderGraph(std::vector<kit::SampleScript> samples, const CMediaType& pcm = PcmType(48000, 2))
    {
        kit::PushSourceConfig sc;
        sc.types = {pcm};
        sc.samples = std::move(samples);
        sc.bufferSize = 65536;
        kit::CaptureSinkConfig kc;
        kc.majortype = MEDIATYPE_Audio;
        built = chain.Build(sc, kc, CLSID_MpaEncoder) == S_OK &&
                chain.graph->ConnectDirect(chain.sourceOut, chain.filterIn, &sc.types[0]) == S_OK &&
                chain.graph->ConnectDirect(chain.filterOut, chain.sinkIn, nullptr) == S_OK;
    }
    // The cast holds because the encoder member makes CoCreateInstance return this exe's own
    // class. An encoder created from another module could not be reached this way.
    mpaEnc* filter() const { return static_cast<mpaEnc*>(chain.filter); }
    // Runs until the graph ends and stops it; the ending event (0 when none
    // came).
    long Run()
    {
        IMediaControl* control = nullptr;
        chain.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        long code = 0;
        if (FAILED(control->Run()) || kit::WaitForGraphEnd(chain.graph, &code, 20000) != S_OK)
            code = 0;
        // Stops on a failure or timeout too, so the engine is no longer running when a test reads
        // its results.
        control->Stop();
        control->Release();
        return code;
    }
    // Runs for a while and stops; the milliseconds Stop took.
    DWORD RunThenStop(DWORD runMs)
    {
        IMediaControl* control = nullptr;
        chain.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        control->Run();
        Sleep(runMs);
        // Only Stop is timed; the running time before it does not count.
        const DWORD before = GetTickCount();
        control->Stop();
        const DWORD took = GetTickCount() - before;
        control->Release();
        return took;
    }
    // The order of these members matters. COM is initialised first and the class registered before
    // the chain is built; destruction runs backwards, so the filters are gone before the
    // registration and COM.
    ComScope com;
    InProcessEncoder encoder;
    FilterChain chain;
    bool built = false;
};

// Silence of the given length; the tests that use it look at sizes and times, not at the sound.
kit::SampleScript Pcm(int bytes, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    kit::SampleScript s;
    s.data.assign((size_t)bytes, 0);
    s.start = start;
    s.stop = stop;
    return s;
}

TEST(MpaEncoderGraph, WritesBecomeStampedSamples)
{
    EncoderGraph g({Pcm(4000, 0, 1000000), Pcm(4000, 1000000, 2000000)});
    ASSERT_TRUE(g.built);
    RecordingControl engine(g.filter());
    // One read of 4608 bytes, one write of 20000 bytes, then the remaining 3392 bytes are read to
    // the end. The write does not fit one output buffer and goes out as 16376 and 3624 bytes.
    engine.Script({{RecRead, 2304, 0, 0}, {RecWrite, 0, 20000, 1}, {RecReadToEnd, 2304, 0, 0}});
    ASSERT_EQ(g.Run(), EC_COMPLETE);
    const std::vector<kit::CapturedSample> out = g.chain.sink->Samples();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].data.size(), 16376u);
    EXPECT_TRUE(out[0].hasTime);
    EXPECT_TRUE(out[0].sync);
    EXPECT_EQ(out[0].start, 0);
    // The read took the first sample whole and 608 of the second's 4000 bytes: 1000000 + 608 /
    // 4000 * 1000000 = 1152000.
    EXPECT_EQ(out[0].stop, 1152000);
    EXPECT_EQ(out[1].data.size(), 3624u);
    // Only the piece that begins a write is a sync point; this one starts in the middle of it.
    EXPECT_FALSE(out[1].sync);
    // The engine fills its write with a byte count modulo 256, so the first byte of this piece
    // shows its offset in the write: 16376 is 248 modulo 256.
    EXPECT_EQ(out[1].data[0], (BYTE)(16376 & 0xFF)) << "the second piece continues the write";
    const RecResults r = engine.Results();
    EXPECT_EQ(r.writeResults[0], 0);
    EXPECT_EQ(r.bytesRead, 8000);
    const std::vector<kit::SinkEvent> events = g.chain.sink->Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, kit::EventKind::EndOfStream) << "after the last frame";
}

TEST(MpaEncoderGraph, OneStampPerReadRisingFromZero)
{
    // 4000 bytes last 208333 units at 192000 bytes per second, so the samples follow each other
    // without gaps.
    EncoderGraph g(kit::CountingSamples(12, 4000, 208333));
    ASSERT_TRUE(g.built);
    RecordingControl engine(g.filter());
    engine.Script({{RecWriteEachRead, 2304, 200, 1}});
    ASSERT_EQ(g.Run(), EC_COMPLETE);
    const std::vector<kit::CapturedSample> out = g.chain.sink->Samples();
    // 48000 bytes are ten reads of 4608 and one of 1920, and every read is answered by one write
    // of 200 bytes, small enough for a single output sample.
    ASSERT_EQ(out.size(), 11u) << "48000 bytes: ten whole reads and a short one";
    REFERENCE_TIME last = -1;
    for (const kit::CapturedSample& s : out) {
        EXPECT_TRUE(s.sync);
        EXPECT_GT(s.start, last);
        last = s.start;
    }
    EXPECT_EQ(out[0].start, 0);
}

TEST(MpaEncoderGraph, StopReleasesAReceiveWaitingForSpace)
{
    // Two megabytes for a ring of 400000 bytes, and an engine whose one
    // read asks for more than will ever come.
    EncoderGraph g(kit::CountingSamples(40, 50000, 260416));
    ASSERT_TRUE(g.built);
    RecordingControl engine(g.filter());
    engine.Script({{RecRead, 5000000, 0, 0}});
    // Half a second is there for the ring to fill: eight samples of 50000 bytes fit and the ninth
    // has to wait. The limit is generous, since a Stop that did not free that Receive would hang
    // rather than be slow.
    EXPECT_LT(g.RunThenStop(500), 3000u);
    const RecResults r = engine.Results();
    EXPECT_EQ(r.runs, 1);
    EXPECT_EQ(r.reads, 0);
    EXPECT_EQ(r.lastRead, 0) << "the stop ends the read";
    EXPECT_FALSE(g.filter()->EncoderRunning());
}

TEST(MpaEncoderGraph, EngineFailureAbortsTheGraph)
{
    EncoderGraph g({Pcm(4000, 0, 1000000)});
    ASSERT_TRUE(g.built);
    RecordingControl engine(g.filter());
    // The engine returns an error before it reads or writes anything. The graph must then end with
    // an abort instead of a normal completion, and the sink must stay empty.
    engine.Script({{RecReturn, MPA_ENGINE_BAD_OUTPUT, 0, 0}});
    EXPECT_EQ(g.Run(), EC_ERRORABORT);
    EXPECT_TRUE(g.chain.sink->Samples().empty());
}

TEST(MpaEncoderGraph, NoDeliveryBufferStopsTheEngine)
{
    EncoderGraph g({});
    ASSERT_TRUE(g.built);
    mpaEnc* f = g.filter();
    // Stopped: the allocator is not committed.
    MpaEngineBlock block = {};
    // The write callback is static and finds its filter through the writer's block. Setting up
    // these two by hand lets the test call it directly, as the engine would.
    block.filter = f;
    MpaEngineWriter writer = {};
    writer.block = &block;
    BYTE data[100] = {};
    // No buffer can be had from an uncommitted allocator, so the result is not the 100 bytes
    // offered, and the filter asks the engine to stop.
    EXPECT_EQ(mpaEnc::pcbWrite(&writer, data, 1, 100), 1);
    EXPECT_TRUE(f->StopRequested());

    // Unconnected, everything counts as taken.
    g.chain.graph->Disconnect(g.chain.filterOut);
    g.chain.graph->Disconnect(g.chain.sinkIn);
    // The result is the size times the count, 4 * 25 = 100, as if all of it had been written.
    EXPECT_EQ(mpaEnc::pcbWrite(&writer, data, 4, 25), 100);
}

}  // namespace
