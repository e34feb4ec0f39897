/*
 * Recognises stream types from their first bytes, and navigation packs by walking from the pack
 * header to the two packets behind it. Every probe checks the length before it looks at the data,
 * so a short or null buffer simply gives false.
 */
#include "StreamProbes.h"

#include "EsViews.h"
#include "PesViews.h"
#include "PrsViews.h"

using namespace qorv;

namespace {

// Size of the system header that every DVD navigation pack carries.
constexpr int kNavSystemHeaderSize = 24;

bool fits(const u8* data, int length, int need)
{
    // Each need passed in is positive, so zero and negative lengths fail here too.
    return data && length >= need;
}

}  // namespace

bool isAc3Frame(const u8* data, int length)
{
    return fits(data, length, 2) && data[0] == 0x0B && data[1] == 0x77;
}

bool isMpegAudioFrame(const u8* data, int length)
{
    return fits(data, length, 2) && aes::Header(data).isSync();
}

bool isSequenceHeader(const u8* data, int length)
{
    return fits(data, length, 4) && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == 0xB3;
}

bool isMpeg1Pack(const u8* data, int length)
{
    return fits(data, length, 5) && prs::Mpeg1PackHeader(data).isSync();
}

bool isMpeg2Pack(const u8* data, int length)
{
    return fits(data, length, 5) && prs::PackHeader(data).isSync();
}

bool isNavPack(const u8* sector, int length)
{
    if (!fits(sector, length, prs::PackHeader::kSize) || !prs::PackHeader(sector).isSync())
        return false;
    // Without stuffing the first packet starts at 14 + 24 = 38; with a packet length of 980 the
    // second starts at 38 + 6 + 980 = 1024.
    const int first = prs::PackHeader::kSize + int(prs::PackHeader(sector).stuffingLength()) + kNavSystemHeaderSize;
    if (first + pes::Header::kSize > length)
        return false;
    const pes::Header pci(sector + first);
    if (!pci.isSync() || pci.streamId() != 0xBF)
        return false;
    const int second = first + pes::Header::kSize + int(pci.packetLength());
    // The offset depends on a length read from the sector, so it is checked again before the
    // second header is viewed.
    if (second + pes::Header::kSize > length)
        return false;
    const pes::Header dsi(sector + second);
    return dsi.isSync() && dsi.streamId() == 0xBF;
}
