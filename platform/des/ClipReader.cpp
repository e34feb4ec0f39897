/*
 * Decodes one stream of a media file with FFmpeg and delivers it by time, as bottom-up RGB
 * pictures or as interleaved 16-bit samples. Open comes first and picks the stream; DrawFrame then
 * serves video, while StartAudio must precede ReadAudio. Both routes position with Seek, pull
 * frames into m_frame through DecodeNext and place them with FrameTime. They share the decoder,
 * its position and the end flags, so a seek for one discards the progress of the other.
 */
#include "ClipReader.h"
#include "SourceFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace {

// One tick is 100 ns, the REFERENCE_TIME unit, so 10,000,000 ticks make a second.
const AVRational kRefTime = {1, 10000000};

}  // namespace

// FFmpeg's free functions used here accept null, so members that Open or StartAudio left null need
// no check.
ClipReader::~ClipReader()
{
    sws_freeContext(m_sws);
    swr_free(&m_swr);
    av_frame_free(&m_frame);
    av_frame_free(&m_shown);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
}

bool ClipReader::Open(const std::wstring& file, Kind kind)
{
    if (!OpenSourceFile(file, &m_format, m_error))
        return false;
    const AVMediaType type = kind == Video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    const AVCodec* decoder = nullptr;
    // Chooses stream and decoder together, so a stream without a usable decoder is not picked.
    m_stream = av_find_best_stream(m_format, type, -1, -1, &decoder, 0);
    if (m_stream < 0 || !decoder) {
        m_error = kind == Video ? "no decodable video stream" : "no decodable audio stream";
        return false;
    }
    m_codec = avcodec_alloc_context3(decoder);
    // The decoder context does not read the stream by itself: size, format and extradata have to
    // be copied in before it is opened.
    if (!m_codec || avcodec_parameters_to_context(m_codec, m_format->streams[m_stream]->codecpar) < 0 ||
        avcodec_open2(m_codec, decoder, nullptr) < 0) {
        m_error = "cannot open the decoder";
        return false;
    }
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    m_shown = av_frame_alloc();
    return m_packet && m_frame && m_shown;
}

REFERENCE_TIME ClipReader::FrameTime(const AVFrame* f) const
{
    const AVStream* st = m_format->streams[m_stream];
    int64_t pts = f->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        pts = f->pts;
    if (pts == AV_NOPTS_VALUE)
        return 0;
    // With a time base of 1/90000, pts 180000 becomes 20,000,000 ticks. If the file starts at
    // 1,000,000 microseconds, 10,000,000 are taken off, leaving media time 1 s.
    REFERENCE_TIME t = av_rescale_q(pts, st->time_base, kRefTime);
    // Media time 0 is the start of the file, as the tools that cut by time
    // count it.
    if (m_format->start_time != AV_NOPTS_VALUE)
        t -= av_rescale_q(m_format->start_time, AVRational{1, AV_TIME_BASE}, kRefTime);
    return t;
}

// Reverses FrameTime's conversion, then lands on a seek point at or before t where it can. The
// next decoded frame may thus be earlier than asked for, and callers must decode forward to t.
bool ClipReader::Seek(REFERENCE_TIME t)
{
    const AVStream* st = m_format->streams[m_stream];
    int64_t ts = av_rescale_q(std::max<REFERENCE_TIME>(0, t), kRefTime, st->time_base);
    if (m_format->start_time != AV_NOPTS_VALUE)
        ts += av_rescale_q(m_format->start_time, AVRational{1, AV_TIME_BASE}, st->time_base);
    // When seeking by time fails, falls back to the start of the file by byte position.
    if (av_seek_frame(m_format, m_stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(m_format, m_stream, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE);
    // Drops frames still buffered from the old position and lets a drained decoder take packets
    // again. The flags below must be reset with it, or DecodeNext would go on reporting the end.
    avcodec_flush_buffers(m_codec);
    av_frame_unref(m_shown);
    av_frame_unref(m_frame);
    m_havePending = false;
    m_draining = false;
    m_ended = false;
    return true;
}

// Leaves the next frame in m_frame, or returns false once m_ended is set, which lasts until Seek.
// It asks the decoder first and feeds it a packet only on EAGAIN, because one packet may yield no
// frame or several.
bool ClipReader::DecodeNext()
{
    while (!m_ended) {
        const int r = avcodec_receive_frame(m_codec, m_frame);
        if (r == 0)
            return true;
        if (r == AVERROR_EOF) {
            m_ended = true;
            break;
        }
        if (r != AVERROR(EAGAIN)) {
            m_ended = true;
            break;
        }
        if (m_draining) {
            m_ended = true;
            break;
        }
        // Feed the next packet of our stream; damaged packets are skipped.
        for (;;) {
            if (av_read_frame(m_format, m_packet) < 0) {
                // A null packet starts draining: the decoder hands out the frames it delayed, then
                // reports AVERROR_EOF.
                avcodec_send_packet(m_codec, nullptr);
                m_draining = true;
                break;
            }
            const bool ours = m_packet->stream_index == m_stream;
            if (ours)
                avcodec_send_packet(m_codec, m_packet);
            av_packet_unref(m_packet);
            if (ours)
                break;
        }
    }
    return false;
}

bool ClipReader::DrawFrame(REFERENCE_TIME t, BYTE* dst, int width, int height, int bitCount, int stretchMode)
{
    // Decoding simply continues while t is at most 2 s past the shown frame; otherwise it seeks to
    // half a second before t. With 1 s shown, a request for 2.5 s decodes on, while 3.5 s seeks to
    // 3 s.
    const bool haveShown = m_shown->data[0] != nullptr;
    // Backwards, or far ahead: seek rather than decode every frame between.
    if (!haveShown || t < m_shownTime || t > m_shownTime + 20000000)
        Seek(t - 5000000);
    for (;;) {
        // m_frame is the look-ahead and m_shown the picture on display; frames move up while their
        // time is not past t. With frames at 0, 400000 and 800000 and t at 500000, the second is
        // shown and the third stays pending for the next call. The first frame is taken even if it
        // is later than t, and at the end the last one stays.
        if (!m_havePending) {
            if (!DecodeNext())
                break;
            m_havePending = true;
            m_nextTime = FrameTime(m_frame);
        }
        if (m_shown->data[0] && m_nextTime > t)
            break;
        av_frame_unref(m_shown);
        // Moves the reference without copying pixels and leaves m_frame empty for the decoder. The
        // target must be unreferenced first, or its old buffers would leak.
        av_frame_move_ref(m_shown, m_frame);
        m_shownTime = m_nextTime;
        m_havePending = false;
    }
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 15 bytes, stored as 16. Clearing the
    // buffer gives the black borders, and a black picture when there is no frame.
    const int stride = ((width * (bitCount / 8)) + 3) & ~3;
    std::memset(dst, 0, static_cast<size_t>(stride) * static_cast<size_t>(height));
    if (!m_shown->data[0])
        return false;

    // The clone shares the pixels but has its own pointers and size, so cropping it leaves m_shown
    // whole for later calls.
    AVFrame* src = av_frame_clone(m_shown);
    if (!src)
        return false;
    double sar = 1.0;
    if (src->sample_aspect_ratio.num > 0 && src->sample_aspect_ratio.den > 0)
        sar = av_q2d(src->sample_aspect_ratio);
    // Aspect as displayed, not as stored: 720x576 with 16:15 pixels gives 768/576, or 1.33. An
    // unset pixel aspect counts as square. Modes other than 1, 2 and 3 ignore it and stretch to
    // the full target.
    const double srcAspect = static_cast<double>(src->width) * sar / src->height;
    const double dstAspect = static_cast<double>(width) / height;
    int x = 0, y = 0, w = width, h = height;
    if (stretchMode == 1) {
        // No scaling: the source centred, cut where it is larger, black
        // where it is smaller (sides even, so chroma stays in step).
        w = std::min(width, src->width) & ~1;
        h = std::min(height, src->height) & ~1;
        x = (width - w) / 2;
        y = (height - h) / 2;
        // A 1920-wide source in a 1280-wide target loses 320 on each side. The right crop takes
        // the remainder, so the width left is exactly w even after the left one is rounded to
        // even.
        src->crop_left = static_cast<size_t>((src->width - w) / 2) & ~size_t(1);
        src->crop_right = static_cast<size_t>(src->width - w) - src->crop_left;
        src->crop_top = static_cast<size_t>((src->height - h) / 2) & ~size_t(1);
        src->crop_bottom = static_cast<size_t>(src->height - h) - src->crop_top;
        // Without the flag the crop may be rounded to suit pointer alignment, and the picture
        // would no longer match the size worked out here.
        av_frame_apply_cropping(src, AV_FRAME_CROP_UNALIGNED);
    } else if (stretchMode == 3) {
        // Fill the picture keeping the aspect, cutting what sticks out.
        if (srcAspect > dstAspect) {
            // A 1920x1080 source for a 4:3 target keeps 1440 columns and loses 240 on each side.
            const int keep = static_cast<int>(src->width * dstAspect / srcAspect + 0.5) & ~1;
            src->crop_left = static_cast<size_t>((src->width - keep) / 2) & ~size_t(1);
            src->crop_right = static_cast<size_t>(src->width - keep) - src->crop_left;
        } else if (srcAspect < dstAspect) {
            const int keep = static_cast<int>(src->height * srcAspect / dstAspect + 0.5) & ~1;
            src->crop_top = static_cast<size_t>((src->height - keep) / 2) & ~size_t(1);
            src->crop_bottom = static_cast<size_t>(src->height - keep) - src->crop_top;
        }
        av_frame_apply_cropping(src, AV_FRAME_CROP_UNALIGNED);
    } else if (stretchMode == 2) {
        // Fit inside keeping the aspect, black borders around.
        if (srcAspect > dstAspect) {
            // A 1920x1080 source in 640x480 gets 360 rows, with 60 black rows above and below.
            h = static_cast<int>(width / srcAspect + 0.5) & ~1;
            y = (height - h) / 2;
        } else {
            w = static_cast<int>(height * srcAspect + 0.5) & ~1;
            x = (width - w) / 2;
        }
    }
    const AVPixelFormat out = bitCount == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    // Reuses the context while sizes and formats stay the same, otherwise frees it and makes a new
    // one; the result must therefore replace m_sws.
    m_sws = sws_getCachedContext(m_sws, src->width, src->height, static_cast<AVPixelFormat>(src->format), w, h, out,
                                 SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_sws) {
        av_frame_free(&src);
        return false;
    }
    // The scaler's vector paths may write a row past its last pixel, so it
    // draws into a padded picture of ours; the rows then go into place,
    // bottom-up (the top row of the picture is the last row of the buffer).
    const int bpp = bitCount / 8;
    // Rounds the row up to 64 bytes and adds 64 more: 100 pixels of 4 bytes are 400, then 448,
    // then 512.
    const int scratchStride = ((w * bpp + 63) & ~63) + 64;
    m_scratch.resize(static_cast<size_t>(scratchStride) * static_cast<size_t>(h) + 64);
    uint8_t* planes[4] = {m_scratch.data(), nullptr, nullptr, nullptr};
    int strides[4] = {scratchStride, 0, 0, 0};
    sws_scale(m_sws, src->data, src->linesize, 0, src->height, planes, strides);
    av_frame_free(&src);
    // In a 480-row target with y at 60, picture row 0 goes to buffer row 419.
    for (int row = 0; row < h; ++row)
        std::memcpy(dst + static_cast<size_t>(stride) * static_cast<size_t>(height - 1 - y - row) +
                        static_cast<size_t>(x * bpp),
                    m_scratch.data() + static_cast<size_t>(scratchStride) * static_cast<size_t>(row),
                    static_cast<size_t>(w * bpp));
    return true;
}

// Prepares ReadAudio to begin at media time t, discarding samples buffered by an earlier start.
bool ClipReader::StartAudio(REFERENCE_TIME t, int rate, int channels, double speed)
{
    m_outRate = rate;
    m_outChannels = channels;
    m_audioStart = t;
    m_pcm.clear();
    m_pcmRead = 0;
    m_audioBegun = false;
    m_audioClocked = false;
    m_audioClock = 0;
    swr_free(&m_swr);
    // Starts half a second early; ReadAudio then drops what lies before m_audioStart.
    Seek(t - 5000000);
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, channels);
    AVChannelLayout inLayout;
    if (m_codec->ch_layout.nb_channels > 0)
        av_channel_layout_copy(&inLayout, &m_codec->ch_layout);
    else
        av_channel_layout_default(&inLayout, 2);
    // Played at another speed, the input counts as sampled that much faster.
    const double inRate = static_cast<double>(m_codec->sample_rate) * (speed > 0 ? speed : 1.0);
    // At speed 2 a 48000 Hz stream is declared as 96000, so a 48000 Hz output gets half the
    // samples. A speed of zero or less counts as 1, and the cap keeps the conversion within int.
    const int declared = static_cast<int>(std::min(inRate + 0.5, 1e9));
    const int r = declared < 1 ? AVERROR(EINVAL)
                               : swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_S16, rate, &inLayout,
                                                     m_codec->sample_fmt, declared, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    return r >= 0 && swr_init(m_swr) >= 0;
}

void ClipReader::ReadAudio(int16_t* dst, int count)
{
    // count is per channel, whereas want, m_pcmRead and the size of m_pcm count single values: 100
    // stereo samples are 200. dst must have room for all of them.
    const size_t want = static_cast<size_t>(count) * static_cast<size_t>(m_outChannels);
    while (m_swr && m_pcm.size() - m_pcmRead < want) {
        const bool got = DecodeNext();
        if (!got && m_ended) {
            // What the resampler still holds, then silence.
            const int room = swr_get_out_samples(m_swr, 0);
            if (room > 0) {
                std::vector<int16_t> tail(static_cast<size_t>(room) * static_cast<size_t>(m_outChannels));
                uint8_t* out[1] = {reinterpret_cast<uint8_t*>(tail.data())};
                const int n = swr_convert(m_swr, out, room, nullptr, 0);
                if (n > 0)
                    m_pcm.insert(m_pcm.end(), tail.begin(), tail.begin() + n * m_outChannels);
            }
            // A null m_swr marks the end: later calls skip decoding, use up what is left in m_pcm
            // and then deliver silence.
            swr_free(&m_swr);
            break;
        }
        if (!got)
            continue;
        // Packets carry times only now and then: count on from the first.
        const int inRate = m_frame->sample_rate > 0 ? m_frame->sample_rate : m_codec->sample_rate;
        REFERENCE_TIME ft = m_audioClock;
        if (!m_audioClocked && (m_frame->best_effort_timestamp != AV_NOPTS_VALUE || m_frame->pts != AV_NOPTS_VALUE)) {
            ft = FrameTime(m_frame);
            m_audioClocked = true;
        }
        // The clock runs in media time at the real sample rate, untouched by speed: 1024 samples
        // at 48000 Hz advance it by 213333 ticks.
        m_audioClock = ft + av_rescale(m_frame->nb_samples, 10000000, inRate);
        // Before the start: drop what lies ahead of it, in the input, so
        // that the resampler starts exactly there.
        int skip = 0;
        if (!m_audioBegun && ft < m_audioStart)
            skip = static_cast<int>(std::min<int64_t>(m_frame->nb_samples,
                                                      av_rescale(m_audioStart - ft, inRate, 10000000)));
        // With 0.1 s to drop at 48000 Hz in frames of 1024, four frames go whole and the fifth
        // loses its first 704 samples.
        if (skip >= m_frame->nb_samples) {
            av_frame_unref(m_frame);
            continue;
        }
        // Planar audio has one pointer per channel, packed audio one for all. Skipping 10 samples
        // of 16-bit stereo thus moves each planar pointer by 20 bytes, but the packed one by 40.
        const uint8_t* in[AV_NUM_DATA_POINTERS] = {};
        const int bytes = av_get_bytes_per_sample(static_cast<AVSampleFormat>(m_frame->format));
        const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(m_frame->format)) != 0;
        const int channels = m_frame->ch_layout.nb_channels;
        const int planes = planar ? std::min(channels, AV_NUM_DATA_POINTERS) : 1;
        for (int p = 0; p < planes; p++)
            in[p] = m_frame->extended_data[p] + static_cast<size_t>(skip) * bytes * (planar ? 1 : channels);
        const int count = m_frame->nb_samples - skip;
        // An upper bound that includes samples the resampler held back; n below is the true count,
        // and only that much is kept.
        const int room = swr_get_out_samples(m_swr, count);
        std::vector<int16_t> buf(static_cast<size_t>(room) * static_cast<size_t>(m_outChannels));
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(buf.data())};
        const int n = swr_convert(m_swr, out, room, in, count);
        av_frame_unref(m_frame);
        m_audioBegun = true;
        // The resampler may keep its whole input at first; the loop then feeds it another frame.
        if (n <= 0)
            continue;
        m_pcm.insert(m_pcm.end(), buf.begin(), buf.begin() + n * m_outChannels);
    }
    const size_t have = std::min(want, m_pcm.size() - m_pcmRead);
    std::memcpy(dst, m_pcm.data() + m_pcmRead, have * sizeof(int16_t));
    std::memset(dst + have, 0, (want - have) * sizeof(int16_t));
    m_pcmRead += have;
    // Consumed values are removed only once more than 1,048,576 have piled up, because each erase
    // moves the rest of the buffer.
    if (m_pcmRead > (1u << 20)) {
        m_pcm.erase(m_pcm.begin(), m_pcm.begin() + static_cast<std::ptrdiff_t>(m_pcmRead));
        m_pcmRead = 0;
    }
}
