/*
 * Turns DirectShow media types into libavformat stream parameters and feeds their samples to the
 * AVI muxer. Describe does the translation both for the check that admits a stream and for the
 * stream made when a file begins, so the two agree. Streams are added first, then Open leads
 * through Begin to the header, Write makes packets with computed timestamps, and Close writes the
 * trailer before Discard frees everything. Output goes either to m_File or through the static
 * WritePacket and Seek callbacks to a sink, whose first failure stays in m_SinkError. There is no
 * locking here, so callers must not overlap calls on one writer.
 */
#include "AviWriter.h"

#include <amvideo.h>
#include <dvdmedia.h>
#include <mmreg.h>
#include <uuids.h>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

namespace {

// Used only with a sink: libavformat gathers small writes in a buffer of this size before it calls
// WritePacket.
const int kIoBufferSize = 64 * 1024;

// The FOURCC family of subtypes: {XXXXXXXX-0000-0010-8000-00AA00389B71}.
bool IsFourccSubtype(const GUID& g)
{
    // In this family Data1 holds the fourcc or the wave format tag, so a match on everything but
    // Data1 means that Data1 can be read as a tag.
    static const BYTE tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    return g.Data2 == 0x0000 && g.Data3 == 0x0010 && memcmp(g.Data4, tail, 8) == 0;
}

bool IsRgbSubtype(const GUID& g)
{
    return g == MEDIASUBTYPE_RGB24 || g == MEDIASUBTYPE_RGB32 || g == MEDIASUBTYPE_RGB555 || g == MEDIASUBTYPE_RGB565 ||
           g == MEDIASUBTYPE_ARGB32;
}

// Frames per second from a frame time in 100 ns units, which must be above zero. A frame of 333667
// gives 30000/1001, while 400000 falls through to the reduction and gives 25/1.
AVRational FrameRateOf(REFERENCE_TIME frame)
{
    // The NTSC rates as their exact fractions, not 10^7 over rounded 100 ns.
    if (frame >= 333666 && frame <= 333667)
        return AVRational{30000, 1001};
    if (frame >= 417083 && frame <= 417084)
        return AVRational{24000, 1001};
    if (frame >= 166833 && frame <= 166834)
        return AVRational{60000, 1001};
    AVRational rate;
    // Reduces 10000000/frame to lowest terms with both parts at most 2^30, so 200000 becomes 50/1.
    av_reduce(&rate.num, &rate.den, 10000000, frame, 1 << 30);
    return rate;
}

// Copies codec data that follows a format header into par, which owns the copy and frees it with
// itself.
void SetExtradata(AVCodecParameters* par, const BYTE* data, size_t size)
{
    if (!size)
        return;
    // libavcodec requires zeroed padding after extradata because its bit readers may run past the
    // end; extradata_size leaves the padding out.
    par->extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata)
        return;
    memcpy(par->extradata, data, size);
    par->extradata_size = int(size);
}

// The stream a media type makes: codec parameters, the video's time base
// (a frame) and whether raw RGB comes bottom-up. False when AVI cannot
// hold it.
bool Describe(const GUID& major, const GUID& subtype, const GUID& formatType, const BYTE* format, size_t length,
              AVCodecParameters* par, AVRational* frameBase, bool* bottomUp)
{
    *bottomUp = false;
    if (major == MEDIATYPE_Video) {
        const BITMAPINFOHEADER* bih = nullptr;
        REFERENCE_TIME frame = 0;
        // The MPEG-1 format block begins with a VIDEOINFOHEADER and the MPEG-2 one below with a
        // VIDEOINFOHEADER2, so one cast serves each pair. The length is checked before any field
        // is read.
        if ((formatType == FORMAT_VideoInfo || formatType == FORMAT_MPEGVideo) && format &&
            length >= sizeof(VIDEOINFOHEADER)) {
            const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(format);
            bih = &vih->bmiHeader;
            frame = vih->AvgTimePerFrame;
        } else if ((formatType == FORMAT_VideoInfo2 || formatType == FORMAT_MPEG2Video) && format &&
                   length >= sizeof(VIDEOINFOHEADER2)) {
            const VIDEOINFOHEADER2* vih = reinterpret_cast<const VIDEOINFOHEADER2*>(format);
            bih = &vih->bmiHeader;
            frame = vih->AvgTimePerFrame;
        }
        DWORD tag = bih ? bih->biCompression : 0;
        int width = bih ? bih->biWidth : 0;
        int height = bih ? bih->biHeight : 0;
        const int bits = bih ? bih->biBitCount : 0;
        bool raw = false;
        if (!bih) {
            // DV from a camcorder may come without a video-info block: PAL DV.
            if (subtype != MEDIASUBTYPE_dvsd)
                return false;
            tag = MAKEFOURCC('d', 'v', 's', 'd');
            width = 720;
            height = 576;
        } else if (tag == BI_RGB || tag == BI_BITFIELDS) {
            if (subtype == MEDIASUBTYPE_MPEG2_VIDEO)
                tag = MAKEFOURCC('m', 'p', 'g', '2');
            else if (IsFourccSubtype(subtype) && !IsRgbSubtype(subtype))
                tag = subtype.Data1;
            else
                raw = true;
        }
        if (raw) {
            // Palettized and other depths are refused: a raw picture must have 16, 24 or 32 bits a
            // pixel.
            if (bits != 16 && bits != 24 && bits != 32)
                return false;
            // In a DIB a positive height means that the bottom row comes first, and a negative one
            // that the top row does. The sign has to be noted here because par->height below keeps
            // only the magnitude.
            par->codec_id = AV_CODEC_ID_RAWVIDEO;
            par->codec_tag = 0;
            *bottomUp = height > 0;
        } else {
            const AVCodecTag* tags[] = {avformat_get_riff_video_tags(), nullptr};
            par->codec_id = av_codec_get_id(tags, tag);
            // An encoder may leave its input's picture layout in the header
            // (MPEG-4 frames typed 'MP4V' over an 'I420' header): the
            // subtype says what the samples are.
            if (par->codec_id == AV_CODEC_ID_RAWVIDEO && IsFourccSubtype(subtype) && !IsRgbSubtype(subtype) &&
                subtype.Data1 != tag) {
                const AVCodecID coded = av_codec_get_id(tags, subtype.Data1);
                // Only a known compressed codec overrides the header. A subtype that is unknown or
                // is itself a raw layout leaves the header's tag in force.
                if (coded != AV_CODEC_ID_NONE && coded != AV_CODEC_ID_RAWVIDEO) {
                    tag = subtype.Data1;
                    par->codec_id = coded;
                }
            }
            if (par->codec_id == AV_CODEC_ID_NONE)
                return false;
            par->codec_tag = tag;
        }
        if (width <= 0 || height == 0)
            return false;
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->width = width;
        par->height = height < 0 ? -height : height;
        par->bits_per_coded_sample = bits;
        // A biSize above the plain header's means that codec data follows it. In a VIDEOINFOHEADER
        // the bitmap header starts at 48, so a biSize of 56 puts 16 extra bytes at offset 88 and
        // the block must be at least 104 bytes long; a block too short for its biSize gives no
        // extradata.
        if (bih && bih->biSize > sizeof(BITMAPINFOHEADER)) {
            const size_t at = size_t(reinterpret_cast<const BYTE*>(bih) - format) + sizeof(BITMAPINFOHEADER);
            const size_t extra = bih->biSize - sizeof(BITMAPINFOHEADER);
            if (at + extra <= length)
                SetExtradata(par, format + at, extra);
        }
        // A type without a frame time counts as 25 frames a second. The time base is the inverse
        // of the rate, so one tick is one frame.
        const AVRational rate = FrameRateOf(frame > 0 ? frame : 400000);
        *frameBase = AVRational{rate.den, rate.num};
        return true;
    }
    // 16 bytes reach through wBitsPerSample, the last field needed for PCM; cbSize may be absent.
    if (major != MEDIATYPE_Audio || formatType != FORMAT_WaveFormatEx || !format || length < 16)
        return false;
    WAVEFORMATEX wf = {};
    // Copying into a zeroed structure allows a block shorter than WAVEFORMATEX without reading
    // past its end.
    memcpy(&wf, format, length < sizeof(wf) ? length : sizeof(wf));
    if (length < sizeof(wf))
        wf.cbSize = 0;
    if (!wf.nChannels || !wf.nSamplesPerSec)
        return false;
    DWORD tag = wf.wFormatTag;
    if (tag == WAVE_FORMAT_EXTENSIBLE) {
        if (length < sizeof(WAVEFORMATEXTENSIBLE))
            return false;
        // For the standard wave subtypes the first GUID field is the plain format tag, so the
        // branches below handle extensible and simple formats alike.
        tag = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format)->SubFormat.Data1;
    }
    if (tag == WAVE_FORMAT_PCM) {
        switch (wf.wBitsPerSample) {
        case 8:
            par->codec_id = AV_CODEC_ID_PCM_U8;
            break;
        case 16:
            par->codec_id = AV_CODEC_ID_PCM_S16LE;
            break;
        case 24:
            par->codec_id = AV_CODEC_ID_PCM_S24LE;
            break;
        case 32:
            par->codec_id = AV_CODEC_ID_PCM_S32LE;
            break;
        default:
            return false;
        }
    } else if (tag == WAVE_FORMAT_IEEE_FLOAT) {
        par->codec_id = wf.wBitsPerSample == 64 ? AV_CODEC_ID_PCM_F64LE : AV_CODEC_ID_PCM_F32LE;
    } else {
        const AVCodecTag* tags[] = {avformat_get_riff_audio_tags(), nullptr};
        par->codec_id = av_codec_get_id(tags, tag);
        if (par->codec_id == AV_CODEC_ID_NONE)
            return false;
        // In an extensible format the cbSize bytes are the structure's own extra fields, not codec
        // data, so they are not passed on.
        if (wf.wFormatTag != WAVE_FORMAT_EXTENSIBLE && wf.cbSize && sizeof(WAVEFORMATEX) + wf.cbSize <= length)
            SetExtradata(par, format + sizeof(WAVEFORMATEX), wf.cbSize);
    }
    const bool pcm = tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT;
    // The block size must agree with the sample layout, since byte counts are turned into time
    // with it: 16-bit stereo needs 2 * 16 / 8 = 4.
    if (pcm && wf.nBlockAlign != wf.nChannels * wf.wBitsPerSample / 8)
        return false;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_tag = tag;
    par->sample_rate = int(wf.nSamplesPerSec);
    av_channel_layout_default(&par->ch_layout, wf.nChannels);
    par->bits_per_coded_sample = wf.wBitsPerSample;
    par->block_align = wf.nBlockAlign ? wf.nBlockAlign : 1;
    par->bit_rate = int64_t(wf.nAvgBytesPerSec) * 8;
    // For PCM the rate is worked out and the stated nAvgBytesPerSec is ignored: 48000 Hz with
    // 4-byte blocks gives 1536000 bits a second. Compressed audio has only the stated value, so a
    // zero there makes the type unstorable.
    if (pcm)
        par->bit_rate = int64_t(wf.nSamplesPerSec) * wf.nBlockAlign * 8;
    return par->bit_rate > 0;
}

}  // namespace

CAviWriter::CAviWriter() = default;

// Destroying an open writer still finishes its file, but the result is lost; call Close to learn
// of a failure. A sink must therefore outlive the open file.
CAviWriter::~CAviWriter()
{
    Close();
}

// Runs the full translation on throwaway parameters and keeps only the verdict.
bool CAviWriter::CanStore(const AM_MEDIA_TYPE& type)
{
    AVCodecParameters* par = avcodec_parameters_alloc();
    if (!par)
        return false;
    AVRational frame = {};
    bool bottomUp = false;
    const bool ok =
        Describe(type.majortype, type.subtype, type.formattype, type.pbFormat, type.cbFormat, par, &frame, &bottomUp);
    avcodec_parameters_free(&par);
    return ok;
}

// The returned index is the position in m_Streams and also libavformat's stream index, because
// Begin creates the streams in the same order. Adding is refused while a file is open, as the
// header already fixes the set of streams.
int CAviWriter::AddStream(const AM_MEDIA_TYPE& type)
{
    if (IsOpen() || !CanStore(type))
        return -1;
    Stream s;
    s.major = type.majortype;
    s.subtype = type.subtype;
    s.formatType = type.formattype;
    // The format block is copied because Begin describes the stream again later, when the caller's
    // media type may be gone.
    if (type.pbFormat && type.cbFormat)
        s.format.assign(type.pbFormat, type.pbFormat + type.cbFormat);
    if (type.majortype == MEDIATYPE_Audio) {
        const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
        s.bytesPerSecond = wf->nAvgBytesPerSec;
        s.blockAlign = wf->nBlockAlign ? wf->nBlockAlign : 1;
        // The rate is computed from the block size rather than taken from the type, so a wrong or
        // zero average does not skew the timestamps.
        if (wf->wFormatTag == WAVE_FORMAT_PCM || wf->wFormatTag == WAVE_FORMAT_IEEE_FLOAT ||
            wf->wFormatTag == WAVE_FORMAT_EXTENSIBLE)
            s.bytesPerSecond = wf->nSamplesPerSec * s.blockAlign;
    }
    m_Streams.push_back(std::move(s));
    return int(m_Streams.size()) - 1;
}

void CAviWriter::Reset()
{
    Close();
    m_Streams.clear();
}

void CAviWriter::SetInterleaved(bool byTime, REFERENCE_TIME preroll)
{
    m_bInterleaved = byTime;
    m_Preroll = preroll > 0 ? preroll : 0;
}

HRESULT CAviWriter::Open(const std::wstring& path)
{
    if (path.empty())
        return E_INVALIDARG;
    // A length of -1 makes both calls include the terminating null, so the converted buffer can be
    // passed on as a C string.
    const int n = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> utf8(size_t(n > 0 ? n : 1));
    WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, utf8.data(), n, nullptr, nullptr);
    return Begin(utf8.data());
}

HRESULT CAviWriter::Open(IAviByteSink* sink)
{
    if (!sink)
        return E_POINTER;
    m_pSink = sink;
    return Begin(nullptr);
}

// Opens the muxer on a file when path is given and on m_pSink when it is null. Each failure after
// the context exists goes through Discard, so the writer is left closed and can be opened again
// with the same streams.
HRESULT CAviWriter::Begin(const char* path)
{
    Close();
    if (m_Streams.empty())
        return E_FAIL;
    if (avformat_alloc_output_context2(&m_pFormat, nullptr, "avi", path) < 0 || !m_pFormat)
        return E_FAIL;
    m_bFlipRgb = false;
    for (Stream& s : m_Streams) {
        AVStream* st = avformat_new_stream(m_pFormat, nullptr);
        if (!st) {
            Discard();
            return E_OUTOFMEMORY;
        }
        AVRational frame = {1, 25};
        bool bottomUp = false;
        Describe(s.major, s.subtype, s.formatType, s.format.data(), s.format.size(), st->codecpar, &frame, &bottomUp);
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            st->time_base = frame;
            st->avg_frame_rate = AVRational{frame.den, frame.num};
        } else {
            st->time_base = AVRational{1, st->codecpar->sample_rate};
        }
        // Only a codec with a fixed frame duration gets a parser; for PCM the duration is 0 here
        // and samples pass through whole. Write chooses its route by the parser alone.
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && av_get_audio_frame_duration2(st->codecpar, 0) > 0) {
            s.parser = av_parser_init(st->codecpar->codec_id);
            s.parsing = s.parser ? avcodec_alloc_context3(nullptr) : nullptr;
            if (s.parsing) {
                s.parsing->codec_type = AVMEDIA_TYPE_AUDIO;
                s.parsing->codec_id = st->codecpar->codec_id;
                st->codecpar->block_align = 0;
                s.framed = true;
            } else if (s.parser) {
                // A parser cannot run without its codec context, so it is dropped and the stream's
                // samples go out uncut.
                av_parser_close(s.parser);
                s.parser = nullptr;
            }
        }
        m_bFlipRgb = m_bFlipRgb || bottomUp;
        s.intraOnly = st->codecpar->codec_id == AV_CODEC_ID_RAWVIDEO || st->codecpar->codec_id == AV_CODEC_ID_DVVIDEO;
        // Streams outlive Close, so the counters restart here for the next file to begin at time
        // zero.
        s.units = 0;
        s.lastPts = -1;
        s.framed = false;
    }
    m_Position = m_Size = 0;
    m_SinkError = S_OK;
    if (path) {
        if (m_File.open(path, &m_pFormat->pb) < 0) {
            const HRESULT hr = WriteFailure(E_FAIL);
            Discard();
            return hr;
        }
    } else {
        uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
        // Once the context exists it owns the buffer; if it could not be made, the buffer is still
        // ours and is freed below.
        m_pIo = buffer ? avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, WritePacket, Seek) : nullptr;
        if (!m_pIo) {
            av_free(buffer);
            Discard();
            return E_OUTOFMEMORY;
        }
        m_pIo->seekable = AVIO_SEEKABLE_NORMAL;
        m_pFormat->pb = m_pIo;
        m_pFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    // libavformat takes the preload in microseconds and m_Preroll is in 100 ns units, so half a
    // second goes from 5000000 to 500000.
    m_pFormat->audio_preload = int(m_Preroll / 10);
    AVDictionary* options = nullptr;
    // Bottom-up RGB is stored as it comes, marked by a positive height.
    if (m_bFlipRgb)
        av_dict_set(&options, "flipped_raw_rgb", "1", 0);
    const int header = avformat_write_header(m_pFormat, &options);
    av_dict_free(&options);
    // The sink's own error is checked too and is the one returned, since libavformat's code would
    // say less about the cause.
    if (header < 0 || FAILED(m_SinkError)) {
        Discard();
        return FAILED(m_SinkError) ? m_SinkError : E_FAIL;
    }
    return S_OK;
}

HRESULT CAviWriter::Write(int stream, const BYTE* data, long length, bool keyFrame)
{
    if (!m_pFormat)
        return VFW_E_WRONG_STATE;
    if (stream < 0 || stream >= int(m_Streams.size()) || (!data && length > 0))
        return E_INVALIDARG;
    // An empty sample succeeds without making a chunk and does not advance the stream's time.
    if (length <= 0)
        return S_OK;
    if (m_Streams[size_t(stream)].parser)
        return WriteFrames(stream, data, length);
    return WritePacket(stream, data, length, keyFrame);
}

// Feeds the bytes to the parser, which holds an incomplete frame until a later call completes it.
// One sample may thus yield no chunk or several, and each frame is written as a key frame.
HRESULT CAviWriter::WriteFrames(int stream, const BYTE* data, long length)
{
    // A null length flushes the frame the parser holds.
    Stream& s = m_Streams[size_t(stream)];
    // The body must run once even for a length of zero, since that is how Close gets the last
    // frame out.
    do {
        uint8_t* frame = nullptr;
        int frameLength = 0;
        const int used = av_parser_parse2(s.parser, s.parsing, &frame, &frameLength, data, int(length), AV_NOPTS_VALUE,
                                          AV_NOPTS_VALUE, 0);
        if (used < 0)
            return E_FAIL;
        data += used;
        length -= used;
        if (frameLength > 0) {
            const HRESULT hr = WritePacket(stream, frame, frameLength, true);
            if (FAILED(hr))
                return hr;
        } else if (used == 0) {
            break;
        }
    } while (length > 0);
    return S_OK;
}

HRESULT CAviWriter::WritePacket(int stream, const BYTE* data, long length, bool keyFrame)
{
    Stream& s = m_Streams[size_t(stream)];
    AVStream* st = m_pFormat->streams[stream];
    AVPacket* packet = av_packet_alloc();
    if (!packet || av_new_packet(packet, int(length)) < 0) {
        av_packet_free(&packet);
        return E_OUTOFMEMORY;
    }
    // The packet needs its own copy: the interleaving muxer may hold it long after the caller's
    // sample buffer is reused.
    memcpy(packet->data, data, size_t(length));
    packet->stream_index = stream;
    int64_t pts;
    if (s.major == MEDIATYPE_Video || s.framed) {
        // One chunk a frame, in the order they come.
        pts = s.units++;
        packet->duration = 1;
        if (keyFrame || s.intraOnly)
            packet->flags |= AV_PKT_FLAG_KEY;
    } else {
        // Audio's time is the bytes before it at the format's byte rate.
        pts = s.bytesPerSecond ? av_rescale(s.units, st->time_base.den, int64_t(s.bytesPerSecond) * st->time_base.num)
                               : s.lastPts + 1;
        s.units += length;
        packet->flags |= AV_PKT_FLAG_KEY;
    }
    // Timestamps must rise strictly. Short pieces of audio can round to the same tick, and the
    // later one is then moved on by one.
    if (pts <= s.lastPts)
        pts = s.lastPts + 1;
    s.lastPts = pts;
    packet->pts = packet->dts = pts;
    // The interleaving call takes over the packet's data and the direct call does not; freeing the
    // packet afterwards is right for both.
    const int written =
        m_bInterleaved ? av_interleaved_write_frame(m_pFormat, packet) : av_write_frame(m_pFormat, packet);
    av_packet_free(&packet);
    if (FAILED(m_SinkError))
        return m_SinkError;
    return written < 0 ? E_FAIL : S_OK;
}

int64_t CAviWriter::Written(int stream) const
{
    if (stream < 0 || stream >= int(m_Streams.size()))
        return 0;
    const Stream& s = m_Streams[size_t(stream)];
    // Audio is counted in bytes, so 19200 bytes in 4-byte blocks make 4800. The counters survive
    // Close and can still be read then.
    return s.major == MEDIATYPE_Video || s.framed ? s.units : s.units / s.blockAlign;
}

// Finishes the file in a fixed order: held frames first, as they are still packets, then the
// trailer, then the buffered bytes. A failing step does not stop the later ones, so everything is
// released in any case, and the sink's or system's error replaces a plain E_FAIL.
HRESULT CAviWriter::Close()
{
    if (!m_pFormat)
        return S_OK;
    HRESULT hr = S_OK;
    for (size_t i = 0; i < m_Streams.size(); ++i)
        if (m_Streams[i].parser && FAILED(WriteFrames(int(i), nullptr, 0)))
            hr = E_FAIL;
    if (av_write_trailer(m_pFormat) < 0)
        hr = E_FAIL;
    // Bytes still in the buffer reach the sink only now, so m_SinkError is final only after this
    // flush.
    if (m_pFormat->pb)
        avio_flush(m_pFormat->pb);
    if (FAILED(m_SinkError))
        hr = m_SinkError;
    if (!m_pIo && m_pFormat->pb && m_File.close(&m_pFormat->pb) < 0)
        hr = WriteFailure(E_FAIL);
    Discard();
    return hr;
}

HRESULT CAviWriter::WriteFailure(HRESULT hr) const
{
    return m_File.error() ? HRESULT_FROM_WIN32(m_File.error()) : hr;
}

// Frees everything that belongs to an open file without writing a trailer, and works on a
// half-built one. The stream list stays; only its parsers go.
void CAviWriter::Discard()
{
    for (Stream& s : m_Streams) {
        if (s.parser)
            av_parser_close(s.parser);
        s.parser = nullptr;
        avcodec_free_context(&s.parsing);
    }
    if (m_pFormat) {
        if (m_pIo) {
            // The buffer is freed through the context because libavformat may have replaced the
            // one Begin allocated; freeing the context does not free it.
            av_freep(&m_pIo->buffer);
            avio_context_free(&m_pIo);
            m_pFormat->pb = nullptr;
        } else if (m_pFormat->pb) {
            m_File.close(&m_pFormat->pb);
        }
        avformat_free_context(m_pFormat);
        m_pFormat = nullptr;
    }
    m_pSink = nullptr;
}

// libavformat's write callback for a sink. After the first failure nothing more reaches the sink,
// so the stored error remains the original cause.
int CAviWriter::WritePacket(void* opaque, uint8_t* data, int size)
{
    CAviWriter* self = static_cast<CAviWriter*>(opaque);
    if (FAILED(self->m_SinkError))
        return AVERROR(EIO);
    const HRESULT hr = self->m_pSink->WriteAt(self->m_Position, data, size);
    if (FAILED(hr)) {
        self->m_SinkError = hr;
        return AVERROR(EIO);
    }
    self->m_Position += size;
    // The size is the furthest byte written; patching the headers at earlier positions does not
    // reduce it.
    if (self->m_Position > self->m_Size)
        self->m_Size = self->m_Position;
    return size;
}

// Moves only the position for the next WriteAt; the sink is not called. With 1000 bytes written,
// SEEK_END and -100 give 900.
int64_t CAviWriter::Seek(void* opaque, int64_t offset, int whence)
{
    CAviWriter* self = static_cast<CAviWriter*>(opaque);
    // AVSEEK_FORCE is a hint that may be combined with the origin and must be masked off before
    // comparing. AVSEEK_SIZE asks for the size and leaves the position alone.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return self->m_Size;
    case SEEK_SET:
        self->m_Position = offset;
        break;
    case SEEK_CUR:
        self->m_Position += offset;
        break;
    case SEEK_END:
        self->m_Position = self->m_Size + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (self->m_Position < 0)
        self->m_Position = 0;
    return self->m_Position;
}
