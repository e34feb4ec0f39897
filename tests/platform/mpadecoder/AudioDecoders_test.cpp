/*
 * Runs the audio decoders as filters in real graphs and checks the PCM that comes out. A fixture's
 * compressed bytes are cut into samples, pushed by a source through the filters under test and
 * caught by a sink that takes only PCM. DecodeGraph does all the connecting in its constructor, so
 * a test looks at `connected` before it calls Run, and reads the sink's format while the graph
 * still stands. The captured values are then held against a stored reference decode by count, and
 * in the main decoder test by value too. Other tests look at refused types, the filters a graph
 * picks by itself and the registered decoder class.
 */
#include "CaptureSink.h"
#include "GraphWait.h"
#include "PushSource.h"
#include "TestFiles.h"

#include <outside_filters.h>

#include <mmreg.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// {4A2286E0-7BEF-11CE-9BD9-0000E202599C} the platform's MPEG audio decoder
const CLSID kPlatformMpegAudioDecoder = {0x4A2286E0, 0x7BEF, 0x11CE, {0x9B, 0xD9, 0x00, 0x00, 0xE2, 0x02, 0x59, 0x9C}};
// {E06D802C-DB46-11CF-B4D1-00805F6CBBEA}
const GUID kDolbyAc3 = {0xE06D802C, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
// {E06D802B-DB46-11CF-B4D1-00805F6CBBEA}
const GUID kMpeg2Audio = {0xE06D802B, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};

// Declared first in a test, so it is destroyed last: the filters and the graph must be released
// before CoUninitialize runs.
struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

std::string Fixture(const std::string& name)
{
    return mvxtest::fixturePath("audiodecode", name);
}

// Subtypes made from a wave format tag share the tail of the PCM GUID and differ only in Data1, so
// tag 0x2000 gives 00002000-0000-0010-8000-00AA00389B71.
GUID TagSubtype(WORD tag)
{
    GUID g = MEDIASUBTYPE_PCM;
    g.Data1 = tag;
    return g;
}

// A bare WAVEFORMATEX without extra bytes: the fields not set here, among them the byte rate and
// cbSize, stay zero.
CMediaType CompressedType(const GUID& subtype, WORD tag, int rate, int channels)
{
    CMediaType mt(&MEDIATYPE_Audio);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    WAVEFORMATEX* wf = reinterpret_cast<WAVEFORMATEX*>(mt.AllocFormatBuffer(sizeof(WAVEFORMATEX)));
    ZeroMemory(wf, sizeof *wf);
    wf->wFormatTag = tag;
    wf->nChannels = static_cast<WORD>(channels);
    wf->nSamplesPerSec = static_cast<DWORD>(rate);
    // Compressed data has no fixed block of samples, so the alignment is a single byte.
    wf->nBlockAlign = 1;
    mt.SetVariableSize();
    return mt;
}

// The file cut into samples of an odd size, so frames straddle samples.
std::vector<kit::SampleScript> FileSamples(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = mvxtest::readWholeFile(path);
    std::vector<kit::SampleScript> samples;
    // With frames of 576 bytes, for example, 1777 is three frames and 49 bytes, so the second
    // sample would start inside the fourth frame.
    const size_t piece = 1777;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        kit::SampleScript s;
        // The last piece is cut at the end of the file: 4000 bytes give samples of 1777, 1777 and
        // 446 bytes.
        s.data.assign(bytes.begin() + static_cast<long>(at),
                      bytes.begin() + static_cast<long>(at + piece < bytes.size() ? at + piece : bytes.size()));
        // Only the first sample carries a time, zero; the later ones arrive without a stamp.
        s.hasTime = at == 0;
        s.hasStop = false;
        s.start = 0;
        samples.push_back(s);
    }
    return samples;
}

// Gives null when the class cannot be created, since the HRESULT is dropped; a caller has to test
// the pointer. The reference belongs to the caller.
IBaseFilter* Create(const CLSID& clsid)
{
    IBaseFilter* filter = nullptr;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    return filter;
}

// Returns the first pin of the direction with its reference passed on to the caller. Pins passed
// over are released and the pointer cleared, so a filter without such a pin gives null.
IPin* PinOf(IBaseFilter* filter, PIN_DIRECTION direction)
{
    IEnumPins* pins = nullptr;
    filter->EnumPins(&pins);
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        if (d == direction)
            break;
        pin->Release();
        pin = nullptr;
    }
    pins->Release();
    return pin;
}

// source -> the chain's filters, in order (each connected directly to the
// next where it can, else through the graph) -> PCM sink.
struct DecodeGraph {
    IGraphBuilder* graph = nullptr;
    kit::PushSource* source = nullptr;
    kit::CaptureSink* sink = nullptr;
    // Holds one reference to each filter, in stream order; the destructor gives them back.
    std::vector<IBaseFilter*> chain;
    // The result of the last connection tried; the later steps are skipped after a failure, so the
    // first error is the one a test sees.
    HRESULT connected = E_FAIL;

    DecodeGraph(const CMediaType& type, const std::string& file, const std::vector<CLSID>& filters)
    {
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&graph));
        kit::PushSourceConfig config;
        config.types = {type};
        config.samples = FileSamples(file);
        // Has to be at least the 1777 bytes of the largest sample.
        config.bufferSize = 4096;
        HRESULT hr = S_OK;
        source = kit::PushSource::Create(config, &hr);
        source->AddRef();
        kit::CaptureSinkConfig sinkConfig;
        sinkConfig.majortype = MEDIATYPE_Audio;
        sinkConfig.subtypes = {MEDIASUBTYPE_PCM};
        sink = kit::CaptureSink::Create(sinkConfig, &hr);
        sink->AddRef();
        graph->AddFilter(source, L"source");
        graph->AddFilter(sink, L"sink");
        IPin* out = source->Pin();
        // `out` owns a reference from here on, so the loop can release it alike whether it is the
        // source's pin or one got from PinOf.
        out->AddRef();
        connected = S_OK;
        for (const CLSID& clsid : filters) {
            IBaseFilter* f = Create(clsid);
            if (!f) {
                // A missing class shows up as a failed connection, so the test stops at its check
                // of `connected` instead of using a null filter.
                connected = REGDB_E_CLASSNOTREG;
                break;
            }
            chain.push_back(f);
            graph->AddFilter(f, nullptr);
            IPin* input = PinOf(f, PINDIR_INPUT);
            // ConnectDirect puts nothing in between, so a type the named filter refuses fails here
            // and is not rescued by another decoder.
            connected = graph->ConnectDirect(out, input, nullptr);
            input->Release();
            out->Release();
            out = PinOf(f, PINDIR_OUTPUT);
            if (FAILED(connected))
                break;
        }
        // Connect, unlike ConnectDirect, may add filters of its own choice. With an empty filter
        // list this joins the source to the sink and leaves the choice of decoder to the graph.
        if (SUCCEEDED(connected))
            connected = graph->Connect(out, sink->Pin());
        out->Release();
    }
    // Runs to the end; the PCM the sink got.
    std::vector<int16_t> Run(long* end)
    {
        IMediaControl* control = nullptr;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        *end = 0;
        // Run may return S_FALSE while the graph is still starting, so any success code counts. If
        // it fails, or no end event is stored, `end` stays 0, which is not EC_COMPLETE.
        if (SUCCEEDED(control->Run()))
            kit::WaitForGraphEnd(graph, end, 30000);
        // Streaming is stopped before the samples are read, so the list is no longer growing.
        control->Stop();
        control->Release();
        std::vector<BYTE> bytes;
        for (const kit::CapturedSample& s : sink->Samples())
            bytes.insert(bytes.end(), s.data.begin(), s.data.end());
        // Two bytes make one value with the channels interleaved; an odd last byte is dropped.
        std::vector<int16_t> pcm(bytes.size() / 2);
        std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
        return pcm;
    }
    // Gives a zeroed format when the sink is not connected or its format block is too short. For
    // an extensible format only the leading WAVEFORMATEX part is copied, which is enough for the
    // rate, channels, bits and tag.
    WAVEFORMATEX SinkFormat()
    {
        AM_MEDIA_TYPE mt = {};
        WAVEFORMATEX wf = {};
        if (SUCCEEDED(sink->Pin()->ConnectionMediaType(&mt)) && mt.cbFormat >= sizeof wf)
            std::memcpy(&wf, mt.pbFormat, sizeof wf);
        // The copy has been made by now; after a failed call the zeroed type leaves nothing to
        // free.
        FreeMediaType(mt);
        return wf;
    }
    ~DecodeGraph()
    {
        for (IBaseFilter* f : chain)
            f->Release();
        source->Release();
        sink->Release();
        graph->Release();
    }
};

// The reference is raw 16-bit little-endian PCM without a header, so its bytes can be copied
// straight into the values.
std::vector<int16_t> Reference(const std::string& name)
{
    const std::vector<std::uint8_t> bytes = mvxtest::readWholeFile(Fixture(name + ".s16le"));
    std::vector<int16_t> pcm(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    return pcm;
}

// Compares only the length both have, so a missing tail goes unnoticed here and callers compare
// the sizes as well. The subtraction is done in int, where even 32767 - (-32768) = 65535 fits.
int LargestDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    int largest = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

}  // namespace

// The same Layer II file goes in under two subtypes, since both names have to lead to the same
// PCM.
TEST(AudioDecoders, DecodeAsFfmpegDoes)
{
    ComScope com;
    struct Case {
        const char* file;
        CLSID decoder;
        GUID subtype;
        WORD tag;
        int rate;
        int channels;
    } cases[] = {
        {"tone.mp2", CLSID_MpaDecoder, MEDIASUBTYPE_MPEG1AudioPayload, WAVE_FORMAT_MPEG, 48000, 2},
        {"tone.mp2", CLSID_MpaDecoder, kMpeg2Audio, WAVE_FORMAT_MPEG, 48000, 2},
        {"tone.mp3", CLSID_MpaDecoder, TagSubtype(WAVE_FORMAT_MPEGLAYER3), WAVE_FORMAT_MPEGLAYER3, 44100, 2},
        {"tone.ac3", CLSID_Ac3Decoder, kDolbyAc3, 0x2000, 48000, 2},
        {"tone51.ac3", CLSID_Ac3Decoder, TagSubtype(0x2000), 0x2000, 48000, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DecodeGraph g(CompressedType(c.subtype, c.tag, c.rate, c.channels), Fixture(c.file), {c.decoder});
        ASSERT_EQ(g.connected, S_OK);
        long end = 0;
        const std::vector<int16_t> pcm = g.Run(&end);
        EXPECT_EQ(end, EC_COMPLETE);
        const WAVEFORMATEX wf = g.SinkFormat();
        EXPECT_EQ(wf.nSamplesPerSec, static_cast<DWORD>(c.rate));
        EXPECT_EQ(wf.nChannels, c.channels);
        EXPECT_EQ(wf.wBitsPerSample, 16);
        // More than two channels need a channel mask, which only the extensible format has; the
        // 5.1 case therefore expects another tag than the stereo ones.
        EXPECT_EQ(wf.wFormatTag, c.channels > 2 ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM);
        const std::vector<int16_t> reference = Reference(c.file);
        EXPECT_EQ(pcm.size(), reference.size());
        // One step of the 16-bit scale is allowed for rounding.
        EXPECT_LE(LargestDifference(pcm, reference), 1);
    }
}

TEST(AudioDecoders, RefuseTheOtherFamily)
{
    ComScope com;
    struct Case {
        CLSID decoder;
        GUID subtype;
        WORD tag;
    } cases[] = {
        {CLSID_MpaDecoder, kDolbyAc3, 0x2000},
        {CLSID_MpaDecoder, MEDIASUBTYPE_PCM, WAVE_FORMAT_PCM},
        {CLSID_Ac3Decoder, MEDIASUBTYPE_MPEG1AudioPayload, WAVE_FORMAT_MPEG},
    };
    for (const Case& c : cases) {
        IBaseFilter* decoder = Create(c.decoder);
        ASSERT_TRUE(decoder);
        IPin* input = PinOf(decoder, PINDIR_INPUT);
        CMediaType mt = CompressedType(c.subtype, c.tag, 48000, 2);
        // A pin refuses a type with S_FALSE, which is a success code, so the result is compared
        // with S_OK and not tested with FAILED.
        EXPECT_NE(input->QueryAccept(&mt), S_OK);
        input->Release();
        decoder->Release();
    }
}

// The AC-3 decoder's merit: a graph rendering AC-3 into a PCM-only sink
// puts it in between by itself.
TEST(AudioDecoders, IntelligentConnectPicksTheAc3Decoder)
{
    ComScope com;
    // No filters are named, so the connection succeeds only if the graph finds a decoder itself.
    DecodeGraph g(CompressedType(kDolbyAc3, 0x2000, 48000, 2), Fixture("tone.ac3"), {});
    ASSERT_EQ(g.connected, S_OK);
    IEnumFilters* filters = nullptr;
    g.graph->EnumFilters(&filters);
    IBaseFilter* f = nullptr;
    bool found = false;
    while (filters->Next(1, &f, nullptr) == S_OK) {
        CLSID clsid = GUID_NULL;
        f->GetClassID(&clsid);
        // The loop goes on after a match, so each filter handed out is released.
        found = found || clsid == CLSID_Ac3Decoder;
        f->Release();
    }
    filters->Release();
    EXPECT_TRUE(found);
    long end = 0;
    EXPECT_EQ(g.Run(&end).size(), Reference("tone.ac3").size());
}

// What a splitter calls MPEG-2 audio the platform's decoder refuses; behind
// the audio null it decodes, at the stream's rate and length.
TEST(AudioNull, FeedsThePlatformDecoder)
{
    ComScope com;
    DecodeGraph g(CompressedType(kMpeg2Audio, WAVE_FORMAT_MPEG, 48000, 2), Fixture("tone.mp2"),
                  {CLSID_AudioNull, kPlatformMpegAudioDecoder});
    ASSERT_EQ(g.connected, S_OK);
    IPin* nullOutput = PinOf(g.chain[0], PINDIR_OUTPUT);
    AM_MEDIA_TYPE mt = {};
    ASSERT_EQ(nullOutput->ConnectionMediaType(&mt), S_OK);
    EXPECT_TRUE(mt.subtype == MEDIASUBTYPE_MPEG1AudioPayload);
    // MPEG1WAVEFORMAT is longer than WAVEFORMATEX, so the size is checked before the cast and a
    // short block ends the test.
    ASSERT_GE(mt.cbFormat, sizeof(MPEG1WAVEFORMAT));
    const MPEG1WAVEFORMAT* format = reinterpret_cast<const MPEG1WAVEFORMAT*>(mt.pbFormat);
    // The type pushed in was a plain WAVEFORMATEX with no field for the layer, so this value was
    // not copied from it.
    EXPECT_EQ(format->fwHeadLayer, ACM_MPEG_LAYER2);
    EXPECT_EQ(format->wfx.nSamplesPerSec, 48000u);
    EXPECT_EQ(format->wfx.nChannels, 2);
    FreeMediaType(mt);
    nullOutput->Release();

    long end = 0;
    const std::vector<int16_t> pcm = g.Run(&end);
    EXPECT_EQ(end, EC_COMPLETE);
    EXPECT_EQ(g.SinkFormat().nSamplesPerSec, 48000u);
    // The counts are of interleaved values: a Layer II frame has 1152 for each of two channels, so
    // the 2304 allowed below is one frame.
    const size_t expected = Reference("tone.mp2").size();
    // The platform decoder may hold back or pad one frame.
    EXPECT_NEAR(static_cast<double>(pcm.size()), static_cast<double>(expected), 2 * 1152.0);
}

// The platform's decoder class is ours: Wine's decodes through the
// machine's GStreamer plug-ins (with the libav plug-in, only the first
// frames of a tone), so what the graphs decode would change with them.
TEST(AudioNull, ThePlatformDecoderClassIsServedByOurDecoder)
{
    char path[MAX_PATH] = {};
    LONG size = sizeof path;
    ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "CLSID\\{4A2286E0-7BEF-11CE-9BD9-0000E202599C}\\InprocServer32", path,
                             &size),
              ERROR_SUCCESS);
    // Paths in the registry may be written in either case, so the name is compared in lower case.
    CharLowerA(path);
    EXPECT_NE(std::strstr(path, "mpadecoder.dll"), nullptr) << path;
}
