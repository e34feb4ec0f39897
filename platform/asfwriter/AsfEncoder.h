// Uncompressed video and PCM in, one ASF file out: Windows Media Video 8
// (libavcodec's wmv2) and Windows Media Audio 2 (wmav2), multiplexed by
// libavformat's asf muxer. Each stream is encoded at the size, frame time,
// rate and channels its description gives; pictures of another size or
// pixel format are scaled (libswscale), audio of another rate or channel
// count resampled (libswresample); an audio bit rate below 24 kbit/s,
// which the WMA 2 encoder does not take, is raised to it. Pictures are
// placed by their start time on the output's frame grid: a second picture
// in the same slot is dropped. Calls from several streaming threads are serialised.
//
//   std::vector<AsfStreamSpec> specs = {audioSpec, videoSpec};
//   CAsfEncoder enc;
//   if (!enc.Open(L"C:\\out.wmv", specs)) ...        // LastError()
//   enc.WriteVideo(1, layout, frame, start);          // stream index 1
//   enc.WriteAudio(0, pcm, frames, 48000, 2);
//   enc.Finish();
#pragma once

#include "AvFileOutput.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;
struct SwsContext;

struct AsfStreamSpec {
    bool audio = false;
    int bitrate = 0;  // bit/s
    // Audio.
    int sampleRate = 0;
    int channels = 0;
    // Video.
    int width = 0;
    int height = 0;
    int64_t frameTime = 0;        // 100 ns
    int64_t keyFrameSpacing = 0;  // 100 ns; 0: the encoder's default
};

// One picture as it lies in a sample buffer: libavutil's pixel format and
// the planes' first displayed rows and signed strides.
struct AsfPicture {
    int pixelFormat = -1;
    int width = 0;
    int height = 0;
    const uint8_t* planes[3] = {};
    int strides[3] = {};
};

class CAsfEncoder {
public:
    CAsfEncoder();
    ~CAsfEncoder();
    CAsfEncoder(const CAsfEncoder&) = delete;
    CAsfEncoder& operator=(const CAsfEncoder&) = delete;

    // Creates the file and opens one encoder per stream, in the given order.
    bool Open(const std::wstring& path, const std::vector<AsfStreamSpec>& streams);
    bool IsOpen() const { return m_format != nullptr; }
    // start: the picture's start time (100 ns) from the stream's start.
    bool WriteVideo(size_t stream, const AsfPicture& picture, int64_t start);
    // 16-bit interleaved samples; frames per channel.
    bool WriteAudio(size_t stream, const int16_t* pcm, size_t frames, int rate, int channels);
    // Drains the encoders, writes the index and closes the file. Once only;
    // false when anything of the file could not be written.
    bool Finish();
    const std::string& LastError() const { return m_error; }
    // The system's error of the file's last failed write; 0 when none failed.
    DWORD SystemError() const { return m_output.error(); }

private:
    struct Stream;
    bool Fail(const std::string& what);
    bool EncodeAndWrite(Stream& s, AVFrame* frame);
    bool EncodeAudioFrames(Stream& s, bool flush);
    void Close();

    std::mutex m_lock;
    AVFormatContext* m_format = nullptr;
    std::vector<Stream*> m_streams;
    AVPacket* m_packet = nullptr;
    AvFileOutput m_output;
    bool m_failed = false;
    std::string m_error;
};
