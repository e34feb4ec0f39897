/*
 * Takes a program stream apart by walking from start code to start code, noting packs and packets
 * as offsets into the caller's bytes. Those same bytes must then be handed to the video scan
 * together with the view, which joins the payloads of stream 0xE0 and lists the pictures, groups
 * and sequence headers in them. Unexpected content does not stop the walk: the first problem is
 * kept as text, and parsing goes on.
 */
#include "PsView.h"

#include <stdio.h>

namespace swtest {

namespace {

// Joins a 33-bit time stamp from 5 bytes as 3 + 8 + 7 + 8 + 7 bits, dropping the marker bit at the
// end of bytes 0, 2 and 4. For example 21 00 05 BF 21 gives 2 * 32768 + 191 * 128 + 16 = 90000,
// one second.
long long stamp(const unsigned char* b)
{
    return ((long long)((b[0] >> 1) & 7) << 30) | ((long long)b[1] << 22) | ((long long)(b[2] >> 1) << 15) |
           ((long long)b[3] << 7) | (b[4] >> 1);
}

}  // namespace

PsView parseProgramStream(const std::vector<unsigned char>& d)
{
    PsView v;
    const size_t n = d.size();
    size_t i = 0;
    auto fail = [&v](const char* what, size_t at) {
        if (v.clean) {
            char text[128];
            snprintf(text, sizeof text, "%s at %lld", what, (long long)at);
            v.problem = text;
        }
        v.clean = false;
    };
    while (i + 4 <= n) {
        if (!(d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1)) {
            // Zero bytes pass as stuffing; anything else outside a packet is a problem.
            if (d[i] != 0)
                fail("bytes between packets", i);
            ++i;
            continue;
        }
        const int code = d[i + 3];
        if (code == 0xB9) {
            ++v.endCodes;
            // Worked out anew for each end code, so one in the middle of the stream leaves this
            // false unless another closes the file.
            v.endsWithEndCode = i + 4 == n;
            i += 4;
            continue;
        }
        if (code == 0xBA) {
            PsPack p;
            p.pos = (long long)i;
            if (i + 14 > n)
                break;
            const unsigned char* b = &d[i + 4];
            // Top bits 01 mark an MPEG-2 pack header; an MPEG-1 one begins with 0010.
            if ((b[0] & 0xC0) == 0x40) {
                p.mpeg = 2;
                // The 33 bits are split by markers into 3 + 2 + 8 + 5 + 2 + 8 + 5. The extension
                // after them is not read, so the value counts in 90 kHz units for both versions.
                p.scr = ((long long)((b[0] >> 3) & 7) << 30) | ((long long)(b[0] & 3) << 28) | ((long long)b[1] << 20) |
                        ((long long)(b[2] >> 3) << 15) | ((long long)(b[2] & 3) << 13) | ((long long)b[3] << 5) |
                        (b[4] >> 3);
                // The low three bits of the last header byte count the stuffing bytes that follow,
                // 0 to 7.
                i += 14 + (b[9] & 7);
            } else {
                p.mpeg = 1;
                p.scr = stamp(b);
                i += 12;
            }
            // A pack's size is known once the next one begins; the last pack gets its size after
            // the loop.
            if (!v.packs.empty())
                v.packs.back().size = (int)(p.pos - v.packs.back().pos);
            v.packs.push_back(p);
            continue;
        }
        if (code < 0xBB) {
            fail("stray start code", i);
            i += 4;
            continue;
        }
        if (i + 6 > n)
            break;
        PsPacket p;
        p.pos = (long long)i;
        p.code = code;
        p.length = d[i + 4] << 8 | d[i + 5];
        size_t h = i + 6, end = i + 6 + p.length;
        // Clipping to the data keeps the payload range usable for iterators into it.
        if (end > n) {
            fail("packet beyond the end", i);
            end = n;
        }
        // System headers, stream maps, padding and private stream 2 carry no PES header, so their
        // payload starts right after the length field.
        if (code >= 0xBD && code != 0xBE && code != 0xBF) {
            while (h < end && d[h] == 0xFF)
                ++h;
            if (h < end && (d[h] & 0xC0) == 0x80 && h + 3 <= end) {
                const int flags = d[h + 1] >> 6;
                const size_t data = h + 3;
                if (flags >= 2 && data + 5 <= end) {
                    p.hasPts = true;
                    p.pts = p.dts = stamp(&d[data]);
                }
                if (flags == 3 && data + 10 <= end) {
                    p.hasDts = true;
                    p.dts = stamp(&d[data + 5]);
                }
                // The header data length covers the stamps and any stuffing, so adding it lands on
                // the payload whichever fields were present.
                h = data + d[h + 2];
            } else {
                // MPEG-1 header: an optional 2-byte buffer size field with top bits 01, then 0010
                // for a PTS, 0011 for PTS and DTS, or a single byte when there is no stamp.
                if (h < end && (d[h] & 0xC0) == 0x40)
                    h += 2;
                if (h < end && (d[h] & 0xF0) == 0x20 && h + 5 <= end) {
                    p.hasPts = true;
                    p.pts = p.dts = stamp(&d[h]);
                    h += 5;
                } else if (h < end && (d[h] & 0xF0) == 0x30 && h + 10 <= end) {
                    p.hasPts = p.hasDts = true;
                    p.pts = stamp(&d[h]);
                    p.dts = stamp(&d[h + 5]);
                    h += 10;
                } else {
                    h += 1;
                }
            }
        }
        // A header length may point beyond the packet; without this the payload length would turn
        // negative.
        if (h > end)
            h = end;
        p.payload = (long long)h;
        p.payloadLength = (int)(end - h);
        if (code == 0xBD && p.payloadLength > 0)
            p.substream = d[h];
        v.packets.push_back(p);
        i = end;
    }
    if (!v.packs.empty())
        v.packs.back().size = (int)((v.endsWithEndCode ? n - 4 : n) - v.packs.back().pos);
    return v;
}

VideoScan scanVideo(const std::vector<unsigned char>& d, const PsView& view)
{
    // Joined before searching, because a start code may be split between two packets.
    std::vector<unsigned char> es;
    for (const PsPacket& p : view.packets)
        if (p.code == 0xE0)
            es.insert(es.end(), d.begin() + p.payload, d.begin() + p.payload + p.payloadLength);
    VideoScan s;
    for (size_t i = 0; i + 6 < es.size(); ++i) {
        if (es[i] || es[i + 1] || es[i + 2] != 1)
            continue;
        if (es[i + 3] == 0x00) {
            // The 10-bit temporal reference comes first, then 3 bits of type: bytes 00 48 give
            // reference 1 and type 1.
            s.pictureTypes.push_back((es[i + 5] >> 3) & 7);
            s.temporalReferences.push_back(es[i + 4] << 2 | es[i + 5] >> 6);
        } else if (es[i + 3] == 0xB8 && i + 7 < es.size()) {
            // The time code takes 25 bits, so closed_gop is the second-highest bit of the fourth
            // byte after the start code.
            s.closedGops.push_back((es[i + 7] >> 6) & 1);
            s.groupStarts.push_back((int)s.pictureTypes.size());
        } else if (es[i + 3] == 0xB3)
            ++s.sequenceHeaders;
    }
    return s;
}

}  // namespace swtest
