/*
 * Queues caller-owned memory blocks and hands their bytes out as one continuous stream, calling
 * the release callback as each block is used up. Every read position counts from the first unread
 * byte: peek() looks ahead without moving, and consume() is the step that takes bytes out. The
 * video and audio writers scan a payload with peek() before consuming it, and so count the
 * pictures or frames that begin in it. Audio frames are counted only after getAudioHeader() has
 * found the sync. The bool methods return true on failure.
 */
#include "snipwise/BlockBuffer.h"

#include "mpegcore/AudioRates.h"

#include "snipwise/AudioFrameHeader.h"
#include "snipwise/SequenceHeader.h"
#include "CutState.h"

#include <string.h>

#include <vector>

BlockBuffer::BlockBuffer(ReleaseCallback release)
    : m_offset(0), m_left(0), m_seek(0), m_release(release), m_currentGroup(0), m_ac3(false), m_audioSynced(false),
      m_nextFrame(0), m_frames(0)
{}

BlockBuffer::~BlockBuffer()
{
    for (const Block& b : m_blocks)
        if (m_release)
            m_release(b.release);
}

BlockBuffer& BlockBuffer::operator=(const BlockBuffer& other)
{
    if (this != &other) {
        m_blocks = other.m_blocks;
        m_offset = other.m_offset;
        m_left = other.m_left;
        m_seek = other.m_seek;
        // The copy shares the data pointers, so it may be read only until the other releases the
        // blocks.
        m_release = nullptr;  // the blocks stay the other's to release
        m_video = other.m_video;
        m_currentGroup = other.m_currentGroup;
        m_ac3 = other.m_ac3;
        m_audioSynced = other.m_audioSynced;
        m_nextFrame = other.m_nextFrame;
        m_frames = other.m_frames;
    }
    return *this;
}

// True means refused (null data or a full queue): the release callback is not called and the block
// stays the caller's. An empty block is accepted but released at once, so no queued block has
// length zero.
bool BlockBuffer::addBlock(const unsigned char* data, int length, void* release)
{
    if (!data || m_blocks.size() >= MaxBlocks)
        return true;
    if (length <= 0) {
        if (m_release)
            m_release(release);
        return false;
    }
    m_blocks.push_back(Block{data, length, release});
    m_left += length;
    return false;
}

int BlockBuffer::peek(__int64 offset) const
{
    if (offset < 0 || offset >= m_left)
        return -1;
    // m_offset is what has been used of the front block. With 6 of its 10 bytes gone, offset 5
    // becomes 11, which is byte 1 of the second block.
    __int64 at = offset + m_offset;
    for (const Block& b : m_blocks) {
        if (at < b.length)
            return b.data[at];
        at -= b.length;
    }
    return -1;
}

// Takes bytes across block borders; a null out discards them. A block is released as soon as its
// last byte is copied, so its data must not be used after that.
void BlockBuffer::consume(unsigned char* out, int length)
{
    while (length > 0 && !m_blocks.empty()) {
        Block& b = m_blocks.front();
        int n = b.length - m_offset;
        if (n > length)
            n = length;
        if (out) {
            memcpy(out, b.data + m_offset, n);
            out += n;
        }
        m_offset += n;
        m_left -= n;
        length -= n;
        if (m_offset >= b.length) {
            if (m_release)
                m_release(b.release);
            m_blocks.pop_front();
            m_offset = 0;
        }
    }
}

int BlockBuffer::getByte()
{
    if (m_left <= 0)
        return -1;
    unsigned char b;
    consume(&b, 1);
    return b;
}

bool BlockBuffer::write(unsigned char* buffer, int length)
{
    // Checked before anything is taken, so a failed call leaves the queue as it was.
    if (length < 0 || m_left < length)
        return true;
    consume(buffer, length);
    return false;
}

bool BlockBuffer::writeVideo(unsigned char* buffer, int length, VideoCounters* counters)
{
    if (length < 0 || m_left < length)
        return true;
    // Picture and group totals run on from call to call; only the first and last picture are per
    // payload, -1 when no picture begins in it.
    m_video.firstPicture = -1;
    m_video.lastPicture = -1;
    int firstGroup = m_currentGroup;
    // Start codes that begin in the payload, finished from the bytes queued
    // after it where they run past its end.
    for (int i = 0; i < length; ++i) {
        if (peek(i) != 0 || peek(i + 1) != 0 || peek(i + 2) != 1)
            continue;
        const int code = peek(i + 3);
        if (code == 0xB8) {
            // A group is known by the number of the first picture after its start code.
            m_currentGroup = m_video.pictures;
            ++m_video.groups;
        } else if (code == 0x00) {
            const int t1 = peek(i + 4), t2 = peek(i + 5);
            // The ten-bit temporal reference spans two bytes: 0x01 0x40 gives 4 | 1 = 5.
            const int tref = t1 >= 0 && t2 >= 0 ? (t1 << 2) | (t2 >> 6) : 0;
            if (m_video.firstPicture < 0) {
                m_video.firstPicture = m_video.pictures;
                m_video.firstTempRef = tref;
                // Fixed at the first picture, so a group start later in the same payload does not
                // change groupStart.
                firstGroup = m_currentGroup;
            }
            m_video.lastPicture = m_video.pictures;
            m_video.lastTempRef = tref;
            ++m_video.pictures;
        }
    }
    consume(buffer, length);
    m_video.groupStart = firstGroup;
    if (counters)
        *counters = m_video;
    return false;
}

// Bytes of the audio frame whose header is at offset, 0 when none is
// there (lost sync).
int BlockBuffer::frameBytes(__int64 offset) const
{
    unsigned char h[5];
    for (int k = 0; k < 5; ++k) {
        const int b = peek(offset + k);
        if (b < 0)
            return -1;  // not queued yet
        h[k] = (unsigned char)b;
    }
    // A header of unknown size also becomes 0, because -1 already means "not queued yet" to the
    // callers.
    const int size = qorv::cut::audioFrameBytes(h, m_ac3);
    return size < 0 ? 0 : size;
}

// Counts the frames that begin in the payload, not those that end in it. firstFrame is the running
// number of the first one, and frames the total so far.
bool BlockBuffer::writeAudio(unsigned char* buffer, int length, AudioCounters* counters)
{
    if (length < 0 || m_left < length)
        return true;
    AudioCounters c;
    while (m_audioSynced && m_nextFrame < length) {
        int size = frameBytes(m_nextFrame);
        if (size < 0)
            break;  // the header lies beyond what is queued: the next payload counts it
        if (size == 0) {
            // Lost: find the next header.
            __int64 k = m_nextFrame + 1;
            while (k < length && frameBytes(k) <= 0)
                ++k;
            m_nextFrame = k;
            continue;
        }
        if (c.firstFrame < 0)
            c.firstFrame = m_frames;
        ++m_frames;
        m_nextFrame += size;
    }
    consume(buffer, length);
    // Keeps the position relative to the unread bytes. With 576-byte frames from 0 and a 2000-byte
    // payload, four frames begin, m_nextFrame reaches 2304, and 304 bytes of the last one remain
    // for the next payload.
    m_nextFrame -= length;
    c.frames = m_frames;
    if (counters)
        *counters = c;
    return false;
}

// length includes the four-byte substream header put before the data, so only length - 4 bytes
// leave the queue. Substream id 0 means plain audio without that header.
bool BlockBuffer::writeAudioAc3(int substreamId, unsigned char* buffer, int length, AudioCounters* counters)
{
    if (!substreamId)
        return writeAudio(buffer, length, counters);
    const int payload = length - 4;
    if (payload < 0 || m_left < payload)
        return true;
    // Taken now, because writeAudio() moves m_nextFrame on.
    const __int64 firstAt = m_audioSynced ? m_nextFrame : -1;
    AudioCounters c;
    if (writeAudio(buffer + 4, payload, &c))
        return true;
    const int started = c.firstFrame < 0 ? 0 : c.frames - c.firstFrame;
    // Counted from 1, since 0 says that no frame begins here: a first frame at 304 gives 305,
    // stored as 0x01 0x31.
    const int pointer = c.firstFrame < 0 || firstAt < 0 ? 0 : (int)firstAt + 1;
    buffer[0] = (unsigned char)substreamId;
    buffer[1] = (unsigned char)started;
    buffer[2] = (unsigned char)(pointer >> 8);
    buffer[3] = (unsigned char)pointer;
    if (counters)
        *counters = c;
    return false;
}

// Returns 0 when found and 1 when not. The parser needs contiguous memory, so up to 1 MiB is
// copied with peek() and the queue stays untouched.
int BlockBuffer::getSequenceHeader(qorv::SequenceHeader* header) const
{
    std::vector<unsigned char> bytes;
    const __int64 n = m_left < 1048576 ? m_left : 1048576;
    bytes.reserve((size_t)n);
    for (__int64 i = 0; i < n; ++i)
        bytes.push_back((unsigned char)peek(i));
    qorv::SequenceHeader h;
    const int found = qorvGetSequenceHeader(bytes.data(), (int)bytes.size(), &h, nullptr);
    if ((found == 1 || found == 2) && h.isValid()) {
        if (header)
            *header = h;
        return 0;
    }
    return 1;
}

// Finds the first believable frame and sets the sync that writeAudio() counts from. Nothing is
// consumed, so the bytes before that frame still go out with the first payload. Returns 0 when
// found, 1 when not.
int BlockBuffer::getAudioHeader(AudioHeader* header)
{
    for (__int64 i = 0; i + 5 <= m_left; ++i) {
        const int b0 = peek(i), b1 = peek(i + 1);
        const bool ac3 = b0 == 0x0B && b1 == 0x77;
        const bool mpeg = b0 == 0xFF && (b1 & 0xF0) == 0xF0;
        if (!ac3 && !mpeg)
            continue;
        // Must be set before frameBytes(), which reads the header by this flag.
        m_ac3 = ac3;
        const int size = frameBytes(i);
        if (size <= 0)
            continue;
        // A second frame header where this frame ends, when it is queued.
        const int next = frameBytes(i + size);
        // Only a definite mismatch rejects the candidate; -1, a second header not queued yet, is
        // accepted.
        if (next == 0)
            continue;
        AudioHeader h;
        h.ac3 = ac3;
        if (ac3) {
            h.sampleRate = mpegcore::kAc3SampleRates[peek(i + 4) >> 6];
            // The top two bits are the sampling code and the rest the size code: 0x14 is 48 kHz
            // and 20 / 2 = 10, which is 192 kbit/s.
            h.bitRate = qorv::ac3BitrateIndexes[(peek(i + 4) & 0x3F) / 2] * 1000;
            h.samplesPerFrame = 1536;
        } else {
            unsigned char d[4] = {(unsigned char)b0, (unsigned char)b1, (unsigned char)peek(i + 2),
                                  (unsigned char)peek(i + 3)};
            qorv::AudioFrameHeader a;
            a.setData(d);
            h.sampleRate = a.freq();
            h.bitRate = a.bitrate();
            h.samplesPerFrame = a.layer() == 1 ? 384 : 1152;
        }
        m_audioSynced = true;
        m_nextFrame = i;
        if (header)
            *header = h;
        return 0;
    }
    return 1;
}
