// The editing timeline wrappers over the registered timeline and render
// engine (our editing services module in the test prefix).
#include <gtest/gtest.h>

#include "MediaGraphTestSupport.h"
#include "nAMTimeline.h"
#include "nMediaType.h"

#include <vector>

namespace {

// REFERENCE_TIME counts units of 100 ns, so one second is 10,000,000 of them.
const LONGLONG kSecond = 10000000;

// Where a source sits on the timeline. Which part of its file it shows is a separate pair, the
// media times, read through GetMediaTimes.
struct Placed {
    LONGLONG start, stop;
};

// A timeline with one group holding one track.
struct OneTrack {
    // Members are built in this order and destroyed in reverse, so the COM scope outlives the
    // timeline and track declared after it.
    ComScope com;
    DES::nAMTimeline timeline;
    DES::nAMTimelineTrack track;

    // The ASSERT macros of gtest return from the function and cannot be used in a constructor, so
    // a failed step is recorded here and construction goes on.
    OneTrack()
    {
        EXPECT_TRUE(timeline.Create());
        IAMTimelineObj* group = timeline.AddGroup(44100);
        EXPECT_NE(group, nullptr);
        DES::nAMTimelineGroup g(group);
        IAMTimelineObj* node = g.m_Comp.AddTrack(timeline.GetTimeline());
        EXPECT_NE(node, nullptr);
        track.Attach(node);
    }
    // With start and stop left at 0 no place is given, and AddSource puts the source after the
    // last one for its media length: Add(5 s, 8 s) behind a source that stops at 10 s lands at
    // 10-13 s.
    IAMTimelineObj* Add(LONGLONG mediaStart, LONGLONG mediaStop, LONGLONG start = 0, LONGLONG stop = 0)
    {
        DES::MediaTimes media(mediaStart, mediaStop), place(start, stop);
        return track.AddSource(timeline.GetTimeline(), "clip.avi", &media, &place, 0);
    }
    std::vector<Placed> Layout()
    {
        std::vector<Placed> out;
        // Reads the places back from the track in index order instead of remembering what was
        // added, so that moves and splits by RemoveRange show up.
        for (long i = 0; i < track.GetSourceCount(); i++) {
            DES::iAMTimelineObj obj(track.GetSource(i));
            DES::MediaTimes t = obj.GetStartStop();
            out.push_back({t.m_Start, t.m_Stop});
        }
        return out;
    }
};

void ExpectLayout(const std::vector<Placed>& got, const std::vector<Placed>& want)
{
    // A size mismatch returns here, before the loop could read past the shorter list. It leaves
    // only this helper; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i].start, want[i].start) << "source " << i;
        EXPECT_EQ(got[i].stop, want[i].stop) << "source " << i;
    }
}

TEST(EditingTimeline, SourcesGoAfterTheLastOneOrWhereTheyAreTold)
{
    OneTrack t;
    ASSERT_NE(t.Add(0, 10 * kSecond), nullptr);  // empty track: at 0 with the media length
    ASSERT_NE(t.Add(5 * kSecond, 8 * kSecond), nullptr);  // from the last stop, 10 s
    ExpectLayout(t.Layout(), {{0, 10 * kSecond}, {10 * kSecond, 13 * kSecond}});
    // The duration is the stop of the last source, 10 + 3 = 13 s.
    EXPECT_EQ(t.timeline.GetDuration(), 13 * kSecond);

    DES::nAMTimelineSrc src(t.track.GetSource(1));
    BSTR name = nullptr;
    ASSERT_EQ(static_cast<IAMTimelineSrc*>(src.m_Src)->GetMediaName(&name), S_OK);
    EXPECT_STREQ(name, L"clip.avi");
    // GetMediaName hands over a string that the caller has to free.
    SysFreeString(name);
    REFERENCE_TIME ms = 0, me = 0;
    static_cast<IAMTimelineSrc*>(src.m_Src)->GetMediaTimes(&ms, &me);
    // The media times stay 5-8 s although the source was placed at 10-13 s.
    EXPECT_EQ(ms, 5 * kSecond);
    EXPECT_EQ(me, 8 * kSecond);
    EXPECT_EQ(t.track.GetSource(2), nullptr);

    // Given times are used as given, also over another source.
    DES::iAMTimelineObj given(t.Add(0, 2 * kSecond, 4 * kSecond, 7 * kSecond));
    DES::MediaTimes placed = given.GetStartStop();
    EXPECT_EQ(placed.m_Start, 4 * kSecond);
    EXPECT_EQ(placed.m_Stop, 7 * kSecond);
    // The new source at 4-7 s lies over the first one at 0-10 s, and both are kept.
    EXPECT_EQ(t.track.GetSourceCount(), 3);
}

TEST(EditingTimeline, RemoveRangeClosesTheGap)
{
    OneTrack t;
    t.Add(0, kSecond, 0, kSecond);
    t.Add(0, 3 * kSecond, 6 * kSecond, 9 * kSecond);
    t.Add(0, 2 * kSecond, 10 * kSecond, 12 * kSecond);
    // The cut is 3 s long and lies wholly in the gap between 1 s and 6 s. Sources behind it move
    // left by that length, 6-9 s to 3-6 s and 10-12 s to 7-9 s, while the first one stays; 2 s of
    // the gap remain.
    DES::MediaTimes cut(2 * kSecond, 5 * kSecond);
    EXPECT_TRUE(t.track.RemoveRange(&cut));
    ExpectLayout(t.Layout(), {{0, kSecond}, {3 * kSecond, 6 * kSecond}, {7 * kSecond, 9 * kSecond}});
    // After the last source: nothing moves.
    DES::MediaTimes late(20 * kSecond, 25 * kSecond);
    EXPECT_TRUE(t.track.RemoveRange(&late));
    ExpectLayout(t.Layout(), {{0, kSecond}, {3 * kSecond, 6 * kSecond}, {7 * kSecond, 9 * kSecond}});
}

TEST(EditingTimeline, RemoveRangeMovesOverlappingSourcesAlike)
{
    OneTrack t;
    t.Add(0, 5 * kSecond, 5 * kSecond, 10 * kSecond);
    t.Add(0, 3 * kSecond, 6 * kSecond, 9 * kSecond);  // inside the one before
    t.Add(0, 2 * kSecond, 12 * kSecond, 14 * kSecond);
    // The cut ends exactly where the first source starts, so nothing is trimmed and each source
    // moves by the same 3 s: 5-10 to 2-7, 6-9 to 3-6 and 12-14 to 9-11. The second one starts
    // before the first one stops, and that overlap must survive the move.
    DES::MediaTimes cut(2 * kSecond, 5 * kSecond);
    EXPECT_TRUE(t.track.RemoveRange(&cut));
    ExpectLayout(t.Layout(), {{2 * kSecond, 7 * kSecond}, {3 * kSecond, 6 * kSecond}, {9 * kSecond, 11 * kSecond}});
}

TEST(EditingTimeline, RemoveRangeInsideASourceSplitsItAndMovesTheMediaTimes)
{
    OneTrack t;
    t.Add(20 * kSecond, 30 * kSecond);  // 0-10 s showing 20-30 s
    // The cut leaves a head at 0-2 s and a tail that was at 5-10 s and moves to 2-7 s. The tail's
    // media start has to advance as well, 20 + 5 = 25 s, or it would show the wrong part of the
    // file; its media stop stays at 30 s.
    DES::MediaTimes cut(2 * kSecond, 5 * kSecond);
    EXPECT_TRUE(t.track.RemoveRange(&cut));
    ExpectLayout(t.Layout(), {{0, 2 * kSecond}, {2 * kSecond, 7 * kSecond}});
    DES::nAMTimelineSrc tail(t.track.GetSource(1));
    REFERENCE_TIME ms = 0, me = 0;
    static_cast<IAMTimelineSrc*>(tail.m_Src)->GetMediaTimes(&ms, &me);
    EXPECT_EQ(ms, 25 * kSecond);
    EXPECT_EQ(me, 30 * kSecond);
}

TEST(EditingTimeline, ProcessTracksCutsVideoAndAudioAlike)
{
    ComScope com;
    DES::nAMTimeline timeline;
    ASSERT_TRUE(timeline.Create());
    SIZE size = {352, 288};
    DES::nAMTimelineGroup video(timeline.AddVideoGroup(24, size, 25.0));
    DES::nAMTimelineGroup audio(timeline.AddGroup(44100));
    DES::nAMTimelineTrack vt(video.m_Comp.AddTrack(timeline.GetTimeline()));
    DES::nAMTimelineTrack at(audio.m_Comp.AddTrack(timeline.GetTimeline()));
    for (DES::nAMTimelineTrack* tr : {&vt, &at}) {
        // The default-constructed times give no place, so on each track a.avi goes to 0-4 s and
        // b.avi to 4-8 s.
        DES::MediaTimes m(0, 4 * kSecond), none;
        ASSERT_NE(tr->AddSource(timeline.GetTimeline(), "a.avi", &m, &none, 0), nullptr);
        ASSERT_NE(tr->AddSource(timeline.GetTimeline(), "b.avi", &m, &none, 0), nullptr);
    }
    // The cut crosses the border at 4 s: a.avi keeps its first second, and b.avi loses its first
    // second, leaving 5-8 s, which moves left by 4 s to 1-4 s. Both tracks must change alike or
    // picture and sound would no longer match; the duration drops from 8 s to 4 s.
    DES::MediaTimes cut(kSecond, 5 * kSecond);
    EXPECT_TRUE(timeline.ProcessTracks(&cut));
    for (DES::nAMTimelineTrack* tr : {&vt, &at}) {
        ASSERT_EQ(tr->GetSourceCount(), 2);
        EXPECT_EQ(DES::iAMTimelineObj(tr->GetSource(0)).GetStartStop().m_Stop, kSecond);
        DES::MediaTimes second = DES::iAMTimelineObj(tr->GetSource(1)).GetStartStop();
        EXPECT_EQ(second.m_Start, kSecond);
        EXPECT_EQ(second.m_Stop, 4 * kSecond);
    }
    EXPECT_EQ(timeline.GetDuration(), 4 * kSecond);
}

TEST(EditingTimeline, GroupsCarryTheirTypes)
{
    ComScope com;
    DES::nAMTimeline timeline;
    EXPECT_EQ(timeline.AddGroup(44100), nullptr);  // no timeline yet
    ASSERT_TRUE(timeline.Create());
    DES::nAMTimelineGroup audio(timeline.AddGroup(48000));
    AM_MEDIA_TYPE mt = {};
    ASSERT_TRUE(audio.m_Group.GetMediaType(&mt));
    EXPECT_EQ(mt.majortype, MEDIATYPE_Audio);
    EXPECT_EQ(mt.subtype, MEDIASUBTYPE_PCM);
    // Checked with ASSERT before the cast, because the format block may be read as a WAVEFORMATEX
    // only when the format type says so.
    ASSERT_EQ(mt.formattype, FORMAT_WaveFormatEx);
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
    EXPECT_EQ(wf->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(wf->nChannels, 2);
    EXPECT_EQ(wf->nSamplesPerSec, 48000u);
    // Two channels of 16 bits make blocks of 4 bytes, and 48000 * 4 = 192000 bytes per second.
    EXPECT_EQ(wf->nAvgBytesPerSec, 192000u);
    EXPECT_EQ(wf->nBlockAlign, 4);
    EXPECT_EQ(wf->wBitsPerSample, 16);
    // The format block belongs to the caller once GetMediaType has filled the type, so it is freed
    // here.
    CoTaskMemFree(mt.pbFormat);

    SIZE size = {704, 576};
    DES::nAMTimelineGroup video(timeline.AddVideoGroup(24, size, 25.0));
    AM_MEDIA_TYPE vt = {};
    ASSERT_TRUE(video.m_Group.GetMediaType(&vt));
    EXPECT_EQ(vt.subtype, MEDIASUBTYPE_RGB24);
    ASSERT_EQ(vt.formattype, FORMAT_VideoInfo);
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(vt.pbFormat);
    EXPECT_EQ(vih->bmiHeader.biWidth, 704);
    EXPECT_EQ(vih->bmiHeader.biHeight, 576);
    EXPECT_EQ(vih->bmiHeader.biBitCount, 24);
    // The frame time in units of 100 ns: 10,000,000 / 25 = 400000.
    EXPECT_EQ(vih->AvgTimePerFrame, 400000);
    CoTaskMemFree(vt.pbFormat);
    double fps = 0;
    static_cast<IAMTimelineGroup*>(video.m_Group)->GetOutputFPS(&fps);
    EXPECT_DOUBLE_EQ(fps, 25.0);

    // The export group: its type is the recompress format as well.
    DirectShow::nMediaType exportType;
    exportType.SetRGBVideo(24, size);
    exportType.subtype = MEDIASUBTYPE_RGB24;
    exportType.SetFrameRate(30.0);
    DES::nAMTimelineGroup exportGroup(timeline.AddRecompressGroup(&exportType));
    // Starts as FALSE so that a call which fails without writing to it also fails the check.
    WINBOOL set = FALSE;
    static_cast<IAMTimelineGroup*>(exportGroup.m_Group)->IsSmartRecompressFormatSet(&set);
    EXPECT_TRUE(set);
    static_cast<IAMTimelineGroup*>(exportGroup.m_Group)->GetOutputFPS(&fps);
    // A frame time in whole units of 100 ns cannot express 30 fps exactly: 333333 gives about
    // 30.00003, so a small difference is allowed.
    EXPECT_NEAR(fps, 30.0, 1e-3);
}

TEST(EditingTimeline, SizeSetterReportsAnEmptySize)
{
    SIZE s = {};
    // True means that the size is empty, here through the zero width, so it must not be read as
    // success.
    EXPECT_TRUE(DES::SetSize(s, 0, 288));
    EXPECT_FALSE(DES::SetSize(s, 352, 288));
    EXPECT_EQ(s.cx, 352);
    EXPECT_EQ(s.cy, 288);
}

// An engine that records what is called on it.
class RecordingEngine : public IRenderEngine {
public:
    // Only ScrapIt and Release add entries. QueryInterface and AddRef leave none, so the holder's
    // own query does not shift the positions checked below.
    std::vector<std::string> calls;
    LONG refs = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IRenderEngine) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Recorded and counted but never deleted, since the engine is a stack object that the test
        // inspects afterwards.
        calls.push_back("Release");
        return static_cast<ULONG>(--refs);
    }
    HRESULT STDMETHODCALLTYPE ScrapIt() override
    {
        calls.push_back("ScrapIt");
        return S_OK;
    }
// IRenderEngine is abstract, so the remaining methods need bodies before an engine can be made.
// The argument is a method name with its parameter list; commas inside those parentheses do not
// split it.
#define MVX_UNUSED_ENGINE_CALL(sig)                                                                                    \
    HRESULT STDMETHODCALLTYPE sig override                                                                             \
    {                                                                                                                  \
        return E_NOTIMPL;                                                                                              \
    }
    MVX_UNUSED_ENGINE_CALL(SetTimelineObject(IAMTimeline*))
    MVX_UNUSED_ENGINE_CALL(GetTimelineObject(IAMTimeline**))
    MVX_UNUSED_ENGINE_CALL(GetFilterGraph(IGraphBuilder**))
    MVX_UNUSED_ENGINE_CALL(SetFilterGraph(IGraphBuilder*))
    MVX_UNUSED_ENGINE_CALL(SetInterestRange(REFERENCE_TIME, REFERENCE_TIME))
    MVX_UNUSED_ENGINE_CALL(SetInterestRange2(REFTIME, REFTIME))
    MVX_UNUSED_ENGINE_CALL(SetRenderRange(REFERENCE_TIME, REFERENCE_TIME))
    MVX_UNUSED_ENGINE_CALL(SetRenderRange2(REFTIME, REFTIME))
    MVX_UNUSED_ENGINE_CALL(GetGroupOutputPin(LONG, IPin**))
    MVX_UNUSED_ENGINE_CALL(RenderOutputPins())
    MVX_UNUSED_ENGINE_CALL(GetVendorString(BSTR*))
    MVX_UNUSED_ENGINE_CALL(ConnectFrontEnd())
    MVX_UNUSED_ENGINE_CALL(SetSourceConnectCallback(IGrfCache*))
    MVX_UNUSED_ENGINE_CALL(SetDynamicReconnectLevel(LONG))
    MVX_UNUSED_ENGINE_CALL(DoSmartRecompression())
    MVX_UNUSED_ENGINE_CALL(UseInSmartRecompressionGraph())
    MVX_UNUSED_ENGINE_CALL(SetSourceNameValidation(BSTR, IMediaLocator*, LONG))
    MVX_UNUSED_ENGINE_CALL(Commit())
    MVX_UNUSED_ENGINE_CALL(Decommit())
    MVX_UNUSED_ENGINE_CALL(GetCaps(LONG, LONG*))
#undef MVX_UNUSED_ENGINE_CALL
};

TEST(EditingTimeline, TheEngineIsScrappedBeforeItsLastRelease)
{
    DES::nRenderEngine empty;
    EXPECT_FALSE(empty.Release());

    RecordingEngine engine;
    {
        DES::nRenderEngine holder(&engine);
        // IsValid makes the holder take its reference; without one, Release would have no engine
        // to scrap.
        ASSERT_TRUE(holder.IsValid());
        EXPECT_TRUE(holder.Release());
        EXPECT_FALSE(holder.Release());
    }
    // Exactly two entries show that neither the second Release nor the holder's destructor touched
    // the engine again. ScrapIt needs a live interface, so it has to come before the Release that
    // gives the reference up.
    ASSERT_EQ(engine.calls.size(), 2u);
    EXPECT_EQ(engine.calls[0], "ScrapIt");
    EXPECT_EQ(engine.calls[1], "Release");
    EXPECT_EQ(engine.refs, 1);

    ComScope com;
    // The same order against the registered engine; the COM scope above is declared first so that
    // it outlives this holder.
    DES::nRenderEngine real;
    ASSERT_TRUE(real.Create());
    EXPECT_TRUE(real.Release());
}

}  // namespace
