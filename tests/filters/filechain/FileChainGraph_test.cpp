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

// The source set to PGC 1 of title set 1 in a read mode; its title
// interface (the caller releases it), null without one.
IMultiFileSource* Pgc1(IBaseFilter* source, int readMode)
{
    IMultiFileSource* dvd = nullptr;
    if (FAILED(source->QueryInterface(IID_IMultiFileSource, reinterpret_cast<void**>(&dvd))))
        return nullptr;
    dvd->GetSomeParam();
    dvd->ResetStreams();
    dvd->SetTitle(1);
    dvd->SetPgc(1);
    dvd->SetReadMode(readMode);
    return dvd;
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
    IMultiFileSource* dvd = Pgc1(source, 2);
    ASSERT_NE(dvd, nullptr);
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

TEST_F(FileChainGraph, TitleModeExtractsEachStreamAsFfmpegCopiesIt)
{
    // Through the splitter, which reads the start and later windows while
    // it connects before it plays the title.
    IBaseFilter* source = LoadedSource(writeList({fixture("dvd/VIDEO_TS/VTS_01_1.VOB")}));
    ASSERT_NE(source, nullptr);
    const std::string dir = scratch();
    IMultiFileSource* dvd = Pgc1(source, 1);
    ASSERT_NE(dvd, nullptr);
    // The table is keyed by stream number: AC-3 0 and MPEG audio 1.
    dvd->AddAudioStream((dir + "a.ac3").c_str(), 0, 0);
    dvd->AddAudioStream((dir + "c1.mp2").c_str(), 2, 1);
    dvd->AddSubtitleStream((dir + "s0.sup").c_str(), 0);
    dvd->AddSubtitleStream((dir + "s3.sup").c_str(), 3);
    dvd->Release();
    {
        SplitterGraph graph;
        ASSERT_EQ(graph.OpenSource(source, true), S_OK);
        source->Release();
        ASSERT_EQ(graph.RunToCompletion(), S_OK);
    }
    const struct {
        const char* file;
        const char* copy;
    } streams[] = {{"a.ac3", "pgc1.ac3"}, {"c1.mp2", "pgc1.c1.mp2"}, {"s0.sup", "pgc1.sub0"}, {"s3.sup", "pgc1.sub3"}};
    for (const auto& s : streams) {
        const std::vector<BYTE> got = fileBytes(dir + s.file), want = fixtureBytes(s.copy);
        EXPECT_EQ(got.size(), want.size()) << s.file;
        EXPECT_TRUE(got == want) << s.file;
    }
}
