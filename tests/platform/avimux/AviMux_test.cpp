// The AVI multiplexer: CAviWriter decides which types it stores and writes
// a file without a graph; the filter, made by the platform's class id, in
// Wine's graph in front of Wine's file writer makes AVI files of raw video
// with PCM and of MPEG-4 with MP3 in every interleaving mode (judged by
// ffprobe and ffmpeg on the host: codecs, frame counts, durations, key
// frames in the index, interleaving).
#include "GraphWait.h"
#include "KitChain.h"
#include "PcmSource.h"
#include "PushSource.h"
#include "TestFiles.h"

#include <AviWriter.h>
#include <VideoFrameLayout.h>

#include <mmreg.h>
#include <uuids.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Must be declared before a MuxGraph or other COM pointers, so that it is destroyed after them and
// COM is still open while they are released.
struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

// 40 ms in units of 100 ns, which is 25 pictures a second.
const REFERENCE_TIME kFrame = 400000;

// Subtypes made from a FOURCC share the last 12 bytes of their GUID and differ in Data1, so the
// YUY2 subtype serves as the pattern.
GUID FourccSubtype(DWORD fourcc)
{
    GUID g = MEDIASUBTYPE_YUY2;
    g.Data1 = fourcc;
    return g;
}

// The header's compression and the subtype are separate arguments because the tests also need
// types in which the two disagree.
CMediaType VideoType(DWORD compression, int width, int height, WORD bits, const GUID& subtype)
{
    CMediaType mt(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    VIDEOINFOHEADER vih = {};
    vih.AvgTimePerFrame = kFrame;
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = width;
    vih.bmiHeader.biHeight = height;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = bits;
    vih.bmiHeader.biCompression = compression;
    // A bit count of 0 is reckoned as 24 so that the image size isn't 0. At 176 x 144 with 12 bits
    // the result is 38016 bytes.
    vih.bmiHeader.biSizeImage = DWORD(width * height * (bits ? bits : 24) / 8);
    mt.SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof vih);
    return mt;
}

// Writes the fields as given without checking that they agree, so the tests can build broken
// formats too. cbSize stays 0: the format has no extension behind it.
CMediaType WaveType(WORD tag, int channels, int rate, int bytesPerSecond, WORD blockAlign, WORD bits)
{
    CMediaType mt(&MEDIATYPE_Audio);
    GUID subtype = MEDIASUBTYPE_PCM;
    // Wave format tags become subtypes the way FOURCCs do: the tag goes into Data1 and the rest of
    // the PCM GUID stays.
    subtype.Data1 = tag;
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    WAVEFORMATEX wf = {};
    wf.wFormatTag = tag;
    wf.nChannels = WORD(channels);
    wf.nSamplesPerSec = DWORD(rate);
    wf.nAvgBytesPerSec = DWORD(bytesPerSecond);
    wf.nBlockAlign = blockAlign;
    wf.wBitsPerSample = bits;
    mt.SetFormat(reinterpret_cast<BYTE*>(&wf), sizeof wf);
    return mt;
}

CMediaType PcmType(int channels, int rate)
{
    // 16 bits a sample: 48000 Hz stereo gives 192000 bytes a second in blocks of 4.
    return WaveType(WAVE_FORMAT_PCM, channels, rate, rate * channels * 2, WORD(channels * 2), 16);
}

// An RGB24 picture of bars that move with the frame number.
std::vector<BYTE> RgbFrame(int width, int height, int frame)
{
    // Rows follow one another without padding. Bitmap rows must be a multiple of 4 bytes, which
    // holds for the widths used here: 64 gives 192 bytes and 320 gives 960.
    std::vector<BYTE> p(size_t(width * height * 3));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE* q = &p[size_t((y * width + x) * 3)];
            // Masking with 0xC0 leaves four levels in bands 64 pixels wide, which shift by 3
            // pixels from one picture to the next.
            q[0] = BYTE((x + frame * 3) & 0xC0);
            q[1] = BYTE(y * 255 / height);
            q[2] = BYTE(((x / 16) & 1) ? 200 : 40);
        }
    return p;
}

kit::PushSourceConfig RgbSource(int width, int height, int frames)
{
    kit::PushSourceConfig c;
    c.types.push_back(MakeVideoInfoType(MEDIASUBTYPE_RGB24, width, height, kFrame));
    // Must hold a whole picture, since each sample carries one.
    c.bufferSize = width * height * 3;
    for (int f = 0; f < frames; ++f) {
        kit::SampleScript s;
        s.data = RgbFrame(width, height, f);
        s.start = f * kFrame;
        s.stop = (f + 1) * kFrame;
        s.sync = true;
        c.samples.push_back(std::move(s));
    }
    return c;
}

// The fixture's MPEG-4 stream cut before each VOP start code, the headers
// going with the first picture; I-VOPs are sync points.
kit::PushSourceConfig Mpeg4Source()
{
    const std::vector<uint8_t> es = mvxtest::readWholeFile(mvxtest::fixturePath("avimux", "video.m4v"));
    kit::PushSourceConfig c;
    c.types.push_back(
        VideoType(MAKEFOURCC('F', 'M', 'P', '4'), 320, 240, 12, FourccSubtype(MAKEFOURCC('F', 'M', 'P', '4'))));
    std::vector<size_t> vops;
    // Stopping four bytes before the end keeps the byte after the start code inside the data; the
    // sync test below reads it.
    for (size_t i = 0; i + 4 < es.size(); ++i)
        if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1 && es[i + 3] == 0xB6)
            vops.push_back(i);
    size_t largest = 0;
    for (size_t n = 0; n < vops.size(); ++n) {
        // The first sample starts at 0 instead of at its VOP, which takes in the headers. The last
        // one runs to the end of the data.
        const size_t from = n ? vops[n] : 0, to = n + 1 < vops.size() ? vops[n + 1] : es.size();
        kit::SampleScript s;
        s.data.assign(es.begin() + long(from), es.begin() + long(to));
        s.start = REFERENCE_TIME(n) * kFrame;
        s.stop = s.start + kFrame;
        // The top two bits after the start code are the picture's coding type, 0 for an I-VOP. A
        // byte of 0x10 is thus a sync point and 0x50, type 1, is not.
        s.sync = (es[vops[n] + 4] >> 6) == 0;
        largest = std::max(largest, s.data.size());
        c.samples.push_back(std::move(s));
    }
    // The source's buffers have to take the largest picture, whose size is known once the whole
    // stream has been cut.
    c.bufferSize = long(largest);
    return c;
}

// The fixture's MP3 (MPEG-1 layer III) cut into its frames.
kit::PushSourceConfig Mp3Source()
{
    // Kilobits a second by the header's index. The zeros at both ends are the free and the
    // forbidden index, from which no frame length can be worked out, so the loop stops there.
    static const int kRates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kSampleRates[4] = {44100, 48000, 32000, 0};
    const std::vector<uint8_t> es = mvxtest::readWholeFile(mvxtest::fixturePath("avimux", "tone.mp3"));
    kit::PushSourceConfig c;
    CMediaType mt = WaveType(WAVE_FORMAT_MPEGLAYER3, 2, 44100, 16000, 1, 0);
    c.types.push_back(mt);
    c.bufferSize = 2048;
    REFERENCE_TIME at = 0;
    for (size_t i = 0; i + 4 <= es.size();) {
        // The mask drops the checksum bit, so 0xFB and 0xFA both pass as MPEG-1 layer III. Other
        // bytes, such as a tag before the audio, are passed over one at a time.
        if (es[i] != 0xFF || (es[i + 1] & 0xFE) != 0xFA) {
            ++i;
            continue;
        }
        const int rate = kRates[es[i + 2] >> 4], sampleRate = kSampleRates[(es[i + 2] >> 2) & 3];
        if (!rate || !sampleRate)
            break;
        // Frame length in bytes with the padding bit added. 128 kbit/s at 44100 Hz gives 417, or
        // 418 with padding; the division must round down for the next header to be found.
        const size_t length = size_t(144000 * rate / sampleRate + ((es[i + 2] >> 1) & 1));
        kit::SampleScript s;
        // A last frame cut short by the end of the file is sent as far as it goes.
        s.data.assign(es.begin() + long(i), es.begin() + long(std::min(es.size(), i + length)));
        s.start = at;
        // A frame lasts 1152 samples, 261224 units of 100 ns at 44100 Hz. The stop time becomes
        // the next frame's start, so there are no gaps.
        at += REFERENCE_TIME(1152) * 10000000 / sampleRate;
        s.stop = at;
        s.sync = true;
        c.samples.push_back(std::move(s));
        i += length;
    }
    return c;
}

// The fixture's layer II stream in pieces of 1000 bytes, across its
// frames' bounds, as a splitter's packets come.
kit::PushSourceConfig Mp2Source()
{
    const std::vector<uint8_t> es = mvxtest::readWholeFile(mvxtest::fixturePath("avimux", "tone.mp2"));
    kit::PushSourceConfig c;
    c.types.push_back(WaveType(WAVE_FORMAT_MPEG, 2, 48000, 28000, 1, 0));
    c.bufferSize = 1000;
    for (size_t at = 0; at < es.size(); at += 1000) {
        kit::SampleScript s;
        s.data.assign(es.begin() + long(at), es.begin() + long(std::min(es.size(), at + 1000)));
        // Times come from the byte position at 28000 bytes a second: the second piece starts at
        // 357142. Both ends are computed from the position, so one piece stops exactly where the
        // next starts and rounding errors don't add up.
        s.start = REFERENCE_TIME(at) * 10000000 / 28000;
        s.stop = REFERENCE_TIME(at + s.data.size()) * 10000000 / 28000;
        s.sync = true;
        c.samples.push_back(std::move(s));
    }
    return c;
}

// n counts from 0 among the pins of that direction. The caller releases the pin, and gets null
// when there is no such pin.
IPin* FirstPin(IBaseFilter* filter, PIN_DIRECTION dir, int n = 0)
{
    return kit::FilterPin(filter, dir, n);
}

// Sources into the multiplexer in front of Wine's file writer, one graph.
struct MuxGraph {
    IGraphBuilder* graph = nullptr;
    IBaseFilter* mux = nullptr;
    IBaseFilter* writer = nullptr;
    // Not released here. Their number also decides which multiplexer input the next source is
    // connected to.
    std::vector<kit::PushSource*> sources;

    // A failed Build can leave some of these null, hence the checks. The graph goes last, as it
    // keeps its own references to the filters added to it.
    ~MuxGraph()
    {
        if (mux)
            mux->Release();
        if (writer)
            writer->Release();
        if (graph)
            graph->Release();
    }
    // Makes the graph from its end: both filters are created and added, the writer gets its file
    // name, then the multiplexer is connected to it. Sources come afterwards through AddSource.
    // The first failure skips the remaining steps and is returned.
    HRESULT Build(const std::string& path)
    {
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      reinterpret_cast<void**>(&graph));
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(CLSID_AviDest, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&mux));
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&writer));
        if (SUCCEEDED(hr))
            hr = graph->AddFilter(mux, L"AVI mux");
        if (SUCCEEDED(hr))
            hr = graph->AddFilter(writer, L"File writer");
        if (FAILED(hr))
            return hr;
        IFileSinkFilter* sink = nullptr;
        writer->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink));
        // Removes the result of an earlier run, so that an old file can't make a test pass.
        DeleteFileA(path.c_str());
        // Widens the path one char at a time, which is right for plain ASCII paths.
        const std::wstring wide(path.begin(), path.end());
        hr = sink ? sink->SetFileName(wide.c_str(), nullptr) : E_NOINTERFACE;
        if (sink)
            sink->Release();
        if (FAILED(hr))
            return hr;
        IPin* out = FirstPin(mux, PINDIR_OUTPUT);
        IPin* in = FirstPin(writer, PINDIR_INPUT);
        // ConnectDirect adds no filters in between, so the two pins have to agree by themselves.
        hr = graph->ConnectDirect(out, in, nullptr);
        out->Release();
        in->Release();
        // As fast as the data flows.
        IMediaFilter* media = nullptr;
        graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&media));
        // Without a clock nothing in the graph waits for the samples' times, and two seconds of
        // media needn't take two seconds.
        media->SetSyncSource(nullptr);
        media->Release();
        return hr;
    }
    HRESULT AddSource(const kit::PushSourceConfig& config)
    {
        HRESULT hr = S_OK;
        kit::PushSource* source = kit::PushSource::Create(config, &hr);
        if (!source)
            return hr;
        const std::wstring name = L"source " + std::to_wstring(sources.size());
        graph->AddFilter(source, name.c_str());
        // The source is counted before its input is looked up, hence the - 1 below. It stays in
        // the list even if the connection fails; a caller that goes on must remove it, or the next
        // source would skip an input.
        sources.push_back(source);
        IPin* out = FirstPin(source, PINDIR_OUTPUT);
        IPin* in = FirstPin(mux, PINDIR_INPUT, int(sources.size()) - 1);
        hr = in ? graph->ConnectDirect(out, in, nullptr) : E_FAIL;
        out->Release();
        if (in)
            in->Release();
        return hr;
    }
    // Returns void because ASSERT_EQ leaves the function with a plain return. A failure here
    // doesn't stop the calling test by itself.
    void SetMode(InterleavingMode mode, REFERENCE_TIME preroll = 0)
    {
        IConfigInterleaving* interleaving = nullptr;
        ASSERT_EQ(S_OK, mux->QueryInterface(IID_IConfigInterleaving, reinterpret_cast<void**>(&interleaving)));
        EXPECT_EQ(S_OK, interleaving->put_Mode(mode));
        const REFERENCE_TIME leaving = 0;
        EXPECT_EQ(S_OK, interleaving->put_Interleaving(&leaving, &preroll));
        interleaving->Release();
    }
    // Returns the event code that ended the graph, EC_COMPLETE on success, or 0 if it didn't start
    // or didn't end in time.
    long Run(DWORD timeoutMs = 60000)
    {
        IMediaControl* control = nullptr;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        long code = 0;
        if (SUCCEEDED(control->Run()) && FAILED(kit::WaitForGraphEnd(graph, &code, timeoutMs)))
            code = 0;
        // Stopped in either case before returning, so the tests read the file after the graph has
        // finished with it.
        control->Stop();
        control->Release();
        return code;
    }
};

std::vector<uint8_t> Bytes(const std::string& path)
{
    return mvxtest::readWholeFile(path);
}

// Looks for the four bytes anywhere in the file without following the chunk structure. It shows
// that an id is there, not that it stands in the right place.
bool HasChunk(const std::vector<uint8_t>& file, const char* id)
{
    return std::search(file.begin(), file.end(), id, id + 4) != file.end();
}

// A file in memory for the writer. It takes writes at any position, because the headers at the
// front are patched after the data has been written.
class MemorySink : public IAviByteSink {
public:
    HRESULT WriteAt(int64_t position, const BYTE* data, long length) override
    {
        // Refuses a write that would end beyond failAfter and stores none of it. The default of -1
        // turns this off.
        if (failAfter >= 0 && position + length > failAfter)
            return E_FAIL;
        // Grows when needed and never shrinks: patching 4 bytes at position 4 leaves the length as
        // it was.
        if (bytes.size() < size_t(position + length))
            bytes.resize(size_t(position + length));
        memcpy(&bytes[size_t(position)], data, size_t(length));
        ++writes;
        return S_OK;
    }
    std::vector<uint8_t> bytes;
    int64_t failAfter = -1;
    int writes = 0;
};

}  // namespace

TEST(AviWriter, StoresVideoAndAudioTypesItCanName)
{
    struct Case {
        const char* what;
        CMediaType type;
        bool stored;
    };
    CMediaType noFormat(&MEDIATYPE_Video);
    noFormat.SetSubtype(&MEDIASUBTYPE_dvsd);
    CMediaType stream(&MEDIATYPE_Stream);
    // Has the extensible tag but a bare WAVEFORMATEX behind it, so the real format can't be read
    // from it.
    CMediaType truncated = WaveType(WAVE_FORMAT_EXTENSIBLE, 2, 48000, 192000, 4, 16);
    CMediaType extensible = truncated;
    WAVEFORMATEXTENSIBLE wfx = {};
    memcpy(&wfx.Format, truncated.Format(), sizeof(WAVEFORMATEX));
    // The size of the part beyond WAVEFORMATEX: 40 - 18 = 22 bytes.
    wfx.Format.cbSize = sizeof(wfx) - sizeof(WAVEFORMATEX);
    wfx.Samples.wValidBitsPerSample = 16;
    wfx.dwChannelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
    wfx.SubFormat = MEDIASUBTYPE_PCM;
    extensible.SetFormat(reinterpret_cast<BYTE*>(&wfx), sizeof wfx);
    // Each kind of stored type has a near miss beside it: a known and an unknown FOURCC, 24-bit
    // RGB and a palette, and PCM whose block size is 3 where 2 channels of 16 bits need 4.
    const Case cases[] = {
        {"RGB24", MakeVideoInfoType(MEDIASUBTYPE_RGB24, 64, 48, kFrame), true},
        {"RGB32", MakeVideoInfoType(MEDIASUBTYPE_RGB32, 64, 48, kFrame), true},
        {"YUY2", MakeVideoInfoType(MEDIASUBTYPE_YUY2, 64, 48, kFrame), true},
        {"the encoder's mpg2", VideoType(MAKEFOURCC('m', 'p', 'g', '2'), 720, 576, 0, MEDIASUBTYPE_MPEG2_VIDEO), true},
        {"MPEG-2 subtype, no fourcc", VideoType(0, 720, 576, 0, MEDIASUBTYPE_MPEG2_VIDEO), true},
        {"DV", VideoType(MAKEFOURCC('d', 'v', 's', 'd'), 720, 576, 24, MEDIASUBTYPE_dvsd), true},
        {"DV without a format", noFormat, true},
        {"XviD", VideoType(MAKEFOURCC('X', 'V', 'I', 'D'), 640, 480, 12, FourccSubtype(MAKEFOURCC('X', 'V', 'I', 'D'))),
         true},
        {"an unknown fourcc",
         VideoType(MAKEFOURCC('Q', 'Q', 'Z', 'Z'), 64, 48, 12, FourccSubtype(MAKEFOURCC('Q', 'Q', 'Z', 'Z'))), false},
        {"8-bit palette", VideoType(BI_RGB, 64, 48, 8, MEDIASUBTYPE_RGB8), false},
        {"no width", MakeVideoInfoType(MEDIASUBTYPE_RGB24, 0, 48, kFrame), false},
        {"PCM", PcmType(2, 48000), true},
        {"8-bit PCM", WaveType(WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8), true},
        {"PCM with a wrong block", WaveType(WAVE_FORMAT_PCM, 2, 48000, 192000, 3, 16), false},
        {"extensible PCM", extensible, true},
        {"extensible without its extension", truncated, false},
        {"MP3", WaveType(WAVE_FORMAT_MPEGLAYER3, 2, 44100, 16000, 1, 0), true},
        {"MPEG audio", WaveType(WAVE_FORMAT_MPEG, 2, 48000, 28000, 1, 0), true},
        {"AC-3", WaveType(0x2000, 2, 48000, 24000, 768, 0), true},
        {"no channels", WaveType(WAVE_FORMAT_PCM, 0, 48000, 0, 0, 16), false},
        {"an unknown tag", WaveType(0x7A7A, 2, 48000, 24000, 1, 0), false},
        {"a byte stream", stream, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.stored, CAviWriter::CanStore(c.type)) << c.what;
}

TEST(AviWriter, WritesAFileWithoutAGraphAndPatchesItsHeaders)
{
    // The result is ignored because the directory may already be there.
    CreateDirectoryA(mvxtest::fixturePath("avimux", "").c_str(), nullptr);
    const std::string path = mvxtest::fixturePath("avimux", "engine.avi");
    CAviWriter avi;
    const int video = avi.AddStream(MakeVideoInfoType(MEDIASUBTYPE_RGB24, 64, 48, kFrame));
    const int audio = avi.AddStream(PcmType(1, 8000));
    ASSERT_EQ(0, video);
    ASSERT_EQ(1, audio);
    // A refused type must not use up a stream number; the write to stream 2 further down has to
    // fail.
    EXPECT_EQ(-1, avi.AddStream(CMediaType(&MEDIATYPE_Stream)));
    // Streams may be added before the file is open, but samples can't be written yet.
    EXPECT_EQ(VFW_E_WRONG_STATE, avi.Write(video, nullptr, 0, true));
    ASSERT_EQ(S_OK, avi.Open(std::wstring(path.begin(), path.end())));
    EXPECT_EQ(-1, avi.AddStream(PcmType(1, 8000))) << "no streams once the file is open";
    std::vector<BYTE> tone(1600, 0x10);  // 0.1 s of 8 kHz mono
    for (int f = 0; f < 25; ++f) {
        const std::vector<BYTE> frame = RgbFrame(64, 48, f);
        ASSERT_EQ(S_OK, avi.Write(video, frame.data(), long(frame.size()), false));
        // Runs after pictures 4, 9, 14, 19 and 24, so the tone is written five times.
        if (f % 5 == 4)
            ASSERT_EQ(S_OK, avi.Write(audio, tone.data(), long(tone.size()), true));
    }
    EXPECT_EQ(E_INVALIDARG, avi.Write(2, tone.data(), 4, true));
    EXPECT_EQ(25, avi.Written(video));
    // Audio is counted in sample blocks, not in writes or bytes: 5 writes of 1600 bytes at 2 bytes
    // a block are 4000.
    EXPECT_EQ(4000, avi.Written(audio));
    ASSERT_EQ(S_OK, avi.Close());
    EXPECT_FALSE(avi.IsOpen());

    const std::vector<uint8_t> file = Bytes(path);
    // The pictures alone take 230400 bytes; the file must also hold audio, headers and index.
    ASSERT_GT(file.size(), 25u * 64 * 48 * 3);
    EXPECT_EQ(0, memcmp(file.data(), "RIFF", 4));
    EXPECT_EQ(0, memcmp(file.data() + 8, "AVI ", 4));
    uint32_t riffSize = 0, totalFrames = 0;
    memcpy(&riffSize, file.data() + 4, 4);
    // The RIFF size leaves out the id and the size field itself, 8 bytes together.
    EXPECT_EQ(file.size() - 8, riffSize) << "the RIFF size is patched at the end";
    // avih follows "RIFF....AVI LIST....hdrlavih" + size: dwTotalFrames at +16.
    const auto avih = std::search(file.begin(), file.end(), "avih", "avih" + 4);
    ASSERT_NE(file.end(), avih);
    // 8 bytes of id and size, then four 32-bit fields, come before the frame count.
    memcpy(&totalFrames, &*(avih + 8 + 16), 4);
    EXPECT_EQ(25u, totalFrames);
    EXPECT_TRUE(HasChunk(file, "idx1"));
}

// The FOURCC the file names for a video type: its header's, or the
// subtype's where the header names a raw picture layout under a coded subtype.
TEST(AviWriter, NamesTheCodecTheSamplesCarry)
{
    const DWORD i420 = MAKEFOURCC('I', '4', '2', '0'), mp4v = MAKEFOURCC('M', 'P', '4', 'V');
    const struct {
        const char* what;
        CMediaType type;
        const char* fourcc;
    } cases[] = {
        {"MPEG-4 over the encoder's I420 header", VideoType(i420, 176, 144, 12, FourccSubtype(mp4v)), "MP4V"},
        {"MPEG-4 named by its header", VideoType(mp4v, 176, 144, 12, FourccSubtype(mp4v)), "MP4V"},
        {"raw I420", VideoType(i420, 176, 144, 12, FourccSubtype(i420)), "I420"},
    };
    for (const auto& c : cases) {
        MemorySink sink;
        // A new writer for each case, so that the type under test is stream 0 in its own file.
        CAviWriter avi;
        ASSERT_EQ(0, avi.AddStream(c.type)) << c.what;
        ASSERT_EQ(S_OK, avi.Open(&sink)) << c.what;
        // The size of a raw 4:2:0 picture, 38016 bytes. Its content doesn't matter, since the test
        // looks at the header.
        const std::vector<BYTE> frame(176 * 144 * 3 / 2, 0x40);
        ASSERT_EQ(S_OK, avi.Write(0, frame.data(), long(frame.size()), true)) << c.what;
        ASSERT_EQ(S_OK, avi.Close()) << c.what;
        // strf: "strf", size, then the bitmap header with biCompression at +16.
        const auto strf = std::search(sink.bytes.begin(), sink.bytes.end(), "strf", "strf" + 4);
        ASSERT_NE(sink.bytes.end(), strf) << c.what;
        // biCompression comes after the size, width, height, planes and bit count, 16 bytes in
        // all, and its four bytes read as text are the FOURCC.
        EXPECT_EQ(std::string(c.fourcc), std::string(&*(strf + 8 + 16), &*(strf + 8 + 20))) << c.what;
    }
}

TEST(AviWriter, ASinkThatFailsEndsTheFileWithItsError)
{
    MemorySink sink;
    CAviWriter avi;
    const int video = avi.AddStream(MakeVideoInfoType(MEDIASUBTYPE_RGB24, 64, 48, kFrame));
    ASSERT_EQ(S_OK, avi.Open(&sink));
    // The limit is set after Open, so the headers get through and the failure falls among the
    // pictures. At 9216 bytes a picture, 40 of them come to 368640 bytes, far beyond the limit of
    // 100000.
    sink.failAfter = int64_t(sink.bytes.size()) + 100000;
    const std::vector<BYTE> frame = RgbFrame(64, 48, 0);
    HRESULT hr = S_OK;
    for (int f = 0; f < 40 && hr == S_OK; ++f)
        hr = avi.Write(video, frame.data(), long(frame.size()), true);
    EXPECT_EQ(E_FAIL, hr);
    // Close has to report the failure too, for a caller that didn't look at the result of Write.
    EXPECT_NE(S_OK, avi.Close());
    // Without failures the bytes a sink receives are a whole file.
    MemorySink whole;
    // The same writer is opened again without AddStream: its streams outlive Close, and the
    // earlier error must not carry over into the new file.
    ASSERT_EQ(S_OK, avi.Open(&whole));
    ASSERT_EQ(S_OK, avi.Write(video, frame.data(), long(frame.size()), true));
    ASSERT_EQ(S_OK, avi.Close());
    uint32_t riffSize = 0;
    memcpy(&riffSize, whole.bytes.data() + 4, 4);
    EXPECT_EQ(whole.bytes.size() - 8, riffSize);
}

TEST(AviMux, OffersItsInterfacesAndGrowsAnInputAsTheLastConnects)
{
    ComScope com;
    const std::string path = mvxtest::fixturePath("avimux", "pins.avi");
    CreateDirectoryA(mvxtest::fixturePath("avimux", "").c_str(), nullptr);
    MuxGraph g;
    ASSERT_EQ(S_OK, g.Build(path));
    IConfigAviMux* config = nullptr;
    ASSERT_EQ(S_OK, g.mux->QueryInterface(IID_IConfigAviMux, reinterpret_cast<void**>(&config)));
    // Starts at a value that is not the default, so finding -1 proves that the call wrote it. -1
    // stands for no master stream, and lower numbers are refused.
    LONG master = 7;
    EXPECT_EQ(S_OK, config->GetMasterStream(&master));
    EXPECT_EQ(-1, master);
    EXPECT_EQ(S_OK, config->SetMasterStream(0));
    EXPECT_EQ(S_OK, config->GetMasterStream(&master));
    EXPECT_EQ(0, master);
    EXPECT_EQ(E_INVALIDARG, config->SetMasterStream(-2));
    EXPECT_EQ(S_OK, config->SetOutputCompatibilityIndex(FALSE));
    BOOL old = TRUE;
    EXPECT_EQ(S_OK, config->GetOutputCompatibilityIndex(&old));
    EXPECT_FALSE(old);
    config->Release();
    IConfigInterleaving* interleaving = nullptr;
    ASSERT_EQ(S_OK, g.mux->QueryInterface(IID_IConfigInterleaving, reinterpret_cast<void**>(&interleaving)));
    // 7 lies outside the enumeration. The mode set next is read back into a variable holding
    // another value, so an untouched output would show.
    EXPECT_EQ(E_INVALIDARG, interleaving->put_Mode(InterleavingMode(7)));
    EXPECT_EQ(S_OK, interleaving->put_Mode(INTERLEAVE_NONE));
    InterleavingMode mode = INTERLEAVE_FULL;
    EXPECT_EQ(S_OK, interleaving->get_Mode(&mode));
    EXPECT_EQ(INTERLEAVE_NONE, mode);
    // Half a second and a fifth of a second. They differ so that two swapped values would be
    // noticed.
    const REFERENCE_TIME leaving = 5000000, preroll = 2000000;
    EXPECT_EQ(S_OK, interleaving->put_Interleaving(&leaving, &preroll));
    REFERENCE_TIME l = 0, p = 0;
    EXPECT_EQ(S_OK, interleaving->get_Interleaving(&l, &p));
    EXPECT_EQ(leaving, l);
    EXPECT_EQ(preroll, p);
    interleaving->Release();

    // Two inputs to begin with; a third once both are taken.
    IPin* third = FirstPin(g.mux, PINDIR_INPUT, 2);
    EXPECT_EQ(nullptr, third);
    ASSERT_EQ(S_OK, g.AddSource(RgbSource(64, 48, 2)));
    // A byte stream is no input.
    kit::PushSourceConfig bytes;
    bytes.types.push_back(CMediaType(&MEDIATYPE_Stream));
    bytes.samples = kit::CountingSamples(1, 16, kFrame);
    // The refused source stays in the graph unconnected, and the multiplexer's input stays free.
    EXPECT_NE(S_OK, g.AddSource(bytes));
    // Takes the refused source out of the count, so that the next one goes to the second input and
    // not to a third that doesn't exist yet.
    g.sources.pop_back();
    // 0.08 s of sound, as long as the two pictures of 40 ms.
    ASSERT_EQ(S_OK, g.AddSource(kit::PcmSourceConfig(8000, 1, 0.08, 320)));
    third = FirstPin(g.mux, PINDIR_INPUT, 2);
    ASSERT_NE(nullptr, third);
    PIN_INFO info = {};
    third->QueryPinInfo(&info);
    // QueryPinInfo adds a reference to the filter it names, which has to be given back.
    info.pFilter->Release();
    // Pin names count from 1, while FirstPin counts from 0.
    EXPECT_STREQ(L"Input 03", info.achName);
    third->Release();
    IPin* out = FirstPin(g.mux, PINDIR_OUTPUT);
    AM_MEDIA_TYPE mt = {};
    ASSERT_EQ(S_OK, out->ConnectionMediaType(&mt));
    EXPECT_EQ(MEDIATYPE_Stream, mt.majortype);
    EXPECT_EQ(MEDIASUBTYPE_Avi, mt.subtype);
    // Frees the format block that ConnectionMediaType allocated; the structure itself is on the
    // stack.
    FreeMediaType(mt);
    out->Release();
    // The run must complete although the third input is left open and the refused source is still
    // in the graph.
    EXPECT_EQ(EC_COMPLETE, g.Run());
}

TEST(AviMux, NoFileWriterNoStart)
{
    ComScope com;
    IBaseFilter* mux = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_AviDest, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     reinterpret_cast<void**>(&mux)));
    // The output has no file writer behind it, so leaving the stopped state has to fail at once.
    EXPECT_EQ(VFW_E_NOT_CONNECTED, mux->Pause());
    mux->Release();
}

// Each mode writes its file: raw video with PCM and MPEG-4 with MP3.
TEST(AviMux, VideoWithPcmAndWithMp3InEveryInterleavingMode)
{
    ComScope com;
    enum Audio { Pcm, Mp3, Mp2 };
    struct Case {
        const char* file;
        Audio audio;
        InterleavingMode mode;
    };
    const Case cases[] = {
        {"rgb_pcm_none.avi", Pcm, INTERLEAVE_NONE},
        {"rgb_pcm_full.avi", Pcm, INTERLEAVE_FULL},
        {"mpeg4_mp3_none.avi", Mp3, INTERLEAVE_NONE},
        {"mpeg4_mp3_capture.avi", Mp3, INTERLEAVE_CAPTURE},
        {"mpeg4_mp3_buffered.avi", Mp3, INTERLEAVE_NONE_BUFFERED},
        {"mpeg4_mp2_full.avi", Mp2, INTERLEAVE_FULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = mvxtest::fixturePath("avimux", c.file);
        // A new graph for each case, destroyed at the end of the loop body while com is still
        // alive.
        MuxGraph g;
        ASSERT_EQ(S_OK, g.Build(path));
        if (c.audio != Pcm) {
            const kit::PushSourceConfig video = Mpeg4Source();
            // Checks how the fixture was cut before it is used. 50 pictures of 40 ms are two
            // seconds.
            ASSERT_EQ(50u, video.samples.size());
            ASSERT_EQ(S_OK, g.AddSource(video));
            const kit::PushSourceConfig audio = c.audio == Mp3 ? Mp3Source() : Mp2Source();
            ASSERT_GT(audio.samples.size(), 50u);
            ASSERT_EQ(S_OK, g.AddSource(audio));
        } else {
            // 50 pictures last as long as the two seconds of PCM beside them.
            ASSERT_EQ(S_OK, g.AddSource(RgbSource(320, 240, 50)));
            ASSERT_EQ(S_OK, g.AddSource(kit::PcmSourceConfig(48000, 2, 2.0, 4800)));
        }
        // Set when the connections are made but before the graph runs, as the mode governs how the
        // file is written.
        g.SetMode(c.mode);
        EXPECT_EQ(EC_COMPLETE, g.Run());
        const std::vector<uint8_t> file = Bytes(path);
        // Raw video has a known least size, 50 pictures of 230400 bytes. For coded streams 40000
        // bytes is a rough floor that a file of headers alone wouldn't reach.
        EXPECT_GT(file.size(), c.audio != Pcm ? 40000u : 50u * 320 * 240 * 3);
        EXPECT_TRUE(HasChunk(file, "idx1"));
    }
}
