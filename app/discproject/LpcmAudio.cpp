/*
 * Decodes the best audio stream of the input and writes it as bare samples without any header.
 * WavToLpcm opens demuxer, decoder and converter in one Decoding record, then sends the stream's
 * packets to the decoder one by one. After each packet Drain takes out the decoded frames, Convert
 * resamples them and LpcmWriter swaps and writes the bytes. At the end of the input the decoder
 * must be flushed before the converter, because the last decoded frames still pass through it.
 */
#include "LpcmAudio.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <windows.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr int kLpcmRate = 48000;
constexpr int kLpcmChannels = 2;

// Owns the FFmpeg objects of one run, so that each early return of WavToLpcm releases them. Some
// pointers may still be null by then, which the free functions accept.
struct Decoding {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    ~Decoding()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

class LpcmWriter {
public:
    explicit LpcmWriter(const char* name) : m_File(std::fopen(name, "wb")) {}
    ~LpcmWriter()
    {
        if (m_File)
            std::fclose(m_File);
    }
    bool IsOpen() const { return m_File != nullptr; }
    // Native 16-bit samples, written most significant byte first.
    bool Write(const int16_t* samples, size_t count)
    {
        // Two bytes per sample; the shifts do not depend on the machine's byte order. The sample
        // -2 is 0xFFFE and is stored as FF FE.
        m_Bytes.resize(count * 2);
        for (size_t i = 0; i < count; ++i) {
            const uint16_t s = static_cast<uint16_t>(samples[i]);
            m_Bytes[2 * i] = static_cast<uint8_t>(s >> 8);
            m_Bytes[2 * i + 1] = static_cast<uint8_t>(s);
        }
        // Counts single samples over both channels, so one stereo pair adds 2.
        m_Written += count;
        return std::fwrite(m_Bytes.data(), 1, m_Bytes.size(), m_File) == m_Bytes.size();
    }
    bool Close()
    {
        // fclose writes out what stdio still buffers, so a full disk may show only here.
        bool ok = std::fclose(m_File) == 0;
        // Cleared so that the destructor does not close the file a second time.
        m_File = nullptr;
        return ok;
    }
    size_t Written() const { return m_Written; }

private:
    FILE* m_File;
    std::vector<uint8_t> m_Bytes;
    size_t m_Written = 0;
};

bool OpenConverter(Decoding& d)
{
    AVChannelLayout in;
    if (av_channel_layout_copy(&in, &d.codec->ch_layout) < 0 || in.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, d.codec->ch_layout.nb_channels);
    AVChannelLayout out;
    av_channel_layout_default(&out, kLpcmChannels);
    // The input side comes from the decoder context, which therefore has to be opened first. The
    // converter keeps its own copies of the layouts, so both can be released right after.
    const int rc = swr_alloc_set_opts2(&d.swr, &out, AV_SAMPLE_FMT_S16, kLpcmRate, &in, d.codec->sample_fmt,
                                       d.codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    return rc >= 0 && swr_init(d.swr) >= 0;
}

// Converts the frame (null: what the converter still holds) and writes it.
bool Convert(Decoding& d, const AVFrame* frame, LpcmWriter& out, std::vector<int16_t>& pcm)
{
    const int inSamples = frame ? frame->nb_samples : 0;
    // An upper bound per channel, including samples held back from earlier frames; swr_convert
    // returns the number really made. A room of 480 needs 960 values in pcm.
    const int room = swr_get_out_samples(d.swr, inSamples);
    if (room <= 0)
        return true;
    pcm.resize(static_cast<size_t>(room) * kLpcmChannels);
    uint8_t* target = reinterpret_cast<uint8_t*>(pcm.data());
    const int made = swr_convert(d.swr, &target, room,
                                 frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inSamples);
    return made >= 0 && out.Write(pcm.data(), static_cast<size_t>(made) * kLpcmChannels);
}

bool Drain(Decoding& d, LpcmWriter& out, std::vector<int16_t>& pcm)
{
    for (;;) {
        int rc = avcodec_receive_frame(d.codec, d.frame);
        // EAGAIN means that the decoder wants another packet, EOF that it is flushed; both end the
        // loop normally. Emptying the decoder each time also keeps it from refusing the next
        // packet, which WavToLpcm would take for a failure.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return false;
        bool ok = Convert(d, d.frame, out, pcm);
        av_frame_unref(d.frame);
        if (!ok)
            return false;
    }
}

bool Fail(std::string& error, const std::string& reason, const char* lpcmFile)
{
    error = reason;
    ::DeleteFileA(lpcmFile);
    return false;
}

}  // namespace

bool WavToLpcm(const char* wavFile, const char* lpcmFile, std::string& error)
{
    Decoding d;
    const std::string wav = wavFile ? wavFile : "";
    if (!d.packet || !d.frame)
        return Fail(error, "out of memory", lpcmFile);
    if (avformat_open_input(&d.format, wavFile, nullptr, nullptr) < 0 ||
        avformat_find_stream_info(d.format, nullptr) < 0)
        return Fail(error, "cannot read " + wav, lpcmFile);
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder)
        return Fail(error, "no audio that can be decoded in " + wav, lpcmFile);
    d.codec = avcodec_alloc_context3(decoder);
    if (!d.codec || avcodec_parameters_to_context(d.codec, d.format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(d.codec, decoder, nullptr) < 0 || d.codec->sample_rate <= 0 ||
        d.codec->ch_layout.nb_channels <= 0 || !OpenConverter(d))
        return Fail(error, "cannot decode the audio of " + wav, lpcmFile);

    LpcmWriter out(lpcmFile);
    if (!out.IsOpen())
        return Fail(error, std::string("cannot create ") + lpcmFile, lpcmFile);
    std::vector<int16_t> pcm;
    bool ok = true;
    while (ok && av_read_frame(d.format, d.packet) >= 0) {
        if (d.packet->stream_index == stream)
            ok = avcodec_send_packet(d.codec, d.packet) >= 0 && Drain(d, out, pcm);
        av_packet_unref(d.packet);
    }
    if (!ok)
        return Fail(error, "cannot decode the audio of " + wav, lpcmFile);
    // A null packet puts the decoder into flushing, so that the following Drain runs until EOF.
    // Convert with a null frame then fetches the tail left in the resampler.
    avcodec_send_packet(d.codec, nullptr);
    if (!Drain(d, out, pcm) || !Convert(d, nullptr, out, pcm))
        return Fail(error, "cannot decode the audio of " + wav, lpcmFile);
    const bool empty = out.Written() == 0;
    if (!out.Close())
        return Fail(error, std::string("cannot write ") + lpcmFile, lpcmFile);
    // A file with a header but no audio behind it can pass without a decoding error; only the
    // sample count tells.
    if (empty)
        return Fail(error, "no samples in " + wav, lpcmFile);
    return true;
}
