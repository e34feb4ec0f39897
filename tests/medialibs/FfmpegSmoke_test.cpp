// libavformat/libavcodec under Wine: one file per muxer the conversions
// write, each with the codecs that format carries, and a decode of
// ffmpeg-made files of every decoder the conversion sources need. The host
// check reads the written files back with ffprobe and ffmpeg against the
// .expect file each case leaves beside its output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "SmokeFiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

// The encoders' statistics would bury the test output.
const int kQuiet = (av_log_set_level(AV_LOG_ERROR), 0);

std::string avError(int err)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

// FFmpeg's free functions take the address of a pointer and null it. Here that is the deleter's
// own copy, which is enough because unique_ptr drops its pointer anyway.
struct CodecCtxFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecCtx = std::unique_ptr<AVCodecContext, CodecCtxFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;

// One output file with its muxer and encoders. Bit rates are in bits per second and rate is in Hz;
// the numbers of an absent track are zero and are not read.
struct MuxCase {
    const char* file;
    const char* format;
    const char* vcodec;  // nullptr: audio only
    int width, height, fps;
    int64_t vbitrate;
    const char* acodec;  // nullptr: video only
    int rate, channels;
    int64_t abitrate;
};

// An encoder with the stream it feeds.
struct Track {
    CodecCtx ctx;
    AVStream* st = nullptr;
    int64_t next = 0;  // pts of the next frame, in ctx->time_base
};

// Encodes two seconds of made-up picture and sound into one file. An object serves a single
// write(), because the contexts and the pts counters are not reset. An early return from write()
// leaves the cleaning up to the destructor.
class Writer {
public:
    ~Writer()
    {
        // The context is null when no muxer was found. The file has to be closed first, since
        // avformat_free_context does not close pb; avio_closep accepts a pb that was never opened.
        if (oc_) {
            if (!(oc_->oformat->flags & AVFMT_NOFILE))
                avio_closep(&oc_->pb);
            avformat_free_context(oc_);
        }
        sws_freeContext(sws_);
        swr_free(&swr_);
    }

    // Every failure is a message; an empty one is success.
    std::string write(const MuxCase& c, const std::string& path)
    {
        // The format is named outright because the extension cannot decide it: both "dvd" and
        // "vob" write a .vob file here.
        int r = avformat_alloc_output_context2(&oc_, nullptr, c.format, path.c_str());
        if (r < 0 || !oc_)
            return std::string("no muxer ") + c.format;
        // Both streams have to exist before the header is written, as the muxer lays out the file
        // from them.
        if (c.vcodec) {
            std::string e = openVideo(c);
            if (!e.empty())
                return e;
        }
        if (c.acodec) {
            std::string e = openAudio(c);
            if (!e.empty())
                return e;
        }
        if ((r = avio_open(&oc_->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
            return "open: " + avError(r);
        if ((r = avformat_write_header(oc_, nullptr)) < 0)
            return "header: " + avError(r);
        // Two seconds of both tracks, interleaved by time.
        for (;;) {
            // The limits are in each track's own time base. At 25 fps that is 50 pictures; at
            // 48000 Hz it is 96000 samples, which mp2 frames of 1152 samples overshoot: 84 frames,
            // or 96768 samples.
            bool vdue = video_.ctx && video_.next < 2 * c.fps;
            bool adue = audio_.ctx && audio_.next < 2 * c.rate;
            if (!vdue && !adue)
                break;
            if (vdue && adue) {
                // The track that is behind goes next, and a tie goes to the video. With 25 fps and
                // 1152-sample frames at 48000 Hz the order starts with picture 0 and audio at 0
                // and 24 ms, then picture 1 at 40 ms before the audio at 48 ms. Once one track is
                // finished, the other runs on without the comparison.
                vdue = av_compare_ts(video_.next, video_.ctx->time_base, audio_.next, audio_.ctx->time_base) <= 0;
                adue = !vdue;
            }
            std::string e = vdue ? sendVideo() : sendAudio();
            if (!e.empty())
                return e;
        }
        for (Track* t : {&video_, &audio_}) {
            if (!t->ctx)
                continue;
            // A null frame drains the encoder. Pictures held back for B-frames or lookahead come
            // out only now, and they have to be written before the trailer.
            std::string e = encode(*t, nullptr);
            if (!e.empty())
                return e;
        }
        if ((r = av_write_trailer(oc_)) < 0)
            return "trailer: " + avError(r);
        return {};
    }

private:
    std::string openVideo(const MuxCase& c)
    {
        const AVCodec* codec = avcodec_find_encoder_by_name(c.vcodec);
        if (!codec)
            return std::string("no encoder ") + c.vcodec;
        video_.ctx.reset(avcodec_alloc_context3(codec));
        AVCodecContext* v = video_.ctx.get();
        v->width = c.width;
        v->height = c.height;
        v->time_base = AVRational{1, c.fps};
        v->framerate = AVRational{c.fps, 1};
        // Takes the first pixel format the encoder lists, so it is accepted whatever the codec;
        // sws_ is set up below to convert to it.
        v->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
        v->bit_rate = c.vbitrate;
        v->gop_size = 12;
        // The decoder buffer sizes of VCD and DVD, which the program-stream
        // muxers need for their system headers.
        if (codec->id == AV_CODEC_ID_MPEG1VIDEO) {
            v->rc_buffer_size = 327680;
            // MPEG-1 gets its average rate as its peak, while MPEG-2 below may peak at 9 Mbit/s
            // above averages of 2 to 6 Mbit/s in the table.
            v->rc_max_rate = c.vbitrate;
        }
        if (codec->id == AV_CODEC_ID_MPEG2VIDEO) {
            v->rc_buffer_size = 1835008;
            v->rc_max_rate = 9000000;
        }
        if (codec->id == AV_CODEC_ID_MPEG1VIDEO || codec->id == AV_CODEC_ID_MPEG2VIDEO)
            v->max_b_frames = 2;
        if (codec->id == AV_CODEC_ID_H264)
            av_opt_set(v->priv_data, "preset", "veryfast", 0);
        // Formats such as MP4 keep the codec headers outside the packets. The flag must be set
        // before avcodec_open2, which then fills the extradata that is copied to the stream
        // further down.
        if (oc_->oformat->flags & AVFMT_GLOBALHEADER)
            v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int r = avcodec_open2(v, codec, nullptr);
        if (r < 0)
            return std::string("open ") + c.vcodec + ": " + avError(r);
        video_.st = avformat_new_stream(oc_, nullptr);
        avcodec_parameters_from_context(video_.st->codecpar, v);
        // Only a wish: avformat_write_header may choose another time base, which is why encode()
        // rescales every packet.
        video_.st->time_base = v->time_base;
        // The pictures are drawn as RGB and converted, so that the scaler is
        // exercised as the conversions will use it.
        sws_ = sws_getContext(c.width, c.height, AV_PIX_FMT_RGB24, c.width, c.height, v->pix_fmt, SWS_BILINEAR, nullptr,
                              nullptr, nullptr);
        return sws_ ? std::string() : "no scaler";
    }

    std::string openAudio(const MuxCase& c)
    {
        const AVCodec* codec = avcodec_find_encoder_by_name(c.acodec);
        if (!codec)
            return std::string("no encoder ") + c.acodec;
        audio_.ctx.reset(avcodec_alloc_context3(codec));
        AVCodecContext* a = audio_.ctx.get();
        a->sample_rate = c.rate;
        av_channel_layout_default(&a->ch_layout, c.channels);
        // As with the pictures, the encoder's first listed sample format is used, with 16-bit
        // samples when it lists none.
        a->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        a->bit_rate = c.abitrate;
        a->time_base = AVRational{1, c.rate};
        if (oc_->oformat->flags & AVFMT_GLOBALHEADER)
            a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int r = avcodec_open2(a, codec, nullptr);
        if (r < 0)
            return std::string("open ") + c.acodec + ": " + avError(r);
        audio_.st = avformat_new_stream(oc_, nullptr);
        avcodec_parameters_from_context(audio_.st->codecpar, a);
        audio_.st->time_base = a->time_base;
        // Layout and rate are the same on both sides, so only the sample format changes and n
        // samples in give n samples out. sendAudio() relies on that.
        r = swr_alloc_set_opts2(&swr_, &a->ch_layout, a->sample_fmt, c.rate, &a->ch_layout, AV_SAMPLE_FMT_S16, c.rate,
                                0, nullptr);
        if (r < 0 || (r = swr_init(swr_)) < 0)
            return "resampler: " + avError(r);
        return {};
    }

    std::string sendVideo()
    {
        AVCodecContext* v = video_.ctx.get();
        // A new frame for each picture, because the encoder may keep a reference to the last one.
        // Format and size must be set before av_frame_get_buffer can work out the planes.
        Frame f(av_frame_alloc());
        f->format = v->pix_fmt;
        f->width = v->width;
        f->height = v->height;
        if (av_frame_get_buffer(f.get(), 0) < 0)
            return "no picture";
        // A gradient that moves one pixel per frame gives the encoders motion.
        std::vector<uint8_t> rgb(size_t(v->width) * v->height * 3);
        for (int y = 0; y < v->height; ++y)
            for (int x = 0; x < v->width; ++x) {
                uint8_t* p = &rgb[(size_t(y) * v->width + x) * 3];
                // The values wrap at 256: x = 250 in picture 10 gives 260, stored as 4. The
                // pattern therefore moves on without clipping.
                p[0] = uint8_t(x + video_.next);
                p[1] = uint8_t(y * 2);
                p[2] = uint8_t((x ^ y) + 3 * video_.next);
            }
        const uint8_t* src[1] = {rgb.data()};
        int stride[1] = {v->width * 3};
        // The source is one packed plane with rows of exactly width * 3 bytes; the target rows may
        // be padded, so their own linesize is passed.
        sws_scale(sws_, src, stride, 0, v->height, f->data, f->linesize);
        f->pts = video_.next++;
        return encode(video_, f.get());
    }

    std::string sendAudio()
    {
        AVCodecContext* a = audio_.ctx.get();
        // A frame size of zero means that the encoder takes any number of samples, as PCM does;
        // 1024 is then as good as another.
        int n = a->frame_size > 0 ? a->frame_size : 1024;
        int ch = a->ch_layout.nb_channels;
        std::vector<int16_t> pcm(size_t(n) * ch);
        // Each channel gets its own tone, 440 Hz in the first and 880 Hz in the second. The phase
        // comes from the running sample number, so the wave goes on unbroken from one frame to the
        // next.
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < ch; ++k)
                pcm[size_t(i) * ch + k] =
                    int16_t(8000 * std::sin(2 * M_PI * (440.0 * (k + 1)) * double(audio_.next + i) / a->sample_rate));
        Frame f(av_frame_alloc());
        f->format = a->sample_fmt;
        f->nb_samples = n;
        f->sample_rate = a->sample_rate;
        av_channel_layout_copy(&f->ch_layout, &a->ch_layout);
        if (av_frame_get_buffer(f.get(), 0) < 0)
            return "no samples";
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(pcm.data())};
        // Anything but n samples, an error included, would put the pts count out of step with the
        // sound.
        if (swr_convert(swr_, f->data, n, in, n) != n)
            return "resampling";
        f->pts = audio_.next;
        audio_.next += n;
        return encode(audio_, f.get());
    }

    // Sends one frame, or null to drain, and writes whatever packets are ready. One call may write
    // no packet or several, because encoders delay and reorder.
    std::string encode(Track& t, AVFrame* f)
    {
        int r = avcodec_send_frame(t.ctx.get(), f);
        if (r < 0)
            return "encode: " + avError(r);
        Packet p(av_packet_alloc());
        while ((r = avcodec_receive_packet(t.ctx.get(), p.get())) >= 0) {
            // Moves the times from the encoder's units to the muxer's. In a program stream with
            // its 90 kHz clock, pts 1 at 25 fps becomes 3600.
            av_packet_rescale_ts(p.get(), t.ctx->time_base, t.st->time_base);
            p->stream_index = t.st->index;
            // This call takes over the packet's data and leaves p blank, so the same packet can be
            // filled again.
            if ((r = av_interleaved_write_frame(oc_, p.get())) < 0)
                return "write: " + avError(r);
        }
        // EAGAIN means that the encoder wants another frame and EOF that it is drained; both are
        // the normal end of the loop.
        return r == AVERROR(EAGAIN) || r == AVERROR_EOF ? std::string() : "encode: " + avError(r);
    }

    AVFormatContext* oc_ = nullptr;
    Track video_, audio_;
    SwsContext* sws_ = nullptr;
    SwrContext* swr_ = nullptr;
};

// What ffprobe must list for a case: the video stream's codec and size,
// then the audio stream's codec, sample rate and channels.
std::string expectedProbe(const MuxCase& c, const char* vname, const char* aname)
{
    // For dvd.vob this gives "mpeg2video,720,576" and "mp2,48000,2" on two lines. A missing track
    // leaves its line out.
    std::ostringstream s;
    if (c.vcodec)
        s << vname << ',' << c.width << ',' << c.height << '\n';
    if (c.acodec)
        s << aname << ',' << c.rate << ',' << c.channels << '\n';
    return s.str();
}

// The name ffprobe gives a stream of an encoder's codec.
const char* probedName(const char* encoder)
{
    if (!encoder)
        return "";
    // An encoder's name can differ from its codec's: libx264 writes h264. An unknown encoder keeps
    // its own name.
    const AVCodec* c = avcodec_find_encoder_by_name(encoder);
    return c ? avcodec_get_name(c->id) : encoder;
}

class MuxerSmoke : public ::testing::TestWithParam<MuxCase> {};

TEST_P(MuxerSmoke, WritesAFileFfprobeReads)
{
    const MuxCase& c = GetParam();
    std::string path = smoke::outputPath(c.file);
    // Removes what an earlier run left, so that an old file cannot stand in for one that was not
    // written.
    std::remove(path.c_str());
    {
        // The inner scope ends the Writer, and so closes the file, before the .expect file
        // appears. A failed ASSERT leaves the test here, so no .expect is written for a broken
        // output.
        Writer w;
        std::string err = w.write(c, path);
        ASSERT_EQ("", err) << c.file;
    }
    ASSERT_TRUE(smoke::writeText(path + ".expect", expectedProbe(c, probedName(c.vcodec), probedName(c.acodec))));
}

// Formats and codecs of the conversions: VCD, SVCD, DVD, MP4, 3GP, MOV,
// iPod, PSP, WMV, RealVideo and AVI, plus the elementary streams the
// multiplexers take. audio.amr is also the AMR-NB input of the MP4
// multiplexer's tests.
const MuxCase kMuxCases[] = {
    {"dvd.vob", "dvd", "mpeg2video", 720, 576, 25, 6000000, "mp2", 48000, 2, 224000},
    {"svcd.mpg", "svcd", "mpeg2video", 480, 576, 25, 2000000, "mp2", 44100, 2, 224000},
    {"vcd.mpg", "vcd", "mpeg1video", 352, 288, 25, 1150000, "mp2", 44100, 2, 224000},
    {"system.mpg", "mpeg", "mpeg1video", 352, 288, 25, 1150000, "mp2", 44100, 2, 192000},
    {"program.vob", "vob", "mpeg2video", 720, 576, 25, 5000000, "ac3", 48000, 2, 192000},
    {"x264.mp4", "mp4", "libx264", 320, 240, 25, 500000, "aac", 48000, 2, 128000},
    {"mobile.3gp", "3gp", "mpeg4", 176, 144, 15, 200000, "libopencore_amrnb", 8000, 1, 12200},
    {"movie.mov", "mov", "mpeg4", 320, 240, 25, 500000, "aac", 44100, 2, 128000},
    {"ipod.m4v", "ipod", "libx264", 320, 240, 25, 500000, "aac", 44100, 2, 128000},
    {"psp.mp4", "psp", "mpeg4", 320, 240, 25, 500000, "aac", 48000, 2, 128000},
    {"windows.asf", "asf", "wmv2", 320, 240, 25, 500000, "wmav2", 44100, 2, 128000},
    {"real10.rm", "rm", "rv10", 320, 240, 25, 500000, "ac3", 48000, 2, 192000},
    {"real20.rm", "rm", "rv20", 320, 240, 25, 500000, "ac3", 48000, 2, 192000},
    {"video.avi", "avi", "mpeg4", 320, 240, 25, 500000, "pcm_s16le", 44100, 2, 0},
    {"video.m1v", "mpeg1video", "mpeg1video", 352, 288, 25, 1150000, nullptr, 0, 0, 0},
    {"video.m2v", "mpeg2video", "mpeg2video", 720, 576, 25, 5000000, nullptr, 0, 0, 0},
    {"video.m4v", "m4v", "mpeg4", 320, 240, 25, 500000, nullptr, 0, 0, 0},
    {"video.h264", "h264", "libx264", 320, 240, 25, 500000, nullptr, 0, 0, 0},
    {"audio.mp2", "mp2", nullptr, 0, 0, 0, 0, "mp2", 48000, 2, 224000},
    {"audio.ac3", "ac3", nullptr, 0, 0, 0, 0, "ac3", 48000, 2, 192000},
    {"audio.aac", "adts", nullptr, 0, 0, 0, 0, "aac", 48000, 2, 128000},
    {"audio.amr", "amr", nullptr, 0, 0, 0, 0, "libopencore_amrnb", 8000, 1, 12200},
    {"audio.wav", "wav", nullptr, 0, 0, 0, 0, "pcm_s16le", 44100, 2, 0},
};

// GoogleTest allows only letters, digits and underscores in these names, so "dvd.vob" becomes
// "dvd_vob".
std::string caseName(const ::testing::TestParamInfo<MuxCase>& info)
{
    std::string n = info.param.file;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Formats, MuxerSmoke, ::testing::ValuesIn(kMuxCases), caseName);

// Decodes every frame of the best stream of a type; -1 when the file or
// its decoder cannot be opened, so that a missing decoder is a failure.
int64_t decodedFrames(const std::string& path, AVMediaType type, std::string& err)
{
    AVFormatContext* ic = nullptr;
    int r = avformat_open_input(&ic, path.c_str(), nullptr, nullptr);
    if (r < 0) {
        err = "open: " + avError(r);
        return -1;
    }
    // Holds the address of ic, not the context, because avformat_close_input wants to null the
    // pointer. Set up only after a successful open; a failed one has already freed the context.
    std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> closer(&ic, avformat_close_input);
    if ((r = avformat_find_stream_info(ic, nullptr)) < 0) {
        err = "stream info: " + avError(r);
        return -1;
    }
    const AVCodec* codec = nullptr;
    int idx = av_find_best_stream(ic, type, -1, -1, &codec, 0);
    // A negative idx is itself the error code, which the message below prints.
    if (idx < 0 || !codec) {
        err = "no stream or decoder: " + avError(idx);
        return -1;
    }
    CodecCtx ctx(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(ctx.get(), ic->streams[idx]->codecpar);
    if ((r = avcodec_open2(ctx.get(), codec, nullptr)) < 0) {
        err = "open decoder: " + avError(r);
        return -1;
    }
    Packet p(av_packet_alloc());
    Frame f(av_frame_alloc());
    int64_t frames = 0;
    // One packet can yield no frame or several, so this takes frames until the decoder has no more
    // to give.
    auto drain = [&] {
        while (avcodec_receive_frame(ctx.get(), f.get()) >= 0)
            ++frames;
    };
    while (av_read_frame(ic, p.get()) >= 0) {
        if (p->stream_index == idx) {
            avcodec_send_packet(ctx.get(), p.get());
            drain();
        }
        // Packets of the other streams need this as well, since each read hands over a new
        // reference.
        av_packet_unref(p.get());
    }
    // The null packet makes the decoder give up the frames it still holds for reordering; without
    // it the count would fall short of ffprobe's.
    avcodec_send_packet(ctx.get(), nullptr);
    drain();
    // On success err carries the decoder's name, which the caller shows when a count does not
    // match.
    err = std::string("decoded by ") + codec->name;
    return frames;
}

// The host fixture lists each ffmpeg-made file with the stream type and the
// frame count ffprobe decodes from it.
TEST(DecoderSmoke, DecodesFfmpegMadeFilesWithFfprobesFrameCounts)
{
    std::ifstream list(smoke::inputPath("decoders.txt"));
    ASSERT_TRUE(list.good()) << "fixture list missing";
    std::string file, type;
    int64_t expected;
    int cases = 0;
    // Fields are split at white space, so file names cannot contain any. A line that does not
    // parse ends the loop.
    while (list >> file >> type >> expected) {
        ++cases;
        std::string note;
        int64_t got =
            decodedFrames(smoke::inputPath(file), type == "v" ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO, note);
        // A file that could not be opened or decoded gives -1, so it fails against any real frame
        // count.
        EXPECT_EQ(expected, got) << file << " " << type << ": " << note;
    }
    // Keeps an empty or cut-off list from passing: at least 11 entries must have been read.
    EXPECT_GT(cases, 10);
}

// The AMR-NB file the encoder wrote decodes with libavcodec's own decoder;
// the host compares the count with ffprobe's.
TEST(DecoderSmoke, DecodesTheWrittenAmrNb)
{
    // The settings of the audio.amr row under another name, so the two tests do not write the same
    // file. Two seconds at 8000 Hz are 16000 samples, which go in as 100 frames of 160.
    MuxCase amr = {"audio_decoded.amr", "amr", nullptr, 0, 0, 0, 0, "libopencore_amrnb", 8000, 1, 12200};
    std::string path = smoke::outputPath(amr.file);
    Writer w;
    ASSERT_EQ("", w.write(amr, path));
    std::string note;
    int64_t frames = decodedFrames(path, AVMEDIA_TYPE_AUDIO, note);
    ASSERT_GT(frames, 0) << note;
    ASSERT_TRUE(smoke::writeText(path + ".frames", std::to_string(frames) + "\n"));
}

}  // namespace
