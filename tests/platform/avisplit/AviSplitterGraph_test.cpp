// The registered AVI splitter in Wine's graph: intelligent connect finds it
// before the platform's own for AVI streams, it delivers every chunk with
// its time and key flag to sinks of the test kit, and a seek starts the
// video at the key frame before the asked time.
#include "AviSplitterFilter.h"
#include "TestFiles.h"

#include <CaptureSink.h>
#include <GraphWait.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Plays the fixture through a DirectShow graph and compares what reaches the capture sinks with
// ffprobe's list. Build has to come first: it connects source and splitter, then puts sink 0
// behind the first output pin and sink 1 behind the second. A seek goes between Build and
// RunToEnd, and samples are read once RunToEnd has returned. The splitter is created by its CLSID,
// so it must be registered before these tests run. The mapper test builds no graph and only asks
// which filter is listed first.
const REFERENCE_TIME kSecond = 10000000;

// Accepts null and clears the pointer, so TearDown also works after a Build that stopped at a
// failed assertion.
template <class T> void Release(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

// The returned pin carries a reference that the caller must release. skip counts only pins of the
// wanted direction, so a skip of 1 gives the second output pin; with too few pins the result is
// null.
IPin* FirstPin(IBaseFilter* filter, PIN_DIRECTION wanted, int skip = 0)
{
    IEnumPins* pins = nullptr;
    IPin* found = nullptr;
    if (FAILED(filter->EnumPins(&pins)))
        return nullptr;
    for (IPin* pin = nullptr; !found && pins->Next(1, &pin, nullptr) == S_OK;) {
        PIN_DIRECTION direction;
        // The order of the tests matters: skip is lowered only once the direction has matched.
        // Each pin not chosen is released at once.
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted && skip-- == 0)
            found = pin;
        else
            pin->Release();
    }
    pins->Release();
    return found;
}

class AviSplitterGraphTest : public testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    // The interface pointers must go before CoUninitialize, after which COM objects may no longer
    // be used.
    void TearDown() override
    {
        for (IBaseFilter*& f : sinkFilters)
            Release(f);
        Release(splitter);
        Release(graph);
        CoUninitialize();
    }
    // File Source (Async.) on the fixture -> the registered splitter -> a
    // capture sink behind each of its output pins.
    void Build(const char* name)
    {
        ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                                  reinterpret_cast<void**>(&graph)));
        const std::string path = mvxtest::fixturePath("avisplit", name);
        const std::wstring wide(path.begin(), path.end());
        IBaseFilter* source = nullptr;
        ASSERT_HRESULT_SUCCEEDED(graph->AddSourceFilter(wide.c_str(), L"Source", &source));
        ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_AviSplitterStandIn, nullptr, CLSCTX_INPROC_SERVER,
                                                  IID_IBaseFilter, reinterpret_cast<void**>(&splitter)));
        ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(splitter, L"AVI Splitter"));
        IPin* out = FirstPin(source, PINDIR_OUTPUT);
        IPin* in = FirstPin(splitter, PINDIR_INPUT);
        // ConnectDirect puts no other filter between the two pins, so the splitter itself has to
        // accept the source. The result is checked only after the releases, because a failed
        // assertion leaves the function.
        const HRESULT hr = graph->ConnectDirect(out, in, nullptr);
        Release(out);
        Release(in);
        Release(source);
        ASSERT_HRESULT_SUCCEEDED(hr);
        // The output pins are looked up after the input is connected, as the streams are known
        // only from the file.
        for (int n = 0; n < 2; ++n) {
            IPin* pin = FirstPin(splitter, PINDIR_OUTPUT, n);
            ASSERT_NE(pin, nullptr) << n;
            const HRESULT connected =
                kit::CaptureSink::ConnectBehind(graph, pin, n ? L"Sound" : L"Picture", &sinks[n], &sinkFilters[n]);
            Release(pin);
            ASSERT_HRESULT_SUCCEEDED(connected) << n;
        }
    }
    void RunToEnd()
    {
        // The event code is checked as well, because a graph can also end through an error or an
        // abort.
        long code = 0;
        ASSERT_EQ(kit::RunGraphToEnd(graph, &code, 60000), S_OK);
        ASSERT_EQ(code, EC_COMPLETE);
    }

    IGraphBuilder* graph = nullptr;
    IBaseFilter* splitter = nullptr;
    kit::CaptureSink* sinks[2] = {};
    IBaseFilter* sinkFilters[2] = {};
};

std::vector<std::pair<size_t, bool>> ProbedPackets()
{
    std::ifstream in(mvxtest::fixturePath("avisplit", "xvid.packets"));
    std::vector<std::pair<size_t, bool>> packets;
    // stoul stops at the comma, so the whole line can be passed: "1234,K__" gives 1234 and true.
    for (std::string line; std::getline(in, line);)
        packets.emplace_back(std::stoul(line), line[line.find(',') + 1] == 'K');
    return packets;
}

TEST_F(AviSplitterGraphTest, IntelligentConnectFindsItFirstForAviStreams)
{
    IFilterMapper2* mapper = nullptr;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                              reinterpret_cast<void**>(&mapper)));
    // One pair of major type and subtype, which is why the call below passes a count of 1.
    const GUID types[2] = {MEDIATYPE_Stream, MEDIASUBTYPE_Avi};
    IEnumMoniker* monikers = nullptr;
    // The mapper lists matches by falling merit, so the first moniker is the filter that
    // intelligent connect tries first. The lowest merit asked for is one above MERIT_DO_NOT_USE,
    // which leaves out filters that automatic connection ignores.
    ASSERT_HRESULT_SUCCEEDED(mapper->EnumMatchingFilters(&monikers, 0, TRUE, MERIT_DO_NOT_USE + 1, TRUE, 1, types,
                                                         nullptr, nullptr, FALSE, FALSE, 0, nullptr, nullptr, nullptr));
    IMoniker* first = nullptr;
    ASSERT_EQ(monikers->Next(1, &first, nullptr), S_OK);
    IPropertyBag* bag = nullptr;
    ASSERT_HRESULT_SUCCEEDED(first->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)));
    VARIANT clsid;
    VariantInit(&clsid);
    ASSERT_HRESULT_SUCCEEDED(bag->Read(L"CLSID", &clsid, nullptr));
    CLSID found = GUID_NULL;
    // The property bag gives the CLSID as text, so it is parsed before it is compared; the string
    // is freed by VariantClear afterwards.
    CLSIDFromString(clsid.bstrVal, &found);
    EXPECT_EQ(found, CLSID_AviSplitterStandIn);
    VariantClear(&clsid);
    bag->Release();
    first->Release();
    monikers->Release();
    mapper->Release();
}

TEST_F(AviSplitterGraphTest, DeliversEveryChunkWithItsTimeAndKeyFlag)
{
    Build("xvid.avi");
    RunToEnd();
    const std::vector<std::pair<size_t, bool>> probed = ProbedPackets();
    const std::vector<kit::CapturedSample> video = sinks[0]->Samples();
    ASSERT_EQ(video.size(), probed.size());
    for (size_t n = 0; n < video.size(); ++n) {
        EXPECT_EQ(video[n].data.size(), probed[n].first) << n;
        EXPECT_EQ(video[n].sync, probed[n].second) << n;
        EXPECT_TRUE(video[n].hasTime);
        EXPECT_EQ(video[n].start, static_cast<REFERENCE_TIME>(n) * kSecond / 25) << n;
    }
    size_t bytes = 0;
    for (const kit::CapturedSample& s : sinks[1]->Samples())
        bytes += s.data.size();
    // 1764000 bytes for 10 s of 16-bit stereo. Only the sum is checked, not how it is divided into
    // samples.
    EXPECT_EQ(bytes, 10u * 44100 * 4);
}

TEST_F(AviSplitterGraphTest, ASeekStartsTheVideoAtTheKeyFrameBeforeIt)
{
    Build("xvid.avi");
    IMediaSeeking* seeking = nullptr;
    graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
    // From 4.5 s to 6 s, or 45000000 to 60000000, set before the graph runs so that the whole run
    // is this segment.
    LONGLONG start = kSecond * 9 / 2, stop = kSecond * 6;
    ASSERT_HRESULT_SUCCEEDED(
        seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning));
    seeking->Release();
    RunToEnd();
    const std::vector<kit::CapturedSample> video = sinks[0]->Samples();
    ASSERT_FALSE(video.empty());
    // Frame 100 at 4 s, half a second before the segment's start.
    EXPECT_TRUE(video.front().sync);
    // Sample times count from the segment's start: 4 s less 4.5 s is -5000000. The negative time
    // marks frames that are needed for decoding but lie before the asked position.
    EXPECT_EQ(video.front().start, -kSecond / 2);
    // The stop at 6 s is frame 150, which is no longer delivered.
    EXPECT_EQ(video.size(), 50u);  // frames 100 .. 149
    const std::vector<kit::CapturedSample> sound = sinks[1]->Samples();
    ASSERT_FALSE(sound.empty());
    // The first sound sample has to span time 0, so sound is there from the segment's start.
    EXPECT_LE(sound.front().start, 0);
    EXPECT_GT(sound.front().stop, 0);
}

}  // namespace
