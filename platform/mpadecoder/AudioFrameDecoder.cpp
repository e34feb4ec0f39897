/*
 * Decode copies the caller's bytes into a padded buffer, lets the parser cut them into frames, and
 * passes each one through DecodePacket and Convert, which appends PCM to the caller's vector. The
 * codec is opened by the first Decode that can name it, since for MPEG the layer has to be read
 * from the data. Contexts live from Open to Close. m_failed outlives Close, so after a failed open
 * Decode keeps refusing input until Reset clears it.
 */
#include "AudioFrameDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

// The layer of the first MPEG audio frame header in the bytes: its codec.
AVCodecID MpegCodecOf(const uint8_t* data, size_t length)
{
    // A header starts with eleven set bits: 0xFF, then the top three bits of the next byte. The
    // layer sits in bits 2 and 1 of that byte and counts down: 0xFB shifted right by one and
    // masked with 3 gives 1, layer III, while 0xFD gives 2, layer II. The value 0 names no layer,
    // so the search goes on.
    for (size_t i = 0; i + 1 < length; ++i) {
        if (data[i] != 0xFF || (data[i + 1] & 0xE0) != 0xE0)
            continue;
        switch ((data[i + 1] >> 1) & 3) {
        case 3:
            return AV_CODEC_ID_MP1;
        case 2:
            return AV_CODEC_ID_MP2;
        case 1:
            return AV_CODEC_ID_MP3;
        default:
            break;
        }
    }
    return AV_CODEC_ID_NONE;
}

}  // namespace

CAudioFrameDecoder::CAudioFrameDecoder(AudioFamily family, int outputRate, int outputChannels)
    : m_family(family), m_outRate(outputRate), m_outChannels(outputChannels)
{}

CAudioFrameDecoder::~CAudioFrameDecoder()
{
    Close();
}

void CAudioFrameDecoder::Close()
{
    if (m_parser)
        av_parser_close(m_parser);
    m_parser = nullptr;
    // These free functions accept null and set their pointer to null, so Close can follow a
    // half-finished Open or an earlier Close.
    avcodec_free_context(&m_codec);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    swr_free(&m_swr);
    m_swrRate = m_swrChannels = 0;
    m_swrFormat = -1;
}

void CAudioFrameDecoder::Reset()
{
    Close();
    m_failed = false;
}

bool CAudioFrameDecoder::Open(const uint8_t* data, size_t length)
{
    AVCodecID id = AV_CODEC_ID_AC3;
    if (m_family == AudioFamily::Mpeg) {
        id = MpegCodecOf(data, length);
        if (id == AV_CODEC_ID_NONE)
            return true;  // no header yet: wait for more bytes
    }
    const AVCodec* codec = avcodec_find_decoder(id);
    m_parser = av_parser_init(id);
    m_codec = codec ? avcodec_alloc_context3(codec) : nullptr;
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    // All pieces are allocated before this one test, so a single branch cleans up whichever of
    // them exist.
    if (!codec || !m_parser || !m_codec || !m_frame || !m_packet || avcodec_open2(m_codec, codec, nullptr) < 0) {
        Close();
        m_failed = true;
        return false;
    }
    return true;
}

bool CAudioFrameDecoder::Decode(const uint8_t* data, size_t length, std::vector<int16_t>& pcm)
{
    if (m_failed)
        return false;
    if (!m_codec && !Open(data, length))
        return false;
    // Open also returns true when it found no header. These bytes are then dropped, and the next
    // call searches only its own.
    if (!m_codec)
        return true;
    // The parser hands out frames that point into its input, and the
    // decoder reads a little past a frame's end: the bytes are parsed from
    // a copy with libavcodec's padding behind it, never from the sample.
    m_input.assign(data, data + length);
    m_input.resize(length + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    data = m_input.data();
    while (length > 0) {
        uint8_t* frame = nullptr;
        int frameSize = 0;
        // The length is capped so that it fits an int; a longer rest is taken on the next turn.
        const int used = av_parser_parse2(m_parser, m_codec, &frame, &frameSize, data,
                                          static_cast<int>(length < 1u << 30 ? length : 1u << 30), AV_NOPTS_VALUE,
                                          AV_NOPTS_VALUE, 0);
        if (used < 0)
            return true;
        data += used;
        length -= static_cast<size_t>(used);
        if (frameSize > 0 && !DecodePacket(frame, frameSize, pcm))
            return false;
        // Neither bytes taken nor a frame made means no progress, and the loop would spin.
        if (used == 0 && frameSize == 0)
            break;
    }
    return true;
}

bool CAudioFrameDecoder::Flush(std::vector<int16_t>& pcm)
{
    if (!m_codec)
        return !m_failed;
    uint8_t* frame = nullptr;
    int frameSize = 0;
    // Empty input tells the parser that the stream has ended, so it gives out what it was holding
    // back.
    av_parser_parse2(m_parser, m_codec, &frame, &frameSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (frameSize > 0 && !DecodePacket(frame, frameSize, pcm))
        return false;
    return true;
}

bool CAudioFrameDecoder::DecodePacket(const uint8_t* data, int size, std::vector<int16_t>& pcm)
{
    m_packet->data = const_cast<uint8_t*>(data);
    m_packet->size = size;
    // A damaged frame is refused by the decoder and skipped; the stream goes on.
    if (avcodec_send_packet(m_codec, m_packet) < 0)
        return true;
    // A packet can give no frame or several, so the decoder is drained until it reports anything
    // but success.
    while (avcodec_receive_frame(m_codec, m_frame) == 0) {
        const bool ok = Convert(pcm);
        av_frame_unref(m_frame);
        if (!ok)
            return false;
    }
    return true;
}

bool CAudioFrameDecoder::Convert(std::vector<int16_t>& pcm)
{
    const int channels = m_frame->ch_layout.nb_channels;
    if (channels <= 0 || m_frame->sample_rate <= 0 || m_frame->nb_samples <= 0)
        return true;
    // The converter is kept across frames and rebuilt only when the stream's rate, channel count
    // or sample format changes.
    if (!m_swr || m_swrRate != m_frame->sample_rate || m_swrChannels != channels || m_swrFormat != m_frame->format) {
        swr_free(&m_swr);
        AVChannelLayout inLayout;
        if (av_channel_layout_copy(&inLayout, &m_frame->ch_layout) < 0 || inLayout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, channels);
        // As many channels as the stream has: its own order, nothing mixed.
        AVChannelLayout outLayout;
        if (channels != m_outChannels || av_channel_layout_copy(&outLayout, &inLayout) < 0)
            av_channel_layout_default(&outLayout, m_outChannels);
        const int rc =
            swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_S16, m_outRate, &inLayout,
                                static_cast<AVSampleFormat>(m_frame->format), m_frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        if (rc < 0 || swr_init(m_swr) < 0) {
            // The remembered input shape may be stale here, but a null m_swr alone forces a
            // rebuild on the next frame.
            swr_free(&m_swr);
            return false;
        }
        m_swrRate = m_frame->sample_rate;
        m_swrChannels = channels;
        m_swrFormat = m_frame->format;
    }
    // This is an upper bound that includes samples the resampler still holds. From 44100 to 48000
    // Hz, 1152 samples make about 1254, so the vector grows to the bound first and is trimmed
    // after the conversion.
    const int room = swr_get_out_samples(m_swr, m_frame->nb_samples);
    if (room <= 0)
        return true;
    const size_t at = pcm.size();
    pcm.resize(at + static_cast<size_t>(room) * static_cast<size_t>(m_outChannels));
    uint8_t* out = reinterpret_cast<uint8_t*>(pcm.data() + at);
    const int made =
        swr_convert(m_swr, &out, room, const_cast<const uint8_t**>(m_frame->extended_data), m_frame->nb_samples);
    // On an error the vector returns to its length before this frame, and PCM from earlier frames
    // stays.
    pcm.resize(at + static_cast<size_t>(made > 0 ? made : 0) * static_cast<size_t>(m_outChannels));
    return made >= 0;
}
