// Damage target of the PES header readers a pack passes through: each
// 2048-byte pack of the input, alone in a buffer that ends at the pack's
// end, classified, bound as a navigation pack and read as a video packet
// (its payload read to the end it claims), then the input scanned and
// demultiplexed as a VOB. The seeds are single packs of every kind and a
// navigation pack with the two packs behind it, so that most damage lands
// on the packet and header-data lengths near the start of a pack, where a
// long VOB seldom takes it.
#include "support/fuzz/FuzzTarget.h"

#include "Demux.h"
#include "IFileStream.h"
#include "NavViews.h"
#include "ReadAheadBuffer.h"
#include "VobScanner.h"

#ifdef _WIN32
#include "GuardedBuffer.h"
#endif

#include <algorithm>
#include <cstring>

using namespace qorv;

namespace {

int quietLog(int, const char*)
{
    return 0;
}

volatile unsigned g_sink;

void dropData(const u8* data, int length)
{
    // Every byte handed over is read, so an end past the buffer shows.
    unsigned sum = 0;
    for (int i = 0; i < length; ++i)
        sum += data[i];
    g_sink = g_sink + sum;
}

// A pack's kind for picking seeds: stream id of its first packet, with the
// sub-stream of private stream 1 and whether a video packet has a DTS.
int packKind(const u8* pack)
{
    if (VobScanner::isNavPack(pack, kPackSize))
        return 0x1BF;
    const VideoPacketInfo video(pack);
    if (video.valid)
        return 0x1E0 + (video.stream.dtsFlag() ? 1 : 0) + (video.stream.ptsFlag() ? 2 : 0);
    u32 word = 0;
    NavInfo nav;
    return int(classifyPack(pack, word, nav)) << 4 | int(packInfoOffset(word) & 15u);
}

// The first stamped video pack of a VOB restamped just before the 32-bit
// presentation times wrap, signed and unsigned: the title's times run past
// the wrap after a picture or two, whatever the temporal reference of the
// stamped picture (a PTS is 33 bits; the navigation packs keep 32).
void AddStampsBeforeTheWrap(mvxfuzz::SeedList& seeds, const std::vector<u8>& vob)
{
    for (size_t at = 0; at + kPackSize <= vob.size(); at += kPackSize) {
        if (!VideoPacketInfo(vob.data() + at).pts.isBound())
            continue;
        for (const u64 wrap : {u64(1) << 31, u64(1) << 32})
            for (u64 reference = 0; reference < 4; ++reference) {
                std::vector<u8> pack(vob.begin() + at, vob.begin() + at + kPackSize);
                VideoPacketInfo video(pack.data());
                const u64 pts = wrap - 1000 + reference * 3600;
                video.pts.write(Timestamp(u32(pts), u32(pts >> 32)), video.pts.prefix());
                seeds.push_back(pack);
            }
        return;
    }
}

void MakePackSeeds(mvxfuzz::SeedList& seeds)
{
    AddStampsBeforeTheWrap(seeds, mvxfuzz::readFile(mvxfuzz::fixturePath("mpegdvd/program.vob")));
    for (const char* name : {"mpegdvd/dvd/VIDEO_TS/VTS_01_1.VOB", "mpegdvd/program.vob", "mpegdvd/program2.vob"}) {
        const std::vector<u8> vob = mvxfuzz::readFile(mvxfuzz::fixturePath(name));
        std::vector<int> seen;
        bool navigation = false;
        for (size_t at = 0; at + kPackSize <= vob.size() && seen.size() < 12; at += kPackSize) {
            const int kind = packKind(vob.data() + at);
            if (kind == 0x1BF && !navigation && at + 3 * kPackSize <= vob.size()) {
                navigation = true;
                seeds.emplace_back(vob.begin() + at, vob.begin() + at + 3 * kPackSize);
            }
            if (std::find(seen.begin(), seen.end(), kind) == seen.end()) {
                seen.push_back(kind);
                seeds.emplace_back(vob.begin() + at, vob.begin() + at + kPackSize);
            }
        }
    }
}

void readPack(const u8* pack)
{
    u32 word = 0;
    NavInfo nav;
    classifyPack(pack, word, nav);
    ifo::Pci pci;
    ifo::Dsi dsi;
    if (bindNavPack(pack, pci, dsi))
        readNavInfo(pci, dsi, nav);
    VobScanner::isNavPack(pack, kPackSize);
    const VideoPacketInfo video(pack);
    if (video.valid)
        dropData(video.payload, video.payloadLength);
}

}  // namespace

MVX_FUZZ_SEEDS(MakePackSeeds);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (size_t at = 0; at < size; at += kPackSize) {
        // A short last pack is filled up with zero bytes.
        const size_t have = std::min<size_t>(kPackSize, size - at);
#ifdef _WIN32
        mvxtest::GuardedBuffer pack(kPackSize);
#else
        std::vector<u8> pack(kPackSize);
#endif
        std::memcpy(pack.data(), data + at, have);
        readPack(pack.data());
    }
    static const mvxfuzz::ScratchFile file("packs.vob");
    if (!file.write(data, size))
        return 0;
    {
        IFileStream in(file.path());
        VobScanner scanner(size & 1 ? &quietLog : nullptr, nullptr, nullptr);
        scanner.addChapters({0, 1});
        scanner.scan(in, true);
    }
    {
        IFileStream in(file.path());
        ReadAheadBuffer buffer(&in, ReadAheadBuffer::kDefaultCapacity);
        DemuxOutput video(0xE0, nullptr), audio(0xC0, nullptr), ac3(0xBD, nullptr, 4, 0), lpcm(0xBD, nullptr, 7, 0);
        video.data = audio.data = ac3.data = lpcm.data = &dropData;
        s64 position = -1;
        int audioKind = 0;
        demuxProgramStream(in, buffer, {&video, &audio, &ac3, &lpcm}, nullptr, nullptr, nullptr, &position, &audioKind,
                           nullptr, &quietLog);
    }
    return 0;
}
