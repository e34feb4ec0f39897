/*
 * Converts a media file to RealMedia through FFmpeg, with RV20 video and, if wanted and present,
 * AC-3 sound. ConvertToRealMedia checks the settings and starts one Run, which opens the source
 * and decoders, then the encoders, and only then the output file. Packets are decoded, their
 * frames scaled or resampled, encoded and interleaved into the output; sound passes through a fifo
 * that cuts it into encoder-sized frames. At the end the decoders are flushed before the encoders,
 * and the trailer comes last. Hooks carry messages, progress and stop requests.
 */
#include "RealMediaConversion.h"

#include "AvFileOutput.h"

#include <cstdio>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace realvidenc {

namespace {

std::string AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The FFmpeg free functions take the address of a pointer and null it. Here that is the deleter's
// own copy, which is enough because unique_ptr drops its pointer anyway.
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// The run's whole state; every path out goes through its destructor, which
// closes the output and, unless the run completed, deletes it.
class Run {
public:
    Run(const ConversionSettings& s, const ConversionHooks& h) : s_(s), h_(h) {}
    ~Run();
    ConversionResult execute();

private:
    ConversionResult openSource();
    ConversionResult openOutput();
    ConversionResult openVideoEncoder(AVStream* in);
    ConversionResult openAudioEncoder(AVStream* in);
    ConversionResult decodePacket(AVCodecContext* dec, const AVPacket* pkt, bool video);
    ConversionResult encodeVideo(AVFrame* decoded);
    ConversionResult encodeAudio(AVFrame* decoded);
    ConversionResult drainAudioFifo(bool flush);
    ConversionResult send(AVCodecContext* enc, AVFrame* frame, AVStream* out);
    bool reportProgress(std::int64_t pts, AVRational tb);
    void fail(const std::string& text)
    {
        if (h_.error)
            h_.error(text);
    }
    // Reports a failed write twice: as text for the user and as an error code for outputError.
    // ERROR_WRITE_FAULT stands in when output_ has recorded no code, so the hook does not receive
    // 0.
    void outputFailed(const std::string& text, int rc)
    {
        fail(text + ": " + AvError(rc));
        if (h_.outputError)
            h_.outputError(output_.error() ? output_.error() : ERROR_WRITE_FAULT);
    }
    void say(const std::string& text)
    {
        if (h_.info)
            h_.info(text);
    }

    // Settings and hooks are held by reference, so both must outlive the Run.
    const ConversionSettings& s_;
    const ConversionHooks& h_;
    AVFormatContext* in_ = nullptr;
    AVFormatContext* out_ = nullptr;
    AvFileOutput output_;
    // Set once this run has opened the output. Until then the destructor must not delete the path,
    // which may hold someone's existing file.
    bool outputOpened_ = false;
    bool completed_ = false;
    int videoIndex_ = -1, audioIndex_ = -1;
    CodecPtr videoDec_, audioDec_, videoEnc_, audioEnc_;
    AVStream* videoOut_ = nullptr;
    AVStream* audioOut_ = nullptr;
    SwsContext* sws_ = nullptr;
    SwrContext* swr_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    FramePtr scaled_;
    // Pictures and samples handed to the encoders so far; they double as the next timestamps.
    std::int64_t videoFrames_ = 0, audioSamples_ = 0;
    std::int64_t duration_ = 0;  // AV_TIME_BASE units
    // The last percentage reported; it only grows.
    int percent_ = 0;
};

Run::~Run()
{
    sws_freeContext(sws_);
    swr_free(&swr_);
    if (fifo_)
        av_audio_fifo_free(fifo_);
    // The output is closed first because its I/O context hangs on out_ and avformat_free_context
    // does not close it. Removal comes last, when the file is no longer open.
    if (out_) {
        if (outputOpened_)
            output_.close(&out_->pb);
        avformat_free_context(out_);
    }
    avformat_close_input(&in_);
    if (outputOpened_ && !completed_)
        std::remove(s_.output.c_str());
}

ConversionResult Run::openSource()
{
    int rc = avformat_open_input(&in_, s_.source.c_str(), nullptr, nullptr);
    if (rc < 0) {
        fail("cannot open source " + s_.source + ": " + AvError(rc));
        return ConversionResult::SourceError;
    }
    if ((rc = avformat_find_stream_info(in_, nullptr)) < 0) {
        fail("cannot read the streams of " + s_.source + ": " + AvError(rc));
        return ConversionResult::SourceError;
    }
    videoIndex_ = av_find_best_stream(in_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex_ < 0) {
        fail("no video stream in " + s_.source);
        return ConversionResult::SourceError;
    }
    // Passing the video stream as the related one prefers sound from the same programme. A source
    // without sound is no error: the index stays negative and the result has video only.
    if (s_.withAudio)
        audioIndex_ = av_find_best_stream(in_, AVMEDIA_TYPE_AUDIO, -1, videoIndex_, nullptr, 0);
    if (audioIndex_ < 0)
        audioIndex_ = -1;
    for (int index : {videoIndex_, audioIndex_}) {
        if (index < 0)
            continue;
        AVStream* st = in_->streams[index];
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        CodecPtr dec(codec ? avcodec_alloc_context3(codec) : nullptr);
        if (!dec || avcodec_parameters_to_context(dec.get(), st->codecpar) < 0 ||
            avcodec_open2(dec.get(), codec, nullptr) < 0) {
            fail(std::string("no decoder for the source's ") + (index == videoIndex_ ? "video" : "audio"));
            return ConversionResult::SourceError;
        }
        // The decoder needs the stream's time base to interpret packet times; reportProgress later
        // reads frame times in the same unit.
        dec->pkt_timebase = st->time_base;
        (index == videoIndex_ ? videoDec_ : audioDec_) = std::move(dec);
    }
    // openVideoEncoder divides by the width, so a missing size has to stop the run here.
    if (videoDec_->width <= 0 || videoDec_->height <= 0) {
        fail("the source's video has no picture size");
        return ConversionResult::SourceError;
    }
    // An unknown duration becomes 0, which turns off progress during the conversion.
    duration_ = in_->duration > 0 ? in_->duration : 0;
    return ConversionResult::Ok;
}

// Bits per picture grow with area and quality, then are multiplied by the frame rate. Quality 3 at
// 352x264 and 25 fps gives 0.1 * 352 * 264 * 25, about 232 kbit/s. The clamp keeps the table index
// within 0 to 4.
std::int64_t VideoBitRateFor(int quality, int width, int height, double fps)
{
    static const double bitsPerPixel[] = {0.04, 0.07, 0.1, 0.15, 0.22};
    if (quality < 1)
        quality = 1;
    if (quality > 5)
        quality = 5;
    return static_cast<std::int64_t>(bitsPerPixel[quality - 1] * width * height * fps);
}

ConversionResult Run::openVideoEncoder(AVStream* in)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_RV20);
    if (!codec) {
        fail("no RealVideo encoder");
        return ConversionResult::EncodeError;
    }
    AVRational rate = av_guess_frame_rate(in_, in, nullptr);
    // A source that does not reveal its frame rate is treated as 25 fps.
    if (rate.num <= 0 || rate.den <= 0)
        rate = {25, 1};
    // Clearing the low two bits rounds down to a multiple of 4: 722 becomes 720.
    int width = videoDec_->width & ~3, height = videoDec_->height & ~3;
    if (!s_.keepPictureSize) {
        // The width is fixed at 352 and the height follows the source's proportions; adding 2
        // before clearing the low bits rounds to the nearest multiple of 4. For 720x576 the height
        // is 281.6, then 283, then 280.
        height = static_cast<int>(352.0 * videoDec_->height / videoDec_->width + 2) & ~3;
        width = 352;
    }
    if (width < 16 || height < 16) {
        fail("the source's picture is too small");
        return ConversionResult::EncodeError;
    }
    videoEnc_.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = videoEnc_.get();
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one picture, which lets encodeVideo use a plain picture count as the timestamp.
    c->time_base = av_inv_q(rate);
    c->framerate = rate;
    c->sample_aspect_ratio = videoDec_->sample_aspect_ratio;
    c->bit_rate =
        s_.videoKbps > 0 ? std::int64_t(s_.videoKbps) * 1000 : VideoBitRateFor(s_.quality, width, height, av_q2d(rate));
    // Key frame distance in pictures, rounded: 2 seconds at 29.97 fps is 59.94, so 60.
    c->gop_size = static_cast<int>(s_.keyFrameSeconds * av_q2d(rate) + 0.5);
    c->max_b_frames = 0;
    // Formats with this flag want codec headers in the stream description instead of in the
    // packets. It must be set before the encoder is opened.
    if (out_->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(c, codec, nullptr);
    if (rc < 0) {
        fail("the RealVideo encoder refused " + std::to_string(width) + "x" + std::to_string(height) + ": " +
             AvError(rc));
        return ConversionResult::EncodeError;
    }
    videoOut_ = avformat_new_stream(out_, nullptr);
    if (!videoOut_ || avcodec_parameters_from_context(videoOut_->codecpar, c) < 0)
        return ConversionResult::EncodeError;
    videoOut_->time_base = c->time_base;
    videoOut_->avg_frame_rate = rate;
    sws_ = sws_getContext(videoDec_->width, videoDec_->height, videoDec_->pix_fmt, width, height, AV_PIX_FMT_YUV420P,
                          SWS_BICUBIC, nullptr, nullptr, nullptr);
    // One picture buffer serves the whole run; encodeVideo fills it again for each frame.
    scaled_.reset(av_frame_alloc());
    scaled_->format = AV_PIX_FMT_YUV420P;
    scaled_->width = width;
    scaled_->height = height;
    if (!sws_ || av_frame_get_buffer(scaled_.get(), 0) < 0) {
        fail("cannot convert the source's pictures");
        return ConversionResult::EncodeError;
    }
    say("video: rv20 " + std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(rate.num) +
        "/" + std::to_string(rate.den) + " fps, " + std::to_string(c->bit_rate / 1000) + " kbit/s");
    return ConversionResult::Ok;
}

ConversionResult Run::openAudioEncoder(AVStream*)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AC3);
    if (!codec) {
        fail("no AC-3 encoder");
        return ConversionResult::EncodeError;
    }
    audioEnc_.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = audioEnc_.get();
    int rate = audioDec_->sample_rate;
    // These are the three rates kept as they are; any other, such as 22050, is resampled to 48000.
    c->sample_rate = rate == 48000 || rate == 44100 || rate == 32000 ? rate : 48000;
    // Mono stays mono; two or more channels become stereo.
    av_channel_layout_default(&c->ch_layout, audioDec_->ch_layout.nb_channels == 1 ? 1 : 2);
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->bit_rate = std::int64_t(s_.audioKbps) * 1000;
    c->time_base = {1, c->sample_rate};
    int rc = avcodec_open2(c, codec, nullptr);
    if (rc < 0) {
        fail("the AC-3 encoder refused its settings: " + AvError(rc));
        return ConversionResult::EncodeError;
    }
    audioOut_ = avformat_new_stream(out_, nullptr);
    if (!audioOut_ || avcodec_parameters_from_context(audioOut_->codecpar, c) < 0)
        return ConversionResult::EncodeError;
    audioOut_->time_base = c->time_base;
    // A source that counts its channels without naming them (raw PCM in
    // AVI) gets the usual layout for that count, so it resamples at all.
    if (audioDec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC && audioDec_->ch_layout.nb_channels > 0) {
        // The count is saved first because uninit clears the layout, count included.
        int channels = audioDec_->ch_layout.nb_channels;
        av_channel_layout_uninit(&audioDec_->ch_layout);
        av_channel_layout_default(&audioDec_->ch_layout, channels);
    }
    rc = swr_alloc_set_opts2(&swr_, &c->ch_layout, c->sample_fmt, c->sample_rate, &audioDec_->ch_layout,
                             audioDec_->sample_fmt, audioDec_->sample_rate, 0, nullptr);
    if (rc < 0 || swr_init(swr_) < 0) {
        fail("cannot resample the source's sound");
        return ConversionResult::EncodeError;
    }
    // Two encoder frames are just the starting size; av_audio_fifo_write enlarges the fifo when
    // more arrives.
    fifo_ = av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, c->frame_size * 2);
    say("audio: ac3 " + std::to_string(c->sample_rate) + " Hz, " + std::to_string(c->ch_layout.nb_channels) +
        " channels, " + std::to_string(c->bit_rate / 1000) + " kbit/s");
    return fifo_ ? ConversionResult::Ok : ConversionResult::EncodeError;
}

ConversionResult Run::openOutput()
{
    // This check comes before the output is opened and outputOpened_ is set, so a refused existing
    // file is neither truncated nor deleted.
    if (!s_.replaceOutput) {
        if (FILE* f = std::fopen(s_.output.c_str(), "rb")) {
            std::fclose(f);
            fail("the output exists: " + s_.output);
            return ConversionResult::OutputError;
        }
    }
    int rc = avformat_alloc_output_context2(&out_, nullptr, "rm", s_.output.c_str());
    if (rc < 0 || !out_) {
        fail("no RealMedia writer");
        return ConversionResult::OutputError;
    }
    // Both encoders are set up before the file is opened, so a refused setting creates no output.
    // Their streams must also exist before the header is written.
    ConversionResult r = openVideoEncoder(in_->streams[videoIndex_]);
    if (r == ConversionResult::Ok && audioIndex_ >= 0)
        r = openAudioEncoder(in_->streams[audioIndex_]);
    if (r != ConversionResult::Ok)
        return r;
    if ((rc = output_.open(s_.output, &out_->pb)) < 0) {
        outputFailed("cannot write " + s_.output, rc);
        return ConversionResult::OutputError;
    }
    outputOpened_ = true;
    if ((rc = avformat_write_header(out_, nullptr)) < 0) {
        outputFailed("cannot start the RealMedia file", rc);
        return ConversionResult::OutputError;
    }
    return ConversionResult::Ok;
}

// Hands one frame to an encoder and writes every packet that is ready. One frame may yield no
// packet or several. A null frame starts the flush, after which the encoder gives up what it still
// holds.
ConversionResult Run::send(AVCodecContext* enc, AVFrame* frame, AVStream* out)
{
    int rc = avcodec_send_frame(enc, frame);
    if (rc < 0 && rc != AVERROR_EOF) {
        fail("encoding failed: " + AvError(rc));
        return ConversionResult::EncodeError;
    }
    PacketPtr pkt(av_packet_alloc());
    while ((rc = avcodec_receive_packet(enc, pkt.get())) >= 0) {
        // The muxer may choose another time base for the stream when the header is written, so
        // packet times are converted from the encoder's units. This must happen before the write,
        // which takes over the packet's data and leaves pkt blank for reuse.
        av_packet_rescale_ts(pkt.get(), enc->time_base, out->time_base);
        pkt->stream_index = out->index;
        if ((rc = av_interleaved_write_frame(out_, pkt.get())) < 0) {
            outputFailed("writing failed", rc);
            return ConversionResult::OutputError;
        }
    }
    // EAGAIN means the encoder wants more input and EOF that it is drained; both are normal ends
    // of the loop.
    return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF ? ConversionResult::Ok : ConversionResult::EncodeError;
}

ConversionResult Run::encodeVideo(AVFrame* decoded)
{
    // The encoder may still hold a reference to the previous picture. This gives scaled_ a buffer
    // of its own when it does, so scaling cannot overwrite a picture being encoded.
    if (av_frame_make_writable(scaled_.get()) < 0)
        return ConversionResult::EncodeError;
    sws_scale(sws_, decoded->data, decoded->linesize, 0, decoded->height, scaled_->data, scaled_->linesize);
    // Timestamps count pictures at the constant output rate; the source's own times are not used.
    scaled_->pts = videoFrames_++;
    return send(videoEnc_.get(), scaled_.get(), videoOut_);
}

// Cuts the buffered sound into frames of exactly frame_size samples. With 4000 samples and a frame
// size of 1536, two frames go out and 928 samples wait for more sound. With flush set, those 928
// go out as well, followed by 608 samples of silence.
ConversionResult Run::drainAudioFifo(bool flush)
{
    AVCodecContext* c = audioEnc_.get();
    while (av_audio_fifo_size(fifo_) >= c->frame_size || (flush && av_audio_fifo_size(fifo_) > 0)) {
        FramePtr frame(av_frame_alloc());
        frame->nb_samples = c->frame_size;
        frame->format = c->sample_fmt;
        frame->sample_rate = c->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            return ConversionResult::EncodeError;
        // The frame is silenced first because the read below may fill just part of it on a flush.
        av_samples_set_silence(frame->data, 0, frame->nb_samples, c->ch_layout.nb_channels, c->sample_fmt);
        av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->data), c->frame_size);
        frame->pts = audioSamples_;
        audioSamples_ += c->frame_size;
        ConversionResult r = send(c, frame.get(), audioOut_);
        if (r != ConversionResult::Ok)
            return r;
    }
    return ConversionResult::Ok;
}

// Resamples one decoded frame into the fifo and encodes the full frames that result. Null asks the
// resampler for the samples it still holds back; execute calls it so once, after the decoder is
// flushed.
ConversionResult Run::encodeAudio(AVFrame* decoded)
{
    AVCodecContext* c = audioEnc_.get();
    // An upper bound that includes samples buffered inside the resampler, so the real count in got
    // may be smaller.
    int room = swr_get_out_samples(swr_, decoded ? decoded->nb_samples : 0);
    if (room <= 0)
        return ConversionResult::Ok;
    uint8_t** planes = nullptr;
    if (av_samples_alloc_array_and_samples(&planes, nullptr, c->ch_layout.nb_channels, room, c->sample_fmt, 0) < 0)
        return ConversionResult::EncodeError;
    int got = swr_convert(swr_, planes, room, decoded ? const_cast<const uint8_t**>(decoded->extended_data) : nullptr,
                          decoded ? decoded->nb_samples : 0);
    if (got > 0)
        av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes), got);
    // The sample planes share one allocation that starts at planes[0]; the pointer array is a
    // second one.
    av_freep(&planes[0]);
    av_freep(&planes);
    return got < 0 ? ConversionResult::EncodeError : drainAudioFifo(false);
}

// Returns true when the progress hook asks to stop. Times are taken relative to the source's
// start: with a start of 1 s and a duration of 10 s, a frame at 3.5 s is 25 percent.
bool Run::reportProgress(std::int64_t pts, AVRational tb)
{
    if (duration_ <= 0 || pts == AV_NOPTS_VALUE || !h_.progress)
        return false;
    std::int64_t start = in_->start_time == AV_NOPTS_VALUE ? 0 : in_->start_time;
    std::int64_t at = av_rescale_q(pts, tb, AV_TIME_BASE_Q) - start;
    int percent = static_cast<int>(at * 100 / duration_);
    if (percent > 99)
        percent = 99;  // 100 only once the file is complete
    // Each percentage in between is reported by itself, so a jump from 22 to 25 calls the hook
    // with 23, 24 and 25. An earlier timestamp reports nothing.
    while (percent_ < percent)
        if (h_.progress(++percent_))
            return true;
    return false;
}

// Decodes one packet and passes each resulting frame straight to its encoder. A null packet
// flushes the decoder, which may still hold delayed frames.
ConversionResult Run::decodePacket(AVCodecContext* dec, const AVPacket* pkt, bool video)
{
    int rc = avcodec_send_packet(dec, pkt);
    // A damaged packet is tolerated and decoding goes on with the next; other errors end the run.
    if (rc < 0 && rc != AVERROR_EOF && rc != AVERROR_INVALIDDATA)
        return ConversionResult::SourceError;
    FramePtr frame(av_frame_alloc());
    while ((rc = avcodec_receive_frame(dec, frame.get())) >= 0) {
        if (reportProgress(frame->best_effort_timestamp, dec->pkt_timebase))
            return ConversionResult::Stopped;
        ConversionResult r = video ? encodeVideo(frame.get()) : encodeAudio(frame.get());
        av_frame_unref(frame.get());
        if (r != ConversionResult::Ok)
            return r;
    }
    return ConversionResult::Ok;
}

ConversionResult Run::execute()
{
    ConversionResult r = openSource();
    if (r == ConversionResult::Ok)
        r = openOutput();
    if (r != ConversionResult::Ok)
        return r;
    PacketPtr pkt(av_packet_alloc());
    int rc;
    while ((rc = av_read_frame(in_, pkt.get())) >= 0) {
        // The stop request is polled once for each packet, of whatever stream. Stopping leaves
        // completed_ false, so the destructor deletes the partial output.
        if (h_.stopRequested && h_.stopRequested()) {
            av_packet_unref(pkt.get());
            return ConversionResult::Stopped;
        }
        if (pkt->stream_index == videoIndex_)
            r = decodePacket(videoDec_.get(), pkt.get(), true);
        else if (pkt->stream_index == audioIndex_)
            r = decodePacket(audioDec_.get(), pkt.get(), false);
        av_packet_unref(pkt.get());
        if (r != ConversionResult::Ok)
            return r;
    }
    // A read error does not fail the run: it is reported as information, and what was read so far
    // is finished as a shorter file.
    if (rc != AVERROR_EOF)
        say("source read ended early: " + AvError(rc));
    // Decoders are flushed first because their last frames still have to reach the encoders; an
    // encoder accepts no frames once its own flush has begun.
    r = decodePacket(videoDec_.get(), nullptr, true);
    if (r == ConversionResult::Ok && audioDec_)
        r = decodePacket(audioDec_.get(), nullptr, false);
    if (r == ConversionResult::Ok)
        r = send(videoEnc_.get(), nullptr, videoOut_);
    if (r == ConversionResult::Ok && audioEnc_) {
        // The order matters here too: the resampler's remainder goes into the fifo, the fifo is
        // emptied with padding, and then the encoder is flushed.
        r = encodeAudio(nullptr);
        if (r == ConversionResult::Ok)
            r = drainAudioFifo(true);
        if (r == ConversionResult::Ok)
            r = send(audioEnc_.get(), nullptr, audioOut_);
    }
    if (r != ConversionResult::Ok)
        return r;
    if (videoFrames_ == 0) {
        fail("the source holds no decodable picture");
        return ConversionResult::SourceError;
    }
    if ((rc = av_write_trailer(out_)) < 0) {
        outputFailed("cannot finish the RealMedia file", rc);
        return ConversionResult::OutputError;
    }
    // The close is checked here because data may still fail to reach the disk; the destructor
    // ignores the result of its own close.
    if ((rc = output_.close(&out_->pb)) < 0) {
        outputFailed("cannot close " + s_.output, rc);
        return ConversionResult::OutputError;
    }
    // From here on the destructor keeps the file, so this must follow a successful trailer and
    // close.
    completed_ = true;
    // Steps on to 100, also when the duration was unknown. The hook's answer is ignored, since
    // there is nothing left to stop.
    while (percent_ < 100 && h_.progress)
        h_.progress(++percent_);
    say("converted " + std::to_string(videoFrames_) + " frames");
    return ConversionResult::Ok;
}

}  // namespace

ConversionResult ConvertToRealMedia(const ConversionSettings& settings, const ConversionHooks& hooks)
{
    // Rejected settings return before a Run exists, so no hook is called and no file touched.
    // Quality must be 1 to 5 even when videoKbps is given; videoKbps 0 derives the bit rate from
    // quality.
    if (settings.source.empty() || settings.output.empty() || settings.quality < 1 || settings.quality > 5 ||
        settings.keyFrameSeconds < 1 || settings.keyFrameSeconds > 60 || settings.audioKbps < 32 ||
        settings.audioKbps > 640 || settings.videoKbps < 0)
        return ConversionResult::BadSettings;
    Run run(settings, hooks);
    return run.execute();
}

}  // namespace realvidenc
