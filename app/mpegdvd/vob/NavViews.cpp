/*
 * Takes a 2048-byte pack apart in place: it steps over the pack header, stuffing and optional
 * system header to the first PES packet, then decides from the stream id what the pack carries.
 * Classification binds the PCI and DSI views of a navigation pack and copies their fields into a
 * record; for other packets with the MPEG-2 extension it stores payload offset and length in the
 * information word. The views point into the caller's pack, so that buffer must outlive them.
 */
#include "NavViews.h"

#include "PesViews.h"
#include "PrsViews.h"

namespace qorv {

namespace {

// Offset of the first PES packet of the pack (behind the pack header, its
// stuffing and a system header when one is present); -1 when no PES
// header fits in the pack.
int firstPacketOffset(const u8* pack)
{
    int at = prs::PackHeader::kSize + int(prs::PackHeader(pack).stuffingLength());
    if (at + 6 <= kPackSize && prs::SystemHeader(pack + at).isSync())
        at += int(prs::SystemHeader(pack + at).headerLength()) + 6;
    return at + pes::Header::kSize <= kPackSize ? at : -1;
}

// The payload of a private stream 2 packet at offset at when the packet
// holds a sub-stream id and a view of size bytes within the pack.
const u8* privateStream2Payload(const u8* pack, int at, int size)
{
    if (at < 0 || at + pes::Header::kSize > kPackSize)
        return nullptr;
    const pes::Header h(pack + at);
    if (pes::streamClass(h.streamId()) != 0xBF)
        return nullptr;
    // The limit is the pack's end, not the packet's declared length; the extra byte is the
    // sub-stream id, whose value is not checked.
    if (at + pes::Header::kSize + 1 + size > kPackSize)
        return nullptr;
    return pack + at + pes::Header::kSize + 1;
}

}  // namespace

void readNavInfo(const ifo::Pci& pci, const ifo::Dsi& dsi, NavInfo& info)
{
    // An unbound view has no bytes behind it, so each accessor is called only once its view is
    // known to be bound.
    const bool p = pci.isBound(), d = dsi.isBound();
    info.nvPckLbn = p ? pci.nvPckLbn() : 0;
    info.vobuStartPtm = p ? pci.vobuStartPtm() : 0;
    info.vobuEndPtm = p ? pci.vobuEndPtm() : 0;
    info.vobuSeEndPtm = p ? pci.vobuSeEndPtm() : 0;
    info.vobuEa = d ? dsi.vobuEa() : 0;
    info.vobIdn = d ? dsi.vobIdn() : 0;
    info.cellIdn = d ? dsi.cellIdn() : 0;
    info.cellFrameRate = d ? dsi.cellElapsedFrameRate() : 0;
    info.nvPckScr = d ? dsi.nvPckScr() : 0;
    info.firstRefEa = d ? dsi.firstRefEa() : 0;
    info.secondRefEa = d ? dsi.secondRefEa() : 0;
    info.thirdRefEa = d ? dsi.thirdRefEa() : 0;
}

int bindNavPack(const u8* pack, ifo::Pci& pci, ifo::Dsi& dsi)
{
    const int first = firstPacketOffset(pack);
    const u8* pciData = privateStream2Payload(pack, first, ifo::Pci::kSize);
    if (!pciData)
        return 0;
    pci = ifo::Pci(pciData);
    // The packet length counts from behind the 6-byte header: a first packet at 38 with length 980
    // puts the second at 38 + 6 + 980 = 1024.
    const int second = first + pes::Header::kSize + int(pes::Header(pack + first).packetLength());
    // When this fails dsi keeps what the caller passed in, so pass an unbound view to be able to
    // tell.
    if (const u8* dsiData = privateStream2Payload(pack, second, ifo::Dsi::kSize))
        dsi = ifo::Dsi(dsiData);
    return 1;
}

unsigned classifyPack(const u8* pack, u32& word, NavInfo& nav)
{
    // Clearing the type first makes every early return below leave PACK_OTHER in the word.
    word &= ~0xFFu;
    const int at = firstPacketOffset(pack);
    if (at < 0)
        return PACK_OTHER;
    const pes::Header h(pack + at);
    const unsigned id = h.streamId();
    if (pes::streamClass(id) == 0xBF) {
        ifo::Pci pci;
        ifo::Dsi dsi;
        if (!bindNavPack(pack, pci, dsi))
            return PACK_OTHER;
        readNavInfo(pci, dsi, nav);
        word |= PACK_NAVIGATION;
        return PACK_NAVIGATION;
    }
    if (!pes::hasStreamHeader(id))
        return PACK_OTHER;
    const int q = at + pes::Header::kSize;
    if (q + pes::StreamHeader::kSize > kPackSize)
        return PACK_OTHER;
    const unsigned dataLength = pes::StreamHeader(pack + q).headerDataLength();
    const int payload = q + pes::StreamHeader::kSize + int(dataLength);
    // The packet length includes the three fixed extension bytes and the optional header fields:
    // 2028 with 5 bytes of fields leaves 2028 - 3 - 5 = 2020.
    const u32 length = u32(h.packetLength()) - 3u - dataLength;
    word = (word & 0xFFu) | ((u32(payload) & 0xFFFu) << 8) | ((length & 0xFFFu) << 20);
    unsigned type = PACK_OTHER;
    // LPCM and other sub-streams stay PACK_OTHER, though their offset and length are already
    // stored.
    if (pes::streamClass(id) == 0xBD) {
        if (payload < kPackSize) {
            int kind = 0, number = 0;
            pes::SubstreamId(pack + payload).classify(kind, number);
            if (kind == pes::SUBSTREAM_AC3)
                type = PACK_AUDIO;
            else if (kind == pes::SUBSTREAM_SUBPICTURE)
                type = PACK_SUBPICTURE;
        }
    } else if (pes::isVideoStreamId(id)) {
        type = PACK_VIDEO;
    } else if (pes::isAudioStreamId(id)) {
        type = PACK_AUDIO;
    }
    word |= type;
    return type;
}

}  // namespace qorv
