// The file writer through its file seam, without a graph: sample tables
// (durations, key frames, chunks), payload conversion per codec, sample
// entries per kind, and the 64-bit layout past 4 GiB.
#include <gtest/gtest.h>

#include "MemoryOutputFile.h"
#include "Mp4BoxReader.h"

#include <BoxBuffer.h>
#include <Mp4Writer.h>
#include <imp4mux.h>

#include <algorithm>
#include <cstring>

namespace {

// One sample as the tests feed it. Times are in microseconds, so a step of 40000 is 25 frames per
// second, and track is the index in the order the tracks were added.
struct Sample {
    int track;
    int64_t dts;
    int64_t duration;
    bool key;
    std::vector<uint8_t> payload;
};

// 10000000 / 400000 is 25 frames per second, matching the 40000 µs steps used below. The set-up
// bytes stay unset, so whatever a box holds of them must come from the samples.
TrackFormat Video(uint32_t codec)
{
    TrackFormat f;
    f.kind = kTrackVideo;
    f.codec = codec;
    f.width = 320;
    f.height = 240;
    f.frameRate = 10000000;
    f.frameRateBase = 400000;
    return f;
}

TrackFormat Audio(uint32_t codec, int rate)
{
    TrackFormat f;
    f.kind = kTrackAudio;
    f.codec = codec;
    f.sampleRate = rate;
    f.channels = 2;
    f.bitsPerSample = 16;
    f.bitRate = 128000;
    return f;
}

// Runs a whole file through the writer in the order it needs: create the file, add the tracks,
// write the header, the samples, then the trailer. A caller that wants to look at the file
// afterwards passes its own; otherwise a local one lives just long enough for its bytes to be
// returned.
std::vector<uint8_t> Write(int kind, const std::vector<TrackFormat>& tracks, const std::vector<Sample>& samples,
                           MemoryOutputFile* file = nullptr)
{
    MemoryOutputFile own;
    if (!file)
        file = &own;
    file->Create("memory");
    Mp4MuxState s;
    s.file = file;
    for (const TrackFormat& f : tracks)
        EXPECT_EQ(S_OK, Mp4AddTrack(&s, f));
    Mp4WriteHeader(&s, kind);
    for (const Sample& x : samples) {
        SampleBuffer* b = SampleBuffer::Create(x.payload.size());
        std::memcpy(b->Data(), x.payload.data(), x.payload.size());
        b->dts = x.dts;
        b->duration = x.duration;
        b->flags = x.key ? SampleBuffer::kKeyFrame : 0;
        // The buffer is handed over here; the test neither touches nor frees it afterwards.
        Mp4WriteSample(&s, x.track, b);
    }
    Mp4WriteTrailer(&s);
    // The header, sample and trailer calls are not checked one by one; s.error is read once for
    // all of them.
    EXPECT_EQ(S_OK, s.error);
    return file->Flat();
}

// Builds count samples for track 0, none of them a key frame. With an order, each group of
// order.size() samples is permuted in itself: for {0, 3, 1, 2}, sample 5 takes entry 1, which is
// 3, plus 4 for the group before it, so its time is 7 steps. count must be at least 1, because the
// last sample is changed at the end.
std::vector<Sample> Frames(int count, int64_t step, const std::vector<int64_t>& order = {})
{
    std::vector<Sample> out;
    for (int i = 0; i < count; ++i) {
        const int64_t dts =
            (order.empty() ? i : order[size_t(i) % order.size()] + i / int(order.size()) * int(order.size())) * step;
        out.push_back({0, dts, step, false, {uint8_t(i), 1, 2, 3}});
    }
    out.back().duration = 0;  // as the filter writes its last pending frame
    return out;
}

TEST(Mp4Writer, VideoDurationsFollowTheExactTotalInThe1001Scale)
{
    const auto file = Write(MP4_FORMAT_MP4, {Video(Fcc("mpgv"))}, Frames(500, 40000));
    const auto d = SttsDurations(file, FindPath(file, "moov/trak/mdia/minf/stbl/stts"));
    ASSERT_EQ(500u, d.size());
    int64_t total = 0;
    int ones = 0;
    for (size_t i = 0; i + 1 < d.size(); ++i) {
        // A frame lasts 40.04 units, so the spare 0.04 must surface as a 41 now and then: 24
        // frames end at 960 (960.96 cut down), 25 frames at 1001, which makes the 25th duration
        // 41.
        ASSERT_TRUE(d[i] == 40 || d[i] == 41) << i;
        ones += d[i] == 41;
        total += d[i];
        // Never a unit behind the exact running total.
        const int64_t exact = int64_t(i + 1) * 40000 * 1001 / 1000000;
        ASSERT_EQ(exact, total) << i;
    }
    // Without this check a table of plain 40s over a short run could look right.
    EXPECT_GT(ones, 0);
    // The last frame was written with duration 0, so only a leftover unit of rounding may remain
    // for it.
    EXPECT_LE(d.back(), 1u);
}

TEST(Mp4Writer, FramesInDecodingOrderGetTheFrameDistance)
{
    // I P B B P B B ... : stamps of presentation order delivered in decoding order.
    const auto file = Write(MP4_FORMAT_MP4, {Video(Fcc("mpgv"))}, Frames(60, 40000, {0, 3, 1, 2}));
    const auto d = SttsDurations(file, FindPath(file, "moov/trak/mdia/minf/stbl/stts"));
    ASSERT_EQ(60u, d.size());
    // The last four entries, the final group of the pattern, are not judged: of 60 durations, 0 to
    // 55 are checked.
    for (size_t i = 0; i + 4 < d.size(); ++i)
        EXPECT_TRUE(d[i] == 40 || d[i] == 41) << i << ": " << d[i];
}

TEST(Mp4Writer, KeyFramesChunksAndMovieDuration)
{
    std::vector<Sample> samples;
    for (int i = 0; i < 10; ++i) {
        // Key frames fall on i = 0 and 5. Audio follows every second video frame, so the file runs
        // video, video, audio and each pair of video frames forms one chunk.
        samples.push_back({0, i * 40000, 40000, i % 5 == 0, {1, 2, 3}});
        if (i % 2 == 1)
            samples.push_back({1, i * 20000, 20000, false, {9, 9}});
    }
    const auto file = Write(MP4_FORMAT_MP4, {Video(Fcc("mpgv")), Audio(Fcc("mpga"), 48000)}, samples);
    const BoxSpan stss = FindPath(file, "moov/trak/mdia/minf/stbl/stss");
    ASSERT_TRUE(stss.found);
    // The body starts with four bytes of version and flags, then the entry count, then the
    // entries. Sample numbers count from 1, so the key frames appear as 1 and 6.
    EXPECT_EQ(2u, Be32At(file, stss.body() + 4));
    EXPECT_EQ(1u, Be32At(file, stss.body() + 8));
    EXPECT_EQ(6u, Be32At(file, stss.body() + 12));
    EXPECT_FALSE(FindPath(file, "moov/trak[1]/mdia/minf/stbl/stss").found) << "no key frame, no stss";
    const BoxSpan stco = FindPath(file, "moov/trak/mdia/minf/stbl/stco");
    // Ten video frames in runs of two.
    EXPECT_EQ(5u, Be32At(file, stco.body() + 4));
    const BoxSpan mvhd = FindPath(file, "moov/mvhd");
    // Ten frames of 40000 µs give 400000 µs, or 36000 units in the 90000 scale. The audio ends
    // earlier and must not set the value.
    EXPECT_EQ(uint32_t(400000LL * 90000 / 1000000), Be32At(file, mvhd.body() + 16)) << "the longest track";
}

TEST(Mp4Writer, SampleEntriesByCodecAndKind)
{
    // One row for each pairing of file kind and codec. The two MP4 rows for "mpga" differ only in
    // sample rate, which decides the object type. An objectType of 0 skips the descriptor check.
    struct Case {
        int kind;
        uint32_t codec;
        int rate;
        const char* entry;
        bool esds;
        int objectType;
    } cases[] = {
        {MP4_FORMAT_MOV, Fcc("mpga"), 48000, ".mp3", false, 0},
        {MP4_FORMAT_MP4, Fcc("mpga"), 48000, "mp4a", true, 0x6B},
        {MP4_FORMAT_MP4, Fcc("mpga"), 24000, "mp4a", true, 0x69},
        {MP4_FORMAT_3GP, Fcc("mp4a"), 44100, "mp4a", true, 0x40},
        {MP4_FORMAT_MOV, Fcc("mp4a"), 44100, "mp4a", true, 0x40},
        {MP4_FORMAT_3GP, Fcc("samr"), 8000, "samr", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " kind " + std::to_string(c.kind));
        const auto file = Write(c.kind, {Audio(c.codec, c.rate)}, {{0, 0, 20000, false, {1, 2, 3, 4}}});
        const BoxSpan stsd = FindPath(file, "moov/trak/mdia/minf/stbl/stsd");
        ASSERT_TRUE(stsd.found);
        // Version and flags, entry count and entry size take four bytes each, so the first entry's
        // type is at 12.
        EXPECT_EQ(0, std::memcmp(&file[stsd.body() + 12], c.entry, 4));
        EXPECT_EQ(c.esds, BoxHolds(file, stsd, "esds"));
        EXPECT_EQ(c.kind == MP4_FORMAT_MOV && c.codec == Fcc("mp4a"), BoxHolds(file, stsd, "wave"));
        EXPECT_EQ(c.codec == Fcc("samr"), BoxHolds(file, stsd, "damr"));
        if (c.objectType) {
            // The decoder configuration descriptor (tag 4, one length byte) follows the ES descriptor's head.
            size_t at = stsd.offset;
            while (std::memcmp(&file[at], "esds", 4) != 0)
                ++at;
            // at stands on the box type. Four bytes of type and four of version and flags lead to
            // the ES descriptor, whose tag, length, two-byte id and flags byte make the 5; the
            // object type then follows tag 4 and its length byte.
            EXPECT_EQ(4, file[at + 4 + 4 + 5]);
            EXPECT_EQ(c.objectType, file[at + 4 + 4 + 7]);
        }
        // Only a "wide" box at the very start counts, so for the other kinds the right side must
        // be false.
        EXPECT_EQ(c.kind == MP4_FORMAT_MOV,
                  FindChild(file, 0, file.size(), "wide").offset == 0 && FindChild(file, 0, file.size(), "wide").found);
    }
}

TEST(Mp4Writer, PayloadsLoseWhatTheBoxesCarry)
{
    const std::vector<uint8_t> sps = {0x67, 0x64, 0x00, 0x1E, 0xAC, 0xD9};
    const std::vector<uint8_t> pps = {0x68, 0xEB, 0xE3, 0xCB};
    const std::vector<uint8_t> slice = {0x65, 0x88, 0x84, 0x00, 0x33};
    std::vector<uint8_t> annexB;
    for (const auto* unit : {&sps, &pps, &slice}) {
        annexB.insert(annexB.end(), {0, 0, 0, 1});
        annexB.insert(annexB.end(), unit->begin(), unit->end());
    }
    // The expected sample: the slice alone, its start code replaced by a four-byte big-endian
    // length. The parameter sets leave the media data and are looked for in avcC.
    std::vector<uint8_t> stored = {0, 0, 0, 5};
    stored.insert(stored.end(), slice.begin(), slice.end());
    // As encoders write it: four-byte codes before the parameter sets,
    // three-byte ones before the units after them in the access unit.
    const std::vector<uint8_t> sei = {0x06, 0x05, 0x01, 0x80};
    std::vector<uint8_t> shortCodes;
    for (const auto* unit : {&sps, &pps}) {
        shortCodes.insert(shortCodes.end(), {0, 0, 0, 1});
        shortCodes.insert(shortCodes.end(), unit->begin(), unit->end());
    }
    for (const auto* unit : {&sei, &slice, &slice}) {
        shortCodes.insert(shortCodes.end(), {0, 0, 1});
        shortCodes.insert(shortCodes.end(), unit->begin(), unit->end());
    }
    // The SEI unit stays in the sample, and the two slices must come out as separate units of 5
    // bytes instead of one joined at a missed three-byte code.
    std::vector<uint8_t> storedShort = {0, 0, 0, 4};
    storedShort.insert(storedShort.end(), sei.begin(), sei.end());
    for (int i = 0; i < 2; ++i) {
        storedShort.insert(storedShort.end(), {0, 0, 0, 5});
        storedShort.insert(storedShort.end(), slice.begin(), slice.end());
    }
    const std::vector<uint8_t> vol = {0, 0, 1, 0xB0, 0xF5, 0, 0, 1, 0x20, 0x08};
    std::vector<uint8_t> vop = {0, 0, 1, 0xB6, 0x10, 0x20};
    // Set-up and picture in one sample. The writer must cut before 00 00 01 B6: the part ahead
    // goes to esds, while the picture keeps its own start code.
    std::vector<uint8_t> m4v = vol;
    m4v.insert(m4v.end(), vop.begin(), vop.end());

    // The AAC rows are a pair: FF F1 opens a seven-byte ADTS header, which is removed, while FF 0F
    // lacks the twelve set sync bits and the sample must stay whole. The AMR row loses the six
    // bytes of its file magic. Where inBox is empty, only the presence of the box is checked.
    struct Case {
        TrackFormat format;
        std::vector<uint8_t> in, out;
        const char* box;  // a box the track's set-up goes into
        std::vector<uint8_t> inBox;
    } cases[] = {
        {Video(Fcc("h264")), annexB, stored, "avcC", sps},
        {Video(Fcc("h264")), shortCodes, storedShort, "avcC", pps},
        {Video(Fcc("mp4v")), m4v, vop, "esds", vol},
        {Audio(Fcc("mp4a"), 48000), {0xFF, 0xF1, 0x50, 0x80, 0x02, 0x1F, 0xFC, 0xAA, 0xBB}, {0xAA, 0xBB}, "esds", {}},
        {Audio(Fcc("mp4a"), 48000), {0xFF, 0x0F, 1, 2, 3, 4, 5, 6, 7}, {0xFF, 0x0F, 1, 2, 3, 4, 5, 6, 7}, "esds", {}},
        {Audio(Fcc("samr"), 8000), {'#', '!', 'A', 'M', 'R', '\n', 0x3C, 1, 2}, {0x3C, 1, 2}, "damr", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        const auto file = Write(MP4_FORMAT_MP4, {c.format}, {{0, 0, 40000, true, c.in}});
        const BoxSpan mdat = FindChild(file, 0, file.size(), "mdat");
        ASSERT_TRUE(mdat.found);
        // There is a single sample, so the whole mdat body must equal it; one byte left over or
        // lost fails.
        EXPECT_EQ(c.out,
                  std::vector<uint8_t>(file.begin() + long(mdat.body()), file.begin() + long(mdat.offset + mdat.size)));
        const BoxSpan stsd = FindPath(file, "moov/trak/mdia/minf/stbl/stsd");
        EXPECT_TRUE(BoxHolds(file, stsd, c.box));
        if (!c.inBox.empty()) {
            const auto it = std::search(file.begin() + long(stsd.offset), file.begin() + long(stsd.offset + stsd.size),
                                        c.inBox.begin(), c.inBox.end());
            // std::search returns the end of the range when nothing matches, so a different
            // iterator means the bytes were found.
            EXPECT_NE(file.begin() + long(stsd.offset + stsd.size), it) << "set-up bytes in " << c.box;
        }
    }
}

TEST(Mp4Writer, PastFourGibibytesTheMediaDataHeaderAndOffsetsAre64Bit)
{
    // 16 MiB samples, only counted by the file: 257 of them pass 2^32.
    constexpr uint32_t kPiece = 16u << 20;
    MemoryOutputFile file(1u << 20);
    file.Create("memory");
    Mp4MuxState s;
    s.file = &file;
    ASSERT_EQ(S_OK, Mp4AddTrack(&s, Video(Fcc("mpgv"))));
    ASSERT_EQ(S_OK, Mp4AddTrack(&s, Audio(Fcc("mpga"), 48000)));
    Mp4WriteHeader(&s, MP4_FORMAT_MP4);
    for (int i = 0; i < 257; ++i) {
        SampleBuffer* b = SampleBuffer::Create(kPiece);
        ASSERT_NE(nullptr, b);
        b->dts = i * 40000;
        b->duration = 40000;
        Mp4WriteSample(&s, 0, b);
        // A small audio sample after each video piece gives the second track a chunk beyond 2^32
        // as well.
        SampleBuffer* a = SampleBuffer::Create(4);
        a->dts = i * 40000;
        Mp4WriteSample(&s, 1, a);
    }
    // Read before the trailer is written: it is the end of the media data and also the position
    // where the index must begin.
    const uint64_t end = s.writePosition;
    ASSERT_GT(end, uint64_t(1) << 32);
    Mp4WriteTrailer(&s);
    ASSERT_EQ(S_OK, s.error);

    // The header rewritten at the media-data position, and the index at the end.
    std::vector<uint8_t> head, moov;
    // A later piece at the same position replaces an earlier one, so head ends up as the last
    // 16-byte header written there.
    for (const auto& p : file.Pieces()) {
        if (p.position == s.mdatPosition && p.bytes.size() == 16)
            head = p.bytes;
        if (p.position == end)
            moov = p.bytes;
    }
    ASSERT_EQ(16u, head.size());
    // A 32-bit size of 1 says that the real size follows the type as 64 bits. That size counts the
    // header too, hence the distance from mdatPosition.
    EXPECT_EQ(1u, Be32At(head, 0));
    EXPECT_EQ(0, std::memcmp(&head[4], "mdat", 4));
    EXPECT_EQ(end - s.mdatPosition, Be64At(head, 8));
    ASSERT_FALSE(moov.empty());
    for (int t = 0; t < 2; ++t) {
        const std::string stbl = "moov/trak[" + std::to_string(t) + "]/mdia/minf/stbl/";
        const BoxSpan co64 = FindPath(moov, stbl + "co64");
        ASSERT_TRUE(co64.found) << t;
        EXPECT_FALSE(FindPath(moov, stbl + "stco").found);
        const uint32_t chunks = Be32At(moov, co64.body() + 4);
        // The last entry: eight bytes of version, flags and count, then eight per chunk. Later
        // chunks have the larger offsets, so this one must need 64 bits.
        EXPECT_GT(Be64At(moov, co64.body() + 8 + 8 * (chunks - 1)), uint64_t(1) << 32);
    }
}

TEST(Mp4Writer, PspProfileAfterFtypAndTrackBoxInEveryTrak)
{
    TrackFormat v = Video(Fcc("h264"));
    v.bitRate = 768000;
    // The payload already carries a length prefix of 2 instead of a start code.
    const auto file = Write(MP4_FORMAT_PSP, {v}, {{0, 0, 40000, true, {0, 0, 0, 2, 0x65, 0x88}}});
    ASSERT_EQ(0, std::memcmp(&file[4], "ftyp", 4));
    const BoxSpan profile = FindChild(file, 0, file.size(), "uuid");
    ASSERT_TRUE(profile.found);
    // The file's first four bytes are the size of ftyp, which is therefore also the offset of the
    // box behind it.
    EXPECT_EQ(Be32At(file, 0), profile.offset) << "right after ftyp";
    EXPECT_EQ(148u, profile.size);
    // The 148 bytes are an 8-byte box header, a 16-byte id, 8 bytes before the entries, then
    // entries of 20, 44 and 52 bytes; the offsets below step over them in that order.
    const size_t entries = profile.body() + 16 + 8;
    // The audio entry keeps its defaults without an audio track.
    EXPECT_EQ(Fcc("mp4a"), Be32At(file, entries + 20 + 16));
    EXPECT_EQ(48000u, Be32At(file, entries + 20 + 36));
    const size_t video = entries + 20 + 44;
    EXPECT_EQ(Fcc("VPRF"), Be32At(file, video + 4));
    EXPECT_EQ(Fcc("avc1"), Be32At(file, video + 16));
    EXPECT_EQ(0x014D0015u, Be32At(file, video + 20));
    // 768000 bits per second, stored in thousands.
    EXPECT_EQ(768u, Be32At(file, video + 28));
    // The frame rate is 16.16 fixed point, so 25 is stored as 1638400. The picture size below
    // packs the width into the upper 16 bits and the height into the lower.
    EXPECT_EQ(25u * 65536, Be32At(file, video + 36));
    EXPECT_EQ(320u << 16 | 240u, Be32At(file, video + 44));
    const BoxSpan track = FindPath(file, "moov/trak/uuid");
    ASSERT_TRUE(track.found);
    EXPECT_EQ(52u, track.size);
    EXPECT_EQ(Fcc("MTDT"), Be32At(file, track.body() + 20));
}

// GetCodecFromMediaType does name both of these codes, so recognising a codec does not mean it can
// be stored. A refusal must leave the track list as it was; no file is needed to find out.
TEST(Mp4Writer, RefusedCodecsAddNoTrack)
{
    Mp4MuxState s;
    EXPECT_EQ(E_UNEXPECTED, Mp4AddTrack(&s, Audio(Fcc("araw"), 48000)));
    EXPECT_EQ(E_UNEXPECTED, Mp4AddTrack(&s, Video(Fcc("dvsd"))));
    EXPECT_TRUE(s.tracks.empty());
}

}  // namespace
