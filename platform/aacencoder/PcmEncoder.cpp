/*
 * Turns interleaved 16-bit PCM into AAC or AMR narrow-band frames with FFmpeg. Samples go through
 * the swresample converter into m_planes, where m_pending counts the samples per channel that
 * wait; whenever a full codec frame is there, EncodeFrame cuts it off the front and Drain collects
 * the finished packets. Open comes first, then any number of Encode calls, then Flush once at the
 * end; encoding again after that needs another Open.
 */
#include "PcmEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cstring>

namespace {

// The sampling-frequency index of an AudioSpecificConfig.
int AacRateIndex(int rate)
{
    // The position in this list is the index itself, so the order must not change.
    static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    for (int i = 0; i < 13; ++i)
        if (rates[i] == rate)
            return i;
    return 3;
}

}  // namespace

CPcmEncoder::CPcmEncoder(PcmCodec codec, int outputRate, int outputChannels, int bitrate)
    : m_codec(codec), m_outRate(outputRate), m_outChannels(outputChannels), m_bitrate(bitrate)
{
    // The requested rate and channel count are overridden here; Open then has the converter
    // resample and mix down to 8 kHz mono.
    if (codec == PcmCodec::AmrNb) {
        // The narrow-band codec has one shape.
        m_outRate = 8000;
        m_outChannels = 1;
    }
}

CPcmEncoder::~CPcmEncoder()
{
    Close();
}

void CPcmEncoder::Close()
{
    // FFmpeg's free functions accept null and set the pointer to null, so Close may run twice or
    // after an Open that stopped halfway.
    avcodec_free_context(&m_ctx);
    swr_free(&m_swr);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    m_planes.clear();
    m_pending = 0;
}

bool CPcmEncoder::Open(int inputRate, int inputChannels)
{
    Close();
    m_nextPts = 0;
    m_framesOut = 0;
    if (inputRate <= 0 || inputChannels <= 0 || inputChannels > 8) {
        m_error = "the input has no usable rate or channel count";
        return false;
    }
    // Choosing by name fixes the encoder and with it the sample format set below: planar float for
    // "aac", packed 16-bit for the AMR one.
    const AVCodec* codec = m_codec == PcmCodec::Aac ? avcodec_find_encoder_by_name("aac")
                                                    : avcodec_find_encoder_by_name("libopencore_amrnb");
    if (!codec) {
        m_error = "the encoder is not built in";
        return false;
    }
    m_ctx = avcodec_alloc_context3(codec);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_ctx || !m_frame || !m_packet) {
        m_error = "out of memory";
        return false;
    }
    m_ctx->sample_rate = m_outRate;
    av_channel_layout_default(&m_ctx->ch_layout, m_outChannels);
    m_ctx->bit_rate = m_bitrate;
    // One tick is one output sample, which lets EncodeFrame count time stamps in samples.
    m_ctx->time_base = AVRational{1, m_outRate};
    m_ctx->sample_fmt = m_codec == PcmCodec::Aac ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    if (m_codec == PcmCodec::Aac)
        m_ctx->profile = FF_PROFILE_AAC_LOW;
    if (avcodec_open2(m_ctx, codec, nullptr) < 0) {
        m_error = "the encoder refuses the rate, channels or bit rate";
        return false;
    }
    // The fallback sizes are the usual frame of each codec: 1024 samples for AAC, 160 for AMR,
    // which is 20 ms at 8 kHz.
    m_frameSamples = m_ctx->frame_size > 0 ? m_ctx->frame_size : (m_codec == PcmCodec::Aac ? 1024 : 160);

    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, inputChannels);
    if (swr_alloc_set_opts2(&m_swr, &m_ctx->ch_layout, m_ctx->sample_fmt, m_outRate, &inLayout, AV_SAMPLE_FMT_S16,
                            inputRate, 0, nullptr) < 0 ||
        swr_init(m_swr) < 0) {
        av_channel_layout_uninit(&inLayout);
        m_error = "the converter cannot be opened";
        return false;
    }
    av_channel_layout_uninit(&inLayout);
    // Planar formats need one buffer per channel, packed ones a single buffer for all channels.
    const int planes = av_sample_fmt_is_planar(m_ctx->sample_fmt) ? m_outChannels : 1;
    m_planes.assign(planes, {});
    return true;
}

// Uses only the codec, rate and channels fixed by the constructor, so it does not depend on Open.
// AMR has no such configuration and gives an empty vector.
std::vector<uint8_t> CPcmEncoder::DecoderConfig() const
{
    if (m_codec != PcmCodec::Aac)
        return {};
    // Object type 2 (LC), the rate's index and the channel configuration:
    // the plain form, without the encoder's backward-compatible SBR note.
    const unsigned asc = 2u << 11 | unsigned(AacRateIndex(m_outRate)) << 7 | unsigned(m_outChannels) << 3;
    // High byte first. For 44100 Hz stereo, 0x1000 + (4 << 7) + (2 << 3) is 0x1210, giving the
    // bytes 12 10.
    return {uint8_t(asc >> 8), uint8_t(asc)};
}

// Counts frames in samples per channel. New packets are appended to out, and there may be none, as
// a remainder shorter than a codec frame waits for the next call.
bool CPcmEncoder::Encode(const int16_t* pcm, size_t frames, std::vector<EncodedFrame>& out)
{
    if (!m_ctx || !m_swr)
        return false;
    if (frames == 0)
        return true;
    const int bytesPerSample = av_get_bytes_per_sample(m_ctx->sample_fmt);
    const int perPlane = av_sample_fmt_is_planar(m_ctx->sample_fmt) ? 1 : m_outChannels;
    // An upper bound that includes what the converter still holds from earlier calls; the real
    // number is known only after the conversion.
    const int capacity = swr_get_out_samples(m_swr, int(frames));
    if (capacity < 0)
        return false;
    std::vector<uint8_t*> planes(m_planes.size());
    for (size_t p = 0; p < m_planes.size(); ++p) {
        // Resizing keeps the waiting samples at the front, and the converter writes right behind
        // them. The pointer is taken afterwards because resizing can move the buffer. The buffers
        // may stay longer than their valid part, so m_pending, not their size, says what is valid.
        m_planes[p].resize((m_pending + size_t(capacity)) * size_t(bytesPerSample * perPlane));
        planes[p] = m_planes[p].data() + m_pending * size_t(bytesPerSample * perPlane);
    }
    const uint8_t* in = reinterpret_cast<const uint8_t*>(pcm);
    const int got = swr_convert(m_swr, planes.data(), capacity, &in, int(frames));
    if (got < 0) {
        m_error = "the samples cannot be converted";
        return false;
    }
    m_pending += size_t(got);
    while (m_pending >= size_t(m_frameSamples))
        if (!EncodeFrame(false, out))
            return false;
    return true;
}

bool CPcmEncoder::EncodeFrame(bool last, std::vector<EncodedFrame>& out)
{
    const int bytesPerSample = av_get_bytes_per_sample(m_ctx->sample_fmt);
    const size_t stride = size_t(bytesPerSample) * (av_sample_fmt_is_planar(m_ctx->sample_fmt) ? 1 : m_outChannels);
    // Each frame gets a fresh buffer, as the encoder may still hold a reference to the previous
    // one.
    av_frame_unref(m_frame);
    m_frame->format = m_ctx->sample_fmt;
    m_frame->sample_rate = m_outRate;
    m_frame->nb_samples = m_frameSamples;
    av_channel_layout_copy(&m_frame->ch_layout, &m_ctx->ch_layout);
    if (av_frame_get_buffer(m_frame, 0) < 0)
        return false;
    const size_t take = m_pending < size_t(m_frameSamples) ? m_pending : size_t(m_frameSamples);
    for (size_t p = 0; p < m_planes.size(); ++p) {
        // Zero is silence in both sample formats, so a short last frame ends in silence.
        std::memset(m_frame->data[p], 0, size_t(m_frameSamples) * stride);
        std::memcpy(m_frame->data[p], m_planes[p].data(), take * stride);
        // The rest moves to the front, where Encode and Flush expect the waiting samples to begin.
        m_planes[p].erase(m_planes[p].begin(), m_planes[p].begin() + ptrdiff_t(take * stride));
    }
    m_pending -= take;
    (void)last;
    m_frame->pts = m_nextPts;
    m_nextPts += m_frameSamples;
    if (avcodec_send_frame(m_ctx, m_frame) < 0) {
        m_error = "the encoder refused a frame";
        return false;
    }
    return Drain(out);
}

// Takes packets until the encoder wants more input (EAGAIN) or has been emptied after Flush (EOF);
// both are normal ends. One frame sent may yield no packet yet, because the encoder can hold
// frames back.
bool CPcmEncoder::Drain(std::vector<EncodedFrame>& out)
{
    for (;;) {
        const int r = avcodec_receive_packet(m_ctx, m_packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0) {
            m_error = "the encoder failed";
            return false;
        }
        EncodedFrame f;
        // The bytes are copied because the packet is released and reused in the next round.
        f.data.assign(m_packet->data, m_packet->data + m_packet->size);
        f.index = m_framesOut++;
        out.push_back(std::move(f));
        av_packet_unref(m_packet);
    }
}

bool CPcmEncoder::Flush(std::vector<EncodedFrame>& out)
{
    if (!m_ctx)
        return false;
    // What the converter still holds, then the partial frame.
    if (m_swr) {
        const int capacity = swr_get_out_samples(m_swr, 0);
        if (capacity > 0) {
            const int bytesPerSample = av_get_bytes_per_sample(m_ctx->sample_fmt);
            const int perPlane = av_sample_fmt_is_planar(m_ctx->sample_fmt) ? 1 : m_outChannels;
            std::vector<uint8_t*> planes(m_planes.size());
            for (size_t p = 0; p < m_planes.size(); ++p) {
                m_planes[p].resize((m_pending + size_t(capacity)) * size_t(bytesPerSample * perPlane));
                planes[p] = m_planes[p].data() + m_pending * size_t(bytesPerSample * perPlane);
            }
            // A null input makes the resampler give out the tail it kept for its filter.
            const int got = swr_convert(m_swr, planes.data(), capacity, nullptr, 0);
            if (got > 0)
                m_pending += size_t(got);
        }
    }
    while (m_pending >= size_t(m_frameSamples))
        if (!EncodeFrame(false, out))
            return false;
    // Fewer samples than a codec frame are left, so one padded frame takes them all.
    if (m_pending > 0 && !EncodeFrame(true, out))
        return false;
    // The null frame tells the encoder that the input has ended, so that Drain receives the
    // packets it held back.
    if (avcodec_send_frame(m_ctx, nullptr) < 0)
        return false;
    return Drain(out);
}
