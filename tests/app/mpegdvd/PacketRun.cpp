/*
 * Pulls packets from a stream one at a time and proves each one by a round trip. runPacketStream
 * serialises a packet, parseBack decodes the bytes independently of the packet object, and the
 * decoded payload must equal what the packet itself reports. Checked payload is joined into one
 * run so that a test can compare it with the stream's input. appendPack comes last for each packet
 * because it may add stuffing to it. The first failed check stops the run with its reason in the
 * error string, and what was gathered up to then stays in the result.
 */
#include "PacketRun.h"

#include "PrsPack.h"

#include <cstring>

using namespace qorv;

namespace mpegdvdtest {

namespace {

// Walks the bytes in wire order, with the index of the next unread byte in at, and fills info on
// the way. On failure info may be partly filled, and error holds the reason without the packet
// number, which the caller puts in front.
bool parseBack(const std::vector<u8>& bytes, PacketInfo& info, int& payloadAt, std::string& error)
{
    const pes::Header h(bytes.data());
    if (!h.isSync()) {
        error = "no start code";
        return false;
    }
    info.streamId = int(h.streamId());
    // The length field does not count the 6 bytes up to and including itself, so a 2034-byte
    // packet must carry 2028.
    if (int(h.packetLength()) + 6 != int(bytes.size())) {
        error = "packet length field disagrees with the serialised size";
        return false;
    }
    payloadAt = 6;
    // Padding packets, for example, have no stream header: their payload starts right behind the
    // length field.
    if (!pes::hasStreamHeader(h.streamId()))
        return true;
    const pes::StreamHeader sh(bytes.data() + 6);
    if (!sh.isSync()) {
        error = "stream header marker";
        return false;
    }
    info.headerDataLength = int(sh.headerDataLength());
    info.dataAlignment = sh.dataAlignment();
    // 6 bytes of packet header and 3 of stream header come before the first optional field.
    int at = 9;
    if (sh.ptsFlag()) {
        const pes::TimestampField f(bytes.data() + at);
        info.pts = true;
        info.ptsPrefix = f.prefix();
        info.ptsTicks = (long long)f.value().ticks();
        at += 5;
        // A DTS is looked for only behind a PTS, since the two flags do not allow a DTS alone.
        if (sh.dtsFlag()) {
            const pes::TimestampField d(bytes.data() + at);
            info.dts = true;
            info.dtsPrefix = d.prefix();
            info.dtsTicks = (long long)d.value().ticks();
            at += 5;
        }
    }
    if (sh.extensionFlag()) {
        const pes::ExtensionFlags ef(bytes.data() + at);
        ++at;
        if (ef.pstdBuffer()) {
            const pes::ext::PSTDBuffer p(bytes.data() + at);
            info.pstd = true;
            info.pstdScale = p.scale();
            info.pstdSize = p.size();
            at += 2;
        }
    }
    // The header data length counts from byte 9 and covers fields and stuffing. With PTS and DTS,
    // at is 19, so a length of 13 leaves 3 stuffing bytes and puts the end at 22, while a length
    // of 4 would end at 13, inside the fields, and is rejected.
    const int end = 9 + info.headerDataLength;
    if (end < at || end > int(bytes.size())) {
        error = "header data length does not cover the optional fields";
        return false;
    }
    for (int i = at; i < end; ++i) {
        if (bytes[size_t(i)] != 0xFF) {
            error = "stuffing byte is not 0xFF";
            return false;
        }
        ++info.stuffing;
    }
    payloadAt = end;
    // In private stream 1 the sub-stream id and the audio header count as neither header data nor
    // payload. AC-3 ids have 3 header bytes and LPCM ids 6; other ids, such as those of
    // sub-pictures, have none.
    if (h.streamId() == 0xBD) {
        const u8 sub = bytes[size_t(end)];
        info.substreamId = sub;
        int extra = 0;
        if (sub >= 0x80 && sub <= 0x87)
            extra = 3;
        else if (sub >= 0xA0 && sub <= 0xA7)
            extra = 6;
        info.privateHeader.assign(bytes.begin() + end + 1, bytes.begin() + end + 1 + extra);
        payloadAt = end + 1 + extra;
    }
    return true;
}

void appendPack(std::vector<u8>& out, pes::Packet& packet, size_t index)
{
    u8 pack[2048 + 64];
    std::memset(pack, 0, sizeof pack);
    prs::PackHeader ph(pack);
    // At a rate of 25200 units of 50 bytes per second a 2048-byte pack lasts about 146 ticks of
    // the 90 kHz clock, hence the step from pack to pack.
    ph.write(Timestamp::fromTicks(s64(index) * 146), 0, 25200, 0);
    prs::Pack p;
    p.setPackHeader(ph);
    // 2034 is what the 14-byte pack header leaves of 2048. A gap of 1 to 6 bytes cannot hold a
    // padding packet with a payload, so the packet itself is stuffed; from 7 bytes on a padding
    // packet fills it. A 2014-byte packet leaves 20: a 6-byte header and a length field of 14.
    const int rest = 2034 - packet.serialisedSize();
    if (rest >= 1 && rest <= 6)
        packet.addStuffing(rest);
    p.addPacket(&packet);
    pes::Packet padding;
    u8 pad[2048];
    std::memset(pad, 0xFF, sizeof pad);
    if (rest >= 7) {
        pes::Header h(pad);
        h.setStartCode();
        h.setStreamId(0xBE);
        h.setPacketLength(unsigned(rest - 6));
        padding.setHeader(h);
        padding.setPayload(pad + 6, rest - 6);
        p.addPacket(&padding);
    }
    std::vector<u8> bytes(2048 + 64);
    const int n = p.read(bytes.data(), 2048);
    // A pack of another size is dropped without a report; callers notice it by comparing the size
    // of packs with the number of packets.
    if (n == 2048)
        out.insert(out.end(), bytes.begin(), bytes.begin() + 2048);
}

}  // namespace

PacketRun runPacketStream(pes::PacketStream& stream, int limit, bool makePacks, unsigned char flagIn, int maxPackets)
{
    PacketRun run;
    pes::Packet packet;
    for (int i = 0; i < maxPackets; ++i) {
        // The stream may change the flag, so each call starts again from the caller's value.
        u8 flag = flagIn;
        // nextPacket returns true at the end of the stream, not on success, and must leave the
        // packet cleared then.
        if (stream.nextPacket(packet, limit, &flag)) {
            if (packet.isSet())
                run.error = "an exhausted stream left its packet set";
            return run;
        }
        PacketInfo info;
        info.flag = flag != 0;
        info.size = packet.serialisedSize();
        info.time = packet.time().low();
        if (info.size > limit) {
            run.error = "packet " + std::to_string(i) + " exceeds the limit";
            return run;
        }
        // Serialise into a buffer of exactly the packet's size: writing one
        // byte more than it reports would show in the guard bytes.
        std::vector<u8> bytes(size_t(info.size) + 16, 0xA5);
        const int n = packet.read(bytes.data(), info.size);
        if (n != info.size) {
            run.error = "read returned " + std::to_string(n);
            return run;
        }
        for (size_t k = size_t(info.size); k < bytes.size(); ++k)
            if (bytes[k] != 0xA5) {
                run.error = "packet wrote past its size";
                return run;
            }
        bytes.resize(size_t(info.size));
        int payloadAt = 0;
        if (!parseBack(bytes, info, payloadAt, run.error)) {
            run.error = "packet " + std::to_string(i) + ": " + run.error;
            return run;
        }
        info.payloadLength = info.size - payloadAt;
        info.payloadOffset = (long long)run.payload.size();
        // The lengths are compared first, so memcmp runs only when both sides hold that many
        // bytes.
        if (info.payloadLength != packet.payloadLength() ||
            std::memcmp(bytes.data() + payloadAt, packet.payload(), size_t(info.payloadLength)) != 0) {
            run.error = "packet " + std::to_string(i) + ": serialised payload differs";
            return run;
        }
        run.payload.insert(run.payload.end(), bytes.begin() + payloadAt, bytes.end());
        run.packets.push_back(info);
        if (makePacks)
            appendPack(run.packs, packet, run.packets.size() - 1);
    }
    // Reached only when maxPackets packets came without an end, which keeps a looping stream from
    // hanging the test.
    run.error = "the stream did not end";
    return run;
}

}  // namespace mpegdvdtest
