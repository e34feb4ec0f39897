/*
 * Runs one encoding from start to finish on the caller's thread. RunEncoding checks the block's
 * pointers and builds an EncodeRun, which validates the settings and sets up the encoder before
 * the first callback is made. PCM then moves from the read callback into input_, from there
 * directly or through the converter into pending_, and leaves pending_ in frames of 1152 samples
 * per channel. Packets go to the write callback as soon as the encoder yields them. Once input
 * ends, what remains in pending_ is encoded and the encoder is drained.
 */
#include "EncodeRun.h"

#include <string.h>

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "BitrateRules.h"
#include "DebugTrace.h"

namespace audengine {

namespace {

// Owns the codec, frame, packet and converter of a single encoding, and only borrows the block,
// which must outlive it. The counters and buffers are never reset, so an object serves one Run.
class EncodeRun {
public:
    explicit EncodeRun(MpaEngineBlock* block) : block_(block)
    {
        memset(&writer_, 0, sizeof writer_);
        writer_.block = block;
    }
    // The libav free functions accept pointers that are still null, so this also cleans up after
    // an Open that stopped halfway.
    ~EncodeRun()
    {
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&codec_);
        swr_free(&swr_);
    }

    int Run()
    {
        const int hr = Open();
        if (hr != MPA_ENGINE_OK)
            return hr;
        return resample_ ? RunConverted() : RunDirect();
    }

private:
    // Fills in the formats and creates the libav objects. It calls neither callback, so a rejected
    // setup consumes no input and delivers nothing.
    int Open()
    {
        const MpaEncoderSettings& s = *block_->settings;
        const MpaInputFormat& in = *block_->input;
        if (s.layer != 2) {
            DbgLog((LOG_ERROR, 0, "audengine: layer %d not supported", s.layer));
            return MPA_ENGINE_BAD_LAYER;
        }
        // Read, Convert and the frame sizes all count two bytes per value, so other sample sizes
        // must be turned away here.
        if ((in.channels != 1 && in.channels != 2) || in.bytesPerSample != 2 || in.sampleRate <= 0) {
            DbgLog((LOG_ERROR, 0, "audengine: input of %d channels, %d bytes, %d Hz not supported", in.channels,
                    in.bytesPerSample, in.sampleRate));
            return MPA_ENGINE_BAD_INPUT;
        }
        inChannels_ = in.channels;
        inRate_ = in.sampleRate;
        // An output rate of 0 keeps the input's rate.
        outRate_ = s.outputRate ? s.outputRate : in.sampleRate;
        if (!IsMpegAudioRate(outRate_)) {
            DbgLog((LOG_ERROR, 0, "audengine: output rate %d is no MPEG audio rate", outRate_));
            return MPA_ENGINE_BAD_OUTPUT;
        }
        // The encoder writes no joint or dual channel frames: those modes
        // come out as plain stereo.
        outChannels_ = s.channelMode == 3 ? 1 : 2;
        // A rate that is not allowed is replaced, not refused: 80 kbit/s at 44100 Hz stereo
        // becomes 64, because 64 and 96 are equally near and the lower one is met first.
        kbps_ = NearestAllowedBitrate(outRate_, outChannels_, s.bitrate);
        if (kbps_ != s.bitrate)
            DbgLog((LOG_TRACE, 0, "audengine: bit rate %d not allowed at %d Hz, %d channels: %d", s.bitrate, outRate_,
                    outChannels_, kbps_));

        const AVCodec* mp2 = avcodec_find_encoder(AV_CODEC_ID_MP2);
        codec_ = mp2 ? avcodec_alloc_context3(mp2) : nullptr;
        if (!codec_)
            return MPA_ENGINE_CODEC_FAILED;
        // Samples stay interleaved 16-bit throughout, so a frame has one plane, data[0].
        codec_->sample_fmt = AV_SAMPLE_FMT_S16;
        codec_->sample_rate = outRate_;
        codec_->bit_rate = (int64_t)kbps_ * 1000;
        av_channel_layout_default(&codec_->ch_layout, outChannels_);
        if (avcodec_open2(codec_, mp2, nullptr) < 0) {
            DbgLog((LOG_ERROR, 0, "audengine: encoder refused %d Hz, %d channels, %d kbit/s", outRate_, outChannels_,
                    kbps_));
            return MPA_ENGINE_CODEC_FAILED;
        }
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!frame_ || !packet_)
            return MPA_ENGINE_CODEC_FAILED;
        // Format, sample count and layout must be set before av_frame_get_buffer, which sizes the
        // buffer from them.
        frame_->format = AV_SAMPLE_FMT_S16;
        frame_->sample_rate = outRate_;
        frame_->nb_samples = kMpaFrameSamples;
        if (av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout) < 0 || av_frame_get_buffer(frame_, 0) < 0)
            return MPA_ENGINE_CODEC_FAILED;

        // Channels are mapped here (a mono input fills both channels at its
        // own level, two channels are averaged into one); the converter only
        // changes the rate.
        resample_ = inRate_ != outRate_ || inChannels_ != outChannels_;
        if (inRate_ != outRate_) {
            AVChannelLayout layout;
            av_channel_layout_default(&layout, inChannels_);
            // Both sides keep the input's channel layout, so Convert finds inChannels_ values per
            // sample whether or not a converter exists.
            if (swr_alloc_set_opts2(&swr_, &layout, AV_SAMPLE_FMT_S16, outRate_, &layout, AV_SAMPLE_FMT_S16, inRate_,
                                    0, nullptr) < 0 ||
                swr_init(swr_) < 0)
                return MPA_ENGINE_CODEC_FAILED;
        }
        if (resample_)
            DbgLog((LOG_TRACE, 1, "audengine: converting %d Hz, %d channels to %d Hz, %d channels", inRate_,
                    inChannels_, outRate_, outChannels_));
        DbgLog((LOG_TRACE, 1, "audengine: Layer II, %d Hz, %d channels, %d kbit/s", outRate_, outChannels_, kbps_));
        return MPA_ENGINE_OK;
    }

    // Reads up to values sample values; the bytes read, 0 at the end.
    int Read(int values)
    {
        input_.resize((size_t)values * 2);
        int got = block_->readSamples(block_, input_.data(), values);
        if (got <= 0)
            return 0;
        if (got > values * 2)
            got = values * 2;
        // Drops an odd trailing byte, so the swap below and the callers see whole 16-bit values.
        got &= ~1;
        if (block_->bigEndian)
            for (int i = 0; i + 1 < got; i += 2) {
                const uint8_t b = input_[i];
                input_[i] = input_[i + 1];
                input_[i + 1] = b;
            }
        // input_ keeps its requested size even after a short read; only this many bytes of it are
        // valid.
        return got;
    }

    // Input channels equal output channels and rates match: each read is
    // one frame, a short last one padded with silence.
    int RunDirect()
    {
        const int values = kMpaFrameSamples * inChannels_;
        for (;;) {
            const int got = Read(values);
            if (got == 0)
                return Finish();
            // Replacing the contents loses nothing: a read is at most one frame, and
            // EncodePending(true) has emptied pending_ by then.
            pending_.assign(input_.begin(), input_.begin() + got);
            const int hr = EncodePending(true);
            if (hr != MPA_ENGINE_OK)
                return hr;
        }
    }

    // Each read asks for enough input to complete the next frame (the
    // converter keeps a few samples back); what is left over starts the
    // next frame, so there is still one frame per read.
    int RunConverted()
    {
        const int outFrameBytes = kMpaFrameSamples * outChannels_ * 2;
        for (;;) {
            const int have = (int)(pending_.size() / (outChannels_ * 2));
            // Should a whole frame already be left over, need is 0 or less, and one sample is
            // still requested to keep frames tied to reads.
            const int need = kMpaFrameSamples - have;
            // Two input samples more than the arithmetic asks keep rounding
            // from ever leaving a read without its frame; the first read
            // also covers the samples the converter holds back.
            int frames = need > 0 ? need : 1;
            if (swr_) {
                // For a first frame from 48000 to 44100 Hz, 1152 * 48000 / 44100 is 1253.9,
                // rounded up to 1254; with 2 and the 32 below, 1288 samples per channel are read.
                frames = (int)av_rescale_rnd(frames, inRate_, outRate_, AV_ROUND_UP) + 2;
                if (pts_ == 0 && pending_.empty())
                    frames += 32;
            }
            const int got = Read(frames * inChannels_);
            if (got == 0) {
                // Brings out the converter's held-back tail; without a converter it adds nothing.
                // The loop then encodes all that is left, padding the last frame.
                Convert(nullptr, 0);
                while (!pending_.empty()) {
                    const int hr = EncodePending(true);
                    if (hr != MPA_ENGINE_OK)
                        return hr;
                }
                return Finish();
            }
            Convert(input_.data(), got / (2 * inChannels_));
            if ((int)pending_.size() >= outFrameBytes) {
                const int hr = EncodePending(false);
                if (hr != MPA_ENGINE_OK)
                    return hr;
            }
        }
    }

    // Resamples (when the rates differ) and maps the channels of frames
    // input frames onto the end of pending_; null data flushes the
    // converter.
    void Convert(const uint8_t* data, int frames)
    {
        const int16_t* mapped = reinterpret_cast<const int16_t*>(data);
        int count = data ? frames : 0;
        std::vector<uint8_t> out;
        if (swr_) {
            // An upper bound that includes samples buffered inside the converter, so swr_convert
            // has room for all it can give.
            const int room = swr_get_out_samples(swr_, frames);
            if (room <= 0)
                return;
            out.resize((size_t)room * inChannels_ * 2);
            uint8_t* outPlanes[1] = {out.data()};
            const uint8_t* inPlanes[1] = {data};
            count = swr_convert(swr_, outPlanes, room, data ? inPlanes : nullptr, frames);
            mapped = reinterpret_cast<const int16_t*>(out.data());
        }
        if (count <= 0)
            return;
        const size_t at = pending_.size();
        pending_.resize(at + (size_t)count * outChannels_ * 2);
        // Taken only after the resize, which may move the storage.
        int16_t* dest = reinterpret_cast<int16_t*>(&pending_[at]);
        for (int i = 0; i < count; ++i) {
            if (inChannels_ == outChannels_) {
                for (int c = 0; c < outChannels_; ++c)
                    dest[i * outChannels_ + c] = mapped[i * inChannels_ + c];
            } else if (outChannels_ == 2) {
                dest[2 * i] = dest[2 * i + 1] = mapped[i];
            } else {
                // The sum is formed in int, since two 16-bit values can exceed their range: 30000
                // and 20000 add to 50000 and give 25000.
                dest[i] = (int16_t)(((int)mapped[2 * i] + mapped[2 * i + 1]) / 2);
            }
        }
    }

    // Encodes one frame from the front of pending_, padding a short one
    // with silence when pad is set.
    int EncodePending(bool pad)
    {
        const size_t frameBytes = (size_t)kMpaFrameSamples * outChannels_ * 2;
        if (pending_.size() < frameBytes && !pad)
            return MPA_ENGINE_OK;
        // The encoder may still hold a reference to the previous frame's buffer; writing into it
        // directly could change samples already handed over.
        if (av_frame_make_writable(frame_) < 0)
            return MPA_ENGINE_CODEC_FAILED;
        // With 300 stereo samples pending, 1200 bytes are copied and 3408 zeroed. Callers pass pad
        // only with pending_ non-empty, otherwise a frame of pure silence would result.
        const size_t take = pending_.size() < frameBytes ? pending_.size() : frameBytes;
        memcpy(frame_->data[0], pending_.data(), take);
        memset(frame_->data[0] + take, 0, frameBytes - take);
        pending_.erase(pending_.begin(), pending_.begin() + take);
        frame_->pts = pts_;
        // Counts samples per channel (0, 1152, 2304); RunConverted also reads 0 as no frame
        // encoded yet.
        pts_ += kMpaFrameSamples;
        if (avcodec_send_frame(codec_, frame_) < 0)
            return MPA_ENGINE_CODEC_FAILED;
        return Drain();
    }

    // Hands over finished packets until the encoder wants more input or, after Finish, has reached
    // its end.
    int Drain()
    {
        for (;;) {
            const int r = avcodec_receive_packet(codec_, packet_);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return MPA_ENGINE_OK;
            if (r < 0)
                return MPA_ENGINE_CODEC_FAILED;
            // With size 1, the answer for an unconnected output is the packet's length, which for
            // a Layer II frame is far above 1 and so is not taken for a stop.
            const int answer = block_->write(&writer_, packet_->data, 1, packet_->size);
            // Released after the callback has read the data and before the answer is tested, so
            // both paths free it.
            av_packet_unref(packet_);
            if (answer == 1) {
                DbgLog((LOG_TRACE, 1, "audengine: delivery stopped"));
                return MPA_ENGINE_WRITE_STOPPED;
            }
        }
    }

    // A null frame switches the encoder to draining; it accepts no more input afterwards, so this
    // comes last.
    int Finish()
    {
        if (avcodec_send_frame(codec_, nullptr) < 0)
            return MPA_ENGINE_OK;
        return Drain();
    }

    MpaEngineBlock* block_;
    // Passed to the write callback by address, which finds the block through it.
    MpaEngineWriter writer_;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwrContext* swr_ = nullptr;
    bool resample_ = false;
    int inChannels_ = 0, inRate_ = 0, outChannels_ = 0, outRate_ = 0, kbps_ = 0;
    int64_t pts_ = 0;
    std::vector<uint8_t> input_;
    std::vector<uint8_t> pending_;  // output-format samples not yet encoded
};

}  // namespace

// The run lives on the stack, so its libav objects are freed on success and failure alike.
int RunEncoding(MpaEngineBlock* block)
{
    if (!block || !block->settings || !block->input || !block->readSamples || !block->write)
        return MPA_ENGINE_BAD_BLOCK;
    EncodeRun run(block);
    return run.Run();
}

}  // namespace audengine
