// 16-bit interleaved PCM in, compressed frames out, through libavcodec's
// AAC-LC or AMR-NB (opencore) encoder. The input's rate and channel count
// may differ from the output's: libswresample converts them first. Frames
// come out as raw access units (no ADTS header, no AMR file magic), one
// per packet, numbered by their place in the stream.
//
//   CPcmEncoder enc(PcmCodec::Aac, 44100, 2, 128000);
//   if (!enc.Open(48000, 2)) ...
//   std::vector<EncodedFrame> frames;
//   enc.Encode(pcm.data(), pcm.size() / 2, frames);
//   enc.Flush(frames);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

enum class PcmCodec { Aac, AmrNb };

struct EncodedFrame {
    std::vector<uint8_t> data;
    int64_t index = 0;  // frames before it in the stream
};

class CPcmEncoder {
public:
    CPcmEncoder(PcmCodec codec, int outputRate, int outputChannels, int bitrate);
    ~CPcmEncoder();
    CPcmEncoder(const CPcmEncoder&) = delete;
    CPcmEncoder& operator=(const CPcmEncoder&) = delete;

    // Opens the encoder and the converter from the input's shape; false
    // (with LastError) when either cannot be opened.
    bool Open(int inputRate, int inputChannels);
    // Appends every frame the samples complete (frames: per channel).
    bool Encode(const int16_t* pcm, size_t frames, std::vector<EncodedFrame>& out);
    // Pads the last frame with silence and drains the encoder.
    bool Flush(std::vector<EncodedFrame>& out);

    int FrameSamples() const { return m_frameSamples; }  // per channel, at the output rate
    int OutputRate() const { return m_outRate; }
    int OutputChannels() const { return m_outChannels; }
    // AAC's AudioSpecificConfig (two bytes for AAC-LC), empty for AMR-NB.
    std::vector<uint8_t> DecoderConfig() const;
    const std::string& LastError() const { return m_error; }

private:
    bool EncodeFrame(bool last, std::vector<EncodedFrame>& out);
    bool Drain(std::vector<EncodedFrame>& out);
    void Close();

    PcmCodec m_codec;
    int m_outRate;
    int m_outChannels;
    int m_bitrate;
    int m_frameSamples = 0;
    AVCodecContext* m_ctx = nullptr;
    SwrContext* m_swr = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    std::vector<std::vector<uint8_t>> m_planes;  // converted samples not yet framed, per plane
    size_t m_pending = 0;                        // samples per channel in m_planes
    int64_t m_nextPts = 0;
    int64_t m_framesOut = 0;
    std::string m_error;
};
