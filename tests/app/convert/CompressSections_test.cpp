// The MP4/3GP and WMV compress sections in Wine's graph, driven from push
// source pins: which filters each adds under which names, its result
// codes for the failures it can meet, the overwrite question, the text
// the profile manager receives and the system profile list.
#include "CompressSectionSupport.h"
#include "GraphTestSupport.h"
#include "KitChain.h"
#include "PushSource.h"
#include "TestFiles.h"

#include <CaptureSink.h>
#include <ByteTransform.h>
#include <ClassRegistration.h>
#include <pcm_encoders.h>
#include <vexacodec.h>
#include <asfwriter.h>
#include <imp4mux.h>
#include <uuids.h>

#include <gtest/gtest.h>

#include "GraphDiagnostics.h"
#include "OverwriteQuestion.h"
#include "WmvRuntime.h"
#include "dsuMPEG4CompressProfile.h"
#include "dsuWMVCompressProfile.h"
#include "nArray.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using sectiontest::SourceGraph;

namespace {

// REFERENCE_TIME counts units of 100 ns, so 400000 is 40 ms a picture: 10,000,000 / 400,000 = 25
// pictures a second.
const REFERENCE_TIME kFrame25 = 400000;

// CreateDirectoryA makes one level at a time, so the parent comes first. Its results are ignored
// because from the second call on both directories exist already. Tests and table rows share the
// names they pass here, which is why a leftover file must be expected at the path.
std::string Out(const std::string& name)
{
    CreateDirectoryA(mvxtest::fixturePath("convert", "").c_str(), nullptr);
    CreateDirectoryA(mvxtest::fixturePath("convert", "sectiontests").c_str(), nullptr);
    return mvxtest::fixturePath("convert", "sectiontests/" + name);
}

// The question is a plain function pointer without a context argument, so what it is asked and
// what it answers have to live in globals. QuestionScope sets both at its start.
std::vector<std::string> g_questions;
bool g_answer = true;
bool RecordQuestion(const char* text)
{
    g_questions.push_back(text);
    return g_answer;
}

// Puts RecordQuestion in place of the current overwrite question and gives the former function
// back at the end. The record is emptied at the start only, so questions can still be read after
// several builds in one scope. An inner scope would empty the record of an outer one and leave its
// own answer behind.
struct QuestionScope {
    QuestionScope(bool answer)
    {
        g_questions.clear();
        g_answer = answer;
        previous = SetOverwriteQuestionFunction(RecordQuestion);
    }
    ~QuestionScope() { SetOverwriteQuestionFunction(previous); }
    OverwriteQuestionFunction previous;
};

// The runtime bound to the recording manager while it lives.
struct RecordingRuntime {
    explicit RecordingRuntime(const char* drop = "")
    {
        // The filter on streams and the empty record are in place before the binding, so the first
        // manager handed out already works with them. Both are statics of ProfileManagerRecord:
        // two of these objects at a time would share them.
        sectiontest::ProfileManagerRecord::s_drop = drop;
        sectiontest::ProfileManagerRecord::s_lastText.clear();
        g_WmvRuntime.BindProfileManagerFunction(sectiontest::ProfileManagerRecord::Create);
    }
    // Ends the binding by loading the runtime afresh, not by restoring a saved pointer. Tests that
    // need the real runtime, such as the profile list, depend on it, and a nested scope would end
    // the outer binding too.
    ~RecordingRuntime() { g_WmvRuntime.Load(); }
};

// Gives a new profile that the caller owns; the tests put it straight into a unique_ptr. Codec 0
// leads to the MPEG-4 encoder and 1 to the H.264 encoder, as the first test's table shows. The bit
// rate of 768000 comes back in the encoder block test as 768 kbit/s.
dsuMPEG4CompressProfile* Mp4(int codec)
{
    dsuMPEG4CompressProfile* p = new dsuMPEG4CompressProfile;
    p->m_VideoCodec = codec;
    p->m_Preprocessing.m_Resolution.Set(6);  // 320 x 240
    p->m_Preprocessing.m_StandardFramerates.Set(4);
    p->bitrate = 768000;
    return p;
}

}  // namespace

// Builds one graph for each row and checks it from two sides: every expected name is there, and
// the number of filters leaves no room for another.
TEST(Mp4CompressSection, EachCodecAndAudioChoiceAddsItsFiltersUnderTheirNames)
{
    graphtest::ComScope com;
    struct Case {
        bool threeGp;
        int codec;
        bool video, audio;
        std::vector<std::string> added;
    };
    // The multiplexer stands first in each list and an encoder second, because the loop uses
    // added[1] as the label of a failed build. A row with a single name would read past the end of
    // its vector.
    const Case cases[] = {
        {false, 1, true, true, {"vexaPEG MPEG-4 Muxer", "vexaPEG H264 Encoder", "vexaPEG AAC Audio Encoder"}},
        {false, 0, true, true, {"vexaPEG MPEG-4 Muxer", "vexaPEG MPEG-4 Encoder", "vexaPEG AAC Audio Encoder"}},
        {true, 1, true, true, {"vexaPEG MPEG-4 Muxer", "vexaPEG H264 Encoder", "vexaPEG AMR Audio Encoder"}},
        {false, 1, false, true, {"vexaPEG MPEG-4 Muxer", "vexaPEG AAC Audio Encoder"}},
        {false, 0, true, false, {"vexaPEG MPEG-4 Muxer", "vexaPEG MPEG-4 Encoder"}},
    };
    for (const Case& c : cases) {
        SourceGraph g;
        IPin* video = c.video ? g.Add(sectiontest::VideoSource(MEDIASUBTYPE_I420, 320, 240, 2, kFrame25), L"v")
                              : nullptr;
        IPin* audio = c.audio ? g.Add(sectiontest::PcmSource(48000, 2, 0.2), L"a") : nullptr;
        // The 3GP profile comes straight from its constructor and not from Mp4(), so the codec and
        // the resolution are set again below for both kinds. It keeps its own frame rate and bit
        // rate.
        std::unique_ptr<dsuMPEG4CompressProfile> p(c.threeGp ? new dsuM3GPCompressProfile : Mp4(c.codec));
        p->m_VideoCodec = c.codec;
        p->m_Preprocessing.m_Resolution.Set(c.threeGp ? 5 : 6);
        // The last argument allows overwriting. All rows write to the same name, and without it
        // the file of an earlier row could bring up the question.
        EXPECT_EQ(0, p->BuildGraph(Out("section.mp4").c_str(), video, audio, true)) << c.added[1];
        std::vector<std::string> names = g.FilterNames();
        // The sources count as filters of the graph too. The first row gives 3 added + 1 video + 1
        // audio = 5, the audio-only row 2 + 0 + 1 = 3. A converter slipped in between would break
        // the sum.
        EXPECT_EQ(c.added.size() + (c.video ? 1 : 0) + (c.audio ? 1 : 0), names.size());
        for (const std::string& name : c.added)
            EXPECT_TRUE(g.Has(name)) << name;
    }
}

TEST(Mp4CompressSection, CancelledOverwriteLongNameAndOutOfRangeAudioChoice)
{
    graphtest::ComScope com;
    // The overwrite question needs a file that is really there, so one byte is written first. If
    // it cannot be made the test stops, since the cancelled build below would then have nothing to
    // ask about.
    const std::string existing = Out("existing.mp4");
    FILE* f = std::fopen(existing.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("x", f);
    std::fclose(f);
    {
        // The user cancels: -2 and nothing is added.
        QuestionScope question(false);
        SourceGraph g;
        IPin* audio = g.Add(sectiontest::PcmSource(48000, 2, 0.2), L"a");
        std::unique_ptr<dsuMPEG4CompressProfile> p(Mp4(1));
        // The video pin may be null: the section then builds for audio alone. The cancelled call
        // must leave the profile and the audio pin untouched, because the next build uses both
        // again.
        EXPECT_EQ(-2, p->BuildGraph(existing.c_str(), nullptr, audio, false));
        // The one filter left is the audio source itself.
        EXPECT_EQ(1u, g.FilterNames().size());
        ASSERT_EQ(1u, g_questions.size());
        EXPECT_EQ("The following files will be overwritten:\n\n" + existing + "\n\r\nContinue?", g_questions[0]);
        // Told to overwrite, nobody is asked.
        EXPECT_EQ(0, p->BuildGraph(existing.c_str(), nullptr, audio, true));
        // The record is not emptied between the two builds, so a question asked by the second
        // would make this 2.
        EXPECT_EQ(1u, g_questions.size());
    }
    {
        // A name the writer refuses gives no graph that writes nothing.
        SourceGraph g;
        IPin* audio = g.Add(sectiontest::PcmSource(48000, 2, 0.2), L"a");
        std::unique_ptr<dsuMPEG4CompressProfile> p(Mp4(1));
        // The name has 3 + 270 + 4 = 277 characters, more than the 260 of MAX_PATH. The build has
        // to report this as -5 instead of going on with a graph that has no file.
        EXPECT_EQ(-5, p->BuildGraph(("C:\\" + std::string(270, 'n') + ".mp4").c_str(), nullptr, audio, true));
    }
    {
        // A hand-edited audio choice past the list takes the last one.
        SourceGraph g;
        IPin* audio = g.Add(sectiontest::PcmSource(48000, 2, 0.2), L"a");
        dsuM3GPCompressProfile p;
        // The list of the 3GP profile ends at index 7, so 500 becomes 7 and, further down, -3
        // becomes 0. The corrected value is written back to the member, where the test reads it
        // after the build.
        p.m_currentAudioProfile = 500;
        EXPECT_EQ(0, p.BuildGraph(Out("clamped.3gp").c_str(), nullptr, audio, true));
        EXPECT_EQ(7, p.m_currentAudioProfile);
        EXPECT_TRUE(g.Has("vexaPEG AMR Audio Encoder"));
        p.m_currentAudioProfile = -3;
        // The first build has connected the pin of the other graph, so the second one needs a
        // fresh source. The profile object is the same one, now with a choice below the list.
        SourceGraph g2;
        audio = g2.Add(sectiontest::PcmSource(48000, 2, 0.2), L"a");
        EXPECT_EQ(0, p.BuildGraph(Out("clamped.3gp").c_str(), nullptr, audio, true));
        EXPECT_EQ(0, p.m_currentAudioProfile);
    }
    {
        // A video pin no encoder takes.
        SourceGraph g;
        // The major type is right and only the subtype, here the GUID of the major type itself, is
        // one that no encoder knows. The failure is therefore a refused connection, -1, and not an
        // encoder that cannot be made, which gives -3 in the table of the last test.
        IPin* video = g.Add(sectiontest::OpaqueSource(MEDIATYPE_Video, MEDIATYPE_Video), L"v");
        std::unique_ptr<dsuMPEG4CompressProfile> p(Mp4(0));
        EXPECT_EQ(-1, p->BuildGraph(Out("opaque.mp4").c_str(), video, nullptr, true));
    }
}

// Follows the settings of the profile into the text: the section moves size, frame rate and bit
// rate into the generator, and the manager must receive exactly what the generator then builds.
TEST(WmvCompressSection, BuildsWithTheGeneratorsTextAndConnectsPcmDirectly)
{
    graphtest::ComScope com;
    RecordingRuntime runtime;
    SourceGraph g;
    IPin* video = g.Add(sectiontest::VideoSource(MEDIASUBTYPE_RGB24, 352, 288, 2, kFrame25), L"v");
    IPin* audio = g.Add(sectiontest::PcmSource(48000, 2, 0.2), L"a");
    dsuWMVCompressProfile wmv("WMV DSL 512", true);
    // The size asked for differs from the 352 x 288 of the source, yet the count at the end allows
    // no filter that resizes.
    wmv.m_Preprocessing.m_Resolution.Set(CResolution::Custom, 360, 288);
    wmv.m_Preprocessing.m_StandardFramerates.Set(4);
    wmv.bitrate = 422400;
    wmv.m_WMVProfileGenerator.SetAudioBitrate(4);
    DirectShow::iPin preview;
    EXPECT_EQ(0, wmv.BuildCompressSection(Out("section.wmv").c_str(), video, audio, 0, &preview));
    // The generator is asked for its text once more after the build. The two agree only if the
    // section had put all its settings into the generator before it loaded the profile and changed
    // none of them later. Narrow is needed because the manager takes wide text.
    EXPECT_EQ(sectiontest::Narrow(sectiontest::ProfileManagerRecord::s_lastText),
              std::string(wmv.m_WMVProfileGenerator.BuildProfile()));
    // Building a section sets this global to version nine as a side effect, the same one that
    // WmvListProfiles sets.
    EXPECT_EQ(0x00090000, g_WmvSystemProfileVersion);
    EXPECT_TRUE(g.Has("WMV writer"));
    EXPECT_TRUE(g.Has("Infinite Tee"));
    EXPECT_FALSE(preview.IsValid()) << "without CompressVideo the preview is left alone";
    // The four are the two sources, the tee and the writer.
    EXPECT_EQ(4u, g.FilterNames().size()) << "PCM goes to the writer without a filter between";
}

// Each block or row makes one step of the section fail and expects that step's own code. Small
// numbers are the section's, while HRESULTs of the runtime come through unchanged as negative
// ints.
TEST(WmvCompressSection, ResultCodesOfItsFailures)
{
    graphtest::ComScope com;
    struct Case {
        const char* what;
        int width, height;
        bool opaqueVideo;
        const char* drop;
        int expected;
    };
    // The first two rows differ in width alone: 704 passes and 768 does not. In the last two the
    // recording manager cuts a stream out of the profile, so the section meets a loaded profile
    // that lacks what a connected pin needs: 11 for video, 12 for audio.
    const Case cases[] = {
        {"704 x 576 is taken", 704, 576, false, "", 0},
        {"768 x 576 is too wide", 768, 576, false, "", 1},
        {"a video pin the writer cannot take", 352, 288, true, "", 7},
        {"a profile without video", 352, 288, false, "video", 11},
        {"a profile without audio", 352, 288, false, "audio", 12},
    };
    for (const Case& c : cases) {
        // Made anew for each row, since the constructor is what sets the stream to drop.
        RecordingRuntime runtime(c.drop);
        SourceGraph g;
        IPin* video = c.opaqueVideo ? g.Add(sectiontest::OpaqueSource(MEDIATYPE_Video, MEDIATYPE_Video), L"v")
                                    : g.Add(sectiontest::VideoSource(MEDIASUBTYPE_RGB24, c.width, c.height, 1,
                                                                     kFrame25),
                                            L"v");
        IPin* audio = g.Add(sectiontest::PcmSource(48000, 2, 0.2), L"a");
        dsuWMVCompressProfile wmv;  // resolution "Auto": the pin's size
        // The opaque row gets a fixed size that is known to be accepted, so it does not depend on
        // the size of its pin and reaches the connection to the writer, which gives 7.
        if (c.opaqueVideo)
            wmv.m_Preprocessing.m_Resolution.Set(CResolution::Custom, 352, 288);
        EXPECT_EQ(c.expected, wmv.BuildCompressSection(Out("codes.wmv").c_str(), video, audio, 0, nullptr))
            << c.what;
    }
    {
        // An audio setting outside the table leaves values empty: refused.
        RecordingRuntime runtime;
        SourceGraph g;
        IPin* video = g.Add(sectiontest::VideoSource(MEDIASUBTYPE_RGB24, 352, 288, 1, kFrame25), L"v");
        dsuWMVCompressProfile wmv;
        wmv.m_WMVProfileGenerator.SetAudioBitrate(6);
        // No audio pin is given, so the refusal can only come from the profile text and not from a
        // connection.
        EXPECT_EQ(int(0xC00D002FL), wmv.BuildCompressSection(Out("codes.wmv").c_str(), video, nullptr, 0, nullptr));
    }
    {
        // A writer without IConfigAsfWriter.
        RecordingRuntime runtime;
        // While this object lives, creating the WMV writer's class gives a plain capture sink. It
        // is a filter the graph accepts, but asking it for the writer's configuration interface
        // fails, which gives -1.
        kit::ClassRegistration plain(CLSID_WMAsfWriterFilter, [](LPUNKNOWN, HRESULT* phr) -> CUnknown* {
            return kit::CaptureSink::Create(kit::CaptureSinkConfig(), phr);
        });
        // Without the registration the real writer would be made and the case would test nothing.
        ASSERT_EQ(S_OK, plain.Result());
        SourceGraph g;
        IPin* video = g.Add(sectiontest::VideoSource(MEDIASUBTYPE_RGB24, 352, 288, 1, kFrame25), L"v");
        dsuWMVCompressProfile wmv;
        EXPECT_EQ(-1, wmv.BuildCompressSection(Out("codes.wmv").c_str(), video, nullptr, 0, nullptr));
    }
    {
        // Without the runtime: E_FAIL before anything is added.
        g_WmvRuntime.BindProfileManagerFunction(nullptr);
        SourceGraph g;
        IPin* video = g.Add(sectiontest::VideoSource(MEDIASUBTYPE_RGB24, 352, 288, 1, kFrame25), L"v");
        dsuWMVCompressProfile wmv;
        EXPECT_EQ(int(E_FAIL), wmv.BuildCompressSection(Out("codes.wmv").c_str(), video, nullptr, 0, nullptr));
        EXPECT_EQ(1u, g.FilterNames().size());
        nArray<CString, const CString&> names;
        WmvListProfiles(0x00090000, &names, nullptr);
        // Without a runtime even the thirteen built-in names are left out, although they do not
        // come from it.
        EXPECT_EQ(0, names.GetSize());
        g_WmvRuntime.Load();
    }
}

// The bit rate of the profile is carried into the generator by the build. 8,000,000 comes out as
// 7,000,000 and 1,000 as 18,000, with the build succeeding both times.
TEST(WmvCompressSection, ABitRateOutsideTheGeneratorsRangeIsClampedIntoIt)
{
    graphtest::ComScope com;
    for (int rate : {8000000, 1000}) {
        RecordingRuntime runtime;
        SourceGraph g;
        IPin* video = g.Add(sectiontest::VideoSource(MEDIASUBTYPE_RGB24, 352, 288, 1, kFrame25), L"v");
        dsuWMVCompressProfile wmv;
        // A value inside the range and different from both limits, so a build that ignored the
        // profile's bit rate would show up as 500000.
        wmv.m_WMVProfileGenerator.SetVideoBitrate(500000);
        wmv.bitrate = rate;
        EXPECT_EQ(0, wmv.BuildCompressSection(Out("clamp.wmv").c_str(), video, nullptr, 0, nullptr));
        EXPECT_EQ(rate > 7000000 ? 7000000 : 18000, wmv.m_WMVProfileGenerator.GetVideoBitrate());
    }
}

TEST(WmvListProfiles, VersionNineStartsWithTheBuiltInNames)
{
    graphtest::ComScope com;
    ASSERT_TRUE(g_WmvRuntime.IsAvailable()) << "our wmvcore.dll beside the test";
    nArray<CString, const CString&> names, descriptions;
    WmvListProfiles(0x00090000, &names, &descriptions);
    // Thirteen built-in names, index 0 to 12, come before the two of the runtime. The check stops
    // the test on a wrong size because the lines below index into the list.
    ASSERT_EQ(13 + 2, names.GetSize());
    EXPECT_STREQ("WM9 - Modem", names[0]);
    EXPECT_STREQ("WM9 - DSL 512", names[5]);
    EXPECT_STREQ("WM9 - Custom", names[12]);
    // The two lists do not run side by side: an index into the names is not an index into the
    // descriptions.
    EXPECT_EQ(2, descriptions.GetSize()) << "the built-in names have no descriptions";
    EXPECT_EQ(0x00090000, g_WmvSystemProfileVersion);
    nArray<CString, const CString&> eight;
    // Version eight gets no built-in names, only what the runtime lists. Each call also moves the
    // global to the version it was asked for.
    WmvListProfiles(0x00080000, &eight, nullptr);
    EXPECT_EQ(3, eight.GetSize());
    EXPECT_EQ(0x00080000, g_WmvSystemProfileVersion);
    // The version sits in the high word. 7 maps to itself, but 5 gives version 4.
    EXPECT_EQ(0x00070000, WmvSystemProfileVersionOf(7));
    EXPECT_EQ(0x00040000, WmvSystemProfileVersionOf(5));
}

namespace {

// An encoder that records the option block it is given (and fills the
// defaults with a marker), in place of the registered one.
class OptionsRecorder : public kit::ByteTransform, public IVexaCodecOpts {
public:
    // Static because BuildGraph creates the encoder through its class and the test never holds the
    // object. s_size must be set before the build: it tells SetOptions how many bytes to keep.
    static std::vector<BYTE> s_block;
    static size_t s_size;

    OptionsRecorder(HRESULT* phr, const CLSID& clsid) : kit::ByteTransform(kit::ByteTransformConfig(), nullptr, clsid, phr)
    {}
    // Both bases bring the IUnknown methods in; this gives the class one set of them that forwards
    // to the owner.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IVexaCodecOpts)
            return GetInterface(static_cast<IVexaCodecOpts*>(this), ppv);
        return kit::ByteTransform::NonDelegatingQueryInterface(riid, ppv);
    }
    // The comma returns S_OK after the assignment has stored 10 as the version.
    STDMETHODIMP GetVersion(int32_t* version) override { return *version = 10, S_OK; }
    STDMETHODIMP Reserved(void*, int32_t) override { return E_NOTIMPL; }
    // Writes the third 32-bit field, which the H.264 block calls colorFormat. It survives only if
    // the section asks for the defaults first and then changes single fields instead of clearing
    // the block.
    STDMETHODIMP GetDefaultOptions(QORV4_BaseCodecOpts* block, int32_t) override
    {
        // The defaults keep the caller's profile choice; a marker elsewhere.
        reinterpret_cast<int32_t*>(block)[2] = 77;
        return S_OK;
    }
    // The argument has the type of the base block, which says nothing of the full size, so s_size
    // bytes are taken. They are copied because the block belongs to the caller.
    STDMETHODIMP SetOptions(QORV4_BaseCodecOpts* block, int32_t) override
    {
        const BYTE* b = reinterpret_cast<const BYTE*>(block);
        s_block.assign(b, b + s_size);
        return S_OK;
    }
};
std::vector<BYTE> OptionsRecorder::s_block;
size_t OptionsRecorder::s_size = 0;

// Gives a zeroed block when nothing was recorded or the size is another one, so a section that
// never called SetOptions fails on the values instead of reading beyond the record.
template <class Block> Block Recorded()
{
    Block block = {};
    if (OptionsRecorder::s_block.size() == sizeof(Block))
        std::memcpy(&block, OptionsRecorder::s_block.data(), sizeof(Block));
    return block;
}

}  // namespace

TEST(Mp4CompressSection, TheEncodersGetTheirBlocks)
{
    graphtest::ComScope com;
    {
        // H.264 at 1,500,000 bit/s, PAL 25 Hz, 320 x 240, "4:3 Letterbox".
        OptionsRecorder::s_block.clear();
        OptionsRecorder::s_size = sizeof(QORV4_H264EncoderParams);
        kit::ClassRegistration h264(CLSID_H264Encoder, [](LPUNKNOWN, HRESULT* phr) -> CUnknown* {
            return new OptionsRecorder(phr, CLSID_H264Encoder);
        });
        SourceGraph g;
        IPin* video = g.Add(sectiontest::VideoSource(MEDIASUBTYPE_I420, 320, 240, 1, kFrame25), L"v");
        std::unique_ptr<dsuMPEG4CompressProfile> p(Mp4(1));
        p->bitrate = 1500000;
        p->m_Preprocessing.m_AspectRatio = 3;
        // The result is not looked at: only the block that reached the recorder matters here,
        // whatever becomes of the connections after it.
        p->BuildGraph(Out("blocks.mp4").c_str(), video, nullptr, true);
        const auto b = Recorded<QORV4_H264EncoderParams>();
        EXPECT_EQ(320, b.width);
        EXPECT_EQ(240, b.height);
        // The profile's bit/s are divided by 1000 for this field: 1,500,000 gives 1500. The MPEG-4
        // block below carries both forms, 768 and 768000.
        EXPECT_EQ(1500, b.kbitrate);
        EXPECT_EQ(25.0, b.frameRate);
        EXPECT_EQ(4, b.aspectX);
        EXPECT_EQ(3, b.aspectY);
        EXPECT_EQ(66, b.profile_idc);
        EXPECT_EQ(12, b.level);
        EXPECT_EQ(2, b.rateControl);
        EXPECT_EQ(77, b.colorFormat) << "the encoder's defaults stay under the values set";
    }
    {
        // MPEG-4, rotated a quarter turn, 16:9 mode: the sizes swap.
        OptionsRecorder::s_block.clear();
        OptionsRecorder::s_size = sizeof(QORV4_Mpeg4EncoderParams);
        kit::ClassRegistration mpeg4(CLSID_Mpeg4Encoder, [](LPUNKNOWN, HRESULT* phr) -> CUnknown* {
            return new OptionsRecorder(phr, CLSID_Mpeg4Encoder);
        });
        SourceGraph g;
        IPin* video = g.Add(sectiontest::VideoSource(MEDIASUBTYPE_I420, 320, 240, 1, kFrame25), L"v");
        std::unique_ptr<dsuMPEG4CompressProfile> p(Mp4(0));
        p->m_Preprocessing.m_StandardRotation = 1;
        p->m_Preprocessing.m_AspectRatio = 4;
        p->BuildGraph(Out("blocks.mp4").c_str(), video, nullptr, true);
        const auto b = Recorded<QORV4_Mpeg4EncoderParams>();
        // The quarter turn makes 240 x 320 out of 320 x 240, for the picture and the encoded size
        // alike. The aspect ratio stays 16:9 and is not turned with them.
        EXPECT_EQ(240, b.width);
        EXPECT_EQ(320, b.height);
        EXPECT_EQ(240, b.encodedWidth);
        EXPECT_EQ(320, b.encodedHeight);
        EXPECT_EQ(768, b.kbitrate);
        EXPECT_EQ(768000, b.bitrate);
        EXPECT_EQ(1, b.profileLevel);
        EXPECT_EQ(16, b.aspectX);
        EXPECT_EQ(9, b.aspectY);
    }
    {
        // The AAC choice 37: 128 kbit/s stereo at 44100 Hz.
        OptionsRecorder::s_block.clear();
        OptionsRecorder::s_size = sizeof(QORV4_AacEncoderParams);
        kit::ClassRegistration aac(CLSID_AacEncoder, [](LPUNKNOWN, HRESULT* phr) -> CUnknown* {
            return new OptionsRecorder(phr, CLSID_AacEncoder);
        });
        SourceGraph g;
        IPin* audio = g.Add(sectiontest::PcmSource(48000, 2, 0.1), L"a");
        std::unique_ptr<dsuMPEG4CompressProfile> p(Mp4(1));
        p->m_currentAudioProfile = 37;
        p->BuildGraph(Out("blocks.mp4").c_str(), nullptr, audio, true);
        const auto b = Recorded<QORV4_AacEncoderParams>();
        EXPECT_EQ(6, b.bitrateIndex);
        // The source delivers 48000 Hz while the choice stands for 44100, so the index shows that
        // the block follows the choice and not the pin.
        EXPECT_EQ(1, b.sampleRateIndex);
        EXPECT_EQ(kAacChannelStereo, b.channelMode);
    }
}

namespace {

const char kMpegVideoEncoder[] =
    "@device:sw:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\Tervalis MPEG Video Encoder";

// Makes creating the class fail as a whole, which is how a missing encoder or multiplexer looks to
// the section.
CUnknown* Refused(LPUNKNOWN, HRESULT* phr)
{
    *phr = E_FAIL;
    return nullptr;
}

// A sink with no output: of major type major, or of any with GUID_NULL.
kit::Creator SinkOf(const GUID& major)
{
    // The GUID is captured by value because the creator runs later, when the section makes the
    // filter. Having no output, the sink can stand for an encoder that takes its input but leaves
    // the multiplexer nothing to connect to.
    return [major](LPUNKNOWN, HRESULT* phr) -> CUnknown* {
        kit::CaptureSinkConfig config;
        config.majortype = major;
        return kit::CaptureSink::Create(config, phr);
    };
}

// A transform that takes any type of a major type and gives one of that
// major type which nothing converts.
class OpaqueTransform : public CTransformFilter {
public:
    OpaqueTransform(const GUID& major, HRESULT*) : CTransformFilter("opaque transform", nullptr, CLSID_InfTee), m_major(major)
    {}
    HRESULT CheckInputType(const CMediaType* in) override
    {
        return *in->Type() == m_major ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT CheckTransform(const CMediaType*, const CMediaType* out) override
    {
        return *out->Subtype() == kit::MEDIASUBTYPE_KitA ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Offers a single type: the test kit's own subtype, with the major type replaced by the one of
    // this object. The pin thus looks like video or audio to the next filter, which then refuses
    // the subtype.
    HRESULT GetMediaType(int position, CMediaType* mt) override
    {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = kit::MakeType(kit::MEDIASUBTYPE_KitA);
        mt->SetType(&m_major);
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override
    {
        request->cBuffers = 1;
        request->cbBuffer = 4096;
        ALLOCATOR_PROPERTIES actual = {};
        return allocator->SetProperties(request, &actual);
    }
    // Does no work, since the cases with this filter end at connecting and never run the graph.
    HRESULT Transform(IMediaSample*, IMediaSample*) override { return S_OK; }

private:
    GUID m_major;
};

kit::Creator OpaqueOf(const GUID& major)
{
    return [major](LPUNKNOWN, HRESULT* phr) -> CUnknown* { return new OpaqueTransform(major, phr); };
}

// A compressor of a category that exists while the object lives: a device
// instance in the registry naming a class made in this process. Its
// display name is Moniker().
class KitCompressor {
public:
    // The class is registered in the initialiser list, before the registry entry that names it is
    // written, so whoever finds the entry can create the filter. The GUID texts have 38 characters
    // and a null and fit the buffer of 64.
    KitCompressor(const GUID& category, const char* name, const CLSID& clsid, kit::Creator creator)
        : m_registration(clsid, creator)
    {
        wchar_t text[64];
        StringFromGUID2(category, text, 64);
        m_category = sectiontest::Narrow(text);
        StringFromGUID2(clsid, text, 64);
        const std::string id = sectiontest::Narrow(text);
        m_key = "CLSID\\" + m_category + "\\Instance\\" + name;
        m_moniker = "@device:sw:" + m_category + "\\" + name;
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, m_key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
            // The length of a REG_SZ value includes its terminating null, hence the + 1 here and
            // below.
            RegSetValueExA(key, "CLSID", 0, REG_SZ, reinterpret_cast<const BYTE*>(id.c_str()), DWORD(id.size() + 1));
            RegSetValueExA(key, "FriendlyName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), DWORD(strlen(name) + 1));
            RegCloseKey(key);
        }
    }
    // The body runs before the members go, so the entry disappears while its class can still be
    // made.
    ~KitCompressor() { RegDeleteKeyA(HKEY_CLASSES_ROOT, m_key.c_str()); }
    // The pointer belongs to this object, which must outlive any table that stores it.
    const char* Moniker() const { return m_moniker.c_str(); }

private:
    kit::ClassRegistration m_registration;
    std::string m_category, m_key, m_moniker;
};

// {6B1D2F7A-3C4E-4A5B-9D8E-1F2A3B4C5D60}, {6B1D2F7A-3C4E-4A5B-9D8E-1F2A3B4C5D61}
const CLSID kKitVideoCompressor = {0x6B1D2F7A, 0x3C4E, 0x4A5B, {0x9D, 0x8E, 0x1F, 0x2A, 0x3B, 0x4C, 0x5D, 0x60}};
const CLSID kKitAudioCompressor = {0x6B1D2F7A, 0x3C4E, 0x4A5B, {0x9D, 0x8E, 0x1F, 0x2A, 0x3B, 0x4C, 0x5D, 0x61}};

}  // namespace

// The failures of the compressors, the preview tee and the MP4 section's
// filters, each forced by a filter that cannot be made or cannot connect.
TEST(CompressSections, ResultCodesOfCompressorTeeAndEncoderFailures)
{
    graphtest::ComScope com;
    // Compressors whose output nothing converts for the writer.
    KitCompressor opaqueVideo(CLSID_VideoCompressorCategory, "Kit opaque video compressor", kKitVideoCompressor,
                              OpaqueOf(MEDIATYPE_Video));
    KitCompressor opaqueAudio(CLSID_AudioCompressorCategory, "Kit opaque audio compressor", kKitAudioCompressor,
                              OpaqueOf(MEDIATYPE_Audio));
    enum Video { Rgb, Opaque };
    enum Audio { NoAudio, Pcm, OpaqueAudio };
    struct WmvCase {
        const char* what;
        Video video;
        Audio audio;
        const char* videoCompressor;  // "": compress without one; null: no video compression
        bool preview;
        const char* audioCompressor;  // as above, for the audio
        kit::Creator tee;             // in place of the infinite tee when set
        int expected;
    };
    // The rows follow the section's path for the video, 2 to 6, and then for the audio, 8 and 9.
    // For 4 the tee is a sink that takes audio only and so refuses its input; for 5 it takes the
    // video but offers a subtype the writer refuses.
    const WmvCase wmvCases[] = {
        {"no video compressor to make", Rgb, NoAudio, "", false, nullptr, nullptr, 2},
        {"a compressor that refuses the video", Opaque, NoAudio, kMpegVideoEncoder, false, nullptr, nullptr, 3},
        {"a tee that refuses the compressed video", Rgb, NoAudio, kMpegVideoEncoder, true, nullptr,
         SinkOf(MEDIATYPE_Audio), 4},
        {"a tee whose copy the writer refuses", Rgb, NoAudio, kMpegVideoEncoder, true, nullptr,
         OpaqueOf(MEDIATYPE_Video), 5},
        {"compressed video the writer refuses", Rgb, NoAudio, opaqueVideo.Moniker(), false, nullptr, nullptr, 6},
        {"no audio compressor to connect", Rgb, Pcm, nullptr, false, "", nullptr, 8},
        {"compressed audio the writer refuses", Rgb, Pcm, nullptr, false, opaqueAudio.Moniker(), nullptr, 9},
    };
    for (const WmvCase& c : wmvCases) {
        SCOPED_TRACE(c.what);
        RecordingRuntime runtime;
        // Declared before the graph so that it is destroyed after it. Rows without a creator leave
        // the registered tee in place.
        std::unique_ptr<kit::ClassRegistration> tee;
        if (c.tee)
            tee.reset(new kit::ClassRegistration(CLSID_InfTee, c.tee));
        SourceGraph g;
        IPin* video = c.video == Opaque ? g.Add(sectiontest::OpaqueSource(MEDIATYPE_Video, MEDIATYPE_Video), L"v")
                                        : g.Add(sectiontest::VideoSource(MEDIASUBTYPE_RGB24, 352, 288, 1, kFrame25), L"v");
        IPin* audio = c.audio == Pcm ? g.Add(sectiontest::PcmSource(44100, 2, 0.2), L"a") : nullptr;
        dsuWMVCompressProfile wmv;
        wmv.m_Preprocessing.m_Resolution.Set(CResolution::Custom, 352, 288);
        // Null switches the compression off, while "" switches it on without choosing a
        // compressor, which leads to 2 for video and 8 for audio.
        wmv.CompressVideo = c.videoCompressor != nullptr;
        if (c.videoCompressor && *c.videoCompressor)
            wmv.m_VideoCompressor.Configure(c.videoCompressor);
        wmv.CompressAudio = c.audioCompressor != nullptr;
        if (c.audioCompressor && *c.audioCompressor)
            wmv.m_AudioCompressor.EnumFormats(c.audioCompressor);
        DirectShow::iPin preview;
        EXPECT_EQ(c.expected, wmv.BuildCompressSection(Out("codes.wmv").c_str(), video, audio, 0,
                                                       c.preview ? &preview : nullptr));
    }

    struct Mp4Case {
        const char* what;
        bool video, audio;
        CLSID replaced;
        kit::Creator creator;
        int expected;
    };
    // Codes -3 and -6 mean an encoder that cannot be made, -4 one that refuses the PCM. A refusal
    // by the multiplexer gives -10 for both streams, so the code alone does not tell which one
    // failed.
    const Mp4Case mp4Cases[] = {
        {"no multiplexer", true, true, CLSID_Mp4Muxer, Refused, -9},
        {"no video encoder", true, true, CLSID_H264Encoder, Refused, -3},
        {"a video encoder the multiplexer refuses", true, false, CLSID_H264Encoder, SinkOf(GUID_NULL), -10},
        {"no audio encoder", false, true, CLSID_AacEncoder, Refused, -6},
        {"an audio encoder that refuses the PCM", false, true, CLSID_AacEncoder, SinkOf(MEDIATYPE_Video), -4},
        {"an audio encoder the multiplexer refuses", false, true, CLSID_AacEncoder, SinkOf(GUID_NULL), -10},
    };
    for (const Mp4Case& c : mp4Cases) {
        SCOPED_TRACE(c.what);
        kit::ClassRegistration replaced(c.replaced, c.creator);
        ASSERT_EQ(S_OK, replaced.Result());
        SourceGraph g;
        IPin* video = c.video ? g.Add(sectiontest::VideoSource(MEDIASUBTYPE_I420, 320, 240, 2, kFrame25), L"v")
                              : nullptr;
        IPin* audio = c.audio ? g.Add(sectiontest::PcmSource(48000, 2, 0.2), L"a") : nullptr;
        // An MP4 profile with codec 1 uses the H.264 and AAC classes, the ones the rows replace.
        std::unique_ptr<dsuMPEG4CompressProfile> p(Mp4(1));
        EXPECT_EQ(c.expected, p->BuildGraph(Out("codes.mp4").c_str(), video, audio, true));
    }
}
