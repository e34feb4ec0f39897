// The "SubPicture" pin's rules: windows closed by the next timed unit,
// continuations, drawing order, what empties the queue, the types it takes
// and the samples it reads.
#include <gtest/gtest.h>

#include <DShowBase.h>
#include <uuids.h>

#include <dshow_subtypes.h>

#include "DecoderInstance.h"
#include "MPEG2Decoder.h"
#include "SubpictureBuilders.h"

using namespace subpic;

namespace {

constexpr REFERENCE_TIME kSecond = 10000000;

// A DVD unit drawing pattern pixels (Y 0xE0) over columns [x0, x0 + n) of
// lines 0 and 1, with the given pattern contrast.
std::vector<uint8_t> Bar(int x0, int n, int contrast = 15, int stopDelay = -1)
{
    char code[8];
    snprintf(code, sizeof code, "%04X", (n << 2) | 1);
    return DvdUnit(Nibbles(std::string(code) + "0000"), Nibbles(std::string(code) + "0000"), {x0, x0 + n - 1, 0, 1}, 0,
                   uint8_t(contrast << 4), stopDelay);
}

void Receive(SubpictureQueue& queue, const std::vector<uint8_t>& bytes, REFERENCE_TIME start)
{
    ASSERT_EQ(queue.Receive(MEDIASUBTYPE_DVD_SUBPICTURE, bytes.data(), bytes.size(), &start), S_OK);
}

void BlendAt(SubpictureQueue& queue, REFERENCE_TIME t, Picture& picture)
{
    queue.BlendDue(t, picture.planes(), picture.pitch(), picture.height(),
                   SubpictureInputPin::DefaultSubpictureColours);
}

// A sample over bytes the test keeps, optionally timed.
IMediaSample* Sample(std::vector<uint8_t>& bytes, const REFERENCE_TIME* start)
{
    HRESULT hr = S_OK;
    CMediaSample* sample = new CMediaSample("subpicture", nullptr, &hr, bytes.data(), LONG(bytes.size()));
    sample->AddRef();
    sample->SetActualDataLength(LONG(bytes.size()));
    if (start) {
        REFERENCE_TIME s = *start, e = *start + 1;
        sample->SetTime(&s, &e);
    }
    return sample;
}

CMediaType SubpictureType(const GUID& major, const GUID& sub)
{
    CMediaType mt;
    mt.SetType(&major);
    mt.SetSubtype(&sub);
    return mt;
}

}  // namespace

TEST(SubpictureQueue, NextTimedUnitClosesTheWindow)
{
    SubpictureQueue queue;
    Receive(queue, Bar(0, 10), 1 * kSecond);
    Receive(queue, Bar(100, 10), 3 * kSecond);
    EXPECT_TRUE(queue.HasDue(1 * kSecond));
    EXPECT_TRUE(queue.HasDue(3 * kSecond - 1));
    EXPECT_FALSE(queue.HasDue(1 * kSecond - 1));
    Picture before(720, 2);
    BlendAt(queue, 3 * kSecond - 1, before);
    EXPECT_EQ(before.ChangedColumns(0, 16), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // At 3 s, A's stop: A is destroyed, not drawn; B is drawn.
    Picture at(720, 2);
    BlendAt(queue, 3 * kSecond, at);
    EXPECT_EQ(queue.Count(), 1u);
    const auto changed = at.ChangedColumns(0, 16);
    ASSERT_EQ(changed.size(), 10u);
    EXPECT_EQ(changed.front(), 100);
    EXPECT_TRUE(queue.HasDue(100 * kSecond));
}

TEST(SubpictureQueue, OwnStopIsNotCutByTheNextUnit)
{
    // A stops itself after delay 200 (22 755 328 units); B, arriving
    // before that, finds no open unit to close.
    SubpictureQueue queue;
    Receive(queue, Bar(0, 10, 15, 200), 1 * kSecond);
    Receive(queue, Bar(100, 10), 2 * kSecond);
    Picture both(720, 2);
    BlendAt(queue, 3 * kSecond, both);
    EXPECT_EQ(queue.Count(), 2u);
    EXPECT_EQ(both.ChangedColumns(0, 16).size(), 20u);
    Picture after(720, 2);
    BlendAt(queue, kSecond + 22755328, after);
    EXPECT_EQ(queue.Count(), 1u);
    EXPECT_EQ(after.ChangedColumns(0, 16).front(), 100);
}

TEST(SubpictureQueue, UntimedBytesContinueTheNewestUnit)
{
    SubpictureQueue queue;
    const auto unit = Bar(5, 20);
    // Before any timed sample: lost.
    EXPECT_EQ(queue.Receive(MEDIASUBTYPE_DVD_SUBPICTURE, unit.data(), unit.size(), nullptr), S_OK);
    EXPECT_EQ(queue.Count(), 0u);
    // Split in two: the first part alone does not parse and draws nothing.
    const size_t half = unit.size() / 2;
    const REFERENCE_TIME start = kSecond;
    ASSERT_EQ(queue.Receive(MEDIASUBTYPE_DVD_SUBPICTURE, unit.data(), half, &start), S_OK);
    Picture partial(720, 2);
    BlendAt(queue, kSecond, partial);
    EXPECT_TRUE(partial.ChangedColumns(0, 16).empty());
    ASSERT_EQ(queue.Receive(MEDIASUBTYPE_DVD_SUBPICTURE, unit.data() + half, unit.size() - half, nullptr), S_OK);
    EXPECT_EQ(queue.Count(), 1u);
    Picture whole(720, 2);
    BlendAt(queue, kSecond, whole);
    EXPECT_EQ(whole.ChangedColumns(0, 16).size(), 20u);
    EXPECT_EQ(whole.ChangedColumns(0, 16).front(), 5);
}

TEST(SubpictureQueue, OverlappingUnitsDrawnInArrivalOrder)
{
    SubpictureQueue queue;
    // A (pattern at contrast 8) stops itself after about 2.8 s, so B
    // (pattern at contrast 4, same pixels) arriving in between overlaps it.
    Receive(queue, Bar(0, 4, 8, 250), kSecond);
    Receive(queue, Bar(0, 4, 4), kSecond + 1);
    Picture picture(720, 2);
    BlendAt(queue, 2 * kSecond, picture);
    EXPECT_EQ(queue.Count(), 2u);
    EXPECT_EQ(picture.Y(0, 0), BlendPixel(BlendPixel(16, 0xE0, 8), 0xE0, 4));
}

TEST(SubpictureQueue, UnknownSubtypeQueuesNothing)
{
    SubpictureQueue queue;
    const auto unit = Bar(0, 4);
    const REFERENCE_TIME start = 0;
    EXPECT_EQ(queue.Receive(MEDIASUBTYPE_MPEG2_VIDEO, unit.data(), unit.size(), &start), E_FAIL);
    EXPECT_EQ(queue.Count(), 0u);
}

TEST(SubpicturePin, AcceptedTypes)
{
    ComScope com;
    MPEG2Decoder* d = NewDecoder();
    auto* pin = static_cast<SubpictureInputPin*>(d->GetPin(2));
    const GUID majors[] = {MEDIATYPE_DVD_ENCRYPTED_PACK,
                           MEDIATYPE_MPEG2_PACK,
                           MEDIATYPE_MPEG2_PES,
                           MEDIATYPE_Video,
                           MEDIATYPE_Stream,
                           MEDIATYPE_Audio};
    const GUID subs[] = {MEDIASUBTYPE_DVD_SUBPICTURE, MEDIASUBTYPE_CVD_SUBPICTURE, MEDIASUBTYPE_SVCD_SUBPICTURE,
                         MEDIASUBTYPE_MPEG2_VIDEO, MEDIASUBTYPE_Line21_GOPPacket};
    for (int m = 0; m < 6; ++m)
        for (int s = 0; s < 5; ++s) {
            const CMediaType mt = SubpictureType(majors[m], subs[s]);
            EXPECT_EQ(pin->CheckMediaType(&mt), m < 4 && s < 3 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED) << m << " " << s;
        }
    CMediaType proposed;
    EXPECT_EQ(pin->GetMediaType(0, &proposed), E_UNEXPECTED);
    Release(d);
}

TEST(SubpicturePin, SamplesFlushSegmentsAndEndOfStream)
{
    ComScope com;
    MPEG2Decoder* d = NewDecoder();
    auto* pin = static_cast<SubpictureInputPin*>(d->GetPin(2));
    auto unit = Bar(0, 8);
    const REFERENCE_TIME start = kSecond;

    // No sub-picture subtype on the pin yet: refused, nothing queued.
    IMediaSample* sample = Sample(unit, &start);
    EXPECT_EQ(pin->Receive(sample), E_FAIL);
    sample->Release();
    EXPECT_EQ(pin->Queue().Count(), 0u);

    const CMediaType dvd = SubpictureType(MEDIATYPE_MPEG2_PES, MEDIASUBTYPE_DVD_SUBPICTURE);
    ASSERT_EQ(pin->SetMediaType(&dvd), S_OK);
    sample = Sample(unit, &start);
    EXPECT_EQ(pin->Receive(sample), S_OK);
    sample->Release();
    EXPECT_EQ(pin->Queue().Count(), 1u);
    // Unconnected, nothing is ever due for the delivery step.
    EXPECT_FALSE(pin->HasDueSubpicture(start));
    EXPECT_TRUE(pin->Queue().HasDue(start));

    EXPECT_EQ(pin->NewSegment(0, kSecond, 1.0), S_OK);
    EXPECT_EQ(pin->EndOfStream(), S_OK);
    EXPECT_EQ(pin->BeginFlush(), S_OK);
    EXPECT_EQ(pin->Queue().Count(), 1u);
    EXPECT_EQ(pin->EndFlush(), S_OK);
    EXPECT_EQ(pin->Queue().Count(), 0u);
    Release(d);
}

TEST(SubpicturePin, SvcdSamplesLoseTheirFirstFourBytes)
{
    ComScope com;
    MPEG2Decoder* d = NewDecoder();
    auto* pin = static_cast<SubpictureInputPin*>(d->GetPin(2));
    const CMediaType svcd = SubpictureType(MEDIATYPE_MPEG2_PES, MEDIASUBTYPE_SVCD_SUBPICTURE);
    ASSERT_EQ(pin->SetMediaType(&svcd), S_OK);
    const REFERENCE_TIME start = kSecond;
    // Four bytes or fewer: ignored, even timed.
    std::vector<uint8_t> tiny = {1, 2, 3, 4};
    IMediaSample* sample = Sample(tiny, &start);
    EXPECT_EQ(pin->Receive(sample), S_OK);
    sample->Release();
    EXPECT_EQ(pin->Queue().Count(), 0u);

    const CvdColour colours[4] = {{0, 0}, {15, 0xF0}, {0, 0}, {0, 0}};
    const auto unit = SvcdUnit({0x55, 0x55}, {0x55, 0x55}, 0, 0, 8, 2, colours);
    // The unit in two samples, each with its own 4-byte prefix.
    const size_t half = unit.size() / 2;
    std::vector<uint8_t> first = {0xAA, 0xAA, 0xAA, 0xAA}, second = {0xAA, 0xAA, 0xAA, 0xAA};
    first.insert(first.end(), unit.begin(), unit.begin() + half);
    second.insert(second.end(), unit.begin() + half, unit.end());
    sample = Sample(first, &start);
    EXPECT_EQ(pin->Receive(sample), S_OK);
    sample->Release();
    sample = Sample(second, nullptr);
    EXPECT_EQ(pin->Receive(sample), S_OK);
    sample->Release();
    ASSERT_EQ(pin->Queue().Count(), 1u);
    Picture picture(720, 576);
    pin->BlendDueSubpictures(start, picture.planes(), 720, 576);
    const int y0 = (3 * 576 - 2) / 4;
    EXPECT_EQ(picture.ChangedColumns(y0, 16).size(), 8u);
    EXPECT_EQ(picture.ChangedColumns(y0, 16).front(), 356);
    Release(d);
}
