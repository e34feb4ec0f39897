#include "EncoderSession.h"

#include <string.h>
#include <windows.h>

#include <algorithm>

#include "SampleNarrowing.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libavutil/rational.h>
}

namespace mpv2 {
namespace {

const uint8_t kSequenceEnd[4] = {0x00, 0x00, 0x01, 0xB7};

// The codec's statistics and warnings would bury the host's output.
const int kQuiet = (av_log_set_level(AV_LOG_ERROR), 0);

// Slice contexts of every picture (the codec takes at most one per
// macroblock row).
const int kSliceContexts = 16;

int CoreCount()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return (int)info.dwNumberOfProcessors;
}

}  // namespace

EncoderSession::EncoderSession(m2vEncParams* block) : block_(block)
{
    (void)kQuiet;
    memset(&state_, 0, sizeof state_);
    memset(&header_, 0, sizeof header_);
    memset(&extension_, 0, sizeof extension_);
    memset(&bitBuffer_, 0, sizeof bitBuffer_);
    bitBuffer_.capacityWords = kBitBufferWords;
    header_.aspect_ratio_information = 2;  // 4:3 unless the caller says otherwise
    extension_.chroma_format = 1;
    state_.bitBuffer = &bitBuffer_;
    state_.sequenceHeader = &header_;
    state_.sequenceExtension = &extension_;
    block_->state = &state_;
}

// The block may be gone by now (the engine is unloaded after its callers
// freed their blocks): it is not touched.
EncoderSession::~EncoderSession()
{
    CloseCodec();
}

void EncoderSession::CloseCodec()
{
    avcodec_free_context(&codec_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

int EncoderSession::Encode()
{
    CloseCodec();
    phase_ = kIdle;
    state_.gopsRemaining = 0;
    state_.picturesRead = state_.picturesWritten = state_.gopsCoded = state_.bytesWritten = 0;
    flags_.clear();
    held_.clear();
    haveHeld_ = refused_ = false;
    nextPts_ = 0;

    if (!block_->getVideo || !block_->writeBitstream)
        return kBadParameters;
    const int resolved = ResolveSettings(*block_, header_, extension_, &settings_);
    if (resolved != kEncodeOk)
        return resolved;
    const EngineSettings& s = settings_;

    const AVCodec* codec = avcodec_find_encoder(s.mpeg1 ? AV_CODEC_ID_MPEG1VIDEO : AV_CODEC_ID_MPEG2VIDEO);
    if (!codec)
        return kCodecRefused;
    codec_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!codec_ || !frame_ || !packet_) {
        CloseCodec();
        return kOutOfMemory;
    }
    AVCodecContext* c = codec_;
    c->width = s.width;
    c->height = s.height;
    c->pix_fmt = s.chroma422 ? AV_PIX_FMT_YUV422P : AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{s.rateDen, s.rateNum};
    c->framerate = AVRational{s.rateNum, s.rateDen};
    c->gop_size = s.gop;
    c->max_b_frames = s.bFrames;
    c->bit_rate = s.bitRate;
    c->rc_max_rate = s.maxRate;
    c->rc_min_rate = s.minRate;
    c->rc_buffer_size = s.bufferBits;
    c->rc_initial_buffer_occupancy = s.startBits;
    c->bit_rate_tolerance = (int)(s.bitRate > 4000000 ? s.bitRate : 4000000);
    // A fixed number of slice contexts, so that a stream comes out the same
    // on any machine, coded on as many threads as the machine has cores.
    // More than one context also makes the codec size its packet for the
    // largest pictures up front, so that a constant rate far above what the
    // pictures need still finds room for its stuffing.
    c->slices = std::min(kSliceContexts, (s.height + 15) / 16);
    c->thread_count = std::max(2, std::min(CoreCount(), kSliceContexts));
    c->thread_type = FF_THREAD_SLICE;
    c->dia_size = s.diaSize;
    c->me_subpel_quality = s.subpelQuality;
    c->mb_decision = s.mbDecision;
    // MPEG-1's constrained parameters need a search range below 128.
    c->me_range = s.mpeg1 ? (s.meRange > 0 && s.meRange < 128 ? s.meRange : 64) : s.meRange;
    int aspectNum = 0, aspectDen = 0;
    AspectRatio(s.aspectCode, &aspectNum, &aspectDen);
    if (aspectNum) {
        av_reduce(&c->sample_aspect_ratio.num, &c->sample_aspect_ratio.den, (int64_t)aspectNum * s.height,
                  (int64_t)aspectDen * s.width, 255);
    } else {
        c->sample_aspect_ratio = AVRational{1, 1};
    }
    if (s.interlaced)
        c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
    AVDictionary* options = nullptr;
    if (s.sizeLimited) {
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * s.quantiser;
    } else if (s.recodeToFit) {
        // Rate-distortion quantisation with the Lagrange factor uncapped lets
        // the codec re-code a picture, dropping coefficients, until it fits.
        c->trellis = 1;
        av_dict_set_int(&options, "lmax", FF_LAMBDA_MAX, 0);
    }
    // A fixed picture pattern: N/M as asked, never a scene-cut I picture.
    av_dict_set(&options, "sc_threshold", "1000000000", 0);
    av_dict_set(&options, "b_strategy", "0", 0);
    if (s.scanOffset)
        av_dict_set(&options, "scan_offset", "1", 0);
    const int opened = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    if (opened < 0) {
        CloseCodec();
        return kCodecRefused;
    }
    frame_->format = c->pix_fmt;
    frame_->width = c->width;
    frame_->height = c->height;
    if (av_frame_get_buffer(frame_, 0) < 0) {
        CloseCodec();
        return kOutOfMemory;
    }

    chromaWidth_ = s.width / 2;
    chromaHeight_ = s.chroma422 ? s.height : s.height / 2;
    planes_[0].assign((size_t)s.width * s.height, 0);
    planes_[1].assign((size_t)chromaWidth_ * chromaHeight_, 128);
    planes_[2].assign((size_t)chromaWidth_ * chromaHeight_, 128);
    nextTopFirst_ = s.topFieldFirst;

    header_.frame_rate_code = (int32_t)s.frameRateCode;
    header_.horizontal_size = s.width;
    header_.vertical_size = s.height;
    header_.bit_rate = (int32_t)s.maxRate;
    header_.vbv_buffer_size = s.bufferBits;
    extension_.progressive_sequence = s.interlaced || s.pulldownFlags ? 0 : 1;
    extension_.low_delay = s.bFrames == 0;
    extension_.chroma_format = s.chroma422 ? 2 : 1;
    phase_ = kEncoding;
    state_.gopsRemaining = 1;
    return kEncodeOk;
}

int EncoderSession::EncodeGop()
{
    if (phase_ != kEncoding)
        return 1;
    for (int i = 0; i < settings_.gop; ++i) {
        const int pulled = Pull();
        if (pulled == 1)
            return End(1);
        if (pulled > 1)
            return End(pulled);
        const int collected = Collect(false);
        if (collected > 1)
            return End(collected);
        if (refused_)
            return End(1);
        if (settings_.picturesToEncode > 0 && state_.picturesRead >= settings_.picturesToEncode)
            return End(0);
    }
    ++state_.gopsCoded;
    return 0;
}

int EncoderSession::Pull()
{
    uint16_t* planes[3] = {planes_[0].data(), planes_[1].data(), planes_[2].data()};
    block_->repeat_first_field = 0;
    const int answer = block_->getVideo(block_, state_.picturesRead, &planes[0], &planes[1], &planes[2]);
    if (answer != 0)
        return 1;
    const bool repeat = settings_.pulldownFlags && block_->repeat_first_field != 0;
    block_->repeat_first_field = 0;
    ++state_.picturesRead;

    if (av_frame_make_writable(frame_) < 0)
        return kOutOfMemory;
    const int w[3] = {settings_.width, chromaWidth_, chromaWidth_};
    const int h[3] = {settings_.height, chromaHeight_, chromaHeight_};
    for (int p = 0; p < 3; ++p) {
        const uint16_t* src = planes_[p].data();
        for (int y = 0; y < h[p]; ++y) {
            uint8_t* dst = frame_->data[p] + (ptrdiff_t)y * frame_->linesize[p];
            NarrowSamples(src, dst, w[p]);
            src += w[p];
        }
    }
    frame_->pts = nextPts_++;
    frame_->interlaced_frame = settings_.interlaced;
    frame_->top_field_first = settings_.interlaced ? settings_.topFieldFirst : 0;
    frame_->repeat_pict = 0;
    frame_->pict_type = AV_PICTURE_TYPE_NONE;
    frame_->quality = settings_.sizeLimited ? codec_->global_quality : 0;
    if (settings_.pulldownFlags) {
        flags_[frame_->pts] = PictureFlags{nextTopFirst_, repeat};
        // Three fields shown: the next picture starts with the other field.
        if (repeat)
            nextTopFirst_ = !nextTopFirst_;
    }
    return avcodec_send_frame(codec_, frame_) < 0 ? kCodecRefused : 0;
}

int EncoderSession::Collect(bool flush)
{
    if (flush && avcodec_send_frame(codec_, nullptr) < 0)
        return kCodecRefused;
    for (;;) {
        const int r = avcodec_receive_packet(codec_, packet_);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return 0;
        if (r < 0)
            return kCodecRefused;
        if (settings_.pulldownFlags)
            SetPictureFlags(packet_);
        if (haveHeld_)
            WriteHeld(false);
        held_.assign(packet_->data, packet_->data + packet_->size);
        haveHeld_ = true;
        av_packet_unref(packet_);
    }
}

// The codec writes progressive sequences without field flags; film at 29.97
// or 30 Hz needs a sequence that is not progressive, whose progressive
// pictures carry the field order and repeat flag of the pulldown cadence.
// The flags sit at fixed bits of the two extensions, patched in place.
void EncoderSession::SetPictureFlags(AVPacket* packet)
{
    auto found = flags_.find(packet->pts);
    if (found == flags_.end())
        return;
    const PictureFlags f = found->second;
    flags_.erase(found);
    uint8_t* d = packet->data;
    const int n = packet->size;
    for (int i = 0; i + 8 < n; ++i) {
        if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1)
            continue;
        const uint8_t code = d[i + 3];
        if (code >= 0x01 && code <= 0xAF)
            break;  // slices: the headers are behind us
        if (code != 0xB5)
            continue;
        const int id = d[i + 4] >> 4;
        if (id == 1) {
            d[i + 5] &= ~0x08;  // progressive_sequence
        } else if (id == 8) {
            uint8_t b7 = d[i + 7] & ~(0x80 | 0x02);
            if (f.topFieldFirst)
                b7 |= 0x80;
            if (f.repeatFirstField)
                b7 |= 0x02;
            d[i + 7] = b7;
            d[i + 8] |= 0x80;  // progressive_frame
        }
    }
}

void EncoderSession::WriteHeld(bool closing)
{
    haveHeld_ = false;
    if (refused_)
        return;
    if (closing)
        held_.insert(held_.end(), kSequenceEnd, kSequenceEnd + 4);
    const int full = bitBuffer_.capacityWords * 4;
    if (block_->buffer_interface == MPV2_BUFFER_CHUNKED) {
        // A closing chunk as large as a full buffer would read as a full one: a
        // zero byte before the next start code (stuffing) tells them apart.
        if (held_.size() % full == 0)
            held_.insert(closing ? held_.end() - 4 : held_.end(), 0);
        size_t at = 0;
        while (!refused_ && held_.size() - at > (size_t)full) {
            WriteChunk(held_.data() + at, full);
            at += full;
        }
        if (!refused_)
            WriteChunk(held_.data() + at, (int)(held_.size() - at));
    } else {
        WriteChunk(held_.data(), (int)held_.size());
    }
    if (!refused_)
        ++state_.picturesWritten;
}

void EncoderSession::WriteChunk(const uint8_t* data, int size)
{
    bitBuffer_.usedBytes = size;
    if (block_->writeBitstream(&bitBuffer_, data, 1, size) == 0) {
        refused_ = true;
    } else {
        state_.bytesWritten += size;
    }
    bitBuffer_.usedBytes = 0;
}

int EncoderSession::End(int result)
{
    if (result <= 1 && !refused_) {
        const int drained = Collect(true);
        if (drained > 1)
            result = drained;
        if (haveHeld_)
            WriteHeld(true);
    }
    if (refused_ && result == 0)
        result = 1;
    haveHeld_ = false;
    held_.clear();
    phase_ = kEnded;
    state_.gopsRemaining = 0;
    CloseCodec();
    return result;
}

}  // namespace mpv2
