// The remultiplexer's own multiplexer (not exported): interleaves a video
// and an audio elementary stream into packs of one packet each, with the
// SCR from the bytes written and PTS/DTS from the picture and frame
// counters (first run) or from the demultiplexer's side files (second
// run).
#ifndef SNIPWISE_MULTIPLEXER_H
#define SNIPWISE_MULTIPLEXER_H

#include "snipwise/BlockBuffer.h"
#include "snipwise/Progress.h"
#include "snipwise/SystemTimeCode.h"

#include <stdio.h>

#include <deque>
#include <string>

class hugefile;

namespace qorv {

// Reads the side file of the demultiplexer: one "number:pts:dts" line per
// picture or audio frame, through a window of 100 entries.
class SideFile {
public:
    explicit SideFile(const std::string& path);
    ~SideFile();
    SideFile(const SideFile&) = delete;
    SideFile& operator=(const SideFile&) = delete;
    // Ticks (ms * 90) of entry index; false below the window or beyond the
    // end of the file.
    bool lookup(int index, unsigned __int64* pts, unsigned __int64* dts);

private:
    struct Entry {
        int number;
        unsigned __int64 pts, dts;
    };
    FILE* m_file;
    std::deque<Entry> m_window;
    int m_next;  // entries read so far
};

struct MuxSettings {
    int mpegVersion = 2;
    unsigned muxRate = 1411200;
    int packSize = 2324;
    bool secondRun = false;        // side-file time stamps, a system header pack per stream, no end code
    SystemTimeCode firstVideoPTS;  // of the input: the output keeps its clock
    SystemTimeCode firstAudioPTS;
    std::string videoSidePath;  // second run
    std::string audioSidePath;
    ProgressCallback callback = nullptr;
};

class Multiplexer {
public:
    Multiplexer(hugefile* video, hugefile* audio, hugefile* out, const MuxSettings& settings);
    ~Multiplexer();
    Multiplexer(const Multiplexer&) = delete;
    Multiplexer& operator=(const Multiplexer&) = delete;
    // Writes the whole output; the number of packs.
    int run();

private:
    enum { ReadSize = 131072 };
    bool fill(BlockBuffer& buffer, hugefile* file, int want);
    unsigned __int64 scrOf(__int64 bytes) const;
    void writePackHeader(unsigned __int64 scr);
    void writeSystemHeaderPack(bool video);
    void writePaddingPack();
    void writeVideoPack();
    void writeAudioPack();
    void putTimeStamps(unsigned char* at, int room, bool pts, unsigned __int64 p, bool dts, unsigned __int64 d);
    void finishPack(int used);
    void progress();
    unsigned __int64 videoStamp(__int64 frames, unsigned __int64 offset) const;

    hugefile* m_videoFile;
    hugefile* m_audioFile;
    hugefile* m_out;
    MuxSettings m_settings;
    BlockBuffer m_video;
    BlockBuffer m_audio;
    BlockBuffer::AudioHeader m_audioHeader;
    bool m_haveAudioHeader;
    double m_clocksPerByte;
    double m_clocksPerFrame;
    unsigned char* m_pack;
    __int64 m_bytesWritten;
    unsigned __int64 m_scrStart;
    unsigned __int64 m_videoPTSOffset, m_videoDTSOffset, m_audioPTSOffset;
    unsigned __int64 m_nextVideoDTS, m_nextAudioPTS;
    int m_picturesWritten;
    int m_framesWritten;
    SideFile* m_videoSide;
    SideFile* m_audioSide;
    unsigned __int64 m_lastVideoPTS, m_lastVideoDTS, m_lastAudioPTS;
    __int64 m_inputBytes, m_inputRead;
    int m_lastPercent;
    int m_packs;
};

}  // namespace qorv

#endif
