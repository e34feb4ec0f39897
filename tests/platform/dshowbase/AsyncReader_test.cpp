// The reader filter's IAsyncReader, driven by the kit's puller inside a
// graph of Wine's.
#include <gtest/gtest.h>

#include "TestHelpers.h"

#include "AsyncKit.h"
#include "CaptureSink.h"

namespace {

// Reads a patterned block of memory through IAsyncReader and checks queued, synchronous and
// flushed requests. PullGraph connects a memory reader to a puller, agrees on an allocator and
// hands out samples whose times carry the byte range to read. The pattern shifts by one every 251
// bytes, so neighbouring blocks differ and data from a wrong position is noticed. Queued requests
// are served only once the graph is paused, which the flush test uses to keep them waiting. Each
// test ends by checking that no kit object is left alive.
std::vector<BYTE> Pattern(size_t n)
{
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = static_cast<BYTE>((i * 7 + i / 251) & 0xFF);
    return v;
}

const DWORD kAlign = 512;
// 5000 = 9 x 512 + 392, so block 9 is the partial one.
const size_t kSize = 5000;  // not a multiple of the alignment

// The references released at the end are fReader, fPuller, graph and alloc; reader and puller are
// just typed pointers to the same filters. Build may stop at any step, so the destructor copes
// with members that are still null.
struct PullGraph {
    IGraphBuilder* graph = nullptr;
    kit::MemoryReader* reader = nullptr;
    kit::AsyncPuller* puller = nullptr;
    IBaseFilter* fReader = nullptr;
    IBaseFilter* fPuller = nullptr;
    IMemAllocator* alloc = nullptr;

    HRESULT Build()
    {
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      reinterpret_cast<void**>(&graph));
        if (FAILED(hr))
            return hr;
        CMediaType type(&MEDIATYPE_Stream);
        type.SetSubtype(&MEDIASUBTYPE_MPEG2_PROGRAM);
        reader = kit::MemoryReader::Create(Pattern(kSize), kAlign, type, &hr);
        if (!reader)
            return hr;
        fReader = AsFilter(reader);
        puller = kit::AsyncPuller::Create(&hr);
        if (!puller)
            return hr;
        fPuller = AsFilter(puller);
        graph->AddFilter(fReader, L"Reader");
        graph->AddFilter(fPuller, L"Puller");
        // ConnectDirect joins the two pins without putting other filters between them.
        hr = graph->ConnectDirect(reader->GetPin(0), puller->GetPin(0), nullptr);
        if (FAILED(hr))
            return hr;
        // The puller offers its own allocator, without alignment.
        IMemAllocator* preferred = nullptr;
        CreateMemoryAllocator(&preferred);
        // 8 buffers of 1024 bytes with alignment 1. Two blocks are the largest read made through a
        // sample. A test may hold at most 8 samples, since GetBuffer waits when none is free.
        ALLOCATOR_PROPERTIES props = {8, static_cast<long>(kAlign) * 2, 1, 0};
        hr = puller->Pin()->Reader()->RequestAllocator(preferred, &props, &alloc);
        // The reader may answer with a different allocator in alloc, so the offered one is
        // released here whatever the result.
        preferred->Release();
        // GetBuffer works only on a committed allocator, so Sample depends on this step.
        if (SUCCEEDED(hr))
            hr = alloc->Commit();
        return hr;
    }

    HRESULT SetState(bool pause)
    {
        IMediaControl* control = nullptr;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        HRESULT hr = pause ? control->Pause() : control->Stop();
        control->Release();
        return hr;
    }

    IMediaSample* Sample(LONGLONG pos, LONGLONG length)
    {
        IMediaSample* s = nullptr;
        if (FAILED(alloc->GetBuffer(&s, nullptr, nullptr, 0)))
            return nullptr;
        // IAsyncReader takes the range from the sample times, as bytes times 10,000,000: position
        // 512 becomes a start of 5,120,000,000.
        REFERENCE_TIME start = pos * 10000000, stop = (pos + length) * 10000000;
        s->SetTime(&start, &stop);
        return s;
    }

    ~PullGraph()
    {
        // Stopping comes first, so that the reader's worker is finished before the allocator is
        // decommitted.
        if (graph)
            SetState(false);
        if (alloc) {
            alloc->Decommit();
            alloc->Release();
        }
        for (IUnknown* p :
             {static_cast<IUnknown*>(fReader), static_cast<IUnknown*>(fPuller), static_cast<IUnknown*>(graph)})
            if (p)
                p->Release();
    }
};

bool SameBytes(IMediaSample* s, size_t pos, size_t n)
{
    BYTE* p = nullptr;
    s->GetPointer(&p);
    std::vector<BYTE> all = Pattern(kSize);
    // The length is compared first, so a short read has to set the sample's data length to what it
    // really delivered.
    return static_cast<size_t>(s->GetActualDataLength()) == n && memcmp(p, all.data() + pos, n) == 0;
}

}  // namespace

TEST(DShowAsyncReader, ServesAlignedRequestsAndRefusesMisalignedOnes)
{
    ComScope com;
    {
        // The inner block destroys the graph before the objects are counted and before COM is
        // closed.
        PullGraph g;
        ASSERT_EQ(g.Build(), S_OK);
        ALLOCATOR_PROPERTIES actual = {};
        g.alloc->GetProperties(&actual);
        EXPECT_EQ(actual.cbAlign % static_cast<long>(kAlign), 0);  // made aligned for the stream
        IAsyncReader* r = g.puller->Pin()->Reader();
        LONGLONG total = 0, available = 0;
        EXPECT_EQ(r->Length(&total, &available), S_OK);
        EXPECT_EQ(total, static_cast<LONGLONG>(kSize));
        ASSERT_EQ(g.SetState(true), S_OK);  // the reader's worker runs while paused

        IMediaSample* a = g.Sample(0, kAlign);
        // Starts at 4608 and asks for 512 bytes, of which 392 exist. The request itself is
        // aligned, so it is accepted.
        IMediaSample* b = g.Sample(kAlign * 9, kAlign);  // the last, partial block
        ASSERT_EQ(r->Request(a, 1), S_OK);
        ASSERT_EQ(r->Request(b, 2), S_OK);
        IMediaSample* done = nullptr;
        DWORD_PTR user = 0;
        // The number given with a request comes back with its sample, which ties each completion
        // to its request.
        ASSERT_EQ(r->WaitForNext(5000, &done, &user), S_OK);
        EXPECT_EQ(done, a);
        EXPECT_EQ(user, 1u);
        EXPECT_TRUE(SameBytes(a, 0, kAlign));
        EXPECT_EQ(r->WaitForNext(5000, &done, &user), S_FALSE);  // short: the stream ends
        EXPECT_EQ(done, b);
        EXPECT_EQ(user, 2u);
        EXPECT_TRUE(SameBytes(b, kAlign * 9, kSize - kAlign * 9));

        // The position is off the alignment here, the length in the next sample; either one is
        // enough for a refusal.
        IMediaSample* bad = g.Sample(100, kAlign);
        EXPECT_EQ(r->Request(bad, 3), VFW_E_BADALIGN);
        IMediaSample* odd = g.Sample(kAlign, 100);
        EXPECT_EQ(r->Request(odd, 4), VFW_E_BADALIGN);
        EXPECT_EQ(r->SyncReadAligned(odd), VFW_E_BADALIGN);
        // Refused requests must not have been queued, so a wait of zero finds nothing and clears
        // the sample pointer.
        EXPECT_EQ(r->WaitForNext(0, &done, &user), VFW_E_TIMEOUT);
        EXPECT_EQ(done, nullptr);

        // Synchronous reads: aligned through a sample, any range into memory.
        IMediaSample* c = g.Sample(kAlign * 2, kAlign * 2);
        EXPECT_EQ(r->SyncReadAligned(c), S_OK);
        EXPECT_TRUE(SameBytes(c, kAlign * 2, kAlign * 2));
        BYTE buffer[300];
        // Bytes 1001 to 1300 start off the alignment and cross the block boundary at 1024.
        EXPECT_EQ(r->SyncRead(1001, 300, buffer), S_OK);
        EXPECT_EQ(memcmp(buffer, Pattern(kSize).data() + 1001, 300), 0);
        // Only 10 of the 20 bytes exist; a read cut short by the end of the stream gives S_FALSE,
        // not an error.
        EXPECT_EQ(r->SyncRead(kSize - 10, 20, buffer), S_FALSE);
        for (IMediaSample* s : {a, b, bad, odd, c})
            s->Release();
    }
    EXPECT_EQ(kit::LiveObjects(), 0);
}

TEST(DShowAsyncReader, FlushCancelsQueuedRequests)
{
    ComScope com;
    {
        PullGraph g;
        ASSERT_EQ(g.Build(), S_OK);
        IAsyncReader* r = g.puller->Pin()->Reader();
        // Stopped: the worker does not run, so the requests stay queued.
        IMediaSample* a = g.Sample(0, kAlign);
        IMediaSample* b = g.Sample(kAlign, kAlign);
        ASSERT_EQ(r->Request(a, 1), S_OK);
        ASSERT_EQ(r->Request(b, 2), S_OK);
        // With the worker stopped nothing would ever complete, so the endless waits below return
        // only because the flush cancels the requests.
        EXPECT_EQ(r->BeginFlush(), S_OK);
        IMediaSample* done = nullptr;
        DWORD_PTR user = 0;
        // A cancelled request still hands its sample back, one per call and in order, so that the
        // caller can release or reuse it.
        EXPECT_EQ(r->WaitForNext(INFINITE, &done, &user), VFW_E_WRONG_STATE);
        EXPECT_EQ(done, a);
        EXPECT_EQ(r->WaitForNext(INFINITE, &done, &user), VFW_E_WRONG_STATE);
        EXPECT_EQ(done, b);
        // Nothing left: the call returns at once instead of waiting.
        EXPECT_EQ(r->WaitForNext(INFINITE, &done, &user), VFW_E_WRONG_STATE);
        EXPECT_EQ(done, nullptr);
        // No new request is taken between BeginFlush and EndFlush.
        EXPECT_EQ(r->Request(a, 5), VFW_E_WRONG_STATE);
        EXPECT_EQ(r->EndFlush(), S_OK);
        // A timeout instead of VFW_E_WRONG_STATE shows that the flush is over and the queue is
        // empty.
        EXPECT_EQ(r->WaitForNext(0, &done, &user), VFW_E_TIMEOUT);
        // After the flush, requests are served again.
        ASSERT_EQ(r->Request(a, 6), S_OK);
        // The request was queued while the graph was stopped; pausing starts the worker, which
        // then serves it.
        ASSERT_EQ(g.SetState(true), S_OK);
        EXPECT_EQ(r->WaitForNext(5000, &done, &user), S_OK);
        EXPECT_EQ(user, 6u);
        EXPECT_TRUE(SameBytes(a, 0, kAlign));
        a->Release();
        b->Release();
    }
    EXPECT_EQ(kit::LiveObjects(), 0);
}

TEST(DShowAsyncReader, RefusesPinsThatDoNotAskForAsyncReader)
{
    ComScope com;
    {
        HRESULT hr = S_OK;
        CMediaType type(&MEDIATYPE_Stream);
        kit::MemoryReader* reader = kit::MemoryReader::Create(Pattern(64), 1, type, &hr);
        IBaseFilter* fReader = AsFilter(reader);
        kit::CaptureSinkConfig kc;
        kc.majortype = GUID_NULL;
        kit::CaptureSink* sink = kit::CaptureSink::Create(kc, &hr);
        IBaseFilter* fSink = AsFilter(sink);
        IPin* out = reader->GetPin(0);
        // The sink's pin does not ask for IAsyncReader, so the connection fails for want of a
        // transport.
        EXPECT_EQ(out->Connect(sink->GetPin(0), nullptr), VFW_E_NO_TRANSPORT);
        IPin* peer = nullptr;
        // A refused connection has to be undone at both ends, so neither pin may still name a
        // peer.
        EXPECT_EQ(sink->GetPin(0)->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
        EXPECT_EQ(out->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);

        // A reader without a type yet connects to nothing.
        kit::MemoryReader* empty = kit::MemoryReader::Create(Pattern(64), 1, CMediaType(), &hr);
        IBaseFilter* fEmpty = AsFilter(empty);
        kit::AsyncPuller* puller = kit::AsyncPuller::Create(&hr);
        IBaseFilter* fPuller = AsFilter(puller);
        // The puller connects to a reader with a type in the other tests; here the type is empty.
        // Any failure code will do.
        EXPECT_TRUE(FAILED(empty->GetPin(0)->Connect(puller->GetPin(0), nullptr)));
        // The pins came from the filters' own GetPin, which adds no reference, so only the four
        // filters are released.
        for (IBaseFilter* f : {fReader, fSink, fEmpty, fPuller})
            f->Release();
    }
    EXPECT_EQ(kit::LiveObjects(), 0);
}
