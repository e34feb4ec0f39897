// The IFO and navigation-packet views: decoded fields, setters, and the
// pack walkers on the fixture's VOBs.
#include "MpegDvdTestUtil.h"

#include "NavViews.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

using namespace qorv;
using namespace qorv::ifo;

namespace {

using Bytes = std::vector<u8>;

// Writes the low byte of each value from at onwards. Nothing checks the range, so at plus the
// number of values must stay within b.
void put(Bytes& b, std::size_t at, std::initializer_list<int> values)
{
    for (int v : values)
        b[at++] = u8(v);
}

}  // namespace

TEST(IfoViews, HeaderIdentifiersAndMatFields)
{
    Bytes vmg(2048, 0), vts(2048, 0);
    std::memcpy(vmg.data(), "DVDVIDEO-VMG", 12);
    std::memcpy(vts.data(), "DVDVIDEO-VTS", 12);
    EXPECT_TRUE(VmgiMat(vmg.data()).isValid());
    EXPECT_FALSE(VtsiMat(vmg.data()).isValid());
    EXPECT_TRUE(VtsiMat(vts.data()).isValid());
    EXPECT_FALSE(VmgiMat(vts.data()).isValid());
    EXPECT_FALSE(VmgiMat().isValid());  // unbound
    vts[11] = 'X';
    EXPECT_FALSE(VtsiMat(vts.data()).isValid());  // all twelve bytes count

    put(vmg, 0x3E, {0x00, 0x43});
    // The word at 0x3E is 0x0043, yet the expected count is 3: bit 0x40 must not reach the result.
    EXPECT_EQ(3u, VmgiMat(vmg.data()).numTitleSets());

    // Every sector pointer of both headers, by its offset.
    for (unsigned off = 0xC4; off <= 0xE4; off += 4) {
        // Each pointer gets a value derived from its own offset, so a getter that reads a
        // neighbour fails. The factors 3 and 5 also keep the headers apart: offset 0xC8 gives 600
        // in vmg and 1000 in vts.
        writeBE32(vmg.data() + off, off * 3);
        writeBE32(vts.data() + off, off * 5);
    }
    const VmgiMat m(vmg.data());
    EXPECT_EQ(0xC4u * 3, m.ttSrptSector());
    EXPECT_EQ(0xC8u * 3, m.vmgmPgciUtSector());
    EXPECT_EQ(0xCCu * 3, m.ptlMaitSector());
    EXPECT_EQ(0xD0u * 3, m.vtsAtrtSector());
    EXPECT_EQ(0xD4u * 3, m.txtdtMgSector());
    EXPECT_EQ(0xD8u * 3, m.vmgmCadtSector());
    EXPECT_EQ(0xDCu * 3, m.vmgmVobuAdmapSector());
    VtsiMat t(vts.data());
    EXPECT_EQ(0xC8u * 5, t.pttSrptSector());
    EXPECT_EQ(0xCCu * 5, t.pgcitSector());
    EXPECT_EQ(0xD0u * 5, t.pgciUtSector());
    EXPECT_EQ(0xD4u * 5, t.tmaptiSector());
    EXPECT_EQ(0xD8u * 5, t.vtsmCadtSector());
    EXPECT_EQ(0xDCu * 5, t.vtsmVobuAdmapSector());
    EXPECT_EQ(0xE0u * 5, t.cadtSector());
    EXPECT_EQ(0xE4u * 5, t.vobuAdmapSector());
    // The view writes through to vts, so the raw big-endian read at 0x0C sees the new value at
    // once.
    t.setLastSector(0x01020304);
    EXPECT_EQ(0x01020304u, readBE32(vts.data() + 0x0C));
    EXPECT_EQ(0x01020304u, t.lastSector());
}

TEST(IfoViews, AttributeBlockFields)
{
    Bytes b(AttrSet::kExtent, 0);
    put(b, 0, {0x5C, 0x0C, 0x00, 0x03});  // MPEG-2, PAL, 16:9; picture size code 3; 3 audio
    // Audio records are eight bytes apart. The top three bits of the first byte are the coding
    // mode, so 0x80 reads as 4 and 0x40 as 2. In the second byte, bits 4 and 5 are the sampling
    // code and the low bits the channel count less one: 0x11 is code 1 with two channels.
    put(b, 4, {0x00, 0x05, 'e', 'n'});    // AC-3, 48 kHz, 6 channels
    put(b, 12, {0x80, 0x11, 'd', 'e'});   // LPCM, 96 kHz, 2 channels
    put(b, 20, {0x40, 0x21, 'f', 'r'});   // MPEG-1, sampling code 2
    put(b, 0x54, {0x00, 0x21});           // 33 sub-pictures: more than the block holds
    // Sub-picture records are six bytes apart from 0x56, so index 31 is the last one. Reading it
    // back shows that the count limited to 32 still reaches the whole block, while the raw count
    // stays 33.
    put(b, 0x56 + 6 * 31, {0x00, 0x00, 'i', 't'});
    const AttrSet a(b.data());
    EXPECT_EQ(3u, a.numAudioStreams());
    EXPECT_EQ(33u, a.numSubpictureStreams());
    EXPECT_EQ(32u, a.subpictureCount());
    EXPECT_EQ(0, std::memcmp(a.subpicture(31).languageCode(), "it", 2));

    const VideoAttr v = a.video();
    // 0x5C is 01 01 11 00 in binary: the second pair is the standard, 1, and the third the aspect
    // ratio, 3. The resolution 3 comes from bits 2 and 3 of the next byte, 0x0C.
    EXPECT_EQ(1u, v.standard());
    EXPECT_EQ(3u, v.aspectRatio());
    EXPECT_EQ(3u, v.resolution());
    int w = -1, h = -1;
    EXPECT_EQ(0, v.frameSize(w, h));
    EXPECT_EQ(352, w);
    EXPECT_EQ(288, h);
    b[0] = 0x20;  // standard code 2
    w = h = -1;
    // 0x20 is 00 10 00 00, so the standard pair reads 2. The call then returns 1 and leaves the
    // caller's values alone, which the -1 set beforehand makes visible.
    EXPECT_EQ(1, VideoAttr(b.data()).frameSize(w, h));
    EXPECT_EQ(-1, w);

    struct Case {
        unsigned coding, channels;
        int rate;
        const char* lang;
    } cases[] = {{0, 5, 48000, "en"}, {4, 1, 96000, "de"}, {2, 1, -7, "fr"}};
    for (unsigned i = 0; i < 3; ++i) {
        const AudioAttr au = a.audio(i);
        EXPECT_EQ(cases[i].coding, au.codingMode()) << i;
        EXPECT_EQ(cases[i].channels, au.channels()) << i;
        int rate = -7;
        // Zero comes back even for sampling code 2, so the return value alone does not tell
        // whether rate was written.
        EXPECT_EQ(0, au.sampleRate(rate)) << i;
        EXPECT_EQ(cases[i].rate, rate) << i;  // code 2 leaves the output
        EXPECT_EQ(0, std::memcmp(au.languageCode(), cases[i].lang, 2)) << i;
    }
}

TEST(IfoViews, PgcAndCellPlaybackTimesAndStreams)
{
    Bytes b(Pgc::kSize, 0);
    // Programs, cells, then the time in BCD. The last byte, 0xE9, holds two fields: its top two
    // bits, 0xC0, select 30 frames per second, and its low six bits, 0x29, are 29 frames in BCD.
    put(b, 2, {0x05, 0x03, 0x01, 0x02, 0x03, 0xE9});
    // Audio entries take two bytes each and sub-picture entries four. The top bit marks a stream
    // as available; in the audio entry the low bits give the stream number, so 0x83 is available
    // with number 3.
    put(b, 0x0C, {0x80, 0, 0, 0, 0x83, 0});  // audio 0 stream 0, audio 2 stream 3
    put(b, 0x1C + 4 * 5, {0x81, 0x02, 0x03, 0x04});
    put(b, 0xE4, {0x00, 0xEC, 0x00, 0xF8, 0x01, 0x00, 0x01, 0x30});
    const Pgc p(b.data());
    EXPECT_EQ(5u, p.numPrograms());
    EXPECT_EQ(3u, p.numCells());
    EXPECT_EQ(1u, p.playbackHours());
    EXPECT_EQ(2u, p.playbackMinutes());
    EXPECT_EQ(3u, p.playbackSeconds());
    EXPECT_EQ(0xC0u, p.frameRate());
    EXPECT_EQ(29u, p.playbackFrames());
    int fps = 0;
    EXPECT_EQ(0, p.framesPerSecond(fps));
    EXPECT_EQ(30, fps);
    // 0x55 splits into rate bits 0x40, which mean 25 frames per second, and 0x15, which is 15
    // frames in BCD.
    b[7] = 0x55;
    EXPECT_EQ(0x40u, p.frameRate());
    EXPECT_EQ(15u, p.playbackFrames());
    EXPECT_EQ(0, p.framesPerSecond(fps));
    EXPECT_EQ(25, fps);
    // These two rate codes name no frame rate, so the call returns 1 and fps keeps its old value.
    for (u8 code : {0x00, 0x80}) {
        b[7] = code;
        fps = -1;
        EXPECT_EQ(1, p.framesPerSecond(fps));
        EXPECT_EQ(-1, fps);
    }
    EXPECT_TRUE(p.audioStreamAvailable(0));
    EXPECT_FALSE(p.audioStreamAvailable(1));
    EXPECT_TRUE(p.audioStreamAvailable(2));
    EXPECT_EQ(3u, p.audioStreamNumber(2));
    EXPECT_TRUE(p.subpictureStreamAvailable(5));
    EXPECT_FALSE(p.subpictureStreamAvailable(4));
    EXPECT_EQ(0xECu, p.commandTableOffset());
    EXPECT_EQ(0xF8u, p.programMapOffset());
    EXPECT_EQ(0x100u, p.cellPlaybackOffset());
    EXPECT_EQ(0x130u, p.cellPositionOffset());

    Bytes c(CellPlayback::kSize, 0);
    // Same time coding as in the program chain: 0x62 is rate bits 0x40 plus 0x22, that is 22
    // frames.
    put(c, 4, {0x00, 0x00, 0x02, 0x62});
    CellPlayback cell(c.data());
    cell.setFirstVobuStart(10);
    cell.setLastVobuStart(20);
    cell.setLastVobuEnd(30);
    // The three sectors lie at 8, 16 and 20. They are not consecutive: the word at 12 belongs to
    // none of these setters.
    EXPECT_EQ(10u, readBE32(c.data() + 8));
    EXPECT_EQ(20u, readBE32(c.data() + 16));
    EXPECT_EQ(30u, readBE32(c.data() + 20));
    EXPECT_EQ(10u, cell.firstVobuStart());
    EXPECT_EQ(2u, cell.playbackSeconds());
    EXPECT_EQ(22u, cell.playbackFrames());
    EXPECT_EQ(0x40u, cell.frameRate());
}

TEST(IfoViews, AddressMapSetters)
{
    // A time map entry keeps its sector below the two flag bits; the setter
    // clears them.
    u8 e[4] = {0x80, 0x00, 0x12, 0x34};
    TmapEntry t(e);
    EXPECT_EQ(0x1234u, t.sector());
    EXPECT_TRUE(t.discontinuity());
    // The discontinuity flag is lost here, so code that still needs it has to read it before
    // setting the sector.
    t.setSector(0x1234);
    EXPECT_EQ(0x00001234u, readBE32(e));
    // Flag bits inside the argument are dropped as well: 0xC0000001 is stored as 1.
    t.setSector(0xC0000001u);
    EXPECT_EQ(0x00000001u, readBE32(e));

    // A VOBU search entry keeps its two flag bits when its offset is set.
    u8 s[4] = {0xBF, 0xFF, 0xFF, 0xFF};
    ifo::VobuSriEntry sri(s);
    // 0xBF begins with the bits 10, so the offset is the remaining 30 bits, all ones. After
    // setOffset(5) the same 10 must stand in front, which gives 0x80000005.
    EXPECT_EQ(0x3FFFFFFFu, sri.offset());
    sri.setOffset(5);
    EXPECT_EQ(0x80000005u, readBE32(s));

    u8 c[12] = {};
    VtsCellAdr adr(c);
    adr.setStartSector(7);
    adr.setLastSector(9);
    EXPECT_EQ(7u, readBE32(c + 4));
    EXPECT_EQ(9u, adr.lastSector());
    u8 v[4] = {};
    // A VOBU address has no flag bits: all 32 bits are stored, unlike in the two entries above.
    VobuAdr(v).setSector(0xA1B2C3D4u);
    EXPECT_EQ(0xA1B2C3D4u, readBE32(v));
    u8 tt[12] = {};
    TtSrp(tt).setVtsStartSector(32);
    EXPECT_EQ(32u, readBE32(tt + 8));
}

namespace {

// A pack with the pack header, a PES packet of stream id with an MPEG-2
// extension of 5 header bytes, and its first payload byte.
Bytes pesPack(u8 streamId, u8 firstPayloadByte)
{
    Bytes p(kPackSize, 0xFF);
    // The low three bits of the final byte, 0xF8, are the stuffing count. It is zero here, so the
    // PES packet starts right at 14.
    put(p, 0, {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8});
    // The PES length field counts what follows it, so the 14-byte pack header and the six bytes of
    // start code, stream id and length are taken off.
    const unsigned length = kPackSize - 14 - 6;
    put(p, 14, {0, 0, 1, streamId, int(length >> 8), int(length & 0xFF), 0x81, 0x80, 5, 0x21, 0, 1, 0, 1});
    // The payload starts at 14 + 6 + 3 + 5 = 28: pack header, packet start, flag bytes and the
    // five header data bytes.
    p[28] = firstPayloadByte;
    return p;
}

}  // namespace

TEST(NavViews, ClassifyPackTypesOffsetsAndLengths)
{
    // Stream ids 0xE0 and 0xC0 decide the type by themselves. For 0xBD the first payload byte
    // decides: 0x80 is audio, 0x21 a sub-picture, and 0xA0 and 0x88 count as other.
    struct Case {
        u8 id, sub;
        unsigned type;
    } cases[] = {{0xE0, 0x00, PACK_VIDEO},      {0xC0, 0xFF, PACK_AUDIO}, {0xBD, 0x80, PACK_AUDIO},
                 {0xBD, 0x21, PACK_SUBPICTURE}, {0xBD, 0xA0, PACK_OTHER}, {0xBD, 0x88, PACK_OTHER}};
    for (const Case& c : cases) {
        const Bytes p = pesPack(c.id, c.sub);
        // The stale bits show that type, offset and length are replaced, not merged into the old
        // word.
        u32 word = 0xABCDEF00u;
        NavInfo nav;
        EXPECT_EQ(c.type, classifyPack(p.data(), word, nav)) << std::hex << int(c.id) << " " << int(c.sub);
        EXPECT_EQ(c.type, packInfoType(word));
        EXPECT_EQ(28u, packInfoOffset(word));  // also for the LPCM pack that counts as other
        // Offset and length together reach exactly to the end of the pack.
        EXPECT_EQ(kPackSize - 14 - 6 - 3 - 5u, packInfoLength(word));
    }
    // Padding: only the type byte changes.
    Bytes pad = pesPack(0xBE, 0);
    u32 word = 0x12345678u;
    NavInfo nav;
    EXPECT_EQ(unsigned(PACK_OTHER), classifyPack(pad.data(), word, nav));
    // Offset and length stay as they were in the caller's word, so after a padding pack they
    // describe nothing in that pack.
    EXPECT_EQ(0x12345600u, word);
    // A system header is skipped; a PES header length that runs out of the
    // pack is not followed.
    Bytes sys = pesPack(0xE0, 0);
    sys[13] = 0xF8 | 7;  // 7 stuffing bytes: the PES header lies beyond them
    // The ranges 14 to 53 and 21 to 60 overlap, hence memmove. Forty bytes are enough to carry the
    // PES header and the first payload byte, which moves from 28 to 35.
    std::memmove(sys.data() + 21, sys.data() + 14, 40);
    EXPECT_EQ(unsigned(PACK_VIDEO), classifyPack(sys.data(), word, nav));
    EXPECT_EQ(35u, packInfoOffset(word));
    Bytes wild(kPackSize, 0);
    put(wild, 0, {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8});
    put(wild, 14, {0, 0, 1, 0xBB, 0xFF, 0xFF});  // system header "longer" than the pack
    EXPECT_EQ(unsigned(PACK_OTHER), classifyPack(wild.data(), word, nav));
    ifo::Pci pci;
    ifo::Dsi dsi;
    // The navigation binding has to refuse this pack too, without following the claimed length of
    // 65535 bytes.
    EXPECT_EQ(0, bindNavPack(wild.data(), pci, dsi));
}

TEST(NavViews, NavigationPacksOfTheDvdauthorVobMatchTheVobuMap)
{
    const Bytes vob = mpegdvdtest::loadFixture("dvd\\VIDEO_TS\\VTS_01_1.VOB");
    std::ifstream check(mpegdvdtest::fixture("dvd.check").c_str());
    std::vector<u32> vobus;
    for (std::string line; std::getline(check, line);)
        if (line.compare(0, 7, "vobu 1 ") == 0)
            vobus.push_back(u32(mpegdvdtest::reportValue(line, "sector")));
    // An empty list would let the later comparison pass against a walk that found nothing.
    ASSERT_FALSE(vobus.empty());
    // The walk below reads whole packs, so a partial one at the end would be read past the buffer.
    ASSERT_EQ(0u, vob.size() % kPackSize);

    std::vector<u32> navs;
    unsigned video = 0, audio = 0;
    for (std::size_t s = 0; s * kPackSize < vob.size(); ++s) {
        const u8* pack = vob.data() + s * kPackSize;
        u32 word = 0;
        NavInfo nav;
        const unsigned type = classifyPack(pack, word, nav);
        video += type == PACK_VIDEO;
        audio += type == PACK_AUDIO;
        if (type != PACK_NAVIGATION)
            continue;
        navs.push_back(u32(s));
        ifo::Pci pci;
        ifo::Dsi dsi;
        // The checks below read through both views, so the test stops here if they were not bound.
        ASSERT_EQ(1, bindNavPack(pack, pci, dsi));
        ASSERT_TRUE(dsi.isBound());
        // The views point into the pack itself and hold no copy, which is why the setters at the
        // end can patch it.
        EXPECT_EQ(pci.data(), pack + 0x2D);
        EXPECT_EQ(dsi.data(), pack + 0x407);
        // The VOB is walked from its first sector, so the stored sector number equals the pack
        // index s.
        EXPECT_EQ(u32(s), nav.nvPckLbn);
        EXPECT_EQ(u32(s), dsi.nvPckLbn());
        EXPECT_EQ(pci.vobuStartPtm(), nav.vobuStartPtm);
        EXPECT_LT(nav.vobuStartPtm, nav.vobuEndPtm);
        EXPECT_EQ(dsi.vobuEa(), nav.vobuEa);
        EXPECT_EQ(dsi.vobIdn(), nav.vobIdn);
        EXPECT_GE(nav.vobIdn, 1u);
        EXPECT_GE(nav.cellIdn, 1u);
        EXPECT_EQ(0x40u, nav.cellFrameRate);
    }
    // Comparing the whole lists checks number, order and position of the navigation packs
    // together.
    EXPECT_EQ(vobus, navs);
    EXPECT_GT(video, 100u);
    EXPECT_GT(audio, 10u);
    // VOBU_EA is the last sector of the VOBU, relative to its navigation pack.
    for (std::size_t i = 0; i + 1 < navs.size(); ++i) {
        // With navigation packs at sectors 0 and 12 the stored value must be 11. The last VOBU is
        // left out because no following pack marks its end.
        u32 word = 0;
        NavInfo nav;
        classifyPack(vob.data() + navs[i] * kPackSize, word, nav);
        EXPECT_EQ(navs[i + 1] - navs[i] - 1, nav.vobuEa) << i;
    }

    // The setters patch the pack in place.
    Bytes pack(vob.begin() + navs[1] * kPackSize, vob.begin() + (navs[1] + 1) * kPackSize);
    ifo::Pci pci;
    ifo::Dsi dsi;
    // pack is a copy of the second VOBU's first sector, so vob stays unchanged. Taking navs[1]
    // relies on the fixture having at least two VOBUs.
    bindNavPack(pack.data(), pci, dsi);
    pci.setNvPckLbn(1234);
    dsi.setNvPckLbn(1234);
    dsi.setVobuEa(77);
    EXPECT_EQ(1234u, readBE32(pack.data() + 0x2D));
    // The second view starts at 0x407, with its sector number 4 bytes in and the VOBU end 8 bytes
    // in. The sector number is stored in both views, so moving a pack means setting both.
    EXPECT_EQ(1234u, readBE32(pack.data() + 0x40B));
    EXPECT_EQ(77u, readBE32(pack.data() + 0x40F));
}
