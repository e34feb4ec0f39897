// The start-code index, the video timer and the timing side file, on
// hand-made buffers and against ffprobe's view of the elementary stream.
#include "MpegDvdTestUtil.h"

#include "StartCodeIndex.h"
#include "TimingReader.h"
#include "VideoTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace qorv;
using mvxtest::GuardedBuffer;

namespace {

// Tests that start codes, picture times and timing records come out the same however the stream is
// cut, and agree with values from ffprobe. The fixture's timing records serve twice: their
// positions cut the elementary stream into one piece per picture, and their times are the
// reference. The index is fed blocks of fixed sizes instead, so codes get split at arbitrary
// places. Hand-made streams are joined from small header builders and scanned in guarded buffers,
// where a read past the end faults.
struct TimingRecord {
    long long position;
    long pts, dts;
};

// The fixture's timing records, read through the library's reader.
std::vector<TimingRecord> readTiming(const std::string& name)
{
    std::vector<TimingRecord> records;
    pes::TimingReader r(mpegdvdtest::fixture(name).c_str());
    EXPECT_TRUE(r.isOpen()) << name;
    // A negative position means that there is no record; without this return the loop below would
    // store one made of -1 values.
    if (r.position() < 0)
        return records;
    // The reader holds the first record as soon as it is constructed, so the record is stored
    // before next is called.
    do
        records.push_back(TimingRecord{r.position(), r.pts(), r.dts()});
    while (r.next());
    return records;
}

// Gives the coding types as one letter per picture, in coded order. An unreadable file gives an
// empty string, which the caller's size checks catch.
std::string codedTypes()
{
    std::ifstream in(mpegdvdtest::fixture("video.m2v.types"));
    std::string s;
    std::getline(in, s);
    return s;
}

}  // namespace

TEST(StartCodeIndex, SplitPrefixesCapacitiesAndFinish)
{
    {  // 00 00 | 01 B3: the sequence header lies 2 bytes before the end of block 1.
        // The prefix is completed only by block b, so the position found, 2, lies in a block that
        // has already been handed over. Positions therefore count from the start of the stream,
        // not of the block.
        StartCodeIndex idx(1, 1, 1);
        const u8 a[] = {0x12, 0x34, 0x00, 0x00};
        const u8 b[] = {0x01, 0xB3, 0x55};
        GuardedBuffer ga(a, sizeof a), gb(b, sizeof b);
        EXPECT_EQ(0, idx.feed(ga.data(), ga.length()));
        EXPECT_EQ(1, idx.feed(gb.data(), gb.length()));
        ASSERT_EQ(1u, idx.sequences.size());
        EXPECT_EQ(2, idx.sequences[0].position);
        EXPECT_EQ(0u, idx.sequences[0].length);
        EXPECT_TRUE(idx.finish());
        // The length stays 0 until the end of the unit is known; finish then closes it at the end
        // of the stream, 7 - 2 = 5.
        EXPECT_EQ(5u, idx.sequences[0].length);
        EXPECT_TRUE(idx.pictures.empty());
    }
    {  // A prefix whose 01 is the last byte of a block is reported at index 0 of the next.
        StartCodeIndex idx(4, 4, 4);
        const u8 a[] = {0x00, 0x00, 0x01};
        const u8 b[] = {0xB8, 0x00, 0x00, 0x00, 0x01, 0x00, 0x07};
        idx.feed(a, 3);
        EXPECT_EQ(2, idx.feed(b, sizeof b));
        ASSERT_EQ(1u, idx.gops.size());
        EXPECT_EQ(0, idx.gops[0].position);
        ASSERT_EQ(1u, idx.pictures.size());
        EXPECT_EQ(5, idx.pictures[0].position);  // three zeros: the last two start the prefix
    }
    {  // Capacities 0 count without recording.
        StartCodeIndex idx(0, 0, 0);
        const u8 a[] = {0, 0, 1, 0xB3, 0, 0, 1, 0xB8, 0, 0, 1, 0x00, 0, 0, 1, 0x01};
        // The fourth code, 0x01, is a slice: feed counts it in its result, but none of the three
        // counters does.
        EXPECT_EQ(4, idx.feed(a, sizeof a));
        EXPECT_EQ(1u, idx.sequenceCount());
        EXPECT_EQ(1u, idx.gopCount());
        EXPECT_EQ(1u, idx.pictureCount());
        EXPECT_EQ(16, idx.bytesFed());
        EXPECT_FALSE(idx.finish());
    }
}

TEST(StartCodeIndex, FixtureAgreesWithFfprobeInCountOrderOfTypesAndPositions)
{
    const std::vector<u8> es = mpegdvdtest::loadFixture("video.m2v");
    const std::vector<TimingRecord> timing = readTiming("video.m2v.timing");
    const std::string types = codedTypes();
    ASSERT_FALSE(es.empty());
    ASSERT_EQ(timing.size(), types.size());
    ASSERT_GT(types.size(), 50u);

    std::vector<std::vector<StartCodeIndex::Record>> byBlockSize;
    // Size 1 splits every start code at each of its bytes, and the odd size 4093 moves the block
    // ends to ever different offsets.
    for (int block : {20480, 1, 4093}) {
        StartCodeIndex idx(16, 16, 20 * 16);
        for (size_t at = 0; at < es.size(); at += size_t(block)) {
            const int n = int(std::min<size_t>(size_t(block), es.size() - at));
            idx.feed(es.data() + at, n);
        }
        EXPECT_TRUE(idx.finish());
        ASSERT_EQ(types.size(), idx.pictures.size()) << "block " << block;
        EXPECT_EQ(idx.pictureCount(), idx.pictures.size());
        std::string ours;
        long long lengths = 0;
        for (size_t i = 0; i < idx.pictures.size(); ++i) {
            const StartCodeIndex::Record& r = idx.pictures[i];
            // The header is parsed from the whole stream at the recorded position, the first zero
            // of the prefix. Coding types 1, 2 and 3 select I, P and B, and the mask keeps the
            // index inside the literal.
            ours += " IPBD"[ves::PictureHeader(es.data() + r.position).codingType() & 3];
            // ffprobe's packet i holds picture i.
            const long long end = i + 1 < timing.size() ? timing[i + 1].position : (long long)es.size();
            // Not an equality, because a packet can begin with a sequence or GOP header that
            // precedes its picture header.
            EXPECT_GE(r.position, timing[i].position);
            EXPECT_LT(r.position, end);
            lengths += r.length;
        }
        EXPECT_EQ(types, ours);
        // A picture's length runs up to the next picture's start, including headers in between, so
        // the lengths add up to everything from the first picture to the end.
        EXPECT_EQ((long long)es.size() - idx.pictures[0].position, lengths);
        EXPECT_EQ(size_t(std::count(types.begin(), types.end(), 'I')), idx.gops.size());
        EXPECT_EQ(0, idx.sequences[0].position);
        byBlockSize.push_back(idx.pictures);
    }
    // Positions and lengths must not depend on the block size, so the runs are compared with the
    // first one.
    for (size_t k = 1; k < byBlockSize.size(); ++k)
        for (size_t i = 0; i < byBlockSize[0].size(); ++i) {
            EXPECT_EQ(byBlockSize[0][i].position, byBlockSize[k][i].position);
            EXPECT_EQ(byBlockSize[0][i].length, byBlockSize[k][i].length);
        }
}

namespace {

// A sequence header with the given frame rate code, and picture headers.
std::vector<u8> sequenceHeader(unsigned rateCode)
{
    // The size bytes 2D 02 40 hold 0x2D0 by 0x240, that is 720 by 576. The low four bits of the
    // eighth byte are the frame rate code. The bit rate is the top 18 bits of 17 ED 23: 0x17ED23
    // >> 6 = 24500, the value the timer tests expect.
    return {0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, u8(0x20 | rateCode), 0x17, 0xED, 0x23, 0x80};
}
std::vector<u8> gop()
{
    // The time code is zero apart from its marker bit, the 8 in the sixth byte.
    return {0, 0, 1, 0xB8, 0, 8, 0, 0};
}
std::vector<u8> picture(unsigned tempref, unsigned type)
{
    // The ten bits of the temporal reference are spread over two bytes, with the type after them.
    // For 517 and type 2 that gives 517 >> 2 = 0x81, then (1 << 6) | (2 << 3) = 0x50.
    return {0, 0, 1, 0x00, u8(tempref >> 2), u8(((tempref & 3) << 6) | (type << 3)), 0xFF, 0xF8, 0x11, 0x22};
}
std::vector<u8> cat(std::initializer_list<std::vector<u8>> parts)
{
    std::vector<u8> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Holds the outputs of one scan. The starting values are ones that a found picture would not give,
// so a test can see what was written: the ticks become 0 even when a buffer holds no picture.
struct Scan {
    double pts = -1, dts = -1;
    bool hasDts = false, newGop = false;
    s32 ptsTicks = -7, dtsTicks = -7;
    int ends = 0;
    void run(VideoTimer& t, const std::vector<u8>& b)
    {
        GuardedBuffer g(b);
        ends = t.scan(g.data(), g.length(), pts, dts, hasDts, newGop, ptsTicks, dtsTicks);
    }
};

}  // namespace

TEST(VideoTimer, TimesOfTheFirstPictureOfEachBuffer)
{
    VideoTimer t(0, nullptr);
    t.setOffset(1000);
    Scan none;
    none.run(t, {1, 2, 3, 4, 5});
    EXPECT_LT(none.pts, 0);
    EXPECT_EQ(0, none.ptsTicks);
    EXPECT_EQ(0, none.dtsTicks);

    // GOP starting with an I picture of temporal reference 2: pts 2/25, dts -1/25.
    Scan first;
    first.run(t, cat({sequenceHeader(3), gop(), picture(2, 1), picture(0, 3)}));
    EXPECT_DOUBLE_EQ(25.0, t.frameRate());
    EXPECT_DOUBLE_EQ(2.0 / 25, first.pts);
    EXPECT_DOUBLE_EQ(-1.0 / 25, first.dts);
    // The offset is in 90 kHz ticks and is added to the ticks only, not to the times in seconds:
    // 2/25 s is 7200 ticks and -1/25 s is -3600.
    EXPECT_EQ(1000 + 7200, first.ptsTicks);
    EXPECT_EQ(1000 - 3600, first.dtsTicks);
    EXPECT_TRUE(first.hasDts);
    EXPECT_TRUE(first.newGop);
    EXPECT_EQ(2, t.pictureCount());  // both pictures counted
    EXPECT_EQ(24500u, t.bitRateValue());

    // Frame rate codes 0 and 9 keep the rate; 6 makes it 50.
    Scan s;
    s.run(t, cat({sequenceHeader(0), picture(1, 3)}));
    EXPECT_DOUBLE_EQ(25.0, t.frameRate());
    EXPECT_FALSE(s.newGop);
    EXPECT_DOUBLE_EQ(1.0 / 25, s.pts);  // temporal reference 1 + 0 before the GOP
    EXPECT_DOUBLE_EQ(1.0 / 25, s.dts);  // picture 2 in coded order
    s = Scan();
    // The last four bytes are a sequence end code, which scan reports through its return value.
    s.run(t, cat({sequenceHeader(9), {0, 0, 1, 0xB7}}));
    EXPECT_DOUBLE_EQ(25.0, t.frameRate());
    EXPECT_EQ(1, s.ends);
    s = Scan();
    s.run(t, sequenceHeader(6));
    EXPECT_DOUBLE_EQ(50.0, t.frameRate());
}

TEST(VideoTimer, CutHeadersAreCompletedFromTheNextBuffer)
{
    VideoTimer t(1, nullptr);
    // 517 needs bits from both sides of the second cut: 0x81 ends one buffer and 0x50 starts the
    // next. The first cut, after 7 bytes, leaves the byte with the frame rate code to the second
    // buffer.
    const std::vector<u8> all = cat({sequenceHeader(3), gop(), picture(517, 2)});
    // Cut inside the sequence header and after the second byte of the picture header.
    const size_t cutSeq = 7, cutPic = sequenceHeader(3).size() + gop().size() + 5;
    Scan a, b, c;
    a.run(t, std::vector<u8>(all.begin(), all.begin() + cutSeq));
    b.run(t, std::vector<u8>(all.begin() + cutSeq, all.begin() + cutPic));
    EXPECT_DOUBLE_EQ(25.0, t.frameRate());  // the completed sequence header took effect
    EXPECT_EQ(24500u, t.bitRateValue());
    EXPECT_GE(b.pts, 0);     // the times came from the bytes present (the rest counted as zero)
    EXPECT_FALSE(b.hasDts);  // disablesetdts
    c.run(t, std::vector<u8>(all.begin() + cutPic, all.end()));
    EXPECT_EQ(517u, t.pictureHeader().temporalReference());
    EXPECT_EQ(2u, t.pictureHeader().codingType());
    // The completed header updates pictureHeader but gives no second time, since this picture was
    // already timed in b.
    EXPECT_LT(c.pts, 0);
}

TEST(VideoTimer, FixtureTimesAgreeWithFfprobePictureByPicture)
{
    const std::vector<u8> es = mpegdvdtest::loadFixture("video.m2v");
    const std::vector<TimingRecord> timing = readTiming("video.m2v.timing");
    ASSERT_GT(timing.size(), 50u);
    for (int disable : {0, 1}) {
        VideoTimer t(disable, nullptr);
        t.setOffset(20145);
        long ptsDelta = 0, dtsDelta = 0;
        for (size_t i = 0; i < timing.size(); ++i) {
            const long long end = i + 1 < timing.size() ? timing[i + 1].position : (long long)es.size();
            SCOPED_TRACE(i);
            ASSERT_EQ(0, t.scanPicture(es.data() + timing[i].position, int(end - timing[i].position)));
            ASSERT_GE(t.lastPts(), 0);
            EXPECT_EQ(disable == 0, t.hasDts());
            // The decoding time can be negative, and a cast truncates towards zero: -3600 + 0.5
            // would become -3599, while floor keeps -3600. The display time was just checked to be
            // at least 0, so the cast alone rounds it correctly.
            const long pts = long(t.lastPts() * 90000 + 0.5), dts = long(std::floor(t.lastDts() * 90000 + 0.5));
            // The two sides count from different origins, so the first picture fixes the
            // differences that the later ones must keep.
            if (i == 0) {
                ptsDelta = timing[i].pts - pts;
                dtsDelta = timing[i].dts - dts;
            }
            // The same display order and decoding order as ffprobe, up to a constant.
            if (timing[i].pts >= 0) {
                EXPECT_EQ(ptsDelta, timing[i].pts - pts);
            }
            // Compared for both settings: disabling changes what hasDts reports, while lastDts
            // keeps advancing.
            EXPECT_EQ(dtsDelta, timing[i].dts - dts);
        }
        EXPECT_EQ(long(timing.size()), t.pictureCount());
    }
}

TEST(TimingReader, RecordsInFileOrderAndNoFile)
{
    mpegdvdtest::TempDir dir("timing");
    const std::string f = dir.file("sub.timing");
    {
        std::ofstream out(f);
        // Mixes a tab and repeated spaces to show that any run of blanks separates the fields.
        out << "0 1000 0\n4096\t4600   0\n";
    }
    pes::TimingReader r(f.c_str());
    EXPECT_EQ(0, r.position());
    EXPECT_EQ(1000, r.pts());
    EXPECT_TRUE(r.next());
    EXPECT_EQ(4096, r.position());
    EXPECT_EQ(4600, r.pts());
    EXPECT_EQ(0, r.dts());
    // A failed next keeps the last record readable, so the return value is the only sign of the
    // end.
    EXPECT_FALSE(r.next());
    EXPECT_EQ(4096, r.position());
    EXPECT_EQ(4600, r.pts());

    // The cast gives the list a single element type; a bare nullptr beside string literals would
    // not compile.
    for (const char* name : {static_cast<const char*>(nullptr), "", "Z:\\no\\such.timing"}) {
        pes::TimingReader none(name);
        EXPECT_EQ(-1, none.position());
        EXPECT_EQ(-1, none.pts());
        EXPECT_EQ(-1, none.dts());
        EXPECT_FALSE(none.next());
    }
}
