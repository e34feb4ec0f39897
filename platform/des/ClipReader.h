// One source file of a timeline, decoded through libavformat/libavcodec:
// the video frame shown at a media time, scaled into a bottom-up RGB
// picture of the group's size, or the audio from a media time on,
// resampled to the group's rate and channels as 16-bit PCM.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

class ClipReader {
public:
    enum Kind { Video, Audio };

    ClipReader() = default;
    ~ClipReader();
    ClipReader(const ClipReader&) = delete;
    ClipReader& operator=(const ClipReader&) = delete;

    // Opens the file's first stream of the kind; false with a reason in
    // Error() when the file cannot be opened or has no such stream.
    bool Open(const std::wstring& file, Kind kind);
    const std::string& Error() const { return m_error; }

    // Video: the frame showing at media time t (the last one starting at
    // or before it; the first one before the first) drawn into dst, a
    // width x height picture of bitCount 24 or 32, bottom-up, scaled by the
    // stretch mode (0 stretch; 1 no scaling, centred, cut or bordered
    // black; 2 fit inside keeping the aspect, black borders; 3 fill keeping
    // the aspect, the overflow cut). False when the stream yields no frame.
    bool DrawFrame(REFERENCE_TIME t, BYTE* dst, int width, int height, int bitCount, int stretchMode);

    // Audio: positions the reader at media time t for the given output.
    // speed is media time per output time: a source whose media range is
    // longer or shorter than its place on the timeline plays faster or
    // slower (its pitch moves with it).
    bool StartAudio(REFERENCE_TIME t, int rate, int channels, double speed = 1.0);
    // The next count sample frames of 16-bit PCM after StartAudio; silence
    // once the stream ends.
    void ReadAudio(int16_t* dst, int count);

private:
    bool Seek(REFERENCE_TIME t);
    // Decodes the next frame into m_frame; false at the end.
    bool DecodeNext();
    REFERENCE_TIME FrameTime(const AVFrame* f) const;

    std::string m_error;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;  // the latest decoded
    AVFrame* m_shown = nullptr;  // video: the frame at the last asked time
    SwsContext* m_sws = nullptr;
    std::vector<uint8_t> m_scratch;  // the scaled picture before it goes into place
    SwrContext* m_swr = nullptr;
    int m_stream = -1;
    bool m_draining = false;
    bool m_ended = false;
    REFERENCE_TIME m_shownTime = 0;
    REFERENCE_TIME m_nextTime = 0;  // video: the time of m_frame when it follows m_shown
    bool m_havePending = false;
    // Audio
    int m_outRate = 0, m_outChannels = 0;
    REFERENCE_TIME m_audioStart = 0;
    std::vector<int16_t> m_pcm;  // converted, not yet read
    size_t m_pcmRead = 0;
    bool m_audioBegun = false;  // the first samples after the start are in
    bool m_audioClocked = false;  // m_audioClock is set from a stamp
    REFERENCE_TIME m_audioClock = 0;  // media time of the next decoded samples
};
