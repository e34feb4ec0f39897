/*
 * Decodes compressed pictures with libavcodec and writes each, scaled to the caller's size, as
 * bottom-up 24-bit BGR rows. The codec opens on the first Decode and stays open, so later pictures
 * can build on earlier ones. New extra data closes it, and the next Decode opens it again, while
 * Reset only flushes it. The scaler is kept apart from the codec and lasts until the picture's
 * size or format or the output size changes.
 */
#include "AvPictureDecoder.h"

#include <MediaLibraryLog.h>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

CAvPictureDecoder::CAvPictureDecoder(int codecId) : m_codecId(codecId)
{
}

CAvPictureDecoder::~CAvPictureDecoder()
{
    Close();
    sws_freeContext(m_sws);
}

void CAvPictureDecoder::Close()
{
    // These calls accept null and set the pointers to null, so Close also cleans up a
    // half-finished Open and may be repeated.
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codec);
}

void CAvPictureDecoder::SetExtraData(const uint8_t* data, size_t length)
{
    // Null data gives an empty range whatever the length, which clears the stored bytes.
    m_extra.assign(data, data + (data ? length : 0));
    Close();
}

void CAvPictureDecoder::Reset()
{
    if (m_codec)
        avcodec_flush_buffers(m_codec);
}

bool CAvPictureDecoder::Open()
{
    if (m_codec)
        return true;
    RouteMediaLibraryLogToTrace();
    const AVCodec* codec = avcodec_find_decoder(static_cast<AVCodecID>(m_codecId));
    if (!codec)
        return false;
    m_codec = avcodec_alloc_context3(codec);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_codec || !m_frame || !m_packet) {
        Close();
        return false;
    }
    // One thread: frame threading would hold pictures back, and the
    // filters deliver one picture per sample they receive.
    m_codec->thread_count = 1;
    if (!m_extra.empty()) {
        // The codec context owns this buffer and frees it with av_free, so it must come from
        // libavutil's allocator; the zeroed tail is padding the decoder may read past the end.
        m_codec->extradata = static_cast<uint8_t*>(av_mallocz(m_extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!m_codec->extradata) {
            Close();
            return false;
        }
        std::memcpy(m_codec->extradata, m_extra.data(), m_extra.size());
        m_codec->extradata_size = static_cast<int>(m_extra.size());
    }
    if (avcodec_open2(m_codec, codec, nullptr) < 0) {
        Close();
        return false;
    }
    return true;
}

CAvPictureDecoder::Result CAvPictureDecoder::Decode(const uint8_t* data, size_t length, uint8_t* rgb, int width,
                                                    int height)
{
    if (!data || length == 0 || length > 0x10000000 || !rgb || width <= 0 || height <= 0 || !Open())
        return Damaged;
    // Decoders may read beyond the packet's end, so the input is copied into a buffer with zeroed
    // padding.
    std::vector<uint8_t> padded(length + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(padded.data(), data, length);
    m_packet->data = padded.data();
    m_packet->size = static_cast<int>(length);
    const int sent = avcodec_send_packet(m_codec, m_packet);
    // The packet only borrowed the local buffer, so it must not keep the pointer after this call.
    m_packet->data = nullptr;
    m_packet->size = 0;
    if (sent < 0 && sent != AVERROR(EAGAIN))
        return Damaged;
    const int received = avcodec_receive_frame(m_codec, m_frame);
    // The decoder needs more input before it can give a picture, which is not an error.
    if (received == AVERROR(EAGAIN))
        return NoPicture;
    if (received < 0)
        return Damaged;
    const bool converted = Convert(rgb, width, height);
    av_frame_unref(m_frame);
    return converted ? Picture : Damaged;
}

bool CAvPictureDecoder::Convert(uint8_t* rgb, int width, int height)
{
    if (m_frame->width <= 0 || m_frame->height <= 0)
        return false;
    if (!m_sws || m_swsWidth != m_frame->width || m_swsHeight != m_frame->height || m_swsFormat != m_frame->format ||
        m_outWidth != width || m_outHeight != height) {
        sws_freeContext(m_sws);
        m_sws = sws_getContext(m_frame->width, m_frame->height, static_cast<AVPixelFormat>(m_frame->format), width,
                               height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        m_swsWidth = m_frame->width;
        m_swsHeight = m_frame->height;
        m_swsFormat = m_frame->format;
        m_outWidth = width;
        m_outHeight = height;
    }
    if (!m_sws)
        return false;
    // Bottom-up: the last row first, walked with a negative stride.
    const int stride = (width * 3 + 3) & ~3;
    // Rows are padded to four bytes: width 5 gives 15 bytes and a stride of 16, so at height 4
    // writing starts at byte 48 and steps back to 0. The caller's buffer must hold stride times
    // height bytes.
    uint8_t* planes[1] = {rgb + static_cast<size_t>(stride) * (height - 1)};
    int strides[1] = {-stride};
    sws_scale(m_sws, m_frame->data, m_frame->linesize, 0, m_frame->height, planes, strides);
    return true;
}
