// Frame grabbing on Wine's filters and ffmpeg-made files, and on scripted
// stand-in sources where a frame must come short, late or never.
#include "SourceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>

#include "CDVDSource.h"
#include "GrabbedPicture.h"
#include "GuardedBuffer.h"
#include "PlayerStandIns.h"
#include "SourceSelection.h"
#include "TestFiles.h"
#include "nDib.h"
#include "nLogger.h"
#include "nMediaDetEx.h"

using DES::nMediaDetEx;

namespace {

// Media times count units of 100 ns, so 2 * kSecond is 20000000 and the 12000000 used further down
// is 1.2 s.
const LONGLONG kSecond = 10000000;

std::string PlayerFile(const char* name)
{
    return FixturePath((std::string("player\\") + name).c_str());
}

// Copies biSizeImage bytes, padding at the row ends included, so the result can be compared after
// the picture is released. The picture must not be null, which is why the tests assert that first.
std::vector<uint8_t> Pixels(const nDib* dib)
{
    return std::vector<uint8_t>(dib->GetPixels(), dib->GetPixels() + dib->GetHeader().biSizeImage);
}

// Returns -1 for a null graph or a failed enumeration, which keeps a failure apart from an empty
// graph's 0.
int FilterCount(IGraphBuilder* graph)
{
    IEnumFilters* filters = nullptr;
    if (!graph || FAILED(graph->EnumFilters(&filters)))
        return -1;
    int count = 0;
    IBaseFilter* filter = nullptr;
    // Next hands over a reference with each filter. Without the release the count itself would
    // keep the filters alive after their graph.
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        filter->Release();
        ++count;
    }
    filters->Release();
    return count;
}

// Compares the whole text of an entry, not its beginning, so an expected message must be given
// complete with its numbers.
bool Logged(nLogger& log, const std::string& text)
{
    for (int i = 0; i < log.GetCount(); ++i)
        if (std::string(log.GetAtIndex(i)->m_strText) == text)
            return true;
    return false;
}

// Owns the one reference a grab hands out and gives it back at the end of the scope, also when a
// failed ASSERT leaves the test early. A copy would release the same reference twice, so tests
// keep it as a named local and read dib from it.
struct Picture {
    ~Picture()
    {
        if (dib)
            dib->Release();
    }
    nDib* dib = nullptr;
};

// Fields other than time and source keep their defaults. A caller that brings a picture of its own
// sets it on the result.
nMediaDetEx::GrabRequest At(LONGLONG time, const std::string& source)
{
    nMediaDetEx::GrabRequest r;
    r.time = time;
    r.source = source.c_str();
    return r;
}

}  // namespace

TEST(MediaDetEx, GrabsTheFrameAtATimeAndReusesItsBranch)
{
    ComScope com;
    nMediaDetEx det;
    nMediaDetEx::GrabRequest r = At(2 * kSecond, PlayerFile("ten.avi"));
    ASSERT_TRUE(det.GrabAt(r));
    Picture first{r.picture};
    ASSERT_NE(first.dib, nullptr);
    EXPECT_EQ(first.dib->GetWidth(), 160);
    EXPECT_EQ(first.dib->GetHeader().biBitCount, 24);
    // The bytes must match exactly, so the raw file needs the same row order and padding. At 160
    // pixels of 3 bytes a row is 480 bytes, a multiple of 4, and has no padding.
    EXPECT_EQ(Pixels(first.dib), mvxtest::readWholeFile(PlayerFile("at2s.raw")));
    // 2 is the value of State_Running in DirectShow's FILTER_STATE.
    EXPECT_EQ(det.GetState(), 2);
    EXPECT_EQ(det.GetDuration(), 10 * kSecond);

    // Counted after the first grab, when the branch is already in the graph, so anything a second
    // grab adds shows up as a difference.
    int filters = FilterCount(det.GetGraphBuilder());
    nMediaDetEx::GrabRequest again = At(5 * kSecond, "");  // the open file
    ASSERT_TRUE(det.GrabAt(again));
    Picture second{again.picture};
    ASSERT_NE(second.dib, nullptr);
    EXPECT_NE(Pixels(second.dib), Pixels(first.dib)) << "another time, another frame";
    EXPECT_EQ(FilterCount(det.GetGraphBuilder()), filters) << "the grab branch is built once";

    // Another file closes this one and opens it.
    nMediaDetEx::GrabRequest other = At(0, PlayerFile("other.avi"));
    ASSERT_TRUE(det.GrabAt(other));
    Picture third{other.picture};
    ASSERT_NE(third.dib, nullptr);
    EXPECT_EQ(Pixels(third.dib), mvxtest::readWholeFile(PlayerFile("other.raw")));
}

// The QuickTime family through our QuickTime source: the file's length,
// and a picture of the stream's size, for the list's length column and
// its thumbnail.
TEST(MediaDetEx, QuickTimeFilesGiveTheirLengthAndAPicture)
{
    ComScope com;
    for (const char* name : {"av.mp4", "av.mov", "av.3gp"}) {
        SCOPED_TRACE(name);
        nMediaDetEx det;
        const std::string file = mvxtest::fixturePath("asfreader", name);
        nMediaDetEx::GrabRequest r = At(kSecond, file);
        ASSERT_TRUE(det.GrabAt(r));
        Picture picture{r.picture};
        ASSERT_NE(picture.dib, nullptr);
        EXPECT_EQ(picture.dib->GetWidth(), std::string(name) == "av.3gp" ? 176 : 320);
        const std::vector<uint8_t> pixels = Pixels(picture.dib);
        // The comparison below reads pixels[0], so an empty picture has to end the test here.
        ASSERT_FALSE(pixels.empty());
        EXPECT_NE(std::count(pixels.begin(), pixels.end(), pixels[0]), static_cast<long>(pixels.size()))
            << "a decoded picture, not a flat one";
        EXPECT_NEAR(det.GetDuration() / double(kSecond), 2.0, 0.05);
    }
}

// At or after the end a grab gives the media's last picture, at once: an
// AVI's and an MPEG-2 program stream's (whose seek to its end finds no
// picture after it), and the request keeps its time.
TEST(MediaDetEx, AGrabAtOrAfterTheEndGivesTheLastPicture)
{
    ComScope com;
    struct Case {
        const char* file;
        LONGLONG duration;  // near enough: the grabs ask at it and beyond
        const char* tail;       // ffmpeg's decode of the last three pictures
        double meanDifference;  // bytes, from the last of them
    } cases[] = {{"ten.avi", 10 * kSecond, "ten_tail.raw", 0.0}, {"mpeg2.vob", 2 * kSecond, "mpeg2_tail.raw", 3.0}};
    // Each of the four grabs gets a new detector, so none profits from where an earlier one left
    // the graph. For ten.avi the times are 100000000 and 250000000, for mpeg2.vob 20000000 and
    // 170000000.
    for (const Case& c : cases)
        for (LONGLONG time : {c.duration, c.duration + 15 * kSecond}) {
            nLogger log;
            nMediaDetEx det;
            nMediaDetEx::GrabRequest r = At(time, PlayerFile(c.file));
            const DWORD started = GetTickCount();
            ASSERT_TRUE(det.GrabAt(r)) << c.file << " at " << time;
            EXPECT_LT(GetTickCount() - started, 3000u) << c.file;
            Picture grabbed{r.picture};
            ASSERT_NE(grabbed.dib, nullptr);
            EXPECT_EQ(r.time, time);
            const std::vector<uint8_t> picture = Pixels(grabbed.dib);
            const std::vector<uint8_t> tail = mvxtest::readWholeFile(PlayerFile(c.tail));
            // The loops below index three whole pictures in tail. A file of another size would be
            // read past its end.
            ASSERT_EQ(tail.size(), 3 * picture.size()) << c.file;
            // The nearest of the three is the last, and near enough to be it.
            double mean[3];
            // Mean absolute difference per byte between the grab and each tail picture; picture f
            // starts at byte f * picture.size().
            for (size_t f = 0; f < 3; ++f) {
                double sum = 0;
                for (size_t i = 0; i < picture.size(); ++i)
                    sum += std::abs(int(picture[i]) - int(tail[f * picture.size() + i]));
                mean[f] = sum / picture.size();
            }
            // Strictly less, so the last two pictures of a fixture must differ from each other, or
            // this fails even for a correct grab.
            EXPECT_LT(mean[2], mean[1]) << c.file << " at " << time;
            // The AVI's limit of 0.0 demands identical bytes, while the MPEG-2 stream's 3.0 leaves
            // room for decoders that round differently.
            EXPECT_LE(mean[2], c.meanDifference) << c.file << " at " << time;
            EXPECT_TRUE(Logged(log, "Ok"));
        }
}

TEST(MediaDetEx, AnMpeg2GrabGivesAFrameOfTheGopBeforeTheTime)
{
    ComScope com;
    nMediaDetEx det;
    nMediaDetEx::GrabRequest r = At(12000000, PlayerFile("mpeg2.vob"));  // 1.2 s
    ASSERT_TRUE(det.GrabAt(r));
    Picture grabbed{r.picture};
    ASSERT_NE(grabbed.dib, nullptr);
    ASSERT_EQ(grabbed.dib->GetWidth(), 720);
    ASSERT_EQ(grabbed.dib->GetHeight(), 576);
    std::vector<uint8_t> picture = Pixels(grabbed.dib);
    std::vector<uint8_t> gop = mvxtest::readWholeFile(PlayerFile("gop3.raw"));
    const size_t frame = 720 * 576 * 3;
    // One frame is 720 * 576 * 3 = 1244160 bytes and frames 24 to 30 make seven. The loop below
    // relies on this size.
    ASSERT_EQ(gop.size(), 7 * frame);
    // Two decoders of one stream differ by rounding only: the nearest of
    // ffmpeg's frames 24 (the GOP's start) to 30 (the time) is that close.
    double best = 1e9;
    for (size_t f = 0; f < 7; ++f) {
        double sum = 0;
        for (size_t i = 0; i < frame; ++i)
            sum += std::abs(int(picture[i]) - int(gop[f * frame + i]));
        // Keeps the smallest of the seven means, so any frame of the group passes and the test
        // does not fix which one is grabbed.
        best = std::min(best, sum / frame);
    }
    EXPECT_LT(best, 3.0);
}

TEST(MediaDetEx, FramesAreFittedAndWrittenAsBitmaps)
{
    ComScope com;
    struct Case {
        const char* file;
        int width, height;  // the box; 0: as it is
        LONG expectedWidth, expectedHeight;
    };
    // The picture keeps its shape inside the box, the smaller scale winning: 720x480 into 360x288
    // gives 0.5 and 0.6, so 0.5 is used and the result is 360x240. 720x576 gives 0.5 both ways and
    // fills the box.
    const Case cases[] = {
        {"s720x576.avi", 360, 288, 360, 288},
        {"s720x480.avi", 360, 288, 360, 240},
        {"s720x576.avi", 0, 0, 720, 576},
    };
    std::string path = PlayerFile("grabbed.bmp");
    for (const Case& c : cases) {
        // Every case writes to the same path, so a bitmap left by the case before could otherwise
        // pass for this one's.
        DeleteFileA(path.c_str());
        nMediaDetEx det(PlayerFile(c.file).c_str());
        bool grabbed;
        // Covers both ways in: a request with a box and no source, which relies on the file given
        // to the constructor, and GrabFrame, which takes no box.
        if (c.width) {
            nMediaDetEx::GrabRequest r;
            r.bitmapFile = path.c_str();
            r.width = c.width;
            r.height = c.height;
            grabbed = det.GrabAt(r);
            EXPECT_EQ(r.picture, nullptr) << "a written frame is not handed out";
        } else {
            grabbed = det.GrabFrame(0, path.c_str());
        }
        ASSERT_TRUE(grabbed) << c.file;
        std::vector<uint8_t> bmp = mvxtest::readWholeFile(path);
        // 54 bytes are the 14 of the BITMAPFILEHEADER and the 40 of the BITMAPINFOHEADER. The info
        // header thus starts at offset 14, which is not aligned for its 4-byte fields, hence the
        // memcpy.
        ASSERT_GE(bmp.size(), 54u) << c.file;
        BITMAPINFOHEADER header;
        memcpy(&header, bmp.data() + 14, sizeof(header));
        EXPECT_EQ(header.biWidth, c.expectedWidth) << c.file;
        EXPECT_EQ(header.biHeight, c.expectedHeight) << c.file;
        EXPECT_EQ(header.biBitCount, 24) << c.file;
    }
    DeleteFileA(path.c_str());
}

TEST(MediaDetEx, ABufferShorterThanItsPictureMakesNone)
{
    // 160 * 3 = 480 bytes a row, times 120 rows, is 57600. The buffers below hold exactly that and
    // one byte less.
    const DWORD needed = nDib::ImageSize(160, 120, 24);
    {
        mvxtest::GuardedBuffer exact(needed);
        // Marks the very last byte, so a copy that stops short is noticed.
        exact.data()[needed - 1] = 0x7E;
        // The picture is reference counted, so the pointer's deleter calls Release instead of
        // delete.
        std::unique_ptr<nDib, void (*)(nDib*)> picture(PictureFromBuffer(160, 120, 24, exact.data(), exact.length()),
                                                       [](nDib* d) { d->Release(); });
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->GetPixels()[needed - 1], 0x7E);
    }
    mvxtest::GuardedBuffer shorter(needed - 1);
    EXPECT_EQ(PictureFromBuffer(160, 120, 24, shorter.data(), shorter.length()), nullptr);
    // A negative height means rows stored from the top down and needs just as many bytes. A size
    // worked out with the sign would be negative, and any buffer would seem long enough.
    EXPECT_EQ(PictureFromBuffer(160, -120, 24, shorter.data(), shorter.length()), nullptr);
    EXPECT_EQ(PictureFromBuffer(160, 120, 24, nullptr, static_cast<long>(needed)), nullptr);

    // Through a graph: a source whose frame is too short gives no picture.
    ComScope com;
    // Each frame has 1000 bytes where the media type calls for 57600.
    standin::ScriptedSource source(standin::VideoInfoType(MEDIASUBTYPE_RGB24, 24, 160, 120),
                                   standin::Frames(3, 1000, 0x10));
    nMediaDetEx det;
    nMediaDetEx::GrabRequest r = At(0, PlayerFile("kit.m2v"));
    EXPECT_FALSE(det.GrabAt(r));
    EXPECT_EQ(r.picture, nullptr);
}

TEST(MediaDetEx, ATimedOutGrabLeavesTheCallersPicture)
{
    ComScope com;
    // These frames have their full 57600 bytes, so only the delay can make the grab fail.
    std::vector<kit::SampleScript> frames = standin::Frames(3, 160 * 120 * 3, 0x20);
    frames[0].delayMs = 1500;  // well after the wait has ended
    standin::ScriptedSource source(standin::VideoInfoType(MEDIASUBTYPE_RGB24, 24, 160, 120), frames);
    nLogger log;
    nMediaDetEx det;
    det.SetWaitTime(200);
    Picture mine{nDib::New()};
    // Rows are padded to a multiple of 4 bytes: two pixels take 6 and are stored in 8, so two rows
    // need all 16.
    const BYTE bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    mine.dib->Create(2, 2, 24, bytes);
    nMediaDetEx::GrabRequest r = At(0, PlayerFile("kit.m2v"));
    // The request only borrows this picture; mine still holds the reference and releases it once
    // at the end.
    r.picture = mine.dib;
    EXPECT_FALSE(det.GrabAt(r));
    EXPECT_TRUE(Logged(log, "WaitForBitmap timeout"));
    EXPECT_EQ(r.picture, mine.dib);
    // A frame that arrives now, after the wait, is dropped.
    std::vector<BYTE> late(160 * 120 * 3, 0x55);
    // Calls the sample callback directly, so the late arrival does not depend on the timing of the
    // streaming thread.
    det.OnBuffer(0.0, late.data(), static_cast<long>(late.size()));
    EXPECT_EQ(mine.dib->GetWidth(), 2);
    EXPECT_EQ(std::vector<uint8_t>(mine.dib->GetPixels(), mine.dib->GetPixels() + 4),
              (std::vector<uint8_t>{1, 2, 3, 4}));

    // Without a picture of its own the caller gets none.
    nMediaDetEx::GrabRequest bare = At(0, "");
    EXPECT_FALSE(det.GrabAt(bare));
    EXPECT_EQ(bare.picture, nullptr);
}

TEST(MediaDetEx, DetectorsOnTwoThreadsGetTheirOwnFrames)
{
    struct Job {
        const char* file;
        const char* raw;
        int matched = 0;
    };
    Job jobs[] = {{"first.avi", "first.raw"}, {"other.avi", "other.raw"}};
    const int rounds = 3;
    std::vector<std::thread> threads;
    // Each thread enters COM for itself and writes only its own job's count. The counts are read
    // after the joins, so they need no lock, and jobs outlives the references the threads hold.
    for (Job& job : jobs)
        threads.emplace_back([&job] {
            ComScope com;
            std::vector<uint8_t> expected = mvxtest::readWholeFile(PlayerFile(job.raw));
            nMediaDetEx det;
            for (int i = 0; i < rounds; ++i) {
                nMediaDetEx::GrabRequest r = At(0, PlayerFile(job.file));
                if (det.GrabAt(r) && r.picture && Pixels(r.picture) == expected)
                    ++job.matched;
                // Released whether or not the pixels matched, since each round starts with a new
                // request.
                if (r.picture)
                    r.picture->Release();
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (const Job& job : jobs)
        EXPECT_EQ(job.matched, rounds) << job.file;
}

TEST(MediaDetEx, DvdTitleDrivesTheMultipleFileSourceAndClampsToItsLength)
{
    ComScope com;
    standin::CallLog calls = std::make_shared<std::vector<std::string>>();
    kit::ClassRegistration source(CLSID_MultiFileSource, standin::MultiFileSourceCreator(calls));
    standin::SplitterConfig config;
    config.outputs = {{standin::VideoInfoType(MEDIASUBTYPE_RGB24, 24, 720, 576)}, {standin::AudioType()}};
    kit::ClassRegistration splitter(DirectShow::SourceClass::Mpeg2Splitter,
                                    standin::SplitterCreator(DirectShow::SourceClass::Mpeg2Splitter, config));
    CDVDSource dvd;
    dvd.isDVDSource = true;
    dvd.listfile = "C:\\work\\movie.lst";
    dvd.title = 3;
    dvd.pgc = 1;
    dvd.lengthinseconds = 90;
    CDVDAudioSource* track = dvd.AddAudioTrack();
    track->streamindex = 1;
    track->type = 0;
    // Stream id 0x20 appears in the expected calls as decimal 32.
    dvd.subpicturestreams.Add(0x20);

    nLogger log;
    nMediaDetEx det;
    DirectShow::iPin video, audio;
    ASSERT_TRUE(det.OpenDvd("C:\\work\\movie.lst", &video, &audio, &dvd, "C:\\work\\spu"));
    EXPECT_TRUE(video.IsValid());
    EXPECT_TRUE(audio.IsValid());
    std::vector<std::string> expected = {
        "Load(C:\\work\\movie.lst)",
        "ResetStreams()",
        "SetTitle(3)",
        "SetPgc(1)",
        "SetReadMode(1)",
        "AddAudioStream(<null>,0,1)",
        "AddSubtitleStream(C:\\work\\spu\\DVD_0.spu,32)",
    };
    // Compares the whole list, so a call that is missing, extra or out of order fails the test.
    EXPECT_EQ(*calls, expected);

    // The stand-ins never stream: the grab times out, after seeking to the
    // last second of the title's 90 s.
    det.SetWaitTime(200);
    nMediaDetEx::GrabRequest r;
    // 100 s lies beyond the title's 90 s, so the seek goes to (90 - 1) * 10000000 = 890000000.
    // Only the seek is clamped; the request still holds 100 s afterwards.
    r.time = 100 * kSecond;
    EXPECT_FALSE(det.GrabAt(r));
    EXPECT_TRUE(Logged(log, "SetPosition 890000000"));
    EXPECT_EQ(r.time, 100 * kSecond);
}
