// The AVI reader on ffmpeg's files in memory: the three ways to the chunks
// (OpenDML indexes, idx1, the movie lists) agree with each other and with
// ffprobe, every MPEG-4 FOURCC and sound gets its type, seeking starts at
// the right key frame, and damaged files fail or shrink cleanly.
#include "MemoryAviSource.h"
#include "TestFiles.h"

#include <DShowBase.h>
#include <mmreg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Each test loads a fixture, may alter a copy of its bytes, wraps them in a MemoryAviSource and
// opens an AviFile on that, so no filter graph is involved. The chunk lists, media types and seek
// starts are then held against ffprobe's packet list or against numbers known for the clip. The
// source only points at the vector, which therefore has to outlive it. Times are in units of 100
// ns, so one frame at 25 per second lasts 400000.
const REFERENCE_TIME kSecond = 10000000;

std::vector<BYTE> Load(const char* name)
{
    return mvxtest::readWholeFile(mvxtest::fixturePath("avisplit", name));
}

// Renames every chunk tag `from` within [begin, end) to "JUNK", which
// readers skip: the file then lacks that kind of index.
void HideTag(std::vector<BYTE>& bytes, const char* from, size_t begin, size_t end)
{
    // Callers may name a range longer than a small file; the clamp keeps the search inside the
    // vector.
    end = std::min(end, bytes.size());
    // Every byte offset is tried, not just chunk boundaries, so the same four letters inside other
    // data would be renamed too; callers keep the range narrow for that reason. Only the tag
    // changes, so sizes and all later offsets stay valid.
    for (size_t i = begin; i + 4 <= end; ++i)
        if (std::equal(from, from + 4, bytes.begin() + i))
            std::copy_n("JUNK", 4, bytes.begin() + i);
}

struct VideoPacket {
    DWORD size;
    bool key;
};

std::vector<VideoPacket> ProbedPackets()
{
    std::ifstream in(mvxtest::fixturePath("avisplit", "xvid.packets"));
    std::vector<VideoPacket> packets;
    std::string line;
    while (std::getline(in, line)) {
        // A line is the packet's size, a comma and its flags: "1234,K__" gives size 1234 and key
        // true, because the character right after the comma is K.
        const size_t comma = line.find(',');
        packets.push_back({static_cast<DWORD>(std::stoul(line.substr(0, comma))), line[comma + 1] == 'K'});
    }
    return packets;
}

// Keeps the order of Chunks(), so position n in the result is the stream's n-th chunk and can be
// compared with packet n.
std::vector<AviFile::Chunk> StreamChunks(const AviFile& avi, WORD stream)
{
    std::vector<AviFile::Chunk> chunks;
    for (const AviFile::Chunk& c : avi.Chunks())
        if (c.stream == stream)
            chunks.push_back(c);
    return chunks;
}

TEST(AviFileTest, TheIndexesAndTheMovieListsGiveTheChunksFfprobeSees)
{
    const std::vector<BYTE> original = Load("xvid.avi");
    ASSERT_FALSE(original.empty());
    std::vector<BYTE> noOpenDml = original;
    HideTag(noOpenDml, "indx", 0, 65536);
    std::vector<BYTE> noIndex = noOpenDml;
    // This copy starts from the one without "indx", so it has neither index left. The range is the
    // last 65536 bytes, because idx1 follows the movie data; only its tag has to fall inside.
    HideTag(noIndex, "idx1", noIndex.size() - 16 * 1024 * 4, noIndex.size());

    AviFile avi[3];
    const std::vector<BYTE>* files[3] = {&original, &noOpenDml, &noIndex};
    for (int i = 0; i < 3; ++i) {
        // The source is gone after each pass, while the chunks and durations are read further
        // down, so the reader must hold these itself.
        MemoryAviSource source(*files[i]);
        ASSERT_TRUE(avi[i].Open(source)) << i << ": " << avi[i].Error();
    }
    const std::vector<VideoPacket> probed = ProbedPackets();
    // 250 frames at 25 per second are the clip's 10 s. A packet list that could not be read would
    // be empty and stops the test here.
    ASSERT_EQ(probed.size(), 250u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::vector<AviFile::Chunk> video = StreamChunks(avi[i], 0);
        ASSERT_EQ(video.size(), probed.size());
        for (size_t n = 0; n < video.size(); ++n) {
            EXPECT_EQ(video[n].size, probed[n].size) << n;
            // Without an index only the first frame is known to be a key.
            EXPECT_EQ(video[n].key, i < 2 ? probed[n].key : n == 0) << n;
            // Frame 100 must start at 100 * 10000000 / 25 = 40000000, which is 4 s. Multiplying
            // before dividing keeps the value exact.
            EXPECT_EQ(video[n].start, static_cast<REFERENCE_TIME>(n) * kSecond / 25) << n;
        }
        // Equal counts are required first, since the loop below uses the same index in both lists.
        ASSERT_EQ(avi[i].Chunks().size(), avi[0].Chunks().size());
        for (size_t n = 0; n < avi[i].Chunks().size(); ++n) {
            EXPECT_EQ(avi[i].Chunks()[n].offset, avi[0].Chunks()[n].offset) << n;
            EXPECT_EQ(avi[i].Chunks()[n].stream, avi[0].Chunks()[n].stream) << n;
        }
        // 10 s of 16-bit stereo at 44.1 kHz, timed by its bytes.
        LONGLONG bytes = 0;
        for (const AviFile::Chunk& c : StreamChunks(avi[i], 1))
            bytes += c.size;
        EXPECT_EQ(bytes, 10 * 44100 * 4);
        // May be off by one video frame, 400000 units.
        EXPECT_NEAR(static_cast<double>(avi[i].Duration()), 10.0 * kSecond, kSecond / 25.0);
    }
}

TEST(AviFileTest, EveryStreamIsTypedFromItsHeaders)
{
    struct Case {
        const char* file;
        DWORD fourcc;
        WORD soundTag;
    } cases[] = {
        {"xvid.avi", MAKEFOURCC('X', 'V', 'I', 'D'), WAVE_FORMAT_PCM},
        {"divx.avi", MAKEFOURCC('D', 'I', 'V', 'X'), WAVE_FORMAT_MPEGLAYER3},
        {"fmp4.avi", MAKEFOURCC('F', 'M', 'P', '4'), WAVE_FORMAT_PCM},
        {"mp4v.avi", MAKEFOURCC('m', 'p', '4', 'v'), WAVE_FORMAT_PCM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<BYTE> bytes = Load(c.file);
        MemoryAviSource source(bytes);
        AviFile avi;
        ASSERT_TRUE(avi.Open(source)) << avi.Error();
        // Streams 0 and 1 are typed below as picture and sound, so both have to exist.
        ASSERT_EQ(avi.Streams().size(), 2u);

        CMediaType video;
        ASSERT_TRUE(avi.MediaType(0, video));
        EXPECT_EQ(video.majortype, MEDIATYPE_Video);
        // A FOURCC subtype carries the code in Data1 and shares the rest of its GUID with the
        // other such subtypes. Comparing Data2 with that of MEDIASUBTYPE_PCM checks a part of this
        // common tail.
        EXPECT_EQ(video.subtype.Data1, c.fourcc);
        EXPECT_EQ(video.subtype.Data2, MEDIASUBTYPE_PCM.Data2);
        // Has to stop the test on a mismatch, because the cast below is valid only for this format
        // type.
        ASSERT_EQ(video.formattype, FORMAT_VideoInfo);
        const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(video.pbFormat);
        EXPECT_EQ(vih->bmiHeader.biWidth, 160);
        EXPECT_EQ(vih->bmiHeader.biHeight, 120);
        EXPECT_EQ(vih->bmiHeader.biCompression, c.fourcc);
        EXPECT_EQ(vih->AvgTimePerFrame, kSecond / 25);

        CMediaType sound;
        ASSERT_TRUE(avi.MediaType(1, sound));
        EXPECT_EQ(sound.majortype, MEDIATYPE_Audio);
        EXPECT_EQ(sound.subtype.Data1, c.soundTag);
        ASSERT_EQ(sound.formattype, FORMAT_WaveFormatEx);
        const WAVEFORMATEX* wfx = reinterpret_cast<const WAVEFORMATEX*>(sound.pbFormat);
        EXPECT_EQ(wfx->nSamplesPerSec, 44100u);
        EXPECT_EQ(wfx->nChannels, 2);
        // cbSize counts the extra bytes behind the structure; they must lie within the format
        // block, or a decoder reading them would run past it.
        EXPECT_LE(sizeof(WAVEFORMATEX) + wfx->cbSize, sound.cbFormat);
        // PCM is expected to be marked as having fixed-size samples, MP3 is not.
        EXPECT_EQ(sound.bFixedSizeSamples, c.soundTag == WAVE_FORMAT_PCM);
    }
}

TEST(AviFileTest, TopDownRowsAreHandedOnBottomUp)
{
    const std::vector<BYTE> bytes = Load("rgb.avi");
    MemoryAviSource source(bytes);
    AviFile avi;
    ASSERT_TRUE(avi.Open(source)) << avi.Error();
    ASSERT_EQ(avi.Streams().size(), 1u);
    BITMAPINFOHEADER stored;
    std::memcpy(&stored, avi.Streams()[0].format.data(), sizeof stored);
    // A negative height marks rows stored from the top down; the media type below has to show the
    // same picture as +16.
    ASSERT_EQ(stored.biHeight, -16);
    CMediaType video;
    ASSERT_TRUE(avi.MediaType(0, video));
    EXPECT_EQ(video.subtype, MEDIASUBTYPE_RGB24);
    EXPECT_EQ(reinterpret_cast<const VIDEOINFOHEADER*>(video.pbFormat)->bmiHeader.biHeight, 16);

    const AviFile::Chunk& frame = avi.Chunks().front();
    // 32 pixels of 3 bytes make a row of 96, already a multiple of four, so rows have no padding
    // and the frame is 16 * 96 = 1536 bytes.
    ASSERT_EQ(frame.size, 32u * 16 * 3);
    // FlipRows works in place, so it gets a copy and the file's bytes remain as the reference. Row
    // 0 of the copy must afterwards equal stored row 15.
    std::vector<BYTE> rows(bytes.begin() + frame.offset, bytes.begin() + frame.offset + frame.size);
    avi.FlipRows(0, rows.data(), frame.size);
    for (int row = 0; row < 16; ++row)
        EXPECT_TRUE(std::equal(rows.begin() + row * 96, rows.begin() + row * 96 + 96,
                               bytes.begin() + frame.offset + (15 - row) * 96))
            << row;
}

TEST(AviFileTest, ReadingForATimeStartsAtTheKeyFrameBeforeIt)
{
    const std::vector<BYTE> bytes = Load("xvid.avi");
    MemoryAviSource source(bytes);
    AviFile avi;
    ASSERT_TRUE(avi.Open(source)) << avi.Error();
    // 4.5 s falls in frame 112, whose key frame is 100. 2 s is exactly frame 50, itself a key
    // frame, so it is its own start. 60 s lies past the 10 s clip and settles on key frame 225.
    struct Case {
        REFERENCE_TIME t;
        size_t keyFrame;
    } cases[] = {{0, 0}, {kSecond * 9 / 2, 100}, {kSecond * 2, 50}, {kSecond * 60, 225}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        std::vector<size_t> first;
        // The two results count differently: first[s] is a position within stream s, while the
        // returned value is a position in the list of all chunks.
        const size_t from = avi.FindStart(c.t, first);
        EXPECT_EQ(first[0], c.keyFrame);
        // The sound from its chunk holding t (or its last).
        const std::vector<AviFile::Chunk> sound = StreamChunks(avi, 1);
        ASSERT_LT(first[1], sound.size());
        const AviFile::Chunk& s = sound[first[1]];
        // A chunk covers its start but not its stop, so a time equal to stop belongs to the next
        // one. The last chunk is also accepted for times beyond the end.
        EXPECT_TRUE(s.start <= c.t && (c.t < s.stop || first[1] + 1 == sound.size()));
        // Nothing either stream needs lies before the first chunk read.
        ASSERT_LT(from, avi.Chunks().size());
        for (size_t i = 0; i < from; ++i) {
            const AviFile::Chunk& k = avi.Chunks()[i];
            // number is compared as the chunk's position in its own stream, so every chunk skipped
            // must come before the one its stream starts with.
            EXPECT_LT(k.number, first[k.stream]);
        }
    }
}

TEST(AviFileTest, DamagedFilesGiveAReasonOrOnlyWhatTheyHold)
{
    const std::vector<BYTE> whole = Load("xvid.avi");
    ASSERT_GT(whole.size(), 4096u);
    std::vector<BYTE> wave = whole;
    // Byte 8 of a RIFF file, after the tag and the size, holds the form type; the file is still
    // RIFF but no longer AVI.
    std::copy_n("WAVE", 4, wave.begin() + 8);
    std::vector<BYTE> noStreams = whole;
    HideTag(noStreams, "strl", 0, 65536);
    struct Case {
        std::vector<BYTE> bytes;
        const char* error;
    } cases[] = {
        {{}, "not a RIFF AVI file"},
        {wave, "not a RIFF AVI file"},
        {std::vector<BYTE>(whole.begin(), whole.begin() + 300), "no movie data"},
        {noStreams, "no stream headers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        MemoryAviSource source(c.bytes);
        AviFile avi;
        EXPECT_FALSE(avi.Open(source));
        // Searches for the reason instead of comparing the whole text, so the message may say more
        // around it.
        EXPECT_NE(avi.Error().find(c.error), std::string::npos) << avi.Error();
    }

    // Cut in half, its index lost: the first half's chunks, all inside it.
    const std::vector<BYTE> half(whole.begin(), whole.begin() + whole.size() / 2);
    MemoryAviSource source(half);
    AviFile avi;
    ASSERT_TRUE(avi.Open(source)) << avi.Error();
    const size_t frames = StreamChunks(avi, 0).size();
    // The bounds are loose because frames differ in size, so half the bytes need not hold half the
    // frames.
    EXPECT_GT(frames, 50u);
    EXPECT_LT(frames, 250u);
    // A chunk that the cut runs through must not be listed, since reading it would go past the
    // end.
    for (const AviFile::Chunk& c : avi.Chunks())
        EXPECT_LE(c.offset + c.size, static_cast<LONGLONG>(half.size()));
}

}  // namespace
