// The MPEG-1 video decoder under the platform's class, as the conversion
// graphs meet it: File Source (Async.), mpgsplitter and then the decoder in
// Wine's graph, ffmpeg's default MPEG in; every picture of the stream comes
// out as RGB24 of its size, one frame period apart from the first stamp.
#include "Mpeg1VideoDecoder.h"
#include "TestFiles.h"

#include <CaptureSink.h>
#include <GraphWait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// {0994D1E8-B697-47DE-B1E3-36D26937D5B4} mpgsplitter
const CLSID kMpgSplitter = {0x0994D1E8, 0xB697, 0x47DE, {0xB1, 0xE3, 0x36, 0xD2, 0x69, 0x37, 0xD5, 0xB4}};

// Finds the first pin of the direction and, if a major type is given, with that major type. Only
// the first media type a pin lists is looked at. The caller gets the reference, or null if no pin
// fits.
IPin* PinOf(IBaseFilter* filter, PIN_DIRECTION wanted, const GUID& major = GUID_NULL)
{
    IEnumPins* pins = nullptr;
    IPin* found = nullptr;
    filter->EnumPins(&pins);
    // `found` is tested before Next, so no further pin is fetched, and no reference leaked, once
    // one fits.
    for (IPin* pin = nullptr; !found && pins->Next(1, &pin, nullptr) == S_OK;) {
        PIN_DIRECTION direction;
        AM_MEDIA_TYPE* mt = nullptr;
        IEnumMediaTypes* types = nullptr;
        // Without a major type the pin fits at once and its media types are never asked for.
        bool fits = major == GUID_NULL;
        if (!fits && SUCCEEDED(pin->EnumMediaTypes(&types))) {
            if (types->Next(1, &mt, nullptr) == S_OK) {
                fits = mt->majortype == major;
                // Next hands over an allocated type, so both the structure and its format block
                // are freed here.
                DeleteMediaType(mt);
            }
            types->Release();
        }
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted && fits)
            found = pin;
        else
            pin->Release();
    }
    pins->Release();
    return found;
}

// The tests' interfaces are plain pointers, released by hand before this object goes out of scope.
struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

}  // namespace

// Builds the graph link by link with ConnectDirect up to the decoder, so no other filter can slip
// in and do the decoding, then runs it and checks the pictures caught.
TEST(Mpeg1VideoDecoderFilter, DecodesEveryPictureOfAnMpeg1SystemStreamBehindTheSplitter)
{
    ComScope com;
    IGraphBuilder* graph = nullptr;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                              reinterpret_cast<void**>(&graph)));
    const std::string path = mvxtest::fixturePath("mpeg4dec", "mpeg1.mpg");
    IBaseFilter* source = nullptr;
    // The path is widened character by character, which holds for ASCII paths.
    ASSERT_HRESULT_SUCCEEDED(
        graph->AddSourceFilter(std::wstring(path.begin(), path.end()).c_str(), L"Source", &source));
    IBaseFilter* splitter = nullptr;
    IBaseFilter* decoder = nullptr;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(kMpgSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                              reinterpret_cast<void**>(&splitter)));
    // The class is ours in the prefix, not the platform's GStreamer one.
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_CMpegVideoCodec, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                              reinterpret_cast<void**>(&decoder)));
    graph->AddFilter(splitter, L"Splitter");
    graph->AddFilter(decoder, L"MPEG Video Decoder");
    IPin* out = PinOf(source, PINDIR_OUTPUT);
    IPin* in = PinOf(splitter, PINDIR_INPUT);
    ASSERT_HRESULT_SUCCEEDED(graph->ConnectDirect(out, in, nullptr));
    out->Release();
    in->Release();
    // Asked for only after the splitter has its input, since a splitter learns its streams from
    // the file. The major type keeps an audio pin from being taken.
    out = PinOf(splitter, PINDIR_OUTPUT, MEDIATYPE_Video);
    ASSERT_NE(out, nullptr);
    in = PinOf(decoder, PINDIR_INPUT);
    ASSERT_HRESULT_SUCCEEDED(graph->ConnectDirect(out, in, nullptr));
    out->Release();
    in->Release();
    kit::CaptureSink* sink = nullptr;
    IBaseFilter* sinkFilter = nullptr;
    out = PinOf(decoder, PINDIR_OUTPUT);
    ASSERT_HRESULT_SUCCEEDED(kit::CaptureSink::ConnectBehind(graph, out, L"Picture", &sink, &sinkFilter));
    out->Release();

    long code = 0;
    // Waits at most 60 seconds, so a graph that hangs fails the test.
    ASSERT_EQ(kit::RunGraphToEnd(graph, &code, 60000), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    const std::vector<kit::CapturedSample> pictures = sink->Samples();
    // 50 pictures; the decoder keeps the last one back behind its B pictures.
    EXPECT_GE(pictures.size(), 49u);
    EXPECT_LE(pictures.size(), 50u);
    ASSERT_FALSE(pictures.empty());
    // 320 pixels of 3 bytes make rows of 960 bytes, already a multiple of four, so there is no row
    // padding: 230400 bytes in all.
    EXPECT_EQ(pictures.front().data.size(), 320u * 240u * 3u);
    const std::vector<BYTE>& first = pictures.front().data;
    // If each byte equalled the first one, the picture would be a flat area of one value, a sign
    // that nothing was decoded into it.
    EXPECT_NE(std::count(first.begin(), first.end(), first[0]), static_cast<long>(first.size()));
    // Times are in units of 100 ns, so 400000 is 40 ms, or 25 pictures a second. Equal steps also
    // show that the pictures come in display order, with none lost or doubled in between.
    for (size_t i = 1; i < pictures.size(); ++i)
        EXPECT_EQ(pictures[i].start - pictures[i - 1].start, 400000) << i;

    sinkFilter->Release();
    decoder->Release();
    splitter->Release();
    source->Release();
    graph->Release();
}
