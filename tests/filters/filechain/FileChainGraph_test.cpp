// The registered multiple-file source in Wine's graph in front of the
// registered splitter, with kit sinks behind it: a list of a title's VOB
// parts and one PGC in DVD title mode deliver the video ffmpeg copies out
// of the same bytes, and a graph stopped and run again delivers again.
#include "FileChainTestUtil.h"

#include <SplitterGraph.h>
#include <SourceMessage.h>
#include <multifilesource.h>

#include <gtest/gtest.h>

using namespace fctest;

namespace {

IBaseFilter* LoadedSource(const std::string& list)
{
    IBaseFilter* f = nullptr;
    if (FAILED(CoCreateInstance(CLSID_MultiFileSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&f))))
        return nullptr;
    IFileSourceFilter* load = nullptr;
    f->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load));
    const std::wstring w = wide(list);
    const HRESULT hr = load ? load->Load(w.c_str(), nullptr) : E_NOINTERFACE;
    if (load)
        load->Release();
    if (FAILED(hr)) {
        f->Release();
        return nullptr;
    }
    return f;
}

std::vector<std::string> g_messages;
void Capture(const char* text, const char*, UINT)
{
    g_messages.push_back(text);
}

// The registered module's messages come here instead of message boxes.
class FileChainGraph : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_messages.clear();
        IBaseFilter* f = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_MultiFileSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&f)),
                  S_OK);
        f->Release();
        using SetFn = SourceMessageFn (*)(SourceMessageFn);
        auto set = reinterpret_cast<SetFn>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("filechain.dll"), "FileChainSetMessageFn")));
        ASSERT_NE(set, nullptr);
        set(Capture);
    }
    void TearDown() override { EXPECT_TRUE(g_messages.empty()) << g_messages.front(); }
    ComScope com;
};

}  // namespace

TEST_F(FileChainGraph, ListOfTitlePartsRunsTwice)
{
    IBaseFilter* source = LoadedSource(
        writeList({fixture("part_a.vob"), fixture("empty.vob"), fixture("part_b.vob"), fixture("part_c.vob")}));
    ASSERT_NE(source, nullptr);
    SplitterGraph graph;
    ASSERT_EQ(graph.OpenSource(source, true), S_OK);
    source->Release();
    const std::vector<BYTE> expected = fixtureBytes("title.m2v");
    ASSERT_FALSE(expected.empty());
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        kit::CaptureSink* video = graph.Sink(L"Video");
        ASSERT_NE(video, nullptr);
        ASSERT_NE(graph.Sink(L"Audio"), nullptr);
        video->ClearRecords();
        graph.Sink(L"Audio")->ClearRecords();
        ASSERT_EQ(graph.RunToCompletion(), S_OK);
        const std::vector<BYTE> got = SplitterGraph::Payload(video);
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
        // The splitter's one audio pin carries the stream it chose.
        const std::vector<BYTE> audio = SplitterGraph::Payload(graph.Sink(L"Audio"));
        EXPECT_TRUE(audio == fixtureBytes("title.ac3") || audio == fixtureBytes("title.c0.mp2") ||
                    audio == fixtureBytes("title.c1.mp2"))
            << audio.size() << " audio bytes";
        ASSERT_EQ(graph.Stop(), S_OK);
    }
}

TEST_F(FileChainGraph, TitleModeDeliversOnePgc)
{
    IBaseFilter* source = LoadedSource(writeList({fixture("dvd/VIDEO_TS/VTS_01_1.VOB")}));
    ASSERT_NE(source, nullptr);
    IMultiFileSource* dvd = nullptr;
    ASSERT_EQ(source->QueryInterface(IID_IMultiFileSource, reinterpret_cast<void**>(&dvd)), S_OK);
    dvd->GetSomeParam();
    dvd->ResetStreams();
    dvd->SetTitle(1);
    dvd->SetPgc(1);
    dvd->SetReadMode(2);
    dvd->Release();
    SplitterGraph graph;
    ASSERT_EQ(graph.OpenSource(source, true), S_OK);
    source->Release();
    ASSERT_EQ(graph.RunToCompletion(), S_OK);
    const std::vector<BYTE> expected = fixtureBytes("pgc1.m2v");
    const std::vector<BYTE> got = SplitterGraph::Payload(graph.Sink(L"Video"));
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}
