/*
 * Interleaves a video and an audio elementary stream into the fixed-size packs of a program
 * stream. run() finds both headers, sets the stamp offsets and the starting clock, and then writes
 * pack after pack, choosing video, audio or padding by comparing the clock with the next decode
 * and presentation times. The clock follows from m_bytesWritten, so each pack must add its full
 * size there. Stamps come from the side files in a second run and are otherwise computed from
 * picture and frame counts. Each pack is put together in m_pack before it is written.
 */
#include "Multiplexer.h"

#include "mpegcore/StartCodes.h"

#include "snipwise/HugeFile.h"
#include "snipwise/PackHeader.h"
#include "snipwise/SequenceHeader.h"
#include "DebugTrace.h"

#include <math.h>
#include <string.h>

namespace qorv {

namespace {

// 90 kHz ticks.
const unsigned __int64 kVideoLookAhead = 22500;
// This is 40 ms at 90 ticks per millisecond, against 250 ms for video.
const unsigned __int64 kAudioLookAhead = 3600;
// Moves the stamps of a first run up by 300 ms. The first picture's decode time lies two frames
// before zero, which is 7200 ticks at 25 pictures per second, and would otherwise be negative.
const unsigned __int64 kInitialOffset = 27000;
const unsigned __int64 kSubstitute = 27000;
// Used only in the trace text, not in the choice of the next pack.
const unsigned __int64 kPaddingMargin = 900;

// Both block buffers get this as their release function, so it must match the array new in fill().
void releaseBlock(void* block)
{
    delete[] static_cast<unsigned char*>(block);
}

unsigned ms(unsigned __int64 ticks)
{
    return (unsigned)(ticks / 90);
}

// Must agree with the number of bytes that encode() puts into m_pack, because the first packet
// starts right behind them.
int packHeaderBytes(int mpegVersion)
{
    return mpegVersion == 1 ? 12 : 14;
}

}  // namespace

// ---- side files ----------------------------------------------------------------

SideFile::SideFile(const std::string& path) : m_file(path.empty() ? nullptr : fopen(path.c_str(), "r")), m_next(0) {}

SideFile::~SideFile()
{
    if (m_file)
        fclose(m_file);
}

// Reads forward only and keeps the last 100 entries. After 250 lines the indexes 150 to 249 can be
// found, and older ones fail from then on. The place of a line in the file counts, as the number
// in it is not compared with index. On false the outputs are left untouched.
bool SideFile::lookup(int index, unsigned __int64* pts, unsigned __int64* dts)
{
    if (index < 0 || (!m_file && m_window.empty()))
        return false;
    while (m_next <= index && m_file) {
        char line[256];
        Entry e;
        int p, d;
        if (!fgets(line, sizeof line, m_file) || sscanf(line, "%d:%d:%d", &e.number, &p, &d) != 3) {
            // The end of the file or a line that does not parse closes the file for good, but the
            // entries already in the window can still be found.
            fclose(m_file);
            m_file = nullptr;
            break;
        }
        // The file gives milliseconds: 40 becomes 3600 ticks, and a negative time becomes 0.
        e.pts = p > 0 ? (unsigned __int64)p * 90 : 0;
        e.dts = d > 0 ? (unsigned __int64)d * 90 : 0;
        m_window.push_back(e);
        if (m_window.size() > 100)
            m_window.pop_front();
        ++m_next;
    }
    const int first = m_next - (int)m_window.size();
    if (index < first || index >= m_next)
        return false;
    const Entry& e = m_window[index - first];
    *pts = e.pts;
    *dts = e.dts;
    return true;
}

// ---- the multiplexer ---------------------------------------------------------------

Multiplexer::Multiplexer(hugefile* video, hugefile* audio, hugefile* out, const MuxSettings& settings)
    : m_videoFile(video), m_audioFile(audio), m_out(out), m_settings(settings), m_video(releaseBlock),
      m_audio(releaseBlock), m_haveAudioHeader(false), m_clocksPerByte(0), m_clocksPerFrame(3600),
      m_pack(new unsigned char[settings.packSize > 64 ? settings.packSize : 64]), m_bytesWritten(0), m_scrStart(0),
      m_videoPTSOffset(0), m_videoDTSOffset(0), m_audioPTSOffset(0), m_nextVideoDTS(0), m_nextAudioPTS(0),
      m_picturesWritten(0), m_framesWritten(0), m_videoSide(nullptr), m_audioSide(nullptr), m_lastVideoPTS(0),
      m_lastVideoDTS(0), m_lastAudioPTS(0), m_inputBytes(0), m_inputRead(0), m_lastPercent(-1), m_packs(0)
{
    if (m_settings.packSize < 64)
        m_settings.packSize = 2324;
    if (m_settings.muxRate == 0)
        m_settings.muxRate = 1411200;
    // Ticks per byte are 90000 * 8 divided by the bit rate. At 1411200 that is about 0.51, so a
    // pack of 2324 bytes lasts some 1186 ticks.
    m_clocksPerByte = 720000.0 / m_settings.muxRate;
    if (m_settings.secondRun) {
        m_videoSide = new SideFile(m_settings.videoSidePath);
        m_audioSide = new SideFile(m_settings.audioSidePath);
    }
    m_inputBytes = (video ? video->size() : 0) + (audio ? audio->size() : 0);
}

Multiplexer::~Multiplexer()
{
    delete[] m_pack;
    delete m_videoSide;
    delete m_audioSide;
}

// Reads blocks until want bytes are waiting or the file gives no more. The result says only that
// something is waiting, which near the end can be less than want.
bool Multiplexer::fill(BlockBuffer& buffer, hugefile* file, int want)
{
    while (file && file->isOpen() && !file->isEOF() && buffer.videoLeft() < want) {
        unsigned char* block = new unsigned char[ReadSize];
        const int n = file->read(block, ReadSize);
        m_inputRead += n;
        // A true result from addBlock() means that the block was not taken, so it is still freed
        // here. Otherwise it now belongs to the buffer.
        if (n <= 0 || buffer.addBlock(block, n, block)) {
            delete[] block;
            break;
        }
    }
    return buffer.videoLeft() > 0;
}

// Gives the clock for a pack that starts after the given number of output bytes, reckoned ten
// bytes into the pack. With 2324 bytes written and 0.51 ticks per byte it is m_scrStart + 1190.
// Working from the total each time keeps rounding errors from adding up.
unsigned __int64 Multiplexer::scrOf(__int64 bytes) const
{
    return m_scrStart + (unsigned __int64)((double)(bytes + 10) * m_clocksPerByte);
}

// Rounds to the nearest tick and stops at 0. Frame -2 at 3600 ticks per frame gives 19800 with an
// offset of 27000, and 0 with no offset.
unsigned __int64 Multiplexer::videoStamp(__int64 frames, unsigned __int64 offset) const
{
    const __int64 t = (__int64)floor(frames * m_clocksPerFrame + 0.5) + (__int64)offset;
    return t > 0 ? (unsigned __int64)t : 0;
}

void Multiplexer::writePackHeader(unsigned __int64 scr)
{
    PackHeader pack;
    *pack.getSCR() = SystemTimeCode::fromTicks(scr);
    pack.setMuxRate(m_settings.muxRate);
    pack.encode(m_pack, m_settings.mpegVersion == 1 ? PACK_MPEG1 : PACK_MPEG2);
}

// The rest of the pack from used on: a padding packet (zeros when there is
// no room for one); then the pack goes out.
void Multiplexer::finishPack(int used)
{
    const int size = m_settings.packSize;
    int gap = size - used;
    unsigned char* p = m_pack + used;
    // Six bytes hold the start code and length of a padding packet, so a gap of exactly 6 makes a
    // packet with an empty body.
    if (gap >= 6) {
        const int length = gap - 6;
        p[0] = 0;
        p[1] = 0;
        p[2] = 1;
        p[3] = 0xBE;
        p[4] = (unsigned char)(length >> 8);
        p[5] = (unsigned char)length;
        memset(p + 6, 0xFF, length);
        if (m_settings.mpegVersion == 1 && length > 0)
            p[6] = 0x0F;
    } else if (gap > 0) {
        memset(p, 0, gap);
    }
    m_out->write(m_pack, size);
    // The whole pack goes out however much of it was used, and the count moves by the same amount.
    // scrOf() depends on the two staying equal.
    m_bytesWritten += size;
    ++m_packs;
    progress();
}

void Multiplexer::progress()
{
    if (!m_settings.callback)
        return;
    // The added 1 prevents a division by zero for small inputs: 50000 of 100000 bytes gives 50000
    // / 1001 = 49.
    const int percent = (int)(m_inputRead / (m_inputBytes / 100 + 1));
    // The callback hears of a percentage once, when it rises. Starting from -1 lets 0 be reported
    // too.
    if (percent > m_lastPercent) {
        m_lastPercent = percent;
        m_settings.callback(3, 0, 0, percent);
    }
}

// A pack with a system header for one stream (or, in the first run of
// MPEG-2, for both) and a padding packet that fills it.
void Multiplexer::writeSystemHeaderPack(bool video)
{
    writePackHeader(scrOf(m_bytesWritten));
    const bool mpeg1 = m_settings.mpegVersion == 1;
    const bool both = !mpeg1 && !m_settings.secondRun;
    const bool big = m_settings.muxRate > 1600000;
    int n = packHeaderBytes(m_settings.mpegVersion);
    unsigned char* p = m_pack + n;
    const int entries = both ? 2 : 1;
    // Six fixed bytes follow the length field, then three for each stream, so two streams give 12.
    const int headerLength = 6 + 3 * entries;
    // The field counts units of 50 bytes per second, which are 400 bits. A rate of 1411200 gives
    // 3528, stored with its marker bits as 80 1B 91.
    const unsigned rate = m_settings.muxRate / 400;
    int audioBound, fixed, videoBound;
    if (mpeg1) {
        audioBound = video ? 0 : 1;
        fixed = 0;
        videoBound = video ? 1 : 0;
    } else {
        audioBound = 1;
        fixed = both ? 1 : 0;
        videoBound = 1;
    }
    unsigned char h[18] = {0,
                           0,
                           1,
                           mpegcore::kSystemHeaderCode,
                           (unsigned char)(headerLength >> 8),
                           (unsigned char)headerLength,
                           (unsigned char)(0x80 | ((rate >> 15) & 0x7F)),
                           (unsigned char)(rate >> 7),
                           (unsigned char)(((rate << 1) & 0xFE) | 1),
                           (unsigned char)((audioBound << 2) | (fixed << 1) | 1),  // CSPS
                           (unsigned char)(0xE0 | videoBound),                     // both locks, marker
                           0xFF};
    // The stream entries start behind the 12 fixed bytes, and h has room for exactly two of them.
    int k = 12;
    auto entry = [&h, &k](int id, int scale, int size) {
        h[k++] = (unsigned char)id;
        // Scale 0 counts the buffer size in 128 bytes and scale 1 in 1024. Size 46 at scale 1 is
        // 47104 bytes and is stored as E0 2E.
        h[k++] = (unsigned char)(0xC0 | (scale << 5) | ((size >> 8) & 0x1F));
        h[k++] = (unsigned char)size;
    };
    const int videoSize = big ? 224 : 46;
    const int audioSize = big && m_settings.secondRun ? 224 : 32;
    if (video || both)
        entry(mpegcore::kVideoStreamId, 1, videoSize);
    if (!video || both)
        entry(mpegcore::kAudioStreamId, 0, audioSize);
    memcpy(p, h, k);
    n += k;
    finishPack(n);
    DbgLog((LOG_TRACE, 2, "mux: system header pack (%s)", video ? "video" : "audio"));
}

// Writes nothing but padding, which moves the clock on by one pack while neither stream is due.
void Multiplexer::writePaddingPack()
{
    writePackHeader(scrOf(m_bytesWritten));
    DbgLog((LOG_TRACE, 4, "muxPadding: writing packet"));
    finishPack(packHeaderBytes(m_settings.mpegVersion));
}

// The PES header after the length field (MPEG-2: 13 bytes, MPEG-1: 12)
// with the stamps given.
void Multiplexer::putTimeStamps(unsigned char* at, int room, bool pts, unsigned __int64 p, bool dts, unsigned __int64 d)
{
    unsigned char stamps[10];
    int n = 0;
    if (pts) {
        // The prefix tells a reader what follows: 0x20 stands for a PTS alone, 0x30 for a PTS with
        // a DTS behind it.
        SystemTimeCode::fromTicks(p).encode(stamps, dts ? 0x30 : 0x20);
        n = 5;
        if (dts) {
            SystemTimeCode::fromTicks(d).encode(stamps + 5, 0x10);
            n = 10;
        }
    }
    if (m_settings.mpegVersion == 1) {
        // stuffing, STD (given by the caller in at[room - 2 .. room - 1] first), then stamps or 0x0F
        const unsigned char std0 = at[0], std1 = at[1];
        // With no stamps a single 0x0F ends the header, so the tail is never empty. A room of 12
        // leaves 5 stuffing bytes with a PTS alone and none with both stamps.
        const int tail = n ? n : 1;
        const int stuffing = room - 2 - tail;
        // The stuffing can run over the two STD bytes at the front, which is why they were saved
        // first.
        memset(at, 0xFF, stuffing);
        at[stuffing] = std0;
        at[stuffing + 1] = std1;
        if (n)
            memcpy(at + stuffing + 2, stamps, n);
        else
            at[stuffing + 2] = 0x0F;
    } else {
        at[0] = 0x81;
        at[1] = (unsigned char)(pts ? (dts ? 0xC0 : 0x80) : 0x00);
        // The header data is 10 bytes long even when fewer are used, and the rest stays 0xFF. The
        // payload can therefore be copied to its place before the stamps are known.
        at[2] = 10;
        memset(at + 3, 0xFF, 10);
        memcpy(at + 3, stamps, n);
    }
}

// Writes one pack with as much video as fits. The payload is copied in before the packet header is
// filled, because only writeVideo() tells whether a picture starts in it and which stamps it
// needs.
void Multiplexer::writeVideoPack()
{
    const bool mpeg1 = m_settings.mpegVersion == 1;
    const int ps = m_settings.packSize;
    const int header = packHeaderBytes(m_settings.mpegVersion);
    const int pes = mpeg1 ? 12 : 13;
    // A 2324-byte pack has room for 2291 bytes of video in MPEG-2 and 2294 in MPEG-1.
    const int room = ps - header - 6 - pes;
    const int n = m_video.videoLeft() < room ? m_video.videoLeft() : room;
    const unsigned __int64 scr = scrOf(m_bytesWritten);
    writePackHeader(scr);
    unsigned char* p = m_pack + header;
    BlockBuffer::VideoCounters c;
    if (m_video.writeVideo(p + 6 + pes, n, &c)) {
        DbgLog((LOG_ERROR, 1, "muxV: video payload copy failed"));
        return;
    }
    bool stamp = c.firstPicture >= 0;
    unsigned __int64 pts = 0, dts = 0;
    if (stamp) {
        bool found = false;
        if (m_videoSide)
            found = m_videoSide->lookup(c.firstPicture, &pts, &dts);
        if (!found) {
            // The PTS follows display order, the DTS coding order. At 3600 ticks per frame and
            // offsets of 27000, picture 0 with temporal reference 0 in a group starting at 0 shows
            // at 23400 and is decoded at 19800.
            const __int64 ptsFrames = (__int64)c.groupStart + c.firstTempRef - 1;
            const __int64 dtsFrames = (__int64)c.firstPicture - 2;
            const __int64 p64 = (__int64)floor(ptsFrames * m_clocksPerFrame + 0.5) + (__int64)m_videoPTSOffset;
            const __int64 d64 = (__int64)floor(dtsFrames * m_clocksPerFrame + 0.5) + (__int64)m_videoDTSOffset;
            if (p64 < 0)
                DbgLog((LOG_TRACE, 1, "muxV: PTS<0  %d", (int)p64));
            if (d64 < 0)
                DbgLog((LOG_TRACE, 1, "muxV: DTS<0  %d", (int)d64));
            // A negative time would turn into a huge unsigned stamp, so a fixed one is used.
            pts = p64 < 0 ? kSubstitute : (unsigned __int64)p64;
            dts = d64 < 0 ? kSubstitute : (unsigned __int64)d64;
        }
        m_lastVideoPTS = pts;
        m_lastVideoDTS = dts;
        DbgLog((LOG_TRACE, 3, "muxV: Video PTS %d ms, DTS %d ms,SCR %d ms", (int)ms(pts), (int)ms(dts), (int)ms(scr)));
    }
    // run() takes the next decode time from this count, so it must be updated with every video
    // pack.
    m_picturesWritten = c.pictures;
    const int length = pes + n;
    p[0] = 0;
    p[1] = 0;
    p[2] = 1;
    p[3] = mpegcore::kVideoStreamId;
    p[4] = (unsigned char)(length >> 8);
    p[5] = (unsigned char)length;
    p[6] = 0x60;  // MPEG-1 STD: scale 1 (1,024 bytes), size 46
    p[7] = 0x2E;
    // A DTS equal to the PTS is left out, since a decoder then uses the PTS for both.
    putTimeStamps(p + 6, pes, stamp, pts, stamp && dts != pts, dts);
    finishPack(header + 6 + length);
}

void Multiplexer::writeAudioPack()
{
    const bool mpeg1 = m_settings.mpegVersion == 1;
    const bool ac3 = m_audioHeader.ac3;
    const int ps = m_settings.packSize;
    const int header = packHeaderBytes(m_settings.mpegVersion);
    const int pes = mpeg1 ? 12 : 13;
    // An MPEG-1 MPEG-audio pack ends with 20 zero bytes, as VCD sectors do.
    const int packetBytes = mpeg1 && !ac3 ? ps - header - 20 : ps - header;
    // AC-3 travels in private stream 1, where four bytes come before the audio data.
    // writeAudioAc3() is given room for them, so they count in the packet length but not in n.
    const int sub = ac3 ? 4 : 0;
    // For 2324-byte packs this is 2274 in MPEG-1 with MPEG audio, and 2287 for AC-3 in MPEG-2.
    const int room = packetBytes - 6 - pes - sub;
    const int n = m_audio.audioLeft() < room ? m_audio.audioLeft() : room;
    const unsigned __int64 scr = scrOf(m_bytesWritten);
    writePackHeader(scr);
    unsigned char* p = m_pack + header;
    BlockBuffer::AudioCounters c;
    const bool failed =
        ac3 ? m_audio.writeAudioAc3(0x80, p + 6 + pes, n + sub, &c) : m_audio.writeAudio(p + 6 + pes, n, &c);
    if (failed) {
        DbgLog((LOG_ERROR, 1, "muxAudio Error! writeAudio failed"));
        return;
    }
    bool stamp = c.firstFrame >= 0;
    unsigned __int64 pts = 0;
    if (stamp) {
        unsigned __int64 unused;
        if (!m_audioSide || !m_audioSide->lookup(c.firstFrame, &pts, &unused)) {
            // Counting samples from the start avoids adding up rounded frame times. Frame 100 with
            // 1152 samples at 48000 Hz lies 216000 ticks after the offset.
            const double samples = (double)c.firstFrame * m_audioHeader.samplesPerFrame;
            pts = (unsigned __int64)(samples / m_audioHeader.sampleRate * 90000.0 + 0.5) + m_audioPTSOffset;
        }
        m_lastAudioPTS = pts;
        DbgLog((LOG_TRACE, 3, "muxA: Audio PTS %d ms           SCR %d ms", (int)ms(pts), (int)ms(scr)));
    }
    m_framesWritten = c.frames;
    const int length = pes + sub + n;
    p[0] = 0;
    p[1] = 0;
    p[2] = 1;
    p[3] = ac3 ? mpegcore::kPrivateStream1Id : mpegcore::kAudioStreamId;
    p[4] = (unsigned char)(length >> 8);
    p[5] = (unsigned char)length;
    p[6] = 0x40;  // MPEG-1 STD: scale 0 (128 bytes), size 32
    p[7] = 0x20;
    putTimeStamps(p + 6, pes, stamp, pts, false, 0);
    const int used = header + 6 + length;
    // A full packet leaves just the 20 bytes to be zeroed. finishPack() would put a padding packet
    // there, which is right only for a last, shorter packet.
    if (mpeg1 && !ac3 && n == room) {
        memset(m_pack + used, 0, ps - used);
        m_out->write(m_pack, ps);
        m_bytesWritten += ps;
        ++m_packs;
        progress();
        return;
    }
    finishPack(used);
}

// Returns the number of packs written, or 0 when the output is not open. The end code is not
// counted.
int Multiplexer::run()
{
    if (!m_out || !m_out->isOpen())
        return 0;
    const int ps = m_settings.packSize;
    const bool mpeg1 = m_settings.mpegVersion == 1;
    const int videoRoom = ps - packHeaderBytes(m_settings.mpegVersion) - 6 - (mpeg1 ? 12 : 13);
    // Headers first: the frame rate gives the clocks per frame, the audio
    // header the samples per frame.
    SequenceHeader sequence;
    bool haveSequence = false;
    for (int i = 0; i < 32 && !haveSequence; ++i) {
        // Each round asks for one block more, so a header that lies deeper in the file can still
        // be found within 32 blocks.
        fill(m_video, m_videoFile, (i + 1) * ReadSize);
        haveSequence = m_video.getSequenceHeader(&sequence) == 0;
    }
    DbgLog((LOG_TRACE, 1, "muxV: seeking sequence header"));
    if (haveSequence && sequence.exactRate() > 0) {
        // 25 pictures per second give 3600 ticks, which is also the value kept when no header is
        // found.
        m_clocksPerFrame = 90000.0 / sequence.exactRate();
        DbgLog((LOG_TRACE, 1, "muxV: SequenceHeader found, bitrate=%d", sequence.getBitRate()));
    } else {
        DbgLog((LOG_TRACE, 1, "muxV: SequenceHeader NOT found (yet)"));
    }
    DbgLog((LOG_TRACE, 1, "timePerFrame %d  clocks %d", (int)(m_clocksPerFrame / 0.009), (int)m_clocksPerFrame));
    DbgLog((LOG_TRACE, 1, "muxA: seekHeader"));
    // Without an audio header the audio counts as ended from the start, and the output is made
    // from the video alone.
    for (int i = 0; i < 32 && !m_haveAudioHeader; ++i) {
        fill(m_audio, m_audioFile, (i + 1) * ReadSize);
        m_haveAudioHeader = m_audio.getAudioHeader(&m_audioHeader) == 0;
    }
    if (m_haveAudioHeader) {
        DbgLog((LOG_TRACE, 1, "muxA: AudioHeader found, bitrate=%d", m_audioHeader.bitRate));
        DbgLog((LOG_TRACE, 1, "muxA: Header found: Samples per Second: %d", m_audioHeader.sampleRate));
    } else {
        DbgLog((LOG_TRACE, 1, "muxA: header not found"));
    }
    // The output keeps the input's clock.
    const unsigned __int64 fv = m_settings.firstVideoPTS.ticks(), fa = m_settings.firstAudioPTS.ticks();
    if (m_settings.secondRun) {
        // Side-file stamps are the input's own; these offsets serve pictures
        // without an entry (a closed first group shows at the first PTS).
        m_videoPTSOffset = fv + (unsigned __int64)m_clocksPerFrame;
        // The added frame cancels the minus one in writeVideoPack(). A picture with temporal
        // reference 0 in the first group shows at the first PTS and is decoded a frame earlier.
        m_videoDTSOffset = m_videoPTSOffset;
        m_audioPTSOffset = fa;
    } else {
        m_videoPTSOffset = kInitialOffset + fv;
        m_videoDTSOffset = kInitialOffset + fv;
        m_audioPTSOffset = kInitialOffset + fa;
    }
    // The clock starts at most a second before the first stamp, also for an
    // input whose clock starts late.
    {
        unsigned __int64 firstDts = 0, firstPts = 0, unused;
        if (!m_videoSide || !m_videoSide->lookup(0, &unused, &firstDts))
            firstDts = videoStamp(-2, m_videoDTSOffset);
        if (!m_audioSide || !m_audioSide->lookup(0, &firstPts, &unused))
            firstPts = m_audioPTSOffset;
        // Audio has a say only when its header was found, as its offset alone does not prove that
        // there is any.
        const unsigned __int64 first = firstDts < firstPts || !m_haveAudioHeader ? firstDts : firstPts;
        // A first stamp of 100000 starts the clock at 10000. The test keeps a smaller one from
        // wrapping below zero.
        m_scrStart = first > 90000 ? first - 90000 : 0;
    }
    DbgLog((LOG_TRACE, 1, "mux: MPEG %d, MuxRate: %d, packSize %d, ClocksPerByte %.2f, VPTS %d, DTS %d, APTS %d",
            m_settings.mpegVersion, (int)m_settings.muxRate, ps, m_clocksPerByte, (int)ms(m_videoPTSOffset),
            (int)ms(m_videoDTSOffset), (int)ms(m_audioPTSOffset)));

    if (m_video.videoLeft() > 0)
        writeSystemHeaderPack(true);
    // In a first MPEG-2 run the header written above already describes both streams.
    if (m_haveAudioHeader && (mpeg1 || m_settings.secondRun))
        writeSystemHeaderPack(false);

    for (;;) {
        // More than two packs' worth is kept waiting, so a payload runs short only towards the end
        // of the input.
        fill(m_video, m_videoFile, 2 * ps + 6);
        if (m_haveAudioHeader)
            fill(m_audio, m_audioFile, 2 * ps + 2);
        const bool videoEnded = m_video.videoLeft() == 0;
        const bool audioEnded = !m_haveAudioHeader || m_audio.audioLeft() == 0;
        if (videoEnded && audioEnded) {
            DbgLog((LOG_TRACE, 1, "muxPadding: noMoreAudioVideo"));
            break;
        }
        // The next picture's decode time and the next frame's presentation time.
        unsigned __int64 unused;
        if (!m_videoSide || !m_videoSide->lookup(m_picturesWritten, &unused, &m_nextVideoDTS))
            m_nextVideoDTS = videoStamp((__int64)m_picturesWritten - 2, m_videoDTSOffset);
        if (m_haveAudioHeader && (!m_audioSide || !m_audioSide->lookup(m_framesWritten, &m_nextAudioPTS, &unused)))
            m_nextAudioPTS = (unsigned __int64)((double)m_framesWritten * m_audioHeader.samplesPerFrame /
                                                    m_audioHeader.sampleRate * 90000.0 +
                                                0.5) +
                             m_audioPTSOffset;
        // This is the clock of the pack after the one about to be written. A stream is due when
        // its next time lies less than its look-ahead beyond it: at 20000, video is due below
        // 42500 and audio below 23600.
        const unsigned __int64 next = scrOf(m_bytesWritten + ps);
        const bool videoFewer = m_video.videoLeft() < videoRoom;
        // Once one stream has ended the other is always due, so the remainder goes out without
        // padding between its packs.
        const bool videoDue = !videoEnded && (next + kVideoLookAhead > m_nextVideoDTS || audioEnded);
        const bool audioDue = !audioEnded && (next + kAudioLookAhead > m_nextAudioPTS || videoEnded ||
                                              (videoFewer && m_videoFile->isEOF()));
        if (audioEnded && !videoEnded && next + kVideoLookAhead <= m_nextVideoDTS)
            DbgLog((LOG_TRACE, 3, "muxV: No More Audio"));
        // Each time is compared after taking off its own look-ahead, a difference of 18900 ticks.
        // With a video DTS of 50000, audio goes first only when its PTS is below 31100.
        if (videoDue && audioDue) {
            // The one whose time comes first.
            if (m_nextVideoDTS <= m_nextAudioPTS + kVideoLookAhead - kAudioLookAhead)
                writeVideoPack();
            else
                writeAudioPack();
        } else if (videoDue) {
            writeVideoPack();
        } else if (audioDue) {
            writeAudioPack();
        } else {
            const unsigned __int64 scr = scrOf(m_bytesWritten);
            DbgLog((LOG_TRACE, 4, "Padding: SCR %d, VDTS %d > %d,  APTS %d > %d", (int)ms(scr), (int)ms(m_nextVideoDTS),
                    (int)ms(scr + kVideoLookAhead - kPaddingMargin), (int)ms(m_nextAudioPTS),
                    (int)ms(scr + kAudioLookAhead - kPaddingMargin)));
            // Neither stream is due, so the clock is moved on until one is.
            writePaddingPack();
        }
    }
    if (!m_settings.secondRun) {
        static const unsigned char endCode[4] = {0, 0, 1, mpegcore::kProgramEndCode};
        // These four bytes follow the last pack and are not added to m_bytesWritten, as no clock
        // is computed after them.
        m_out->write(endCode, 4);
    }
    DbgLog((LOG_TRACE, 1, "added audio PTS: %d, videoPTS %d", (int)ms(m_lastAudioPTS), (int)ms(m_lastVideoPTS)));
    return m_packs;
}

}  // namespace qorv
