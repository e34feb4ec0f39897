// Compressed audio bytes in, 16-bit interleaved PCM out, through
// libavcodec's parser and decoder: the bytes may be cut anywhere, frames
// are found by the parser. The PCM has the rate and channel count fixed at
// construction (the connection's), converted by libswresample when the
// stream differs.
#pragma once

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVCodecParserContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

enum class AudioFamily {
    Mpeg,  // layers I, II and III; the layer is taken from the first frame
    Ac3,
};

class CAudioFrameDecoder {
public:
    CAudioFrameDecoder(AudioFamily family, int outputRate, int outputChannels);
    ~CAudioFrameDecoder();
    CAudioFrameDecoder(const CAudioFrameDecoder&) = delete;
    CAudioFrameDecoder& operator=(const CAudioFrameDecoder&) = delete;

    // Appends the PCM of every frame the bytes complete. False when the
    // decoder cannot be opened; a damaged frame is skipped.
    bool Decode(const uint8_t* data, size_t length, std::vector<int16_t>& pcm);
    // The frame the parser still holds.
    bool Flush(std::vector<int16_t>& pcm);
    // Forget buffered bytes (a seek).
    void Reset();

    int OutputRate() const { return m_outRate; }
    int OutputChannels() const { return m_outChannels; }

private:
    bool Open(const uint8_t* data, size_t length);
    bool DecodePacket(const uint8_t* data, int size, std::vector<int16_t>& pcm);
    bool Convert(std::vector<int16_t>& pcm);
    void Close();

    AudioFamily m_family;
    int m_outRate;
    int m_outChannels;
    bool m_failed = false;
    AVCodecContext* m_codec = nullptr;
    AVCodecParserContext* m_parser = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwrContext* m_swr = nullptr;
    std::vector<uint8_t> m_input;  // the bytes being parsed, padded
    int m_swrRate = 0;
    int m_swrChannels = 0;
    int m_swrFormat = -1;
};
