/*
 * Works on single DV frames held in memory: tells their size from the header, pulls out their PCM
 * audio through libavformat, and decodes their picture to RGB. DvFrameSize is the gate for the
 * other two, which refuse data it does not recognise. The audio path lets the demuxer read the
 * caller's buffer through a pair of callbacks, so no file is involved.
 */
#include "DvFrame.h"

#include <MediaLibraryLog.h>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

size_t DvFrameSize(const uint8_t* data, size_t length)
{
    // The header DIF block: section type 0 in the top bits of byte 0, and
    // the DSF flag (bit 7 of byte 3) telling 625 from 525 lines.
    if (!data || length < 80 || (data[0] & 0xE0) != 0)
        return 0;
    // A frame has 12 DIF sequences for 625 lines or 10 for 525, each of 150 blocks of 80 bytes: 12
    // * 150 * 80 = 144000. The size comes from the header alone; length is tested only for the
    // first block.
    return (data[3] & 0x80) ? 144000 : 120000;
}

namespace {

struct MemoryReader {
    const uint8_t* data;
    size_t length;
    size_t at;
};

int ReadMemory(void* opaque, uint8_t* buffer, int size)
{
    MemoryReader* r = static_cast<MemoryReader*>(opaque);
    const size_t left = r->length - r->at;
    // The end is reported as AVERROR_EOF, the code libavformat expects, not as a read of 0 bytes.
    if (left == 0)
        return AVERROR_EOF;
    // With a 32768-byte request, a frame of 144000 bytes is served as four full reads and one of
    // 12928.
    const size_t n = static_cast<size_t>(size) < left ? static_cast<size_t>(size) : left;
    std::memcpy(buffer, r->data + r->at, n);
    r->at += n;
    return static_cast<int>(n);
}

int64_t SeekMemory(void* opaque, int64_t offset, int whence)
{
    MemoryReader* r = static_cast<MemoryReader*>(opaque);
    // AVSEEK_SIZE asks for the total size and must not move the position.
    if (whence == AVSEEK_SIZE)
        return static_cast<int64_t>(r->length);
    int64_t base = whence == SEEK_CUR ? static_cast<int64_t>(r->at) : whence == SEEK_END ? r->length : 0;
    const int64_t to = base + offset;
    // A position equal to the length is allowed, and the next read then reports the end. A refused
    // seek leaves the position as it was.
    if (to < 0 || to > static_cast<int64_t>(r->length))
        return -1;
    r->at = static_cast<size_t>(to);
    return to;
}

}  // namespace

bool ExtractDvAudio(const uint8_t* frame, size_t length, DvAudio& audio)
{
    audio = DvAudio();
    if (DvFrameSize(frame, length) == 0)
        return false;
    // Points into the caller's frame without copying it, so the frame must stay valid until this
    // function returns.
    MemoryReader reader = {frame, length, 0};
    const int bufferSize = 32768;
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(bufferSize));
    if (!buffer)
        return false;
    AVIOContext* io = avio_alloc_context(buffer, bufferSize, 0, &reader, ReadMemory, nullptr, SeekMemory);
    if (!io) {
        // The buffer passes to the context only on success, so here it is still ours to free.
        av_free(buffer);
        return false;
    }
    RouteMediaLibraryLogToTrace();
    AVFormatContext* format = avformat_alloc_context();
    bool ok = false;
    if (format) {
        // Set before the open, which makes this caller-owned I/O: closing the format leaves io
        // alone, and it is freed at the end.
        format->pb = io;
        const AVInputFormat* dv = av_find_input_format("dv");
        if (avformat_open_input(&format, nullptr, dv, nullptr) == 0) {
            AVPacket* packet = av_packet_alloc();
            while (packet && av_read_frame(format, packet) >= 0) {
                AVStream* stream = format->streams[packet->stream_index];
                if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
                    stream->codecpar->codec_id == AV_CODEC_ID_PCM_S16LE && packet->size > 0) {
                    audio.rate = stream->codecpar->sample_rate;
                    audio.channels = stream->codecpar->ch_layout.nb_channels;
                    const int16_t* pcm = reinterpret_cast<const int16_t*>(packet->data);
                    // The packet size is in bytes and a sample has two: 7680 bytes append 3840
                    // values, or 1920 for each of two channels.
                    audio.pcm.insert(audio.pcm.end(), pcm, pcm + packet->size / 2);
                    ok = true;
                }
                av_packet_unref(packet);
            }
            av_packet_free(&packet);
            avformat_close_input(&format);
        } else {
            // A failed open has already freed the context and set format to null, which this call
            // accepts.
            avformat_free_context(format);
        }
    }
    // Freed through io, since libavformat may have replaced the buffer allocated above, and before
    // the context that holds the pointer.
    av_freep(&io->buffer);
    avio_context_free(&io);
    return ok && audio.rate > 0 && audio.channels > 0;
}

CDvPictureDecoder::CDvPictureDecoder() : m_picture(AV_CODEC_ID_DVVIDEO)
{
}

bool CDvPictureDecoder::Decode(const uint8_t* frame, size_t length, uint8_t* rgb, int width, int height)
{
    if (DvFrameSize(frame, length) == 0)
        return false;
    // Any decoder result other than Picture counts as failure.
    return m_picture.Decode(frame, length, rgb, width, height) == CAvPictureDecoder::Picture;
}
