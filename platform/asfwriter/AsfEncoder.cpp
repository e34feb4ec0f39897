/*
 * Encodes pictures and PCM and multiplexes them into one ASF file. Open builds a Stream for each
 * spec and writes the header; WriteVideo and WriteAudio convert their input to the codec's format,
 * and EncodeAndWrite passes the resulting packets to the muxer. Audio waits in a queue per channel
 * until a whole encoder frame is there. Finish drains the encoders, writes the trailer and closes.
 * These four public calls hold m_lock, and the first failure sets m_failed, which blocks further
 * writes until the next Open.
 */
#include "AsfEncoder.h"

#include <windows.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/rational.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstring>

struct CAsfEncoder::Stream {
    AsfStreamSpec spec;
    AVCodecContext* codec = nullptr;
    // Owned by m_format and freed with it, so the destructor leaves it alone.
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    // Video: the scaler of the last input shape and the last slot written.
    SwsContext* sws = nullptr;
    int swsFormat = -1, swsWidth = 0, swsHeight = 0;
    // Starting at -1 lets the first picture take slot 0.
    int64_t lastSlot = -1;
    // Audio: the resampler of the last input shape and the samples not yet framed.
    SwrContext* swr = nullptr;
    int swrRate = 0, swrChannels = 0;
    // Raw bytes of float samples, one vector per channel. Between calls each holds pendingSamples
    // * sizeof(float) bytes.
    std::vector<std::vector<uint8_t>> pending;  // per plane
    size_t pendingSamples = 0;
    // Counts samples per channel, as the audio time base is one over the sample rate.
    int64_t nextPts = 0;

    // The free functions accept null, so a Stream left half built by a failed Open can be deleted
    // too.
    ~Stream()
    {
        avcodec_free_context(&codec);
        av_frame_free(&frame);
        sws_freeContext(sws);
        swr_free(&swr);
    }
};

namespace {

const int kMinAudioBitrate = 24000;

std::string Utf8(const std::wstring& w)
{
    // The length counts the terminating null: "ab" gives 3 and a string of 2. The second call
    // writes that null over the string's own terminator. A failed conversion returns 0 and yields
    // an empty string.
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? size_t(n - 1) : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &s[0], n, nullptr, nullptr);
    return s;
}

}  // namespace

CAsfEncoder::CAsfEncoder() = default;

CAsfEncoder::~CAsfEncoder()
{
    Close();
}

// Keeps the first message, since later failures usually follow from it. Returns false so that
// callers can report and leave in one statement.
bool CAsfEncoder::Fail(const std::string& what)
{
    if (!m_failed)
        m_error = what;
    m_failed = true;
    return false;
}

// Takes no lock itself: Open and Finish call it while holding m_lock, and std::mutex cannot be
// locked twice by one thread.
void CAsfEncoder::Close()
{
    for (Stream* s : m_streams)
        delete s;
    m_streams.clear();
    if (m_format) {
        // Freeing the context does not close its I/O, so that comes first. Data still buffered may
        // fail to reach the disk only now, which is why closing can set the error.
        if (m_format->pb && m_output.close(&m_format->pb) < 0)
            Fail("the file cannot be written to its end");
        avformat_free_context(m_format);
        m_format = nullptr;
    }
    av_packet_free(&m_packet);
}

bool CAsfEncoder::Open(const std::wstring& path, const std::vector<AsfStreamSpec>& streams)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Close();
    // Cleared after Close, because closing a previous file may itself have recorded a failure.
    m_failed = false;
    m_error.clear();
    if (streams.empty())
        return Fail("no streams");
    const std::string name = Utf8(path);
    // Naming the format explicitly selects the muxer whatever extension the path has.
    if (avformat_alloc_output_context2(&m_format, nullptr, "asf", name.c_str()) < 0 || !m_format)
        return Fail("the asf muxer is not built in");
    m_packet = av_packet_alloc();
    if (!m_packet)
        return Fail("out of memory");
    for (const AsfStreamSpec& spec : streams) {
        Stream* s = new Stream;
        // Listed before anything can fail, so that Close finds and deletes it after an early
        // return.
        m_streams.push_back(s);
        s->spec = spec;
        const AVCodec* codec = avcodec_find_encoder_by_name(spec.audio ? "wmav2" : "wmv2");
        if (!codec)
            return Fail("the encoder is not built in");
        s->codec = avcodec_alloc_context3(codec);
        s->frame = av_frame_alloc();
        s->stream = avformat_new_stream(m_format, nullptr);
        if (!s->codec || !s->frame || !s->stream)
            return Fail("out of memory");
        AVCodecContext* c = s->codec;
        c->bit_rate = spec.bitrate;
        if (spec.audio) {
            // libavcodec's WMA 2 encoder takes nothing below 24 kbit/s; the
            // profiles' 8, 16 and 20 kbit/s streams are written at that.
            if (c->bit_rate < kMinAudioBitrate)
                c->bit_rate = kMinAudioBitrate;
            if (spec.sampleRate <= 0 || spec.channels <= 0 || spec.channels > 2)
                return Fail("an audio stream without rate or channels");
            c->sample_rate = spec.sampleRate;
            av_channel_layout_default(&c->ch_layout, spec.channels);
            // Planar float, one plane per channel; the resampler's output and the pending queues
            // use the same layout.
            c->sample_fmt = AV_SAMPLE_FMT_FLTP;
            c->time_base = AVRational{1, spec.sampleRate};
        } else {
            if (spec.width <= 0 || spec.height <= 0 || spec.frameTime <= 0)
                return Fail("a video stream without size or frame time");
            c->width = spec.width;
            c->height = spec.height;
            c->pix_fmt = AV_PIX_FMT_YUV420P;
            // The encoder takes no time base denominator above 65535.
            int num = 0, den = 0;
            // A frame time of 400000 (40 ms) over 10,000,000 reduces to 1/25, so one tick of the
            // time base is one frame.
            av_reduce(&num, &den, spec.frameTime, 10000000, 65535);
            c->time_base = AVRational{num, den};
            c->framerate = AVRational{den, num};
            // A buffer of one second keeps the rate near the profile's over
            // short clips too (the encoder overshoots without one).
            c->rc_buffer_size = spec.bitrate;
            // Allows peaks of a tenth above the target: 1,000,000 bit/s gives 1,100,000. The
            // 64-bit product does not overflow for large rates.
            c->rc_max_rate = int64_t(spec.bitrate) * 11 / 10;
            if (spec.keyFrameSpacing > 0) {
                // Spacing in frames: 30,000,000 over a frame time of 400,000 is 75. The result is
                // held between 1 and 600, so a spacing shorter than one frame makes every frame a
                // key frame.
                const int64_t gop = spec.keyFrameSpacing / spec.frameTime;
                c->gop_size = int(gop < 1 ? 1 : gop > 600 ? 600 : gop);
            }
        }
        // Has to be set before the codec is opened, since opening is when the encoder places its
        // headers in the extradata.
        if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(c, codec, nullptr) < 0)
            return Fail(spec.audio ? "the audio encoder refuses the rate, channels or bit rate"
                                   : "the video encoder refuses the size or bit rate");
        // Done after opening, because the encoder fills in extradata and block size only then.
        if (avcodec_parameters_from_context(s->stream->codecpar, c) < 0)
            return Fail("the stream cannot be described");
        // A request only: the muxer may replace it when the header is written, so packets are
        // rescaled before writing.
        s->stream->time_base = c->time_base;
        if (spec.audio) {
            const int planes = spec.channels;
            s->pending.assign(size_t(planes), {});
        }
    }
    // Opened after all encoders have accepted their settings, so that a refused stream does not
    // create or truncate the file.
    if (m_output.open(name, &m_format->pb) < 0)
        return Fail("the file cannot be created");
    if (avformat_write_header(m_format, nullptr) < 0)
        return Fail("the header cannot be written");
    return true;
}

// One frame may yield no packet or several, so packets are read until the encoder has no more. A
// null frame starts the final drain.
bool CAsfEncoder::EncodeAndWrite(Stream& s, AVFrame* frame)
{
    if (avcodec_send_frame(s.codec, frame) < 0)
        return Fail("the encoder refused a frame");
    for (;;) {
        const int r = avcodec_receive_packet(s.codec, m_packet);
        // EAGAIN means the encoder wants more input; EOF means a drain is complete. Both are
        // normal ends.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return Fail("the encoder failed");
        // Moves the times from encoder ticks to the muxer's: tick 25 at 1/25 becomes 1000 if the
        // muxer counts milliseconds.
        av_packet_rescale_ts(m_packet, s.codec->time_base, s.stream->time_base);
        m_packet->stream_index = s.stream->index;
        // Takes over the packet's data and leaves m_packet blank for the next round, so no unref
        // is needed here.
        if (av_interleaved_write_frame(m_format, m_packet) < 0)
            return Fail("writing the file failed");
    }
}

bool CAsfEncoder::WriteVideo(size_t index, const AsfPicture& picture, int64_t start)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_format || m_failed || index >= m_streams.size() || m_streams[index]->spec.audio)
        return false;
    Stream& s = *m_streams[index];
    // Rounds to the nearest slot: with a frame time of 400000, a start of 790000 gives (790000 +
    // 200000) / 400000 = 2, and 500000 gives 1. Negative starts go to slot 0.
    const int64_t slot = start < 0 ? 0 : (start + s.spec.frameTime / 2) / s.spec.frameTime;
    if (slot <= s.lastSlot)
        return true;  // a faster source: this slot has its picture
    // The scaler is kept between pictures and rebuilt only when the input's format or size
    // changes.
    if (!s.sws || s.swsFormat != picture.pixelFormat || s.swsWidth != picture.width || s.swsHeight != picture.height) {
        sws_freeContext(s.sws);
        s.sws = sws_getContext(picture.width, picture.height, AVPixelFormat(picture.pixelFormat), s.spec.width,
                               s.spec.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
        s.swsFormat = picture.pixelFormat;
        s.swsWidth = picture.width;
        s.swsHeight = picture.height;
        if (!s.sws)
            return Fail("the picture cannot be scaled");
    }
    // The encoder may still hold a reference to the last picture, so a new buffer is taken instead
    // of overwriting the old one.
    av_frame_unref(s.frame);
    s.frame->format = AV_PIX_FMT_YUV420P;
    s.frame->width = s.spec.width;
    s.frame->height = s.spec.height;
    if (av_frame_get_buffer(s.frame, 0) < 0)
        return Fail("out of memory");
    sws_scale(s.sws, picture.planes, picture.strides, 0, picture.height, s.frame->data, s.frame->linesize);
    // With a time base of one frame the slot is the timestamp. A slower source leaves gaps in the
    // numbering; no picture is repeated to fill them.
    s.frame->pts = slot;
    s.lastSlot = slot;
    return EncodeAndWrite(s, s.frame);
}

bool CAsfEncoder::EncodeAudioFrames(Stream& s, bool flush)
{
    // The encoder dictates its frame length; 2048 stands in when it reports none.
    const int frameSize = s.codec->frame_size > 0 ? s.codec->frame_size : 2048;
    // With 5000 samples queued and frames of 2048, two frames go out and 904 samples wait. On a
    // flush those go out as a third frame, filled up with silence.
    while (s.pendingSamples >= size_t(frameSize) || (flush && s.pendingSamples > 0)) {
        const size_t take = s.pendingSamples < size_t(frameSize) ? s.pendingSamples : size_t(frameSize);
        av_frame_unref(s.frame);
        s.frame->format = s.codec->sample_fmt;
        s.frame->sample_rate = s.codec->sample_rate;
        s.frame->nb_samples = frameSize;
        av_channel_layout_copy(&s.frame->ch_layout, &s.codec->ch_layout);
        if (av_frame_get_buffer(s.frame, 0) < 0)
            return Fail("out of memory");
        for (size_t p = 0; p < s.pending.size(); ++p) {
            // Clears the whole plane first, so the part after a short tail is silence and not old
            // memory.
            std::memset(s.frame->data[p], 0, size_t(frameSize) * sizeof(float));
            std::memcpy(s.frame->data[p], s.pending[p].data(), take * sizeof(float));
            s.pending[p].erase(s.pending[p].begin(), s.pending[p].begin() + ptrdiff_t(take * sizeof(float)));
        }
        s.pendingSamples -= take;
        s.frame->pts = s.nextPts;
        // Advances by the full frame even for a padded one, as that is the length handed to the
        // encoder.
        s.nextPts += frameSize;
        if (!EncodeAndWrite(s, s.frame))
            return false;
    }
    return true;
}

bool CAsfEncoder::WriteAudio(size_t index, const int16_t* pcm, size_t frames, int rate, int channels)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_format || m_failed || index >= m_streams.size() || !m_streams[index]->spec.audio)
        return false;
    if (rate <= 0 || channels <= 0 || channels > 8)
        return Fail("audio without rate or channels");
    Stream& s = *m_streams[index];
    // Built on the first call and again when the caller's rate or channel count changes; the
    // output side stays as the encoder was opened.
    if (!s.swr || s.swrRate != rate || s.swrChannels != channels) {
        swr_free(&s.swr);
        AVChannelLayout in;
        av_channel_layout_default(&in, channels);
        const int r = swr_alloc_set_opts2(&s.swr, &s.codec->ch_layout, AV_SAMPLE_FMT_FLTP, s.codec->sample_rate, &in,
                                          AV_SAMPLE_FMT_S16, rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (r < 0 || swr_init(s.swr) < 0)
            return Fail("the audio cannot be resampled");
        s.swrRate = rate;
        s.swrChannels = channels;
    }
    // An upper bound that includes samples the resampler still holds, so the real yield is often
    // smaller.
    const int capacity = swr_get_out_samples(s.swr, int(frames));
    if (capacity <= 0)
        return true;
    std::vector<uint8_t*> planes(s.pending.size());
    for (size_t p = 0; p < s.pending.size(); ++p) {
        // Grows each queue for the worst case so the resampler can write straight behind the
        // waiting samples. The pointer is taken after the resize, which may move the data. With
        // 100 waiting, a capacity of 1100 and 1024 converted, the queue is later cut from 1200 to
        // 1124.
        s.pending[p].resize((s.pendingSamples + size_t(capacity)) * sizeof(float));
        planes[p] = s.pending[p].data() + s.pendingSamples * sizeof(float);
    }
    const uint8_t* in = reinterpret_cast<const uint8_t*>(pcm);
    const int got = swr_convert(s.swr, planes.data(), capacity, &in, int(frames));
    if (got < 0)
        return Fail("the audio cannot be resampled");
    s.pendingSamples += size_t(got);
    for (size_t p = 0; p < s.pending.size(); ++p)
        s.pending[p].resize(s.pendingSamples * sizeof(float));
    return EncodeAudioFrames(s, false);
}

bool CAsfEncoder::Finish()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_format)
        return false;
    bool ok = !m_failed;
    // The output is null when Open stopped before creating the file; there is then nothing to
    // drain.
    if (ok && m_format->pb) {
        for (Stream* s : m_streams) {
            // Queued samples have to be framed before the null frame is sent, because a draining
            // encoder accepts no more input.
            if (s->spec.audio && !EncodeAudioFrames(*s, true))
                break;
            if (!EncodeAndWrite(*s, nullptr))
                break;
        }
        // The trailer is written only after the streams are drained and only if nothing failed
        // before.
        ok = !m_failed && av_write_trailer(m_format) >= 0;
        if (!ok)
            Fail("the end of the file cannot be written");
    }
    Close();
    // m_failed is read again because Close may have just found that the last data could not be
    // written.
    return ok && !m_failed;
}
