// The ".m2v" push source: its cutter gives back the stream byte for byte
// in whole pictures, however the stream is fed, and times every frame
// exactly once; the sequence header decides what loads; the registered
// filter pushes the file through Wine's graph as MPEG video.
#include <gtest/gtest.h>

#include <DShowBase.h>
#include <dvdmedia.h>
#include <uuids.h>

#include <algorithm>
#include <string>
#include <vector>

#include <dshow_subtypes.h>
#include <outside_filters.h>

#include "EsPictureCutter.h"
#include "GraphWait.h"
#include "KitChain.h"
#include "RequantStreams.h"
#include "TestFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Only 0 is tested for; the -1 entries stand for any other value and send FramesOf to the list of
// frames beside the stream.
struct Stream {
    const char* name;
    int frames;  // ffprobe's count; 0: one per picture header
};
const Stream kStreams[] = {
    {"mpegrequant/dvd.m2v", 0},
    {"mp2vdecode/mpeg1.m2v", -1},
    {"mp2vdecode/mpeg2_fields.m2v", -1},
};

// Splits "area/name" at the first slash into the two arguments fixturePath takes, so the name must
// contain one.
std::string FixtureOf(const std::string& areaAndName)
{
    const size_t slash = areaAndName.find('/');
    return mvxtest::fixturePath(areaAndName.substr(0, slash), areaAndName.substr(slash + 1));
}

// ffprobe's frames of a decoder stream (its ".types" file), or the picture
// headers of a frame-picture stream.
int FramesOf(const Stream& s, const Bytes& stream)
{
    // Start code 0 marks a picture header. Counting them equals counting frames only when no frame
    // is coded as two fields.
    if (s.frames == 0) {
        int n = 0;
        for (const rqtest::Unit& u : rqtest::SplitUnits(stream))
            n += u.code == 0;
        return n;
    }
    // Replaces the four characters ".m2v" with ".types". That file has one line per frame, so its
    // newlines are the count, and the last line must end with one too.
    std::string types = mvxtest::readWholeText(FixtureOf(s.name).substr(0, FixtureOf(s.name).size() - 4) + ".types");
    return int(std::count(types.begin(), types.end(), '\n'));
}

// Runs the whole stream through a new cutter, `piece` bytes at a time, and returns the units in
// the order they come out. `piece` must not be 0, or the loop would never move on.
std::vector<m2vsource::EsUnit> Cut(const Bytes& stream, int64_t period, size_t piece)
{
    m2vsource::EsPictureCutter cutter(period);
    std::vector<m2vsource::EsUnit> units;
    m2vsource::EsUnit u;
    for (size_t at = 0; at < stream.size(); at += piece) {
        cutter.Write(stream.data() + at, std::min(piece, stream.size() - at));
        // One write can complete several pictures or none, so the cutter is drained until it has
        // nothing ready.
        while (cutter.Next(u))
            units.push_back(u);
    }
    // No later header follows the last picture to mark its end. Finish says that no more bytes
    // will come, and the second drain collects what was held back.
    cutter.Finish();
    while (cutter.Next(u))
        units.push_back(u);
    return units;
}

}  // namespace

// Cuts each stream in large pieces, checks the units against the stream and the frame count, then
// uses them as the reference for other piece sizes.
TEST(M2vSource, CutsWholePicturesAndTimesEveryFrameOnce)
{
    for (const Stream& s : kStreams) {
        SCOPED_TRACE(s.name);
        const Bytes stream = rqtest::LoadStream(s.name);
        ASSERT_FALSE(stream.empty());
        m2vsource::EsSequence seq;
        ASSERT_TRUE(m2vsource::parseSequence(stream.data(), stream.size(), seq));
        ASSERT_GT(seq.framePeriod, 0);
        const std::vector<m2vsource::EsUnit> units = Cut(stream, seq.framePeriod, 65536);
        Bytes joined;
        std::vector<int64_t> starts;
        int pictures = 0;
        for (size_t i = 0; i < units.size(); ++i) {
            const Bytes& b = units[i].bytes;
            ASSERT_GE(b.size(), 4u);
            // Every unit opens with a sequence, GOP or picture header.
            EXPECT_TRUE(b[0] == 0 && b[1] == 0 && b[2] == 1 && (b[3] == 0xB3 || b[3] == 0xB8 || b[3] == 0)) << i;
            // Counts the picture headers inside the unit. Exactly one is allowed, so sequence and
            // GOP headers must travel with the picture they precede.
            int inUnit = 0;
            for (const rqtest::Unit& u : rqtest::SplitUnits(b))
                inUnit += u.code == 0;
            EXPECT_EQ(inUnit, 1) << i;
            pictures += inUnit;
            // Units may come without a time: when a frame is coded as two fields, two pictures
            // make up one frame, and the frame is to be timed once. So the timed units, not the
            // pictures, are compared with the frame count.
            if (units[i].timed) {
                starts.push_back(units[i].start);
                EXPECT_EQ(units[i].stop - units[i].start, seq.framePeriod);
            }
            joined.insert(joined.end(), b.begin(), b.end());
        }
        // Compared inside EXPECT_TRUE so that a failure doesn't print both streams byte by byte.
        EXPECT_TRUE(joined == stream);
        EXPECT_TRUE(units.front().sync);
        // Pictures are stored in decoding order, where a B picture follows a reference shown after
        // it, so the start times needn't rise from unit to unit.
        std::sort(starts.begin(), starts.end());
        const int frames = FramesOf(s, stream);
        ASSERT_EQ(int(starts.size()), frames) << pictures << " pictures";
        // Once sorted, the k-th start must be k periods: 0, 400000, 800000 at 25 fps. A gap, a
        // duplicate or an offset breaks the row.
        for (int k = 0; k < frames; ++k)
            EXPECT_EQ(starts[size_t(k)], k * seq.framePeriod) << k;

        // Fed a byte at a time, or in odd pieces, the units are the same.
        for (size_t piece : {size_t(1), size_t(4093)}) {
            // Single bytes split every start code across writes. Pieces of 4093 move the split
            // points around, since that length shares no factor with the usual block sizes.
            const std::vector<m2vsource::EsUnit> again = Cut(stream, seq.framePeriod, piece);
            ASSERT_EQ(again.size(), units.size()) << piece;
            for (size_t i = 0; i < units.size(); ++i) {
                EXPECT_TRUE(again[i].bytes == units[i].bytes) << piece << " " << i;
                EXPECT_EQ(again[i].start, units[i].start) << piece << " " << i;
                EXPECT_EQ(again[i].timed, units[i].timed) << piece << " " << i;
            }
        }
    }
}

// Checks the parsed fields on real streams first, then which openings are accepted at all.
TEST(M2vSource, LoadsOnlyStreamsThatOpenWithASequenceHeader)
{
    m2vsource::EsSequence seq;
    const Bytes dvd = rqtest::LoadStream("mpegrequant/dvd.m2v");
    ASSERT_TRUE(m2vsource::parseSequence(dvd.data(), dvd.size(), seq));
    EXPECT_TRUE(seq.mpeg2);
    EXPECT_EQ(seq.width, 720u);
    EXPECT_EQ(seq.height, 576u);
    // In units of 100 ns, so 40 ms or 25 frames a second.
    EXPECT_EQ(seq.framePeriod, 400000);
    // Square pixels give the picture's own shape; the display codes theirs.
    const struct {
        unsigned code, x, y;
    } aspects[] = {{1, 720, 576}, {2, 4, 3}, {3, 16, 9}};
    for (const auto& a : aspects) {
        Bytes header(dvd.begin(), dvd.begin() + 4096);
        // After the 4-byte start code, width and height take 12 bits each, so byte 7 holds the
        // aspect code in its high half and the frame rate code in its low half. The low half is
        // kept: code 3 at 25 fps makes 0x33.
        header[7] = uint8_t(a.code << 4 | (header[7] & 0x0F));
        ASSERT_TRUE(m2vsource::parseSequence(header.data(), header.size(), seq));
        unsigned x = 0, y = 0;
        // Code 1 means square pixels, so the answer is the picture size itself, 720 to 576, and
        // isn't reduced to 5 to 4.
        seq.aspect(x, y);
        EXPECT_EQ(x, a.x) << a.code;
        EXPECT_EQ(y, a.y) << a.code;
    }
    const Bytes mpeg1 = rqtest::LoadStream("mp2vdecode/mpeg1.m2v");
    ASSERT_TRUE(m2vsource::parseSequence(mpeg1.data(), mpeg1.size(), seq));
    EXPECT_FALSE(seq.mpeg2);
    EXPECT_EQ(seq.width, 352u);

    const Bytes ps = mvxtest::readWholeFile(mvxtest::fixturePath("mpegrequant", "dvd.mpg"));
    // Zero bytes may stand before a start code as stuffing, so these five must not stop the stream
    // from loading.
    Bytes zeros(5, 0);
    zeros.insert(zeros.end(), dvd.begin(), dvd.begin() + 200);
    // Nine bytes hold the start code and five bytes of fields, while a sequence header needs at
    // least twelve in all.
    Bytes cut(dvd.begin(), dvd.begin() + 9);  // the header's fields missing
    struct Case {
        const char* what;
        Bytes bytes;
        bool loads;
    } cases[] = {
        {"program stream", Bytes(ps.begin(), ps.begin() + 4096), false},
        {"zeros first", zeros, true},
        {"truncated header", cut, false},
        {"no start code", Bytes(4096, 0x55), false},
        {"empty", Bytes(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m2vsource::parseSequence(c.bytes.data(), c.bytes.size(), seq), c.loads) << c.what;
}

// Loads the file through the registered filter, connects it straight to a sink, runs to the end,
// and compares what arrived with the file and with the length the pin reports.
TEST(M2vSource, PushesTheFileThroughWinesGraph)
{
    // The inner block releases its COM objects before CoUninitialize at the end of the test.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        const std::string file = mvxtest::fixturePath("mpegrequant", "dvd.m2v");
        const Bytes stream = mvxtest::readWholeFile(file);
        // Widens character by character, which holds for ASCII paths only.
        const std::wstring wide(file.begin(), file.end());

        IGraphBuilder* graph = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&graph)),
                  S_OK);
        IBaseFilter* source = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_M2vSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&source)),
                  S_OK);
        IFileSourceFilter* load = nullptr;
        ASSERT_EQ(source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load)), S_OK);
        const std::string ps = mvxtest::fixturePath("mpegrequant", "dvd.mpg");
        // The refused load comes first on purpose: it must leave the filter without an output pin,
        // yet still able to take the good file next.
        EXPECT_TRUE(FAILED(load->Load(std::wstring(ps.begin(), ps.end()).c_str(), nullptr)));
        EXPECT_EQ(kit::FilterPin(source, PINDIR_OUTPUT), nullptr);
        ASSERT_EQ(load->Load(wide.c_str(), nullptr), S_OK);
        AM_MEDIA_TYPE type = {};
        LPOLESTR name = nullptr;
        // GetCurFile hands over both the name and the format block; the caller frees them, with
        // CoTaskMemFree and FreeMediaType below.
        ASSERT_EQ(load->GetCurFile(&name, &type), S_OK);
        EXPECT_EQ(std::wstring(name), wide);
        CoTaskMemFree(name);
        EXPECT_TRUE(type.subtype == MEDIASUBTYPE_MPEG2_VIDEO);
        // This must stop the test on a mismatch, because the cast below is valid only for this
        // format type.
        ASSERT_TRUE(type.formattype == FORMAT_MPEG2Video);
        const MPEG2VIDEOINFO* info = reinterpret_cast<const MPEG2VIDEOINFO*>(type.pbFormat);
        EXPECT_EQ(info->hdr.bmiHeader.biWidth, 720);
        EXPECT_EQ(info->hdr.AvgTimePerFrame, 400000);
        // The format block must carry the sequence header as it stands in the file, so its first
        // four bytes are the file's opening start code.
        EXPECT_TRUE(std::equal(stream.begin(), stream.begin() + 4,
                               reinterpret_cast<const uint8_t*>(info->dwSequenceHeader)));
        FreeMediaType(type);
        load->Release();
        ASSERT_EQ(graph->AddFilter(source, L"PushSource"), S_OK);

        HRESULT hr = S_OK;
        kit::CaptureSinkConfig config;
        config.majortype = MEDIATYPE_Video;
        kit::CaptureSink* sink = kit::CaptureSink::Create(config, &hr);
        ASSERT_NE(sink, nullptr);
        // The test's own reference keeps the sink and its samples alive whatever the graph does,
        // until the Release near the end.
        sink->AddRef();
        ASSERT_EQ(graph->AddFilter(sink, L"sink"), S_OK);
        IPin* out = kit::FilterPin(source, PINDIR_OUTPUT);
        IPin* in = kit::FilterPin(sink, PINDIR_INPUT);
        // ConnectDirect puts no other filter in between, so the captured bytes are just what the
        // source sent.
        ASSERT_EQ(graph->ConnectDirect(out, in, nullptr), S_OK);
        out->Release();
        in->Release();
        IMediaControl* control = nullptr;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        long code = 0;
        EXPECT_EQ(kit::WaitForGraphEnd(graph, &code, 30000), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        // Stopping ends the streaming before the samples are read.
        control->Stop();
        control->Release();

        const std::vector<kit::CapturedSample> samples = sink->Samples();
        Bytes joined;
        for (const kit::CapturedSample& s : samples)
            joined.insert(joined.end(), s.data.begin(), s.data.end());
        EXPECT_TRUE(joined == stream);
        ASSERT_FALSE(samples.empty());
        // The first sample starts a new stream for the decoder, so it must be marked as a break
        // and an entry point, and carry a time.
        EXPECT_TRUE(samples.front().discontinuity && samples.front().sync && samples.front().hasTime);
        // The pin's length, for the convert list and the progress, is where
        // its last picture ends.
        REFERENCE_TIME end = 0;
        // Takes the largest stop time, not that of the last sample: in decoding order the picture
        // shown last can arrive earlier. Samples without a stop time are passed over.
        for (const kit::CapturedSample& s : samples)
            if (s.hasStop && s.stop > end)
                end = s.stop;
        IPin* pin = kit::FilterPin(source, PINDIR_OUTPUT);
        IMediaSeeking* seeking = nullptr;
        ASSERT_EQ(pin->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)), S_OK);
        LONGLONG duration = 0;
        EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
        EXPECT_GT(duration, 0);
        // The length must match the latest stop time exactly.
        EXPECT_EQ(duration, end);
        seeking->Release();
        pin->Release();
        sink->Release();
        source->Release();
        graph->Release();
    }
    CoUninitialize();
}
