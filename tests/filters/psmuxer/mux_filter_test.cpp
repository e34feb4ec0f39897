// psmuxer from its registered DLL in Wine's graph: every standard from
// odd-sized samples, the elementary streams coming back whole, a slow sink,
// the failure paths of Run and of configuration, a volume end in mid-pass,
// the audio delay, IMux defaults and the saved state.
#include "MuxGraph.h"
#include "MuxTestStreams.h"

#include <MuxInterfaces.h>

#include <dshow_subtypes.h>

#include <gtest/gtest.h>

#include <cstring>
#include <objidl.h>

namespace {

const MuxInput kDvdVideo = {"dvd.m2v", MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO};
const MuxInput kDvdVideoEnd = {"dvd_end.m2v", MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO};
const MuxInput kSvcdVideo = {"svcd.m2v", MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO};
const MuxInput kVcdVideo = {"vcd.m1v", MEDIATYPE_Video, MEDIASUBTYPE_MPEG1Payload};
const MuxInput kDvdMp2 = {"dvd.mp2", MEDIATYPE_Audio, MEDIASUBTYPE_MPEG2_AUDIO};
const MuxInput kDvdAc3 = {"dvd.ac3", MEDIATYPE_Audio, MEDIASUBTYPE_DOLBY_AC3};
const MuxInput kVcdMp2 = {"vcd.mp2", MEDIATYPE_Audio, MEDIASUBTYPE_MPEG1Audio};
const MuxInput kShortMp2 = {"short.mp2", MEDIATYPE_Audio, MEDIASUBTYPE_MPEG1Audio};
const MuxInput kShortDvdMp2 = {"short48.mp2", MEDIATYPE_Audio, MEDIASUBTYPE_MPEG2_AUDIO};

struct MuxRun {
    HRESULT build = E_FAIL;
    HRESULT run = E_FAIL;
    HRESULT wait = E_FAIL;
    std::vector<BYTE> output;
    std::string status;
    int endOfStreams = 0;
    long code = 0;  // the graph's ending event
};

// The sample in the middle of an input, where a held-back source pauses.
int MiddleSample(const MuxInput& m)
{
    return int(FileSource(m.file, m.major, m.subtype).samples.size()) / 2;
}

MuxRun Multiplex(const MuxInput& video, const MuxInput& audio, int standard, int bitrate, int force, int delay = 0,
                 bool slow = false, bool pauseMidway = false)
{
    MuxRun r;
    MuxGraph g;
    // The pause comes while the video source holds its second half back
    // for 2 s (less than the multiplexer waits for data before it calls an
    // input failed): the multiplexer has the first half and no more,
    // however fast it runs.
    const int half = MiddleSample(video);
    r.build = pauseMidway ? g.BuildHolding(video, audio, half, 2000, slow) : g.Build(video, audio, slow);
    if (FAILED(r.build))
        return r;
    g.Mux()->put_Standard(standard);
    if (bitrate)
        g.Mux()->put_Bitrate(bitrate);
    g.Mux()->put_Force(force);
    g.Mux()->put_Delay(delay);
    r.run = g.Run();
    if (SUCCEEDED(r.run)) {
        if (pauseMidway) {
            // Filled up to the held one; the last filled is delivered
            // within the half second that follows.
            for (int i = 0; i < 60000 && g.VideoSamplesFilled() < half; ++i)
                Sleep(1);
            Sleep(500);
            g.Mux()->put_PauseOutput(1);
        }
        r.wait = g.WaitForCompletion(&r.code);
    }
    g.Stop();
    char* text = nullptr;
    g.Mux()->get_StatusText(&text);
    r.status = text ? text : "";
    r.output = g.Output();
    r.endOfStreams = g.EndOfStreamCount();
    return r;
}

bool IsPrefix(const std::vector<BYTE>& part, const std::vector<BYTE>& whole)
{
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

}  // namespace

TEST(MuxFilter, EveryStandardFromOddSizedSamples)
{
    MuxComScope com;
    const struct {
        const char* name;
        MuxInput video, audio;
        int standard, bitrate;
    } cases[] = {
        {"dvd_mp2", kDvdVideo, kDvdMp2, kMuxDvd, 10080000},
        {"dvd_ac3", kDvdVideo, kDvdAc3, kMuxDvd, 10080000},
        {"dvd_end", kDvdVideoEnd, kDvdMp2, kMuxDvd, 10080000},
        {"dvd_short_audio", kDvdVideo, kShortDvdMp2, kMuxDvd, 10080000},
        {"vcd", kVcdVideo, kVcdMp2, kMuxVcd, 1411200},
        {"vcd_short_audio", kVcdVideo, kShortMp2, kMuxVcd, 1411200},
        {"svcd", kSvcdVideo, kVcdMp2, kMuxSvcd, 2788800},
        {"svcd_short_audio", kSvcdVideo, kShortMp2, kMuxSvcd, 2788800},
        {"mpeg1", kVcdVideo, kVcdMp2, kMuxMpeg1, 2000000},
        {"mpeg2", kDvdVideo, kDvdMp2, kMuxMpeg2, 10080000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MuxRun r = Multiplex(c.video, c.audio, c.standard, c.bitrate, 1);
        ASSERT_HRESULT_SUCCEEDED(r.build);
        ASSERT_HRESULT_SUCCEEDED(r.run);
        EXPECT_EQ(r.wait, S_OK);
        // A pass that failed (an input that stalled past the data timeout
        // on a loaded machine) says so here, not as a damaged file later.
        EXPECT_EQ(r.code, EC_COMPLETE) << r.status;
        // End of stream follows the last bytes, once.
        EXPECT_EQ(r.endOfStreams, 1);
        SavePsOutput(std::string("graph_") + c.name + ".mpg", r.output);
        PsContents ps = ReadProgramStream(r.output);
        ASSERT_TRUE(ps.valid) << ps.error;
        const std::vector<BYTE> video = LoadPsFixture(c.video.file), audio = LoadPsFixture(c.audio.file);
        const bool ac3 = c.audio.file == std::string("dvd.ac3");
        const std::vector<BYTE>& outVideo = ps.payloads[0xE0];
        const std::vector<BYTE>& outAudio = ps.payloads[ac3 ? 0xBD : 0xC0];
        // Every input to its end, whichever is shorter.
        EXPECT_EQ(outVideo, video);
        EXPECT_EQ(outAudio, audio);
    }
}

TEST(MuxFilter, ASlowSinkLosesNoByte)
{
    MuxComScope com;
    const MuxRun r = Multiplex(kSvcdVideo, kVcdMp2, kMuxSvcd, 2788800, 1, 0, true);
    ASSERT_HRESULT_SUCCEEDED(r.run);
    EXPECT_EQ(r.wait, S_OK);
    PsContents ps = ReadProgramStream(r.output);
    ASSERT_TRUE(ps.valid) << ps.error;
    EXPECT_EQ(ps.payloads[0xE0], LoadPsFixture("svcd.m2v"));
    EXPECT_EQ(ps.payloads[0xC0], LoadPsFixture("vcd.mp2"));
    EXPECT_EQ(r.output.size() % 2324, 20u);  // whole sectors and the closing zero block
}

TEST(MuxFilter, FailuresEndCleanly)
{
    MuxComScope com;
    // An unknown standard creates no engine: Run fails and starts nothing.
    // (The filter is driven directly: Wine's graph manager does not return
    // from a Run that one of its filters refuses while sources push.)
    MuxGraph g;
    ASSERT_HRESULT_SUCCEEDED(g.Build(kDvdVideo, kDvdMp2));
    g.Mux()->put_Standard(9);
    ASSERT_HRESULT_SUCCEEDED(g.MuxFilter()->Pause());
    EXPECT_EQ(g.MuxFilter()->Run(0), E_FAIL);
    EXPECT_HRESULT_SUCCEEDED(g.MuxFilter()->Stop());
    // The next run with a known standard multiplexes as usual.
    g.Mux()->put_Standard(kMuxDvd);
    ASSERT_HRESULT_SUCCEEDED(g.Run());
    long code = 0;
    EXPECT_EQ(g.WaitForCompletion(&code), S_OK);
    g.Stop();
    const PsContents ps = ReadProgramStream(g.Output());
    EXPECT_TRUE(ps.valid) << ps.error;
    EXPECT_FALSE(ps.payloads.empty());
}

TEST(MuxFilter, RateRefusalEndsThePass)
{
    MuxComScope com;
    // A VCD at the default rate without Force: the pass ends at once with
    // the reason, and the graph ends aborted, not complete, with nothing
    // written and no end of stream.
    const MuxRun rate = Multiplex(kVcdVideo, kVcdMp2, kMuxVcd, 0, 0);
    ASSERT_HRESULT_SUCCEEDED(rate.run);
    EXPECT_EQ(rate.wait, S_OK);
    EXPECT_EQ(rate.code, EC_ERRORABORT);
    EXPECT_EQ(rate.endOfStreams, 0);
    EXPECT_EQ(rate.status, "The bitrate is not enough high");
    EXPECT_TRUE(rate.output.empty());
}

TEST(MuxFilter, AnInputStalledPastTheDataTimeoutFailsThePass)
{
    MuxComScope com;
    // The video source holds its second half back for longer than the
    // multiplexer waits for data: the graph ends aborted with the reason,
    // never complete with the first half as if it were the whole stream.
    MuxGraph g;
    ASSERT_HRESULT_SUCCEEDED(g.BuildHolding(kDvdVideo, kDvdMp2, MiddleSample(kDvdVideo), 8000, false));
    g.Mux()->put_Standard(kMuxDvd);
    g.Mux()->put_Bitrate(10080000);
    g.Mux()->put_Force(1);
    ASSERT_HRESULT_SUCCEEDED(g.Run());
    long code = 0;
    EXPECT_EQ(g.WaitForCompletion(&code), S_OK);
    EXPECT_EQ(code, EC_ERRORABORT);
    EXPECT_EQ(g.EndOfStreamCount(), 0);
    g.Stop();
    char* text = nullptr;
    g.Mux()->get_StatusText(&text);
    EXPECT_STREQ(text, "Exception on video");
}

TEST(MuxFilter, OneThreadFeedingBothInputsWithTheAudioAhead)
{
    MuxComScope com;
    // A splitter delivers both streams of an interleaved file from one
    // thread, and the encoder in front of the video holds its first
    // pictures back: the audio input must take what comes ahead, or the
    // video it waits for never arrives.
    const struct {
        const char* name;
        MuxInput video, audio;
        int standard, bitrate;
    } cases[] = {
        {"dvd", kDvdVideo, kDvdMp2, kMuxDvd, 10080000},
        {"svcd", kSvcdVideo, kVcdMp2, kMuxSvcd, 2788800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MuxGraph g;
        ASSERT_HRESULT_SUCCEEDED(g.BuildInterleaved(c.video, c.audio, 30));
        g.Mux()->put_Standard(c.standard);
        g.Mux()->put_Bitrate(c.bitrate);
        g.Mux()->put_Force(1);
        ASSERT_HRESULT_SUCCEEDED(g.Run());
        long code = 0;
        EXPECT_EQ(g.WaitForCompletion(&code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        g.Stop();
        PsContents ps = ReadProgramStream(g.Output());
        ASSERT_TRUE(ps.valid) << ps.error;
        const std::vector<BYTE> video = LoadPsFixture(c.video.file), audio = LoadPsFixture(c.audio.file);
        const std::vector<BYTE>& outVideo = ps.payloads[0xE0];
        const std::vector<BYTE>& outAudio = ps.payloads[0xC0];
        EXPECT_TRUE(IsPrefix(outVideo, video));
        EXPECT_TRUE(IsPrefix(outAudio, audio));
        // DVD ends with the input that ends first; SVCD takes both whole.
        EXPECT_TRUE(outVideo == video || outAudio == audio);
        EXPECT_GT(outVideo.size(), video.size() * 9 / 10);
    }
}

TEST(MuxFilter, PauseOutputEndsTheStreamAtAGop)
{
    MuxComScope com;
    const MuxRun r = Multiplex(kDvdVideo, kDvdMp2, kMuxDvd, 10080000, 1, 0, false, true);
    ASSERT_HRESULT_SUCCEEDED(r.run);
    EXPECT_EQ(r.wait, S_OK);
    SavePsOutput("graph_paused.mpg", r.output);
    PsContents ps = ReadProgramStream(r.output);
    ASSERT_TRUE(ps.valid) << ps.error;
    const std::vector<BYTE> video = LoadPsFixture("dvd.m2v");
    const std::vector<BYTE>& out = ps.payloads[0xE0];
    ASSERT_LT(out.size(), video.size());
    EXPECT_TRUE(IsPrefix(out, video));
    // The cut lies before a sequence header: the next GOP starts there.
    ASSERT_GE(video.size(), out.size() + 4);
    EXPECT_EQ(std::vector<BYTE>(video.begin() + long(out.size()), video.begin() + long(out.size()) + 4),
              (std::vector<BYTE>{0, 0, 1, 0xB3}));
    EXPECT_TRUE(ps.endsWithEndCode);
    EXPECT_EQ(r.output.size() % 2048, 0u);
}

TEST(MuxFilter, DelayMovesTheAudio)
{
    MuxComScope com;
    auto firstPts = [](const std::vector<BYTE>& stream, int id) {
        for (const PsPacket& p : ReadProgramStream(stream).packets)
            if (p.streamId == id && p.pts >= 0)
                return p.pts;
        return int64_t(-1);
    };
    const MuxRun plain = Multiplex(kSvcdVideo, kVcdMp2, kMuxSvcd, 2788800, 1, 0);
    const MuxRun delayed = Multiplex(kSvcdVideo, kVcdMp2, kMuxSvcd, 2788800, 1, 9000);
    const int64_t before = firstPts(plain.output, 0xC0) - firstPts(plain.output, 0xE0);
    const int64_t after = firstPts(delayed.output, 0xC0) - firstPts(delayed.output, 0xE0);
    EXPECT_LE(std::llabs(before), 3600);  // within a frame
    EXPECT_EQ(after - before, -9000);     // the video is held back by 0.1 s
}

TEST(MuxFilter, DefaultsAndSavedState)
{
    MuxComScope com;
    IBaseFilter* f = nullptr;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_MpegMuxer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                              reinterpret_cast<void**>(&f)));
    IMux* mux = nullptr;
    ASSERT_HRESULT_SUCCEEDED(f->QueryInterface(IID_IMux, reinterpret_cast<void**>(&mux)));
    int v = 0;
    const struct {
        HRESULT (STDMETHODCALLTYPE IMux::*get)(int*);
        int expected;
    } defaults[] = {
        {&IMux::GetVersion, 1200}, {&IMux::get_Bitrate, 50000000}, {&IMux::get_MaxDelay, 100000},
        {&IMux::get_Delay, 0},     {&IMux::get_Force, 1},          {&IMux::get_Cbr, 1},
        {&IMux::get_Standard, 1},  {&IMux::get_MuxRate, 0},        {&IMux::get_TimeStampMode, 0},
    };
    for (const auto& d : defaults) {
        EXPECT_EQ((mux->*d.get)(&v), S_OK);
        EXPECT_EQ(v, d.expected);
    }
    char* text = nullptr;
    mux->get_StatusText(&text);
    EXPECT_STREQ(text, "Not started yet");
    mux->get_VideoTypeText(&text);
    EXPECT_STREQ(text, "Unknown");

    IPersistStream* persist = nullptr;
    ASSERT_HRESULT_SUCCEEDED(f->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)));
    ULARGE_INTEGER max = {};
    persist->GetSizeMax(&max);
    EXPECT_EQ(max.QuadPart, 74u);
    mux->put_Bitrate(2788800);
    mux->put_Standard(3);
    mux->put_Delay(-450);
    IStream* stream = nullptr;
    ASSERT_HRESULT_SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    ASSERT_HRESULT_SUCCEEDED(persist->Save(stream, TRUE));
    HGLOBAL h = nullptr;
    GetHGlobalFromStream(stream, &h);
    STATSTG st = {};
    stream->Stat(&st, STATFLAG_NONAME);
    ASSERT_EQ(st.cbSize.QuadPart, 24u + 32u);
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(bytes, L"00000065586 ", 24), 0);
    int32_t values[8];
    std::memcpy(values, bytes + 24, sizeof values);
    GlobalUnlock(h);
    EXPECT_EQ(values[0], 2788800);
    EXPECT_EQ(values[1], -450);
    EXPECT_EQ(values[2], 3);
    EXPECT_EQ(values[7], 0);

    // Loaded into a fresh filter; a stream of another version changes nothing.
    IBaseFilter* f2 = nullptr;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_MpegMuxer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                              reinterpret_cast<void**>(&f2)));
    IPersistStream* p2 = nullptr;
    f2->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&p2));
    IMux* m2 = nullptr;
    f2->QueryInterface(IID_IMux, reinterpret_cast<void**>(&m2));
    LARGE_INTEGER zero = {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(p2->Load(stream), S_OK);
    m2->get_Standard(&v);
    EXPECT_EQ(v, 3);
    m2->get_Delay(&v);
    EXPECT_EQ(v, -450);
    bytes = static_cast<const BYTE*>(GlobalLock(h));
    BYTE* w = const_cast<BYTE*>(bytes);
    std::memcpy(w, L"00000065587 ", 24);
    GlobalUnlock(h);
    m2->put_Standard(1);
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(p2->Load(stream), E_FAIL);
    m2->get_Standard(&v);
    EXPECT_EQ(v, 1);
    for (IUnknown* u : {static_cast<IUnknown*>(m2), static_cast<IUnknown*>(p2), static_cast<IUnknown*>(f2),
                        static_cast<IUnknown*>(stream), static_cast<IUnknown*>(persist), static_cast<IUnknown*>(mux),
                        static_cast<IUnknown*>(f)})
        u->Release();
}
