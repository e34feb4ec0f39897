/*
 * Reads the video of a program stream as one run of payload bytes, finds the start codes in it,
 * and supplies the arithmetic for cutting audio, filling gaps and splitting ranges. next() pulls
 * its bytes from byte(), which calls openPacket() whenever the current payload is used up. Opened
 * packets stay listed in m_packets, so a code's position can be traced back to its packet. The
 * reader relies on the file's own position, so nothing else may move the file while a payload is
 * being read. The free functions keep no state between calls.
 */
#include "CutState.h"

#include "mpegcore/StartCodes.h"

#include "snipwise/AudioFrameHeader.h"
#include "snipwise/HugeFile.h"
#include "snipwise/StartCodes.h"
#include "StartCodeScan.h"

#include <string.h>

namespace qorv {
namespace cut {

VideoEs::VideoEs(hugefile* file, __int64 from, __int64 limit)
    : m_file(file), m_next(from), m_pos(0), m_end(0), m_left(limit), m_over(false)
{
    m_zeroPos[0] = m_zeroPos[1] = 0;
}

// Scans from m_next for the next video packet that has a payload, noting the SCR of each pack
// passed. Video packets without payload are listed too, but the search goes on behind them. When
// nothing more is found m_over is set, and later calls fail at once.
bool VideoEs::openPacket()
{
    if (m_over || !m_file)
        return false;
    m_file->seek(m_next);
    const __int64 size = m_file->size();
    for (;;) {
        int code = scan::nextCodeByte(m_file);
        if (code < 0)
            break;
        // The scan leaves the file just behind the code byte, so the four bytes of the start code
        // began here.
        const __int64 at = m_file->tell() - 4;
        if (code == mpegcore::kPackHeaderCode) {
            PackHeader pack;
            if (pack.read(m_file) < 0)
                break;
            m_packSCR = *pack.getSCR();
        } else if (code == mpegcore::kVideoStreamId) {
            VideoPacket p;
            p.codePos = at;
            int r = p.header.read(m_file, MPEG2_VIDEO_STREAM);
            if (r < 0)
                break;
            p.hasTime = r == 0;
            p.bodyStart = p.header.bodyStart();
            p.payloadStart = m_file->tell();
            // A packet cut off by the end of the file has its payload end there, while m_next
            // still follows the length in its header.
            p.payloadEnd = p.header.bodyEnd() < size ? p.header.bodyEnd() : size;
            p.packSCR = m_packSCR;
            m_packets.push_back(p);
            m_next = p.header.bodyEnd();
            if (p.payloadEnd > p.payloadStart) {
                m_pos = p.payloadStart;
                m_end = p.payloadEnd;
                return true;
            }
            m_file->seek(m_next);
        } else if (code > mpegcore::kPackHeaderCode) {
            // Codes above the pack header's carry a two-byte length, high byte first: 07 EC skips
            // 2028 bytes. Lower codes have none, and the scan simply goes on behind them.
            unsigned char field[2];
            if (m_file->read(field, 2) != 2)
                break;
            m_file->skip(field[0] << 8 | field[1]);
        }
    }
    m_over = true;
    return false;
}

bool VideoEs::byte(unsigned char* b, __int64* pos)
{
    while (m_pos >= m_end)
        if (!openPacket())
            return false;
    // A limit of 3 gives three bytes, and the fourth call fails.
    if (m_left-- <= 0 || !m_file->readByte(b)) {
        m_over = true;
        return false;
    }
    *pos = m_pos++;
    return true;
}

// Feeds the payload to the scanner until a prefix is complete, then reads the code byte and the
// header bytes that pictures and groups need. On false the caller's code is left untouched.
bool VideoEs::next(EsCode* code)
{
    unsigned char b;
    __int64 p;
    while (byte(&b, &p)) {
        if (b == 0) {
            // The prefix may straddle two packets, so its start cannot be worked out as two bytes
            // before the 01. The positions of the last two zeros are kept instead.
            m_zeroPos[0] = m_zeroPos[1];
            m_zeroPos[1] = p;
        }
        if (!m_scanner.push(b))
            continue;
        EsCode c;
        c.pos = m_zeroPos[0];
        unsigned char v;
        if (!byte(&v, &p))
            return false;
        c.code = v;
        c.packet = packetOf(c.pos);
        unsigned char h[4] = {0, 0, 0, 0};
        if (v == 0x00) {
            // temporal_reference and picture_coding_type
            if (byte(h, &c.headerPos[0]) && byte(h + 1, &c.headerPos[1])) {
                // Header bytes 01 50 give type 2 and temporal reference 5.
                c.pictureType = (h[1] >> 3) & 7;
                c.temporalReference = h[0] << 2 | h[1] >> 6;
            }
            // A picture belongs to the packet in which its start code begins, even when its header
            // runs on into the next one.
            if (c.packet >= 0 && m_packets[c.packet].firstPicture < 0)
                m_packets[c.packet].firstPicture = c.pos;
        } else if (v == 0xB8) {
            int n = 0;
            while (n < 4 && byte(h + n, &p))
                ++n;
            if (n == 4)
                c.closedGop = (h[3] >> 6) & 1;
        }
        *code = c;
        return true;
    }
    return false;
}

// Searches from the newest packet back, as a code just read lies at or near the end of the list. A
// position outside all listed payloads gives -1.
int VideoEs::packetOf(__int64 pos) const
{
    for (int i = (int)m_packets.size() - 1; i >= 0; --i)
        if (pos >= m_packets[i].payloadStart && pos < m_packets[i].payloadEnd)
            return i;
    return -1;
}

int VideoEs::packetAtCode(__int64 codePos) const
{
    for (int i = (int)m_packets.size() - 1; i >= 0; --i)
        if (m_packets[i].codePos == codePos)
            return i;
    return -1;
}

// Gives the size of a frame from its header: 0 when the header is invalid, -1 when it is an MPEG
// header whose size is not worked out here. AC-3 needs five readable bytes at h, MPEG audio three.
int audioFrameBytes(const unsigned char* h, bool ac3)
{
    if (ac3) {
        if (h[0] != 0x0B || h[1] != 0x77)
            return 0;
        const int fscod = h[4] >> 6, frmsizecod = h[4] & 0x3F;
        if (fscod == 3 || frmsizecod >= 38)
            return 0;
        int words = ac3FrameSizes[fscod][frmsizecod / 2];
        // At 44.1 kHz two neighbouring size codes share a table entry, and the odd one is a word
        // longer.
        if (fscod == 1 && (frmsizecod & 1))
            ++words;
        return words * 2;
    }
    if (h[0] != 0xFF || (h[1] & 0xF0) != 0xF0)
        return 0;
    const int layerBits = (h[1] >> 1) & 3, rateIndex = h[2] >> 4, freqIndex = (h[2] >> 2) & 3;
    if (layerBits == 0 || rateIndex == 15 || freqIndex == 3)
        return 0;
    if (rateIndex == 0 || !(h[1] & 0x08))
        return -1;
    const int layer = mpegAudioLayers[layerBits];
    const int bitrate = mpegAudioBitrates[rateIndex][layer - 1];
    const int freq = mpegAudioSamplingRates[freqIndex][0];
    const int padding = (h[2] >> 1) & 1;
    // Layer 1 counts in slots of four bytes, so it must round down before multiplying. For the
    // other layers 224000 bit/s at 44100 Hz gives 731 bytes, or 732 with padding.
    return layer == 1 ? (12 * bitrate / freq + padding) * 4 : 144 * bitrate / freq + padding;
}

double audioFrameTicks(const unsigned char* h, bool ac3)
{
    if (audioFrameBytes(h, ac3) == 0)
        return 0;
    // The factor 90 needs the table in kHz: at 48 a frame lasts 2880 ticks.
    if (ac3)
        return 1536 * 90.0 / ac3Frequencies[h[4] >> 6];
    if (!(h[1] & 0x08))
        return 0;  // the half sampling rates are not cut by frames
    const int layer = mpegAudioLayers[(h[1] >> 1) & 3];
    return (layer == 1 ? 384 : 1152) * 90000.0 / mpegAudioSamplingRates[(h[2] >> 2) & 3][0];
}

// The top two bits of format add 4 bits each step to a 16-bit sample. Format 0x01 is 16 bits,
// 48000 Hz and two channels, which makes about 2.13 bytes per tick.
double lpcmBytesPerTick(unsigned char format)
{
    const int bits = 16 + 4 * (format >> 6), rate = (format & 0x30) ? 96000 : 48000, channels = (format & 7) + 1;
    return bits / 8.0 * channels * rate / 90000.0;
}

// A sync is taken when its header is valid and the next frame begins
// with a sync too: a payload's first 0xFF 0xFx (or 0x0B 0x77) can lie
// inside a frame. Only when no frame start in the range can be confirmed
// so (frames that run past its end) is the first valid header taken.
__int64 findAudioSync(hugefile* file, __int64 from, __int64 to, bool ac3)
{
    if (!file || from >= to || to - from > 65536)
        return -1;
    std::vector<unsigned char> b((size_t)(to - from));
    file->seek(from);
    const int n = file->read(b.data(), (int)b.size());
    const int headerBytes = ac3 ? 5 : 4;
    __int64 unconfirmed = -1;
    for (int i = 0; i + 1 < n; ++i) {
        const bool sync = ac3 ? b[i] == 0x0B && b[i + 1] == 0x77 : b[i] == 0xFF && b[i + 1] >= 0xF0 && b[i + 1] <= 0xFE;
        if (!sync)
            continue;
        if (i + headerBytes > n) {
            if (unconfirmed < 0)
                unconfirmed = from + i;  // the header runs on into the next packet
            continue;
        }
        const int size = audioFrameBytes(&b[i], ac3);
        if (size == 0)
            continue;
        // Without a size, or when the two bytes of the next sync lie outside what was read, the
        // frame can only be remembered as a candidate.
        if (size < 0 || i + size + 1 >= n) {
            if (unconfirmed < 0)
                unconfirmed = from + i;
            continue;
        }
        const int j = i + size;
        if (ac3 ? b[j] == 0x0B && b[j + 1] == 0x77 : b[j] == 0xFF && (b[j + 1] & 0xF0) == 0xF0)
            return from + i;
    }
    return unconfirmed;
}

// Fills exactly n bytes, with a padding packet where its six header bytes fit and with zeros
// otherwise. The length field has 16 bits, so n must not exceed 65541.
void writeGap(hugefile* out, int n, bool mpeg1)
{
    if (!out || n <= 0)
        return;
    unsigned char block[1024];
    if (n < 6) {
        memset(block, 0, n);
        out->write(block, n);
        return;
    }
    const int length = n - 6;
    unsigned char head[6] = {0, 0, 1, 0xBE, (unsigned char)(length >> 8), (unsigned char)length};
    out->write(head, 6);
    memset(block, 0xFF, sizeof block);
    if (mpeg1)
        block[0] = 0x0F;
    for (int left = length; left > 0;) {
        int k = left < (int)sizeof block ? left : (int)sizeof block;
        out->write(block, k);
        left -= k;
        // Only the first byte of an MPEG-1 padding body is 0x0F, so the next block must start with
        // 0xFF again.
        block[0] = 0xFF;
    }
}

// Returns how many pieces of from..to remain outside the cut, and stores each as a start and an
// end, so ranges needs room for four values. The range 0..100 with the cut 30..60 leaves 0..30 and
// 60..100. An empty cut, or one that misses the range, leaves it whole.
int keptRanges(__int64 from, __int64 to, __int64 cutFrom, __int64 cutTo, __int64* ranges)
{
    int n = 0;
    if (cutFrom >= cutTo || cutTo <= from || cutFrom >= to) {
        if (from < to) {
            ranges[0] = from;
            ranges[1] = to;
            n = 1;
        }
        return n;
    }
    if (cutFrom > from) {
        ranges[2 * n] = from;
        ranges[2 * n + 1] = cutFrom;
        ++n;
    }
    if (cutTo < to) {
        ranges[2 * n] = cutTo;
        ranges[2 * n + 1] = to;
        ++n;
    }
    return n;
}

}  // namespace cut
}  // namespace qorv
