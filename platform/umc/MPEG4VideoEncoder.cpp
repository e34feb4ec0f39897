/*
 * Turns YUV420 pictures into MPEG-4 Part 2 packets. Open builds the codec context, one reused
 * frame and one packet from the kept parameters; GetFrame copies a picture into that frame, sends
 * it and lets TakePacket fetch at most one packet. A null input flushes the codec, and further
 * null inputs collect what it still holds. Input times wait in the base class's queue until a
 * packet leaves, so Reset clears them together with the context.
 */
#include "MPEG4VideoEncoder.h"

#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace UMC {

MPEG4VideoEncoder::~MPEG4VideoEncoder()
{
    // Close calls the virtual Reset, so it has to run here, while this class's part of the object
    // still exists.
    Close();
}

bool MPEG4VideoEncoder::TakeParams(VideoEncoderParams* params)
{
    auto* p = dynamic_cast<MPEG4EncoderParams*>(params);
    if (p)
        params_ = *p;
    return p != nullptr;
}

Status MPEG4VideoEncoder::Open()
{
    const VideoStreamInfo& info = params_.info;
    int w = 0, h = 0, num = 0, den = 0;
    if (!CheckStreamInfo(info, &w, &h, &num, &den))
        return UMC_ERR_INVALID_PARAMS;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec)
        return UMC_ERR_FAILED;
    av_log_set_level(AV_LOG_ERROR);
    ctx_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    // An early return leaves the earlier allocations in place; Init and Ready answer a failed Open
    // with Reset, which frees them.
    if (!ctx_ || !frame_ || !packet_)
        return UMC_ERR_ALLOC;
    AVCodecContext* c = ctx_;
    c->width = w;
    c->height = h;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // The time base is the inverse of the rate: at 30000/1001 one tick lasts 1001/30000 s, so pts_
    // grows by one per frame.
    c->time_base = AVRational{den, num};
    c->framerate = AVRational{num, den};
    c->gop_size = params_.IVOPdist > 1 ? params_.IVOPdist : 1;
    const bool simple = params_.profile == 0;
    // A PVOPdist of 3 gives two B-VOPs; 6 would give five and is cut to four below.
    c->max_b_frames = simple || params_.PVOPdist < 2 ? 0 : params_.PVOPdist - 1;
    if (c->max_b_frames > 4)
        c->max_b_frames = 4;
    c->profile = params_.profile;
    c->level = params_.level;
    c->thread_count = params_.numThreads > 0 ? params_.numThreads : 1;
    // Turns the picture's aspect into that of one pixel: 4:3 at 720x576 gives 2304:2160, reduced
    // to 16:15. The 64-bit products keep large sizes from overflowing.
    if (info.aspect_ratio_width > 0 && info.aspect_ratio_height > 0)
        av_reduce(&c->sample_aspect_ratio.num, &c->sample_aspect_ratio.den, (int64_t)info.aspect_ratio_width * h,
                  (int64_t)info.aspect_ratio_height * w, 255);
    switch (params_.RateControl) {
    case 0: {
        int q = params_.quantIVOP < 1 ? 1 : params_.quantIVOP > 31 ? 31 : params_.quantIVOP;
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * q;
        break;
    }
    case 1:
        c->bit_rate = info.bitrate;
        c->rc_min_rate = c->rc_max_rate = info.bitrate;
        c->rc_buffer_size = info.bitrate;
        c->rc_initial_buffer_occupancy = info.bitrate * 3 / 4;
        break;
    default:
        c->bit_rate = info.bitrate;
        c->rc_max_rate = info.bitrate * 2;
        c->rc_buffer_size = info.bitrate * 2;
        break;
    }
    AVDictionary* options = nullptr;
    // The length is kept in bits and the option takes bytes: 8192 becomes 1024.
    if (params_.VideoPacketLength > 0)
        av_dict_set_int(&options, "ps", params_.VideoPacketLength / 8, 0);
    const int opened = avcodec_open2(c, codec, &options);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed before the
    // result is looked at.
    av_dict_free(&options);
    if (opened < 0)
        return UMC_ERR_INVALID_PARAMS;
    frame_->format = c->pix_fmt;
    frame_->width = w;
    frame_->height = h;
    if (av_frame_get_buffer(frame_, 0) < 0)
        return UMC_ERR_ALLOC;
    pts_ = 0;
    draining_ = false;
    ClearTimes();
    return UMC_OK;
}

Status MPEG4VideoEncoder::TakePacket(MediaData* out)
{
    const int r = avcodec_receive_packet(ctx_, packet_);
    // The codec wants more input first; the empty output with UMC_OK tells the caller so.
    if (r == AVERROR(EAGAIN)) {
        out->SetDataSize(0);
        return UMC_OK;
    }
    if (r == AVERROR_EOF)
        return UMC_ERR_NOT_ENOUGH_DATA;
    if (r < 0)
        return UMC_ERR_FAILED;
    const FrameType type = (packet_->flags & AV_PKT_FLAG_KEY) ? I_PICTURE : P_PICTURE;
    const Status s = Emit(packet_->data, size_t(packet_->size), type, out);
    av_packet_unref(packet_);
    return s;
}

Status MPEG4VideoEncoder::GetFrame(MediaData* in, MediaData* out)
{
    if (!out)
        return UMC_ERR_INVALID_PARAMS;
    const Status ready = Ready();
    if (ready != UMC_OK)
        return ready;
    if (!in) {
        if (!draining_) {
            draining_ = true;
            // Sent once per stream: libavcodec refuses a second flush with an error.
            if (avcodec_send_frame(ctx_, nullptr) < 0)
                return UMC_ERR_FAILED;
        }
        const Status s = TakePacket(out);
        // While draining every call gives a frame until none is left.
        if (s == UMC_OK && out->GetDataSize() == 0)
            return UMC_ERR_NOT_ENOUGH_DATA;
        return s;
    }
    // After a flush the codec takes no more pictures until Reset. FrameFits also proves the type
    // that the static_cast below relies on.
    if (draining_ || !FrameFits(in, ctx_->width, ctx_->height))
        return UMC_ERR_INVALID_PARAMS;
    auto* v = static_cast<VideoData*>(in);
    // The codec may still hold a reference to the previous picture's buffer; this gives the frame
    // a buffer of its own before it is overwritten.
    if (av_frame_make_writable(frame_) < 0)
        return UMC_ERR_ALLOC;
    for (int p = 0; p < 3; ++p) {
        const int rows = p ? (v->Height() + 1) / 2 : v->Height();
        const int bytes = p ? (v->Width() + 1) / 2 : v->Width();
        for (int y = 0; y < rows; ++y)
            std::memcpy(frame_->data[p] + size_t(y) * frame_->linesize[p], v->Plane(p) + size_t(y) * v->Pitch(p),
                        size_t(bytes));
    }
    frame_->pts = pts_++;
    frame_->pict_type = in->GetFrameType() == I_PICTURE ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    // Queued before sending, because the codec may return the packet within this same call.
    PushTime(in->GetTime());
    if (avcodec_send_frame(ctx_, frame_) < 0)
        return UMC_ERR_FAILED;
    return TakePacket(out);
}

Status MPEG4VideoEncoder::Reset()
{
    // The free functions set the pointers to null and accept null, so Reset can be repeated.
    // IsOpen then turns false and Ready opens a new context.
    avcodec_free_context(&ctx_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    ClearTimes();
    draining_ = false;
    return UMC_OK;
}

}  // namespace UMC
