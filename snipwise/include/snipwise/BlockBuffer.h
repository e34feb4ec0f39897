// BlockBuffer: a queue of file blocks from which the remultiplexer cuts
// packet payloads, counting the pictures and groups (video) or audio
// frames that begin in each payload.
//
// The bool results follow the multiplexer's convention: true means "could
// not" (the ring is full, too few bytes are queued).
#ifndef SNIPWISE_BLOCKBUFFER_H
#define SNIPWISE_BLOCKBUFFER_H

#include "snipwise/SnipwiseApi.h"

#include <deque>

namespace qorv {
class SequenceHeader;
}

class SNIPWISE_API BlockBuffer {
public:
    enum { MaxBlocks = 50000 };
    // Called with the release pointer of every block once it is consumed
    // (or when the buffer goes).
    typedef void (*ReleaseCallback)(void* release);

    // What writeVideo found in the payload it copied.
    struct VideoCounters {
        int groupStart = 0;     // pictures before the group of the first picture
        int firstPicture = -1;  // number (from 0) of the first picture starting in the payload, -1 none
        int firstTempRef = 0;   // its temporal_reference
        int lastPicture = -1;   // the last one starting in it
        int lastTempRef = 0;
        int pictures = 0;  // pictures started so far, this payload included
        int groups = 0;    // groups started so far
    };
    // What writeAudio found: frames started so far and the first one in the
    // payload (-1 none).
    struct AudioCounters {
        int firstFrame = -1;
        int frames = 0;
    };
    // The audio stream's frame layout, from getAudioHeader.
    struct AudioHeader {
        bool ac3 = false;
        int sampleRate = 0;
        int bitRate = 0;
        int samplesPerFrame = 0;
    };

    explicit BlockBuffer(ReleaseCallback release = nullptr);
    ~BlockBuffer();
    BlockBuffer(const BlockBuffer& other) = delete;
    // Takes the other's record (its blocks stay queued there too).
    BlockBuffer& operator=(const BlockBuffer& other);

    // Queues a block (not copied); true when the ring is full or data is null.
    bool addBlock(const unsigned char* data, int length, void* release);
    // Copies out length bytes: true when fewer are queued.
    bool write(unsigned char* buffer, int length);
    bool writeVideo(unsigned char* buffer, int length, VideoCounters* counters);
    // Counts the frames by their headers, from the first frame found on.
    bool writeAudio(unsigned char* buffer, int length, AudioCounters* counters);
    // An AC-3 payload; with a non-zero substream id its 4-byte substream
    // header (id, frames starting, first-access-unit pointer) is written
    // ahead of the payload (length counts it too).
    bool writeAudioAc3(int substreamId, unsigned char* buffer, int length, AudioCounters* counters);
    bool couldWriteVideo(int length) const { return m_left >= length; }
    bool couldWriteAudio(int length) const { return m_left >= length; }
    int videoLeft() const { return (int)m_left; }
    int audioLeft() const { return (int)m_left; }
    // The byte at offset from the read position; -1 when not queued.
    int peek(__int64 offset) const;
    // Look-ahead: startSeek begins at the read position, seekByte returns
    // the next byte (-1 when none is queued); getByte consumes one.
    void startSeek() { m_seek = 0; }
    int seekByte() { return peek(m_seek++); }
    int getByte();
    // 0 when a sequence header is queued (decoded into header), else 1.
    int getSequenceHeader(qorv::SequenceHeader* header) const;
    // 0 when an MPEG audio or AC-3 frame header is queued: decoded into
    // header, and the frames are counted from it on. 1 otherwise.
    int getAudioHeader(AudioHeader* header);

private:
    struct Block {
        const unsigned char* data;
        int length;
        void* release;
    };
    void consume(unsigned char* out, int length);
    int frameBytes(__int64 offset) const;

    std::deque<Block> m_blocks;
    int m_offset;  // read offset in the first block
    __int64 m_left;
    __int64 m_seek;
    ReleaseCallback m_release;
    // video start-code scan
    VideoCounters m_video;
    int m_currentGroup;
    // audio frames: offset of the next frame start from the read position
    bool m_ac3;
    bool m_audioSynced;
    __int64 m_nextFrame;
    int m_frames;
};

#endif
