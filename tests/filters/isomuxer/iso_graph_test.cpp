// The multiplexer from its registered DLL in Wine's graph: refusals, pieces
// of one frame, and a failing disk. The files of every kind are written by
// isomuxer_outputs and judged on the host.
#include <gtest/gtest.h>

#include "IsoMuxGraph.h"
#include "MemoryOutputFile.h"
#include "Mp4BoxReader.h"

#include <TestFiles.h>

#include <cstring>

namespace {

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

struct Streams {
    kit::PushSourceConfig h264 = LoadStream(IsoFixture("v.h264"), StreamCodec::H264);
    kit::PushSourceConfig mpeg4 = LoadStream(IsoFixture("v.m4v"), StreamCodec::Mpeg4);
    kit::PushSourceConfig mpeg2 = LoadStream(IsoFixture("v.m2v"), StreamCodec::Mpeg2);
    kit::PushSourceConfig aac = LoadStream(IsoFixture("a.aac"), StreamCodec::Aac);
    kit::PushSourceConfig mp2 = LoadStream(IsoFixture("a.mp2"), StreamCodec::Mp2);
    kit::PushSourceConfig amr = LoadStream(AmrFixture(), StreamCodec::Amr);
    kit::PushSourceConfig pcm = LoadStream(IsoFixture("a.pcm"), StreamCodec::Pcm);
};

TEST(IsoMuxFilter, RefusalsOfNameAndConnections)
{
    // Declared before the graph, so it is destroyed after it and CoUninitialize does not run while
    // COM objects are still held.
    IsoComScope com;
    Streams s;
    {
        // No pin connected: the start fails and makes no file.
        IsoMuxGraph g;
        ASSERT_EQ(S_OK, g.Create());
        const std::string out = IsoOutput("unconnected.mp4");
        // A file left by an earlier run would otherwise fail the check below.
        DeleteFileA(out.c_str());
        ASSERT_EQ(S_OK, g.SetFileName(out));
        EXPECT_EQ(E_UNEXPECTED, g.Filter()->Pause());
        EXPECT_FALSE(Exists(out));
    }
    IsoMuxGraph g;
    ASSERT_EQ(S_OK, g.Create());
    ASSERT_EQ(S_OK, g.Connect(s.mpeg4, true));
    EXPECT_EQ(HRESULT(0x800700CE), g.SetFileName("C:\\" + std::string(258, 'a'))) << "261 characters";
    // 260 characters pass SetFileName but do not fit the 260-byte path.
    ASSERT_EQ(S_OK, g.SetFileName("C:\\" + std::string(257, 'a')));
    // The 3 characters of the drive and 257 letters make 260, and the terminating null needs one
    // byte more, so this name is refused only at the start.
    EXPECT_EQ(HRESULT(0x8007007B), g.Filter()->Pause());
    FILTER_STATE state;
    g.Filter()->GetState(0, &state);
    EXPECT_EQ(State_Stopped, state);

    // The name comes back as set; the pins take only what the writer stores.
    IFileSinkFilter* sink = nullptr;
    ASSERT_EQ(S_OK, g.Filter()->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink)));
    ASSERT_EQ(S_OK, g.SetFileName("C:\\x.mp4"));
    LPOLESTR name = nullptr;
    AM_MEDIA_TYPE mt;
    ASSERT_EQ(S_OK, sink->GetCurFile(&name, &mt));
    EXPECT_STREQ(L"C:\\x.mp4", name);
    CoTaskMemFree(name);
    EXPECT_EQ(E_POINTER, sink->SetFileName(nullptr, nullptr));
    sink->Release();
    IPin* audioIn = nullptr;
    ASSERT_EQ(S_OK, g.Filter()->FindPin(L"Audio In", &audioIn));
    EXPECT_EQ(S_OK, audioIn->QueryAccept(&s.pcm.types[0])) << "PCM is taken and gets no track";
    // S_FALSE counts as success for SUCCEEDED, so a refusal shows only in the exact value.
    EXPECT_EQ(S_FALSE, audioIn->QueryAccept(&s.h264.types[0]));
    audioIn->Release();
}

TEST(IsoMuxFilter, AFileThatCannotBeCreatedStopsTheGraphStarting)
{
    IsoComScope com;
    Streams s;
    IsoMuxGraph g;
    ASSERT_EQ(S_OK, g.Create());
    ASSERT_EQ(S_OK, g.Connect(s.h264, true));
    ASSERT_EQ(S_OK, g.Connect(s.aac, false));
    // The name is accepted although its folder does not exist; the error appears at the start, in
    // r.pause, and no completion may follow it.
    ASSERT_EQ(S_OK, g.SetFileName(IsoOutput("no such folder\\x.mp4")));
    const MuxRun r = g.RunToEnd(10000);
    EXPECT_TRUE(FAILED(r.pause)) << std::hex << r.pause;
    EXPECT_EQ(0, r.completions);
}

TEST(IsoMuxFilter, TwoVideoSamplesAtTimeZeroBecomeOne)
{
    IsoComScope com;
    kit::PushSourceConfig v = LoadStream(IsoFixture("v.m2v"), StreamCodec::Mpeg2);
    const size_t frames = v.samples.size();
    // The first frame in two pieces, both stamped 0.
    kit::SampleScript second = v.samples[0];
    const size_t half = second.data.size() / 2;
    // second was copied before this cut and still holds the whole frame: of 1001 bytes, 500 stay
    // here and the other 501 remain in second.
    v.samples[0].data.resize(half);
    second.data.erase(second.data.begin(), second.data.begin() + long(half));
    second.sync = false;
    v.samples.insert(v.samples.begin() + 1, second);
    const std::string out = IsoOutput("pieces.mp4");
    const MuxRun r = MuxFiles(out, MP4_FORMAT_MP4, &v, nullptr);
    ASSERT_EQ(EC_COMPLETE, r.endCode);
    const auto file = mvxtest::readWholeFile(out);
    const BoxSpan stsz = FindPath(file, "moov/trak/mdia/minf/stbl/stsz");
    ASSERT_TRUE(stsz.found);
    // After 4 bytes of version and flags and 4 of a common sample size, stsz has its count at 8
    // and the sizes from 12. The source delivers frames + 1 samples, so a count of frames shows
    // that the two pieces were joined.
    EXPECT_EQ(frames, Be32At(file, stsz.body() + 8));
    EXPECT_EQ(Be32At(file, stsz.body() + 12), uint32_t(half + (second.data.size())));
}

// The graph's start drops completions sent before it runs the filters, so
// streams that end while the graph is paused complete only at Run, and once.
TEST(IsoMuxFilter, StreamsThatEndWhilePausedCompleteAtRun)
{
    IsoComScope com;
    Streams s;
    IsoMuxGraph g;
    ASSERT_EQ(S_OK, g.Create(true));
    ASSERT_EQ(S_OK, g.Connect(s.h264, true));
    ASSERT_EQ(S_OK, g.Connect(s.pcm, false));
    ASSERT_EQ(S_OK, g.SetFileName(IsoOutput("paused_end.mp4")));
    // Pause may return S_FALSE while the change of state is still under way, so every success code
    // passes.
    ASSERT_TRUE(SUCCEEDED(g.Pause()));
    auto atEnd = [&g](int pin) {
        return static_cast<CMuxRenderedPin*>(g.InProcess()->GetPin(pin))->IsAtEndOfStream() != FALSE;
    };
    const DWORD deadline = GetTickCount() + 60000;
    // The signed difference survives a wrap of the tick count: a deadline of 0x10 seen at
    // 0xFFFFFFF0 leaves 32 ms, not a time long past.
    while (!(atEnd(0) && atEnd(1)) && LONG(deadline - GetTickCount()) > 0)
        Sleep(10);
    ASSERT_TRUE(atEnd(0) && atEnd(1));
    // This also takes whatever is queued, so the single completion expected below has to come from
    // the run itself.
    EXPECT_EQ(0, g.TakeCompletions());
    const MuxRun r = g.RunToEnd();
    EXPECT_EQ(EC_COMPLETE, r.endCode);
    EXPECT_EQ(1, r.completions);
}

TEST(IsoMuxFilter, AFailedWriteAbortsAndLeavesNoFile)
{
    IsoComScope com;
    Streams s;
    for (int failAt : {3, 40}) {
        SCOPED_TRACE(failAt);
        IsoMuxGraph g;
        ASSERT_EQ(S_OK, g.Create(true));
        ASSERT_EQ(S_OK, g.Connect(s.h264, true));
        ASSERT_EQ(S_OK, g.Connect(s.aac, false));
        const std::string out = IsoOutput("failed.mp4");
        ASSERT_EQ(S_OK, g.SetFileName(out));
        // The system's file, but the n-th write reports a full disk.
        class FailingFile : public Mp4OutputFile {
        public:
            explicit FailingFile(int n) : m_failAt(n) {}
            // Counts the failing call too, so exactly one write fails and later ones go to the
            // system's file again; the error lasts only if the writer keeps it.
            HRESULT Write(const void* p, uint32_t n) override
            {
                return ++m_writes == m_failAt ? HRESULT_FROM_WIN32(ERROR_DISK_FULL) : Mp4OutputFile::Write(p, n);
            }

        private:
            int m_failAt;
            int m_writes = 0;
        };
        // Create(true) above is what makes the writer reachable here. failAt is captured by value,
        // and each file the factory makes starts its own count.
        g.InProcess()->Writer()->SetFileFactory([failAt] { return std::make_unique<FailingFile>(failAt); });
        const MuxRun r = g.RunToEnd(30000);
        EXPECT_EQ(EC_ERRORABORT, r.endCode);
        EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DISK_FULL), r.endError);
        EXPECT_EQ(0, r.completions);
        // g still exists here, so the file must be gone by the end of the run and not through the
        // graph's destructor.
        EXPECT_FALSE(Exists(out));
    }
}

}  // namespace
