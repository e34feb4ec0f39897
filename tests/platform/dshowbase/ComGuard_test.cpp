// A filter whose own code throws, in Wine's graph: the kit turns the
// exception into a failed COM call, the connection is undone and the
// process goes on.
#include <gtest/gtest.h>

#include <stdexcept>

#include "TestHelpers.h"

#include "ByteTransform.h"
#include "CaptureSink.h"
#include "GraphWait.h"
#include "PushSource.h"

namespace {

// Raises a C++ exception from one chosen override of a transform filter and checks what its caller
// in the filter graph sees. Graph builds a source, the throwing transform and a capture sink, and
// gathers their pins so the tests can join them one link at a time. The chosen stage decides how
// far a test gets: a type check fails the first link, buffer sizing fails the second, and a
// transform fails only once data flows. Both links must exist before the graph is run.
enum class Throws { InBufferSize, InTransform, InTypeCheck };

class ThrowingTransform : public kit::ByteTransform {
public:
    ThrowingTransform(Throws where, HRESULT* phr)
        : kit::ByteTransform(kit::ByteTransformConfig(), nullptr, GUID_NULL, phr), where_(where)
    {}
    HRESULT CheckInputType(const CMediaType* mt) override
    {
        if (where_ == Throws::InTypeCheck)
            throw std::runtime_error("type check");
        return kit::ByteTransform::CheckInputType(mt);
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override
    {
        // Buffer sizing belongs to the output side, so the transform's input link succeeds first
        // and the exception surfaces only when pin 3 is connected to pin 4.
        if (where_ == Throws::InBufferSize)
            throw std::length_error("vector::_M_default_append");
        return kit::ByteTransform::DecideBufferSize(alloc, props);
    }
    HRESULT Transform(IMediaSample*, IMediaSample*) override
    {
        if (where_ == Throws::InTransform)
            throw std::bad_alloc();
        return S_OK;
    }

private:
    Throws where_;
};

struct Graph {
    explicit Graph(Throws where)
    {
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&graph));
        HRESULT hr = S_OK;
        kit::PushSourceConfig sc;
        sc.types.push_back(kit::MakeType(kit::MEDIASUBTYPE_KitA, 100));
        sc.samples = kit::CountingSamples(3, 100, 400000);
        source = AsFilter(kit::PushSource::Create(sc, &hr));
        capture = kit::CaptureSink::Create(kit::CaptureSinkConfig(), &hr);
        sink = AsFilter(capture);
        transform = AsFilter(new ThrowingTransform(where, &hr));
        graph->AddFilter(source, L"Source");
        graph->AddFilter(transform, L"Throwing");
        graph->AddFilter(sink, L"Sink");
        // Each filter adds its input pin, then its output pin, and a missing one stays as a null
        // entry. Filter number f therefore has its pins at 2f and 2f + 1: the transform, number 1,
        // has 2 and 3.
        for (IBaseFilter* f : {source, transform, sink})
            pins.push_back(PinOf(f, PINDIR_INPUT)), pins.push_back(PinOf(f, PINDIR_OUTPUT));
    }
    ~Graph()
    {
        IMediaControl* control = nullptr;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        // Streaming must end before the pins and filters are released, as the source may still be
        // delivering.
        control->Stop();
        control->Release();
        for (IPin* p : pins)
            if (p)
                p->Release();
        for (IUnknown* p : {static_cast<IUnknown*>(source), static_cast<IUnknown*>(transform),
                            static_cast<IUnknown*>(sink), static_cast<IUnknown*>(graph)})
            p->Release();
    }
    // pins: source in (none), source out, transform in, out, sink in, out (none)
    IPin* Pin(int i) const { return pins[static_cast<size_t>(i)]; }
    bool Connected(IPin* pin) const
    {
        IPin* peer = nullptr;
        if (pin->ConnectedTo(&peer) != S_OK)
            return false;
        peer->Release();
        return true;
    }

    IGraphBuilder* graph = nullptr;
    IBaseFilter* source = nullptr;
    IBaseFilter* transform = nullptr;
    IBaseFilter* sink = nullptr;
    kit::CaptureSink* capture = nullptr;
    std::vector<IPin*> pins;
};

TEST(ComGuard, AThrowingConnectionStepFailsTheConnectionAndUndoesIt)
{
    ComScope com;
    {
        Graph g(Throws::InTypeCheck);
        EXPECT_TRUE(FAILED(g.graph->ConnectDirect(g.Pin(1), g.Pin(2), nullptr)));
        EXPECT_FALSE(g.Connected(g.Pin(1)));
    }
    {
        Graph g(Throws::InBufferSize);
        ASSERT_EQ(g.graph->ConnectDirect(g.Pin(1), g.Pin(2), nullptr), S_OK);
        // The length_error reaches the caller as E_UNEXPECTED. Both ends are then checked, since a
        // half-undone link could leave just one pin connected.
        EXPECT_EQ(g.graph->ConnectDirect(g.Pin(3), g.Pin(4), nullptr), E_UNEXPECTED);
        EXPECT_FALSE(g.Connected(g.Pin(3)));
        EXPECT_FALSE(g.Connected(g.Pin(4)));
    }
}

TEST(ComGuard, AThrowingTransformFailsTheSampleNotTheProcess)
{
    ComScope com;
    Graph g(Throws::InTransform);
    ASSERT_EQ(g.graph->ConnectDirect(g.Pin(1), g.Pin(2), nullptr), S_OK);
    ASSERT_EQ(g.graph->ConnectDirect(g.Pin(3), g.Pin(4), nullptr), S_OK);
    IMediaControl* control = nullptr;
    g.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    long code = 0;
    // The source stops at the failed delivery and ends its stream.
    kit::WaitForGraphEnd(g.graph, &code, 2000);
    control->Release();
    EXPECT_TRUE(g.capture->Samples().empty());
}

}  // namespace
