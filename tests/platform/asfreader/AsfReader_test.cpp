// The WM ASF Reader stand-in as the program creates it (by the platform's
// class id): ffmpeg's Windows Media files load with a decoded video and
// audio pin at the streams' shape and the file's length, play to their end
// in Wine's graph at that length, start again where a seek puts them, and
// damaged files are refused at Load; the QuickTime source, the same reader
// under its own class, does as much for the QuickTime family.
#include "AsfReaderFilter.h"
#include "QuickTimeSourceFilter.h"
#include "TestFiles.h"

#include <CaptureSink.h>
#include <GraphWait.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// REFERENCE_TIME counts units of 100 ns, so ten million of them are a second; the tests divide by
// this to compare in seconds.
const REFERENCE_TIME kSecond = 10000000;

// Clearing the pointer makes a second call harmless. That matters because several tests call
// TearDown themselves and gtest calls it once more at the end.
template <class T> void Release(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

// Widens the path byte by byte, which is right for plain ASCII paths only.
std::wstring Fixture(const char* name)
{
    const std::string path = mvxtest::fixturePath("asfreader", name);
    return std::wstring(path.begin(), path.end());
}

// Each pin in the result keeps the reference that Next handed out, so the caller has to release
// it; pins of the other direction are released here. A filter that cannot enumerate gives an empty
// vector.
std::vector<IPin*> OutputPins(IBaseFilter* filter)
{
    std::vector<IPin*> found;
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins)))
        return found;
    for (IPin* pin = nullptr; pins->Next(1, &pin, nullptr) == S_OK;) {
        PIN_DIRECTION direction;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT)
            found.push_back(pin);
        else
            pin->Release();
    }
    pins->Release();
    return found;
}

// QueryPinInfo adds a reference to the owning filter, and without the Release here the filter
// would outlive the test.
std::wstring PinName(IPin* pin)
{
    PIN_INFO info = {};
    pin->QueryPinInfo(&info);
    if (info.pFilter)
        info.pFilter->Release();
    return info.achName;
}

class AsfReaderTest : public testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    // Gives up every COM pointer before CoUninitialize, since none may be used after it. It can
    // run twice in a row on the pointers because Release leaves them null. The entries of sinks
    // are not released here, only those of sinkFilters, so a sink must not be touched after this.
    void TearDown() override
    {
        for (IPin*& p : pins)
            Release(p);
        for (IBaseFilter*& f : sinkFilters)
            Release(f);
        Release(reader);
        Release(graph);
        CoUninitialize();
    }
    // Leaves the new filter in reader and its output pins in pins. The result is that of
    // IFileSourceFilter::Load, but the pins are gathered even when it fails, so that a test can
    // check that a refused file left none behind.
    HRESULT Load(const char* name, const CLSID& clsid = CLSID_WMAsfReaderStandIn)
    {
        HRESULT hr =
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&reader));
        if (FAILED(hr))
            return hr;
        IFileSourceFilter* file = nullptr;
        hr = reader->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file));
        if (FAILED(hr))
            return hr;
        hr = file->Load(Fixture(name).c_str(), nullptr);
        file->Release();
        pins = OutputPins(reader);
        return hr;
    }
    // The reader in Wine's graph with a capture sink behind each pin.
    void Connect()
    {
        // Needs a successful Load first. An ASSERT in a helper like this one ends only the helper:
        // the test records the failure but goes on with its next line.
        ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                                  reinterpret_cast<void**>(&graph)));
        ASSERT_HRESULT_SUCCEEDED(graph->AddFilter(reader, L"Windows Media Source"));
        // Pin 0 is taken for the picture and pin 1 for the sound. The sinks and sinkFilters arrays
        // have two places, so a file may not bring more than two pins here.
        for (size_t n = 0; n < pins.size(); ++n)
            ASSERT_HRESULT_SUCCEEDED(
                kit::CaptureSink::ConnectBehind(graph, pins[n], n ? L"Sound" : L"Picture", &sinks[n], &sinkFilters[n]))
                << n;
    }
    void RunToEnd()
    {
        // The event code is checked besides the result because a graph can also end by an error or
        // an abort, with another code than EC_COMPLETE.
        long code = 0;
        ASSERT_EQ(kit::RunGraphToEnd(graph, &code, 60000), S_OK);
        ASSERT_EQ(code, EC_COMPLETE);
    }
    LONGLONG Duration(IPin* pin)
    {
        IMediaSeeking* seeking = nullptr;
        // The -1 stays when the pin has no IMediaSeeking; it comes out as about 0 seconds and
        // fails the callers' comparison with the expected length.
        LONGLONG duration = -1;
        if (SUCCEEDED(pin->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)))) {
            seeking->GetDuration(&duration);
            seeking->Release();
        }
        return duration;
    }
    // Media time covered by the samples a sink received.
    static REFERENCE_TIME Covered(kit::CaptureSink* sink)
    {
        // Measures from the start of the first sample to the stop of the last, so a gap in between
        // does not show. No samples count as 0.
        const auto& samples = sink->Samples();
        return samples.empty() ? 0 : samples.back().stop - samples.front().start;
    }

    IBaseFilter* reader = nullptr;
    std::vector<IPin*> pins;
    IGraphBuilder* graph = nullptr;
    kit::CaptureSink* sinks[2] = {};
    IBaseFilter* sinkFilters[2] = {};
};

}  // namespace

TEST_F(AsfReaderTest, FilesOfFfmpegLoadWithDecodedPinsOfTheirShapeAndLength)
{
    struct Row {
        const char* file;
        std::vector<std::wstring> pins;
        double seconds;  // ffprobe's length
        int rate, channels;
    } rows[] = {
        {"av.wmv", {L"Raw Video 0", L"Raw Audio 1"}, 3.092, 44100, 2},
        {"video.wmv", {L"Raw Video 0"}, 2.0, 0, 0},
        {"audio.wma", {L"Raw Audio 1"}, 2.042, 22050, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        // Each row needs a fresh reader. gtest has already run SetUp before the first row, so
        // TearDown comes first to keep CoInitializeEx and CoUninitialize in pairs.
        TearDown();
        SetUp();
        ASSERT_EQ(Load(row.file), S_OK);
        ASSERT_EQ(pins.size(), row.pins.size());
        for (size_t n = 0; n < pins.size(); ++n) {
            // The number in a pin's name does not count pins: the only pin of audio.wma is still
            // called Raw Audio 1.
            EXPECT_EQ(PinName(pins[n]), row.pins[n]);
            // The tolerance of 0.05 s is a little more than one frame at 25 fps, 0.04 s.
            EXPECT_NEAR(Duration(pins[n]) / double(kSecond), row.seconds, 0.05);
            IEnumMediaTypes* types = nullptr;
            AM_MEDIA_TYPE* mt = nullptr;
            ASSERT_HRESULT_SUCCEEDED(pins[n]->EnumMediaTypes(&types));
            // Only the first type a pin offers is judged. Next allocates it together with its
            // format block, and DeleteMediaType below frees both.
            ASSERT_EQ(types->Next(1, &mt, nullptr), S_OK);
            types->Release();
            if (row.pins[n] == L"Raw Video 0") {
                EXPECT_TRUE(mt->subtype == MEDIASUBTYPE_RGB24);
                const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
                EXPECT_EQ(vih->bmiHeader.biWidth, 320);
                EXPECT_EQ(vih->bmiHeader.biHeight, 240);
                // 400000 units of 100 ns are 40 ms a frame, that is 25 fps.
                EXPECT_EQ(vih->AvgTimePerFrame, 400000);
            } else {
                EXPECT_TRUE(mt->subtype == MEDIASUBTYPE_PCM);
                const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
                EXPECT_EQ(static_cast<int>(wf->nSamplesPerSec), row.rate);
                EXPECT_EQ(wf->nChannels, row.channels);
                EXPECT_EQ(wf->wBitsPerSample, 16);
            }
            DeleteMediaType(mt);
        }
    }
    // The version check of the program's source section finds it.
    IUnknown* advanced = nullptr;
    // The reader asked here is the one left from the last row, audio.wma, as the loop tears down
    // only at the start of a row.
    ASSERT_HRESULT_SUCCEEDED(reader->QueryInterface(__uuidof(IWMReaderAdvanced2), reinterpret_cast<void**>(&advanced)));
    advanced->Release();
}

TEST_F(AsfReaderTest, PlaysToItsEndAtItsLengthWithPictureAndSound)
{
    ASSERT_EQ(Load("av.wmv"), S_OK);
    ASSERT_EQ(pins.size(), 2u);
    Connect();
    RunToEnd();
    // Every frame of 3.092 s at 25 fps, and the sound as long.
    const auto& frames = sinks[0]->Samples();
    // 3.092 s hold 77.3 frame times of 0.04 s: frame 78 starts at 3.08 s, still inside the file.
    // If it is shown in full, the picture ends at 3.12 s, within the tolerance below.
    EXPECT_EQ(frames.size(), 78u);
    EXPECT_NEAR(Covered(sinks[0]) / double(kSecond), 3.092, 0.05);
    EXPECT_NEAR(Covered(sinks[1]) / double(kSecond), 3.092, 0.05);
    // The pictures are decoded: the test source's colour bars are no flat colour.
    ASSERT_FALSE(frames.empty());
    const std::vector<BYTE>& first = frames.front().data;
    // A row of 320 pixels takes 960 bytes, already a multiple of four, so the bitmap has no
    // padding and 230400 bytes in all.
    ASSERT_EQ(first.size(), 320u * 240u * 3u);
    // Counts the bytes equal to the first one; in a buffer filled with a single value that would
    // be all of them.
    EXPECT_NE(std::count(first.begin(), first.end(), first[0]), static_cast<long>(first.size()));
    // The sound is the tone, not silence.
    size_t loud = 0;
    // Puts each 16-bit value together from its low and high byte. The cast to int16_t brings back
    // the sign before abs, and the bound i + 1 leaves out an odd last byte.
    for (const kit::CapturedSample& s : sinks[1]->Samples())
        for (size_t i = 0; i + 1 < s.data.size(); i += 2)
            loud += std::abs(static_cast<int16_t>(s.data[i] | s.data[i + 1] << 8)) > 1000;
    // Two channels of 3.092 s at 44100 Hz make about 272700 values, so roughly a sixth of them
    // must be loud.
    EXPECT_GT(loud, 44100u);
}

TEST_F(AsfReaderTest, SeekStartsBothStreamsAtTheAskedTime)
{
    ASSERT_EQ(Load("av.wmv"), S_OK);
    Connect();
    IMediaSeeking* seeking = nullptr;
    ASSERT_HRESULT_SUCCEEDED(graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)));
    // The seek is made before the graph first runs, so the sinks see only what follows it. The
    // stop value is ignored because of AM_SEEKING_NoPositioning.
    LONGLONG at = 2 * kSecond, stop = 0;
    ASSERT_HRESULT_SUCCEEDED(
        seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_NoPositioning));
    seeking->Release();
    RunToEnd();
    // 3.092 s less the 2 s skipped leave 1.092 s.
    EXPECT_NEAR(Covered(sinks[0]) / double(kSecond), 1.092, 0.05);
    EXPECT_NEAR(Covered(sinks[1]) / double(kSecond), 1.092, 0.05);
}

TEST_F(AsfReaderTest, DamagedOrMissingFilesAreRefusedAtLoad)
{
    for (const char* name : {"noise.wmv", "cut.wmv", "no such file.wmv"}) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        EXPECT_HRESULT_FAILED(Load(name));
        EXPECT_TRUE(pins.empty());
    }
}

TEST_F(AsfReaderTest, QuickTimeFamilyPlaysToItsEndAtItsLengthUnderItsOwnClass)
{
    struct Row {
        const char* file;
        // Each file is 2 s long, so 60, 50 and 30 frames stand for 30, 25 and 15 fps.
        int width, height, frames;
    } rows[] = {
        {"av.mp4", 320, 240, 60},  // H.264 High, AAC
        {"av.mov", 320, 240, 50},  // H.264, AAC
        {"av.3gp", 176, 144, 30},  // MPEG-4 Part 2, AAC
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        TearDown();
        SetUp();
        ASSERT_EQ(Load(row.file, CLSID_QuickTimeSourceStandIn), S_OK);
        ASSERT_EQ(pins.size(), 2u);
        EXPECT_NEAR(Duration(pins[0]) / double(kSecond), 2.0, 0.05);
        EXPECT_NEAR(Duration(pins[1]) / double(kSecond), 2.0, 0.05);
        // The file names itself a QuickTime movie, not an ASF stream.
        IFileSourceFilter* file = nullptr;
        ASSERT_HRESULT_SUCCEEDED(reader->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file)));
        LPOLESTR name = nullptr;
        AM_MEDIA_TYPE mt = {};
        ASSERT_HRESULT_SUCCEEDED(file->GetCurFile(&name, &mt));
        file->Release();
        // GetCurFile allocates the name with the COM task allocator and leaves freeing it to the
        // caller.
        CoTaskMemFree(name);
        EXPECT_TRUE(mt.subtype == MEDIASUBTYPE_QTMovie);
        Connect();
        RunToEnd();
        const auto& frames = sinks[0]->Samples();
        EXPECT_EQ(static_cast<int>(frames.size()), row.frames);
        ASSERT_FALSE(frames.empty());
        // Both widths, 320 and 176, are multiples of four, so 24-bit rows need no padding and the
        // plain product is the picture's size.
        EXPECT_EQ(frames.front().data.size(), static_cast<size_t>(row.width * row.height * 3));
        EXPECT_NEAR(Covered(sinks[0]) / double(kSecond), 2.0, 0.05);
        EXPECT_NEAR(Covered(sinks[1]) / double(kSecond), 2.0, 0.05);
    }
    // A download that stopped before the index is refused at Load.
    TearDown();
    // Pairs with the TearDown that gtest runs after the test.
    SetUp();
    EXPECT_HRESULT_FAILED(Load("cut.mp4", CLSID_QuickTimeSourceStandIn));
    EXPECT_TRUE(pins.empty());
}
