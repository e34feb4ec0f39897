/*
 * Hands out a file's compressed video packets unchanged, after checking that the stream already
 * has the wanted codec and frame size. Open must succeed before Start or Next is called; Start
 * seeks and Next then reads on from there. Both shift times by the file's own start time, so media
 * time 0 is where the file begins.
 */
#include "PacketReader.h"
#include "SourceFile.h"

#include <dshow.h>
#include <dvdmedia.h>
#include <uuids.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// REFERENCE_TIME counts 100 ns units; as a time base it lets av_rescale_q convert without floating
// point.
const AVRational kRefTime = {1, 10000000};

// The codec a type's FOURCC names, as AVI files name it.
AVCodecID CodecOfType(const AM_MEDIA_TYPE& type, LONG* width, LONG* height)
{
    const BITMAPINFOHEADER* bmi = nullptr;
    // cbFormat is checked before each cast. Any other format block yields no codec, which makes
    // Open refuse the file.
    if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER))
        bmi = &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
    else if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
        bmi = &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
    if (!bmi)
        return AV_CODEC_ID_NONE;
    *width = bmi->biWidth;
    *height = bmi->biHeight < 0 ? -bmi->biHeight : bmi->biHeight;
    const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
    // With biCompression 0 the code is taken from the subtype, whose first field holds the FOURCC
    // in FOURCC-based GUIDs.
    return av_codec_get_id(tables, bmi->biCompression ? bmi->biCompression : type.subtype.Data1);
}

}  // namespace

PacketReader::~PacketReader()
{
    // Both calls accept null, so this also works after a failed Open or none.
    av_packet_free(&m_packet);
    avformat_close_input(&m_format);
}

bool PacketReader::Open(const std::wstring& file, const AM_MEDIA_TYPE& type)
{
    if (!OpenSourceFile(file, &m_format, m_error))
        return false;
    m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_stream < 0) {
        m_error = "no video stream";
        return false;
    }
    const AVCodecParameters* par = m_format->streams[m_stream]->codecpar;
    LONG width = 0, height = 0;
    const AVCodecID wanted = CodecOfType(type, &width, &height);
    // The packets are passed on as they are, so nothing later could scale or convert a mismatch.
    if (wanted == AV_CODEC_ID_NONE || wanted != par->codec_id || width != par->width || height != par->height) {
        m_error = "the video is not in the group's recompress format";
        return false;
    }
    m_packet = av_packet_alloc();
    return m_packet != nullptr;
}

bool PacketReader::Start(REFERENCE_TIME t)
{
    const AVStream* st = m_format->streams[m_stream];
    // With a 1/90000 time base, t = 20000000 (2 s) becomes 180000; a file starting at 1 s adds
    // 90000, giving 270000.
    int64_t ts = av_rescale_q(t < 0 ? 0 : t, kRefTime, st->time_base);
    if (m_format->start_time != AV_NOPTS_VALUE)
        ts += av_rescale_q(m_format->start_time, AVRational{1, AV_TIME_BASE}, st->time_base);
    return av_seek_frame(m_format, m_stream, ts, AVSEEK_FLAG_BACKWARD) >= 0;
}

bool PacketReader::Next(Packet& out)
{
    const AVStream* st = m_format->streams[m_stream];
    while (av_read_frame(m_format, m_packet) >= 0) {
        // Packets of other streams must be released too before the next read.
        if (m_packet->stream_index != m_stream) {
            av_packet_unref(m_packet);
            continue;
        }
        // Packets come in stored order, so with reordered frames the times can step back from one
        // packet to the next.
        int64_t pts = m_packet->pts != AV_NOPTS_VALUE ? m_packet->pts : m_packet->dts;
        out.time = pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts, st->time_base, kRefTime);
        if (m_format->start_time != AV_NOPTS_VALUE)
            out.time -= av_rescale_q(m_format->start_time, AVRational{1, AV_TIME_BASE}, kRefTime);
        out.key = (m_packet->flags & AV_PKT_FLAG_KEY) != 0;
        // Copied, because the packet's buffer is given up on the next line.
        out.data.assign(m_packet->data, m_packet->data + m_packet->size);
        av_packet_unref(m_packet);
        return true;
    }
    // A read error ends the stream just as the end of the file does.
    return false;
}
