// Output pins by stream kind and IAMStreamSelect: counting, naming and
// enabling streams, and following a transport-stream program.
#include "SplitterGraph.h"

#include "MemoryAsyncReader.h"

#include <MpegDemuxFilter.h>

#include <gtest/gtest.h>

namespace {

// Opens recorded streams in a filter graph and checks that the splitter's stream selection agrees
// with the pins it offers and the bytes they deliver. InfoOf fetches one stream entry and hands it
// back by value, so the tests compare plain fields. The graph tests select a stream after the
// graph is opened and before it runs, then compare each pin's payload with an elementary stream
// fixture. The last test creates the filter alone, with no graph around it.
struct StreamInfo {
    HRESULT hr = E_FAIL;
    std::wstring name;
    DWORD flags = 0xFFFF;
    DWORD group = 0xFFFF;
    LCID lcid = 0xFFFF;
    GUID subtype = GUID_NULL;
    bool typed = false;
};

// The fields start at values that no expected answer uses, so a field left unwritten can be told
// from one set to zero: past the last stream, flags still reads 0xFFFF.
StreamInfo InfoOf(IAMStreamSelect* select, long index)
{
    StreamInfo info;
    AM_MEDIA_TYPE* mt = nullptr;
    WCHAR* name = nullptr;
    IUnknown* object = reinterpret_cast<IUnknown*>(1);
    IUnknown* unk = reinterpret_cast<IUnknown*>(1);
    info.hr = select->Info(index, &mt, &info.flags, &info.lcid, &info.group, &name, &object, &unk);
    if (name) {
        info.name = name;
        // The caller owns the name and the media type that Info returns, so both are copied out
        // and freed here.
        CoTaskMemFree(name);
    }
    if (mt) {
        info.typed = true;
        info.subtype = mt->subtype;
        DeleteMediaType(mt);
    }
    return info;
}

TEST_F(SplitterGraphTest, ProgramStreamWithTwoAudioStreamsOffersOnePinPerKind)
{
    ASSERT_EQ(graph.Open(FixturePath("mpeg2_two_audio.mpg")), S_OK);
    const std::vector<std::wstring> names = graph.OutputPinNames();
    ASSERT_EQ(names, (std::vector<std::wstring>{L"Video", L"Audio", L"Subtitle"}));
    IBaseFilter* filter = graph.SplitterFilter();
    IEnumPins* pins = nullptr;
    ASSERT_EQ(filter->EnumPins(&pins), S_OK);
    // One slot more than the expected four pins, so that a surplus pin would show up in fetched.
    IPin* all[5] = {};
    ULONG fetched = 0;
    pins->Next(5, all, &fetched);
    pins->Release();
    EXPECT_EQ(fetched, 4u);  // the input pin comes last
    // Starts as the wrong direction, so the check below fails when fewer pins came back and
    // QueryDirection was never called.
    PIN_DIRECTION dir = PINDIR_OUTPUT;
    if (fetched == 4)
        all[3]->QueryDirection(&dir);
    EXPECT_EQ(dir, PINDIR_INPUT);
    for (IPin* p : all)
        if (p)
            p->Release();

    IAMStreamSelect* select = graph.Splitter<IAMStreamSelect>(IID_IAMStreamSelect);
    ASSERT_NE(select, nullptr);
    DWORD count = 0;
    EXPECT_EQ(select->Count(&count), S_OK);
    EXPECT_EQ(count, 4u);

    // Indices run on across the kinds while the group is the same within one kind: both audio
    // streams are in group 1, and just one of them is enabled.
    struct Expected {
        long index;
        const wchar_t* name;
        DWORD flags;
        DWORD group;
    } expected[] = {
        {0, L"Video (0000,e0,00)", AMSTREAMSELECTINFO_ENABLED | AMSTREAMSELECTINFO_EXCLUSIVE, 0},
        {1, L"Audio (0000,c0,00)", AMSTREAMSELECTINFO_ENABLED | AMSTREAMSELECTINFO_EXCLUSIVE, 1},
        {2, L"Audio (0000,c1,00)", 0, 1},
        {3, L"Subtitle (0000,00,00)", AMSTREAMSELECTINFO_ENABLED | AMSTREAMSELECTINFO_EXCLUSIVE, 2},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.index);
        const StreamInfo info = InfoOf(select, e.index);
        EXPECT_EQ(info.hr, S_OK);
        EXPECT_EQ(info.name, e.name);
        EXPECT_EQ(info.flags, e.flags);
        EXPECT_EQ(info.group, e.group);
        EXPECT_EQ(info.lcid, 0u);
        EXPECT_TRUE(info.typed);
    }
    // Past the last stream nothing is filled.
    const StreamInfo past = InfoOf(select, 4);
    EXPECT_EQ(past.hr, S_OK);
    EXPECT_TRUE(past.name.empty());
    EXPECT_EQ(past.flags, 0xFFFFu);
    EXPECT_EQ(select->Enable(2, 0), E_NOTIMPL);
    // An index out of range at either end gives S_FALSE, which SUCCEEDED accepts; a caller has to
    // compare with S_OK to know that a stream was switched.
    EXPECT_EQ(select->Enable(4, AMSTREAMSELECTENABLE_ENABLE), S_FALSE);
    EXPECT_EQ(select->Enable(-1, AMSTREAMSELECTENABLE_ENABLE), S_FALSE);

    // The second audio stream takes over the audio pin: its first sample
    // announces its type, and the pin delivers that stream.
    ASSERT_EQ(select->Enable(2, AMSTREAMSELECTENABLE_ENABLE), S_OK);
    // Enabling one stream of a group clears the flags of the one that had the pin.
    EXPECT_EQ(InfoOf(select, 1).flags, 0u);
    EXPECT_EQ(InfoOf(select, 2).flags, DWORD(AMSTREAMSELECTINFO_ENABLED | AMSTREAMSELECTINFO_EXCLUSIVE));
    select->Release();
    ASSERT_EQ(graph.RunToCompletion(), S_OK);
    const std::vector<kit::CapturedSample> audio = graph.Sink(L"Audio")->Samples();
    ASSERT_FALSE(audio.empty());
    EXPECT_TRUE(audio[0].typeChanged);
    EXPECT_TRUE(audio[0].discontinuity);
    for (size_t i = 1; i < audio.size(); ++i)
        EXPECT_FALSE(audio[i].typeChanged);
    // The fixture names count from zero, so audio1 is the second audio stream, c1.
    EXPECT_TRUE(SplitterGraph::Payload(graph.Sink(L"Audio")) == LoadFilterFixture("mpeg2_two_audio.mpg.audio1.es"));
    // The empty sub-picture entry gets no packets; its pin only ends.
    EXPECT_TRUE(graph.Sink(L"Subtitle")->Samples().empty());
    EXPECT_TRUE(graph.Sink(L"Subtitle")->EndOfStreamSeen());
}

TEST_F(SplitterGraphTest, SelectingAudioOfAnotherProgramMovesTheVideoPinThere)
{
    ASSERT_EQ(graph.Open(FixturePath("transport_two_programs.ts")), S_OK);
    IAMStreamSelect* select = graph.Splitter<IAMStreamSelect>(IID_IAMStreamSelect);
    ASSERT_NE(select, nullptr);
    DWORD count = 0;
    ASSERT_EQ(select->Count(&count), S_OK);
    ASSERT_EQ(count, 5u);  // two video, two audio, the empty sub-picture entry
    EXPECT_EQ(InfoOf(select, 3).name, L"Audio (0103,c0,00)");
    EXPECT_EQ(InfoOf(select, 1).flags, 0u);

    // Only the audio stream at index 3 is asked for; the video flags must then move from index 0
    // to index 1 without a call of their own.
    ASSERT_EQ(select->Enable(3, AMSTREAMSELECTENABLE_ENABLE), S_OK);
    EXPECT_EQ(InfoOf(select, 1).flags, DWORD(AMSTREAMSELECTINFO_ENABLED | AMSTREAMSELECTINFO_EXCLUSIVE));
    EXPECT_EQ(InfoOf(select, 0).flags, 0u);
    select->Release();

    ASSERT_EQ(graph.RunToCompletion(), S_OK);
    EXPECT_TRUE(SplitterGraph::Payload(graph.Sink(L"Video")) ==
                LoadFilterFixture("transport_two_programs.ts.video1.es"));
    EXPECT_TRUE(SplitterGraph::Payload(graph.Sink(L"Audio")) ==
                LoadFilterFixture("transport_two_programs.ts.audio1.es"));
}

// Before an input is connected there is no parser: nothing to count, name
// or enable, and nothing is touched.
TEST(SplitterStreamSelect, AnswersWithoutAnInput)
{
    // Declared outside the inner block so that COM outlives the filter, which goes away with the
    // Release at the end of that block.
    ComScope com;
    {
        HRESULT hr = E_FAIL;
        CUnknown* object = MpegDemuxFilter::CreateInstance(nullptr, &hr);
        ASSERT_EQ(hr, S_OK);
        IAMStreamSelect* select = nullptr;
        // A new CUnknown has a reference count of zero; this query takes the first reference, and
        // releasing select therefore destroys the filter, which LiveCount confirms.
        ASSERT_EQ(object->NonDelegatingQueryInterface(IID_IAMStreamSelect, reinterpret_cast<void**>(&select)), S_OK);
        DWORD count = 7;
        EXPECT_EQ(select->Count(&count), S_OK);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(select->Count(nullptr), E_POINTER);
        EXPECT_EQ(InfoOf(select, 0).hr, S_OK);
        EXPECT_EQ(select->Enable(0, AMSTREAMSELECTENABLE_ENABLE), S_FALSE);
        select->Release();
    }
    EXPECT_EQ(DemuxFilterBase::LiveCount(), 0);
}

}  // namespace
