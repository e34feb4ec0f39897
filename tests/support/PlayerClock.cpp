/*
 * Parses a program stream held in memory into packs and packets, then compares the packets' time
 * stamps with the clock of the packs that carry them. ReadPlayerClock makes one forward pass and
 * records byte offsets, not copies. MeasureLeads and CheckPlayerClock work from that reading.
 * CheckPlayerClock also goes back to the bytes to follow audio frame by frame, so it must get the
 * same buffer the reading came from. All times are 90 kHz ticks, and nothing is kept between
 * calls.
 */
#include "PlayerClock.h"

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <map>

namespace testsupport {

std::string Format(const char* format, ...)
{
    // Longer texts are cut to 319 characters; vsnprintf still ends them with a null.
    char text[320];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

namespace {

// Joins a 33-bit time stamp from five bytes, 3, 8, 7, 8 and 7 bits from the top down, skipping the
// marker bits between them. The bytes 21 00 05 BF 21 give 65536 + 24448 + 16 = 90000, one second.
// The caller must have checked that five bytes are there.
long long Stamp(const uint8_t* b)
{
    return ((long long)((b[0] >> 1) & 7) << 30) | ((long long)b[1] << 22) | ((long long)(b[2] >> 1) << 15) |
           ((long long)b[3] << 7) | (b[4] >> 1);
}

// Bytes and 90 kHz ticks of the audio frame whose header is at h (n bytes
// available); 0 bytes when there is no valid header.
struct AudioFrame {
    int bytes = 0;
    double ticks = 0;
};

// Size and duration follow from the four header bytes alone. FF FD A4 is MPEG-1 layer II at 192
// kbit/s and 48 kHz: 1152 / 8 * 192000 / 48000 = 576 bytes and 1152 * 90000 / 48000 = 2160 ticks.
AudioFrame MpegAudioFrame(const uint8_t* h, size_t n)
{
    AudioFrame f;
    if (n < 4 || h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return f;
    static const int rates[3] = {44100, 48000, 32000};
    // Indexed by low-sampling-rate flag, layer - 1 and the header's rate index.
    static const int kbps[2][3][15] = {{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
                                       {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    const int version = (h[1] >> 3) & 3, layerBits = (h[1] >> 1) & 3;
    const int rateIndex = h[2] >> 4, freqIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
    // These values must go before the lookups: rate index 15 and frequency index 3 lie past the
    // ends of the tables, layer bits 0 would make a layer 4, and rate index 0 names no bit rate to
    // compute a size from.
    if (version == 1 || layerBits == 0 || rateIndex == 0 || rateIndex == 15 || freqIndex == 3)
        return f;
    const int layer = 4 - layerBits;  // 1, 2 or 3
    const bool lsf = version != 3;
    // MPEG-2 halves the MPEG-1 rate and MPEG-2.5 quarters it: 44100, 22050, 11025.
    const int rate = rates[freqIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const int bitrate = kbps[lsf ? 1 : 0][layer - 1][rateIndex] * 1000;
    const int samples = layer == 1 ? 384 : (layer == 3 && lsf) ? 576 : 1152;
    f.bytes = layer == 1 ? (12 * bitrate / rate + padding) * 4 : (samples / 8) * bitrate / rate + padding;
    f.ticks = samples * 90000.0 / rate;
    return f;
}

AudioFrame Ac3Frame(const uint8_t* h, size_t n)
{
    AudioFrame f;
    if (n < 5 || h[0] != 0x0B || h[1] != 0x77)
        return f;
    static const int kbps[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                 192, 224, 256, 320, 384, 448, 512, 576, 640};
    const int fscod = h[4] >> 6, code = h[4] & 0x3F;
    // Keeps both lookups inside their tables: 19 bit rates with two codes each allow codes 0 to
    // 37.
    if (fscod == 3 || code >= 38)
        return f;
    const int br = kbps[code / 2];
    // The size is counted in 16-bit words. At 44.1 kHz it is no whole number, so the low code bit
    // selects the longer frame: 192 kbit/s gives 417 or 418 words. At 48 kHz it is 384 words, or
    // 768 bytes.
    const int words = fscod == 0 ? 2 * br : fscod == 1 ? br * 960 / 441 + (code & 1) : 3 * br;
    static const int rates[3] = {48000, 44100, 32000};
    f.bytes = 2 * words;
    f.ticks = 1536 * 90000.0 / rates[fscod];
    return f;
}

// The audio time of one stream as a decoder builds it: frames follow each
// other, a frame that begins in a stamped packet starts at that stamp (the
// first such frame), every other frame where the one before ends. A frame
// stamped earlier than the end of the frame before it makes time step back.
void CheckAudioFrames(const std::vector<uint8_t>& bytes, const ClockReading& r, int stream,
                      const std::function<void(const std::string&)>& add)
{
    const bool ac3 = stream >= 0x180 && stream <= 0x187;
    const bool lpcm = stream >= 0x1A0 && stream <= 0x1A7;
    const int skip = ac3 ? 4 : lpcm ? 7 : 0;  // substream header
    if (lpcm) {
        // LPCM: the stamp belongs to the first access unit the header points
        // to; the packet's samples run on from the bytes before it. Some
        // multiplexers point at the first sample whatever the stamp means,
        // so only stamped packets that follow each other are compared.
        double end = -1;
        for (const ClockPacket& p : r.packets) {
            // The length test also makes the seven header bytes read below available.
            if (p.stream != stream || p.payloadLength < skip)
                continue;
            const uint8_t* h = &bytes[(size_t)p.payload];
            const int bits = 16 + 4 * (h[5] >> 6), rate = (h[5] & 0x30) ? 96000 : 48000, channels = (h[5] & 7) + 1;
            // 16-bit stereo at 48 kHz makes 2 * 2 * 48000 / 90000 = 2.13 bytes per tick, so 1920
            // bytes last 900 ticks.
            const double bytesPerTick = bits / 8.0 * channels * rate / 90000.0;
            const int pointer = (h[2] << 8) | h[3];
            const int data = p.payloadLength - skip;
            // The pointer counts from the byte after it: 4 is the first sample byte.
            if (p.hasPts && pointer >= 4) {
                // Moves the stamp back to the packet's first sample. With a pointer of 68, 64
                // bytes precede the stamped unit, which is 30 ticks in 16-bit stereo at 48 kHz. A
                // step back of up to 10 ticks is tolerated.
                const double begin = p.pts - (pointer - 4) / bytesPerTick;
                if (end >= 0 && begin < end - 10)
                    add(Format(
                        "LPCM packet at %lld of stream 0x%llx begins %lld ticks before the samples before it end",
                        p.pos, (long long)stream, (long long)(end - begin)));
                end = begin + data / bytesPerTick;
            } else {
                // Without a usable stamp the end of these samples is unknown, so the next stamped
                // packet starts a new chain.
                end = -1;
            }
        }
        return;
    }
    // The stream's payloads as one byte run, with the packet each byte came from.
    std::vector<uint8_t> es;
    std::vector<std::pair<size_t, const ClockPacket*>> starts;  // run position of each packet's payload
    for (const ClockPacket& p : r.packets) {
        // Packets with nothing after the substream header are left out, so each entry in starts
        // covers at least one byte of the run.
        if (p.stream != stream || p.payloadLength <= skip)
            continue;
        starts.emplace_back(es.size(), &p);
        es.insert(es.end(), bytes.begin() + p.payload + skip, bytes.begin() + p.payload + p.payloadLength);
    }
    size_t k = 0;                 // the packet that holds position i
    size_t stamped = (size_t)-1;  // the packet whose stamp was used last
    double end = -1;
    for (size_t i = 0; i < es.size();) {
        const AudioFrame f = ac3 ? Ac3Frame(&es[i], es.size() - i) : MpegAudioFrame(&es[i], es.size() - i);
        // A frame that would run past the end of the run is refused too. Moving on by one byte
        // finds the next header after damage or a partial frame.
        if (f.bytes <= 0 || i + f.bytes > es.size()) {
            ++i;  // not a frame start: look for the next one
            continue;
        }
        // A frame belongs to the packet its first byte lies in, even when it ends in a later one.
        // Since i only grows, k never has to go back.
        while (k + 1 < starts.size() && starts[k + 1].first <= i)
            ++k;
        const ClockPacket& p = *starts[k].second;
        // Only the first frame starting in a packet takes its stamp; later ones there run on from
        // it. A 2160-tick frame stamped 90000 ends at 92160: a next stamp of 92155 passes, while
        // 92100 is reported as 60 ticks early.
        if (p.hasPts && stamped != k) {
            stamped = k;
            if (end >= 0 && p.pts < end - 10)
                add(Format("audio frame in the packet at %lld of stream 0x%llx starts %lld ticks before the frame "
                           "before it ends",
                           p.pos, (long long)stream, (long long)(end - p.pts)));
            // The stamp is taken over even after a finding, so one step back is not reported again
            // for every later packet.
            end = p.pts + f.ticks;
        } else if (end >= 0) {
            // Frames before the first stamp have no known time and leave end at -1.
            end += f.ticks;
        }
        i += f.bytes;
    }
}

}  // namespace

StreamKind KindOfStream(int stream)
{
    if (stream >= 0xE0 && stream <= 0xEF)
        return StreamKind::Video;
    if (stream >= 0xC0 && stream <= 0xDF)
        return StreamKind::Audio;
    // The ranges above compare the whole key, so a private substream such as 0x1C0 is not mistaken
    // for MPEG audio.
    const int sub = stream & 0xFF;
    // AC-3, DTS and LPCM substreams of private stream 1.
    if ((stream & 0x100) && ((sub >= 0x80 && sub <= 0x8F) || (sub >= 0xA0 && sub <= 0xA7)))
        return StreamKind::Audio;
    return StreamKind::Other;
}

ClockReading ReadPlayerClock(const std::vector<uint8_t>& b)
{
    ClockReading r;
    const size_t n = b.size();
    // Keeps only the first problem, as later ones may merely follow from it.
    auto problem = [&r](const std::string& text) {
        if (r.problem.empty())
            r.problem = text;
    };
    size_t i = 0;
    while (i + 4 <= n) {
        if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1) {
            // Zero bytes may fill a pack after a packet; anything else is not
            // where a start code should be.
            if (b[i] != 0)
                problem(Format("byte 0x%llx at %lld outside any packet", (long long)b[i], (long long)i));
            ++i;
            continue;
        }
        const int code = b[i + 3];
        if (code == 0xB9) {
            i += 4;
            continue;
        }
        if (code == 0xBA) {
            ClockPack p;
            p.pos = (long long)i;
            if (i + 12 > n) {
                problem("pack header cut short");
                break;
            }
            // The top bits 01 mark an MPEG-2 pack header, which is 14 bytes plus stuffing; the
            // MPEG-1 one has 12.
            if ((b[i + 4] & 0xC0) == 0x40) {
                if (i + 14 > n) {
                    problem("pack header cut short");
                    break;
                }
                const uint8_t* x = &b[i + 4];
                // The 33-bit clock base is split by marker bits into 3, 2, 8, 5, 2, 8 and 5 bits.
                p.scr = ((long long)((x[0] >> 3) & 7) << 30) | ((long long)(x[0] & 3) << 28) | ((long long)x[1] << 20) |
                        ((long long)(x[2] >> 3) << 15) | ((long long)(x[2] & 3) << 13) | ((long long)x[3] << 5) |
                        (x[4] >> 3);
                p.mpeg = 2;
                // The low three bits of the last fixed byte count the stuffing bytes that follow.
                i += 14 + (b[i + 13] & 7);
            } else {
                p.scr = Stamp(&b[i + 4]);
                p.mpeg = 1;
                i += 12;
            }
            r.packs.push_back(p);
            continue;
        }
        if (code < 0xBB) {
            problem(Format("start code 0x%llx at %lld outside the video", (long long)code, (long long)i));
            // Only the start code is stepped over, since such a code carries no packet length; the
            // search resumes right behind it.
            i += 4;
            continue;
        }
        if (i + 6 > n) {
            problem("packet header cut short");
            break;
        }
        const size_t length = (size_t(b[i + 4]) << 8) | b[i + 5];
        const size_t body = i + 6, end = body + length;
        // Past this test the whole packet lies in the buffer, so the header parsing below need
        // only compare with end.
        if (end > n) {
            problem(Format("packet at %lld runs past the end", (long long)i));
            break;
        }
        // Packets ahead of the first pack get -1, which must be tested before indexing packs.
        const int pack = r.packs.empty() ? -1 : (int)r.packs.size() - 1;
        if (code == 0xBF) {
            ClockNavPacket nav;
            nav.pos = (long long)i;
            nav.pack = pack;
            nav.payload = (long long)body;
            nav.payloadLength = (int)length;
            r.navigation.push_back(nav);
        } else if (code != 0xBB && code != 0xBE) {
            ClockPacket p;
            p.pos = (long long)i;
            p.pack = pack;
            size_t j = body;
            if (j < end && (b[j] & 0xC0) == 0x80) {
                // MPEG-2 PES header.
                if (j + 3 > end) {
                    problem("PES header cut short");
                    i = end;
                    continue;
                }
                const int flags = b[j + 1];
                const size_t header = b[j + 2];
                // Three fixed bytes and a five-byte stamp must fit; a DTS takes the five bytes
                // after that.
                if ((flags & 0x80) && j + 8 <= end) {
                    p.hasPts = true;
                    p.pts = Stamp(&b[j + 3]);
                }
                if ((flags & 0xC0) == 0xC0 && j + 13 <= end) {
                    p.hasDts = true;
                    p.dts = Stamp(&b[j + 8]);
                }
                // The header's own length field decides where the payload starts, whichever
                // optional fields were read.
                j += 3 + header;
            } else {
                // MPEG-1 packet header: stuffing, STD buffer, time stamps.
                while (j < end && b[j] == 0xFF)
                    ++j;
                if (j < end && (b[j] & 0xC0) == 0x40)
                    j += 2;
                if (j + 5 <= end && (b[j] & 0xF0) == 0x20) {
                    p.hasPts = true;
                    p.pts = Stamp(&b[j]);
                    j += 5;
                } else if (j + 10 <= end && (b[j] & 0xF0) == 0x30) {
                    p.hasPts = p.hasDts = true;
                    p.pts = Stamp(&b[j]);
                    p.dts = Stamp(&b[j + 5]);
                    j += 10;
                } else {
                    ++j;
                }
            }
            if (!p.hasDts)
                p.dts = p.pts;
            p.stream = code;
            // The substream id stays part of the payload, which is why the audio check skips it
            // with the substream header.
            if (code == 0xBD && j < end)
                p.stream = 0x100 | b[j];
            p.kind = KindOfStream(p.stream);
            p.payload = (long long)j;
            // A header may carry j beyond end; the payload then counts as empty instead of
            // negative.
            p.payloadLength = j < end ? (int)(end - j) : 0;
            r.packets.push_back(p);
        }
        i = end;
    }
    return r;
}

ClockLeads MeasureLeads(const ClockReading& r, long long from, long long to)
{
    ClockLeads leads;
    for (const ClockPacket& p : r.packets) {
        if (!p.hasPts || p.pack < 0 || p.dts < from || p.dts > to || p.kind == StreamKind::Other)
            continue;
        long long& lead = p.kind == StreamKind::Video ? leads.video : leads.audio;
        // A decode time of 90000 in a pack with SCR 45000 is a lead of 45000 ticks, half a second.
        // A negative lead means the data comes too late.
        const long long d = p.dts - r.packs[p.pack].scr;
        if (d < lead)
            lead = d;
    }
    return leads;
}

std::vector<std::string> CheckPlayerClock(const std::vector<uint8_t>& bytes, const ClockReading& r,
                                          const ClockLeads& required, size_t limit)
{
    std::vector<std::string> findings;
    size_t more = 0;
    auto add = [&](const std::string& text) {
        if (findings.size() < limit)
            findings.push_back(text);
        else
            ++more;
    };
    if (!r.problem.empty())
        add("not a clean program stream: " + r.problem);
    for (size_t k = 1; k < r.packs.size(); ++k)
        if (r.packs[k].scr < r.packs[k - 1].scr)
            add(Format("SCR steps back by %lld ticks at the pack at %lld (from %lld to %lld)",
                       r.packs[k - 1].scr - r.packs[k].scr, r.packs[k].pos, r.packs[k - 1].scr, r.packs[k].scr));
    std::map<int, long long> lastAudio;
    for (const ClockPacket& p : r.packets) {
        if (!p.hasPts || p.kind == StreamKind::Other)
            continue;
        if (p.pack < 0) {
            add(Format("packet at %lld of stream 0x%llx lies in no pack", p.pos, (long long)p.stream));
            continue;
        }
        const long long lead = p.dts - r.packs[p.pack].scr;
        const long long want = p.kind == StreamKind::Video ? required.video : required.audio;
        // LLONG_MAX as the requirement switches the check off for that kind. The comparison is in
        // ticks while the text rounds to milliseconds, so both printed figures can be equal.
        if (want != LLONG_MAX && lead < want)
            add(Format("packet at %lld of stream 0x%llx arrives %lld ms before its decode time, not %lld ms", p.pos,
                       (long long)p.stream, lead / 90, want / 90));
        if (p.kind == StreamKind::Audio) {
            auto last = lastAudio.find(p.stream);
            if (last != lastAudio.end() && p.pts <= last->second)
                add(Format("audio packet at %lld of stream 0x%llx: PTS %lld after %lld", p.pos, (long long)p.stream,
                           p.pts, last->second));
            // Compares with the packet just before, not the highest PTS so far, so a single step
            // back gives one finding.
            lastAudio[p.stream] = p.pts;
        }
    }
    // Only audio streams with at least one stamped packet inside a pack are followed frame by
    // frame.
    for (const auto& audio : lastAudio)
        CheckAudioFrames(bytes, r, audio.first, add);
    // The count comes on top of the limit, so the list can hold limit + 1 entries.
    if (more)
        findings.push_back(std::to_string(more) + " findings more");
    return findings;
}

}  // namespace testsupport
