// The encoder's negotiation: which PCM it takes at which forced rate and
// resampling, the output type it proposes, the initial fill, and its
// interfaces on a filter without a graph.
#include <gtest/gtest.h>

#include <FilterChain.h>

#include "MpaTestSupport.h"

namespace {

struct TypeCase {
    const char* name;
    DWORD rate;
    WORD channels;
    WORD bits;
    // Passed to SetSampleRate; 0 forces no rate.
    int forced;
    int resampling;
    HRESULT input;      // CheckInputType
    HRESULT transform;  // CheckTransform, when the input passed
    int outputRate;     // settings field 10, when the input passed
};

// The two checks refuse with different codes: CheckInputType with E_INVALIDARG, CheckTransform
// with VFW_E_TYPE_NOT_ACCEPTED. The 8000 Hz row passes the first check and has its output rate set
// to 44100, yet fails the second. Where the input is refused, the last two columns are not looked
// at.
const TypeCase kTypeCases[] = {
    {"22050 Hz without resampling", 22050, 2, 16, 0, 0, S_OK, S_OK, 22050},
    {"48000 Hz mono", 48000, 1, 16, 0, 0, S_OK, S_OK, 48000},
    {"11025 Hz without resampling", 11025, 2, 16, 0, 0, E_INVALIDARG, S_OK, 0},
    {"11025 Hz resampled to nothing forced", 11025, 2, 16, 0, 1, S_OK, VFW_E_TYPE_NOT_ACCEPTED, 0},
    {"8000 Hz mono forced 44100", 8000, 1, 16, 44100, 1, S_OK, VFW_E_TYPE_NOT_ACCEPTED, 44100},
    {"16000 Hz mono forced 44100", 16000, 1, 16, 44100, 1, S_OK, S_OK, 44100},
    {"forced rate equal to the input", 44100, 2, 16, 44100, 0, S_OK, S_OK, 44100},
    {"forced other rate without resampling", 44100, 2, 16, 48000, 0, E_INVALIDARG, S_OK, 0},
    {"24-bit samples", 48000, 2, 24, 0, 0, E_INVALIDARG, S_OK, 0},
    {"three channels", 48000, 3, 16, 0, 0, E_INVALIDARG, S_OK, 0},
};

TEST(MpaEncoderTypes, InputAndTransformTable)
{
    for (const TypeCase& c : kTypeCases) {
        SCOPED_TRACE(c.name);
        // A new filter for each row, so no rate or resampling carries over from the row before.
        EncoderRef f;
        ASSERT_TRUE(f.object);
        // Both settings come before CheckInputType, because the same input can pass or fail
        // depending on them: 11025 Hz is refused without resampling and accepted with it.
        f->SetSampleRate(c.forced);
        f->SetResampling(c.resampling);
        const CMediaType in = PcmType(c.rate, c.channels, c.bits);
        EXPECT_EQ(f->CheckInputType(&in), c.input);
        if (c.input != S_OK)
            continue;
        // CheckInputType does more than answer: it also writes the chosen rate into the engine's
        // settings.
        EXPECT_EQ(f->Engine()->Settings().outputRate, c.outputRate);
        // The output type is left empty, so the verdict here rests on the input and the settings.
        const CMediaType out;
        EXPECT_EQ(f->CheckTransform(&in, &out), c.transform);
    }
}

// The two refusals differ. S_FALSE means the type is not audio or its format block is too short to
// read; E_INVALIDARG means a complete audio format that the encoder does not take.
TEST(MpaEncoderTypes, RefusesWhatIsNoPcm)
{
    EncoderRef f;
    CMediaType video = PcmType(48000, 2);
    video.SetType(&MEDIATYPE_Video);
    EXPECT_EQ(f->CheckInputType(&video), S_FALSE);
    CMediaType shortFormat = PcmType(48000, 2);
    shortFormat.SetFormat(shortFormat.Format(), 16);
    EXPECT_EQ(f->CheckInputType(&shortFormat), S_FALSE);
    const CMediaType floats = PcmType(48000, 2, 32, MEDIASUBTYPE_IEEE_FLOAT, WAVE_FORMAT_IEEE_FLOAT);
    EXPECT_EQ(f->CheckInputType(&floats), E_INVALIDARG);
}

TEST(MpaEncoderTypes, InitialFillBytes)
{
    EncoderRef f;
    // 500 is in milliseconds: 48000 Hz stereo at 16 bits is 192000 bytes per second, and half a
    // second of that is the 96000 expected below.
    f->SetInitialFill(500, [](void*, int bytes) { return bytes; });
    const CMediaType in = PcmType(48000, 2);
    ASSERT_EQ(f->CheckInputType(&in), S_OK);
    EXPECT_EQ(f->InitialFillBytes(), 96000);
    // Without a callback there is nothing to fill from, so the amount is 0. CheckInputType has to
    // run again because that is where the amount is worked out.
    f->SetInitialFill(500, nullptr);
    ASSERT_EQ(f->CheckInputType(&in), S_OK);
    EXPECT_EQ(f->InitialFillBytes(), 0);
}

TEST(MpaEncoderTypes, OutputTypeOfAConnectedInput)
{
    ComScope com;
    InProcessEncoder encoder;
    kit::PushSourceConfig sc;
    sc.types = {PcmType(16000, 1)};
    kit::CaptureSinkConfig kc;
    kc.majortype = MEDIATYPE_Audio;
    FilterChain chain;
    ASSERT_EQ(chain.Build(sc, kc, CLSID_MpaEncoder), S_OK);
    mpaEnc* f = static_cast<mpaEnc*>(chain.filter);
    CMediaType mt;
    // The output type is derived from the input, so there is none to propose before the input is
    // connected.
    EXPECT_EQ(f->GetMediaType(0, &mt), E_UNEXPECTED);

    // Set before connecting, since the connection runs the input check that fixes the output rate.
    f->SetSampleRate(44100);
    f->SetResampling(1);
    ASSERT_EQ(chain.graph->ConnectDirect(chain.sourceOut, chain.filterIn, &sc.types[0]), S_OK);
    EXPECT_EQ(f->GetMediaType(-1, &mt), E_INVALIDARG);
    // Positions 0 and 1 are the only ones offered. They differ in subtype: MPEG1Audio first, then
    // MPEG1AudioPayload.
    EXPECT_EQ(f->GetMediaType(2, &mt), VFW_S_NO_MORE_ITEMS);
    ASSERT_EQ(f->GetMediaType(1, &mt), S_OK);
    EXPECT_EQ(*mt.Subtype(), MEDIASUBTYPE_MPEG1AudioPayload);
    ASSERT_EQ(f->GetMediaType(0, &mt), S_OK);
    EXPECT_EQ(*mt.Type(), MEDIATYPE_Audio);
    EXPECT_EQ(*mt.Subtype(), MEDIASUBTYPE_MPEG1Audio);
    EXPECT_EQ(*mt.FormatType(), FORMAT_WaveFormatEx);
    EXPECT_FALSE(mt.IsTemporalCompressed());
    // 18 bytes of WAVEFORMATEX and 12 bytes of MPEG fields after it.
    ASSERT_EQ(mt.FormatLength(), 30u);
    const BYTE expected[30] = {0x55, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x60, 0x6D, 0, 0, 1, 0, 0, 0, 12, 0,
                               1,    0, 0, 0, 0,    0,    1, 0, 1,    0,    0, 0};
    // The byte rate follows from the default bit rate: 224 kbit/s divided by 8 is 28000.
    EXPECT_EQ(memcmp(mt.Format(), expected, 30), 0) << "44100 Hz, 28000 bytes/s, two channels for mode 0";

    // Mono by the settings; an undecided rate becomes 48000.
    MpaEncoderSettings s = {};
    // The settings are read, changed and written back, so the fields not touched here keep their
    // values.
    ASSERT_EQ(f->GetSettings(0, &s), S_OK);
    s.channelMode = 3;
    s.outputRate = 0;
    ASSERT_EQ(f->SetSettings(0, &s), S_OK);
    ASSERT_EQ(f->GetMediaType(0, &mt), S_OK);
    const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
    EXPECT_EQ(wf->nChannels, 1);
    EXPECT_EQ(wf->nSamplesPerSec, 48000u);

    ALLOCATOR_PROPERTIES props = {};
    // The buffers are agreed on while the output connects, so the sink's allocator can only be
    // asked afterwards. A buffer must hold at least 16376 bytes, the size of the largest piece the
    // filter delivers.
    EXPECT_EQ(chain.graph->ConnectDirect(chain.filterOut, chain.sinkIn, nullptr), S_OK);
    IMemInputPin* input = nullptr;
    IMemAllocator* allocator = nullptr;
    ASSERT_EQ(chain.sinkIn->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input)), S_OK);
    ASSERT_EQ(input->GetAllocator(&allocator), S_OK);
    allocator->GetProperties(&props);
    EXPECT_GE(props.cBuffers, 100);
    EXPECT_GE(props.cbBuffer, 16376);
    allocator->Release();
    input->Release();
}

TEST(MpaEncoderTypes, SettingsVendorInfoAndPages)
{
    EncoderRef f;
    MpaEncoderSettings s;
    // A pattern no call would leave by chance: if the refused GetSettings wrote even one byte, the
    // comparison with the copy would show it.
    memset(&s, 0x5A, sizeof s);
    const MpaEncoderSettings untouched = s;
    EXPECT_EQ(f->GetSettings(1, &s), E_NOTIMPL);
    EXPECT_EQ(memcmp(&s, &untouched, sizeof s), 0);
    EXPECT_EQ(f->SetSettings(1, &s), E_NOTIMPL);
    EXPECT_EQ(f->GetSettings(0, nullptr), E_POINTER);
    ASSERT_EQ(f->GetSettings(0, &s), S_OK);
    EXPECT_EQ(s.layer, 2);
    EXPECT_EQ(s.bitrate, 224);
    EXPECT_EQ(s.channelMode, 0);

    EXPECT_EQ(f->GetVersion(), 4102);
    LPWSTR info = nullptr;
    ASSERT_EQ(f->QueryVendorInfo(&info), S_OK);
    EXPECT_STREQ(info, L"Tervalis MPEG Audio Encoder Version 4102");
    // The caller owns the returned string, and likewise the page array further down.
    CoTaskMemFree(info);

    CAUUID pages = {};
    ASSERT_EQ(f->GetPages(&pages), S_OK);
    ASSERT_EQ(pages.cElems, 1u);
    EXPECT_EQ(pages.pElems[0], CLSID_MpaEncoderPropertyPage);
    CoTaskMemFree(pages.pElems);

    // Each successful query adds a reference, which has to be released or the filter would outlive
    // the test.
    for (REFIID iid : {IID_IEncoderSkip, IID_ISpecifyPropertyPages, IID_IAudioEncoderOptions, IID_IAudioEncoderSettings}) {
        IUnknown* p = nullptr;
        EXPECT_EQ(f->NonDelegatingQueryInterface(iid, reinterpret_cast<void**>(&p)), S_OK);
        if (p)
            p->Release();
    }
}

}  // namespace
