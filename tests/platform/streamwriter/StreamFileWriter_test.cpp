/*
 * Runs the stream writing filter in a real filter graph behind a scripted source and checks what
 * reaches the file and which event ends the graph. WriterGraph builds the graph and joins all
 * sample data into the expected bytes; each test then names the file, connects, runs and waits for
 * the end. Two tests use the registered filter and real paths, while the third creates the filter
 * directly with a target that runs full. The graph sits in an inner block, so it is stopped and
 * released before the test gives up its own reference to the writer, and COM ends last.
 */
#include "StreamFileWriter.h"

#include "GraphWait.h"
#include "PushSource.h"
#include "TestFiles.h"

#include <outside_filters.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

std::string TempName(const char* stem)
{
    char dir[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, dir);
    // The process id is part of the name, so test processes running side by side do not write to
    // the same file.
    return std::string(dir) + stem + std::to_string(GetCurrentProcessId()) + ".bin";
}

std::wstring Wide(const std::string& s)
{
    // Each char is widened by itself, which is right for plain ASCII paths only.
    return std::wstring(s.begin(), s.end());
}

// A kit source of counting samples in a graph with the given writer.
struct WriterGraph {
    IGraphBuilder* graph = nullptr;
    IMediaControl* control = nullptr;
    kit::PushSource* source = nullptr;
    std::vector<BYTE> expected;

    WriterGraph(IBaseFilter* writer, int samples, int size)
    {
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&graph));
        kit::PushSourceConfig config;
        config.types = {kit::MakeType(kit::MEDIASUBTYPE_KitA)};
        config.samples = kit::CountingSamples(samples, size, 400000);
        config.bufferSize = size;
        // The samples are joined in sending order, which gives the byte sequence the file has to
        // hold.
        for (const kit::SampleScript& s : config.samples)
            expected.insert(expected.end(), s.data.begin(), s.data.end());
        HRESULT hr = S_OK;
        source = kit::PushSource::Create(config, &hr);
        // This reference belongs to the struct and is given back in the destructor; the graph
        // holds its own.
        source->AddRef();
        graph->AddFilter(source, L"source");
        graph->AddFilter(writer, L"writer");
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    }
    HRESULT Connect(IBaseFilter* writer)
    {
        IEnumPins* pins = nullptr;
        writer->EnumPins(&pins);
        IPin* input = nullptr;
        // The first pin listed is taken as the writer's input. The pin must be released after
        // connecting, whatever the result.
        pins->Next(1, &input, nullptr);
        pins->Release();
        const HRESULT hr = graph->Connect(source->Pin(), input);
        input->Release();
        return hr;
    }
    ~WriterGraph()
    {
        // The graph is stopped before anything is released, so no sample is still on its way when
        // the filters go.
        control->Stop();
        control->Release();
        source->Release();
        graph->Release();
    }
};

IBaseFilter* RegisteredWriter()
{
    IBaseFilter* writer = nullptr;
    CoCreateInstance(CLSID_StreamFileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                     reinterpret_cast<void**>(&writer));
    return writer;
}

// Accepts the first bytes, then stores nothing more.
class FailingTarget : public CByteTarget {
public:
    HRESULT Open(const std::wstring&) override { return S_OK; }
    HRESULT Write(const BYTE*, DWORD length) override
    {
        // A write that would pass 5000 bytes is refused whole. With samples of 1000 bytes, five
        // are taken, and the sixth would make 6000 and fails with a full disk.
        if (m_taken + length > 5000)
            return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
        m_taken += length;
        return S_OK;
    }
    void Close() override {}

private:
    DWORD m_taken = 0;
};

// The writer is given this function and not a target, so it creates the target itself and owns it
// through the unique_ptr.
std::unique_ptr<CByteTarget> MakeFailingTarget()
{
    return std::unique_ptr<CByteTarget>(new FailingTarget);
}

}  // namespace

TEST(StreamFileWriter, StoresEveryByteUnchanged)
{
    ComScope com;
    IBaseFilter* writer = RegisteredWriter();
    ASSERT_TRUE(writer);
    const std::string file = TempName("writer");
    {
        // 60 samples of 3001 bytes make 180,060 bytes; the odd size keeps the samples off even
        // block boundaries.
        WriterGraph g(writer, 60, 3001);
        IFileSinkFilter* sink = nullptr;
        ASSERT_EQ(writer->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink)), S_OK);
        ASSERT_EQ(sink->SetFileName(Wide(file).c_str(), nullptr), S_OK);
        LPOLESTR current = nullptr;
        ASSERT_EQ(sink->GetCurFile(&current, nullptr), S_OK);
        EXPECT_EQ(std::wstring(current), Wide(file));
        // GetCurFile hands out a string that the caller must free with the COM allocator.
        CoTaskMemFree(current);
        sink->Release();
        ASSERT_EQ(g.Connect(writer), S_OK);
        ASSERT_TRUE(SUCCEEDED(g.control->Run()));
        long code = 0;
        EXPECT_EQ(kit::WaitForGraphEnd(g.graph, &code, 30000), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        // The graph is stopped before the file is read back, so the writer is no longer streaming
        // into it.
        g.control->Stop();
        const std::vector<std::uint8_t> written = mvxtest::readWholeFile(file);
        EXPECT_EQ(written.size(), g.expected.size());
        EXPECT_TRUE(std::vector<BYTE>(written.begin(), written.end()) == g.expected);
    }
    writer->Release();
    DeleteFileA(file.c_str());
}

TEST(StreamFileWriter, FileThatCannotBeCreatedFailsTheStart)
{
    ComScope com;
    IBaseFilter* writer = RegisteredWriter();
    ASSERT_TRUE(writer);
    {
        WriterGraph g(writer, 3, 100);
        IFileSinkFilter* sink = nullptr;
        writer->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink));
        ASSERT_EQ(sink->SetFileName(L"Z:\\no\\such\\folder\\out.bin", nullptr), S_OK);
        sink->Release();
        ASSERT_EQ(g.Connect(writer), S_OK);
        // Setting the name and connecting both succeed with the bad path; the failure is expected
        // only when the graph starts.
        EXPECT_TRUE(FAILED(g.control->Run()));
        // Wine's graph leaves the filters it paused before the failure paused.
        g.source->Stop();
    }
    writer->Release();
}

// The output lost part of the stream: the graph hears an abort, never a
// completion, although the source ends its stream normally.
TEST(StreamFileWriter, ShortWriteAbortsAndNeverCompletes)
{
    ComScope com;
    HRESULT hr = S_OK;
    CStreamFileWriter* writer = CStreamFileWriter::Create(nullptr, MakeFailingTarget, &hr);
    ASSERT_TRUE(writer);
    // The test takes its own reference, so the writer outlives the graph and BytesWritten can
    // still be asked.
    writer->AddRef();
    {
        WriterGraph g(writer, 20, 1000);
        // The failing target's Open ignores the name and succeeds, so no file is created, but the
        // graph can start.
        ASSERT_EQ(writer->SetFileName(L"ignored.bin", nullptr), S_OK);
        ASSERT_EQ(g.Connect(writer), S_OK);
        ASSERT_TRUE(SUCCEEDED(g.control->Run()));
        long code = 0;
        EXPECT_EQ(kit::WaitForGraphEnd(g.graph, &code, 30000), S_OK);
        EXPECT_EQ(code, EC_ERRORABORT);
        // Only the five samples that were stored count, not the 20,000 bytes the source had to
        // send.
        EXPECT_EQ(writer->BytesWritten(), 5000);
        code = 0;
        // After the abort the graph gets one more second. A late completion would end this wait
        // with S_OK, so E_ABORT shows that none came.
        EXPECT_EQ(kit::WaitForGraphEnd(g.graph, &code, 1000), E_ABORT) << "event 0x" << std::hex << code;
    }
    writer->Release();
}
