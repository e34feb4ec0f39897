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
    // stretch mode (0 stretch, 1 crop, 2 fit with black borders, 3 fit
    // without filling). False when the stream yields no frame at all.
    bool DrawFrame(REFERENCE_TIME t, BYTE* dst, int width, int height, int bitCount, int stretchMode);

    // Audio: positions the reader at media time t for the given output.
    bool StartAudio(REFERENCE_TIME t, int rate, int channels);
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
