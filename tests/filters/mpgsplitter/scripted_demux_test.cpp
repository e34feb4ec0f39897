// The splitter's packet machinery driven by a scripted demultiplexer: a
// filter on the base filter whose parsing thread hands chosen packets to
// chosen pins, in Wine's graph behind an in-memory source. Covers the
// queue's merging, delivery (times, preroll, rate, type changes, bit rate),
// track rebinding, and the MPEG pin's time repair, ADTS and AVC framing.
#include "SplitterGraph.h"

#include <AsyncKit.h>
#include <DemuxBufferPool.h>
#include <DemuxFilterBase.h>
#include <MpegDemuxOutputPin.h>
#include <dshow_subtypes.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// REFERENCE_TIME counts units of 100 ns, so ten million make a second, and the 400000 used in the
// tests below is 40 ms.
constexpr REFERENCE_TIME kSecond = 10000000;
// Stands for a packet without a time stamp. RunDemux compares against it to set syncPoint, so a
// script entry left at its defaults is both timeless and no sync point.
constexpr REFERENCE_TIME kNone = kDemuxNoTime;

// One step of a script. RunDemux runs the hook first, then offers the bytes as a continuation if
// asked to, and otherwise copies the fields into a DemuxPacket; the defaults describe a plain,
// timeless packet of track 1.
struct Scripted {
    DWORD track = 1;
    std::vector<BYTE> data;
    REFERENCE_TIME start = kNone;
    REFERENCE_TIME stop = kNone;
    bool discontinuity = false;
    bool appendable = false;
    // Offered to the filter's continuation path first (appendable, no time).
    bool continuation = false;
    // Null means no type change. The pointer is shared so that a test can keep the type for its
    // comparisons while the script is copied; RunDemux makes a separate AM_MEDIA_TYPE from it for
    // the packet.
    std::shared_ptr<CMediaType> type;
    // Run on the parsing thread before this packet is handed on.
    std::function<void()> before;
};

// The stop is one unit after the start, the shortest interval that is not empty. A missing time
// has to stay missing in both fields: kNone + 1 would no longer compare equal to kNone and would
// pass for a real stop time.
Scripted At(REFERENCE_TIME start, std::vector<BYTE> data, DWORD track = 1)
{
    Scripted s;
    s.track = track;
    s.data = std::move(data);
    s.start = start;
    s.stop = start == kNone ? kNone : start + 1;
    return s;
}

// Bytes(3, 5) is 5, 6, 7. Values wrap from 255 to 0 through the cast, and different seeds let a
// test tell which packet a sample's bytes came from.
std::vector<BYTE> Bytes(size_t n, BYTE seed)
{
    std::vector<BYTE> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<BYTE>(seed + i);
    return b;
}

// Replaces the parser with a list of packets. The base filter calls BuildOutputPins once the input
// is there and RunDemux on its parsing thread; each RunDemux call plays one inner list of
// m_segments. That thread also fills results and appended, so a test reads them only after
// RunScript has returned.
class ScriptedDemux : public DemuxFilterBase {
public:
    struct PinSpec {
        DWORD track;
        CMediaType type;
        bool mpeg;
    };

    ScriptedDemux(std::vector<PinSpec> pins, std::vector<std::vector<Scripted>> segments, HRESULT* phr)
        : DemuxFilterBase("ScriptedDemux", nullptr, phr, GUID_NULL), m_pins(std::move(pins)),
          m_segments(std::move(segments))
    {}
    // The parsing thread has to end here and not in the base destructor: it runs this class's
    // RunDemux and uses m_segments, results and appended, which are destroyed as soon as this body
    // is left.
    ~ScriptedDemux() override { EndParseThread(); }

    using DemuxFilterBase::RebindOutputPin;
    std::vector<HRESULT> results;  // of DeliverPacket, in script order
    std::vector<bool> appended;    // per continuation: taken by AppendContinuation

protected:
    HRESULT BuildOutputPins(IAsyncReader*) override
    {
        // Pins are named by their place in the list, not by track: with pins for tracks 1 and 3,
        // track 3 is delivered on Out1. SplitterGraph finds the sinks by these names.
        int n = 0;
        for (PinSpec& spec : m_pins) {
            HRESULT hr = S_OK;
            const std::wstring name = L"Out" + std::to_wstring(n++);
            DemuxOutputPin* pin = spec.mpeg
                                      ? new MpegDemuxOutputPin(&spec.type, 1, name.c_str(), this, FilterLock(), &hr)
                                      : new DemuxOutputPin(&spec.type, 1, name.c_str(), this, FilterLock(), &hr, 0);
            if (FAILED(hr = RegisterOutputPin(spec.track, pin)))
                return hr;
        }
        // A fixed length, not derived from the script: the time jump test sends packets stamped 20
        // s and 25 s, well beyond these ten seconds.
        duration = 10 * kSecond;
        segmentStop = newStop = duration;
        return S_OK;
    }
    bool InitDemux() override { return true; }
    // Nothing to position: which packets come next depends on m_segment alone, whatever time is
    // sought.
    void SeekDemux(REFERENCE_TIME) override {}
    bool RunDemux() override
    {
        if (m_segment < m_segments.size()) {
            for (const Scripted& s : m_segments[m_segment]) {
                if (s.before)
                    s.before();
                // A continuation that is taken has its bytes added to a packet already queued, so
                // no packet is made for it. One that is refused falls through and is sent as a
                // packet of its own, which keeps its bytes in stream order.
                if (s.continuation && AppendContinuation(s.track, s.data.data(), s.data.size())) {
                    // Recorded as S_OK so that results keeps one entry per script step. The
                    // appended list has entries for continuations only, so the two lists do not
                    // share their indexes.
                    results.push_back(S_OK);
                    appended.push_back(true);
                    continue;
                }
                if (s.continuation)
                    appended.push_back(false);
                DemuxPacket* p = new DemuxPacket;
                p->trackNumber = s.track;
                p->AppendData(s.data.data(), s.data.size());
                p->start = s.start;
                p->stop = s.stop;
                // Each timed packet claims to be a sync point. The AVC test depends on this: its
                // second picture is timed yet must leave the pin without the sync flag.
                p->syncPoint = s.start != kNone;
                p->discontinuity = s.discontinuity;
                // A refused continuation is still marked appendable, so the queue may merge it
                // into a timed packet in front of it, under the queue's own conditions.
                p->appendable = s.appendable || s.continuation;
                if (s.type)
                    p->SetMediaType(CreateMediaType(s.type.get()));
                // The packet is handed over with this call, whatever it returns; p is neither used
                // nor deleted afterwards, even when the track has no pin and the result is
                // S_FALSE.
                results.push_back(DeliverPacket(p));
            }
        }
        // Counts on past the last list as well, so any further call delivers nothing and still
        // reports success.
        ++m_segment;
        return true;
    }

private:
    std::vector<PinSpec> m_pins;
    std::vector<std::vector<Scripted>> m_segments;
    size_t m_segment = 0;
};

class ScriptedDemuxTest : public SplitterGraphTest {
protected:
    // Builds memory source -> scripted demultiplexer -> one sink per pin and runs it.
    void RunScript(std::vector<ScriptedDemux::PinSpec> pins, std::vector<std::vector<Scripted>> segments,
                   double rate = 1.0, const kit::CaptureSinkConfig& sinks = SplitterGraph::AnyTypeSink())
    {
        HRESULT hr = S_OK;
        demux = new ScriptedDemux(std::move(pins), std::move(segments), &hr);
        IBaseFilter* splitter = nullptr;
        // The new object starts with a reference count of zero, and this query takes the first
        // reference. The member demux holds none of its own, so it is valid only as long as the
        // graph keeps the filter.
        demux->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&splitter));
        CMediaType stream(&MEDIATYPE_Stream);
        // The 4096 bytes only give the filter an input to connect to; the script never looks at
        // them.
        kit::MemoryReader* reader = kit::MemoryReader::Create(std::vector<BYTE>(4096), 1, stream, &hr);
        IBaseFilter* source = nullptr;
        reader->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&source));
        ASSERT_EQ(graph.OpenSplitter(source, splitter, true, sinks), S_OK);
        // The graph holds its own references by now. Dropping the local ones leaves it as the sole
        // owner, so the filters go away when the graph is released.
        source->Release();
        splitter->Release();
        // The rate has to be set between opening and running, since delivery divides the time
        // stamps by it from the first packet on.
        ASSERT_EQ(static_cast<IMediaSeeking*>(demux)->SetRate(rate), S_OK);
        ASSERT_EQ(graph.RunToCompletion(), S_OK);
    }
    std::vector<kit::CapturedSample> Samples(int pin) { return graph.Sink(PinName(pin).c_str())->Samples(); }
    static std::wstring PinName(int pin) { return L"Out" + std::to_wstring(pin); }

    ScriptedDemux* demux = nullptr;  // owned by the graph
};

// A pin on the plain DemuxOutputPin, which does no framing, so what the sinks capture shows the
// work of the queue and the delivery alone.
ScriptedDemux::PinSpec KitPin(DWORD track = 1)
{
    return {track, kit::MakeType(kit::MEDIASUBTYPE_KitA), false};
}

// The AVC tests use this too, so their pins carry the audio major type with an AVC subtype; they
// rely on the framing being chosen by subtype.
CMediaType AudioType(const GUID& subtype)
{
    CMediaType mt(&MEDIATYPE_Audio);
    mt.SetSubtype(&subtype);
    return mt;
}

// The packets of 10 and 20 bytes join the timed one of 100 to make 130. The other three each miss
// a condition for merging: one is not appendable, one follows a timeless packet, one carries a
// discontinuity.
TEST(DemuxPacketQueue, MergesTimelessAppendablePacketsIntoATimedPredecessor)
{
    auto packet = [](size_t n, REFERENCE_TIME start, bool appendable) {
        DemuxPacket* p = new DemuxPacket;
        p->AppendData(Bytes(n, 0).data(), n);
        p->start = start;
        p->appendable = appendable;
        return p;
    };
    {
        DemuxPacketQueue queue;
        queue.Add(packet(100, 0, false));
        queue.Add(packet(10, kNone, true));
        queue.Add(packet(20, kNone, true));
        queue.Add(packet(5, kNone, false));  // not appendable: a packet of its own
        queue.Add(packet(7, kNone, true));   // behind a timeless packet: a packet of its own
        DemuxPacket* discontinuous = packet(3, kNone, true);
        discontinuous->discontinuity = TRUE;
        queue.Add(discontinuous);
        queue.Add(nullptr);
        int count = 0, size = 0;
        queue.GetStatus(count, size);
        // Four packets and the null marker make five entries. The marker adds no bytes, so the
        // size is 130 + 5 + 7 + 3 = 145.
        EXPECT_EQ(count, 5);
        EXPECT_EQ(size, 145);
        const size_t sizes[] = {130, 5, 7, 3};
        for (size_t expected : sizes) {
            DemuxPacket* p = nullptr;
            ASSERT_TRUE(queue.Remove(p));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->GetDataSize(), expected);
            delete p;
        }
        // Starts as a non-null value that is never dereferenced, so finding null afterwards proves
        // that Remove wrote the marker and did not just leave the variable alone.
        DemuxPacket* end = reinterpret_cast<DemuxPacket*>(1);
        ASSERT_TRUE(queue.Remove(end));
        EXPECT_EQ(end, nullptr);  // the end-of-stream slot
        EXPECT_FALSE(queue.Remove(end));
        EXPECT_EQ(queue.GetSize(), 0);
        // Left in the queue on purpose: the scope ends with one packet still held, and the live
        // count after it shows that the queue's destructor deletes it.
        queue.Add(packet(9, 0, false));
    }
    EXPECT_EQ(DemuxPacket::LiveCount(), 0);  // the queue deleted what it still held
}

TEST(DemuxPacketQueue, ContinuationsAppendOnlyToATimedLastPacket)
{
    DemuxPacketQueue queue;
    const std::vector<BYTE> more = Bytes(6, 9);
    EXPECT_FALSE(queue.AppendToTail(more.data(), more.size()));  // nothing queued
    // No start is set, so this relies on a new packet being timeless. Its four bytes must not
    // grow, although it is the last one in the queue.
    DemuxPacket* timeless = new DemuxPacket;
    timeless->AppendData(Bytes(4, 0).data(), 4);
    queue.Add(timeless);
    EXPECT_FALSE(queue.AppendToTail(more.data(), more.size()));
    DemuxPacket* timed = new DemuxPacket;
    timed->AppendData(Bytes(10, 1).data(), 10);
    timed->start = 0;
    queue.Add(timed);
    EXPECT_TRUE(queue.AppendToTail(more.data(), more.size()));
    // 4 bytes of the timeless packet, 10 of the timed one and the 6 appended: the queue's byte
    // count has to follow an append as well as an Add.
    EXPECT_EQ(queue.GetSize(), 20);
    queue.Add(nullptr);
    EXPECT_FALSE(queue.AppendToTail(more.data(), more.size()));  // behind the end of the stream
    DemuxPacket* p = nullptr;
    ASSERT_TRUE(queue.Remove(p));
    delete p;
    ASSERT_TRUE(queue.Remove(p));
    std::vector<BYTE> joined = Bytes(10, 1);
    joined.insert(joined.end(), more.begin(), more.end());
    EXPECT_TRUE(std::vector<BYTE>(p->GetData(), p->GetData() + p->GetDataSize()) == joined);
    delete p;
}

TEST(DemuxBufferPool, BlocksComeBackForReuseUpToItsBound)
{
    size_t capacity = 0;
    BYTE* block = DemuxBufferPool::Take(5000, capacity);
    ASSERT_NE(block, nullptr);
    // 5000 is rounded up to the next power of two. The capacity, not the requested size, is what
    // Give must be told, because it decides which size of block the pool files the memory under.
    EXPECT_EQ(capacity, 8192u);
    // Read while the block is out, so it does not include the block, and the full 8192 bytes must
    // show up once it is given back.
    const size_t heldBefore = DemuxBufferPool::HeldBytes();
    DemuxBufferPool::Give(block, capacity);
    EXPECT_EQ(DemuxBufferPool::HeldBytes(), heldBefore + 8192);
    size_t again = 0;
    EXPECT_EQ(DemuxBufferPool::Take(8192, again), block);
    EXPECT_EQ(again, 8192u);
    DemuxBufferPool::Give(block, again);

    // Beyond the largest block size the heap serves the exact size and gets it back.
    const size_t held = DemuxBufferPool::HeldBytes();
    // One byte above 4 MiB is already outside the pool's sizes: the capacity is not rounded, and
    // giving the block back leaves the held bytes as they were.
    BYTE* huge = DemuxBufferPool::Take((4u << 20) + 1, capacity);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(capacity, (4u << 20) + 1);
    DemuxBufferPool::Give(huge, capacity);
    EXPECT_EQ(DemuxBufferPool::HeldBytes(), held);

    std::vector<BYTE*> blocks;
    for (int i = 0; i < 6; ++i)
        blocks.push_back(DemuxBufferPool::Take(4u << 20, capacity));
    for (BYTE* b : blocks)
        DemuxBufferPool::Give(b, 4u << 20);
    // Six blocks of 4 MiB are 24 MiB handed back, of which the pool may keep no more than 16 MiB.
    EXPECT_LE(DemuxBufferPool::HeldBytes(), 16u << 20);

    // A packet's storage goes back to the pool with the packet.
    DemuxPacket* packet = new DemuxPacket;
    ASSERT_TRUE(packet->SetDataSize(3000));
    const BYTE* storage = packet->GetData();
    delete packet;
    // The pointer is only compared, not read, after its packet is gone. A packet of 3000 bytes
    // draws on the 4096-byte blocks, so asking for that size must bring the same block back, and
    // it is then returned through the const_cast.
    EXPECT_EQ(DemuxBufferPool::Take(4096, capacity), storage);
    DemuxBufferPool::Give(const_cast<BYTE*>(storage), capacity);
}

TEST_F(ScriptedDemuxTest, ContinuationsJoinTheirFrameButNeverCrossADueDiscontinuityOrType)
{
    auto changed = std::make_shared<CMediaType>(kit::MakeType(kit::MEDIASUBTYPE_KitB));
    auto continuation = [](std::vector<BYTE> data, DWORD track = 1) {
        Scripted s = At(kNone, std::move(data), track);
        s.continuation = true;
        return s;
    };
    Scripted retyped = continuation(Bytes(7, 5));
    // Rebinds track 1 to itself, which leaves the pin where it is but makes a type change due. The
    // hook runs before the continuation is offered, so those seven bytes must not join the frame
    // with the old type.
    retyped.before = [this, changed] { EXPECT_EQ(demux->RebindOutputPin(1, 1, changed.get()), S_OK); };
    RunScript({KitPin()}, {{continuation(Bytes(10, 0)), At(0, Bytes(20, 1)), continuation(Bytes(5, 2)),
                            continuation(Bytes(5, 3)), retyped, At(kSecond, Bytes(3, 6)), continuation(Bytes(4, 7))}});
    // The first bytes of the track and those that bring the new type travel
    // as packets of their own; what may join its frame arrives in order either way.
    ASSERT_EQ(demux->appended.size(), 5u);
    EXPECT_FALSE(demux->appended[0]);
    EXPECT_FALSE(demux->appended[3]);
    const std::vector<kit::CapturedSample> s = Samples(0);
    // Whether a continuation finds its frame still queued depends on how fast the pin's thread
    // takes packets. With every join made there are four samples, of 10, 30, 7 and 7 bytes; with
    // none there are seven. Hence the lower bound, and the comparison of the joined bytes further
    // down.
    ASSERT_GE(s.size(), 4u);
    EXPECT_TRUE(s[0].data == Bytes(10, 0));
    EXPECT_TRUE(s[0].discontinuity && !s[0].hasTime);
    std::vector<BYTE> all, expected;
    for (const std::vector<BYTE>& part : {Bytes(10, 0), Bytes(20, 1), Bytes(5, 2), Bytes(5, 3), Bytes(7, 5),
                                          Bytes(3, 6), Bytes(4, 7)})
        expected.insert(expected.end(), part.begin(), part.end());
    bool typedSample = false;
    for (const kit::CapturedSample& sample : s) {
        all.insert(all.end(), sample.data.begin(), sample.data.end());
        if (sample.typeChanged) {
            typedSample = true;
            EXPECT_TRUE(sample.data == Bytes(7, 5));
            EXPECT_TRUE(sample.type == *changed);
        }
    }
    EXPECT_TRUE(typedSample);
    EXPECT_TRUE(all == expected);
}

TEST_F(ScriptedDemuxTest, PacketsBecomeSamplesWithTheirTimesFlagsAndTypes)
{
    // Six packets go in: a timed one, an empty one, a timeless one, one before the segment start,
    // one with a new type and one after the change. The timeless one is not appendable, so it
    // stays a sample of its own.
    auto changed = std::make_shared<CMediaType>(kit::MakeType(kit::MEDIASUBTYPE_KitB));
    Scripted typed = At(2 * kSecond, Bytes(30, 4));
    typed.type = changed;
    RunScript({KitPin()}, {{At(0, Bytes(100, 0)), At(kSecond, {}), At(kNone, Bytes(50, 1)),
                            At(-kSecond / 2, Bytes(10, 2)), typed, At(3 * kSecond, Bytes(8, 5))}});
    const std::vector<kit::CapturedSample> s = Samples(0);
    ASSERT_EQ(s.size(), 5u);  // the empty packet is dropped
    EXPECT_TRUE(s[0].data == Bytes(100, 0));
    EXPECT_TRUE(s[0].discontinuity);  // first of its track in the segment
    EXPECT_TRUE(s[0].sync && s[0].hasTime && !s[0].preroll);
    EXPECT_EQ(s[0].start, 0);
    EXPECT_EQ(s[0].stop, 1);
    EXPECT_FALSE(s[1].discontinuity);
    EXPECT_FALSE(s[1].hasTime);
    EXPECT_FALSE(s[1].preroll);
    EXPECT_TRUE(s[2].preroll);
    // The start lies half a second before zero and is passed on as a negative time; the preroll
    // flag, not a clipped time, tells the renderer not to show it.
    EXPECT_EQ(s[2].start, -kSecond / 2);
    EXPECT_TRUE(s[3].typeChanged);
    EXPECT_TRUE(s[3].discontinuity);
    EXPECT_TRUE(s[3].type == *changed);
    EXPECT_FALSE(s[4].typeChanged);
    // The pin now offers only the new type.
    IPin* pin = graph.OutputPin(L"Out0");
    IEnumMediaTypes* types = nullptr;
    ASSERT_EQ(pin->EnumMediaTypes(&types), S_OK);
    // Two are asked for and one is expected, so Next runs short and its return value is no use as
    // a check; the fetched count is. The caller owns the returned type and has to free it.
    AM_MEDIA_TYPE* offered[2] = {};
    ULONG fetched = 0;
    types->Next(2, offered, &fetched);
    ASSERT_EQ(fetched, 1u);
    EXPECT_TRUE(CMediaType(*offered[0]) == *changed);
    DeleteMediaType(offered[0]);
    types->Release();
    pin->Release();
    const std::vector<kit::SinkEvent> events = graph.Sink(L"Out0")->Events();
    EXPECT_EQ(events.back().kind, kit::EventKind::EndOfStream);
}

// A peer that wants no more samples (S_FALSE, or a failure) still gets the
// end of its stream: without it the graph would never complete.
TEST_F(ScriptedDemuxTest, APeerThatRefusesSamplesStillGetsTheEndOfStream)
{
    for (HRESULT answer : {S_FALSE, E_FAIL}) {
        kit::CaptureSinkConfig sinks = SplitterGraph::AnyTypeSink();
        sinks.answer = answer;
        RunScript({KitPin()}, {{At(0, Bytes(100, 0)), At(kSecond, Bytes(100, 1)), At(2 * kSecond, Bytes(100, 2))}},
                  1.0, sinks);
        // The sink counts the first sample before it answers. The pin must stop after that answer,
        // so the other two packets never arrive.
        EXPECT_EQ(Samples(0).size(), 1u) << std::hex << answer;
        const std::vector<kit::SinkEvent> events = graph.Sink(L"Out0")->Events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().kind, kit::EventKind::EndOfStream) << std::hex << answer;
        // Each round needs an empty graph for its own filters. This also destroys the scripted
        // filter, so demux must not be used until the next RunScript sets it again.
        graph.Release();
    }
}

TEST_F(ScriptedDemuxTest, RateDividesTimesAndBitRateCountsFromTheSegmentStart)
{
    std::vector<Scripted> packets;
    for (int i = 0; i < 4; ++i)
        packets.push_back(At(i * kSecond / 2, Bytes(1000, static_cast<BYTE>(i))));
    RunScript({KitPin()}, {packets}, 2.0);
    const std::vector<kit::CapturedSample> s = Samples(0);
    ASSERT_EQ(s.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s[i].start, i * kSecond / 4);
        // The stop is divided on its own and truncated: for i = 1 it is 5000001 / 2 = 2500000, the
        // same as the start, so the one-unit length vanishes at double rate.
        EXPECT_EQ(s[i].stop, (i * kSecond / 2 + 1) / 2);
    }
    IPin* pin = graph.OutputPin(L"Out0");
    ISplitterBitRateInfo* info = nullptr;
    ASSERT_EQ(pin->QueryInterface(IID_ISplitterBitRateInfo, reinterpret_cast<void**>(&info)), S_OK);
    // 3000 bytes from the mark at 0 s to the packet at 1.5 s, the first more
    // than one second after it.
    EXPECT_EQ(info->GetRecentBitRate(), 16000u);
    // 3000 bytes are 24000 bits over 1.5 s, which gives 16000. The span is stream time: with the
    // times already halved for the rate it would be 0.75 s and the result twice as high. The
    // packet at exactly 1 s does not close the measurement yet.
    EXPECT_EQ(info->GetMeanBitRate(), 16000u);
    info->Release();
    pin->Release();
}

TEST_F(ScriptedDemuxTest, RebindingMovesAPinToAnotherTrackWithItsNewType)
{
    auto changed = std::make_shared<CMediaType>(kit::MakeType(kit::MEDIASUBTYPE_KitB));
    Scripted rebind = At(kSecond, Bytes(20, 1), 2);
    // The hook runs before the packet is handed on, so the first packet of track 2 already finds
    // the pin and brings the new type with it.
    rebind.before = [this, changed] { EXPECT_EQ(demux->RebindOutputPin(1, 2, changed.get()), S_OK); };
    Scripted missing = At(3 * kSecond, Bytes(5, 9), 7);
    missing.before = [this] { EXPECT_EQ(demux->RebindOutputPin(5, 6, nullptr), E_FAIL); };
    RunScript({KitPin(1), KitPin(3)}, {{At(0, Bytes(10, 0), 1), rebind, At(2 * kSecond, Bytes(30, 2), 2),
                                        At(kSecond, Bytes(4, 3), 1), At(kSecond, Bytes(4, 3), 3), missing}});
    // The fourth packet is for track 1, whose pin has moved to track 2, and the last is for track
    // 7, which never had one. Both give S_FALSE, which is not a failure, so the script goes on.
    EXPECT_EQ(demux->results, (std::vector<HRESULT>{S_OK, S_OK, S_OK, S_FALSE, S_OK, S_FALSE}));
    const std::vector<kit::CapturedSample> s = Samples(0);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_FALSE(s[0].typeChanged);
    EXPECT_TRUE(s[1].typeChanged);
    EXPECT_TRUE(s[1].discontinuity);  // also the first of track 2 in the segment
    EXPECT_FALSE(s[2].typeChanged);
    EXPECT_FALSE(s[2].discontinuity);
    EXPECT_EQ(Samples(1).size(), 1u);
    EXPECT_TRUE(Samples(1)[0].discontinuity);
}

TEST_F(ScriptedDemuxTest, MpegPinHidesTimeJumpsOfMoreThanFiveSeconds)
{
    const ScriptedDemux::PinSpec pin = {1, AudioType(MEDIASUBTYPE_MPEG1AudioPayload), true};
    RunScript({pin}, {{At(0, Bytes(4, 0)), At(400000, Bytes(4, 1)), At(20 * kSecond, Bytes(4, 2)),
                       At(20 * kSecond + 400000, Bytes(4, 3)), At(25 * kSecond + 400000, Bytes(4, 4))}});
    const std::vector<kit::CapturedSample> s = Samples(0);
    ASSERT_EQ(s.size(), 5u);
    // The jump to 20 s is hidden by repeating the last start, 400000, and the shift found there is
    // kept: 20 s + 400000 becomes 800000. The final step is exactly five seconds, not more, so it
    // stays visible and gives 5 s + 800000.
    const REFERENCE_TIME expected[] = {0, 400000, 400000, 800000, 5 * kSecond + 800000};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(s[i].start, expected[i]) << i;
        EXPECT_TRUE(s[i].data == Bytes(4, static_cast<BYTE>(i)));  // passed through untouched
    }
}

// An ADTS frame: 7-byte header without CRC, or 9 bytes with one.
std::vector<BYTE> AdtsFrame(size_t payload, BYTE seed, bool crc = false)
{
    const size_t header = crc ? 9 : 7;
    const size_t length = header + payload;
    // The 13-bit frame length counts the header and is spread over three bytes. A payload of 20
    // gives 27: the top bits are 0, 27 >> 3 is 3, and the low three bits, 3, shifted up and joined
    // with 0x1F make 0x7F. The length must stay below 8192, or its top bits would run into the
    // neighbouring field.
    std::vector<BYTE> f = {0xFF,
                           static_cast<BYTE>(crc ? 0xF0 : 0xF1),
                           0x50,
                           static_cast<BYTE>(0x80 | (length >> 11)),
                           static_cast<BYTE>(length >> 3),
                           static_cast<BYTE>(((length & 7) << 5) | 0x1F),
                           0xFC};
    // The two CRC bytes are fixed values, not computed from the frame, so the test with such a
    // frame holds only while the pin skips them without checking.
    if (crc)
        f.insert(f.end(), {0xAB, 0xCD});
    const std::vector<BYTE> body = Bytes(payload, seed);
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

std::vector<BYTE> Join(std::initializer_list<std::vector<BYTE>> parts)
{
    std::vector<BYTE> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(ScriptedDemuxTest, AdtsIsCutIntoRawFrames)
{
    const std::vector<BYTE> a = AdtsFrame(20, 0x10), b = AdtsFrame(30, 0x20, true), c = AdtsFrame(12, 0x30);
    const std::vector<BYTE> d = AdtsFrame(16, 0x40), e = AdtsFrame(18, 0x50);
    // Three stray bytes come first, the last an 0xFF that is followed by another 0xFF and so
    // starts no frame. Then comes a whole frame and the first five bytes of b, too few to hold its
    // complete header.
    const std::vector<BYTE> first = Join({{0x12, 0x34, 0xFF}, a, std::vector<BYTE>(b.begin(), b.begin() + 5)});
    const std::vector<BYTE> second = Join({std::vector<BYTE>(b.begin() + 5, b.end()), {0xFF}});
    // The first byte of c is left out because the 0xFF that ends the second packet stands in for
    // it. That is also why c is expected with the time of the second packet, not the third.
    const std::vector<BYTE> third = std::vector<BYTE>(c.begin() + 1, c.end());
    // A lone pending sync byte dropped: the next packet does not continue
    // the frame start, and its own bytes before a frame start go too.
    const std::vector<BYTE> fourth = Join({d, {0xFF}});
    const std::vector<BYTE> fifth = Join({{0x00, 0x11}, e});
    const ScriptedDemux::PinSpec pin = {1, AudioType(MEDIASUBTYPE_AAC), true};
    RunScript({pin},
              {{At(0, first), At(kSecond, second), At(2 * kSecond, third), At(kNone, fourth), At(4 * kSecond, fifth)}});
    const std::vector<kit::CapturedSample> s = Samples(0);
    ASSERT_EQ(s.size(), 5u);
    EXPECT_TRUE(s[0].data == Bytes(20, 0x10));
    EXPECT_TRUE(s[0].hasTime && s[0].sync && s[0].discontinuity);
    EXPECT_EQ(s[0].start, 0);
    EXPECT_TRUE(s[1].data == Bytes(30, 0x20));  // nine header bytes with the CRC
    EXPECT_FALSE(s[1].hasTime);                 // cut before the packet's time came in
    EXPECT_FALSE(s[1].sync);
    EXPECT_TRUE(s[2].data == Bytes(12, 0x30));  // the lone 0xFF went on with 0xF1
    EXPECT_EQ(s[2].start, kSecond);
    EXPECT_TRUE(s[3].data == Bytes(16, 0x40));
    EXPECT_TRUE(s[4].data == Bytes(18, 0x50));
    EXPECT_EQ(s[4].start, 4 * kSecond);
}

TEST_F(ScriptedDemuxTest, BrokenAdtsDropsTheBufferedBytes)
{
    // The frame itself is whole, but the three bytes behind it begin no other frame, so it is not
    // trusted and goes with them. The 15-byte frame in the next packet ends with its data and is
    // delivered.
    std::vector<BYTE> bad = AdtsFrame(20, 0x10);
    bad.insert(bad.end(), {0x12, 0x34, 0x56});  // no frame start after the frame
    const ScriptedDemux::PinSpec pin = {1, AudioType(MEDIASUBTYPE_AAC), true};
    RunScript({pin}, {{At(0, bad), At(kSecond, AdtsFrame(8, 0x60))}});
    const std::vector<kit::CapturedSample> s = Samples(0);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_TRUE(s[0].data == Bytes(8, 0x60));
    EXPECT_EQ(s[0].start, kSecond);
}

// A pin switched to a stream of another coding keeps its connection type;
// the framing follows the type the switch brought. Pin 0 goes from MPEG
// audio to AAC, pin 1 the other way round.
TEST_F(ScriptedDemuxTest, AStreamSwitchBringsTheFramingOfItsType)
{
    auto aac = std::make_shared<CMediaType>(AudioType(MEDIASUBTYPE_AAC));
    auto mpa = std::make_shared<CMediaType>(AudioType(MEDIASUBTYPE_MPEG1AudioPayload));
    // Begins with 0xFF like an ADTS frame, but 0xFD has layer bits set that ADTS requires to be
    // zero. Run through the AAC framing it would yield nothing, so its arrival in one piece shows
    // that no framing was applied.
    const std::vector<BYTE> mp2 = {0xFF, 0xFD, 0xA4, 0x00, 1, 2, 3, 4};
    Scripted toAac = At(kSecond, Join({AdtsFrame(20, 0x10), AdtsFrame(8, 0x20)}), 2);
    toAac.before = [this, aac] { EXPECT_EQ(demux->RebindOutputPin(1, 2, aac.get()), S_OK); };
    Scripted toMpa = At(kSecond, mp2, 4);
    toMpa.before = [this, mpa] { EXPECT_EQ(demux->RebindOutputPin(3, 4, mpa.get()), S_OK); };
    RunScript({{1, *mpa, true}, {3, *aac, true}}, {{At(0, mp2, 1), At(0, AdtsFrame(12, 0x30), 3), toAac, toMpa}});

    const std::vector<kit::CapturedSample> toRaw = Samples(0);
    // One sample from before the switch and two after it, since the single packet on track 2 holds
    // two ADTS frames. The type change is expected on the first of those.
    ASSERT_EQ(toRaw.size(), 3u);
    EXPECT_TRUE(toRaw[0].data == mp2);
    EXPECT_TRUE(toRaw[1].typeChanged);
    EXPECT_TRUE(toRaw[1].data == Bytes(20, 0x10));
    EXPECT_TRUE(toRaw[2].data == Bytes(8, 0x20));
    const std::vector<kit::CapturedSample> toPlain = Samples(1);
    ASSERT_EQ(toPlain.size(), 2u);
    EXPECT_TRUE(toPlain[0].data == Bytes(12, 0x30));
    EXPECT_TRUE(toPlain[1].typeChanged);
    EXPECT_TRUE(toPlain[1].data == mp2);
}

// The header byte is not counted in n. The seeds passed here are chosen so that no zero bytes
// occur in the body, which could otherwise form a start code inside the unit.
std::vector<BYTE> Nal(BYTE header, size_t n, BYTE seed)
{
    return Join({{0, 0, 0, 1, header}, Bytes(n, seed)});
}

// A NAL unit as it leaves the pin: a four-byte length instead of the start code.
std::vector<BYTE> Prefixed(const std::vector<BYTE>& nal)
{
    // Takes units with a four-byte start code only; with a three-byte one it would cut off the
    // header byte, so the tests write those units out by hand. Nal(0x67, 6, 1) has 11 bytes and
    // gets the prefix 0, 0, 0, 7. Two length bytes suffice below 65536.
    const size_t n = nal.size() - 4;
    return Join(
        {{0, 0, static_cast<BYTE>(n >> 8), static_cast<BYTE>(n)}, std::vector<BYTE>(nal.begin() + 4, nal.end())});
}

TEST_F(ScriptedDemuxTest, AvcWithDelimitersBecomesOneAccessUnitPerPicture)
{
    const std::vector<BYTE> aud = Nal(0x09, 1, 0xF0), sps = Nal(0x67, 6, 1), pps = Nal(0x68, 3, 2);
    // A three-byte start code splits units like a four-byte one, and the
    // zeros in front of a code belong to neither unit; the second picture's
    // delimiter comes with a code split across two packets.
    const std::vector<BYTE> idr = Nal(0x65, 10, 3);
    const std::vector<BYTE> sei = {0, 0, 1, 0x06, 0x05, 0x80}, slice = {0, 0, 1, 0x41, 0x99};
    const std::vector<BYTE> slice2 = Nal(0x41, 7, 4);
    const ScriptedDemux::PinSpec pin = {1, AudioType(MEDIASUBTYPE_AVC1), true};
    // The delimiter at 800000 ends the second picture. The third has a delimiter and a slice but
    // nothing after them, so it is still pending when the stream ends. The two 0xEE bytes before
    // the first start code must vanish.
    RunScript({pin}, {{At(0, Join({{0xEE, 0xEE}, aud, sps, pps, sei, idr, slice, {0, 0}})),
                       At(400000, Join({{0, 1, 0x09, 0xF0}, slice2})), At(800000, aud), At(kNone, Nal(0x41, 2, 5))}});
    const std::vector<kit::CapturedSample> s = Samples(0);
    ASSERT_EQ(s.size(), 2u);  // the last unit waits for its end
    const std::vector<BYTE> seiUnit = {0, 0, 0, 3, 0x06, 0x05, 0x80}, sliceUnit = {0, 0, 0, 2, 0x41, 0x99};
    EXPECT_TRUE(s[0].data == Join({Prefixed(aud), Prefixed(sps), Prefixed(pps), seiUnit, Prefixed(idr), sliceUnit}));
    EXPECT_EQ(s[0].start, 0);
    EXPECT_TRUE(s[0].discontinuity);
    EXPECT_TRUE(s[0].sync) << "it holds an IDR slice";
    EXPECT_TRUE(s[1].data == Join({Prefixed(aud), Prefixed(slice2)}));
    // The first two zeros of this picture's start code arrived with the packet at 0, yet the unit
    // must take the time of the packet in which the code is completed.
    EXPECT_EQ(s[1].start, 400000);
    EXPECT_FALSE(s[1].sync) << "a time stamp alone makes no key frame";
}

TEST_F(ScriptedDemuxTest, AvcWithoutDelimitersSplitsAtTimedUnits)
{
    const std::vector<BYTE> sps = Nal(0x67, 6, 1), pps = Nal(0x68, 3, 2);
    const std::vector<BYTE> s1 = Nal(0x65, 9, 3), s2 = Nal(0x41, 5, 4), s3 = Nal(0x41, 4, 5);
    const ScriptedDemux::PinSpec pin = {1, AudioType(MEDIASUBTYPE_avc1), true};
    // The parameter sets and the first slice share one time stamp and stay together. The units at
    // 400000 and 800000 each close the access unit before them; the last one has no time, so it
    // closes nothing and s3 stays pending. That leaves two samples.
    RunScript({pin}, {{At(0, Join({sps, pps, s1})), At(400000, s2), At(800000, s3), At(kNone, Nal(0x41, 2, 6))}});
    const std::vector<kit::CapturedSample> s = Samples(0);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_TRUE(s[0].data == Join({Prefixed(sps), Prefixed(pps), Prefixed(s1)}));
    EXPECT_EQ(s[0].start, 0);
    EXPECT_TRUE(s[1].data == Prefixed(s2));
    EXPECT_EQ(s[1].start, 400000);
}

}  // namespace
