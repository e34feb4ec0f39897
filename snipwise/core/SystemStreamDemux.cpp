// Demultiplexing of a program stream into its video and audio elementary
// streams, with the side files that give every picture and audio frame
// its time stamps.
#include "snipwise/SystemStream.h"

#include "mpegcore/AudioRates.h"
#include "mpegcore/StartCodes.h"

#include "snipwise/AudioFrameHeader.h"
#include "snipwise/HugeFile.h"
#include "snipwise/PictureHeader.h"
#include "snipwise/StartCodes.h"
#include "CutState.h"
#include "StartCodeScan.h"
#include "DebugTrace.h"

#include <stdio.h>
#include <string.h>

#include <vector>

namespace qorv {

namespace {

// Finds the pictures in the video written, across packets, and gives each
// its PTS and DTS: the packet's stamps for the first picture that begins
// in a stamped packet, otherwise the DTS one frame on and the PTS from the
// temporal reference within its group (B pictures: their DTS).
class PictureClock {
public:
    PictureClock(hugefile* side, double rate) : m_side(side), m_frame(rate > 0 ? 90000.0 / rate : 3600.0) {}
    void packet(const unsigned char* b, int n, const PacketHeader* stamped)
    {
        m_stamp = stamped;
        for (int i = 0; i < n; ++i) {
            const unsigned char c = b[i];
            if (m_need > 0) {
                m_header[2 - m_need] = c;
                if (--m_need == 0)
                    picture();
                continue;
            }
            if (m_scanner.found) {
                if (c == mpegcore::kPictureStartCode)
                    m_need = 2;
                else if (c == mpegcore::kGroupStartCode)
                    m_haveBase = false;
                // The code byte itself may begin the next prefix.
                m_scanner = mpegcore::StartCodeScanner();
                m_scanner.push(c);
                continue;
            }
            m_scanner.found = m_scanner.push(c);
        }
    }
    int pictures() const { return m_count; }

private:
    void picture()
    {
        const int tref = m_header[0] << 2 | m_header[1] >> 6;
        const int type = (m_header[1] >> 3) & 7;
        double pts, dts;
        if (m_stamp) {
            pts = (double)m_stamp->getPTS()->ticks();
            dts = (double)m_stamp->getDTS()->ticks();
            m_stamp = nullptr;
            if (!m_haveBase) {
                m_base = pts - tref * m_frame;
                m_haveBase = true;
            }
        } else {
            dts = m_count ? m_lastDts + m_frame : 0;
            pts = type == PICTURE_B ? dts : m_haveBase ? m_base + tref * m_frame : dts + m_frame;
        }
        m_lastDts = dts;
        if (m_side) {
            char line[64];
            const int n = snprintf(line, sizeof line, "%d:%d:%d\n", m_count, (int)(pts / 90), (int)(dts / 90));
            m_side->write(line, n);
        }
        DbgLog((LOG_TRACE, 4, "Picture: %d PTS: %d ms DTS: %d ms", m_count, (int)(pts / 90), (int)(dts / 90)));
        ++m_count;
    }

    hugefile* m_side;
    double m_frame;
    const PacketHeader* m_stamp = nullptr;
    mpegcore::StartCodeScanner m_scanner;
    int m_need = 0;
    unsigned char m_header[2] = {0, 0};
    int m_count = 0;
    double m_lastDts = 0;
    double m_base = 0;
    bool m_haveBase = false;
};

// Counts the audio frames by their headers and gives each its PTS: the
// packet's for the first frame that begins in a stamped packet, else the
// previous one plus a frame's duration.
class FrameClock {
public:
    FrameClock(hugefile* side, bool ac3) : m_side(side), m_ac3(ac3) {}
    void packet(const unsigned char* b, int n, const PacketHeader* stamped)
    {
        bool stampUsed = stamped == nullptr;
        const __int64 start = m_position;
        // The carried bytes of a header that ran past the last packet, then this one.
        std::vector<unsigned char> bytes(m_carry.begin(), m_carry.end());
        bytes.insert(bytes.end(), b, b + n);
        const __int64 base = start - (__int64)m_carry.size();
        m_carry.clear();
        while (m_next - base < (__int64)bytes.size()) {
            const __int64 at = m_next - base;
            if (at + 5 > (__int64)bytes.size()) {
                m_carry.assign(bytes.begin() + at, bytes.end());
                break;
            }
            const int size = cut::audioFrameBytes(&bytes[at], m_ac3);
            if (size <= 0) {
                ++m_next;  // lost: look for the next header
                continue;
            }
            if (!m_rate)
                setRate(&bytes[at]);
            double pts = m_count ? m_lastPts + m_duration : 0;
            if (!stampUsed && m_next >= start) {
                pts = (double)stamped->getPTS()->ticks();
                stampUsed = true;
            }
            m_lastPts = pts;
            if (m_side) {
                char line[96];
                const int k = snprintf(line, sizeof line, "%d:%d:%d (%d, %lld)\n", m_count, (int)(pts / 90),
                                       (int)(pts / 90), size, (__int64)m_next);
                m_side->write(line, k);
            }
            DbgLog((LOG_TRACE, 4, "Audio Frame: %d PTS: %d ms (%d)", m_count, (int)(pts / 90), size));
            ++m_count;
            m_next += size;
        }
        m_position = start + n;
    }

private:
    void setRate(const unsigned char* h)
    {
        if (m_ac3) {
            m_rate = mpegcore::kAc3SampleRates[h[4] >> 6];
            m_duration = 1536.0 * 90000.0 / m_rate;
        } else {
            m_rate = mpegAudioSamplingRates[(h[2] >> 2) & 3][0];
            const int layer = mpegAudioLayers[(h[1] >> 1) & 3];
            m_duration = (layer == 1 ? 384.0 : 1152.0) * 90000.0 / m_rate;
        }
    }

    hugefile* m_side;
    bool m_ac3;
    std::vector<unsigned char> m_carry;
    __int64 m_position = 0;  // bytes written before this packet
    __int64 m_next = 0;      // where the next frame begins
    int m_count = 0;
    int m_rate = 0;
    double m_duration = 0;
    double m_lastPts = 0;
};

}  // namespace

int SystemStream::demuxAudioVideo(hugefile* audio, hugefile* video, ProgressCallback callback)
{
    DbgLog((LOG_TRACE, 1, "SystemStream: demuxAudioVideo"));
    return demuxStreams(audio, video, nullptr, nullptr, callback);
}

int SystemStream::demux(hugefile* audio, hugefile* video, hugefile* videoSide, hugefile* audioSide,
                        ProgressCallback callback)
{
    return demuxStreams(audio, video, videoSide, audioSide, callback);
}

// One audio stream is taken, the first met (0xC0..0xDF, or an AC-3
// substream of private stream 1). The video begins at its first sequence
// header and the audio at its first frame, so that both elementary
// streams start cleanly.
int SystemStream::demuxStreams(hugefile* audio, hugefile* video, hugefile* videoSide, hugefile* audioSide,
                               ProgressCallback callback)
{
    if (!m_file || !m_file->isOpen())
        return SW_ERR_NOT_OPEN;
    reset();
    const __int64 size = m_file->size();
    int type = m_mpegType;
    DbgLog((LOG_TRACE, 1, type == PACK_MPEG1 ? "SystemStream: Mpeg1 demux" : "SystemStream: Mpeg2 demux"));
    int audioKey = -1;
    bool ac3 = false;
    bool videoStarted = false, audioStarted = false;
    PictureClock pictures(videoSide, m_frameRate);
    FrameClock* frames = nullptr;
    std::vector<unsigned char> payload;
    int lastPercent = -1;
    int result = 0;
    for (;;) {
        const int code = scan::nextCodeByte(m_file);
        if (code < 0) {
            DbgLog((LOG_TRACE, 1, "SystemStream: Demux: EOF"));
            break;
        }
        if (code == mpegcore::kPackHeaderCode) {
            PackHeader pack;
            const int t = pack.read(m_file);
            if (t < 0)
                break;
            if (type < 0)
                type = t;
            continue;
        }
        if (code < mpegcore::kSystemHeaderCode)
            continue;
        const bool isVideo = code == mpegcore::kVideoStreamId;
        const bool isAudio = mpegcore::isAudioStreamId(code) || code == mpegcore::kPrivateStream1Id;
        if (!isVideo && !isAudio) {
            unsigned char field[2];
            if (m_file->read(field, 2) != 2)
                break;
            m_file->skip(field[0] << 8 | field[1]);
            continue;
        }
        PacketHeader header;
        const int r = header.read(m_file, 0x100 + code);
        if (r < 0) {
            result = SW_ERR_EOF;
            break;
        }
        const __int64 end = header.bodyEnd() < size ? header.bodyEnd() : size;
        __int64 from = m_file->tell();
        int key = code;
        if (code == mpegcore::kPrivateStream1Id) {
            unsigned char sub = 0;
            if (from >= end || !m_file->readByte(&sub) || sub < 0x80 || sub > 0x87) {
                m_file->seek(header.bodyEnd());
                continue;
            }
            key = 0x100 | sub;
            from += 4;  // the substream header
        }
        if (isAudio && audioKey < 0) {
            audioKey = key;
            ac3 = code == mpegcore::kPrivateStream1Id;
            frames = new FrameClock(audioSide, ac3);
        }
        if (isAudio && key != audioKey) {
            m_file->seek(header.bodyEnd());
            continue;
        }
        const __int64 start = from;
        if (isAudio && !audioStarted) {
            const __int64 sync = cut::findAudioSync(m_file, from, end, ac3);
            from = sync < 0 ? end : sync;
            audioStarted = sync >= 0;
        }
        if (isVideo && !videoStarted) {
            m_file->seek(from);
            for (int c; (c = scan::nextCodeByte(m_file, end)) >= 0;)
                if (c == 0xB3) {
                    from = m_file->tell() - 4;
                    videoStarted = true;
                    break;
                }
            if (!videoStarted)
                from = end;
        }
        payload.resize(end > from ? (size_t)(end - from) : 0);
        m_file->seek(from);
        const int n = payload.empty() ? 0 : m_file->read(payload.data(), (int)payload.size());
        // The stamp belongs to the first picture or frame beginning in the
        // packet, which lies in what was kept only when nothing was cut off.
        const PacketHeader* stamped = r == 0 && from == start ? &header : nullptr;
        if (n > 0) {
            if (isVideo) {
                video->write(payload.data(), n);
                pictures.packet(payload.data(), n, r == 0 ? &header : nullptr);
            } else {
                audio->write(payload.data(), n);
                frames->packet(payload.data(), n, r == 0 ? stamped : nullptr);
            }
        }
        m_file->seek(header.bodyEnd());
        if (callback && size > 0) {
            const int percent = (int)(m_file->tell() * 100 / size);
            if (percent != lastPercent) {
                lastPercent = percent;
                callback(0, (int)m_file->tell(), (int)size, percent);
            }
        }
    }
    delete frames;
    DbgLog((LOG_TRACE, 1, videoSide ? "SystemStream: xtended demux end" : "SystemStream: demux end"));
    return result;
}

}  // namespace qorv
