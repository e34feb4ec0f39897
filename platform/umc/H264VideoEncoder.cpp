#include "H264VideoEncoder.h"

#include <cstdlib>
#include <cstring>

extern "C" {
#include <x264.h>
}

namespace UMC {

H264VideoEncoder::~H264VideoEncoder()
{
    // Called here because virtual calls made from the base class destructor would no longer reach
    // this class's overrides.
    Close();
}

int H264VideoEncoder::EffectiveProfile(int profile_idc)
{
    switch (profile_idc) {
    case 66:
        return 66;
    case 77:
    case 88:
        return 77;
    default:
        return 100;
    }
}

bool H264VideoEncoder::TakeParams(VideoEncoderParams* params)
{
    // The cast gives null for null or for another parameter type; params_ then keeps its earlier
    // values.
    auto* p = dynamic_cast<H264EncoderParams*>(params);
    if (p)
        params_ = *p;
    return p != nullptr;
}

Status H264VideoEncoder::Open()
{
    const VideoStreamInfo& info = params_.info;
    int w = 0, h = 0, num = 0, den = 0;
    if (!CheckStreamInfo(info, &w, &h, &num, &den))
        return UMC_ERR_INVALID_PARAMS;
    x264_param_t p;
    if (x264_param_default_preset(&p, "veryfast", nullptr) < 0)
        return UMC_ERR_FAILED;
    p.i_log_level = X264_LOG_NONE;
    p.i_threads = params_.numThreads > 0 ? params_.numThreads : X264_THREADS_AUTO;
    p.i_width = w;
    p.i_height = h;
    p.i_csp = X264_CSP_I420;
    p.i_fps_num = uint32_t(num);
    p.i_fps_den = uint32_t(den);
    // The time base is one frame, the inverse of the frame rate, so pts_ can simply count
    // pictures. At 30000/1001, picture 30 stands at 30 * 1001 / 30000 = 1.001 seconds.
    p.i_timebase_num = uint32_t(den);
    p.i_timebase_den = uint32_t(num);
    p.b_vfr_input = 0;
    p.b_annexb = 1;
    p.b_repeat_headers = 1;
    p.i_level_idc = params_.level_idc;
    if (info.aspect_ratio_width > 0 && info.aspect_ratio_height > 0) {
        // The sample aspect that turns the encoded size into the display aspect.
        long long sw = (long long)info.aspect_ratio_width * h, sh = (long long)info.aspect_ratio_height * w;
        // Euclid's algorithm; when b reaches 0, a holds the common divisor. For 720x576 shown at
        // 16:9, sw = 16 * 576 = 9216 and sh = 9 * 720 = 6480; their divisor 144 leaves a sample
        // aspect of 64:45.
        for (long long a = sw, b = sh; b;) {
            const long long t = a % b;
            a = b;
            b = t;
            if (!b) {
                sw /= a;
                sh /= a;
            }
        }
        // A ratio still too large after reduction is left out of the stream.
        if (sw < 65536 && sh < 65536) {
            p.vui.i_sar_width = int(sw);
            p.vui.i_sar_height = int(sh);
        }
    }
    const int iDist = params_.IFrameDistance > 0 ? params_.IFrameDistance : 1;
    const int idrDist = params_.IDRDistance > 0 ? params_.IDRDistance : 1;
    // With an IFrameDistance of 15 and an IDRDistance of 4, an IDR picture comes at least every 60
    // pictures.
    p.i_keyint_max = iDist * idrDist;
    p.i_keyint_min = p.i_keyint_max;
    p.i_scenecut_threshold = 0;
    p.b_open_gop = 0;
    // A PFrameDistance of 3 gives 2 B pictures between references; 0 and 1 give none.
    p.i_bframe = params_.PFrameDistance > 1 ? params_.PFrameDistance - 1 : 0;
    if (p.i_bframe > 16)
        p.i_bframe = 16;
    // Keeps the runs of B pictures at the set length instead of letting x264 shorten them by
    // content.
    p.i_bframe_adaptive = X264_B_ADAPT_NONE;
    // A pyramid uses a B picture as reference for others, which takes at least two in a run.
    if (p.i_bframe < 2)
        p.i_bframe_pyramid = X264_B_PYRAMID_NONE;
    if (params_.num_ref_frames > 0)
        p.i_frame_reference = params_.num_ref_frames > 16 ? 16 : params_.num_ref_frames;
    p.analyse.i_direct_mv_pred = params_.direct_pred_mode ? X264_DIRECT_PRED_SPATIAL : X264_DIRECT_PRED_TEMPORAL;
    // x264 counts in kilobits: 6000000 becomes 6000, and rates under 1000 are raised to 1 rather
    // than becoming 0.
    const int kbit = info.bitrate / 1000 > 0 ? info.bitrate / 1000 : 1;
    switch (params_.rate_control) {
    case 0:
        p.rc.i_rc_method = X264_RC_CQP;
        p.rc.i_qp_constant = params_.quantI < 0 ? 0 : params_.quantI > 51 ? 51 : params_.quantI;
        break;
    case 1:
        p.rc.i_rc_method = X264_RC_ABR;
        p.rc.i_bitrate = kbit;
        p.rc.i_vbv_max_bitrate = kbit;
        // A buffer of kbit kilobits filled at kbit per second holds one second of the stream.
        p.rc.i_vbv_buffer_size = kbit;
        break;
    default:
        p.rc.i_rc_method = X264_RC_ABR;
        p.rc.i_bitrate = kbit;
        break;
    }
    // Comes after all other settings because it takes away what the profile forbids, such as B
    // pictures in Baseline; anything set later could break the profile again.
    const int eff = EffectiveProfile(params_.profile_idc);
    if (x264_param_apply_profile(&p, eff == 66 ? "baseline" : eff == 77 ? "main" : "high") < 0)
        return UMC_ERR_INVALID_PARAMS;
    enc_ = x264_encoder_open(&p);
    if (!enc_)
        return UMC_ERR_INVALID_PARAMS;
    width_ = w;
    height_ = h;
    pts_ = 0;
    ClearTimes();
    return UMC_OK;
}

Status H264VideoEncoder::GetFrame(MediaData* in, MediaData* out)
{
    if (!out)
        return UMC_ERR_INVALID_PARAMS;
    const Status ready = Ready();
    if (ready != UMC_OK)
        return ready;
    x264_nal_t* nals = nullptr;
    int count = 0;
    x264_picture_t picOut;
    int size = 0;
    // No input means draining. The caller repeats such calls, each giving at most one picture,
    // until UMC_ERR_NOT_ENOUGH_DATA.
    if (!in) {
        // With frame threads a flushing call may give nothing yet while
        // frames are still on their way.
        while (size == 0 && x264_encoder_delayed_frames(enc_) > 0)
            size = x264_encoder_encode(enc_, &nals, &count, nullptr, &picOut);
    } else {
        // Has to precede the cast and the plane accesses, which rely on a picture that suits the
        // opened size.
        if (!FrameFits(in, width_, height_))
            return UMC_ERR_INVALID_PARAMS;
        auto* v = static_cast<VideoData*>(in);
        x264_picture_t pic;
        x264_picture_init(&pic);
        pic.img.i_csp = X264_CSP_I420;
        pic.img.i_plane = 3;
        for (int i = 0; i < 3; ++i) {
            pic.img.plane[i] = v->Plane(i);
            pic.img.i_stride[i] = v->Pitch(i);
        }
        // With an IFrameDistance of 15, pictures 0, 15, 30 and so on are forced to I; an input
        // marked I_PICTURE becomes a key frame wherever it falls.
        const int iDist = params_.IFrameDistance > 0 ? params_.IFrameDistance : 1;
        if (in->GetFrameType() == I_PICTURE)
            pic.i_type = X264_TYPE_KEYFRAME;
        else if (pts_ % iDist == 0)
            pic.i_type = X264_TYPE_I;
        pic.i_pts = pts_++;
        PushTime(in->GetTime());
        size = x264_encoder_encode(enc_, &nals, &count, &pic, &picOut);
    }
    if (size < 0)
        return UMC_ERR_FAILED;
    // After an input, an empty result only means that x264 is holding pictures back; while
    // draining it means that none are left.
    if (size == 0) {
        out->SetDataSize(0);
        return in ? UMC_OK : UMC_ERR_NOT_ENOUGH_DATA;
    }
    // x264 hands the NAL units of one picture back as one block.
    const FrameType type = picOut.b_keyframe ? I_PICTURE : IS_X264_TYPE_B(picOut.i_type) ? B_PICTURE : P_PICTURE;
    // Because the units lie one after another, the first payload pointer with the total size
    // covers the whole picture.
    return Emit(nals[0].p_payload, size_t(size), type, out);
}

Status H264VideoEncoder::Reset()
{
    // Pictures still delayed inside x264 are dropped, so drain first to keep them. params_ stays,
    // and pts_ restarts in Open.
    if (enc_)
        x264_encoder_close(enc_);
    enc_ = nullptr;
    ClearTimes();
    return UMC_OK;
}

}  // namespace UMC
