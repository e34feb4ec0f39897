/*
 * Reads back what the multiplexer wrote and supplies it with controlled input. parsePacks cuts a
 * file into 2048-byte packs and describes their packets, and collectStreams uses those
 * descriptions to join the payloads of each stream, so both must be given the same bytes.
 * ScriptedStream stands in for a real input with packets of set sizes and times. LogCapture shares
 * one static list between captures, and the decode functions turn sub-picture data back into pixel
 * codes for comparison.
 */
#include "MuxTestUtil.h"

#include "BufferStream.h"
#include "PesViews.h"
#include "PrsViews.h"
#include "ReadAheadBuffer.h"

#include <cstring>

using namespace qorv;

namespace mpegdvdtest {

int streamKey(const PesInfo& p)
{
    // Stream ids fit in eight bits, so adding 0x100 rules out a clash: AC-3 sub-stream 0x80 gets
    // key 0x180.
    return p.streamId == 0xBD ? 0x100 + p.substreamId : p.streamId;
}

namespace {

bool parsePes(const u8* pack, int at, PesInfo& info, std::string& error)
{
    const pes::Header h(pack + at);
    // The bounds test comes first so that the header is not read when fewer than six bytes are
    // left in the pack.
    if (at + 6 > 2048 || !h.isSync()) {
        error = "no PES start code at " + std::to_string(at);
        return false;
    }
    info.streamId = int(h.streamId());
    // The length field does not count the six bytes up to and including itself; adding them makes
    // info.length the step to the next packet.
    info.length = int(h.packetLength()) + 6;
    if (at + info.length > 2048) {
        error = "packet runs past the pack";
        return false;
    }
    int p = at + 6;
    if (pes::hasStreamHeader(h.streamId())) {
        const pes::StreamHeader sh(pack + p);
        info.headerDataLength = int(sh.headerDataLength());
        // q walks the optional fields that are present, while p stays at the stream header;
        // whatever lies between q and the declared end is checked for stuffing.
        int q = p + 3;
        if (sh.ptsFlag()) {
            info.pts = true;
            info.ptsTicks = (long long)pes::TimestampField(pack + q).value().ticks();
            q += 5;
            if (sh.dtsFlag()) {
                info.dts = true;
                info.dtsTicks = (long long)pes::TimestampField(pack + q).value().ticks();
                q += 5;
            }
        }
        if (sh.extensionFlag()) {
            const pes::ExtensionFlags ef(pack + q);
            ++q;
            if (ef.pstdBuffer()) {
                info.pstd = true;
                q += 2;
            }
        }
        // The payload position follows from the declared header length and not from q, so stuffing
        // is skipped along with the fields.
        const int end = p + 3 + info.headerDataLength;
        for (int i = q; i < end; ++i)
            if (pack[i] == 0xFF)
                ++info.stuffing;
        p = end;
        // The sub-stream id is followed by 3 private bytes for AC-3 and 6 for LPCM; other
        // sub-streams, such as sub-pictures, have payload right after the id.
        if (h.streamId() == 0xBD) {
            info.substreamId = pack[p];
            ++p;
            if (info.substreamId >= 0x80 && info.substreamId <= 0x87)
                p += 3;
            else if (info.substreamId >= 0xA0 && info.substreamId <= 0xA7)
                p += 6;
        }
    }
    info.payloadAt = p;
    info.payloadLength = at + info.length - p;
    // The declared header length can exceed the packet: with a packet length of 20 and header data
    // of 30 this is 26 - 39 = -13.
    if (info.payloadLength < 0) {
        error = "headers run past the packet";
        return false;
    }
    return true;
}

}  // namespace

std::vector<PackInfo> parsePacks(const std::vector<u8>& vob)
{
    std::vector<PackInfo> packs;
    for (size_t base = 0; base + 2048 <= vob.size(); base += 2048) {
        const u8* pack = vob.data() + base;
        PackInfo info;
        const prs::PackHeader ph(pack);
        // A bad pack still gets an entry, because collectStreams takes the index of an entry times
        // 2048 as the pack's offset.
        if (!ph.isSync()) {
            info.error = "no pack header";
            packs.push_back(info);
            continue;
        }
        // The base counts at 90 kHz; times 300 plus the extension gives 27 MHz ticks.
        info.scr = (long long)ph.scr().ticks() * 300 + ph.scrExtension();
        info.muxRate = ph.muxRate();
        int at = 14 + int(ph.stuffingLength());
        const prs::SystemHeader sh(pack + at);
        if (sh.isSync()) {
            info.systemHeader = true;
            at += int(sh.headerLength()) + 6;
        }
        // Each parsed packet is at least six bytes long, so the loop always moves on. After an
        // error the packets found before it stay in the list.
        while (at < 2048 && info.error.empty()) {
            PesInfo p;
            if (!parsePes(pack, at, p, info.error))
                break;
            info.packets.push_back(p);
            at += p.length;
        }
        // Packets must fill the pack exactly; this also catches stuffing or a system header that
        // already reaches past the end.
        if (info.error.empty() && at != 2048)
            info.error = "pack holds " + std::to_string(at) + " bytes";
        info.nav = info.packets.size() == 2 && info.packets[0].streamId == 0xBF && info.packets[1].streamId == 0xBF;
        packs.push_back(info);
    }
    // This extra entry comes last and has no packets, so it reports the odd size without shifting
    // the index of a real pack.
    if (vob.size() % 2048)
        packs.push_back(PackInfo{0, 0, false, false, {}, "file is not a whole number of packs"});
    return packs;
}

std::map<int, std::vector<u8>> collectStreams(const std::vector<u8>& vob, const std::vector<PackInfo>& packs)
{
    std::map<int, std::vector<u8>> out;
    for (size_t i = 0; i < packs.size(); ++i) {
        for (const PesInfo& p : packs[i].packets) {
            // Padding and the navigation packets of private stream 2 belong to no elementary
            // stream.
            if (p.streamId == 0xBE || p.streamId == 0xBF)
                continue;
            const u8* at = vob.data() + i * 2048 + size_t(p.payloadAt);
            std::vector<u8>& s = out[streamKey(p)];
            s.insert(s.end(), at, at + p.payloadLength);
        }
    }
    return out;
}

namespace {

// The scheduler takes the read-ahead buffer's source over and deletes it.
ReadAheadBuffer* dummyInput()
{
    // The byte is static because the stream built over it lives on after this function returns.
    static const u8 kByte = 0;
    return new ReadAheadBuffer(new BufferStream(&kByte, 1), 16);
}

}  // namespace

ReadAheadBuffer* ownedInput(const std::vector<u8>& bytes)
{
    return new ReadAheadBuffer(new BufferStream(bytes.data(), int(bytes.size())), ReadAheadBuffer::kDefaultCapacity);
}

ScriptedStream::ScriptedStream(std::vector<Item> items, u8 tag, int bitRate)
    : PacketStream(dummyInput(), 0, nullptr, nullptr), items_(std::move(items)), tag_(tag), bitRate_(bitRate),
      payload_(2048, tag)
{
    std::memset(header_, 0, sizeof header_);
}

// Returns true at the end, with a cleared packet, and false when a packet was delivered. Header
// and payload views point into members, and the next call writes over header_, so a packet must be
// used before then. The limit is ignored: sizes come from the script alone.
bool ScriptedStream::nextPacket(pes::Packet& packet, int, u8* flag)
{
    if (next_ >= int(items_.size())) {
        packet.clear();
        return true;
    }
    const Item& it = items_[size_t(next_++)];
    pes::Header h(header_);
    h.setStartCode();
    h.setStreamId(0xE0);
    pes::StreamHeader sh(header_ + 6);
    writeStreamHeader(sh, true, false);
    int hdl = 0;
    if (it.dts >= 0) {
        // The PTS follows the 6-byte and 3-byte headers at offset 9, and the DTS comes five bytes
        // later at 14.
        pes::TimestampField p(header_ + 9), d(header_ + 14);
        p.write(Timestamp::fromTicks(it.dts));
        d.write(Timestamp::fromTicks(it.dts));
        sh.setPtsFlag(true);
        sh.setDtsFlag(true);
        packet.setPtsDts(p, d);
        hdl = 10;
    }
    sh.setHeaderDataLength(unsigned(hdl));
    // A default item of 2034 bytes with a DTS carries 2034 - 9 - 10 = 2015 payload bytes and has
    // packet length 2028.
    const int payload = it.size - 9 - hdl;
    h.setPacketLength(unsigned(it.size - 6));
    packet.setHeader(h);
    packet.setStreamHeader(sh);
    packet.setPayload(payload_.data(), payload);
    packet.setTime(Timestamp(it.time, 0));
    if (flag)
        *flag = it.unitStart ? 1 : 0;
    return false;
}

DvdStream makeStream(int type, const std::string& file)
{
    DvdStream s;
    s.type = type;
    s.file = file;
    return s;
}

DvdTrack makeTrack(int type, const std::string& file, std::vector<DvdStream> streams)
{
    DvdTrack t;
    t.type = type;
    t.file = file;
    t.streams = std::move(streams);
    return t;
}

DvdMenuButton makeButton(int x0, int y0, int x1, int y1, int paint)
{
    DvdMenuButton b;
    b.x0 = x0;
    b.y0 = y0;
    b.x1 = x1;
    b.y1 = y1;
    b.paint = u8(paint);
    return b;
}

std::vector<std::pair<int, std::string>>& LogCapture::lines()
{
    // The log function is a plain callback without an object, so its messages need static storage;
    // the constructor empties it for each capture.
    static std::vector<std::pair<int, std::string>> v;
    return v;
}

int LogCapture::fn(int type, const char* text)
{
    lines().emplace_back(type, text ? text : "");
    return 0;
}

int LogCapture::find(const std::string& text)
{
    for (const auto& l : lines())
        if (l.second.find(text) != std::string::npos)
            return l.first;
    return -1;
}

// Codes take 4, 8, 12 or 16 bits: another nibble is read while the value is too small for its
// length. The low two bits are the pixel code and the rest the run, so nibble 7 is one pixel of
// code 3 and 0x12 is four pixels of code 2.
bool decodeField(const u8* data, int size, int width, int rows, std::vector<u8>& codes)
{
    codes.assign(size_t(width) * size_t(rows), 0);
    long long bit = 0;
    const long long end = (long long)size * 8;
    auto get = [&](int n, unsigned& v) {
        v = 0;
        for (int i = 0; i < n; ++i, ++bit) {
            if (bit >= end)
                return false;
            v = (v << 1) | ((data[bit / 8] >> (7 - bit % 8)) & 1u);
        }
        return true;
    };
    for (int row = 0; row < rows; ++row) {
        int x = 0;
        while (x < width) {
            unsigned v = 0, more = 0;
            if (!get(4, v))
                return false;
            if (v < 0x4) {
                if (!get(4, more))
                    return false;
                v = (v << 4) | more;
                if (v < 0x10) {
                    if (!get(4, more))
                        return false;
                    v = (v << 4) | more;
                    if (v < 0x40) {
                        if (!get(4, more))
                            return false;
                        v = (v << 4) | more;
                    }
                }
            }
            int n = int(v >> 2);
            // A run of 0 fills the rest of the row, and a longer run is cut there, so the copy
            // stays inside its row.
            if (n == 0 || x + n > width)
                n = width - x;
            std::memset(codes.data() + size_t(row) * size_t(width) + size_t(x), int(v & 3), size_t(n));
            x += n;
        }
        // Each row starts on a byte boundary: a row that ends at bit 12 is followed by one at bit
        // 16.
        bit = (bit + 7) / 8 * 8;
    }
    return true;
}

bool decodeUnit(const u8* unit, int size, int width, int height, std::vector<u8>& codes)
{
    if (size < 4)
        return false;
    // Bytes 2 and 3 give the offset of the control sequence, which is also where the pixel data
    // must end.
    const int dcsq = int(readBE16(unit + 2));
    // The command with the two field offsets is expected at exactly byte 17 of the control
    // sequence; any other layout is rejected.
    if (dcsq + 22 > size || unit[dcsq + 17] != 0x06)
        return false;
    const int top = int(readBE16(unit + dcsq + 18));
    const int bottom = int(readBE16(unit + dcsq + 20));
    std::vector<u8> t, b;
    // The top field has the extra row of an odd height: 5 rows split into 3 and 2.
    if (!decodeField(unit + top, dcsq - top, width, (height + 1) / 2, t) ||
        !decodeField(unit + bottom, dcsq - bottom, width, height / 2, b))
        return false;
    codes.assign(size_t(width) * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        // Even rows come from the top field and odd rows from the bottom one, so output rows 2 and
        // 3 are both row 1 of their field.
        const std::vector<u8>& f = (y & 1) ? b : t;
        std::memcpy(codes.data() + size_t(y) * size_t(width), f.data() + size_t(y / 2) * size_t(width), size_t(width));
    }
    return true;
}

}  // namespace mpegdvdtest
